// Events: numbering, counts, watchpoints beside breakpoints, bodies that
// run commands, and the written list read back.
#include "harness.h"

namespace {

using vektest::Vek;

std::string numbers(Vek& v) {
    std::string t;
    for (auto& e : v.d->events) t += std::to_string(e->number) + " ";
    return t;
}

TEST(Events, TheSmallestFreeNumberIsTaken) {
    Vek v;
    v.run("break @0x1000\nbreak @0x1002\nbreak @0x1004\nbreak @0x1006\ndelete 3");
    EXPECT_EQ(numbers(v), "1 2 4 ");
    v.run("break @0x1008");
    EXPECT_EQ(numbers(v), "1 2 3 4 ");
    v.run("break @0x100a");
    EXPECT_EQ(numbers(v), "1 2 3 4 5 ");
    v.run("delete 1\nbreak @0x100c");
    EXPECT_EQ(numbers(v), "1 2 3 4 5 ");
    v.run("delete 9");
    EXPECT_EQ(v.host.err, "Error: breakpoint not found\n");
}

// A count that is no number of 1 to 65535 makes no event, also one that
// would wrap around 32 bits to a small one.
TEST(Events, ACountOutOfRangeIsRefused) {
    for (const char* count : {"4294967297", "4294967296", "99999999999", "65536", "-1", "x"}) {
        Vek v;
        v.run(std::string("break /C:") + count + " @0x1000");
        EXPECT_EQ(v.host.err, std::string("Error: Wrong option C:") + count + "\n") << count;
        EXPECT_TRUE(v.d->events.empty()) << count;
    }
}

// delete with nothing to parse ends there: no error, nothing deleted.
TEST(Events, DeleteWithoutAnArgumentDeletesNothing) {
    for (const char* command : {"delete", "del ;", "delete /M"}) {
        SCOPED_TRACE(command);
        Vek v;
        v.run(std::string("break @0x1000\nbreak @0x1002\n") + command);
        EXPECT_EQ(v.host.err, "");
        EXPECT_EQ(numbers(v), "1 2 ");
    }
}

// A count of 3 triggers on the third pass and again three passes later,
// whether the event is tested after each instruction or after a step.
TEST(Events, ACountTriggersOnEveryThirdPass) {
    for (const char* where : {"@0x100a", "_add", "main.c:3"}) {
        SCOPED_TRACE(where);
        Vek v;
        v.run(std::string("break /C:3 ") + where + "\ngo");
        EXPECT_EQ(v.reg(4), 2u);  // add(s, 2)
        v.run("go");
        EXPECT_EQ(v.reg(4), 5u);
        v.run("go main.c:17");
        EXPECT_EQ(v.where(), "main:17");
        EXPECT_EQ(v.host.err, "");
    }
}

TEST(Events, AWatchpointCountsAndRunsItsBodyWithoutStopping) {
    Vek v;
    v.run("watch _add {rem}\ngo main.c:17");
    EXPECT_EQ(v.where(), "main:17");
    ASSERT_EQ(v.d->events.size(), 1u);
    EXPECT_EQ(v.d->events[0]->hits, 6);
    EXPECT_EQ(v.host.out, "");
}

// Also where both have one key: the break is an event of its own.
TEST(Events, AWatchpointDoesNotHideABreakpointAtTheSamePlace) {
    const std::pair<const char*, const char*> rows[] = {
        {"watch @0x100a\nbreak _add", "***** breakpoint at: _add (0x100a)\n"},
        {"watch @0x100a\nbreak @0x100a", "***** breakpoint at absolute address: 0x100a\n"},
        {"watch _add\nbreak _add", "***** breakpoint at: _add (0x100a)\n"},
        {"watch main.c:3\nbreak main.c:3", "***** breakpoint main.c:3\n"},
    };
    for (const auto& [events, report] : rows) {
        SCOPED_TRACE(events);
        Vek v;
        v.run(std::string(events) + "\nbreak main.c:17\ngo");
        EXPECT_EQ(v.pc(), 0x100au);
        ASSERT_EQ(numbers(v), "1 2 3 ");
        EXPECT_EQ(v.d->events[0]->hits, 1);
        EXPECT_EQ(v.host.out, report);
    }
}

// A go or step to a place that holds a user's event makes its own stop
// point: it stops there whatever that event is (switched off, a watchpoint,
// a count), and leaves the event as it was. main.c:17 is a backstop past
// every place, so that a run that goes past stops.
TEST(Events, AGoToAUsersEventStopsThereAndLeavesTheEventAlone) {
    struct Row {
        const char *event, *run, *where;
        uint32_t pc;
    };
    const Row rows[] = {
        {"break /I main.c:15", "go main.c:15", "main:15", 0},
        {"watch main.c:15 {rem}", "go main.c:15", "main:15", 0},
        {"break /I add()", "go add()", "add:1", 0},
        {"break /I @0x100a", "go @0x100a", "add:1", 0x100a},
        {"break /I _add", "go _add", "add:1", 0x100a},
        {"watch /C:3 main.c:3", "step main.c:3", "add:3", 0},
        {"break /I /C:3 _add", "istep _add", "add:1", 0x100a},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event + std::string(" + ") + r.run);
        Vek v;
        v.run(std::string(r.event) + "\nbreak main.c:17");
        const std::string before = v.d->eventline(*v.d->events[0]);
        v.run(r.run);
        EXPECT_EQ(v.where(), r.where);
        if (r.pc) {
            EXPECT_EQ(v.pc(), r.pc);
        }
        EXPECT_EQ(v.host.out, "");
        ASSERT_EQ(numbers(v), "1 2 ");
        vek::EventRecord& e = *v.d->events[0];
        e.countdown = e.count;  // the pass counted there is the user's too
        EXPECT_EQ(v.d->eventline(e), before);
    }
    // a change of data is told once, for the user's event and the stop
    // point on the same text
    {
        Vek v;
        v.run("watch $r31");
        v.host.out.clear();
        v.run("go $r31");
        EXPECT_EQ(v.host.out, "$r31 modified main():15\n");
        EXPECT_EQ(numbers(v), "1 ");
    }
    // the user's count goes on: the third pass stops, as without the step
    Vek v;
    v.run("break /C:3 main.c:3\nstep main.c:3\ngo");
    EXPECT_EQ(v.reg(4), 2u);  // add(s, 2)
}

// An event a body makes is tested from the next stop on, and the event
// whose body made it is not tested again, whatever number the new one took.
TEST(Events, AnEventMadeInABodyIsTestedFromTheNextStop) {
    for (const char* first : {"", "break @0x1000\n"}) {
        SCOPED_TRACE(first);
        Vek v;
        v.run(std::string(first) + "watch main.c:3 {break add()}\n" + (*first ? "delete 1\n" : "") + "go");
        EXPECT_EQ(v.where(), "add:1");
        EXPECT_EQ(v.reg(4), 1u);  // add(s, 1): the watchpoint's pass with i = 0 made the breakpoint
        size_t reports = 0;
        for (size_t at = 0; (at = v.host.out.find("***** breakpoint", at)) != std::string::npos; ++at) ++reports;
        EXPECT_EQ(reports, 1u);
        vek::EventRecord* w = v.d->events[0]->watch ? v.d->events[0].get() : v.d->events[1].get();
        EXPECT_EQ(w->hits, 1);
    }
}

TEST(Events, AGoInABodyNeitherStopsTheRunNorLosesItsTarget) {
    Vek v;
    v.run("break main.c:3 {go}\ngo main.c:16");
    EXPECT_EQ(v.where(), "main:16");
    EXPECT_EQ(v.d->events.size(), 1u);  // the internal event went after the command
    EXPECT_EQ(v.d->flags.running, 0);
    EXPECT_EQ(v.d->mode.level, 0);
    // a go to one place at every pass keeps one stop point there
    Vek w;
    w.run("break main.c:3 {go main.c:17}\ngo");
    EXPECT_EQ(w.where(), "main:17");
    EXPECT_EQ(w.d->lastevent, 2);
}

TEST(Events, ABodyMayDeleteItsOwnEventAndNotLoad) {
    Vek v;
    v.run("break _add {delete 1; load " + vektest::program() + "}\ngo");
    EXPECT_EQ(v.pc(), 0x100au);
    EXPECT_TRUE(v.d->events.empty());
    EXPECT_NE(v.host.err.find("load: not while the target runs"), std::string::npos);
    v.run("go main.c:17");
    EXPECT_EQ(v.where(), "main:17");
}

TEST(Events, AWrittenListReadBackGivesTheSameEvents) {
    qvtest::Scratch dir("vekevents");
    Vek v;
    v.run("break /C:2 _add {regs}\nwatch main.c:15 {mess \"}{\\\"}\"}\nbreak @0x1064 {x '}'; x '{'}\nwatch /C:4 fact()");
    std::string before;
    for (auto& e : v.d->events) before += v.d->eventline(*e);
    v.run("write ev.in\ndelete *\ninput ev.in");
    std::string after;
    for (auto& e : v.d->events) after += v.d->eventline(*e);
    EXPECT_EQ(after, before);
    EXPECT_EQ(dir.read("ev.in"),
              "break /C:2 _add {regs}\nwatch main.c:15 {mess \"}{\\\"}\"}\nbreak @0x1064 {x '}'; x '{'}\nwatch /C:4 fact():5:9\n");
}

// A place that is not there is said alike by break, go and delete; a
// failed break skips its own statement alone.
TEST(Events, BadLocationsReportAndMakeNothing) {
    Vek v;
    v.run("break nosuch.c:3\nbreak main.c:99 {x 1; x 2}; x 3\nbreak nosuch\ngo nosuch");
    EXPECT_TRUE(v.d->events.empty());
    EXPECT_EQ(v.host.err,
              "Error: nosuch.c: file not found\nError: main.c:99: line not found\n"
              "Error: variable can't be accessed: nosuch\nError: variable can't be accessed: nosuch\n");
    EXPECT_EQ(v.host.out, "    3 = 3\n");
    EXPECT_EQ(v.d->flags.running, 0);
    v.host.err.clear();
    v.run("break main.c:15\ndelete main.c:99\ndelete nosuch.c:3\ndelete add():7\ndelete main.c:14");
    EXPECT_EQ(v.host.err,
              "Error: main.c:99: line not found\nError: nosuch.c: file not found\n"
              "Error: add():7: line not found\nError: Unknown Code Event: main.c:14\n");
    EXPECT_EQ(numbers(v), "1 ");
}

// A term that begins with no name ("*p", "(v)") is an expression: a
// data-change event, removed by its text; '*' alone is every event.
TEST(Events, ATermThatBeginsWithNoNameIsAnExpression) {
    Vek v;
    v.run("break @0x1000\nbreak *(int*)0x2000\nwatch (*(short*)0x2004)");
    ASSERT_EQ(numbers(v), "1 2 3 ");
    EXPECT_EQ(v.d->events[1]->kind, 'd');
    EXPECT_EQ(v.d->events[2]->text, "(*(short*)0x2004)");
    EXPECT_EQ(v.host.err, "");
    v.run("delete *(int*)0x2000\ndelete *(int*)0x2008");
    EXPECT_EQ(numbers(v), "1 3 ");
    EXPECT_EQ(v.host.err, "Error: Unknown Data Event: *(int*)0x2008\n");
    v.run("delete * ; break @0x1002");
    EXPECT_EQ(numbers(v), "1 ");
}

}  // namespace
