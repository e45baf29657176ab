// The loop rewrites seen in the lowered statement trees and in the written
// records: counted loops and their counts, full unrolling, induction
// temporaries, invariant assignments moved out of loops, while loops turned
// into for loops, and the cases where each must leave the loop alone
// because the rewrite would change what the program computes.
#include "harness.h"

namespace cpppctest {
namespace {

// One loop case: source code in which function f is checked, extra command-line options, texts
// that must appear in order in f's dump, and texts that must not appear anywhere in it.
struct LoopCase {
    std::string title;
    std::string source;  // function f is looked at
    std::vector<std::string> options;
    std::vector<std::string> present;  // lines of f's dump, in this order
    std::vector<std::string> absent;   // texts f's dump must not hold
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.title; }

class LoopRewrite : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopRewrite, Dump) {
    Scratch s;
    const LoopCase& c = GetParam();
    // The source is dumped with the case's options, and any error text fails the case before f's
    // tree is looked at.
    RunResult r = parsedump(s, c.source, c.options);
    ASSERT_EQ(r.err, "") << c.source;
    std::string tree = functiontext(r.out, "f");
    size_t at = 0;
    // Each search starts just past the previous match. So the present texts must occur in the
    // listed order, and a text listed twice must occur twice.
    for (const std::string& line : c.present) {
        size_t found = tree.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << line << "\n" << tree;
        at = found + line.size();
    }
    for (const std::string& text : c.absent) EXPECT_EQ(tree.find(text), std::string::npos) << text << "\n" << tree;
}

// In the cases below, an int element steps by 4 bytes and a short by 2. buf has 256 unsigned char
// elements, so a wrapping unsigned char index stays inside it.
const char* kArrays = "int a[10]; int g; unsigned char buf[256];\n";
// h has no body shown, so a loop that calls it cannot assume gp, sp or g stay unchanged.
const char* kChanging = "int *gp; short *sp; int g; int h(void);\n";

// Worked bounds for the cases where the base may change: i < 100 with int steps becomes temporary
// < 100 * 4 = 400. Counting i from 5 down to >= -5 starts at 20 and tests >= -20. With short and
// int in one loop, the 2-byte temporary is tested, 9 * 2 = 18. An unsigned 0x30000000 * 4 =
// 3221225472 still fits unsigned. A signed 0x20000000 * 4 = 0x80000000 does not fit int, so that
// test stays on i. A counted variable's final value is n > 0 ? n : 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopRewrite,
    testing::Values(
        LoopCase{"a counted loop inside keeps the loop around it uncounted, whatever later inner loops do",
                 std::string(kArrays) +
                     "int f(void) { int d, e, c; for (d = 0; d < 2; d++) { for (e = 0; e < 2; e++); "
                     "for (c = 0; c < 1; c++) a[d] = a[9]; } return d + e + c; }",
                 {},
                 {"\n    for flags 0x100\n", "\n          counted\n", "\n          counted flags 0x400\n"},
                 {}},
        LoopCase{"a while body that a goto enters stays though the test is 0",
                 "int f(int k) { int r = 1; if (k) goto l; while (0) { l: r = 5; break; } return r; }",
                 {},
                 {"while flags 0x041: 0:int", "label", ": (= int r:int 5:int)"},
                 {}},
        LoopCase{"a for body that a goto enters stays though the test is 0",
                 "int f(int k) { int r = 1, i = 0; if (k) goto m; for (i = 7; 0; i++) { m: r += 10; if (i > 3) break; } "
                 "return r * 100 + i; }",
                 {},
                 {"init: (= int i:int 7:int)", "test: 0:int", "incr: (+= int i:int 1:int)", "label",
                  ": (+= int r:int 10:int)"},
                 {}},
        LoopCase{"a test false on entry stays when a goto enters the body",
                 "int f(int k) { int r = 2, i = 0; if (k) goto n; for (i = 5; i < 3; i++) { n: r += 1; } "
                 "return r * 100 + i; }",
                 {},
                 {"test: (< int i:int 3:int)", "label", ": (+= int r:int 1:int)"},
                 {}},
        LoopCase{"a count below one leaves only the initialization",
                 "int f(void) { int i, s = 0; for (i = 5; i < 3; i++) s += i; return s + i; }",
                 {},
                 {"expr: (= int i:int 5:int)\n    return"},
                 {"counted", "for"}},
        LoopCase{"a signed bound is the count as it stands: the generator's entry test skips one of none or less",
                 std::string(kArrays) + "void f(int n) { int i; for (i = 0; i < n; i += 1) a[i] = 0; }",
                 {},
                 {"counted", "init: (= ptr(int) .itmp_1.:ptr(int) &a:ptr(int))", "test: n:int",
                  "incr: (+= ptr(int) .itmp_1.:ptr(int) 4:int)", "expr: (= int (ind int .itmp_1.:ptr(int)) 0:int)"},
                 {"i:int", "?:"}},
        LoopCase{"an index of the variable plus a constant on an invariant base: one temporary from the offset element",
                 "void f(short *p, int n) { int i; for (i = 0; i < n; i++) p[i + 1] = 0; }",
                 {},
                 {"init: (= ptr(short) .itmp_1.:ptr(short) (+ ptr(short) p:ptr(short) 2:int))",
                  "incr: (+= ptr(short) .itmp_1.:ptr(short) 2:int)", "expr: (= short (ind short .itmp_1.:ptr(short)) 0:int)"},
                 {"i:int"}},
        LoopCase{"elements i and i + 1 through one pointer share a temporary; the second is temporary + 4",
                 "void f(int *p, int n) { int i; for (i = 0; i < n; i++) p[i] = p[i + 1]; }",
                 {},
                 {"init: (= ptr(int) .itmp_1.:ptr(int) (+ ptr(int) p:ptr(int) 0:int))",
                  "incr: (+= ptr(int) .itmp_1.:ptr(int) 4:int)",
                  "expr: (= int (ind int .itmp_1.:ptr(int)) (ind int (+ ptr(int) .itmp_1.:ptr(int) 4:int)))"},
                 {"i:int", ".itmp_2."}},
        LoopCase{"an index of the variable plus an invariant starts at the invariant's element",
                 std::string(kArrays) + "int f(int n, int k) { int i, s = 0; for (i = 0; i < n; i++) s += a[i + k]; return s; }",
                 {},
                 {"init: (= ptr(int) .itmp_1.:ptr(int) (+ ptr(int) &a:ptr(int) (<< int k:int 2:int)))",
                  "incr: (+= ptr(int) .itmp_1.:ptr(int) 4:int)", "expr: (+= int s:int (ind int .itmp_1.:ptr(int)))"},
                 {"i:int"}},
        LoopCase{"the final value of a variable counted up to a signed bound is the bound only when positive",
                 std::string(kArrays) + "int f(int n) { int i; for (i = 0; i < n; i++) a[i] = 0; return i; }",
                 {},
                 {"counted", "test: n:int", "(= int i:int (?: int (> int n:int 0:int) n:int 0:int))"},
                 {}},
        LoopCase{"an unsigned bound is the count as it stands",
                 std::string(kArrays) + "void f(unsigned n) { unsigned i; for (i = 0; i < n; i++) a[i] = 0; }",
                 {},
                 {"counted", "test: n:uint"},
                 {"?:"}},
        LoopCase{"-sr: counted, but the address is computed from the variable",
                 std::string(kArrays) + "void f(int n) { int i; for (i = 0; i < n; i++) a[i] = 0; }",
                 {"-sr"},
                 {"counted", "init: (= int i:int 0:int)", "incr: (+= int i:int 1:int)",
                  "(ind int (+ ptr(int) &a:ptr(int) (<< int i:int 2:int)))"},
                 {".itmp_"}},
        LoopCase{"counting down to zero counts with the variable, after its start ran once",
                 "unsigned h(void);\nint f(void) { unsigned i; int s = 0; for (i = h(); i != 0; i--) s += 2; return s; }",
                 {},
                 {"counted", "init: (= uint i:uint (call uint &h:ptr(fn(uint))))", "test: i:uint"},
                 {}},
        LoopCase{"a signed variable counting down from a negative start is left alone",
                 "int f(int m) { int j, s = 0; for (j = m; j != 0; j -= 1) { s += 2; if (j < 0) break; } return s; }",
                 {},
                 {"for"},
                 {"counted"}},
        // a counted loop that steps the variable without reading it: the
        // count (from 0) is its final value, stored behind the loop
        LoopCase{"read after the loop: the variable takes its final value behind the loop",
                 std::string(kArrays) + "int f(int n) { int i; for (i = 0; i < n; i++) a[i] = 0; return i; }",
                 {},
                 {"init: (= ptr(int) .itmp_1.:ptr(int) &a:ptr(int))", "incr: (+= ptr(int) .itmp_1.:ptr(int) 4:int)",
                  "expr: (= int i:int (?: int (> int n:int 0:int) n:int 0:int))", "return flags 0x008: i:int"},
                 {"(= int i:int 0:int)", "(+= int i:int 1:int)"}},
        LoopCase{"read by an enclosing loop before this one: the final value behind the loop",
                 std::string(kArrays) +
                     "int f(int n) { int i, j, s = 0; for (j = 0; j < n; j++) { s += i; for (i = 0; i < 8; i++) a[i] = j; } return s; }",
                 {},
                 {"counted", "expr: (= int i:int 8:int)"},
                 {"(+= int i:int 1:int)"}},
        LoopCase{"read in its own body: the variable keeps its start and step",
                 std::string(kArrays) + "int f(int n) { int i, s = 0; for (i = 0; i < n; i++) s += i; return s + i; }",
                 {},
                 {"(= int i:int 0:int)", "(+= int i:int 1:int)"},
                 {"(= int i:int (?:"}},
        LoopCase{"left by a break: the variable keeps its start and step",
                 std::string(kArrays) +
                     "int f(int n) { int i; for (i = 0; i < n; i++) { if (a[i]) break; a[i] = 1; } return i; }",
                 {},
                 {"(= int i:int 0:int)", "(+= int i:int 1:int)"},
                 {}},
        LoopCase{"a global loop variable is neither counted nor reduced",
                 std::string(kArrays) + "void f(void) { for (g = 0; g < 10; g++) a[g] = 0; }",
                 {},
                 {"for", "init: (= int g:int 0:int)", "(<< int g:int 2:int)"},
                 {"counted", ".itmp_"}},
        LoopCase{"a char variable that wraps is not reduced",
                 std::string(kArrays) + "void f(void) { unsigned char i; for (i = 250; i != 10; i++) buf[i] = 0; }",
                 {},
                 {"for", "(+ ptr(uchar) &buf:ptr(uchar)"},
                 {".itmp_", "counted"}},
        LoopCase{"elements i and i + 1 share one temporary",
                 std::string(kArrays) + "int f(void) { int i, s = 0; for (i = 0; i < 9; i++) s += a[i] * a[i + 1]; return s; }",
                 {},
                 {"(* int (ind int .itmp_1.:ptr(int)) (ind int (+ ptr(int) .itmp_1.:ptr(int) 4:int)))"},
                 {".itmp_2."}},
        LoopCase{"while after an assignment becomes a for loop",
                 std::string(kArrays) + "int f(void) { int x; x = 0; while (x < 10) { a[x] = x; x += 1; } return x; }",
                 {},
                 {"counted", "init: (, ptr(int) (= int x:int 0:int)", "incr: (, ptr(int) (+= int x:int 1:int)"},
                 {"while"}},
        LoopCase{"a continue keeps the while loop",
                 std::string(kArrays) +
                     "int f(void) { int x; x = 0; while (x < 10) { if (a[x]) continue; a[x] = 1; x += 1; } return x; }",
                 {},
                 {"while"},
                 {"counted"}},
        LoopCase{"a while loop that a goto reaches stays",
                 std::string(kArrays) +
                     "int f(void) { int x; x = 0;\nL: while (x < 10) { a[x] = x; x += 1; } if (a[1] < 5) { a[1] = 9; goto L; } return x; }",
                 {},
                 {"while"},
                 {"counted"}},
        LoopCase{"an invariant assignment leaves a do loop",
                 "int f(int n) { int k, s = 0; do { k = n * 2; s += k; } while (s < 100); return s; }",
                 {},
                 {"compound\n      expr: (= int k:int (<< int n:int 1:int))\n      do"},
                 {}},
        LoopCase{"a read through a pointer the loop stores through stays",
                 "int f(int *q) { int k, s = 0; do { k = *q; *q = k + 1; s += k; } while (s < 100); return s; }",
                 {},
                 {"do", "body\n", "expr: (= int k:int (ind int q:ptr(int)))"},
                 {}},
        LoopCase{"a base the loop may change: its index is stepped and the test moves onto it",
                 std::string(kChanging) + "void f(void) { int i; for (i = 0; i < 100; i++) gp[i] = h(); }",
                 {},
                 {"init: (= int .itmp_1.:int 0:int)", "test: (< int .itmp_1.:int 400:int)",
                  "incr: (+= int .itmp_1.:int 4:int)", "(ind int (+ ptr(int) gp:ptr(int) .itmp_1.:int))"},
                 {"i:int"}},
        LoopCase{"counting down past zero: the bound scales with its sign",
                 std::string(kChanging) + "void f(void) { int i; for (i = 5; i >= -5; i--) gp[i] = h(); }",
                 {},
                 {"init: (= int .itmp_1.:int 20:int)", "test: (>= int .itmp_1.:int -20:int)",
                  "incr: (-= int .itmp_1.:int 4:int)"},
                 {"i:int"}},
        LoopCase{"the smallest step is tested with its own temporary",
                 std::string(kChanging) + "void f(void) { int i; for (i = 0; i < 9; i++) { sp[i] = 0; gp[i] = h(); } }",
                 {},
                 {"init: (, int (= int .itmp_1.:int 0:int) (= int .itmp_2.:int 0:int))",
                  "test: (< int .itmp_1.:int 18:int)",
                  "incr: (, int (+= int .itmp_1.:int 2:int) (+= int .itmp_2.:int 4:int))"},
                 {"i:int"}},
        LoopCase{"an unsigned bound scales past the signed range",
                 std::string(kChanging) +
                     "void f(void) { unsigned u; for (u = 0; u < 0x30000000u; u++) { gp[u] = h(); if (g) break; } }",
                 {},
                 {"test: (< int .itmp_1.:uint 3221225472:uint)"},
                 {"u:uint"}},
        LoopCase{"a scaled bound that does not fit keeps the test on the variable",
                 std::string(kChanging) +
                     "void f(void) { int i; for (i = 0; i < 0x20000000; i++) { gp[i] = h(); if (g) break; } }",
                 {},
                 {"test: (< int i:int 536870912:int)", "incr: (, int (+= int i:int 1:int) (+= int .itmp_1.:int 4:int))"},
                 {}},
        LoopCase{"a variable read after its loop keeps the test",
                 std::string(kChanging) + "int f(void) { int i; for (i = 0; i < 100; i++) gp[i] = h(); return i; }",
                 {},
                 {"test: (< int i:int 100:int)"},
                 {}},
        LoopCase{"a global read stays in a loop that calls",
                 "int h(void);\nint g;\nint f(void) { int i, k, s = 0; for (i = 0; i < 5; i++) { k = g; s += k + h(); } return s; }",
                 {},
                 {"init: (= int i:int 0:int)\n", "body\n", "expr: (= int k:int g:int)"},
                 {}},
        LoopCase{"an invariant assignment moves into a for loop's initialization",
                 "int f(int n) { int i, k, s = 0; for (i = 0; i < 10; i++) { k = n * 3; s += k + i; } return s; }",
                 {},
                 {"init: (, int (= int i:int 0:int) (= int k:int (* int n:int 3:int)))"},
                 {}}));

// Fully unrolled loops in the written records.
std::string irtext(const Scratch& s, const std::string& source, std::vector<std::string> options = {}) {
    // The caller's options come first, then "-o t.ir t.c". The output is read back, decoded and
    // printed as text for searching.
    s.write("t.c", source);
    options.insert(options.end(), {"-o", "t.ir", "t.c"});
    RunResult r = runcpppc(options);
    // EXPECT rather than ASSERT, so a failed run still returns whatever text t.ir yields for the
    // message.
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in("t.ir", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ir::printtext(ir::decodefile(bytes));
}

// Counts overlapping matches, because each search resumes one character past the previous start.
// For example, "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Unroll, FourCopiesThenTheFinalValue) {
    Scratch s;
    std::string body = "int a[8];\nint f(void) { int i, s = 0; for (i = 0; i < 4; i++) s += a[i]; return s + i; }\n";
    std::string text = irtext(s, "#pragma unroll 100\n" + body);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(count(text, "(<< int (leaf int [0] " + std::to_string(k) + " 0 0) (leaf int [0] 2 0 0))"), 1u) << text;
    EXPECT_EQ(count(text, "194 "), 0u) << text;
    // After the last copy, the constant 4 must follow: i's value once the loop is done.
    size_t last = text.find("(leaf int [0] 3 0 0) (leaf int [0] 2 0 0)");
    size_t final = text.find("(leaf int [0] 4 0 0))", last);
    EXPECT_NE(final, std::string::npos) << text;
    // without the pragma: a counted loop of four
    text = irtext(s, body);
    EXPECT_EQ(count(text, "194 "), 2u) << text;
    EXPECT_NE(text.find("1 (leaf int [0] 4 0 0)"), std::string::npos) << text;
}

TEST(Unroll, OtherInitializersRunOnceBeforeTheCopies) {
    Scratch s;
    std::string text = irtext(s, "#pragma unroll 100\nint a[8];\n"
                                 "int f(void) { int i, j, s = 0; for (j = 7, i = 0; i < 3; i++) s += j * a[i]; return s + j; }\n");
    // The other initializer, j = 7, appears once, so it is not copied into each of the three
    // bodies.
    EXPECT_EQ(count(text, "(leaf int [0] 7 0 0)"), 1u) << text;  // j = 7, once
    EXPECT_EQ(count(text, "194 "), 0u) << text;
    // a loop that exceeds the limit is counted, not unrolled
    text = irtext(s, "#pragma unroll 5\nint a[8];\nint f(void) { int i, s = 0; for (i = 0; i < 8; i++) s += a[i]; return s; }\n");
    EXPECT_EQ(count(text, "194 "), 2u) << text;
}

// -l: the source ranges of statements and of the parts of loops.
TEST(SourceRanges, StatementsAndLoopParts) {
    Scratch s;
    std::string text = irtext(s,
                              "int g(int);\nint f(int n) {\n  int i, s;\n  for (i = 0; i < n; i++) s += g(i);\n"
                              "  do s--; while (s > 9);\n  return s;\n}\n",
                              {"-l"});
    // the initialization, the body statement, the step, the test
    for (const char* range : {"188 4 2 4 12\n150 (=", "188 4 26 4 35\n150 (+=", "188 4 20 4 35\n150 (+=",
                              "188 4 13 4 19\n141 "})
        EXPECT_NE(text.find(range), std::string::npos) << range << "\n" << text;
    // the do loop's test from its while, and the return statement
    EXPECT_NE(text.find("188 5 16 5 23\n136 "), std::string::npos) << text;
    EXPECT_NE(text.find("188 6 2 6 10\n150 "), std::string::npos) << text;
    // Without -l the written records hold no "188 " text at all.
    EXPECT_EQ(irtext(s, "int f(int n) { return n; }\n").find("188 "), std::string::npos);
}

}  // namespace
}  // namespace cpppctest
