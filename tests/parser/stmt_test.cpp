// Statements, blocks and function definitions through the parser dump: the
// statement tree of each function (kinds, flags, labels, case lists,
// locals, parameters), reachability and its warnings, the implicit return,
// and the messages of bad statements with their positions and status.
#include "harness.h"

namespace cpppctest {
namespace {

// One function-dump case: the source goes through parsedump, and only the part of the output for
// the function called name is compared, together with the whole error text, so other declarations
// in the source, such as a prototype of g, only have to parse.
struct TreeCase {
    // PrintTo shows this as the case's name in failure messages, so it has to tell the cases
    // apart.
    std::string title;
    std::string source;
    // Extra options for this case; the cases that expect warnings pass "-w1", and the test appends
    // its own two fixed options after these.
    std::vector<std::string> options;
    // The function whose dump is extracted; its expected text starts with the line "function "
    // followed by this name.
    std::string name;
    std::string tree;  // the function's dump
    std::string err;   // the diagnostics, "" for none
};

// Googletest finds this overload by argument-dependent lookup, so a failing case is printed by its
// title rather than as the raw bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.title; }

// A parameterized fixture with no state of its own; each value in the Values list below becomes
// one Dump test.
class StatementTree : public testing::TestWithParam<TreeCase> {};

// Checks the tree and the diagnostics as two separate expectations, so a case whose tree is right
// but whose warning moved reports only the warning.
TEST_P(StatementTree, Dump) {
    Scratch s;
    const TreeCase& c = GetParam();
    // the trees as parsed: no data flow, no registers
    std::vector<std::string> options = c.options;
    // options is a copy because the case comes through a const reference; the two fixed options go
    // after the case's own, so every case carries them.
    options.insert(options.end(), {"-ns", "-a2"});
    RunResult r = parsedump(s, c.source, options);
    // On a mismatch the source is streamed after the message so the failing input shows.
    EXPECT_EQ(functiontext(r.out, c.name), c.tree) << c.source;
    // An exact comparison: "" means the run wrote no diagnostics at all, warnings included, and a
    // warning has to match down to its column.
    EXPECT_EQ(r.err, c.err) << c.source;
}

// Labels go out as 3, 5 and so on, so in the first case case 3 gets 3 and the statement shared by
// case -1 and default gets 5. Columns in messages count from 0: in "int f(int a) { if (a) return
// 1; }" column 32 is the closing brace where the implicit return is added, and in the unreachable
// run column 25 is the i of "i = 2", the first statement after "return i;".
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementTree,
    testing::Values(
        TreeCase{"cases sorted, default as 0",
                 "void f(int a) { switch (a) { case 3: a++; break; case -1: default: a--; } }",
                 {},
                 "f",
                 "function f\n"
                 "  param a class 25 offset 0 flags 0x04400e: int\n"
                 "  compound flags 0x040\n"
                 "    switch flags 0x041: a:int\n"
                 "      case -1 -> 5\n"
                 "      default -> 5\n"
                 "      case 3 -> 3\n"
                 "      body\n"
                 "        compound flags 0x040\n"
                 "          expr flags 0x020 label 3: (+= int a:int 1:int)\n"
                 "          break flags 0x008\n"
                 "          expr flags 0x020 label 5: (-= int a:int 1:int)\n"
                 "    return flags 0x008\n",
                 ""},
        TreeCase{"unreachable run: one warning, a label ends it, return after return is silent",
                 "int f(int i) { return i; i = 2; i = 3; L: i = 4; return i; return 0; }",
                 {"-w1"},
                 "f",
                 "function f\n"
                 "  param i class 25 offset 0 flags 0x04400e: int\n"
                 "  compound flags 0x048\n"
                 "    return flags 0x008: i:int\n"
                 "    expr flags 0x010: (= int i:int 2:int)\n"
                 "    expr flags 0x010: (= int i:int 3:int)\n"
                 "    expr flags 0x040 label 3: (= int i:int 4:int)\n"
                 "    return flags 0x008: i:int\n"
                 "    return flags 0x008: 0:int\n",
                 "#warning cpppc t.c:1(25) unreachable code\n"},
        TreeCase{"an unreachable loop is marked and reported",
                 "void g(void); void f(void) { return; while (1) g(); }",
                 {"-w1"},
                 "f",
                 "function f\n"
                 "  compound flags 0x008\n"
                 "    return flags 0x008\n"
                 "    while flags 0x018: 1:int\n"
                 "      body\n"
                 "        expr: (call void &g:ptr(fn(void)))\n",
                 "#warning cpppc t.c:1(37) unreachable code\n"},
        TreeCase{"for(;;) does not complete: no implicit return",
                 "int g(void); int f(void) { for (;;) { g(); } }",
                 {"-w1"},
                 "f",
                 "function f\n"
                 "  compound flags 0x008\n"
                 "    for flags 0x008\n"
                 "      body\n"
                 "        compound\n"
                 "          expr: (call int &g:ptr(fn(int)))\n",
                 ""},
        TreeCase{"for(;;) left by goto completes",
                 "int g(void); int f(void) { for (;;) { if (g()) goto out; } out: return 1; }",
                 {"-w1"},
                 "f",
                 "function f\n"
                 "  compound flags 0x048\n"
                 "    for flags 0x004\n"
                 "      body\n"
                 "        compound\n"
                 "          if: (!= int (call int &g:ptr(fn(int))) 0:int)\n"
                 "            then\n"
                 "              goto flags 0x008 out\n"
                 "    return flags 0x048 label 3: 1:int\n",
                 ""},
        TreeCase{"implicit return with its warning",
                 "int f(int a) { if (a) return 1; }",
                 {"-w1"},
                 "f",
                 "function f\n"
                 "  param a class 25 offset 0 flags 0x04000e: int\n"
                 "  compound\n"
                 "    if: (!= int a:int 0:int)\n"
                 "      then\n"
                 "        return flags 0x008: 1:int\n"
                 "    return flags 0x008\n",
                 "#warning cpppc t.c:1(32) missing explicit return\n"},
        TreeCase{"a void function returns silently", "void f(int a) { a = 1; }", {"-w1"}, "f",
                 "function f\n"
                 "  param a class 25 offset 0 flags 0x04400e: int\n"
                 "  compound\n"
                 "    expr: (= int a:int 1:int)\n"
                 "    return flags 0x008\n",
                 ""},
        TreeCase{"switch body starting with a call",
                 "int g(void); void f(int a) { switch (a) { g(); case 1: break; } }",
                 {"-w1"},
                 "f",
                 "function f\n"
                 "  param a class 25 offset 0 flags 0x04000e: int\n"
                 "  compound flags 0x040\n"
                 // lowered: a switch with one case is an if
                 "    if flags 0x041: (== int a:int 1:int)\n"
                 "      then\n"
                 "        compound flags 0x048\n"
                 "          goto flags 0x008 <anonymous>\n"
                 "          expr: (call int &g:ptr(fn(int)))\n"
                 "          break flags 0x028 label 3\n"
                 "    return flags 0x008\n",
                 "#warning cpppc t.c:1(42) unreachable code\n"},
        TreeCase{"i++ as i += 1; do loop; continue and break marks",
                 "void f(int i) { do { if (i) continue; i++; if (i > 9) break; } while (i < 5); }",
                 {},
                 "f",
                 "function f\n"
                 "  param i class 25 offset 0 flags 0x04400e: int\n"
                 "  compound\n"
                 "    do flags 0x003: (< int i:int 5:int)\n"
                 "      body\n"
                 "        compound\n"
                 "          if: (!= int i:int 0:int)\n"
                 "            then\n"
                 "              continue flags 0x008\n"
                 "          expr: (+= int i:int 1:int)\n"
                 "          if: (> int i:int 9:int)\n"
                 "            then\n"
                 "              break flags 0x008\n"
                 "    return flags 0x008\n",
                 ""},
        TreeCase{"float and char parameters at entry",
                 "int f(char a, double b, short c, float x) { return a + c + x; }",
                 {},
                 "f",
                 "function f\n"
                 "  param a class 25 offset 3 flags 0x04008e: char\n"
                 "  param b class 25 offset 4 flags 0x04000c: double\n"
                 "  param c class 25 offset 14 flags 0x04008e: short\n"
                 "  param x class 25 offset 16 flags 0x04048e: float\n"
                 "  compound flags 0x008\n"
                 "    expr: (= float x:float (cast float x:double))\n"
                 "    return flags 0x008: (cast int (+ float (+ int a:char c:short) x:float))\n",
                 ""},
        TreeCase{"the prototype's enumeration seen by the body; pointer slots from their low end",
                 "int f(enum e { A, B } x, char @tiny *q) { enum e y = A; return x == B; }",
                 {},
                 "f",
                 "function f\n"
                 "  param x class 25 offset 3 flags 0x04008e: enum e\n"
                 "  param q class 25 offset 7 flags 0x04008c: ptr(char)\n"
                 "  compound flags 0x008\n"
                 "    local y class 128 flags 0x044026 value 4294967295: enum e\n"
                 "    expr: (= enum e y:enum e 0:int)\n"
                 "    return flags 0x008: (== int x:uchar 1:int)\n",
                 ""},
        TreeCase{"old-style parameters", "int f(a, b) char a; { return a + b; }", {}, "f",
                 "function f\n"
                 "  param a class 25 offset 3 flags 0x04008e: char\n"
                 "  param b class 25 offset 4 flags 0x04000e: int\n"
                 "  compound flags 0x008\n"
                 "    return flags 0x008: (+ int a:char b:int)\n",
                 ""},
        TreeCase{"a for loop stepping its variable: counted, its address stepped, the variable gone",
                 "int a[10]; void f(void) { int i; for (i = 0; i < 10; i++) a[i] = 0; }",
                 {},
                 "f",
                 "function f\n"
                 "  compound\n"
                 "    local .itmp_1. class 128 flags 0x040006 value 4294967294: ptr(int)\n"
                 "    local i class 139 flags 0x044004 value 0: int\n"
                 "    counted flags 0x100\n"
                 "      init: (= ptr(int) .itmp_1.:ptr(int) &a:ptr(int))\n"
                 "      test: 10:int\n"
                 "      incr: (+= ptr(int) .itmp_1.:ptr(int) 4:int)\n"
                 "      body\n"
                 "        expr: (= int (ind int .itmp_1.:ptr(int)) 0:int)\n"
                 "    return flags 0x008\n",
                 ""},
        TreeCase{"asm lines", "void f(void) {\n#asm\n nop\n\n se_isync\n#endasm\n}\n", {}, "f",
                 "function f\n"
                 "  compound\n"
                 "    asm\n"
                 "      asm: nop\n"
                 "      asm: se_isync\n"
                 "    return flags 0x008\n",
                 ""},
        TreeCase{"a local hides the outer name only after its initializer",
                 "int x; void f(void) { int x = x + 1; }",
                 {},
                 "f",
                 "function f\n"
                 "  compound\n"
                 "    local x class 128 flags 0x044026 value 4294967292: int\n"
                 "    expr: (= int x:int (+ int x:int 1:int))\n"
                 "    return flags 0x008\n",
                 ""}));

// Bad statements: the message at its place, status 1, and no intermediate
// file left behind.
struct BadStmtCase {
    // Written to t.c as the whole unit; some cases stop short of a closing brace or of a function
    // body.
    std::string source;
    // The text that must appear in the error output; where a position is given as column+length,
    // e.g. 15+5 for break in "void f(void) { break; }", the break starts at index 15 and is five
    // letters long.
    std::string err;
};

// These cases have no title, so the source itself names the case.
void PrintTo(const BadStmtCase& c, std::ostream* os) { *os << c.source; }

class BadStatement : public testing::TestWithParam<BadStmtCase> {};

// Runs the compiler with the explicit output file t.ir so that both the failure status and the
// absence of that file can be checked.
TEST_P(BadStatement, Reported) {
    Scratch s;
    const BadStmtCase& c = GetParam();
    s.write("t.c", c.source);
    RunResult r = runcpppc({"-o", "t.ir", "t.c"});
    // Status 1 marks a failed compilation; a warning alone leaves the status at 0, as
    // ReturnWithoutValueWarns shows.
    EXPECT_EQ(r.status, 1) << c.source;
    // A substring search, so other messages may come before or after this one; the full error text
    // is printed on failure.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.source << "\n" << r.err;
    // No t.ir may be left after an error; the path is relative to the current directory, which is
    // where the run was told to write it.
    EXPECT_FALSE(std::filesystem::exists("t.ir")) << c.source;
}

// A worked position: in "void f(void) { int a; a = 1; int b; }" the second int starts at index 29
// and has three letters, giving 29+3. Cases without a position, such as the undefined label, match
// on their words alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStatement,
    testing::Values(BadStmtCase{"void f(void) { break; }", "t.c:1(15+5) invalid break"},
                    BadStmtCase{"void f(void) { continue; }", "t.c:1(15+8) invalid continue"},
                    BadStmtCase{"void f(void) { L: ; L: ; }", "t.c:1(21) redefined label L"},
                    BadStmtCase{"void f(void) { goto nowhere; }", "undefined label nowhere"},
                    BadStmtCase{"void f(void) { int a; a = 1; int b; }", "t.c:1(29+3) misplaced local declaration"},
                    BadStmtCase{"void f(void) { case 1: ; }", "invalid case"},
                    BadStmtCase{"void f(int a) { switch (a) { case 3: case 3: ; } }", "t.c:1(43) duplicate case"},
                    BadStmtCase{"void f(int a) { switch (a) { default: default: ; } }", "duplicate default"},
                    BadStmtCase{"void f(int a) { else a = 1; }", "unexpected else statement"},
                    BadStmtCase{"void f(int a) { if () a = 1; }", "missing if test expression"},
                    BadStmtCase{"struct s { int a; } v; void f(void) { while (v) ; }", "invalid while test type"},
                    BadStmtCase{"void f(double d) { switch (d) ; }", "invalid switch test type"},
                    BadStmtCase{"void f(void) { return 1; }", "unexpected return expression"},
                    BadStmtCase{"int *f(void) { return 1.5; }", "incompatible return type"},
                    BadStmtCase{"void f(void) { int a; int a; }", "redeclared local a"},
                    BadStmtCase{"void f(void) { a = 1;", "unexpected end of file"},
                    BadStmtCase{"void f(void) { goto ; }", "missing goto label"},
                    BadStmtCase{"int f(int a) { return a; } int f(int a) { return a; }", "redeclared function f"},
                    BadStmtCase{"int f(a) int b; { return a; }", "b not an argument"},
                    BadStmtCase{"void f(void) { typedef int T = 1; }", "invalid local initialization"},
                    BadStmtCase{"void f(void) { extern int e = 1; }", "invalid external initialization"},
                    BadStmtCase{"void f(void) { int a = ; }", "missing initialization expression"},
                    BadStmtCase{"struct s; struct s f(void) { }", "t.c:1(27) incomplete return type"},
                    BadStmtCase{"int @nostack f(int a, ...) { return a; }", "variable arguments not allowed in nostack mode"},
                    BadStmtCase{"int f(int @far a) { return a; }", "t.c:1(18) invalid space for argument a"},
                    BadStmtCase{"void f(void) { static void g(void); }", "static function g undefined"},
                    BadStmtCase{"void f(void) { int g(a); }", "useless argument list"},
                    BadStmtCase{"void f(void) { int; }", "t.c:1(15+3) incomplete declaration"},
                    BadStmtCase{"int f(a) int a;", "bad function declaration"}));

// Statements nested beyond the bound are read over with one message.
TEST(Statements, DeepNestingBounded) {
    Scratch s;
    std::string src = "void f(int a) {";
    for (int i = 0; i < 5000; ++i) src += i % 2 ? "{\n" : "if (a) ";
    src += "a++;";
    // One closing brace for each block opened; the ifs need none.
    for (int i = 0; i < 2500; ++i) src += "}";
    src += "}\nint g(void) { return 1; }\n";
    s.write("t.c", src);
    RunResult r = runcpppc({"-o", "t.ir", "t.c"});
    EXPECT_EQ(r.status, 1);
    // Only the first 400 characters are shown on failure, since the error text may be long.
    EXPECT_NE(r.err.find("statement too complex"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_EQ(r.err.find("t.c:2502"), std::string::npos) << r.err.substr(0, 400);
}

// An else-if chain is flat, whatever its length: 10,000 arms with float
// and double work and a switch of many cases among them read and write
// with no message, also inside blocks nested right up to the bound (and
// one level more is still too deep).
TEST(Statements, LongElseIfChainsAreNoNesting) {
    Scratch s;
    // Builds an else-if chain of the given number of arms over k, x and d, the parameters of the f
    // built below.
    auto chain = [](int arms) {
        std::string c;
        for (int i = 0; i < arms; ++i) {
            std::string k = std::to_string(i);
            // few distinct floating constants: each takes label numbers
            c += std::string(i ? " else if" : "if") + (i % 2 ? " (k == " + k + " && x < 0.5f)" : " (k == " + k + " || d > 1e9)");
            // Arms 7, 1007, 2007 and so on carry a switch instead of a block: ten switches in a
            // 10,000-arm chain and one in a 1,000-arm chain.
            if (i % 1000 == 7) {
                c += " switch (k) {";
                // 300 cases with the values 0, 3, 6 up to 897, so the values have gaps, and each
                // subtracts its own constant, such as 12.5 for j = 12.
                for (int j = 0; j < 300; ++j) c += " case " + std::to_string(j * 3) + ": d -= " + std::to_string(j) + ".5; break;";
                // The default negates the float x, so the switch also does float work.
                c += " default: x = -x; }";
            } else {
                c += " { x += 0.25f; d *= x; }";
            }
            // One arm per line, so the 10,000-arm chain spans 10,000 lines.
            c += "\n";
        }
        // The final else closes the chain, so the last if in it also has an else branch.
        return c + " else { k = 0; }\n";
    };
    // f returns float while x + d is double, so the return also converts.
    std::string head = "float f(int k, float x, double d) {\n";
    // each "if (k) {" opens two levels; the switch's cases lie two deeper
    for (int depth : {0, 97}) {
        std::string src = head;
        // By the count in the comment above, 97 wrappers give 194 levels, and the switch's cases
        // lie two deeper still.
        for (int i = 0; i < depth; ++i) src += "if (k) {\n";
        // The nested pass uses 1,000 arms, so only arm 7 carries a switch.
        src += chain(depth ? 1000 : 10000);
        for (int i = 0; i < depth; ++i) src += "}\n";
        src += "return x + d;\n}\n";
        // Each pass overwrites t.c, so the second pass does not see the first pass's source.
        s.write("t.c", src);
        RunResult r = runcpppc({"-o", "t.ir", "t.c"});
        // depth is streamed so a failure shows which of the two passes it came from.
        EXPECT_EQ(r.status, 0) << depth;
        EXPECT_EQ(r.err, "") << depth;
        // After a clean run the output file exists, the counterpart of the BadStatement check that
        // it is absent after an error.
        EXPECT_TRUE(s.exists("t.ir"));
        // A second run over the same source with -x; only its status is checked, not its
        // diagnostics.
        r = runcpppc({"-x", "-o", "t.ir", "t.c"});
        EXPECT_EQ(r.status, 0) << depth << " with debug records";
    }
    // One level too many: 100 wrappers, 200 levels by the same count, around a 3-arm chain that
    // has no switch.
    std::string src = head;
    for (int i = 0; i < 100; ++i) src += "if (k) {\n";
    src += chain(3);
    for (int i = 0; i < 100; ++i) src += "}\n";
    s.write("t.c", src + "return x;\n}\n");
    RunResult r = runcpppc({"-o", "t.ir", "t.c"});
    // Depth alone makes the run fail, with the same message as DeepNestingBounded.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("statement too complex"), std::string::npos) << r.err.substr(0, 400);
}

TEST(Statements, ReturnWithoutValueWarns) {
    Scratch s;
    // The warning needs -w1; its column 20 is the semicolon right after return in "int f(void) {
    // return; }", where the expression was expected.
    RunResult r = parsedump(s, "int f(void) { return; }", {"-w1"});
    // A warning alone keeps the status at 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "#warning cpppc t.c:1(20) missing return expression\n");
}

TEST(Statements, DeclarationAfterStatementEvenWithC99) {
    Scratch s;
    // -c99 does not lift the rule: a declaration after a statement in a block is still an error,
    // with status 1.
    RunResult r = parsedump(s, "void f(void) { int a; a = 1; int b; }", {"-c99"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("misplaced local declaration"), std::string::npos) << r.err;
}

TEST(Statements, ErrorsSuppressTheFunctionButKeepParsing) {
    Scratch s;
    RunResult r = parsedump(s, "int x = y; int f(void) { return 1; }\nint g(void) { break; return 2; }");
    EXPECT_EQ(r.status, 1);
    // Only the presence of f's text is checked, not its contents.
    EXPECT_NE(functiontext(r.out, "f"), "") << r.out;
    EXPECT_NE(r.err.find("t.c:2(14+5) invalid break"), std::string::npos) << r.err;
}

// Every local of a function goes back to the pools: a unit of many
// functions declares the same names again and again without conflict, and
// the file-level names they declared extern keep their types.
TEST(Statements, RecordsRecycledBetweenFunctions) {
    Scratch s;
    std::string src = "int g(int);\n";
    for (int i = 0; i < 200; ++i)
        src += "int f" + std::to_string(i) + "(int a) { int b[4] = {1, 2}; extern int e[]; b[1] = a; return g(b[1]) + e[1]; }\n";
    // The file-level definition comes after all 200 functions and gives e its count of 3.
    src += "int e[3];\n";
    RunResult r = parsedump(s, src);
    // Any message from the repeated names would make the status nonzero; the errors are printed on
    // failure.
    EXPECT_EQ(r.status, 0) << r.err;
    // e's entry must show the completed array, 3 ints of 4 bytes giving size 12, not the
    // incomplete type from the extern declarations inside the functions.
    EXPECT_EQ(entry(r.out, "symbols", "e", 1), "type array[3] of int (size 12, align 4)");
}

}  // namespace
}  // namespace cpppctest
