// The extension-call table: every function vek exports, called by calls.c
// from each kind of thread at each moment (on vek's own thread, from a
// thread of the extension while vek waits for a command, while a run goes
// on, during a load, while vek's thread waits in the extension for that
// thread, by a command word that such a thread runs itself, before anything
// else asked the windows for anything, and between quit and the close of
// the extensions), in vek -c and
// in the window program offscreen, on an X server and on an X server with a
// window manager. Each answer is the one the README gives: what the call
// answers on vek's own thread, but where the table below says otherwise.
// Window runs end at any Qt warning (on an X server) and show no line that
// neither vek nor the extension wrote. CI runs a sample of the load
// situation (calls.c names it) and no window manager; bench/vek/extcalls
// runs all of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vekrun.h"

namespace {

using vekrun::Screen;

// What a call answers where vek's own thread would answer otherwise.
struct Row {
    const char* name;
    // from quit on: a call not carried out (null: as on vek's thread, the
    // call reads nothing of vek's state)
    const char* quit = nullptr;
    // on a screen, from a thread that runs its call itself while vek's
    // thread is in the extension (also in a command word it runs so): the
    // answer given before vek's thread does the window work (null: as on
    // vek's thread)
    const char* inside = nullptr;
    // while a run goes on (null: as idle)
    const char* run = nullptr;
    // it waits for a person on a screen where it is carried out (answered
    // "person" there: not called)
    bool person = false;
};

// Every row of calls.c. The answers are calls.c's texts: "(null)" a null
// pointer, "set" another, "returned" a call without a result.
const Row kRows[] = {
    {"GetFileList", "(null)"},
    {"GetFunctionList", "(null)"},
    {"GetFunctionArgs", "(null)"},
    {"GetFunctionDescription", "(null)"},
    {"GetFileLineRange", "0 0 0"},
    {"GetFunctionStartAddress", "0 0x0"},
    {"GetFunctionLineRange", "0 0 0"},
    {"GetLineAddress", "0 0x0"},
    {"GetSectionCount", "0"},
    {"GetSectionInfo", "0 - 0x0"},
    {"Expression", "0 0"},
    {"GetGlobalVariable", "(null)"},
    {"GetVarList", "(null)"},
    {"GetSizedVarList", "(null)"},
    {"GetFileVariables", "(null)"},
    {"GetVarAddress", "0"},
    {"GetVarInformation", "0"},
    {"GetEnumValue", "0"},
    {"GetFunctionAddressRange", "0 0x0 0x0"},
    {"GetLabelAddress", "0"},
    {"AnalyzeString", "0 (null)"},
    {"GetFileChain", "(null)"},
    {"GetFileInfo", "(null)"},
    {"GetFunctionInfo", "(null)"},
    {"GetDebugList", "(null)"},
    {"GetDebugSymbol", "(null)"},
    {"CheckDebugSymbol", "(null)"},
    {"GetLineDebugSymbol", "(null)"},
    {"GetStartDebugSymbol", "(null)"},
    {"GetLineMatch", "(null)"},
    {"GetCurrentStack", "answered"},
    {"GetVariableDescription", "(null)"},
    {"GetVariableSize", "0"},
    {"GetXrefsFlag", "0"},
    {"rensym", "(null)"},
    {"xexpr", "(null) -1"},
    {"xfree", "returned"},
    {"putresult", "0"},
    {"GetSrcLine", "(null)"},
    {"BrowserListFiles", "returned"},
    {"BrowserListFuncs", "returned"},
    {"BrowserListVars", "returned"},
    {"ReadByte", "0x0"},
    {"WriteByte", "0 0x0"},
    {"ReadWord", "0x0"},
    {"WriteWord", "0x0"},
    {"ReadLong", "0x0"},
    {"WriteLong", "0x0"},
    {"ReadMemory", "00000000"},
    {"WriteMemory", "0x0"},
    {"ReadPC", "0"},
    {"WritePC", "0"},
    {"GetRegistersBlockSize"},
    {"GetRegisterList"},
    {"GetRegisterCode"},
    {"GetRegisterSize"},
    {"GetNamedRegisterSize"},
    {"ReadRegister", "0"},
    {"ReadNamedRegister", "0"},
    {"WriteRegister", "0x0"},
    {"WriteNamedRegister", "0x0"},
    {"SaveRegisters", "0"},
    {"RestoreRegisters", "0x0"},
    {"ReadSavedRegister"},
    {"ReadSavedNamedRegister"},
    {"ReadSavedPC"},
    {"GetTargetProcessor"},
    {"GetExecutionType"},
    {"GetTargetAddressSize"},
    {"GetTargetIntSize"},
    {"Disassemble", "0 -"},
    {"docmd", "(null)"},
    {"ExecVekCommand", "0 eval 6*7: not run, vek ends"},
    {"AddEventByCommand", "0"},
    {"GetLastBkptNum", "0"},
    {"NotifyBkptChanged"},
    {"CheckEvent", "answered"},
    {"rmevent", "-1"},
    {"RegisterCBFunction", "(null)"},
    {"RegisterCBParamFunction", "(null)"},
    {"RegisterLoadFunction", "(null)"},
    {"RegisterEventFunction", "(null)"},
    {"RegisterResetFunction", "(null)"},
    {"RegisterStatusFunction", "(null)"},
    {"RegisterSessionFunction", "(null)"},
    {"RegisterUpdateFunction", "(null)"},
    {"RegisterMemHook", "(null)"},
    {"UnRegisterCBFunction", "returned"},
    {"UnRegisterMemHook", "returned"},
    {"UnRegisterLoadFunction", "returned"},
    {"UnRegisterEventFunction", "returned"},
    {"UnRegisterResetFunction", "returned"},
    {"UnRegisterStatusFunction", "returned"},
    {"UnRegisterSessionFunction", "returned"},
    {"UnRegisterUpdateFunction", "returned"},
    {"AllocateMenuIDs", "0"},
    {"AllocateMessageIDs", "0"},
    {"GetFileMenuPosition"},
    {"GetEventsMenuPosition"},
    {"GetBrowseMenuPosition"},
    {"GetDebugMenuPosition"},
    {"GetSetupMenuPosition"},
    {"GetTargetMenuPosition"},
    {"GetShowMenuPosition"},
    {"GetWindowsMenuPosition"},
    {"GetExtensionsMenuPosition"},
    {"GetHelpMenuPosition"},
    {"GetMenuPosition"},
    {"GetMenuInsertPos", "0"},
    {"RegisterMenuCommandFunction", "returned"},
    {"VekMenuCommand", "0"},
    {"GetVekMainWindow", "(null)"},
    {"GetVekMDIWindow", "(null)"},
    {"GetVekBtnBarWindow", "(null)"},
    {"GetVekFontObject", "(null)"},
    {"GetVekTabWidth"},
    {"GetVekColor", "0x0"},
    {"GetVekTextColor", "0x0"},
    {"RegistersDisplay", "0"},
    {"AssemblerDisplay", "0"},
    {"CommandDisplay", "0"},
    {"StackDisplay", "0"},
    {"SetVekWindow", "0"},
    {"SetVekSubWindow", "0"},
    {"SetAssemblerWindow", "returned"},
    {"SetRegistersWindow", "returned"},
    {"SetStackWindow", "returned"},
    // a window opened there comes once vek's thread is back: null meanwhile
    {"CreateSourceBrowser", "(null)", "(null)"},
    {"BrowseFile", "(null)", "(null)"},
    {"BrowseFunction", "(null)", "(null)"},
    {"CreateFileBrowser", "(null)", "(null)"},
    {"CreateFunctionBrowser", "(null)", "(null)"},
    {"CreateMemoryCodeBrowser", "(null)", "(null)"},
    {"CreateMemoryDataBrowser", "(null)", "(null)"},
    {"DeleteSourceBrowser", "returned"},
    {"DeleteFileBrowser", "returned"},
    {"DeleteFunctionBrowser", "returned"},
    {"DeleteMemoryBrowser", "returned"},
    // a choice of a person is not asked for there
    {"SelectSourceFile", "(null)", "(null)", nullptr, true},
    {"SelectSourceFunction", "(null)", "(null)", nullptr, true},
    {"GetSourceSelection", "0"},
    {"SetVekWindowsStyle", "returned"},
    {"GetVekWindowsStyle", "0"},
    {"GetExtensionsMenuInsertPos", "0"},
    {"GetFunctionPopupMenu", "(null)"},
    {"GetVariablePopupMenu", "(null)"},
    {"VekInsertMenuItem", "0"},
    {"AddButtonToBar", "0"},
    {"VekGetProfileString", "0 -"},
    {"VekWriteProfileString", "0"},
    {"GetINIFileName", "0"},
    {"GetVekDir"},
    {"GetVekInstallDir"},
    {"GetExecName", "0"},
    {"GetTargetFileName", "0"},
    {"PrependToPath", "returned"},
    {"AppendToPath", "returned"},
    {"AddPath", "returned"},
    {"SetVekPath", "returned"},
    {"GetVekPath", "(null)"},
    {"WinitFakeIo", "(null)"},
    {"WinSetFakeIo", "returned"},
    {"WinStopFakeIo", "returned"},
    // (an interrupt of no vector: nothing is raised)
    {"TGTRaiseInterrupt", "0"},
    {"RaiseInterrupt", "0"},
    {"LoadInterrupts"},
    {"ShowInterrupts", "0", "0", nullptr, true},
    {"LeftStatus", "returned"},
    {"MiddleStatus", "returned"},
    {"RightStatus", "returned"},
    {"LastStatus", "returned"},
    {"WinStatGauge", "returned"},
    {"WinStatGaugeAdd", "returned"},
    // (a run shows the wait cursor)
    {"CursorWait", "0", nullptr, "1"},
    {"CursorStd", "0"},
    // (a box that would wait for a person, once vek's thread is back, is not
    // shown: vekextgui's ExportsAway shows one)
    {"MyMultMessShow", "0", "person", nullptr, true},
    {"FunctionKey", "0"},
    {"VekPrintFile", "0", "0", nullptr, true},
    {"MemHookProc"},
    {"MDIUpdate", "0"},
    {"VekCodeMemUpdate", "answered"},
    {"VekDataMemUpdate", "answered"},
    {"UpdateCodeMemoryWindows", "returned"},
    {"UpdateDataMemoryWindows", "returned"},
    {"ApplicationTreeDisplay", "0"},
    {"EditVekPath", "0", "0", nullptr, true},
    {"SetChronology"},
    {"LoadTargetFile", "returned"},
    {"StepTargetCode", "returned"},
    {"StepCode", "returned"},
    {"ExecTargetCode", "returned"},
    {"AnimateTargetCode", "returned"},
    {"CheckForStop", "0"},
    {"GetCycleCount", "answered"},
    {"GetStopFlag", "0"},
    {"SetStopFlag"},
    {"IsTargetRunning", "0", nullptr, "1"},
    {"StartTargetCode", "0"},
    {"StopExecution", "returned"},
};

// The names vek exports (exports.list).
std::set<std::string> exported() {
    std::set<std::string> names;
    std::ifstream list(EXPORTS_LIST);
    for (std::string line; std::getline(list, line);) {
        const size_t a = line.find_first_not_of(" {}"), b = line.find(';');
        if (a != std::string::npos && b != std::string::npos && b > a) names.insert(line.substr(a, b - a));
    }
    return names;
}

TEST(CallTableRows, EveryExportHasARow) {
    std::set<std::string> rows;
    for (const Row& r : kRows) EXPECT_TRUE(rows.insert(r.name).second) << r.name << " twice";
    EXPECT_EQ(rows, exported());
}

class CallTable : public testing::TestWithParam<Screen> {};

TEST_P(CallTable, EachCallIsAnsweredAsTheReadmeSays) {
    const Screen screen = GetParam();
    if (!vekrun::available(screen)) {
        GTEST_SKIP() << "xvfb-run or openbox is not installed";
    }
    // (F12 runs Cascade, which changes nothing a row reads)
    vekrun::Vek v("calls", "[KeyBindings]\r\n<F12>=190,0,0,0\r\n");
    const vekrun::Outcome r = v.run(screen, v.program);
    EXPECT_EQ(r.status, 0) << r.out;
    // calls <when> <export> <answer> (a value printed without a line end
    // may stand before it)
    std::map<std::string, std::map<std::string, std::string>> answers;
    std::istringstream in(r.out);
    for (std::string text; std::getline(in, text);) {
        const size_t at = text.find("calls ");
        if (at == std::string::npos) continue;
        std::istringstream words(text.substr(at + 6));
        std::string when, name, answer;
        words >> when >> name >> std::ws;
        std::getline(words, answer);
        answers[when][name] = answer;
    }
    EXPECT_EQ(answers["quit"]["(quit)"], "1") << r.out;
    EXPECT_TRUE(vekrun::has(r.out, "calls closed (close) joined")) << r.out;
    const bool windows = screen != Screen::None;
    int cells = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const auto& own = answers["own"];
        ASSERT_TRUE(own.count(row.name)) << r.out;
        const std::string mine = own.at(row.name);
        if (row.person && windows) {
            EXPECT_EQ(mine, "person");
        }
        for (const char* when : {"word", "idle", "run", "load", "inside", "quit"}) {
            SCOPED_TRACE(when);
            const auto& got = answers[when];
            if (!got.count(row.name)) {
                // the load situation calls a sample (all with CALLS_WHOLE)
                EXPECT_EQ(std::string(when), "load");
                continue;
            }
            ++cells;
            std::string want = mine;
            if (std::string(when) == "quit" && row.quit) want = row.quit;
            const bool away = std::string(when) == "inside" || std::string(when) == "word";
            if (away && windows && row.inside) want = row.inside;
            if (std::string(when) == "run" && row.run) want = row.run;
            // (a call during a load may come while vek's thread is in the
            // load callback, where it is answered as inside; the wait
            // cursor is the load's while it goes on)
            if (std::string(when) == "load" && windows && got.at(row.name) != want) {
                if (row.inside) want = row.inside;
                if (std::string(row.name) == "CursorStd" || std::string(row.name) == "CursorWait")
                    want = got.at(row.name) == "0" || got.at(row.name) == "1" ? got.at(row.name) : want;
            }
            EXPECT_EQ(got.at(row.name), want);
        }
        ++cells;
    }
    std::cout << cells << " cells, " << vekrun::name(screen) << "\n";
    if (windows) {
        const auto lines = vekrun::foreign(r.out, {"calls "});
        EXPECT_TRUE(lines.empty()) << lines.front();
    }
}

std::string screenname(const testing::TestParamInfo<Screen>& p) {
    static const char* const names[] = {"Batch", "Offscreen", "X", "XManaged"};
    return names[int(p.param)];
}

// (with a window manager only in the whole table: what the table asks of
// the windows is the same with one)
std::vector<Screen> screens() {
    const char* whole = std::getenv("CALLS_WHOLE");
    if (whole && *whole) return {Screen::None, Screen::Offscreen, Screen::X, Screen::XManaged};
    return {Screen::None, Screen::Offscreen, Screen::X};
}

INSTANTIATE_TEST_SUITE_P(Screens, CallTable, testing::ValuesIn(screens()), screenname);

}  // namespace
