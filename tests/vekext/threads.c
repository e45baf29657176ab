/* An extension that calls vek from a thread of its own, loaded at start-up.
 * Variants from the same source:
 *   (none)          the thread calls every kind of export while vek is idle,
 *                   then starts a run and calls them while it goes on, stops
 *                   it, calls them idle again and ends vek with "quit"
 *   THREADS_LINGER  the thread calls vek over and over until CloseExtension,
 *                   which waits for it; the command "linger wait" returns
 *                   once the thread has had a number of answers. Besides,
 *                   vek's thread waits for a worker that calls vek: in
 *                   InitExtension, in the command "linger join" and, after
 *                   "linger status", in each status callback
 * It prints what it finds as "threads <what> <result>" lines. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "vek/command/ext/vekext.h"

VEK_EXTENSION_ABI()

static pthread_t thread;
static int started;
static volatile int closing;
static volatile int answers;

static void say(const char* what, const char* text) {
    printf("threads %s %s\n", what, text);
    fflush(stdout);
}

#ifndef THREADS_LINGER
static void saynumber(const char* what, long value) {
    char text[32];
    snprintf(text, sizeof text, "%ld", value);
    say(what, text);
}

static void pause1ms(void) {
    struct timespec t = {0, 1000000};
    nanosleep(&t, NULL);
}

static void waitrunning(int running) {
    while (IsTargetRunning() != running) pause1ms();
}

/* One call of each kind: program information, memory and registers,
 * commands with captured output, expressions, callbacks, menus, windows,
 * paths, settings, the status bar and the debug records. phase names the
 * lines. */
static void dummycycle(uint32_t cycles) { (void)cycles; }

static void everykind(const char* phase) {
    char line[64], buffer[256], text[VEK_TEXT_MAX];
    char* list;
    uint32_t address = 0, before, value;
    int isfloat = 0;
    double real = 0;
    const char* cursor = "2*21";
    int error = -1;
    void* v;
    void* handle;
    VekVarInformation info;
    char* path;

#define NAMED(what) (snprintf(line, sizeof line, "%s %s", phase, what), line)
    list = GetFileList();
    say(NAMED("files"), list ? list : "(none)");
    free(list);
    saynumber(NAMED("fact"), GetFunctionStartAddress("fact", NULL, &address) ? 1 : 0);
    saynumber(NAMED("sections"), GetSectionCount() > 0);
    before = ReadLong(0x3000);
    WriteLong(0x3000, 0x12345678);
    saynumber(NAMED("memory"), ReadLong(0x3000) == 0x12345678 && ReadWord(0x3000) == 0x1234);
    WriteLong(0x3000, before);
    value = ReadRegister(3);
    WriteRegister(3, value);
    saynumber(NAMED("pc"), ReadPC() == ReadNamedRegister("pc"));
    saynumber(NAMED("disassemble"), Disassemble(address, text) >= 2);
    buffer[0] = 'x';
    saynumber(NAMED("exec"), ExecVekCommand("eval 6*7", buffer, sizeof buffer));
    say(NAMED("captured"), strstr(buffer, "42") ? "42" : buffer);
    saynumber(NAMED("unknown"), ExecVekCommand("nosuchcommand", buffer, sizeof buffer));
    saynumber(NAMED("expression"), Expression(1, "6*7", &isfloat, &value, &real) == 0 && value == 42);
    v = xexpr(&cursor, &error, 0);
    saynumber(NAMED("xexpr"), v != NULL && error == 0);
    xfree(v);
    saynumber(NAMED("variable"), GetVarInformation("nosuchvariable", NULL, &info));
    handle = RegisterCBFunction(dummycycle);
    saynumber(NAMED("callback"), handle != NULL);
    UnRegisterCBFunction(handle);
    saynumber(NAMED("menuid"), AllocateMenuIDs(1) >= 30000);
    saynumber(NAMED("window"), GetVekMainWindow() != NULL);
    saynumber(NAMED("command window"), CommandDisplay(1));
    LeftStatus(phase);
    path = GetVekPath();
    free(path);
    AddPath("/nonexistent-threads-extension");
    saynumber(NAMED("ini"), GetINIFileName() != NULL && VekGetProfileString("Options", "NoSuchKey", "d", text, 8) == 1);
    saynumber(NAMED("frames"), GetCurrentStack() != NULL);
    saynumber(NAMED("records"), GetFileChain() != NULL && GetFunctionInfo("fact", NULL) != NULL);
    saynumber(NAMED("symbol"), rensym("_fact") != NULL);
    saynumber(NAMED("check"), CheckForStop() == 0);
    GetCycleCount();
    say(NAMED("cycles"), "answered");
#undef NAMED
}

static void* calls(void* arg) {
    uint32_t first, later;
    char buffer[64];
    char* files;
    (void)arg;
    /* (started while vek starts: the program is loaded a little later) */
    while (!(files = GetFileList())) pause1ms();
    free(files);
    everykind("idle");
    /* A run started here goes on on vek's thread, which serves the calls
     * meanwhile. */
    StartTargetCode();
    waitrunning(1);
    first = GetCycleCount();
    do {
        later = GetCycleCount();
    } while (later == first);
    say("run cycles", "grow");
    everykind("run");
    saynumber("run running", IsTargetRunning());
    StopExecution();
    waitrunning(0);
    say("stopped", "yes");
    everykind("after");
    saynumber("after stopped", GetCycleCount() >= later);
    ExecVekCommand("quit", buffer, sizeof buffer);
    say("quit", "returned");
    return NULL;
}
#else
/* A worker's calls while vek's thread waits for it in extension code. */
static void* worker(void* arg) {
    char buffer[64];
    uint32_t value = 0;
    int isfloat = 0;
    double real = 0;
    int* ok = arg;
    buffer[0] = 0;
    *ok = Expression(1, "6*7", &isfloat, &value, &real) == 0 && value == 42 &&
          ExecVekCommand("eval 6*7", buffer, sizeof buffer) == 1 && strstr(buffer, "42") != NULL &&
          ReadPC() == ReadNamedRegister("pc");
    GetCycleCount();
    return NULL;
}

static void joinworker(const char* what) {
    pthread_t t;
    int ok = 0;
    if (pthread_create(&t, NULL, worker, &ok) != 0) return;
    pthread_join(t, NULL);
    say(what, ok ? "joined 1" : "joined 0");
}

static void statusjoin(int32_t running) {
    joinworker(running ? "status 1" : "status 0");
}

static void* calls(void* arg) {
    (void)arg;
    while (!closing) {
        GetCycleCount();
        ReadPC();
        ++answers;
    }
    return NULL;
}
#endif

VEK_EXPORT int InitExtension(void* mainwindow, void* program, void* library) {
    (void)mainwindow;
    (void)program;
    (void)library;
    started = pthread_create(&thread, NULL, calls, NULL) == 0;
#ifdef THREADS_LINGER
    joinworker("init");
#endif
    return 1;
}

VEK_EXPORT int CheckExtension(const char* processor, int exectype) {
    return strcmp(processor, "PPC") == 0 && exectype == 1;
}
VEK_EXPORT const char* GetExtensionDescription(void) { return "Threads sample"; }
VEK_EXPORT int GetExtensionLoadType(void) { return 4; }
VEK_EXPORT const char* GetExtensionHelp(void) { return "Calls vek from a thread of its own"; }

#ifdef THREADS_LINGER
VEK_EXPORT const char* GetCommandName(void) { return "linger"; }
/* "linger wait": vek's thread serves the calls until there were enough;
 * "linger join" and "linger status": see above. */
VEK_EXPORT void CallExtension(const char* line) {
    if (strcmp(line, "linger join") == 0) joinworker("join");
    if (strcmp(line, "linger status") == 0) RegisterStatusFunction(statusjoin);
    if (strcmp(line, "linger wait") != 0) return;
    while (answers < 50) CheckForStop();
    say("answers", "enough");
}
#endif

VEK_EXPORT void CloseExtension(void) {
    closing = 1;
    if (started) pthread_join(thread, NULL);
    say("closed", "joined");
}
