// The locals a frame lists are those in scope where the frame stopped, in
// a compiled C program of both builds (+debug, +debug -O): a variable of a
// block the stop is outside is not listed, one that a variable of an inner
// block hides neither, and each name listed means the variable listed.
#include <cstdio>

#include "harness.h"
#include "vek/command/data/data.h"
#include "vek/command/expr/expr.h"

namespace scopetest {

using vektest::Vek;

// x of the block hides the function's x.
const char* const kHidden =
    "int out;\n"                             // 1
    "int f(int n)\n"                         // 2
    "{\n"                                    // 3
    "    int x = 1;\n"                       // 4
    "    if (n > 0) {\n"                     // 5
    "        int x = 50;\n"                  // 6
    "        x = x + n;\n"                   // 7
    "        out = x;\n"                     // 8
    "    }\n"                                // 9
    "    return x;\n"                        // 10
    "}\n"                                    // 11
    "int main(void) { return f(2) + out; }\n";

// The block calls g: f's frame, one up from g, stopped in the block; y
// lives in a block of its own the call is outside.
const char* const kCaller =
    "int out;\n"                             // 1
    "int g(int v) { return v * 2; }\n"       // 2
    "int f(int n)\n"                         // 3
    "{\n"                                    // 4
    "    int x = 1;\n"                       // 5
    "    if (n > 0) {\n"                     // 6
    "        int x = 50;\n"                  // 7
    "        out = g(x + n);\n"              // 8
    "    } else {\n"                         // 9
    "        int y = 3;\n"                   // 10
    "        out = y;\n"                     // 11
    "    }\n"                                // 12
    "    return x + out;\n"                  // 13
    "}\n"                                    // 14
    "int main(void) { return f(2); }\n";

// f's parameter comes in r3 and the body never names it; the copy of t
// reuses r3 before line 8. k, called first, leaves its own parameter in
// the slot of main's that f's takes.
const char* const kUnnamed =
    "int out;\n"                                      // 1
    "int g(int v) { return v + 1; }\n"                // 2
    "int f(short unused)\n"                           // 3
    "{\n"                                             // 4
    "    int a = 4;\n"                                // 5
    "    int t[4] = {11, 22, 33, 44};\n"              // 6
    "    out = a;\n"                                  // 7
    "    out = g(t[out & 3] + out);\n"                // 8
    "    return out;\n"                               // 9
    "}\n"                                             // 10
    "int k(short p) { return g(p) + p; }\n"           // 11
    "int main(void) { int r = k(77); return f(-8175) + r - 155; }\n";

// name.c built with qvbuild +debug (and -O) in a directory of the test
// process; "" when the build fails.
std::string build(const std::string& name, const char* source, bool optimized) {
    const std::string dir = scratch::processdir().path().string();
    const std::string stem = dir + "/" + name + (optimized ? "_o" : "");
    if (std::FILE* f = std::fopen((stem + ".c").c_str(), "w")) {
        std::fputs(source, f);
        std::fclose(f);
    }
    const std::string cmd = std::string(QVBUILD_PATH) + " +debug" + (optimized ? " -O" : "") + " -o " + stem +
                            ".o " + stem + ".c >" + stem + ".log 2>&1";
    return std::system(cmd.c_str()) == 0 ? stem + ".o" : std::string();
}

// The locals of core 0's current frame as a listing shows them: the
// function, then each variable's name and value, read in that frame; a
// name the lookup resolves to another variable is marked.
std::string listing(Vek& v) {
    vek::FrameAccess& fa = vek::exprenv().frames;
    const int cur = fa.current(0);
    if (cur < 0) return "no frame";
    const vek::FrameView fv = fa.at(0, cur);
    std::string out = fv.func ? fv.func->name + "():" : "?";
    v.host.out.clear();
    for (const vek::VarRecord* var : vek::framelocals(fv.func, fv.setup, fv.line)) {
        vek::putvar(*var);
        out += " " + v.host.out;
        v.host.out.clear();
        if (vek::scopedvar(fv.func, var->name, fv.setup, fv.line).var != var) out += "(not by its name)";
    }
    return out;
}

// What the commands print.
std::string said(Vek& v, const std::string& commands) {
    v.host.out.clear();
    v.run(commands);
    return v.host.out;
}

class Listing : public ::testing::TestWithParam<bool> {};

// At line 8 the block's x alone (the function's is hidden), at line 10
// the function's alone; a value written by name is the one listed.
TEST_P(Listing, ShowsTheVariablesInScopeAtTheStop) {
    const std::string object = build("hidden", kHidden, GetParam());
    ASSERT_FALSE(object.empty());
    Vek v(false);
    vek::adddatacommands();  // u, stack
    v.run("load " + object + "\nbreak hidden" + std::string(GetParam() ? "_o" : "") + ".c:8\ngo");
    ASSERT_EQ(v.where(), "f:8") << v.host.out << v.host.err;
    EXPECT_EQ(listing(v), "f(): n=2 x=52");
    EXPECT_EQ(said(v, "stack"), "f(n=2)\nmain()\n");
    v.run("u x = 7\ndelete *\nbreak hidden" + std::string(GetParam() ? "_o" : "") + ".c:10\ngo");
    ASSERT_EQ(v.where(), "f:10") << v.host.out << v.host.err;
    EXPECT_EQ(listing(v), "f(): n=2 x=1");
    const std::string ended = said(v, "go");
    EXPECT_NE(ended.find("main returned 8"), std::string::npos) << ended << v.host.err;
}

// A caller's frame chosen by `move /u` lists what is in scope where it
// called: the block's x, and not y of the other block.
TEST_P(Listing, AnOuterFrameShowsWhatIsInScopeAtItsCall) {
    const std::string object = build("caller", kCaller, GetParam());
    ASSERT_FALSE(object.empty());
    Vek v(false);
    vek::adddatacommands();  // stack
    v.run("load " + object + "\nbreak g()\ngo");
    ASSERT_EQ(v.where().rfind("g:", 0), 0u) << v.host.out << v.host.err;
    EXPECT_EQ(listing(v), "g(): v=52");
    v.run("move /u");
    EXPECT_EQ(listing(v), "f(): n=2 x=50");
    EXPECT_EQ(said(v, "stack"), "f(n=2)\nmain()\n");
    v.run("move /d\ndelete *\nbreak caller" + std::string(GetParam() ? "_o" : "") + ".c:13\ngo");
    ASSERT_EQ(v.where(), "f:13") << v.host.out << v.host.err;
    EXPECT_EQ(listing(v), "f(): n=2 x=1");
}

// A parameter that the body never names still shows what the caller
// passed, in its frame and in the frame of a call it makes.
TEST_P(Listing, AParameterTheBodyNeverNamesShowsWhatWasPassed) {
    const std::string object = build("unnamed", kUnnamed, GetParam());
    ASSERT_FALSE(object.empty());
    Vek v(false);
    vek::adddatacommands();  // stack
    v.run("load " + object + "\nbreak unnamed" + std::string(GetParam() ? "_o" : "") + ".c:8\ngo");
    ASSERT_EQ(v.where(), "f:8") << v.host.out << v.host.err;
    EXPECT_EQ(listing(v), "f(): unused=-8175 a=4 t= 11 22 33 44");   // in declaration order
    v.run("delete *\nbreak g()\ngo");
    EXPECT_EQ(said(v, "stack"), "g(v=15)\nf(unused=-8175)\nmain()\n");
    const std::string ended = said(v, "delete *\ngo");
    EXPECT_NE(ended.find("main returned 16"), std::string::npos) << ended << v.host.err;
}

// A statement written over two lines: at its stop the current statement
// runs from its column to the end of its first line (its record names its
// own last line as the end line: the span is not one line).
TEST(CurrentStatement, AStatementOverTwoLinesRunsToTheEndOfItsFirstLine) {
    const char* const source =
        "int total;\n"               // 1
        "int main(void)\n"           // 2
        "{\n"                        // 3
        "    total = total +\n"      // 4
        "        1;\n"               // 5
        "    total = 2;\n"           // 6
        "    return total;\n"        // 7
        "}\n";
    const std::string object = build("span", source, false);
    ASSERT_FALSE(object.empty());
    Vek v(false);
    v.run("load " + object + "\nbreak span.c:4\ngo");
    const vek::CallFrame* f = v.d->innermost();
    ASSERT_TRUE(f && f->line == 4) << v.host.out << v.host.err;
    EXPECT_EQ(f->column, 4u);
    EXPECT_EQ(f->endcolumn, 1024u);
    v.run("step");
    ASSERT_TRUE(v.d->innermost() && v.d->innermost()->line == 6);
    EXPECT_EQ(v.d->innermost()->endcolumn, 13u);   // one line: to its ';'
}

INSTANTIATE_TEST_SUITE_P(Builds, Listing, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "optimized" : "plain"); });

}  // namespace scopetest
