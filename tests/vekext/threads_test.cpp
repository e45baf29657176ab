// Extensions that call vek from threads of their own (threads.c), in the
// vek program with its windows (offscreen) and without a screen: each call
// is answered while vek is idle and while a run goes on, and vek ends
// without waiting for ever when an extension's CloseExtension waits for a
// thread that calls it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "vekrun.h"

namespace {

using vekrun::has;
using vekrun::Outcome;
using vekrun::Screen;

struct ThreadsVek : vekrun::Vek {
    explicit ThreadsVek(const std::string& variant) : vekrun::Vek(variant) {}
    vekrun::Outcome run(bool windows, const std::string& args, const std::string& input = "") {
        return vekrun::Vek::run(windows ? Screen::Offscreen : Screen::None, args, input);
    }
};

TEST(ExtensionThreads, EveryKindOfCallIsAnsweredIdleAndWhileARunGoesOn) {
    ThreadsVek v("threads");
    ASSERT_FALSE(v.program.empty());
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "windows" : "vek -c");
        const Outcome r = v.run(windows, v.program);
        EXPECT_EQ(r.status, 1) << r.out;   // (the unknown command's error)
        for (const std::string phase : {"idle", "run", "after"}) {
            for (const char* line :
                 {"files main.c", "fact 1", "sections 1", "memory 1", "pc 1", "disassemble 1", "exec 1", "captured 42",
                  "unknown 0", "expression 1", "xexpr 1", "variable 0", "callback 1", "menuid 1", "ini 1",
                  "records 1", "symbol 1", "check 1", "cycles answered"})
                EXPECT_TRUE(has(r.out, "threads " + phase + " " + line)) << phase << " " << line << "\n" << r.out;
            // the windows answer where there are windows
            const std::string shown = windows ? "1" : "0";
            EXPECT_TRUE(has(r.out, "threads " + phase + " window " + shown)) << r.out;
            EXPECT_TRUE(has(r.out, "threads " + phase + " command window " + shown)) << r.out;
        }
        for (const char* line : {"threads run cycles grow", "threads run running 1", "threads stopped yes",
                                        "threads after stopped 1", "threads quit returned", "threads closed joined"})
            EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    }
}

// vek ends while the thread calls it: its calls return at once from the
// end on, so CloseExtension's wait for it ends.
TEST(ExtensionThreads, AThreadThatCallsOnDoesNotHoldTheEnd) {
    ThreadsVek v("linger");
    ASSERT_FALSE(v.program.empty());
    std::ofstream(v.dir.file("q.in")) << "linger wait\nquit\n";
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "windows" : "vek -c");
        const Outcome r = windows ? v.run(true, "-i q.in " + v.program) : v.run(false, v.program, "linger wait\nquit\n");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(has(r.out, "threads answers enough")) << r.out;
        EXPECT_TRUE(has(r.out, "threads closed joined")) << r.out;
    }
}

// vek's thread waits in extension code for a thread of the extension that
// calls vek (InitExtension, a command word, a callback): the calls are
// answered meanwhile, while the other thread goes on calling too.
TEST(ExtensionThreads, AWaitForAWorkerThatCallsVekEnds) {
    ThreadsVek v("linger");
    ASSERT_FALSE(v.program.empty());
    const std::string input = "linger join\nlinger status\nistep\nlinger wait\nquit\n";
    std::ofstream(v.dir.file("q.in")) << input;
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "windows" : "vek -c");
        const Outcome r = windows ? v.run(true, "-i q.in " + v.program) : v.run(false, v.program, input);
        EXPECT_EQ(r.status, 0) << r.out;
        for (const char* line : {"threads init joined 1", "threads join joined 1", "threads status 1 joined 1",
                                 "threads status 0 joined 1", "threads answers enough", "threads closed joined"})
            EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    }
}

// A run that an extension's thread starts as a load begins (loadrun.c)
// starts on the whole program, at its entry point, with windows (offscreen
// and on an X server) and without: the calls of other threads wait while a
// load builds vek's state, however often the load lets the windows work
// (its progress). Had the run begun on what half a load left (pc 0),
// loadrun.c would have ended vek at once (status 4) with a line that says
// so, where the "illegal instruction" box that follows would wait for a
// person.
TEST(ExtensionThreads, ARunStartedAsALoadBeginsStartsAtTheEntryPoint) {
    vekrun::Vek v("loadrun");
    // a large program: 400 small functions (LOADRUN_FUNCTIONS: bench/vek/extcalls)
    // and a main that loops
    {
        const char* many = std::getenv("LOADRUN_FUNCTIONS");
        const int functions = many && std::atoi(many) > 0 ? std::atoi(many) : 400;
        std::ofstream c(v.dir.file("big.c"));
        for (int i = 0; i < functions; ++i) c << "int f" << i << "(int a) { return a + " << i << "; }\n";
        c << "int main(void)\n{\n    int s = 0;\n    for (;;) s = f1(s);\n    return s;\n}\n";
    }
    const std::string big = v.dir.file("big.o");
    const std::string build = std::string(QVBUILD_PATH) + " +debug -o " + big + " " + v.dir.file("big.c") + " >" +
                              v.dir.file("build.txt") + " 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0);
    // (on an X server also with a window manager, as a user has one)
    for (const Screen s : {Screen::None, Screen::Offscreen, Screen::X, Screen::XManaged}) {
        SCOPED_TRACE(vekrun::name(s));
        if (!vekrun::available(s)) {
            std::cout << vekrun::name(s) << ": xvfb-run or openbox is not installed, left out\n";
            continue;
        }
        const Outcome r = v.run(s, big);
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string started = "loadrun started at ";
        const size_t at = r.out.find(started + "0x");
        ASSERT_NE(at, std::string::npos) << r.out;
        const size_t from = at + started.size();
        const std::string pc = r.out.substr(from, r.out.find('\n', from) - from);
        EXPECT_TRUE(has(r.out, "loadrun entry " + pc)) << r.out;
        for (const char* line : {"loadrun stopped yes", "loadrun quit returned", "loadrun closed joined"})
            EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
        if (s != Screen::None) {
            const auto lines = vekrun::foreign(r.out, {"loadrun "});
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
}

}  // namespace
