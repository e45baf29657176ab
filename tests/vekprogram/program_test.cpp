// Event, data breakpoint, monitor, frame, zero and file commands, and the
// reload that keeps events and monitors, on the fixture program stopped in
// g (called from f, called from main).
#include "datafixture.h"

namespace {

using Program = DataFixture;

// Setting a breakpoint on the expression pt.x makes one event of kind 'd', holding the text and
// the address fx::PT; a bare break lists it.
TEST_F(Program, ExpressionEvents) {
    std::string out = run("break pt.x\nbreak\n");
    EXPECT_NE(out.find("pt.x "), std::string::npos) << out << host.boxes;
    ASSERT_EQ(d->events.size(), 1u);
    EXPECT_EQ(d->events[0]->kind, 'd');
    EXPECT_EQ(d->events[0]->text, "pt.x");
    EXPECT_EQ(d->events[0]->address, fx::PT);
    // A change of pt.y is not one of pt.x.
    session->target.mem.putlong(fx::PT + 4, 9);
    // Only pt.y, at fx::PT + 4, has changed so far, so chkevents returns null; once fx::PT itself
    // is written, it returns an event and reports the modification.
    EXPECT_EQ(d->chkevents(d->innermost(), nullptr), nullptr);
    session->target.mem.putlong(fx::PT, 9);
    EXPECT_NE(d->chkevents(d->innermost(), nullptr), nullptr);
    EXPECT_NE(host.text.find("pt.x modified"), std::string::npos) << host.text;
    run("delete pt.x\n");
    EXPECT_TRUE(d->events.empty());
    // Of these three, only "break main()" later makes an event: main without parentheses is
    // refused as illegal, and deleting an unknown name leaves the list empty.
    out = run("break main\nbreak nosuch\ndelete nosuch2\n");
    EXPECT_NE(out.find("illegal breakpoint: main\n"), std::string::npos) << out;
    EXPECT_TRUE(d->events.empty());
    run("break main()\n");
    EXPECT_EQ(d->events.size(), 1u);
}

TEST_F(Program, DataBreakpoints) {
    // Of the four commands only "dbreak /T:W gi" makes an event: nosuch is refused, bare dbreak
    // lists gi as a write break, and dwatch with this count is rejected as a wrong option.
    std::string out = run("dbreak nosuch\ndbreak /T:W gi\ndbreak\ndwatch /C:70000 gi\n");
    EXPECT_NE(out.find("Incorrect argument for Variable break"), std::string::npos) << out;
    ASSERT_EQ(d->events.size(), 1u);
    EXPECT_EQ(d->events[0]->cls, 'D');
    EXPECT_NE(out.find(" gi (write) "), std::string::npos) << out;
    EXPECT_NE(out.find("Wrong option "), std::string::npos) << out;
}

TEST_F(Program, SteppingStates) {
    // The fixture stops in g, so main, f and g are all on the stack, and deact reports each of
    // them instead of switching it.
    std::string out = run("deact *\n");
    for (const char* f : {"g(): function in stack frame", "f(): function in stack frame", "main(): function in stack frame"})
        EXPECT_NE(out.find(f), std::string::npos) << out;
    out = run("deact nof()\ndeact\n");
    EXPECT_NE(out.find("nof(): function not found"), std::string::npos) << out;
    EXPECT_NE(out.find("Missing function for activate "), std::string::npos) << out;
    // frames[0] is main (move /u main() selects 0), so popping the back drops g; current 1 is then
    // f, and g can be switched off and back on.
    d->frames.pop_back();
    d->current = 1;
    run("deact g()\n");
    EXPECT_EQ(vek::Debugger::funcstate(vek::findfunc(d->di(), "g", nullptr)), 0);
    run("activ g()\n");
    EXPECT_EQ(vek::Debugger::funcstate(vek::findfunc(d->di(), "g", nullptr)), 1);
}

TEST_F(Program, Monitors) {
    // A second monitor of gi replaces the first in its place and takes the new format, so the
    // written file holds "monit /d gi" before u.
    run("monit /x gi; monit u; monit /d gi\nwrite /M w.in\n");
    EXPECT_EQ(dir->read("w.in"), "monit /d gi\nmonit u\n");
    run("write /E/M w2.in\n");   // two option groups, not a path
    EXPECT_EQ(dir->read("w2.in"), "monit /d gi\nmonit u\n");
    // Deleting u frees number 2, and the new ul takes that number and index 1, ahead of l and c.
    run("monit l; monit c; delete /M u; monit ul\n");
    ASSERT_EQ(d->monitors.size(), 4u);
    EXPECT_EQ(d->monitors[1].number, 2);
    EXPECT_EQ(d->monitors[1].text, "ul");
    std::string out = run("delete /M zz\n");
    EXPECT_NE(out.find(" Unknown Monitor: zz"), std::string::npos) << out;
    out = run("monit r\n");   // g's register variable
    EXPECT_EQ(d->monitors.back().text, "r") << out;
    const uint32_t gi = getlong(fx::GI);
    // The monitor's text is parsed, not run, so the assignment is a syntax error and gi's memory
    // is left as read before.
    out = run("monit gi=5\n");
    EXPECT_EQ(getlong(fx::GI), gi);
    EXPECT_NE(out.find("syntax error: gi=5"), std::string::npos) << out;
    run("delete /M *\n");
    EXPECT_TRUE(d->monitors.empty());
}

TEST_F(Program, Frames) {
    // Without an option, move prints only its usage.
    std::string out = run("move\n");
    EXPECT_NE(out.find("usage: i[udtb] (Up Down Top Bottom)"), std::string::npos) << out << host.boxes;
    // One frame up, i is read from fx::FBase - 4, so the value stored there is printed.
    session->target.mem.putlong(fx::FBase - 4, 41);
    out = run("move /u; x i\n");
    EXPECT_NE(out.find("41"), std::string::npos) << out;
    run("move /u main()\n");
    EXPECT_EQ(d->current, 0);
    // /b returns to the innermost frame, index 2, and frame does not change the current frame.
    run("move /b\nframe\n");
    EXPECT_EQ(d->current, 2);
}

TEST_F(Program, Zero) {
    for (vek::LineRecord* r : d->di().lines) r->hits = 3;
    session->target.regs.setpc(0x120);
    // An unknown option stops zero before anything is cleared, so the hit counts stay at 3.
    std::string out = run("zero /Q\n");
    EXPECT_NE(out.find("Unknown Option "), std::string::npos) << out;
    EXPECT_EQ(d->di().lines[1]->hits, 3u);
    // zero /E /M empties events and monitors, and the line hit counts are reset too.
    run("break main()\nmonit gi\nzero /E /M\n");
    EXPECT_TRUE(d->events.empty());
    EXPECT_TRUE(d->monitors.empty());
    EXPECT_EQ(d->di().lines[1]->hits, 0u);
    session->target.regs.core0()[5] = 7;
    run("zero /R\n");
    EXPECT_EQ(session->target.regs.core0()[5], 0u);
}

TEST_F(Program, Files) {
    // While k.in records, asking to record j.in is refused, so j.in keeps exactly the two lines of
    // the first record.
    run("record j.in\nx 1\nx 2\nrecord\n");
    run("record k.in; record j.in\nrecord\n");
    EXPECT_NE(dir->read("j.in").find("x 1\nx 2\n"), std::string::npos);
    EXPECT_NE(host.text.find("log file already opened"), std::string::npos) << host.text;
    // a record whose writes fail says so when it ends
    std::string full = run("record /dev/full\nx 1\nrecord\n");
    EXPECT_NE((full + host.text).find("Can't write /dev/full"), std::string::npos) << full << host.text;
    run("output o.txt; x 1; output\n");
    EXPECT_NE(dir->read("o.txt").find("    1 = 1"), std::string::npos) << dir->read("o.txt");
    // A path starting with '|' is appended to the current one: "a|b" followed by "|c" gives
    // "a|b|c".
    std::string out = run("path \"a|b\"; path\npath \"|c\"; path\n");
    EXPECT_NE(out.find("\"a|b\"\n\"a|b|c\"\n"), std::string::npos) << out;
    // A relative session name is reported prefixed with "./".
    out = run("session /l nosuch\n");
    EXPECT_NE(out.find("Can't Open Session File: ./nosuch"), std::string::npos) << out;
}

TEST_F(Program, ReloadKeepsEventsAndMonitors) {
    // After "delete 2", fx.c:22 takes number 2, and "/S 3" has switched off the watch on g(); the
    // four events are main, the g() watch, fx.c:22 and the gi read break.
    run("break /C:3 main() {x 1}\nbreak f()\nwatch g()\nbreak /S 3\ndelete 2\nbreak fx.c:22\n"
        "dbreak /T:R gi\nmonit /x gi\nmonit nosuch2\nmonit u\nmonit /x j\n");
    ASSERT_EQ(d->events.size(), 4u);
    d->saveevents();
    d->savemonits();
    d->monitors.clear();
    // The live lists are emptied, so restore rebuilds them from the kept copies alone.
    d->rmevent(-1, 0);
    // The new build has no line 31: that event is dropped.
    ASSERT_EQ(d->keptevents[1].text, "fx.c:22;");
    d->keptevents[1].text = "fx.c:31;";
    d->keptmonitors[0].text = "nosuch3";
    d->restoreevents();
    // (the new build has no call yet: g's local j is not in scope, and is
    // kept as a session keeps it; the names it lacks are not)
    d->frames.clear();
    d->restoremonits();
    // Once fx.c:31 is dropped, the three events left are numbered 1 to 3, so the g() watch, which
    // was 3, comes back as number 2 and still switched off.
    ASSERT_EQ(d->events.size(), 3u) << host.text;
    EXPECT_EQ(d->events[0]->number, 1);
    EXPECT_EQ(d->events[0]->count, 3u);
    EXPECT_EQ(d->events[0]->body, "x 1");
    EXPECT_EQ(d->events[1]->number, 2);
    EXPECT_TRUE(d->events[1]->watch);
    EXPECT_FALSE(d->events[1]->enabled);
    EXPECT_EQ(d->events[2]->cls, 'D');
    EXPECT_EQ(d->events[2]->kind, 'R');
    ASSERT_EQ(d->monitors.size(), 2u);
    EXPECT_EQ(d->monitors[0].text, "u");
    EXPECT_EQ(d->monitors[1].text, "j");
    EXPECT_EQ(d->monitors[1].format, 'x');
}

TEST_F(Program, ReloadBetweenTwoCommandFiles) {
    run("break f()\nbreak /C:2 g() {x 2}\nbreak /S 2\ndwatch /T:W gi\nmonit /x gi\nmonit u\n");
    // A reload of the same object keeps the three events, with their bodies, counts, off state and
    // data kinds.
    ASSERT_TRUE(d->reload("fx.o"));
    ASSERT_EQ(d->events.size(), 3u) << host.text;
    EXPECT_EQ(d->events[1]->body, "x 2");
    EXPECT_EQ(d->events[1]->count, 2u);
    EXPECT_FALSE(d->events[1]->enabled);
    EXPECT_EQ(d->events[2]->kind, 'W');
    EXPECT_TRUE(d->events[2]->watch);
    ASSERT_EQ(d->monitors.size(), 2u);
    EXPECT_EQ(d->monitors[0].format, 'x');
    run("write w.in\n");
    // (switched off, it is written so)
    const std::string events = "break f():11:20\nbreak /i /C:2 g():21:30 {x 2}\ndwatch /T:W gi\n";
    const std::string monitors = "monit /x gi\nmonit u\n";
    EXPECT_EQ(dir->read("w.in"), events + monitors);
    // each option its part; /f the user commands, of which there are none
    const std::pair<const char*, std::string> parts[] = {
        {"/e", events}, {"/m", monitors}, {"/f", ""}, {"/m /e", events + monitors}, {"/f /m", monitors},
    };
    // The order of the options does not change the order of the file: "/m /e" still writes the
    // events first.
    for (const auto& [options, text] : parts) {
        run(std::string("write ") + options + " w.in\n");
        EXPECT_EQ(dir->read("w.in"), text) << options;
    }
}

TEST_F(Program, BodiesCannotFreeWhatARunHolds) {
    // Level 1 makes the commands act as if the target were running: zero and session are refused,
    // and reset leaves the three frames in place.
    d->mode.level = 1;
    std::string out = run("zero\nsession /l s\nreset\n");
    d->mode.level = 0;
    EXPECT_NE(out.find("zero: not while the target runs"), std::string::npos) << out;
    EXPECT_NE(out.find("session: not while the target runs"), std::string::npos) << out;
    EXPECT_EQ(d->frames.size(), 3u);
}

TEST_F(Program, RandomCommandLines) {
    const char* words[] = {"zero", "reset", "record", "output", "path", "session", "layout", "monit", "move", "frame",
                           "dbreak", "dwatch", "delete", "activ", "deact", "break", "write", "cmdwin", "disa"};
    const char* args[] = {"", " /", " /m", " *", " gi", " \"", " \"x", " ,,", " /T:", " /C:", " nosuch()", " {",
                          " pt.x,", " /u main()", " /l", " @0x100", " 99999999999"};
    uint32_t draw = 12345;
    for (int i = 0; i < 400; ++i) {
        // A fixed-seed linear congruential step wraps in uint32_t; bits from 8, 16 and 24 up pick
        // one of the 19 words and two of the 17 arguments.
        draw = draw * 1103515245u + 12345u;
        std::string line = words[(draw >> 8) % std::size(words)];
        line += args[(draw >> 16) % std::size(args)];
        line += args[(draw >> 24) % std::size(args)];
        // rfind(prefix, 0) == 0 tests for a prefix, so every line beginning with a command that
        // makes files is skipped.
        if (line.rfind("record", 0) == 0 || line.rfind("output", 0) == 0 || line.rfind("write", 0) == 0 ||
            line.rfind("session", 0) == 0 || line.rfind("layout", 0) == 0)
            continue;   // these make files
        d->docmd(line.c_str(), 1);
    }
    // This closes any record or output redirection that is still open; passing needs only that all
    // 400 lines ran without ending the process.
    run("record\noutput\n");
    SUCCEED();
}

}  // namespace
