// Statements and blocks around commands, frame navigation, and the copy of
// a braced command body.
#include "fixture.h"
#include "toollib/quit.h"

namespace {

using Statements = ExprFixture;

// The condition is tested before each pass. .i goes 0, 1, 2, so the body runs three times, and
// after .i = .i + 1 = 3 the test fails.
TEST_F(Statements, WhileLoopRunsItsBlock) {
    EXPECT_EQ(run("x .i=0; while (.i < 3) { x .i; x .i = .i + 1; }"),
              "    .i=0 = 0\n    .i = 0\n    .i = .i + 1 = 1\n    .i = 1\n    .i = .i + 1 = 2\n    .i = 2\n"
              "    .i = .i + 1 = 3\n");
    // Without braces the body is the single statement up to ';'. gi starts at -5 and passes
    // through -3, -1 and 1, and then x 9 runs after the loop.
    EXPECT_EQ(run("while (gi < 0) x gi = gi + 2; x 9"),
              "    gi = gi + 2 = -3\n    gi = gi + 2 = -1\n    gi = gi + 2 = 1\n    9 = 9\n");
    EXPECT_EQ(run("while (0) { x 1; } x 2"), "    2 = 2\n");
}

// Each case runs one whole line and compares everything it printed, errors included.
TEST_P(Lines, Print) { EXPECT_EQ(run(GetParam().line), GetParam().output); }

// IF is not read as if, and return drops the rest of the line. A syntax error such as a missing
// ';' or a malformed if, while or do is reported once, and nothing after it runs. A bare else
// fails as a syntax error after a taken branch, but as an incorrect function after a skipped one.
// An evaluation error such as a zero divide ends only its own statement.
INSTANTIATE_TEST_SUITE_P(
    Statements, Lines,
    ::testing::Values(
        LineCase{"if (0) x 1; else x 2", "    2 = 2\n"},
        LineCase{"if (1) x 1; else x 2", "    1 = 1\n"},
        LineCase{"if (0) x 1; x 3", "    3 = 3\n"},
        LineCase{"if (0.5) x 1", "    1 = 1\n"},
        LineCase{"if (gi == -5) { x 1; x 2; } else { x 3; } x 4", "    1 = 1\n    2 = 2\n    4 = 4\n"},
        LineCase{"if (1) { if (0) x 1; else { x 2; x 3; } } x 4", "    2 = 2\n    3 = 3\n    4 = 4\n"},
        LineCase{"do x 1; while (0);", "    1 = 1\n"},
        LineCase{"do { x .n = .n + 1; } while (.n < 3); x .n", "    .n = .n + 1 = 1\n    .n = .n + 1 = 2\n"
                                                        "    .n = .n + 1 = 3\n    .n = 3\n"},
        LineCase{"IF (1) x 1", "#error: unknown command: IF (1) x 1\n"},
        LineCase{"return; x 1", ""},
        LineCase{"x 1; return; x 2", "    1 = 1\n"},
        LineCase{"{ x 1; { x 2; } x 3; }", "    1 = 1\n    2 = 2\n    3 = 3\n"},
        LineCase{"{ x gi }", "    gi = -5\n#error: missing ';': }\n"},
        LineCase{"x 1 2", "    1 = 1\n#error: missing ';': 2\n"},   // reported once, the rest not run
        LineCase{"{ x 1;", "    1 = 1\n#error: {}: syntax error\n"},
        LineCase{"if x 1", "#error: if: syntax error\n"},
        LineCase{"if (gi x 1", "#error: if: syntax error\n"},
        LineCase{"if (nosuch) x 1; x 2", "#error: if: syntax error\n"},
        LineCase{"if (1) x 1; else", "    1 = 1\n#error: else: syntax error\n"},
        LineCase{"if (0) x 1; else", "#error: incorrect function\n"},
        LineCase{"while x 1", "#error: while: syntax error\n"},
        LineCase{"do x 1; x 2", "    1 = 1\n#error: do: syntax error\n"},
        LineCase{"do x 1; while x", "    1 = 1\n#error: do while: syntax error\n"},
        LineCase{"do x 1; while (0) x 2", "    1 = 1\n#error: do while: syntax error\n"},
        LineCase{"x 7/0; x 2", "#error: zero divide: 7/0\n    2 = 2\n"},
        LineCase{"nosuch; x 2", "#error: unknown command: nosuch; x 2\n"},
        // a skipped part is read as a body is: its quoted texts and
        // character constants keep their braces and ';'
        LineCase{"if (0) {x \"}\\n\";} else {x 2;}", "    2 = 2\n"},
        LineCase{"if (0) {x '}';} else {x 2;}", "    2 = 2\n"},
        LineCase{"if (0) x ';'; else x 2", "    2 = 2\n"},
        LineCase{"if (1) x 1; else {x \"{\"; x '{';} x 4", "    1 = 1\n    4 = 4\n"},
        LineCase{"while (0) {x '}'; x \"}\";} x 2", "    2 = 2\n"},
        LineCase{"if (0) {if (1) {x \"}}\\\"}\";} x '\\''; x '}';} else x 2", "    2 = 2\n"},
        // and a quote that does not close fails there as where it runs:
        // nothing after it runs, an else no more than the rest
        LineCase{"if (0) {x \"abc} else {x 6}", "#error: syntax error: {x \"abc} else {x 6}\n"},
        LineCase{"if (1) x 1; else {x 'a} x 4", "    1 = 1\n#error: syntax error: {x 'a} x 4\n"},
        LineCase{"while (0) x \"a; x 2", "#error: syntax error: x \"a; x 2\n"}));

// With stopafter at 5 the endless loop prints five reports and x 2 never runs. dispatched goes
// back to 0 before the next run so that its count starts again.
TEST_F(Statements, LoopsEndAtTheStopRequest) {
    stopafter = 5;
    std::string out = run("while (1) x 1; x 2");
    EXPECT_EQ(out, "    1 = 1\n    1 = 1\n    1 = 1\n    1 = 1\n    1 = 1\n");
    dispatched = 0;
    EXPECT_EQ(run("do x 1; while (1);"), "    1 = 1\n    1 = 1\n    1 = 1\n    1 = 1\n    1 = 1\n");
    dispatched = 0;
    stopafter = 0;   // an element list stops as well, and abandons the line
    // With stopafter at 0 the element list stops at once: it prints {} and x 2 is not run.
    EXPECT_EQ(run("x arr[0#60000]; x 2"), "    arr[0#60000] = {}\n");
}

TEST_F(Statements, AnErrorInALoopsBodyEndsTheLoopAndTheLine) {
    stopafter = 200;   // without the end at the error: 200 reports, not one
    struct Case {
        const char* line;
        const char* output;
    };
    // In the second case the failing x one does not prevent x 3 in the same pass, yet the loop
    // then ends and x 2 never runs. Each case starts with dispatched at 0.
    for (Case c : {Case{"x .i = 0; while (.i < 3) { x .i = .i + one; } x 2",
                        "    .i = 0 = 0\n#error: variable can't be accessed: .i = .i + one\n"},
                   // the body's pass ends as any block does, then the loop ends
                   Case{"while (1) { x 1; x one; x 3; } x 2",
                        "    1 = 1\n#error: variable can't be accessed: one\n    3 = 3\n"},
                   Case{"do { x one; } while (1); x 2", "#error: variable can't be accessed: one\n"},
                   Case{"while (1) if (1) x 7/0; x 2", "#error: zero divide: 7/0\n"},
                   Case{"while (1) x 1 2", "    1 = 1\n#error: missing ';': 2\n"}}) {
        dispatched = 0;
        EXPECT_EQ(run(c.line), c.output) << c.line;
    }
}

TEST_F(Statements, NestingIsBounded) {
    std::string deep;
    for (int k = 0; k < 1000; ++k) deep += "if (1) ";
    // A thousand nested ifs are refused with one message, and nothing runs; exactly 64 run.
    EXPECT_EQ(run(deep + "x 1"), "#error: syntax error: statements nested more than 64 deep\n");
    std::string ok;
    for (int k = 0; k < 64; ++k) ok += "if (1) ";
    EXPECT_EQ(run(ok + "x 1"), "    1 = 1\n");
    // 64 levels of braces are allowed, one more is refused
    std::string braces64 = std::string(64, '{') + "x 2;" + std::string(64, '}');
    EXPECT_EQ(run(braces64), "    2 = 2\n");
    // One more if in front of the 64 makes 65 levels, one past the bound.
    EXPECT_EQ(run("if (1) " + ok + "x 1"), "#error: syntax error: statements nested more than 64 deep\n");
    // 5000 opening parentheses, or 5000 minus signs, are refused as a syntax error that quotes the
    // whole expression.
    std::string parens(5000, '(');
    EXPECT_EQ(run("x " + parens + "1"), "#error: syntax error: " + parens + "1\n");
    EXPECT_EQ(run("x " + std::string(5000, '-') + "1"), "#error: syntax error: " + std::string(5000, '-') + "1\n");
}

TEST_F(Statements, ACommandThatEndsTheProgramLeavesNoStateBehind) {
    // Ending the program unwinds through statements and the evaluator.
    vek::exprenv().hooks.showlocation = [] { throw tl::QuitRequest{3}; };
    // Each assignment to $pc must reach the hook, whose QuitRequest leaves 60 levels of nesting.
    // Ten runs add up to 600 levels, so if unwinding left any level counted, the 60-deep line
    // below would exceed the bound of 64.
    std::string nested;
    for (int k = 0; k < 60; ++k) nested += "if (1) ";
    for (int k = 0; k < 10; ++k) {
        try {
            run(nested + (k % 2 ? "x $pc = 0x112" : "x $pc = 0x122"));
            FAIL() << "no unwind";
        } catch (const tl::QuitRequest& q) {
            EXPECT_EQ(q.status, 3);
        }
    }
    vek::exprenv().hooks.showlocation = nullptr;
    EXPECT_EQ(run(nested + "x 1"), "    1 = 1\n");
    const char* text = "gi = 1";
    int error = 0;
    vek::ExprPtr v(vek::xexpr(text, error, 0));   // resolving mode still writes nothing
    EXPECT_EQ(error, 61);
}

TEST_F(Statements, SkipStatement) {
    // The result starts just after the ';' that ends the first statement, or after the '}' that
    // closes a leading block, nested blocks included. At the end of the line, or with a brace
    // never closed, it is the empty end. Braces and ';' inside quotes or character constants do
    // not count.
    EXPECT_STREQ(vek::skipstatement("x 1; x 2"), " x 2");
    EXPECT_STREQ(vek::skipstatement("  { a; { b; } c; } d"), " d");
    EXPECT_STREQ(vek::skipstatement("x 1"), "");
    EXPECT_STREQ(vek::skipstatement("{ open"), "");
    EXPECT_STREQ(vek::skipstatement("{ x \"}\"; x '}' } d"), " d");
    EXPECT_STREQ(vek::skipstatement("x ';'; d"), " d");
    // a quote that never closes takes the rest of the line: the skipped
    // part fails as the part run would, and the line is abandoned
    EXPECT_EQ(vek::skipstatement("{ x \"} ; d"), nullptr);
    EXPECT_EQ(vek::skipstatement("x 'a; d"), nullptr);
    // Each failure is reported once, quoting the text from where skipping began.
    EXPECT_EQ(host.text, "#error: syntax error: { x \"} ; d\n#error: syntax error: x 'a; d\n");
}

TEST_F(Statements, BraceBodies) {
    const char* p = " { a; { b; } c } rest";
    std::string body;
    // A braced body comes back without its outer braces, and p moves past the '}' and the spaces
    // after it. An unbraced body runs up to the ';', and p is left on it. An unclosed brace takes
    // the rest of the line with a warning and still succeeds; blank text gives false.
    ASSERT_TRUE(vek::readbracebody(p, body));
    EXPECT_EQ(body, " a; { b; } c ");
    EXPECT_STREQ(p, "rest");
    p = "x 1; x 2";
    ASSERT_TRUE(vek::readbracebody(p, body));
    EXPECT_EQ(body, "x 1");
    EXPECT_STREQ(p, "; x 2");
    p = "{ x 1";
    ASSERT_TRUE(vek::readbracebody(p, body));
    EXPECT_EQ(body, " x 1");
    EXPECT_STREQ(p, "");
    EXPECT_EQ(host.text, "#error: '}' missing, assumed at end of line\n");
    p = "   ";
    EXPECT_FALSE(vek::readbracebody(p, body));
}

TEST_F(Statements, MoveFrame) {
    vek::LocationState ls;
    vek::LocationSpec loc;
    // The selected index is returned, 0 being innermost. A non-null where is parsed into loc
    // first; a null one moves by the letter alone.
    auto move = [&](char letter, const char* where) {
        if (where) vek::parseloc(ls, where, loc);
        vek::moveframe(letter, where ? &loc : nullptr);
        return frames.cur[0];
    };
    // There are three frames: g at 0, f at 1 and main at 2. u and d step one frame and stop at the
    // ends, t goes to 2 and b to 0. With a location the move goes to the matching frame, and a u
    // that matches none steps one frame up.
    EXPECT_EQ(move('u', nullptr), 1);
    EXPECT_EQ(move('u', nullptr), 2);
    EXPECT_EQ(move('u', nullptr), 2);   // the outermost frame stays
    EXPECT_EQ(move('d', nullptr), 1);
    EXPECT_EQ(move('b', nullptr), 0);
    EXPECT_EQ(move('d', nullptr), 0);   // the innermost frame stays
    EXPECT_EQ(move('t', nullptr), 2);
    EXPECT_EQ(move('b', nullptr), 0);
    EXPECT_EQ(move('u', "main()"), 2);
    EXPECT_EQ(move('b', nullptr), 0);
    EXPECT_EQ(move('u', "nosuch()"), 1);   // no match: one frame up
    EXPECT_EQ(move('t', nullptr), 2);
    EXPECT_EQ(move('d', "g()"), 0);
    EXPECT_EQ(move('t', nullptr), 2);
    EXPECT_EQ(move('d', "f()"), 1);
    EXPECT_EQ(move('t', nullptr), 2);
    EXPECT_EQ(move('d', "fx.c:22"), 0);    // g's current line
    EXPECT_EQ(move('t', nullptr), 2);
    EXPECT_EQ(move('d', "f():a"), 1);
    // An unknown letter leaves the selection where it was and prints the usage.
    EXPECT_EQ(move('x', nullptr), 1);
    EXPECT_EQ(host.text, "#error: usage: i[udtb] (Up Down Top Bottom)\n");

    std::vector<int> listed;
    // listcallers selects each caller in turn, 1 then 2, and calls the hook with it selected;
    // afterwards the selection is back at 0.
    vek::exprenv().hooks.listframesrc = [&] { listed.push_back(frames.cur[0]); };
    frames.cur[0] = 0;
    vek::listcallers();
    EXPECT_EQ(listed, (std::vector<int>{1, 2}));
    EXPECT_EQ(frames.cur[0], 0);
}

TEST_F(Statements, FrameMatching) {
    const vek::FunctionRecord* f = vek::findfunc(session->prog.debug, "f", nullptr);
    vek::LocationState ls;
    vek::LocationSpec loc;
    struct Match {
        const char* where;
        bool match;
    };
    for (Match m : {Match{"f()", true}, Match{"g()", false}, Match{"fx.c:12", true}, Match{"fx.c:13", false},
                    Match{"other.c:12", false}, Match{"f():a", true}, Match{"f():zz", false}}) {
        vek::parseloc(ls, m.where, loc);
        EXPECT_EQ(vek::frameisloc(f, 12, loc), m.match) << m.where;
    }
}

}  // namespace
