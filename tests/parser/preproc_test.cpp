// The preprocessor through cpppc -e: lines, tokens, directives, macros and
// the written text. Each case is a source, options, the expected text and
// the expected diagnostics (empty: none, status 0).
#include "harness.h"

namespace cpppctest {
namespace {

// One parameterized case. The diagnostics default to empty, meaning no message and status 0, and
// the options default to none; Text compares both output and diagnostics exactly.
struct PpCase {
    const char* name;
    std::string source;
    std::string expected;
    std::string diagnostics = "";
    std::vector<std::string> options = {};
};

// Lets googletest print the case's name for a failing parameter instead of a byte dump of the
// struct.
void PrintTo(const PpCase& c, std::ostream* os) { *os << c.name; }

// Concatenates n copies of s; n of zero or less gives an empty string. Used to build deep nesting
// and long definitions from a short pattern.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Holds no state; it only binds PpCase as the parameter type of the TEST_P below.
class Preprocess : public testing::TestWithParam<PpCase> {};

// Each case gets its own Scratch, so files written by one case cannot be seen by the next.
// preprocess runs the source as t.c, which the expected messages name.
TEST_P(Preprocess, Text) {
    Scratch s;
    const PpCase& c = GetParam();
    RunResult r = preprocess(s, c.source, c.options);
    EXPECT_EQ(r.out, c.expected) << c.source;
    EXPECT_EQ(r.err, c.diagnostics) << c.source;
    // The status is derived from the diagnostics: 1 when any expected message contains "#error",
    // else 0. So a case with messages always expects failure, and one without expects success.
    EXPECT_EQ(r.status, c.diagnostics.find("#error") != std::string::npos ? 1 : 0);
}

const PpCase kLines[] = {
    {"trigraphs", "int a?" "?(3?" "?);\n", "int a[3];\n"},
    {"continuation", "x = 1 + \\\n2;\n", "x = 1 + 2;\n"},
    {"comment kept", "a/**/b\n", "a/**/b\n"},
    {"crlf and bom", "\xEF\xBB\xBFx\r\ny\r\n", "x\ny\n"},
    {"last line without newline", "a b", "a b\n"},
    {"trigraph hash define", "?" "?=define X 5\nX\n", "5\n"},
    {"trigraph continuation", "a ?" "?/\nb\n", "a b\n"},
    {"backslash only line continues", "a\n\\\nb\n", "a\nb\n"},
    {"comment spanning lines", "a /* x\ny */ b\n", "a /* x\ny */ b\n"},
    {"unclosed comment", "a /* x\n", "a /* x\n", "#error cpppc t.c:1 unclosed comment at end of file\n"},
    {"unbalanced quote", "x = \"abc\n", "x = \"abc\n", "#error cpppc t.c:1 unbalanced \"\n"},
    {"hex sign without sa", "#define E 0x1e+5\nE\n", "0x1e+5\n"},
    {"dots", "x...y .. .5\n", "x...y .. .5\n"},
};
// Cases are numbered by their index in test names; PrintTo only affects how a failing parameter is
// shown.
INSTANTIATE_TEST_SUITE_P(Lines, Preprocess, testing::ValuesIn(kLines));

const PpCase kMacros[] = {
    {"stringize keeps blanks", "#define f(a) #a\nf( x  +  y )\n", "\"x  +  y\"\n"},
    {"stringize drops comments", "#define str(s) #s\nstr(a /* \" */ b) str(x/**/y)\n", "\"a b\" \"x y\"\n"},
    {"stringize escapes", "#define str(s) #s\nstr(\"a\\n\")\n", "\"\\\"a\\\\n\\\"\"\n"},
    {"paste", "#define cat(a,b) a##b\ncat(x,1) cat(+,-)\n", "x1 +-\n"},
    {"nested argument", "#define f(x) x+1\nf(f(2))\n", "2+1+1\n"},
    {"mutual recursion stops", "#define a b\n#define b a\na b\n", "a b\n"},
    {"completion from the line", "#define g(x) (x)\n#define f g\nf(3) f (3)\n", "(3) g (3)\n"},
    {"invocation on next line", "#define f(x, y) [x y]\nf\n(1,\n2) z\n", "[1 2] z\n"},
    {"directive after a name", "#define f(x) x\nf\n#define g 1\ng f\n(2)\n", "f\n1 2\n"},
    {"empty parameter list", "#define h() 1\nh()\n", "1\n"},
    {"arguments to empty list", "#define h() 1\nh(2) h() x\n", "h(2) 1 x\n",
     "#error cpppc t.c:2 too many arguments for macro h\n"},
    // the macro takes the arguments collected; what follows the first
    // token of the first extra argument stays behind the expansion
    {"too many arguments", "#define f(a) [a]\nf(1,2) f(3) f(4, 5 + 6, (7)) f(8,) z\n", "[1]) [3] [4] + 6, (7)) [8] z\n",
     "#error cpppc t.c:2 too many arguments for macro f\n#error cpppc t.c:2 too many arguments for macro f\n"
     "#error cpppc t.c:2 too many arguments for macro f\n"},
    {"too many arguments, the rest rescanned", "#define f(a) [a]\n#define g 9\nf(1, 2 g, g)\n", "[1] 9, 9)\n",
     "#error cpppc t.c:3 too many arguments for macro f\n"},
    {"missing argument", "#define f(a,b) a\nf(1) y\n", "f(1) y\n", "#error cpppc t.c:2 missing argument for macro f\n"},
    {"variadic", "#define P(fmt, ...) f(fmt, __VA_ARGS__)\nP(a) P(a, b, c)\n", "f(a, ) f(a, b, c)\n", "", {"-c99"}},
    {"variadic needs c99", "#define P(fmt, ...) f(fmt)\n", "", "#error cpppc t.c:1 bad macro argument\n"},
    {"paste with empty variadic", "#define Q(a, ...) a ## __VA_ARGS__\nQ(x) Q(x,y)\n", "x xy\n", "", {"-c99"}},
    {"hash in object-like macro", "#define o # x\no o\n", "# x # x\n",
     "#error cpppc t.c:2 bad # argument in macro o\n#error cpppc t.c:2 bad # argument in macro o\n"},
    {"line inside macro", "#define L __LINE__\n\n\nL\n", "\n\n4\n"},
    {"predefined", "__STDC__ __TRGT__ __FILE__\n#ifdef __ORBT__\nyes\n#endif\n", "1 \"PPC\" \"t.c\"\nyes\n"},
    {"redefine predefined", "#define __FILE__ 1\n", "", "#error cpppc t.c:1 can't redefine macro __FILE__\n"},
    {"undef predefined", "#undef __LINE__\n", "", "#error cpppc t.c:1 can't undef macro __LINE__\n"},
    {"same redefinition", "#define A 1  +  2\n#define A 1 + 2\nA\n", "1  +  2\n"},
    {"changed redefinition", "#define A 1+2\n#define A 1 + 2\nA\n", "1+2\n",
     "#error cpppc t.c:2 can't redefine macro A\n"},
    {"defined on every line", "#define X\ndefined(X) defined Y\n", "1 0\n"},
    {"paste comment", "#define C(a,b) a##b\nx C(/,/) y\nz\n", "x // y\nz\n"},
    {"bad paste", "#define C(a,b) a##b\nC(/,*) C(\"a\",\"b\")\n", "/ \"a\"\"b\"\n",
     "#error cpppc t.c:2 bad ## arguments in macro C\n"},
    {"missing paste operand", "#define C(a) a ##\nC(1)\n", "1\n", "#error cpppc t.c:2 missing ## argument in macro C\n"},
    {"define inside comment continues", "#define A 1 /* c\n */ + 2\nA\n", "1 /* c\n */ + 2\n"},
    {"macro into directive", "#define P \\#pragma message(hi)\nP\n", "#pragma message(hi)\n"},
    {"doubling arguments stop", "#define f(x) x x\n" + repeat("f(", 22) + "1" + repeat(")", 22) + "\ny\n", "\ny\n",
     "#error cpppc t.c:2 macro expansion too large\n"},
    {"long stringize", "#define S(x) #x\nS(" + std::string(3000, 'a') + ")\n", "\"" + std::string(3000, 'a') + "\"\n"},
};
// Same fixture and Text check as the line cases.
INSTANTIATE_TEST_SUITE_P(Macros, Preprocess, testing::ValuesIn(kMacros));

const PpCase kDirectives[] = {
    {"if elif else", "#if 1\na\n#elif 1\nb\n#else\nc\n#endif\n#if 0\nd\n#elif 0\ne\n#else\nf\n#endif\n", "a\nf\n"},
    {"inactive regions are quiet", "#if 0\n#foo\n#define\n#include\n#if 1\n#else\n#endif\n#endif\nok\n", "ok\n"},
    {"else twice", "#if 1\n#else\n#else\n#endif\n", "", "#error cpppc t.c:3 bad #else\n"},
    {"elif after else", "#if 0\n#else\n#elif 1\n#endif\n", "", "#error cpppc t.c:3 bad #else\n"},
    {"stray endif", "#endif\n", "", "#error cpppc t.c:1 bad #endif\n"},
    {"missing endif", "#if 1\n#if 0\n#else\n", "", "#error cpppc t.c:3 missing #endif directive\n"},
    {"sizeof in if", "#if sizeof(int) == 4 && sizeof(char *) == 2 && sizeof(double) == 8\nok\n#endif\n", "ok\n"},
    {"sizeof of constants", "#if sizeof(1.0) == 8 && sizeof(1.0f) == 4 && sizeof(\"abc\" \"d\") == 5 && sizeof(1 / 0) == 4\nok\n#endif\n",
     "ok\n"},
    {"sizeof with sa", "#if sizeof(int) == 4\nno\n#else\nok\n#endif\n", "ok\n",
     "#error cpppc t.c:1 incomplete #if expression\n", {"-sa"}},
    {"unsigned compare", "#if -1 > 0u\nok\n#endif\n#if (-1 >> 1) == -1 && 0x7fffffff + 1 < 0\nok2\n#endif\n",
     "ok\nok2\n"},
    {"if zero divide", "#if 1 / 0\n#endif\n", "",
     "#error cpppc t.c:1(6) zero divide\n#error cpppc t.c:1(8) invalid constant expression\n"},
    {"short circuit", "#if 0 && 1 / 0 || 1 ? 1 : 2 / 0\nok\n#endif\n", "ok\n"},
    {"deep conditional operators", "#if " + repeat("1?", 300) + "1" + repeat(":1", 300) + "\nno\n#endif\n", "",
     "#error cpppc t.c:1(403) expression too complex\n#error cpppc t.c:1 bad #if expression\n"},
    {"empty if", "#if\n#endif\n", "", "#error cpppc t.c:1 missing expression\n#error cpppc t.c:1 bad #if expression\n"},
    {"incomplete if", "#if 1 2\n#endif\n", "", "#error cpppc t.c:1 incomplete #if expression\n"},
    {"names are zero", "#if UNDEFINED_NAME == 0\nok\n#endif\n", "ok\n"},
    {"bad directive", "#frobnicate x\n", "", "#error cpppc t.c:1 bad # directive: frobnicate\n"},
    {"null directive", "#\nx\n", "x\n"},
    {"error directive", "#error  a   b\n", "", "#error cpppc t.c:1 a   b\n"},
    {"line directive", "#line 100 \"x.c\"\n__LINE__ __FILE__\n", "100 \"x.c\"\n"},
    {"line one", "\n\n#line 1\n__LINE__\n", "\n\n1\n"},
    {"bad line", "#line x\n#line\n", "",
     "#error cpppc t.c:1 invalid line number\n#error cpppc t.c:2 missing line number\n"},
    // a number reported as too large (or as a bad constant) is not taken in part
    {"line past 32 bits", "a __LINE__\n#line 4294967297\nb __LINE__\n#line 7x\nc __LINE__\n#line 4294967295\nd __LINE__\n",
     "a 1\nb 3\nc 5\nd 4294967295\n",
     "#error cpppc t.c:2 integer constant too large\n#error cpppc t.c:4 bad integer constant 7x\n"},
    {"pragma copied with e", "#pragma message(x)\n#pragma other\n", "#pragma message(x)\n#pragma other\n"},
    {"asm block", "#asm\n mr r3,r4 ; comment\n#endasm\nx;\n", "#asm\n mr r3,r4\n#endasm\nx;\n", "", {"-cq"}},
    {"pragma asm", "#pragma asm\n nop\n#pragma endasm\n", "#asm\n nop\n#endasm\n"},
    {"asm errors", "#endasm\n#asm\n#asm\n", "",
     "#error cpppc t.c:1 bad #endasm directive\n#error cpppc t.c:3 bad #asm directive\n"},
    {"include bad syntax", "#include foo\n#include <a\n#include \"\"\n", "",
     "#error cpppc t.c:1 bad #include syntax\n#error cpppc t.c:2 missing '>' in #include\n"
     "#error cpppc t.c:3 missing file name in #include\n"},
    {"include missing", "#include \"nothere.h\"\nx\n", "x\n", "#error cpppc t.c:1 can't open nothere.h\n"},
    {"include itself", "#include \"t.c\"\n", "", "#error cpppc t.c:1 #include nested too deeply: t.c\n"},
    {"include itself twice", "#include \"t.c\"\n#include \"t.c\"\nx\n", "",
     "#error cpppc t.c:1 #include nested too deeply: t.c\n"},
    {"undef with sa", "#define A\n#undef A B\n", "", "#error cpppc t.c:2 unexpected token\n", {"-sa"}},
    {"slash comment under sa", "#define X a // b\nX\n", "a // b\n", "", {"-sa"}},
    {"slash comment", "#define X a // b\nX\n", "a\n"},
    {"cr markers", "a/* c */b\n\n#if 0\n#endif\nc\n", "#line 1 \"t.c\"\na b\n\n#line 5 \"t.c\"\nc\n", "", {"-cr"}},
    {"cq drops comments", "a/* c */b // d\nx\n", "a b\nx\n", "", {"-cq"}},
};
// Same fixture and Text check as the other tables.
INSTANTIATE_TEST_SUITE_P(Directives, Preprocess, testing::ValuesIn(kDirectives));

// 17000 characters with no continuation fit the physical line buffer but not the logical one; the
// message is given, and the line is still written whole.
TEST(PreprocessLines, LogicalLineTooLong) {
    Scratch s;
    RunResult r = preprocess(s, std::string(17000, 'a') + "\nb\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cpppc t.c:1 logical line too long\n");
    EXPECT_EQ(r.out, std::string(17000, 'a') + "\nb\n");
    // 21000 blanks between x and y exceed the physical line buffer itself, which gives the other
    // message, "line too long". The same scratch directory is reused for this second run.
    r = preprocess(s, "x" + std::string(21000, ' ') + "y\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cpppc t.c:1 line too long\n");
}

// What does not fit the line buffer is dropped with the line it belongs to,
// continuation lines included; the lines after it keep their numbers.
TEST(PreprocessLines, RestOfTooLongLineDropped) {
    Scratch s;
    struct Case {
        std::string source, out;
        int line = 1;  // of the message: the last physical line read
    };
    const Case cases[] = {
        {"x" + std::string(21000, ' ') + "y\nz __LINE__\n", "z 2\n"},
        {"x" + std::string(21000, ' ') + "y \\\nw\nz __LINE__\n", "z 3\n"},
        {"x" + std::string(20476, ' ') + "\\\nw\nz __LINE__\n", "z 3\n"},
        {"x" + std::string(20000, ' ') + "\\\n" + std::string(476, ' ') + "\\\na\\\nw\nz __LINE__\n", "z 5\n", 2},
        {"#define A " + repeat("A ", 30000) + "\nint v;\n", "int v;\n"},
    };
    for (const Case& c : cases) {
        RunResult r = preprocess(s, c.source);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "#error cpppc t.c:" + std::to_string(c.line) + " line too long\n");
        // Guards the substr below: if the output were shorter than expected, size() minus
        // c.out.size() would wrap around and substr would throw std::out_of_range.
        ASSERT_GE(r.out.size(), c.out.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.out.size()), c.out);
        // No 'w' or 'y' anywhere in the output shows that both the tail of the overlong line and
        // its continuation lines are dropped, not written later.
        EXPECT_EQ(r.out.find('w'), std::string::npos);
        EXPECT_EQ(r.out.find('y'), std::string::npos);
    }
}

// Once an expansion is too large, the rest of the line is left as written.
TEST(PreprocessLines, ExpansionStopsAtItsBound) {
    Scratch s;
    RunResult r = preprocess(s, "#define A " + repeat("A ", 2000) + "\n" + repeat("A ", 2000) + "\nq\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cpppc t.c:2 macro expansion too large\n");
    // Counts 'A' characters, each of which stands for one name written.
    size_t names = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), 'A'));
    EXPECT_LT(names, 1100000u);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "q\n");
}

// Chains of macros that each name the next one expand thousands of levels
// deep; past the bound the line stays as it is and the message names it.
TEST(PreprocessLines, DeepMacroChains) {
    // #define A0 42, then A1 to An each naming the one before (with
    // parameters: F1(v) to Fn(v), the argument passed down to F0(v))
    auto chain = [](int n, bool params) {
        // Without parameters, line i is "#define Ai A(i-1)". With them it is "#define Fi(v)
        // F(i-1)(v)", so the argument travels down the whole chain to F0.
        std::string p = params ? "(v)" : "";
        std::string text = params ? "#define F0(v) (v)\n" : "#define A0 42\n";
        std::string name = params ? "F" : "A";
        for (int i = 1; i <= n; ++i)
            text += "#define " + name + std::to_string(i) + p + " " + name + std::to_string(i - 1) + p + "\n";
        return text;
    };
    // Drops leading newlines so only the last line's text is compared. std::min keeps substr in
    // range: an output of only newlines makes find_first_not_of return npos, min turns that into
    // size(), and the result is empty.
    auto body = [](const RunResult& r) { return r.out.substr(std::min(r.out.size(), r.out.find_first_not_of('\n'))); };
    Scratch s;
    // Both 400 and 4000 levels expand fully, with no message.
    for (int n : {400, 4000}) {
        RunResult r = preprocess(s, chain(n, false) + "A" + std::to_string(n) + " x\n");
        EXPECT_EQ(r.err, "") << n;
        EXPECT_EQ(body(r), "42 x\n") << n;
    }
    // 3000 function-like levels pass 7 down to F0, which wraps it in parentheses.
    RunResult f = preprocess(s, chain(3000, true) + "F3000(7)\n");
    EXPECT_EQ(f.err, "");
    EXPECT_EQ(body(f), "(7)\n");
    // A4095 to A0: 4,096 levels, the most there are
    RunResult most = preprocess(s, chain(4095, false) + "A4095 x\n");
    // No message at the deepest level allowed.
    EXPECT_EQ(most.err, "");
    EXPECT_EQ(body(most), "42 x\n");
    RunResult over = preprocess(s, chain(4096, false) + "A4096 x\n");
    EXPECT_EQ(over.err, "#error cpppc t.c:4098 macro expansion nested deeper than 4096 levels\n");
    RunResult r = preprocess(s, chain(5000, false) + "A5000 x\ny\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cpppc t.c:5002 macro expansion nested deeper than 4096 levels\n");
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "y\n");
}

TEST(PreprocessLines, LineNumbersAcrossIncludes) {
    Scratch s;
    s.write("h.h", "#line 50\nh __LINE__\n");
    s.write("dir/x.h", "d\n");
    RunResult r = preprocess(s, "#line 10\n#include \"h.h\"\n__LINE__\n#include \"dir/x.h\"\ne\n", {"-cr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "#line 50 \"h.h\"\nh 50\n#line 11 \"t.c\"\n11\n#line 1 \"dir/x.h\"\nd\n#line 13 \"t.c\"\ne\n");
    // A name written with '\' is opened with '/' and keeps its spelling,
    // with the backslash doubled in the marker.
    r = preprocess(s, "#include \"dir\\x.h\"\n", {"-cr"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The marker is a C string, so the single backslash in the name is written as \\.
    EXPECT_EQ(r.out, "#line 1 \"dir\\\\x.h\"\nd\n");
}

// The message names the header and its last line, 2, not the file that includes it.
TEST(PreprocessLines, MissingEndifInHeader) {
    Scratch s;
    s.write("h.h", "#if 1\n#else\n");
    RunResult r = preprocess(s, "#include \"h.h\"\nx\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "#error cpppc h.h:2 missing #endif directive\n");
}

// A is 400 × 8 = 3200 characters, so "A A" expands to about 6400 on one source line. The first
// newline landing at index 2049 to 2099 shows the writer breaks a long expanded line there.
TEST(PreprocessLines, LongExpansionIsBroken) {
    Scratch s;
    std::string def = "#define A ";
    for (int i = 0; i < 400; ++i) def += "xxxxxxx ";
    RunResult r = preprocess(s, def + "\nA A\n");
    EXPECT_EQ(r.status, 0) << r.err;
    size_t first = r.out.find('\n');
    EXPECT_GE(first, 2049u);
    EXPECT_LT(first, 2100u);
}

// Layout: 0 is '"', 1-3 the month, 4 a blank, 5-6 the day, 7 a blank, 8-11 the year, 12 '"', 13 a
// blank, 14 '"', 15-16 the hour, 17 ':'. That totals 13 + 1 + 10 + 1 = 25 with the newline. A day
// below 10 starts with a blank, not '0'.
TEST(PreprocessLines, DateAndTime) {
    Scratch s;
    RunResult r = preprocess(s, "__DATE__ __TIME__\n");
    ASSERT_EQ(r.status, 0);
    // "Mmm dd yyyy" "hh:mm:ss"
    ASSERT_EQ(r.out.size(), 13u + 1 + 10 + 1) << r.out;
    EXPECT_EQ(r.out[0], '"');
    EXPECT_EQ(r.out[4], ' ');
    EXPECT_NE(r.out[5], '0');
    EXPECT_EQ(r.out[17], ':');
}

// In the default format, "1(8+10)" has 8 as the zero-based offset of the constant in "int a = "
// and 10 matching its ten digits. -ge writes the gcc form file:line:col with column 9, which is 8
// + 1. A message with no column takes column 1 in that form.
TEST(PreprocessLines, DiagnosticFormats) {
    Scratch s;
    // A column is known once the token stream converts a token.
    s.write("c.c", "int a = 5000000000;\nint b = 'x;\n");
    RunResult r = runcpppc({"-o", "c.i", "c.c"});
    EXPECT_EQ(r.err, "#error cpppc c.c:1(8+10) integer constant too large\n#error cpppc c.c:2 unbalanced '\n");
    r = runcpppc({"-ge", "-o", "c.i", "c.c"});
    EXPECT_EQ(r.err, "c.c:1:9: integer constant too large\nc.c:2:1: unbalanced '\n");
    // The same position in another file is not a repeat.
    s.write("d.h", "$\n");
    s.write("d.c", "$\n#include \"d.h\"\n");
    r = runcpppc({"-o", "d.i", "d.c"});
    EXPECT_EQ(r.err, "#error cpppc d.c:1(0) bad character $\n#error cpppc d.h:1(0) bad character $\n");
}

}  // namespace
}  // namespace cpppctest
