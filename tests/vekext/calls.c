/* An extension that calls every function vek exports from each kind of
 * thread, at each moment: the rows of the extension-call table.
 *
 * Loaded at start-up, it starts a conductor thread that, once the program is
 * loaded, walks the table of calls (one row per export, each call with fixed
 * arguments, its answer printed as "calls <when> <export> <answer>") in
 * these situations, each on a program loaded afresh:
 *   word    on a worker that runs the command word "calls word" itself,
 *           while vek's thread waits in the extension for it (the command
 *           word "calls words" joins the worker, whose ExecVekCommand of
 *           "calls word" is carried out on the worker): first, before any
 *           other walk has asked the windows for anything
 *   own     on vek's own thread (the command word "calls own")
 *   idle    on the conductor while vek waits for a command
 *   run     on the conductor while a run goes on
 *   load    on the conductor during a load of the same program (one load
 *           per row; a sample of rows unless CALLS_WHOLE is set, the rows
 *           that CALLS_LOAD names, apart by commas, when it is set)
 *   inside  on a worker while vek's thread waits in the extension for it
 *           (the command word "calls inside" joins the worker)
 *   quit    on the conductor after its "quit" has run, until the close
 * Rows that wait for a person (a dialog, a box) are not called where they
 * would wait, on a screen (a box also where it would be shown later): their
 * answer reads "person".
 *
 * The program is the loop program of tests/vekcontrol/loop.s (main.c: add,
 * fact, main that ends in a loop on line 17). In every situation but "run"
 * a cycle callback stops a run that reaches that loop (a stop no load
 * takes away, as it would a breakpoint), so that a go or a step ends; the
 * rows that run come last, and StopExecution ends what they started. The
 * rows change nothing that a later row reads otherwise (memory from 0x3000,
 * r26 to r28, events they remove again, the source path, menus and
 * settings of their own). */
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "vek/command/ext/vekext.h"
#include "waitflags.h"

VEK_EXTENSION_ABI()

/* ---- what the rows share */

static void* self;            /* the library (AddButtonToBar finds its picture) */
static char program[512];     /* the program file, loaded afresh for each situation */
static uint32_t factaddr;     /* where fact starts */
static int screen;            /* vek has its windows */
static int menuhit;           /* VekMenuCommand reached the function */
static uint32_t loopaddr;     /* the loop of line 17 */
static void* atloopcb;        /* the cycle callback that stops a run there */
static char junk[64];         /* a handle vek never gave out */

VEK_EXPORT const char* CALLSPICTURE[] = {"2 2 2 1", "a c #000000", "b c #FFFFFF", "ab", "ba"};

typedef void (*Row)(char* a);
/* PERSON: waits for a person where it is carried out on a screen; BOX: a box
 * that, on a screen, waits for a person now or once vek's thread is back */
enum { PERSON = 1, BOX = 2 };

static void num(char* a, long v) { sprintf(a, "%ld", v); }
static void hex(char* a, unsigned long v) { sprintf(a, "0x%lx", v); }
static void ptr(char* a, const void* p) { strcpy(a, p ? "set" : "(null)"); }
static void text(char* a, const char* t) {
    size_t i = 0;
    if (!t) {
        strcpy(a, "(null)");
        return;
    }
    /* one line of at most 100 characters */
    for (; t[i] && i < 100; ++i) a[i] = t[i] == '\n' || t[i] == '\r' ? ' ' : t[i];
    while (i > 0 && a[i - 1] == ' ') --i;
    a[i] = 0;
    if (i == 0) strcpy(a, "(empty)");
}
static void list(char* a, char* l) {
    size_t n = 0;
    const char* p;
    if (!l) {
        strcpy(a, "(null)");
        return;
    }
    for (p = l; *p && n < 100; p += strlen(p) + 1) n += (size_t)sprintf(a + n, "%s%s", n ? "," : "", p);
    free(l);
}
static void returned(char* a) { strcpy(a, "returned"); }

static void dummycycle(uint32_t cycles) { (void)cycles; }
static void dummyparam(uint32_t cycles, uint32_t param) { (void)cycles, (void)param; }
static void dummyload(const char* path, int32_t loaded) { (void)path, (void)loaded; }
static void dummyint(int32_t value) { (void)value; }
static void dummysession(const char* path, int32_t read) { (void)path, (void)read; }
static void dummyhook(uint32_t address, uint32_t size, uint32_t access, uint32_t userdata) {
    (void)address, (void)size, (void)access, (void)userdata;
}
static void onmenu(int id) { menuhit = id; }
static const char* printlines(int first, void* arg, void* user) {
    (void)arg, (void)user;
    return first ? "a line" : NULL;
}

/* ---- the rows: program information */

static void r_GetFileList(char* a) { list(a, GetFileList()); }
static void r_GetFunctionList(char* a) { list(a, GetFunctionList(NULL)); }
static void r_GetFunctionArgs(char* a) {
    char* t = GetFunctionArgs("main.c", "fact");
    text(a, t);
    free(t);
}
static void r_GetFunctionDescription(char* a) {
    char* t = GetFunctionDescription(NULL, "fact");
    text(a, t);
    free(t);
}
static void r_GetFileLineRange(char* a) {
    uint32_t f = 0, l = 0;
    int r = GetFileLineRange("main.c", &f, &l);
    sprintf(a, "%d %u %u", r, (unsigned)f, (unsigned)l);
}
static void r_GetFunctionStartAddress(char* a) {
    uint32_t x = 0;
    int r = GetFunctionStartAddress("fact", NULL, &x);
    sprintf(a, "%d 0x%x", r, (unsigned)x);
}
static void r_GetFunctionLineRange(char* a) {
    uint32_t f = 0, l = 0;
    int r = GetFunctionLineRange("fact", NULL, &f, &l);
    sprintf(a, "%d %u %u", r, (unsigned)f, (unsigned)l);
}
static void r_GetLineAddress(char* a) {
    uint32_t x = 0;
    int r = GetLineAddress("main.c", 7, &x);
    sprintf(a, "%d 0x%x", r, (unsigned)x);
}
static void r_GetSectionCount(char* a) { num(a, GetSectionCount()); }
static void r_GetSectionInfo(char* a) {
    VekSectionEntry e[4];
    int n;
    memset(e, 0, sizeof e);
    n = GetSectionInfo(e, 4);
    sprintf(a, "%d %.16s 0x%x", n, e[0].name[0] ? e[0].name : "-", (unsigned)e[0].start);
}
static void r_Expression(char* a) {
    int isfloat = -1;
    uint32_t v = 0;
    double real = 0;
    int r = Expression(1, "6*7", &isfloat, &v, &real);
    sprintf(a, "%d %u", r, (unsigned)v);
}
static void r_GetGlobalVariable(char* a) { ptr(a, GetGlobalVariable("nosuchvariable", NULL)); }
static void r_GetVarList(char* a) { list(a, GetVarList(NULL)); }
static void r_GetSizedVarList(char* a) { list(a, GetSizedVarList(NULL, 4)); }
static void r_GetFileVariables(char* a) { list(a, GetFileVariables("main.c")); }
static void r_GetVarAddress(char* a) {
    uint32_t x = 0;
    num(a, GetVarAddress("nosuchvariable", NULL, &x));
}
static void r_GetVarInformation(char* a) {
    VekVarInformation i;
    num(a, GetVarInformation("nosuchvariable", NULL, &i));
}
static void r_GetEnumValue(char* a) {
    char t[VEK_TEXT_MAX];
    num(a, GetEnumValue("nosuchvariable", NULL, t));
}
static void r_GetFunctionAddressRange(char* a) {
    uint32_t s = 0, e = 0;
    int r = GetFunctionAddressRange("fact", NULL, &s, &e);
    sprintf(a, "%d 0x%x 0x%x", r, (unsigned)s, (unsigned)e);
}
static void r_GetLabelAddress(char* a) {
    uint32_t x = 0;
    num(a, GetLabelAddress("fact", NULL, "nosuchlabel", &x));
}
static void r_AnalyzeString(char* a) {
    VekLocationSpec s;
    const char* rest;
    memset(&s, 0, sizeof s);
    rest = AnalyzeString("main.c:7 more", &s);
    sprintf(a, "%u %s", (unsigned)s.line, rest ? (*rest ? "rest" : "end") : "(null)");
}
static void r_GetFileChain(char* a) { ptr(a, GetFileChain()); }
static void r_GetFileInfo(char* a) { ptr(a, GetFileInfo("main.c")); }
static void r_GetFunctionInfo(char* a) {
    VekFunctionRecord* f = GetFunctionInfo("fact", NULL);
    text(a, f ? f->name : NULL);
}
static void r_GetDebugList(char* a) { ptr(a, GetDebugList()); }
static void lineof(char* a, const VekLineRecord* r) {
    if (r)
        sprintf(a, "line %u", (unsigned)r->line);
    else
        strcpy(a, "(null)");
}
static void r_GetDebugSymbol(char* a) { lineof(a, GetDebugSymbol(factaddr)); }
static void r_CheckDebugSymbol(char* a) { lineof(a, CheckDebugSymbol(factaddr)); }
static void r_GetLineDebugSymbol(char* a) { lineof(a, GetLineDebugSymbol(GetDebugSymbol(factaddr))); }
static void r_GetStartDebugSymbol(char* a) { lineof(a, GetStartDebugSymbol(GetDebugSymbol(factaddr))); }
static void r_GetLineMatch(char* a) { lineof(a, GetLineMatch(GetFileInfo("main.c"), 8)); }
/* (the frames are the run's: what they hold depends on where it stands) */
static void r_GetCurrentStack(char* a) {
    GetCurrentStack();
    strcpy(a, "answered");
}
static void r_GetVariableDescription(char* a) { text(a, GetVariableDescription(NULL)); }
static void r_GetVariableSize(char* a) { num(a, (long)GetVariableSize(NULL)); }
static void r_GetXrefsFlag(char* a) { num(a, GetXrefsFlag()); }
static void r_rensym(char* a) {
    VekProgramSymbol* s = rensym("_fact");
    if (s)
        hex(a, s->value);
    else
        strcpy(a, "(null)");
}
static void r_xexpr(char* a) {
    const char* cursor = "6*7";
    int error = -1;
    void* v = xexpr(&cursor, &error, 0);
    sprintf(a, "%s %d", v ? "value" : "(null)", error);
    xfree(v);
}
static void r_xfree(char* a) {
    const char* cursor = "6*7";
    int error = 0;
    xfree(xexpr(&cursor, &error, 0));
    returned(a);
}
static void r_putresult(char* a) {
    const char* cursor = "6*7";
    int error = 0;
    void* v = xexpr(&cursor, &error, 0);
    num(a, putresult(v, 'd'));
    xfree(v);
}
static void r_GetSrcLine(char* a) { text(a, GetSrcLine("main.c", 7, 0)); }
static void r_BrowserListFiles(char* a) {
    BrowserListFiles(junk, 600, 0);
    returned(a);
}
static void r_BrowserListFuncs(char* a) {
    BrowserListFuncs(junk, 601, NULL);
    returned(a);
}
static void r_BrowserListVars(char* a) {
    BrowserListVars(junk, 602, NULL);
    returned(a);
}

/* ---- memory and registers */

static void r_ReadByte(char* a) { hex(a, ReadByte(factaddr + 1)); }
static void r_WriteByte(char* a) {
    uint32_t r = WriteByte(0x3000, 0x5a);
    sprintf(a, "%u 0x%x", (unsigned)r, (unsigned)ReadByte(0x3000));
}
static void r_ReadWord(char* a) { hex(a, ReadWord(factaddr)); }
static void r_WriteWord(char* a) {
    WriteWord(0x3002, 0x1234);
    hex(a, ReadWord(0x3002));
}
static void r_ReadLong(char* a) { hex(a, ReadLong(factaddr)); }
static void r_WriteLong(char* a) {
    WriteLong(0x3004, 0x12345678);
    hex(a, ReadLong(0x3004));
}
static void r_ReadMemory(char* a) {
    uint8_t b[4] = {0, 0, 0, 0};
    ReadMemory(b, factaddr, 4);
    sprintf(a, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
}
static void r_WriteMemory(char* a) {
    static const uint8_t b[4] = {1, 2, 3, 4};
    WriteMemory(b, 0x3008, 4);
    hex(a, ReadLong(0x3008));
}
/* (pc moves while a run goes on: whether two ways of reading it agree) */
static void r_ReadPC(char* a) {
    uint32_t pc = ReadPC();
    num(a, pc != 0 && pc == ReadNamedRegister("pc"));
}
static void r_WritePC(char* a) {
    uint32_t pc = ReadPC();
    WritePC(pc);
    num(a, pc != 0 && ReadRegister(37) == pc);
}
static void r_GetRegistersBlockSize(char* a) { num(a, GetRegistersBlockSize()); }
static void r_GetRegisterList(char* a) {
    char* l = GetRegisterList();
    const char *p, *last = "";
    int n = 0;
    for (p = l; p && *p; p += strlen(p) + 1, ++n) last = p;
    sprintf(a, "%d %s", n, last);
    free(l);
}
static void r_GetRegisterCode(char* a) { num(a, GetRegisterCode("lr")); }
static void r_GetRegisterSize(char* a) { num(a, GetRegisterSize(3)); }
static void r_GetNamedRegisterSize(char* a) { num(a, GetNamedRegisterSize("r3")); }
static void r_ReadRegister(char* a) {
    uint32_t pc = ReadRegister(37);
    num(a, pc != 0 && pc == ReadPC());
}
static void r_ReadNamedRegister(char* a) {
    uint32_t pc = ReadNamedRegister("pc");
    num(a, pc != 0 && pc == ReadRegister(37));
}
static void r_WriteRegister(char* a) {
    WriteRegister(29, 0x1234); /* r28 */
    hex(a, ReadRegister(29));
}
static void r_WriteNamedRegister(char* a) {
    WriteNamedRegister("r27", 0x4321);
    hex(a, ReadNamedRegister("r27"));
}
static void r_SaveRegisters(char* a) {
    uint8_t b[148];
    memset(b, 0, sizeof b);
    SaveRegisters(b);
    num(a, ReadSavedPC(b) != 0 && ReadSavedPC(b) == ReadPC());
}
static void r_RestoreRegisters(char* a) {
    uint8_t b[148];
    memset(b, 0, sizeof b);
    WriteRegister(27, 0x99); /* r26 */
    SaveRegisters(b);
    WriteRegister(27, 0);
    RestoreRegisters(b);
    hex(a, ReadRegister(27));
}
/* A block of the extension's own: vek's state is not read. */
static void savedblock(uint8_t* b) {
    int i;
    for (i = 0; i < 148; ++i) b[i] = (uint8_t)i;
}
static void r_ReadSavedRegister(char* a) {
    uint8_t b[148];
    savedblock(b);
    hex(a, ReadSavedRegister(b, 4));
}
static void r_ReadSavedNamedRegister(char* a) {
    uint8_t b[148];
    savedblock(b);
    hex(a, ReadSavedNamedRegister(b, "r3"));
}
static void r_ReadSavedPC(char* a) {
    uint8_t b[148];
    savedblock(b);
    hex(a, ReadSavedPC(b));
}
static void r_GetTargetProcessor(char* a) { text(a, GetTargetProcessor()); }
static void r_GetExecutionType(char* a) { num(a, GetExecutionType()); }
static void r_GetTargetAddressSize(char* a) { num(a, GetTargetAddressSize()); }
static void r_GetTargetIntSize(char* a) { num(a, GetTargetIntSize()); }
static void r_Disassemble(char* a) {
    char t[VEK_TEXT_MAX] = "-";
    int n = Disassemble(factaddr, t);
    sprintf(a, "%d ", n);
    text(a + strlen(a), t);
}

/* ---- commands, events and callbacks */

static void r_docmd(char* a) { ptr(a, docmd("eval 6*7", 1)); }
static void r_ExecVekCommand(char* a) {
    char b[160] = "untouched";
    int r = ExecVekCommand("eval 6*7", b, sizeof b);
    sprintf(a, "%d ", r);
    if (strstr(b, "= 42"))
        strcat(a, "42");
    else
        text(a + strlen(a), b);
}
static void r_AddEventByCommand(char* a) {
    int n = AddEventByCommand("break fact()");
    num(a, n > 0);
    if (n > 0) rmevent(n, 1);
}
static void r_GetLastBkptNum(char* a) {
    int n = AddEventByCommand("break add()");
    num(a, n > 0 && GetLastBkptNum() == n);
    if (n > 0) rmevent(n, 1);
}
static void r_NotifyBkptChanged(char* a) {
    NotifyBkptChanged();
    returned(a);
}
static void r_CheckEvent(char* a) {
    CheckEvent();
    strcpy(a, "answered");
}
static void r_rmevent(char* a) {
    int n = AddEventByCommand("break add()");
    num(a, n > 0 ? rmevent(n, 1) : -1);
}
static void r_RegisterCBFunction(char* a) {
    void* h = RegisterCBFunction(dummycycle);
    ptr(a, h);
    UnRegisterCBFunction(h);
}
static void r_RegisterCBParamFunction(char* a) {
    void* h = RegisterCBParamFunction(dummyparam, 7);
    ptr(a, h);
    UnRegisterCBFunction(h);
}
static void r_RegisterLoadFunction(char* a) { ptr(a, RegisterLoadFunction(dummyload)); }
static void r_RegisterEventFunction(char* a) { ptr(a, RegisterEventFunction(dummyint)); }
static void r_RegisterResetFunction(char* a) { ptr(a, RegisterResetFunction(dummyint)); }
static void r_RegisterStatusFunction(char* a) { ptr(a, RegisterStatusFunction(dummyint)); }
static void r_RegisterSessionFunction(char* a) { ptr(a, RegisterSessionFunction(dummysession)); }
static void r_RegisterUpdateFunction(char* a) { ptr(a, RegisterUpdateFunction(dummyint)); }
static void r_RegisterMemHook(char* a) {
    void* h = RegisterMemHook(0x3000, 4, 3, 0, dummyhook);
    ptr(a, h);
    UnRegisterMemHook(h);
}
static void r_UnRegisterCBFunction(char* a) {
    UnRegisterCBFunction(RegisterCBFunction(dummycycle));
    returned(a);
}
static void r_UnRegisterMemHook(char* a) {
    UnRegisterMemHook(RegisterMemHook(0x3000, 4, 3, 0, dummyhook));
    returned(a);
}
#define UNREGISTER(name) \
    static void r_##name(char* a) { \
        name(); \
        returned(a); \
    }
UNREGISTER(UnRegisterLoadFunction)
UNREGISTER(UnRegisterEventFunction)
UNREGISTER(UnRegisterResetFunction)
UNREGISTER(UnRegisterStatusFunction)
UNREGISTER(UnRegisterSessionFunction)
UNREGISTER(UnRegisterUpdateFunction)

/* ---- menus, windows, paths and settings */

static void r_AllocateMenuIDs(char* a) { num(a, AllocateMenuIDs(1) >= 30000); }
static void r_AllocateMessageIDs(char* a) { num(a, AllocateMessageIDs(1) >= 1124); }
#define POSITION(name) \
    static void r_##name(char* a) { num(a, name()); }
POSITION(GetFileMenuPosition)
POSITION(GetEventsMenuPosition)
POSITION(GetBrowseMenuPosition)
POSITION(GetDebugMenuPosition)
POSITION(GetSetupMenuPosition)
POSITION(GetTargetMenuPosition)
POSITION(GetShowMenuPosition)
POSITION(GetWindowsMenuPosition)
POSITION(GetExtensionsMenuPosition)
POSITION(GetHelpMenuPosition)
static void r_GetMenuPosition(char* a) { num(a, GetMenuPosition("&Debug")); }
static void r_GetMenuInsertPos(char* a) { num(a, GetMenuInsertPos() >= 9); }
static void r_RegisterMenuCommandFunction(char* a) {
    RegisterMenuCommandFunction(onmenu);
    returned(a);
}
static void r_VekMenuCommand(char* a) {
    menuhit = 0;
    VekMenuCommand(30999, 0);
    num(a, menuhit);
}
static void r_GetVekMainWindow(char* a) { ptr(a, GetVekMainWindow()); }
static void r_GetVekMDIWindow(char* a) { ptr(a, GetVekMDIWindow()); }
static void r_GetVekBtnBarWindow(char* a) { ptr(a, GetVekBtnBarWindow()); }
static void r_GetVekFontObject(char* a) { ptr(a, GetVekFontObject()); }
static void r_GetVekTabWidth(char* a) { num(a, GetVekTabWidth()); }
static void r_GetVekColor(char* a) { hex(a, GetVekColor(5)); }
static void r_GetVekTextColor(char* a) { hex(a, GetVekTextColor()); }
static void r_RegistersDisplay(char* a) { num(a, RegistersDisplay(1)); }
static void r_AssemblerDisplay(char* a) { num(a, AssemblerDisplay(1)); }
static void r_CommandDisplay(char* a) { num(a, CommandDisplay(1)); }
static void r_StackDisplay(char* a) { num(a, StackDisplay(1)); }
static void r_SetVekWindow(char* a) { num(a, SetVekWindow(0xF120)); }
static void r_SetVekSubWindow(char* a) { num(a, SetVekSubWindow(junk, 0xF120)); }
static void r_SetAssemblerWindow(char* a) {
    SetAssemblerWindow(0xF120);
    returned(a);
}
static void r_SetRegistersWindow(char* a) {
    SetRegistersWindow(0xF120);
    returned(a);
}
static void r_SetStackWindow(char* a) {
    SetStackWindow(0xF120);
    returned(a);
}
static void window(char* a, void* w) { strcpy(a, w ? "window" : "(null)"); }
static void r_CreateSourceBrowser(char* a) {
    void* w = CreateSourceBrowser("main.c");
    window(a, w);
    if (w) DeleteSourceBrowser(w);
}
static void r_BrowseFile(char* a) { window(a, BrowseFile("main.c", 7)); }
static void r_BrowseFunction(char* a) { window(a, BrowseFunction("fact", NULL, 0)); }
static void r_CreateFileBrowser(char* a) {
    void* w = CreateFileBrowser();
    window(a, w);
    DeleteFileBrowser(w);
}
static void r_CreateFunctionBrowser(char* a) {
    void* w = CreateFunctionBrowser();
    window(a, w);
    DeleteFunctionBrowser(w);
}
static void r_CreateMemoryCodeBrowser(char* a) {
    void* w = CreateMemoryCodeBrowser("calls code", factaddr);
    window(a, w);
    DeleteMemoryBrowser(w);
}
static void r_CreateMemoryDataBrowser(char* a) {
    void* w = CreateMemoryDataBrowser("calls data", 0x3000, 16, 1, 0, 1);
    window(a, w);
    DeleteMemoryBrowser(w);
}
#define DELETEJUNK(name) \
    static void r_##name(char* a) { \
        name(junk); \
        returned(a); \
    }
DELETEJUNK(DeleteSourceBrowser)
DELETEJUNK(DeleteFileBrowser)
DELETEJUNK(DeleteFunctionBrowser)
DELETEJUNK(DeleteMemoryBrowser)
static void r_SelectSourceFile(char* a) { text(a, SelectSourceFile()); }
static void r_SelectSourceFunction(char* a) { text(a, SelectSourceFunction()); }
static void r_GetSourceSelection(char* a) {
    const char *e = NULL, *t = NULL;
    num(a, GetSourceSelection(0, &e, &t));
}
static void r_SetVekWindowsStyle(char* a) {
    SetVekWindowsStyle(2);
    returned(a);
}
static void r_GetVekWindowsStyle(char* a) { num(a, GetVekWindowsStyle()); }
static void r_GetExtensionsMenuInsertPos(char* a) { num(a, GetExtensionsMenuInsertPos() > 0); }
static void r_GetFunctionPopupMenu(char* a) { ptr(a, GetFunctionPopupMenu()); }
static void r_GetVariablePopupMenu(char* a) { ptr(a, GetVariablePopupMenu()); }
static void r_VekInsertMenuItem(char* a) { num(a, VekInsertMenuItem(GetVariablePopupMenu(), 0, "Calls", 30999)); }
static void r_AddButtonToBar(char* a) { num(a, AddButtonToBar(self, "CALLSPICTURE")); }
static void r_VekGetProfileString(char* a) {
    char b[16] = "-";
    int n = VekGetProfileString("Options", "NoSuchCallsKey", "d", b, sizeof b);
    sprintf(a, "%d %s", n, b);
}
static void r_VekWriteProfileString(char* a) { num(a, VekWriteProfileString("CallsTable", "Key", "v")); }
static int endswith(const char* t, const char* end) {
    size_t n = t ? strlen(t) : 0, m = strlen(end);
    return n >= m && strcmp(t + n - m, end) == 0;
}
static void r_GetINIFileName(char* a) { num(a, endswith(GetINIFileName(), "VEKSPPC.INI")); }
static void r_GetVekDir(char* a) { num(a, endswith(GetVekDir(), "/")); }
static void r_GetVekInstallDir(char* a) { ptr(a, GetVekInstallDir()); }
static void r_GetExecName(char* a) { num(a, endswith(GetExecName(), ".o")); }
static void r_GetTargetFileName(char* a) { num(a, endswith(GetTargetFileName(), ".o")); }
static void r_PrependToPath(char* a) {
    PrependToPath("/nonexistent-calls-c");
    returned(a);
}
static void r_AppendToPath(char* a) {
    AppendToPath("/nonexistent-calls-b");
    returned(a);
}
static void r_AddPath(char* a) {
    AddPath("/nonexistent-calls-a");
    returned(a);
}
static void r_SetVekPath(char* a) {
    SetVekPath("/nonexistent-calls");
    returned(a);
}
static void r_GetVekPath(char* a) {
    char* p = GetVekPath();
    text(a, p);
    free(p);
}
static void r_WinitFakeIo(char* a) {
    char* p = WinitFakeIo();
    WinStopFakeIo();
    ptr(a, p);
}
static void r_WinSetFakeIo(char* a) {
    WinSetFakeIo();
    returned(a);
}
static void r_WinStopFakeIo(char* a) {
    WinStopFakeIo();
    returned(a);
}

/* ---- interrupts, the status bar, the cursor, boxes, printing */

static void r_TGTRaiseInterrupt(char* a) { num(a, TGTRaiseInterrupt(-3)); }
static void r_RaiseInterrupt(char* a) { num(a, RaiseInterrupt(-3)); }
static void r_LoadInterrupts(char* a) { num(a, LoadInterrupts(NULL)); }
static void r_ShowInterrupts(char* a) { num(a, ShowInterrupts()); }
#define STATUS(name) \
    static void r_##name(char* a) { \
        name("calls"); \
        returned(a); \
    }
STATUS(LeftStatus)
STATUS(MiddleStatus)
STATUS(RightStatus)
STATUS(LastStatus)
static void r_WinStatGauge(char* a) {
    WinStatGauge(1, 10);
    returned(a);
}
static void r_WinStatGaugeAdd(char* a) {
    WinStatGaugeAdd(1);
    WinStatGauge(0, 0);
    returned(a);
}
static void r_CursorWait(char* a) { num(a, CursorWait()); }
static void r_CursorStd(char* a) { num(a, CursorStd()); }
static void r_MyMultMessShow(char* a) { num(a, MyMultMessShow(NULL, 0, 0, "Calls", "a box of the table", NULL)); }
static void r_FunctionKey(char* a) { num(a, FunctionKey(123)); }
static void r_VekPrintFile(char* a) { num(a, VekPrintFile("calls", printlines, NULL, NULL)); }
static void r_MemHookProc(char* a) { num(a, (long)MemHookProc(NULL, 0, 0, 0)); }
static void r_MDIUpdate(char* a) { num(a, MDIUpdate()); }
/* (the windows counted are those the rows before left) */
static void r_VekCodeMemUpdate(char* a) {
    VekCodeMemUpdate(1);
    strcpy(a, "answered");
}
static void r_VekDataMemUpdate(char* a) {
    VekDataMemUpdate(1);
    strcpy(a, "answered");
}
static void r_UpdateCodeMemoryWindows(char* a) {
    UpdateCodeMemoryWindows();
    returned(a);
}
static void r_UpdateDataMemoryWindows(char* a) {
    UpdateDataMemoryWindows();
    returned(a);
}
static void r_ApplicationTreeDisplay(char* a) { num(a, ApplicationTreeDisplay(0)); }
static void r_EditVekPath(char* a) { num(a, EditVekPath()); }
static void r_SetChronology(char* a) { num(a, SetChronology(1)); }

/* ---- runs: last, in this order (a load afresh, steps, a go that stops
 * on line 17, an animated step there, a run started and stopped) */

static void onload(const char* path, int32_t phase);
static void r_LoadTargetFile(char* a) {
    /* (a row before took every load callback away) */
    UnRegisterLoadFunction();
    RegisterLoadFunction(onload);
    LoadTargetFile(program);
    returned(a);
}
static void r_StepTargetCode(char* a) {
    StepTargetCode(1);
    returned(a);
}
static void r_StepCode(char* a) {
    StepCode(1);
    returned(a);
}
static void r_AnimateTargetCode(char* a) {
    AnimateTargetCode();
    returned(a);
}
static void r_ExecTargetCode(char* a) {
    ExecTargetCode();
    returned(a);
}
static void r_CheckForStop(char* a) { num(a, CheckForStop()); }
static void r_GetCycleCount(char* a) {
    GetCycleCount();
    strcpy(a, "answered");
}
static void r_GetStopFlag(char* a) { num(a, GetStopFlag()); }
static void r_SetStopFlag(char* a) { num(a, SetStopFlag(0)); }
static void r_IsTargetRunning(char* a) { num(a, IsTargetRunning()); }
/* (the run it starts goes on until its answer is read: one that reached the
 * loop and stopped by then would read as none started) */
static int runheld;
static void r_StartTargetCode(char* a) {
    __atomic_store_n(&runheld, 1, __ATOMIC_SEQ_CST);
    StartTargetCode();
    num(a, IsTargetRunning());
    __atomic_store_n(&runheld, 0, __ATOMIC_SEQ_CST);
}
static void r_StopExecution(char* a) {
    StopExecution();
    returned(a);
}

#define R(name) {#name, r_##name, 0}
#define P(name) {#name, r_##name, PERSON}
static const struct {
    const char* name;
    Row row;
    int flags;
} rows[] = {
    R(GetFileList), R(GetFunctionList), R(GetFunctionArgs), R(GetFunctionDescription), R(GetFileLineRange),
    R(GetFunctionStartAddress), R(GetFunctionLineRange), R(GetLineAddress), R(GetSectionCount), R(GetSectionInfo),
    R(Expression), R(GetGlobalVariable), R(GetVarList), R(GetSizedVarList), R(GetFileVariables), R(GetVarAddress),
    R(GetVarInformation), R(GetEnumValue), R(GetFunctionAddressRange), R(GetLabelAddress), R(AnalyzeString),
    R(GetFileChain), R(GetFileInfo), R(GetFunctionInfo), R(GetDebugList), R(GetDebugSymbol), R(CheckDebugSymbol),
    R(GetLineDebugSymbol), R(GetStartDebugSymbol), R(GetLineMatch), R(GetCurrentStack), R(GetVariableDescription),
    R(GetVariableSize), R(GetXrefsFlag), R(rensym), R(xexpr), R(xfree), R(putresult), R(GetSrcLine),
    R(BrowserListFiles), R(BrowserListFuncs), R(BrowserListVars),
    R(ReadByte), R(WriteByte), R(ReadWord), R(WriteWord), R(ReadLong), R(WriteLong), R(ReadMemory), R(WriteMemory),
    R(ReadPC), R(WritePC), R(GetRegistersBlockSize), R(GetRegisterList), R(GetRegisterCode), R(GetRegisterSize),
    R(GetNamedRegisterSize), R(ReadRegister), R(ReadNamedRegister), R(WriteRegister), R(WriteNamedRegister),
    R(SaveRegisters), R(RestoreRegisters), R(ReadSavedRegister), R(ReadSavedNamedRegister), R(ReadSavedPC),
    R(GetTargetProcessor), R(GetExecutionType), R(GetTargetAddressSize), R(GetTargetIntSize), R(Disassemble),
    R(docmd), R(ExecVekCommand), R(AddEventByCommand), R(GetLastBkptNum), R(NotifyBkptChanged), R(CheckEvent),
    R(rmevent), R(RegisterCBFunction), R(RegisterCBParamFunction), R(RegisterLoadFunction),
    R(RegisterEventFunction), R(RegisterResetFunction), R(RegisterStatusFunction), R(RegisterSessionFunction),
    R(RegisterUpdateFunction), R(RegisterMemHook), R(UnRegisterCBFunction), R(UnRegisterMemHook),
    R(UnRegisterLoadFunction), R(UnRegisterEventFunction), R(UnRegisterResetFunction), R(UnRegisterStatusFunction),
    R(UnRegisterSessionFunction), R(UnRegisterUpdateFunction),
    R(AllocateMenuIDs), R(AllocateMessageIDs), R(GetFileMenuPosition), R(GetEventsMenuPosition),
    R(GetBrowseMenuPosition), R(GetDebugMenuPosition), R(GetSetupMenuPosition), R(GetTargetMenuPosition),
    R(GetShowMenuPosition), R(GetWindowsMenuPosition), R(GetExtensionsMenuPosition), R(GetHelpMenuPosition),
    R(GetMenuPosition), R(GetMenuInsertPos), R(RegisterMenuCommandFunction), R(VekMenuCommand),
    R(GetVekMainWindow), R(GetVekMDIWindow), R(GetVekBtnBarWindow), R(GetVekFontObject), R(GetVekTabWidth),
    R(GetVekColor), R(GetVekTextColor), R(RegistersDisplay), R(AssemblerDisplay), R(CommandDisplay),
    R(StackDisplay), R(SetVekWindow), R(SetVekSubWindow), R(SetAssemblerWindow), R(SetRegistersWindow),
    R(SetStackWindow), R(CreateSourceBrowser), R(BrowseFile), R(BrowseFunction), R(CreateFileBrowser),
    R(CreateFunctionBrowser), R(CreateMemoryCodeBrowser), R(CreateMemoryDataBrowser), R(DeleteSourceBrowser),
    R(DeleteFileBrowser), R(DeleteFunctionBrowser), R(DeleteMemoryBrowser), P(SelectSourceFile),
    P(SelectSourceFunction), R(GetSourceSelection), R(SetVekWindowsStyle), R(GetVekWindowsStyle),
    R(GetExtensionsMenuInsertPos), R(GetFunctionPopupMenu), R(GetVariablePopupMenu), R(VekInsertMenuItem),
    R(AddButtonToBar), R(VekGetProfileString), R(VekWriteProfileString), R(GetINIFileName), R(GetVekDir),
    R(GetVekInstallDir), R(GetExecName), R(GetTargetFileName), R(PrependToPath), R(AppendToPath), R(AddPath),
    R(SetVekPath), R(GetVekPath), R(WinitFakeIo), R(WinSetFakeIo), R(WinStopFakeIo),
    R(TGTRaiseInterrupt), R(RaiseInterrupt), R(LoadInterrupts), P(ShowInterrupts), R(LeftStatus),
    R(MiddleStatus), R(RightStatus), R(LastStatus), R(WinStatGauge), R(WinStatGaugeAdd), R(CursorWait),
    R(CursorStd), {"MyMultMessShow", r_MyMultMessShow, BOX}, R(FunctionKey), P(VekPrintFile), R(MemHookProc), R(MDIUpdate),
    R(VekCodeMemUpdate), R(VekDataMemUpdate), R(UpdateCodeMemoryWindows), R(UpdateDataMemoryWindows),
    R(ApplicationTreeDisplay), P(EditVekPath), R(SetChronology),
    R(LoadTargetFile), R(StepTargetCode), R(StepCode), R(ExecTargetCode), R(AnimateTargetCode), R(CheckForStop),
    R(GetCycleCount), R(GetStopFlag), R(SetStopFlag), R(IsTargetRunning), R(StartTargetCode), R(StopExecution),
};
#define NROWS ((int)(sizeof rows / sizeof rows[0]))

/* ---- the walks */

static void say(const char* when, const char* name, const char* answer) {
    printf("calls %s %s %s\n", when, name, answer);
    fflush(stdout);
}

static void pause1ms(void);

/* (while a run goes on) vek's thread is back from every callback a row gave
 * it: a call of this thread while it is in extension code runs here, the
 * screen set aside (a window it opens comes later: null), so the next row
 * waits until the run has gone on by a cycle after the row, which it does
 * only once back. The callbacks a row registers it takes away again. */
static void runresumed(void) {
    const uint32_t then = GetCycleCount();
    while (IsTargetRunning() && GetCycleCount() == then) pause1ms();
}

static void callrow(const char* when, int i, int carriedout) {
    char answer[256];
    const int box = (rows[i].flags & BOX) && strcmp(when, "quit") != 0;
    if (screen && (((rows[i].flags & PERSON) && carriedout) || box)) {
        say(when, rows[i].name, "person");
        return;
    }
    answer[0] = 0;
    rows[i].row(answer);
    say(when, rows[i].name, answer);
    if (strcmp(when, "run") == 0) runresumed();
}

/* carriedout: where the calls are carried out as on vek's thread (not
 * "word" and "inside", where a dialog is not opened, nor "quit") */
static void walk(const char* when, int carriedout) {
    int i;
    for (i = 0; i < NROWS; ++i) callrow(when, i, carriedout);
}

static void pause1ms(void) {
    struct timespec t = {0, 1000000};
    nanosleep(&t, NULL);
}

/* A run the walk started ends (at line 17, or by StopExecution). */
static void waitstopped(void) {
    while (IsTargetRunning()) pause1ms();
}

static int loaded;        /* the first load has ended */
static int loadbegan;     /* the load of a "load" row has begun */

/* (where the program runs) A run that reaches the loop stops there. */
static void atloop(uint32_t cycles) {
    (void)cycles;
    if (loopaddr && !__atomic_load_n(&runheld, __ATOMIC_SEQ_CST) && ReadPC() == loopaddr) SetStopFlag(1);
}

/* (on vek's thread) Around every load. */
static void onload(const char* path, int32_t phase) {
    (void)path;
    setflag(phase == 0 ? &loadbegan : &loaded, 1);
}

/* (on vek's thread) A run begins: on a program wholly loaded. One that
 * would run what half a load left ends vek at once (status 4), rather than
 * wait in the box of its illegal instruction. */
static void onstatus(int32_t running) {
    uint32_t address = 0;
    if (!running || (GetFunctionStartAddress("main", NULL, &address) && ReadLong(ReadPC()) != 0)) return;
    printf("calls started a run on a program not wholly loaded, at 0x%x\n", (unsigned)ReadPC());
    fflush(stdout);
    _exit(4);
}

/* The program loaded afresh: pc at its entry, no events. (Rows take the
 * callbacks away: they are given again.) */
static void afresh(void) {
    char line[600];
    UnRegisterLoadFunction();
    RegisterLoadFunction(onload);
    UnRegisterStatusFunction();
    RegisterStatusFunction(onstatus);
    snprintf(line, sizeof line, "load %s", program);
    ExecVekCommand(line, NULL, 0);
}

static void* loader(void* arg) {
    (void)arg;
    afresh();
    /* (a load that ran while vek's thread was in a load callback of ours,
     * one that LoadTargetFile left for later, called no load callback: a
     * list does not fire while it fires) */
    setflag(&loadbegan, 1);
    return NULL;
}

/* One row called during a load of the program (or at the very moment it
 * begins, while vek's thread is in the load callback and the call runs on
 * this thread: the old state cleared, the program the same). */
static void loadrow(int i) {
    pthread_t t;
    afresh();
    setflag(&loadbegan, 0);
    if (pthread_create(&t, NULL, loader, NULL) != 0) return;
    waitflag(&loadbegan);
    callrow("load", i, 1);
    pthread_join(t, NULL);
    waitstopped();
}

/* The rows of a "load" walk: a sample of each kind, all with CALLS_WHOLE,
 * or those CALLS_LOAD names. */
static int loadsample(const char* name) {
    static const char* const sample[] = {"GetFileList", "GetFunctionStartAddress", "ReadLong", "rensym",
                                         "Disassemble", "ExecVekCommand", "Expression", "RegistersDisplay",
                                         "LeftStatus", "AddEventByCommand", "ExecTargetCode", "StartTargetCode",
                                         NULL};
    const char* whole = getenv("CALLS_WHOLE");
    const char* only = getenv("CALLS_LOAD");
    int i;
    if (whole && *whole) return 1;
    if (only) {
        const char* p = strstr(only, name);
        size_t n = strlen(name);
        return p && (p == only || p[-1] == ',') && (p[n] == ',' || p[n] == 0);
    }
    for (i = 0; sample[i]; ++i)
        if (strcmp(sample[i], name) == 0) return 1;
    return 0;
}

static void* inside(void* arg) {
    (void)arg;
    walk("inside", 0);
    return NULL;
}

/* (the command word runs on this thread: vek's waits in "calls words") */
static void* wordworker(void* arg) {
    (void)arg;
    ExecVekCommand("calls word", NULL, 0);
    return NULL;
}

static pthread_t conductor;
static int conducting;
static pthread_t vekthread;   /* vek's own (it calls InitExtension) */
static int ownwalked;         /* the "own" walk ran, on vek's thread */
static int wordwalked;        /* the "word" walk ran, on a worker */

static int getflag(const int* flag) {
    int value;
    pthread_mutex_lock(&flaglock);
    value = *flag;
    pthread_mutex_unlock(&flaglock);
    return value;
}

static void* conduct(void* arg) {
    char buffer[160];
    const char* p;
    uint32_t address = 0;
    int i, r;
    (void)arg;
    waitflag(&loaded);
    p = GetExecName();
    snprintf(program, sizeof program, "%s", p ? p : "");
    GetFunctionStartAddress("fact", NULL, &address);
    factaddr = address;
    GetLineAddress("main.c", 17, &address);
    loopaddr = address;
    screen = GetVekMainWindow() != NULL;

    /* (the worker's command word is carried out by vek's thread where that
     * thread is back from the extension meanwhile: it is asked again until
     * it ran on a worker) */
    afresh();
    while (!getflag(&wordwalked)) {
        ExecVekCommand("calls words", NULL, 0);
        if (!getflag(&wordwalked)) pause1ms();
    }
    waitstopped();
    /* (what the windows were left to do is done by now) */
    GetCycleCount();

    /* (vek's thread may still be in a callback of ours, the load's or the
     * status's, where the command would run on this thread, the screen set
     * aside: it is asked again until it ran on vek's own thread) */
    afresh();
    while (!getflag(&ownwalked)) {
        ExecVekCommand("calls own", NULL, 0);
        if (!getflag(&ownwalked)) pause1ms();
    }
    waitstopped();

    afresh();
    walk("idle", 1);
    waitstopped();

    /* (the run goes on in the loop, where it reaches no event a row makes;
     * with no callback of ours, so that vek's thread runs it) */
    afresh();
    UnRegisterCBFunction(atloopcb);
    StartTargetCode();
    while (ReadPC() != loopaddr) pause1ms();
    walk("run", 1);
    waitstopped();
    atloopcb = RegisterCBFunction(atloop);

    for (i = 0; i < NROWS; ++i)
        if (loadsample(rows[i].name)) loadrow(i);

    afresh();
    ExecVekCommand("calls inside", NULL, 0);
    waitstopped();
    /* (what the windows were left to do is done by now) */
    GetCycleCount();

    r = ExecVekCommand("quit", buffer, sizeof buffer);
    num(buffer, r);
    say("quit", "(quit)", buffer);
    walk("quit", 0);
    return NULL;
}

VEK_EXPORT int InitExtension(void* mainwindow, void* program_, void* library) {
    (void)mainwindow;
    (void)program_;
    self = library;
    vekthread = pthread_self();
    RegisterLoadFunction(onload);
    atloopcb = RegisterCBFunction(atloop);
    conducting = pthread_create(&conductor, NULL, conduct, NULL) == 0;
    return 1;
}

VEK_EXPORT int CheckExtension(const char* processor, int exectype) {
    return processor && strcmp(processor, "PPC") == 0 && exectype == 1;
}
VEK_EXPORT const char* GetExtensionDescription(void) { return "Calls table"; }
VEK_EXPORT int GetExtensionLoadType(void) { return 4; }
VEK_EXPORT const char* GetExtensionHelp(void) { return "Calls every export from every kind of thread"; }
VEK_EXPORT const char* GetCommandName(void) { return "calls"; }

VEK_EXPORT void CallExtension(const char* line) {
    pthread_t t;
    if (strcmp(line, "calls own") == 0 && pthread_equal(pthread_self(), vekthread)) {
        walk("own", 1);
        setflag(&ownwalked, 1);
    }
    if (strcmp(line, "calls inside") == 0 && pthread_create(&t, NULL, inside, NULL) == 0) pthread_join(t, NULL);
    if (strcmp(line, "calls words") == 0 && pthread_create(&t, NULL, wordworker, NULL) == 0) pthread_join(t, NULL);
    if (strcmp(line, "calls word") == 0 && !pthread_equal(pthread_self(), vekthread)) {
        walk("word", 0);
        setflag(&wordwalked, 1);
    }
}

VEK_EXPORT void CloseExtension(void) {
    if (conducting) pthread_join(conductor, NULL);
    say("closed", "(close)", "joined");
}
