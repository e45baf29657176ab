// Reload (menu 189) keeps the events and monitors; Animate (menu 210) steps
// until something stops it, the windows shown between the steps and the
// animation link told of the run.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "tests/vekshell/shelltest.h"
#include "vek/command/control/control.h"
#include "vek/core/session/session.h"
#include "vek/core/support/symbols.h"
#include "vek/shell/amclink.h"
#include "vek/shell/shellmain.h"

namespace vekshelltest {
namespace {

struct Program : ShellTest {
    std::unique_ptr<vek::Session> session = vek::freshsession();
    std::unique_ptr<vek::Debugger> debugger = std::make_unique<vek::Debugger>(*session);
    vek::shell::DebuggerCommands commands{*debugger};
    std::string program;

    vek::shell::MainWindow& open() {
        const std::string obj = (scratch.dir() / "loop.o").string();
        const std::string cmd = std::string(CAPPC_PATH) + " -a -o " + obj + " " + LOOP_SOURCE + " >/dev/null";
        if (std::system(cmd.c_str()) == 0) program = obj;
        vek::shell::MainWindow& frame = start(&commands);
        debugger->docmd(("load " + program).c_str(), 1);
        frame.settings().write("Files", "1", program);
        return frame;
    }
};

TEST_F(Program, ReloadKeepsTheEventsAndMonitors) {
    vek::shell::MainWindow& frame = open();
    ASSERT_FALSE(program.empty());
    debugger->docmd("break /C:3 main.c:15 {rem hit}; watch add(); break /I @0x1004; monit /x 1+2", 1);
    ASSERT_EQ(debugger->events.size(), 3u);
    frame.dispatch(189);
    ASSERT_EQ(debugger->events.size(), 3u);
    EXPECT_EQ(debugger->eventcommand(*debugger->events[0]), "break /C:3 main.c:15 {rem hit}");
    EXPECT_EQ(debugger->eventcommand(*debugger->events[1]), "watch add():1:4");
    EXPECT_EQ(debugger->eventcommand(*debugger->events[2]), "break @0x1004");
    EXPECT_FALSE(debugger->events[2]->enabled);
    ASSERT_EQ(debugger->monitors.size(), 1u);
    EXPECT_EQ(debugger->monitors[0].text, "1+2");
    // the events of the new load stop the program as before
    debugger->docmd("go", 1);
    ASSERT_NE(debugger->innermost(), nullptr);
    EXPECT_EQ(debugger->innermost()->line, 15u);
}

// The loaded program chosen again from the recent files (built anew, say)
// keeps the events and monitors as the reload does, memory monitors and
// switched-off data breakpoints too; another program of the list starts
// without them.
TEST_F(Program, TheLoadedProgramFromTheRecentFilesKeepsTheEventsAndMonitors) {
    vek::shell::MainWindow& frame = open();
    ASSERT_FALSE(program.empty());
    const std::string other = (scratch.dir() / "other.o").string();
    std::filesystem::copy_file(program, other);
    frame.settings().write("Files", "2", other);
    debugger->docmd("break /C:3 main.c:15 {rem hit}; dbreak /T:W /i _add; monit /x 1+2; monit /x [_fact].w", 1);
    frame.dispatch(180);
    ASSERT_EQ(debugger->events.size(), 2u);
    EXPECT_EQ(debugger->eventcommand(*debugger->events[0]), "break /C:3 main.c:15 {rem hit}");
    EXPECT_EQ(debugger->events[1]->cls, 'D');
    EXPECT_FALSE(debugger->events[1]->enabled);
    ASSERT_EQ(debugger->monitors.size(), 2u);
    EXPECT_EQ(debugger->monitors[1].text, "[_fact].w");
    EXPECT_EQ(debugger->monitors[1].address, vek::rensym("_fact")->value);
    frame.dispatch(181);
    EXPECT_EQ(debugger->s.prog.path, other);
    EXPECT_TRUE(debugger->events.empty());
    EXPECT_TRUE(debugger->monitors.empty());
}

TEST_F(Program, AnimateStepsUntilABreakpointShowingEachStep) {
    vek::shell::MainWindow& frame = open();
    ASSERT_FALSE(program.empty());
    ASSERT_TRUE(vek::shell::amcload(frame, AMCFAKE_DIR));
    auto calls = reinterpret_cast<const char* (*)()>(dlsym(vek::shell::amclink().library, "amcfake_calls"));
    auto clear = reinterpret_cast<void (*)()>(dlsym(vek::shell::amclink().library, "amcfake_clear"));
    ASSERT_TRUE(calls && clear);
    debugger->docmd("break main.c:16", 1);
    int shown = 0;
    std::vector<uint32_t> lines;
    debugger->viewrefresh = [&] {
        ++shown;
        EXPECT_EQ(debugger->flags.running.load(), 0);   // the windows read the stopped target
        lines.push_back(debugger->innermost() ? debugger->innermost()->line : 0);
    };
    clear();
    frame.dispatch(210);
    ASSERT_NE(debugger->innermost(), nullptr);
    EXPECT_EQ(debugger->innermost()->line, 16u);
    EXPECT_GT(shown, 10) << "every step was shown";
    EXPECT_EQ(lines.front(), 10u);   // main entered
    EXPECT_EQ(std::string(calls()), "Running\nBkptCheck 1\nStopped\n");
    EXPECT_FALSE(debugger->mode.animate);
    vek::shell::amcunload();
}

TEST_F(Program, AnimateEndsWhenAStopIsRequested) {
    vek::shell::MainWindow& frame = open();
    ASSERT_FALSE(program.empty());
    int shown = 0;
    debugger->viewrefresh = [&] {
        if (debugger->mode.level > 0 && ++shown == 5) debugger->flags.stop = 1;   // as Escape or the Stop menu do
    };
    frame.dispatch(210);
    EXPECT_EQ(shown, 5);
    EXPECT_FALSE(frame.running());
}

}  // namespace
}  // namespace vekshelltest
