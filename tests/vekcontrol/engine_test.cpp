// The step engine: source and instruction steps, call frames, and the
// fast path against the literal one.
#include <cstdio>
#include <fstream>
#include <utility>

#include "harness.h"
#include "vek/command/data/data.h"

namespace {

using vektest::Vek;

TEST(Steps, StepIntoACallTakesItsFirstLineWithoutExecuting) {
    Vek v;
    EXPECT_EQ(v.where(), "-");  // pc at the start-up code, no source
    v.run("step");
    EXPECT_EQ(v.where(), "main:10");
    v.run("step");  // the pending first line of main
    EXPECT_EQ(v.where(), "main:13");
    v.run("step 2");
    EXPECT_EQ(v.where(), "main:15");
    const uint32_t pcline = v.pc();
    v.run("step");
    EXPECT_EQ(v.where(), "add:1");
    EXPECT_EQ(v.pc(), v.symbol("_add"));
    EXPECT_EQ(v.depth(), 2);
    const uint32_t at = v.pc();
    v.run("step");
    EXPECT_EQ(v.where(), "add:3");
    EXPECT_EQ(v.pc(), at);  // nothing executed
    v.run("step");
    EXPECT_EQ(v.where(), "main:15");  // back in the loop, the frame popped
    EXPECT_EQ(v.depth(), 1);
    EXPECT_EQ(v.pc(), pcline);
    EXPECT_EQ(v.host.err, "");
}

// What a stepping run shows between its steps goes by the run's own clock
// (here one that moves a millisecond, or ten for Animate, each time it is
// read): a counted step run shows a step once a frame time (16 ms) at
// most, so the 319 places between 320 steps show 19; Animate shows every
// step, a step time (50 ms) after the one before, and a stop asked while
// one shows ends the run before the next.
TEST(Steps, SteppingRunsShowTheirStepsAtTheirPace) {
    Vek v;
    int64_t now = 0, tick = 1;
    v.d->runclock = [&] { return now += tick; };
    std::vector<int64_t> shown;   // when each step was shown
    v.d->viewrefresh = [&] {
        if (v.d->mode.level > 0) shown.push_back(now);
    };
    v.run("step 320");
    EXPECT_EQ(shown.size(), 19u);
    shown.clear();
    tick = 10;
    v.d->viewrefresh = [&] {
        if (v.d->mode.level == 0) return;
        shown.push_back(now);
        if (shown.size() == 8) v.d->flags.stop = 1;
    };
    v.d->animate();
    ASSERT_EQ(shown.size(), 8u);
    for (size_t k = 1; k < shown.size(); ++k) EXPECT_GE(shown[k] - shown[k - 1], 50) << k;
    EXPECT_EQ(v.d->mode.stepnumber, 8u);
    EXPECT_EQ(v.host.err, "");
}

TEST(Steps, OstepStepsOverCallsFinishReturnsToTheCaller) {
    Vek v;
    v.run("step 4");
    ASSERT_EQ(v.where(), "main:15");
    v.run("ostep");
    EXPECT_EQ(v.where(), "main:15");  // the next pass, add stepped over
    EXPECT_EQ(v.reg(31), 1u);
    EXPECT_EQ(v.depth(), 1);
    v.run("step 2");
    ASSERT_EQ(v.where(), "add:3");
    v.run("finish");
    EXPECT_EQ(v.where(), "main:15");
    EXPECT_EQ(v.depth(), 1);
    EXPECT_EQ(v.host.err, "");
}

TEST(Steps, RecursionKeepsAFramePerCall) {
    Vek v;
    v.run("break main.c:16\ngo\ndelete *");
    ASSERT_EQ(v.where(), "main:16");
    int deepest = 0;
    for (int k = 0; k < 40 && v.where() != "main:17"; ++k) {
        v.run("step");
        deepest = std::max(deepest, v.depth());
    }
    EXPECT_EQ(deepest, 4);  // main, fact(3), fact(2), fact(1)
    EXPECT_EQ(v.where(), "main:17");
    EXPECT_EQ(v.depth(), 1);
    EXPECT_EQ(v.reg(30), 6u);
    EXPECT_EQ(v.d->stats[v.d->frames[0].func].calls, 1u);
}

TEST(Steps, ADeactivatedFunctionIsSteppedOver) {
    Vek v;
    v.run("step 4");
    ASSERT_EQ(v.where(), "main:15");
    vek::FunctionRecord* add = vek::findfunc(v.d->di(), "add", nullptr);
    ASSERT_TRUE(add);
    vek::Debugger::setfuncstate(add, 0);
    v.run("step");
    EXPECT_EQ(v.where(), "main:15");
    EXPECT_EQ(v.reg(31), 1u);
    EXPECT_EQ(v.depth(), 1);
}

TEST(Steps, IstepExecutesOneInstruction) {
    Vek v;
    const uint32_t start = v.pc();
    v.run("istep");
    EXPECT_EQ(v.pc(), start + 4);
    v.run("istep 2");
    EXPECT_EQ(v.pc(), v.symbol("_main") + 2);
    EXPECT_EQ(v.where(), "main:10");
}

// A count beyond 32 bits, an argument that is neither a location nor a
// term ("-1"), or text after the location is refused before anything runs.
TEST(Steps, ArgumentsInErrorAreRefusedBeforeAnyStep) {
    Vek v;
    const uint32_t start = v.pc();
    const std::pair<const char*, const char*> refused[] = {{"4294967297", "incorrect argument: 4294967297"},
                                                           {"0x100000001", "incorrect argument: 0x100000001"},
                                                           {"99999999999999999999", "incorrect argument: 99999999999999999999"},
                                                           {"4294967296", "incorrect argument: 4294967296"},
                                                           {"-1", "illegal breakpoint: -1"},
                                                           {"2 x", "missing ';': x"},
                                                           {"1+", "missing ';': +"},
                                                           {"main.c:15 junk", "missing ';': junk"}};
    for (const auto& [argument, message] : refused) {
        for (const char* command : {"istep ", "step ", "ostep ", "go "}) {
            v.host.out.clear();
            v.host.err.clear();
            v.run(command + std::string(argument));
            EXPECT_EQ(v.pc(), start) << command << argument;
            EXPECT_NE((v.host.out + v.host.err).find(message), std::string::npos)
                << command << argument << ": " << v.host.out << v.host.err;
        }
    }
    v.run("istep 1");   // a count within 32 bits still steps
    EXPECT_EQ(v.pc(), start + 4);
}

TEST(Steps, TigoTracesEachInstructionWithTheRegisters) {
    Vek v;
    v.run("break main.c:13\ntigo");
    EXPECT_EQ(v.where(), "main:13") << v.host.out << v.host.err;
    size_t traced = 0;
    for (size_t at = v.host.out.find("\n    0000"); at != std::string::npos; at = v.host.out.find("\n    0000", at + 1))
        ++traced;
    EXPECT_EQ(traced, v.s->instructions());
    EXPECT_NE(v.host.out.find("pc:00001000\n"), std::string::npos);
    EXPECT_NE(v.host.out.find("\n    00001000  "), std::string::npos);
}

TEST(Steps, AnIllegalInstructionEndsTheRunAtItsAddress) {
    Vek v;
    v.run("load " + vektest::program());
    v.s->target.mem.putword(v.symbol("_add"), 0);
    v.s->target.exec.flushcache();
    v.run("go");
    EXPECT_EQ(v.pc(), v.symbol("_add"));
    EXPECT_NE(v.host.err.find("illegal instruction"), std::string::npos);
}

// Everything a run leaves behind, as text.
std::string state(Vek& v) {
    std::string t = v.counts();
    for (auto& e : v.d->events)
        t += v.d->eventline(*e) + " hits " + std::to_string(e->hits) + "\n";
    t += v.where() + " depth " + std::to_string(v.depth()) + "\n";
    return t + v.host.out;
}

TEST(Steps, FastAndLiteralPathsAgree) {
    const char* scripts[] = {
        // line events, a count, a body, a stop location
        "watch /C:2 add() {regs}\nbreak main.c:16\ngo\nstep 3\nwatch @0x100a\ngo main.c:17\n",
        // address events only, on a line and mid-line; ostep and finish
        "watch /C:2 @0x1052\nwatch _fact {rem}\nbreak /C:4 @0x105a\ngo\nostep\nstep 2\nfinish\ngo @0x106c\n",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        std::string fast, literal;
        {
            Vek v;
            v.run(script);
            fast = state(v);
            EXPECT_EQ(v.where(), "main:17");
            EXPECT_EQ(v.host.err, "");
        }
        {
            Vek v;  // one session at a time
            v.d->literal = true;
            v.run(script);
            literal = state(v);
        }
        EXPECT_EQ(fast, literal);
    }
}

}  // namespace

namespace {

// A loop with no line records whose program defines the time limit.
const char* const kTimeLimited =
    "        switch  .text\n"
    "        org     $1000\n"
    "        xdef    __stext,.btime\n"
    ".btime: equ     20\n"
    "__stext:\n"
    "        se_li   r3,0\n"
    "L1:     se_addi r3,1\n"
    "        e_b     L1\n";

std::string hexaddress(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", v);
    return t;
}

}  // namespace

// The time point stops a run as a breakpoint does, saying where; a run
// command that it holds before anything ran says why, and $time set back
// runs on, in a program with line records and in one without.
TEST(Steps, TheTimePointStopsARunSaysWhereAndCanBePassed) {
    const std::string source = scratch::processdir().file("timelimited.s");
    std::ofstream(source) << kTimeLimited;
    const std::string plain = vektest::assemble(source, "timelimited.o");
    ASSERT_FALSE(plain.empty());
    for (const bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "line records" : "none");
        Vek v(lines);
        if (lines)
            vek::defsym(".btime", 40);
        else
            v.run("load " + plain);
        v.host.out.clear();
        v.host.err.clear();   // (no debug symbol table)
        v.run("go");
        const uint32_t at = v.pc();
        EXPECT_TRUE(v.host.out.find("***** time point at absolute address: " + hexaddress(at) + " (time ") !=
                    std::string::npos)
            << v.host.out;
        EXPECT_EQ(v.host.err, "");
        for (const char* held : {"go", "istep", "step"}) {
            SCOPED_TRACE(held);
            v.host.err.clear();
            v.run(held);
            EXPECT_EQ(v.pc(), at);
            EXPECT_TRUE(v.host.err.find("the time point holds the run at " + hexaddress(at)) != std::string::npos)
                << v.host.err;
        }
        v.host.err.clear();
        v.host.out.clear();
        v.run("x $time = 0\ngo");
        EXPECT_EQ(v.host.err, "");
        EXPECT_TRUE(v.host.out.find("***** time point at absolute address: ") != std::string::npos) << v.host.out;
        EXPECT_EQ(v.s->cycles(), lines ? 40u : 20u);
    }
}

// The program's own dot variable (.btime) is the one vek reads, writes and
// runs with; u writes it, and vek's own dot variables, without line records.
TEST(Steps, ADotVariableOfTheProgramIsItsSymbol) {
    const std::string source = scratch::processdir().file("timelimited.s");
    std::ofstream(source) << kTimeLimited;
    const std::string plain = vektest::assemble(source, "timelimited2.o");
    ASSERT_FALSE(plain.empty());
    vek::adddatacommands();  // u
    Vek v(false);
    v.run("load " + plain);
    v.host.out.clear();
    v.host.err.clear();
    v.run("x .btime = 100\nx .btime");
    EXPECT_EQ(v.host.out, "    .btime = 100 = 100\n    .btime = 100\n");
    v.host.out.clear();
    v.run("u .btime = 50\nu .myv = 9\nx .myv");
    EXPECT_EQ(v.host.err, "");
    EXPECT_NE(v.host.out.find("    .myv = 9\n"), std::string::npos) << v.host.out;
    v.host.out.clear();
    v.run("go");
    EXPECT_NE(v.host.out.find("(time 50, limit .btime 50)"), std::string::npos) << v.host.out;
    EXPECT_EQ(v.s->cycles(), 50u);
}

// A program without a time point gets one from a write of .btime: the
// value read back is the one the run stops at.
TEST(Steps, ATimePointWrittenByTheUserIsTheOneTheRunUses) {
    Vek v;
    v.run("x .btime\nx .btime = 30\nx .btime");
    EXPECT_EQ(v.host.out, "    .btime = 0\n    .btime = 30 = 30\n    .btime = 30\n");
    v.host.out.clear();
    v.run("go");
    EXPECT_NE(v.host.out.find("(time 30, limit .btime 30)"), std::string::npos) << v.host.out;
    EXPECT_EQ(v.s->cycles(), 30u);
}
