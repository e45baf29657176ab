// Source-level debugging of programs built with qvbuild +debug, through vek
// in batch mode as a user drives it: every value shown must be the
// program's, every breakpoint that is set must stop, and the program's end
// is no error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "vekc.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/session/session.h"

namespace {

using vekc::DebugTest;

using vekc::has;
using vekc::options;

// ---- arguments at every address of a function

struct ArgCase {
    const char* name;
    const char* source;
    const char* function;
    const char* frame;                          // its stack line
    std::vector<std::pair<const char*, const char*>> values;  // x name -> value
};

const char* const kRegisterArgs =
    "int total;\n"
    "int addsq(int a, int b){ int r = a*a + b*b; return r; }\n"
    "int twice(int v){ return addsq(v, v+1) * 2; }\n"
    "int main(void){ total = twice(3); return total; }\n";

// a and b have their address taken: they live in the caller-made slots
const char* const kFrameArgs =
    "int total;\n"
    "int get(int *p){ return *p; }\n"
    "int addsq(int a, int b){ int r = get(&a)*a + get(&b)*b; return r; }\n"
    "int twice(int v){ return addsq(v, v+1) * 2; }\n"
    "int main(void){ total = twice(3); return total; }\n";

// the ninth and tenth arguments come on the stack; j is used often enough
// to be loaded into a register
const char* const kStackArgs =
    "int total;\n"
    "int sum10(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)\n"
    "{\n"
    "    int s = a + b + c + d + e + f + g + h;\n"
    "    s = s * j + j * j + i;\n"
    "    return s + j;\n"
    "}\n"
    "int main(void){ total = sum10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10); return total; }\n";

// the same arguments, of which the body names neither stack one: both lie
// above the register-parameter area all the same
const char* const kUnnamedStackArgs =
    "int total;\n"
    "int sum10(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)\n"
    "{\n"
    "    int s = a + b + c + d + e + f + g + h;\n"
    "    return s;\n"
    "}\n"
    "int main(void){ total = sum10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10); return total; }\n";

// a function on one line whose body never names b: b comes in r4, which
// its breakpoint (before the frame is set up) reads
const char* const kOneLine =
    "int total;\n"
    "int one(int a, int b) { return a * 3; }\n"
    "int main(void){ total = one(32, 5); return total; }\n";

const ArgCase kArgCases[] = {
    {"register_args", kRegisterArgs, "addsq", "addsq(a=3,b=4)", {{"a", "3"}, {"b", "4"}}},
    {"register_arg_of_caller", kRegisterArgs, "twice", "twice(v=3)", {{"v", "3"}}},
    {"frame_args", kFrameArgs, "addsq", "addsq(a=3,b=4)", {{"a", "3"}, {"b", "4"}}},
    {"stack_args", kStackArgs, "sum10", "sum10(a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8,i=9,j=10)",
     {{"a", "1"}, {"h", "8"}, {"i", "9"}, {"j", "10"}}},
    {"unnamed_stack_args", kUnnamedStackArgs, "sum10", "sum10(a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8,i=9,j=10)",
     {{"h", "8"}, {"i", "9"}, {"j", "10"}}},
    {"one_line", kOneLine, "one", "one(a=32,b=5)", {{"a", "32"}, {"b", "5"}}},
};

struct ArgParam {
    const ArgCase* c;
    bool optimized;
};

std::vector<ArgParam> argparams() {
    std::vector<ArgParam> out;
    for (const ArgCase& c : kArgCases)
        for (bool o : {false, true}) out.push_back({&c, o});
    return out;
}

class EveryAddress : public DebugTest, public ::testing::WithParamInterface<ArgParam> {};

// From the function's entry, one instruction at a time until it has
// returned: wherever the stack names the function, its arguments, and the
// values of its parameters, are those of the call.
TEST_P(EveryAddress, ArgumentsKeepTheirValues) {
    const ArgCase& c = *GetParam().c;
    std::vector<std::string> opts;
    if (GetParam().optimized) opts.push_back("-O");
    const std::string object = build("p", c.source, opts);
    ASSERT_FALSE(object.empty());
    std::string cmds = std::string("break ") + c.function + "()\ngo\n";
    for (int i = 0; i < 60; ++i) {
        cmds += "mess \"@@ %x\\n\" $pc\nstack\n";
        for (const auto& [name, value] : c.values) cmds += std::string("x ") + name + "\n";
        cmds += "istep\n";
    }
    cmds += "quit\n";
    const vekc::Result r = vek(object, cmds);
    std::vector<std::string> out = vekc::lines(r.out);
    int inside = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].rfind("@@ ", 0) != 0 || i + 1 >= out.size()) continue;
        const std::string& top = out[i + 1];
        if (top.rfind(std::string(c.function) + "(", 0) != 0) continue;
        ++inside;
        EXPECT_EQ(top, c.frame) << "at pc " << out[i].substr(3);
        size_t k = i + 2;
        while (k < out.size() && !out[k].empty() && out[k][0] != ' ') ++k;  // the callers' lines
        for (const auto& [name, value] : c.values) {
            const std::string want = std::string("    ") + name + " = " + value;
            EXPECT_TRUE(k < out.size() && out[k] == want)
                << "at pc " << out[i].substr(3) << ": want \"" << want << "\", got \""
                << (k < out.size() ? out[k] : "") << "\"";
            ++k;
        }
    }
    EXPECT_GT(inside, 2) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(Functions, EveryAddress, ::testing::ValuesIn(argparams()),
                         [](const ::testing::TestParamInfo<ArgParam>& i) {
                             return std::string(i.param.c->name) + (i.param.optimized ? "_optimized" : "_plain");
                         });

// ---- the callers' frames

// Each call of a recursion keeps its argument in the same register: the
// callers' values are where the calls inside them saved it.
const char* const kFact =
    "int fact(int n)\n"
    "{\n"
    "    int r = 1;\n"
    "    if (n > 1)\n"
    "        r = n * fact(n - 1);\n"
    "    return r;\n"
    "}\n"
    "int main(void){ return fact(4); }\n";

TEST_F(DebugTest, CallersShowTheirOwnArguments) {
    const char* const source = kFact;
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r = vek(object, "break /C:4 p.c:2\ngo\nstack\nmove /u\nx n, r\nquit\n");
        EXPECT_TRUE(has(r.out, "fact(n=1)\nfact(n=2)\nfact(n=3)\nfact(n=4)\nmain()\n    n = 2\n    r = 1\n"))
            << r.out << r.err;
    }
}

// At a function's entry stop a float argument is still what its caller
// passed: a double (a register pair, or 8 bytes of the stack), narrowed
// by the prologue; with -f (single precision) a float. What the entry
// shows and what a write there stores are the argument's value either way.
TEST_F(DebugTest, AFloatArgumentAtTheEntryIsTheValueItsCallerPassed) {
    const char* const source =
        "float k9;\n"
        "float mix(float f, int a2, int a3, int a4, int a5, int a6, int a7, float f8, float f9)\n"
        "{\n"
        "    k9 = f9;\n"
        "    return f * a2 + f8 + (float)(a3 + a4 + a5 + a6 + a7);\n"
        "}\n"
        "int main(void) { return (int)mix(1.5f, 2, 3, 4, 5, 6, 7, 2.25f, -0.75f) + (int)(k9 * 4); }\n";
    for (const char* opt : {"", "-O", "-p-f"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", source, options(opt));
        ASSERT_FALSE(object.empty());
        // 3 + 2.25 + 25 = 30.25, and k9 * 4 = -3; with f written as 2.5 and
        // f9 as -1.25 at the entry: 5 + 2.25 + 25 = 32.25 and -5
        const vekc::Result r = vek(object,
                                   "break /E mix()\ngo\nstack\nx f, f8, f9\nu f = 2.5\nu f9 = -1.25\n"
                                   "x f, f9\nstep\nx f, f9\ngo\nquit\n");
        EXPECT_TRUE(has(r.out, "mix(f=1.5,a2=2,a3=3,a4=4,a5=5,a6=6,a7=7,f8=2.25,f9=-0.75)\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "    f = 1.5\n    f8 = 2.25\n    f9 = -0.75\n")) << r.out;
        EXPECT_TRUE(has(r.out, "    f = 2.5\n    f9 = -1.25\n    f = 2.5\n    f9 = -1.25\n")) << r.out;
        EXPECT_TRUE(has(r.out, "main returned 27")) << r.out;
    }
}

// One instruction at a time through the whole recursion: while each call
// returns (its epilogue restores the registers its caller keeps n in) the
// stack is always the deepest one less its innermost calls, with the
// arguments of the calls.
TEST_F(DebugTest, ReturnsOfARecursionKeepTheCallers) {
    const std::string deepest = "fact(n=1)\nfact(n=2)\nfact(n=3)\nfact(n=4)\nmain()\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", kFact, options(opt));
        ASSERT_FALSE(object.empty());
        std::string cmds = "break main()\ngo\n";
        for (int i = 0; i < 160; ++i) cmds += "mess \"@@ %x\\n\" $pc\nstack\nistep\n";
        const vekc::Result r = vek(object, cmds + "quit\n");
        EXPECT_EQ(r.err, "");
        std::istringstream in(r.out);
        std::string line, pc, stack;
        int inside = 0;
        auto check = [&] {
            if (pc.empty()) return;
            if (stack.rfind("fact(", 0) == 0) ++inside;
            EXPECT_TRUE(deepest.size() >= stack.size() && deepest.compare(deepest.size() - stack.size(), stack.size(), stack) == 0)
                << "at pc " << pc << ":\n" << stack;
        };
        while (std::getline(in, line)) {
            if (line.rfind("@@ ", 0) == 0) {
                check();
                pc = line.substr(3), stack.clear();
            } else if (!pc.empty() && line.rfind("*****", 0) != 0 && line.rfind("program ended", 0) != 0) {
                stack += line + "\n";
            }
        }
        check();
        EXPECT_GT(inside, 60) << r.out;
        EXPECT_TRUE(has(r.out, "program ended, main returned 24\n")) << r.out;
    }
}

// n lives in r31 from the prologue on; the test of n branches past the
// frame record, so an outer call has passed no record of its frame's end.
// Each outer frame's n is where the call inside it saved r31, and is written
// there: the write changes what that call computes when r31 comes back.
const char* const kMemoFib =
    "int memo[16];\n"
    "int fib(int n){ int a, b;\n"
    "  if (n < 2) return n;\n"
    "  a = fib(n - 1);\n"
    "  b = fib(n - 2);\n"
    "  memo[n] = a + b;\n"
    "  return a + b; }\n"
    "int main(void){ return fib(10); }\n";

TEST_F(DebugTest, OuterFramesReadTheirRegistersWhereTheirCalleesSavedThem) {
    struct Case {
        const char* commands;
        const char* shown;
    } const cases[] = {
        {"break /E fib()\ngo\ngo\nstack\ngo\nstack\n",
         "fib(n=9)\nfib(n=10)\nmain()\n***** breakpoint p.c fib():2\nfib(n=8)\nfib(n=9)\nfib(n=10)\nmain()\n"},
        {"break /C:3 p.c:4\ngo\nstack\nmove /u\nx n\nmove /u\nx n, memo[2]\n",
         "fib(n=8)\nfib(n=9)\nfib(n=10)\nmain()\n    n = 9\n    n = 10\n    memo[2] = 0\n"},
        // fib(9) with n = 3: a = fib(8) = 21, b = fib(1) = 1; fib(10) = 22 + 21
        {"break /C:3 p.c:4\ngo\nmove /u\nu n = 3\nmove /d\nx n\nstack\ndelete *\ngo\n",
         "    int n = 9 => 3\n    n = 8\nfib(n=8)\nfib(n=3)\nfib(n=10)\nmain()\nprogram ended, main returned 43\n"},
    };
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", kMemoFib, options(opt));
        ASSERT_FALSE(object.empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.commands);
            const vekc::Result r = vek(object, std::string(c.commands) + "quit\n");
            EXPECT_TRUE(has(r.out, c.shown)) << r.out << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
}

// A callee whose frame is too large for the short stack adjustment (its
// prologue's "addi r1,r1,0xfffff68c" shows the size in hex): the caller's
// register variables are still read where the callee saved them.
const char* const kLargeFrame =
    "int g;\n"
    "int id(int v){ return v; }\n"
    "int large(int v){ int a = v + 1, b = v + 2; int arr[600];\n"
    "  arr[v & 7] = id(a);\n"
    "  return arr[v & 7] + a + b; }\n"
    "int main(void){ int w = g + 5, z = g + 7;\n"
    "  g = large(w);\n"
    "  return g + w + z; }\n";

TEST_F(DebugTest, OuterFramesReadTheirRegistersBelowALargeFrame) {
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", kLargeFrame, *opt ? std::vector<std::string>{opt} : std::vector<std::string>{});
        ASSERT_FALSE(object.empty());
        const vekc::Result r = vek(object, "break p.c:4\ngo\nmove /u\nx w, z\nbreak /E id()\ngo\nstack\n"
                                           "move /u\nx a, b\nmove /u\nx w, z\nquit\n");
        EXPECT_TRUE(has(r.out, "***** breakpoint p.c:4\n    w = 5\n    z = 7\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "id(v=6)\nlarge(v=5)\nmain()\n    a = 6\n    b = 7\n    w = 5\n    z = 7\n"))
            << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// A double in a register pair of main, whose callee saves the second
// register of the pair and not the first (it saves from that one up) and
// uses it: each word is read and written where it is, the first in its
// register, the second where the callee saved it.
const char* const kSplitPair =
    "int id(int v) { return v; }\n"
    "int callee(int a)\n"
    "{\n"
    "    int x0 = a + 1;\n"
    "    a = id(a);\n"
    "    return a + x0;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    double d = 0.3;\n"
    "    int k = 5;\n"
    "    k = callee(k);\n"
    "    d = d * k;\n"
    "    return (int)d;\n"
    "}\n";

TEST_F(DebugTest, OuterFramesReadEachRegisterOfAPairWhereItIs) {
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", kSplitPair, options(opt));
        ASSERT_FALSE(object.empty());
        // 0.1 written in main's frame, then multiplied by 11 when the
        // callee has returned
        const vekc::Result r = vek(object, "break p.c:5\ngo\nstack\nmove /u\nx d\nu d = 0.1\nx d\n"
                                           "delete *\nbreak p.c:14\ngo\nx d, k\nquit\n");
        EXPECT_TRUE(has(r.out, "***** breakpoint p.c:5\ncallee(a=5)\nmain()\n    d = 0.3\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "    d = 0.1\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "    d = 1.1\n    k = 11\n")) << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// A leaf without a frame whose returns the optimizer has copied into its
// body passes no exit record: once it has returned its frame goes, and its
// caller's locals are there again.
const char* const kLeafInALoop =
    "int digits[6] = {'a', '1', 'b', '2', '3', 0};\n"
    "int isdig(int c){ return c >= '0' && c <= '9'; }\n"
    "int other(int c){ return c + 1; }\n"
    "int count(const int *s){ int k, n = 0, m = 0;\n"
    "  for (k = 0; s[k]; k++)\n"
    "    if (isdig(s[k]))\n"
    "      n = n + 1;\n"
    "    else\n"
    "      m = other(m);\n"
    "  return n * 10 + m; }\n"
    "int main(void){ return count(digits); }\n";

TEST_F(DebugTest, ALeafThatReturnedLeavesTheCallChain) {
    struct Case {
        const char* commands;
        const char* stack;  // up to the caller's argument
        const char* then;
    } const cases[] = {
        {"break p.c:10\ngo\nstack\nx k, n, m\n", "count(s=0x", ")\nmain()\n    k = 5\n    n = 3\n    m = 2\n"},
        // the leaf's frame is no caller of the next call
        {"break other()\ngo\nstack\n", "other(c=0)\ncount(s=0x", ")\nmain()\n"},
        {"break /C:2 p.c:7\ngo\nstack\nx n\n", "count(s=0x", ")\nmain()\n    n = 1\n"},
    };
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", kLeafInALoop, options(opt));
        ASSERT_FALSE(object.empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.commands);
            const vekc::Result r = vek(object, std::string(c.commands) + "quit\n");
            const size_t hit = r.out.find("*****");
            ASSERT_NE(hit, std::string::npos) << r.out << r.err;
            const size_t at = r.out.find('\n', hit) + 1;
            EXPECT_EQ(r.out.compare(at, std::strlen(c.stack), c.stack), 0) << r.out;
            EXPECT_TRUE(has(r.out.substr(at), c.then)) << r.out << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
}

// One instruction at a time through the loop: the leaf is on the chain
// exactly while the pc is in its code (isdig lies before other).
TEST_F(DebugTest, ALeafIsOnTheChainWhileThePcIsInIt) {
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", kLeafInALoop, options(opt));
        ASSERT_FALSE(object.empty());
        std::string cmds = "mess \"@@ %x %x\\n\" _isdig _other\nbreak count()\ngo\n";
        for (int i = 0; i < 150; ++i) cmds += "mess \"@@ %x\\n\" $pc\nstack\nistep\n";
        const vekc::Result r = vek(object, cmds + "quit\n");
        EXPECT_EQ(r.err, "");
        std::istringstream in(r.out);
        uint32_t first = 0, last = 0, pc = 0;
        int inside = 0;
        bool top = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("@@ ", 0) == 0) {
                std::istringstream words(line.substr(3));
                if (!first) {
                    words >> std::hex >> first >> last;
                    continue;
                }
                words >> std::hex >> pc;
                top = true;
                continue;
            }
            if (!top) continue;
            top = false;
            const bool leaf = line.rfind("isdig(", 0) == 0;
            inside += leaf;
            EXPECT_EQ(leaf, pc >= first && pc < last) << "at pc " << std::hex << pc << ": " << line;
        }
        EXPECT_GT(inside, 10) << r.out;
    }
}

// ---- what '&' may take

const char* const kLines =
    "int total;\n"
    "int addsq(int a, int b)\n"
    "{\n"
    "    int r = a*a + b*b;\n"
    "    return r;\n"
    "}\n"
    "int main(void){ total = addsq(3, 4); return total; }\n";

TEST_F(DebugTest, AddressOfARegisterVariableIsRefused) {
    const std::string object = build("p", kLines);
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "break p.c:5\ngo\nx r\nx &r\nx &a\nx &total\nquit\n");
    EXPECT_TRUE(has(r.out, "    r = 25\n")) << r.out << r.err;
    EXPECT_FALSE(has(r.out, "&r =")) << r.out;
    EXPECT_TRUE(has(r.err, "not an addressable variable: &r\n")) << r.err;
    EXPECT_TRUE(has(r.err, "not an addressable variable: &a\n")) << r.err;
    EXPECT_TRUE(has(r.out, "    &total = 0x")) << r.out;
}

// ---- variables of inner blocks, returns and switches of one statement

// x in a block that hides the function's own x: the block's, also for
// updat; after the block the function's again.
TEST_F(DebugTest, ABlockVariableHidesTheOuterOneForReadingAndWriting) {
    const char* const source =
        "int out;\n"
        "int f(int n)\n"
        "{\n"
        "    int x = 1;\n"
        "    if (n > 0) {\n"
        "        int x = 50;\n"
        "        x = x + n;\n"
        "        out = x;\n"
        "    }\n"
        "    return x;\n"
        "}\n"
        "int main(void) { return f(2) + out; }\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r = vek(object, "break t.c:8\ngo\nx x\nu x = 7\nstep\nstep\nx x\ngo\nquit\n");
        EXPECT_TRUE(has(r.out, "    x = 52\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "    x = 1\n")) << "after the block\n" << r.out << r.err;
        EXPECT_TRUE(has(r.out, "main returned 8\n")) << r.out << r.err;
    }
}

// A block's extern of a file static is the file's object: one object, which
// the function and the file see and write alike.
TEST_F(DebugTest, ABlockExternOfAFileStaticIsTheFilesObject) {
    const char* const source =
        "static int g;\n"
        "int f(int n)\n"
        "{\n"
        "    extern int g;\n"
        "    g = g + n;\n"
        "    return g;\n"
        "}\n"
        "static int g = 5;\n"
        "int main(void) { int a = f(2); return a * 100 + g; }\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r = vek(object, "break t.c:6\ngo\nx g\nu g = 40\nx g\ngo\nquit\n");
        EXPECT_TRUE(has(r.out, "    g = 7\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "    g = 40\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "main returned 4040\n")) << r.out << r.err;
    }
}

// A function declared by a prototype earlier in its file (static or
// extern) starts at the declarator that has its body: a step into it ends
// at its '{', and no instruction is listed under the prototypes.
TEST_F(DebugTest, AStepIntoAFunctionWithAPrototypeEndsAtItsBrace) {
    const char* const source =
        "int g;\n"
        "static int twice(int v);\n"
        "extern int half(int v);\n"
        "int main(void)\n"
        "{\n"
        "    g = twice(3);\n"        // 6
        "    g = half(g);\n"         // 7
        "    return g;\n"
        "}\n"
        "static int twice(int v)\n"  // 10
        "{\n"                        // 11
        "    return v + v;\n"
        "}\n"
        "int half(int v)\n"          // 14
        "{\n"                        // 15
        "    return v / 2;\n"
        "}\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r = vek(object,
                                   "break t.c:6\ngo\nbreak t.c:11\nbreak t.c:15\nmess \"@@\\n\"\nstep\n"
                                   "break t.c:7\ngo\nmess \"@@\\n\"\nstep\nmess \"--\\n\"\nprint /a t.c:1:4\nquit\n");
        EXPECT_TRUE(has(r.out, "@@\n***** breakpoint t.c:11\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "@@\n***** breakpoint t.c:15\n")) << r.out << r.err;
        const std::string listing = r.out.substr(r.out.find("--\n"));
        EXPECT_FALSE(has(listing, "0x")) << listing;
        EXPECT_EQ(r.err, "");
    }
}

// While a call of an expression runs, the variable that the expression is
// assigned to keeps its value: the partial result lives elsewhere, so that
// the callers' frames show the variable as C has it, and a value written
// into it there is the one the assignment replaces (gdb's set var on a
// host build gives the same 105).
TEST_F(DebugTest, APartialResultIsNotInTheAssignedVariableWhileACallRuns) {
    const char* const source =
        "int g(int v)\n"
        "{\n"
        "    return v + 1;\n"
        "}\n"
        "int f(int n)\n"
        "{\n"
        "    n = n * 2 + g(3);\n"
        "    return n;\n"
        "}\n"
        "int h(int x, int y)\n"
        "{\n"
        "    int s = 1;\n"
        "    s = s + g(x) + g(y);\n"
        "    return s;\n"
        "}\n"
        "int main(void) { return f(5) + h(100, 2); }\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r = vek(object,
                                   "break /E g()\ngo\nstack\ngo\ngo\nstack\nmove /u\nx s\nu s = 50\n"
                                   "delete *\ngo\nquit\n");
        EXPECT_TRUE(has(r.out, "g(v=3)\nf(n=5)\nmain()\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "g(v=2)\nh(x=100,y=2)\nmain()\n    s = 1\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "main returned 119\n")) << r.out << r.err;
    }
}

// "()" with no name is the current frame's function, in a location of an
// event, of go and of a variable; with no frame it is refused, and no
// event is made.
TEST_F(DebugTest, EmptyParenthesesNameTheCurrentFunction) {
    const char* const source =
        "int g(int v) { return v + 1; }\n"
        "int f(int n)\n"
        "{\n"
        "    n = n * 2 + g(3);\n"
        "    return n;\n"                  // 5
        "}\n"
        "int main(void) { return f(5); }\n";
    const std::string object = build("t", source);
    ASSERT_FALSE(object.empty());
    vekc::Result r = vek(object, "break ():5\ngo ():5\nx ():n\nbreak\nquit\n");
    EXPECT_EQ(r.err,
              "Error: (): no frame defined\nError: (): no frame defined\nError: (): no frame defined\n"
              "Error: incorrect variable: ():n\nError: no breakpoint\n");
    EXPECT_FALSE(has(r.out, "main returned")) << r.out;

    r = vek(object, "break /E f()\ngo\ndelete *\nx ():n\nbreak ():5\ngo\nx n\nquit\n");
    EXPECT_TRUE(has(r.out, "    ():n = 5\n(1)   t.c f():5  {} (user)")) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "***** breakpoint t.c f():5\n    n = 14\n")) << r.out << r.err;

    r = vek(object, "break /E f()\ngo\ndelete *\ngo ():5\nx n\nquit\n");
    EXPECT_TRUE(has(r.out, "    n = 14\n")) << r.out << r.err;
    EXPECT_FALSE(has(r.out, "main returned")) << r.out;
    EXPECT_EQ(r.err, "");
}

// A trace prints the first statement of each function too: its line
// record shares its address with the function's frame record.
TEST_F(DebugTest, TracesPrintTheFirstStatementOfEachFunction) {
    const char* const source =
        "int g;\n"
        "int twice(int v)\n"
        "{\n"
        "    int r;\n"
        "    r = v + v;\n"
        "    return r;\n"
        "}\n"
        "int main(void)\n"
        "{\n"
        "    g = twice(3);\n"
        "    g = g + 1;\n"
        "    return g;\n"
        "}\n";
    const std::string lines = "    {\n        g = twice(3);\n    {\n        r = v + v;\n        return r;\n    }\n"
                              "        g = g + 1;\n        return g;\n    }\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        for (const char* trace : {"tgo", "tigo"}) {
            const vekc::Result r = vek(object, std::string(trace) + "\nquit\n");
            // the source lines alone: no register dump, no instruction
            std::string source;
            for (const std::string& l : vekc::lines(r.out))
                if (l.rfind("    ", 0) == 0 && l.find("  ", 4) != 12 && l.find(':') == std::string::npos)
                    source += l + "\n";
            EXPECT_EQ(source, lines) << trace << "\n" << r.out;
        }
    }
}

// A data-change event on a local that lives in a register watches the
// register in its call: it stops at each change, as gdb's watchpoint does,
// and when the call returns it says so and goes.
TEST_F(DebugTest, ADataChangeEventWatchesARegisterVariable) {
    const char* const source =
        "int g;\n"
        "int step(int v)\n"
        "{\n"
        "    return v + 3;\n"
        "}\n"
        "int f(int n)\n"
        "{\n"
        "    register int r = 0;\n"
        "    int i;\n"
        "    for (i = 0; i < n; i++)\n"
        "        r = r + step(i);\n"
        "    g = r;\n"
        "    return r;\n"
        "}\n"
        "int main(void)\n"
        "{\n"
        "    int a = f(3);\n"
        "    g = a + 1;\n"
        "    return g;\n"
        "}\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        vekc::Result r = vek(object, "break /E f()\ngo\ndelete *\nbreak r\ngo\nx r\ngo\nx r\ngo\nx r\ngo\nstack\nquit\n");
        EXPECT_TRUE(has(r.out, "r modified f():10\n    r = 3\nr modified f():10\n    r = 7\n"
                               "r modified f():10\n    r = 12\nr: its function has returned; event 1 removed\nmain()\n"))
            << r.out << r.err;
        // go until it changes; a watchpoint in a call below f's frame
        r = vek(object, "break /E f()\ngo\ndelete *\ngo r\nx r\nbreak step()\ngo\nmove /u\nwatch r\ndelete 1\ngo\nquit\n");
        EXPECT_TRUE(has(r.out, "r modified f():10\n    r = 3\n")) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "r modified f():10\nr modified f():10\nr: its function has returned; event 2 removed\n"
                               "program ended, main returned 13\n"))
            << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
    // What a pointer in a register points to is watched in memory
    const char* const pointer =
        "int g[4];\n"
        "void bump(int k)\n"
        "{\n"
        "    g[k] = g[k] + 5;\n"
        "}\n"
        "int f(int n)\n"
        "{\n"
        "    register int *p = &g[1];\n"
        "    int i;\n"
        "    for (i = 0; i < n; i++)\n"
        "        bump(i);\n"
        "    return *p;\n"
        "}\n"
        "int main(void) { return f(3); }\n";
    const std::string object = build("p", pointer);
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "break /E f()\ngo\ndelete *\ngo p.c:10\nwatch p[0]\ngo\nquit\n");
    EXPECT_TRUE(has(r.out, "p[0] modified bump():5\n")) << r.out << r.err;
    EXPECT_EQ(r.err, "");
}

// A return without a value as the whole branch of an if has a line of its
// own: a breakpoint there, and a step's stop between the test and the
// closing brace.
TEST_F(DebugTest, AnEarlyReturnOfAVoidFunctionHasItsLine) {
    const char* const source =
        "int g;\n"
        "void f(int n)\n"
        "{\n"
        "    if (n == 0)\n"
        "        return;\n"
        "    g = n;\n"
        "}\n"
        "int main(void) { f(0); f(2); return g; }\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r =
            vek(object, "break t.c:4\ngo\ndelete *\nbreak t.c:5\nbreak t.c:7\nmess \"@@\\n\"\nstep\nmess \"@@\\n\"\nstep\n"
                        "quit\n");
        EXPECT_FALSE(has(r.err, "no code at that location")) << r.err;
        EXPECT_TRUE(has(r.out, "@@\n***** breakpoint t.c:5\n@@\n***** breakpoint t.c:7\n")) << r.out << r.err;
    }
}

// A switch of one case, with or without a default, stops once on its
// line: the second execution's stop is in the second call.
TEST_F(DebugTest, ASwitchOfOneCaseStopsOnceOnItsLine) {
    const char* const source =
        "int r;\n"
        "void f(int c)\n"
        "{\n"
        "    switch (c) {\n"
        "    case 0:\n"
        "        r = 5;\n"
        "        break;\n"
        "    default:\n"
        "        r = 6;\n"
        "    }\n"
        "}\n"
        "int main(void) { f(0); f(3); return r; }\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", source, options(opt));
        ASSERT_FALSE(object.empty());
        const vekc::Result r =
            vek(object, "break /C:2 t.c:4\ngo\nx c\ndelete *\nbreak t.c:4\nmess \"@@\\n\"\nstep\nquit\n");
        EXPECT_TRUE(has(r.out, "    c = 3\n")) << r.out << r.err;
        EXPECT_FALSE(has(r.out, "@@\n***** breakpoint t.c:4")) << "a step from the switch's line stays on it\n" << r.out;
    }
}

// ---- runs that leave the usual bounds

// A run that takes its frames and counts through more than the usual: a
// deactivated function a step went into and a free run then left (its
// caller's frame stays); a call stepped over that recurses past 32767
// (gdb's next comes back to main); a step to a place that its limit of
// 32000 steps ends first, and a body's step inside a go, say so.
const char* const kBounds =
    "int g;\n"
    "int f(int x)\n"
    "{\n"
    "    g = g + x;\n"                 // 4
    "    g = g * 3;\n"
    "    return g;\n"
    "}\n"
    "int deep(int n)\n"
    "{\n"
    "    if (n == 0)\n"
    "        return 0;\n"
    "    return deep(n - 1) + 1;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    int k, i, r;\n"
    "    int t = 0;\n"
    "    for (k = 0; k < 3; k++)\n"
    "        t += f(k);\n"            // 19
    "    r = deep(32800);\n"          // 20
    "    for (i = 0; i < 40000; i++)\n"
    "        g += i & 3;\n"           // 22
    "    g = g + r;\n"                // 23
    "    return (t + g) & 0xff;\n"
    "}\n";

TEST_F(DebugTest, RunsBeyondTheUsualBoundsStopWhereAsked) {
    struct Case {
        const char* commands;
        std::vector<std::string> shown;  // in the output, in this order
    };
    const Case cases[] = {
        {"deact f()\nbreak t.c:4\ngo\ndelete *\nstep\nbreak t.c:19\ngo\nmess \"@@\\n\"\nstack\nx k\n",
         {"***** breakpoint t.c:19\n@@\nmain()\n    k = 1\n"}},
        {"break t.c:20\ngo\nostep\nmess \"@@\\n\"\nstack\nx r\n", {"@@\nmain()\n    r = 32800\n"}},
        {"break t.c:22\ngo\ndelete *\nstep t.c:23\nx i\nbreak t.c:22 {delete 1; step}\nmess \"@@\\n\"\ngo\nx i\n",
         {"step limit: stopped after 32000 steps, t.c:23 not reached\n    i = 10667\n",
          "@@\n***** breakpoint t.c:22\nstep limit: stopped after 32000 steps\n    i = 21334\n"}},
    };
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("t", kBounds, options(opt));
        ASSERT_FALSE(object.empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.commands);
            const vekc::Result r = vek(object, std::string(c.commands) + "quit\n");
            size_t at = 0;
            for (const std::string& part : c.shown) {
                at = r.out.find(part, at);
                if (at == std::string::npos) {
                    ADD_FAILURE() << part << "\n---\n" << r.out << r.err;
                    break;
                }
            }
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// ---- line breakpoints in an assembler source

TEST_F(DebugTest, LineBreakpointInAnAssemblerSourceStops) {
    write("s.s",
          "        switch  .text\n"        // 1
          "_start:\n"                      // 2
          "        li      r3,0\n"         // 3
          "        li      r4,10\n"        // 4
          "loop:   add     r3,r4\n"        // 5
          "        se_subi. r4,1\n"        // 6
          "        bne     loop\n"         // 7
          "        dc.w    0\n");          // 8
    const std::string cmd = "cd '" + dir.string() + "' && " + BIN_DIR + "/cappc -x -o s.o s.s";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const vekc::Result r = vek(path("s.o"), "break s.s:5\ngo\nx $r4\ngo\nx $r4\nquit\n");
    EXPECT_EQ(r.out.find("***** breakpoint s.s:5\n    $r4 = 0xa\n***** breakpoint s.s:5\n    $r4 = 0x9\n") !=
                  std::string::npos,
              true)
        << r.out << r.err;
}

// ---- statements and data breakpoint lists

TEST_F(DebugTest, TextAfterACommandIsReportedOnce) {
    const std::string object = build("p", kRegisterArgs);
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "x 5 x\nquit\n");
    EXPECT_EQ(r.err, "Error: missing ';': x\n") << r.out;
}

TEST_F(DebugTest, DataBreakpointListsHoldTheirOwnKind) {
    const std::string object = build("p", kRegisterArgs);
    ASSERT_FALSE(object.empty());
    const vekc::Result r =
        vek(object, "break addsq()\ndbreak total\ndwatch /T:W total\nmess \"--\\n\"\ndbreak\nmess \"--\\n\"\ndwatch\nquit\n");
    const std::string lists = r.out.substr(r.out.find("--\n"));
    EXPECT_EQ(lists,
              "--\n(2)    total (access)   {} (user) (count = 1, left = 1) (on)\n--\n"
              "(3)    total (write)   {} (user) (count = 1, left = 1) (on)\n")
        << r.out << r.err;
}

// ---- the program's end

TEST_F(DebugTest, ReachingTheStartUpStopEndsTheProgram) {
    const std::string object = build("p", kRegisterArgs);
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "go\nx total\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(has(r.out, "program ended, main returned 50\n    total = 50\n")) << r.out;
    // what vekrun says at the same place
    ASSERT_EQ(vekrun({object}), 0) << errors;
    EXPECT_TRUE(has(host.out, "program ended, main returned 50\n")) << host.out;
}

TEST_F(DebugTest, AnIllegalInstructionElsewhereStaysAnError) {
    write("s.s", "        switch  .text\n_start: li r3,7\n        dc.w 0\n");
    const std::string cmd = std::string(BIN_DIR) + "/cappc -x -o " + path("s.o") + " " + path("s.s");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const vekc::Result r = vek(path("s.o"), "go\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: illegal instruction\n") << r.out;
    EXPECT_FALSE(has(r.out, "program ended")) << r.out;
}

// ---- statement columns

// The line records of a +debug build hold each statement's end column:
// "return r;" is highlighted whole, "int r = ..." has a line of its own.
TEST_F(DebugTest, LineRecordsSpanTheirStatements) {
    const std::string source = kLines;
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("p", source, options(opt));
        ASSERT_FALSE(object.empty());
        auto session = vek::freshsession();
        ASSERT_TRUE(session->load({object}));
        std::map<int, std::pair<int, int>> spans;
        for (const vek::LineRecord* r : session->prog.debug.lines)
            if (r->kind == vek::kind::Line && r->file == "p.c") spans[r->line] = {r->column, r->endcolumn};
        EXPECT_EQ(spans[4], std::make_pair(8, 21));   // "r = a*a + b*b;"
        EXPECT_EQ(spans[5], std::make_pair(4, 12));   // "return r;"
    }
}

// ---- +debug alone

TEST_F(DebugTest, DebugBuildOfASourceInAnotherDirectory) {
    std::filesystem::create_directories(dir / "src");
    write("src/m.c", kRegisterArgs);
    ASSERT_EQ(qvbuild({"+debug", "-o", path("m.o"), path("src/m.c")}), 0) << errors;
    // the debug information names the file as the user does
    const vekc::Result r = vek(path("m.o"), "break m.c:2\ngo\nstack\nquit\n");
    EXPECT_TRUE(has(r.out, "***** breakpoint m.c:2\naddsq(a=3,b=4)\ntwice(v=3)\nmain()\n")) << r.out << r.err;
}

// A program built beside its source and debugged from another directory: the
// records name the source as it was compiled, and it is found beside the
// program.
TEST_F(DebugTest, SourcesAreFoundBesideTheProgram) {
    std::filesystem::create_directories(dir / "src");
    write("src/m.c", kRegisterArgs);
    ASSERT_EQ(qvbuild({"+debug", "-o", path("src/m.o"), path("src/m.c")}), 0) << errors;
    const vekc::Result r = vek("src/m.o", "print src/m.c:2:2\nprint m.c:3:3\nquit\n");
    EXPECT_TRUE(has(r.out, "int addsq(int a, int b)")) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "int twice(int v)")) << r.out << r.err;
    EXPECT_FALSE(has(r.out + r.err, "not found")) << r.out << r.err;
}

// ---- events switched off and on, labels

// A data-change event switched off while its variable changes watches from
// the moment it is switched on again: the next stop is the next change,
// not a report of what changed while it was off.
TEST_F(DebugTest, ADataChangeEventSwitchedOnWatchesFromThen) {
    const std::string object = build("p",
                                     "int total;\n"
                                     "int bump(int v)\n"
                                     "{\n"
                                     "    total = total + v;\n"
                                     "    return total;\n"
                                     "}\n"
                                     "int main(void)\n"
                                     "{\n"
                                     "    bump(1);\n"
                                     "    bump(2);\n"
                                     "    bump(3);\n"
                                     "    return total;\n"
                                     "}\n");
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "break total\nbreak /S *\ngo p.c:11\nbreak /A *\ngo\nx total\nquit\n");
    EXPECT_TRUE(has(r.out, "total modified bump():5\n    total = 6\n")) << r.out << r.err;
}

// Two events on main's variables whose frame is gone (the program ended,
// zero, reset): both are removed, each with its message, and vek goes on.
TEST_F(DebugTest, EventsWhoseFrameIsGoneAreRemovedTogether) {
    const std::string object = build("five",
                                     "int g5;\n"
                                     "int main(void)\n"
                                     "{\n"
                                     "    int a = 1, b = 2;\n"
                                     "    int *pa = &a;\n"
                                     "    *pa = 3;\n"
                                     "    b = b + a;\n"
                                     "    return a + b;\n"
                                     "}\n");
    ASSERT_FALSE(object.empty());
    for (const char* ending : {"go\ngo\ngo\ngo\n", "zero\ngo\n", "reset\n"}) {
        SCOPED_TRACE(ending);
        const vekc::Result r =
            vek(object, std::string("break five.c:6\ngo\nbreak a\nbreak b\n") + ending + "x 41 + 1\nquit\n");
        EXPECT_TRUE(has(r.out, "a: its function has returned; event 2 removed\n"
                               "b: its function has returned; event 3 removed\n"))
            << r.out << r.err;
        EXPECT_TRUE(has(r.out, "42")) << r.out << r.err;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
}

// A data-change event on a bit-field stops where the field's value changes,
// not where another field of its word does (gdb's software watchpoint on
// g.c stops once, after p->c = 8000); its count counts the field's changes.
TEST_F(DebugTest, ADataChangeEventOnABitFieldWatchesTheFieldAlone) {
    const char* const source =
        "struct bf { unsigned a:3; unsigned b:7; unsigned c:13; unsigned d:9; };\n"
        "struct bf g;\n"
        "void set(struct bf *p)\n"
        "{\n"
        "    p->a = 5;\n"
        "    p->b = 100;\n"
        "    p->c = 8000;\n"
        "    p->d = 300;\n"
        "    p->a = 6;\n"
        "    p->c = 7;\n"
        "    p->d = 1;\n"
        "}\n"
        "int main(void)\n"
        "{\n"
        "    set(&g);\n"
        "    return g.c;\n"
        "}\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("bf", source, options(opt));
        ASSERT_FALSE(object.empty());
        vekc::Result r = vek(object, "break /E set()\ngo\nbreak g.c\ngo\nx g.c\ngo\nx g.c\ngo\nquit\n");
        EXPECT_TRUE(has(r.out, "g.c modified set():8\n    g.c = 8000\ng.c modified set():11\n    g.c = 7\n"
                               "program ended"))
            << r.out << r.err;
        r = vek(object, "break /E set()\ngo\nbreak /C:2 g.c\ngo\nx g.c\nquit\n");
        EXPECT_TRUE(has(r.out, "g.c modified set():11\n    g.c = 7\n")) << r.out << r.err;
        // go's own data-change stop
        r = vek(object, "break /E set()\ngo\ngo g.c\nx g.c\nquit\n");
        EXPECT_TRUE(has(r.out, "g.c modified set():8\n    g.c = 8000\n")) << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// A data breakpoint that stops in the middle of a line does not reach the
// line: its breakpoint neither reports nor counts a pass there (gdb's hit
// count of a line breakpoint stays as it was at a watchpoint's stop).
TEST_F(DebugTest, ADataStopInsideALineLeavesTheLinesBreakpoint) {
    const char* const source =
        "struct mv { int pos; int vel; };\n"
        "struct mv obj;\n"
        "struct mv *gm = &obj;\n"
        "void move(struct mv *m, int d)\n"
        "{\n"
        "    m->pos = m->pos + d;\n"
        "    m->vel = d;\n"
        "}\n"
        "int main(void)\n"
        "{\n"
        "    int i;\n"
        "    for (i = 0; i < 6; i++)\n"
        "        move(gm, i);\n"
        "    return 0;\n"
        "}\n";
    for (const char* opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        const std::string object = build("m", source, options(opt));
        ASSERT_FALSE(object.empty());
        vekc::Result r = vek(object, "break m.c:6\ngo\ndbreak /T:R m->pos\ngo\nx d\nquit\n");
        EXPECT_TRUE(has(r.out, "***** breakpoint: m->pos (read) \n    d = 0\n")) << r.out << r.err;
        // the second pass after the stop at d = 1 is d = 3
        r = vek(object, "break /C:2 m.c:6\ngo\ndbreak /T:R m->pos\ngo\ndelete 2\ngo\nx d\nquit\n");
        EXPECT_TRUE(has(r.out, "***** breakpoint: m->pos (read) \n***** breakpoint m.c:6\n    d = 3\n"))
            << r.out << r.err;
        EXPECT_EQ(r.err, "");
    }
}

// A label's value is its address in the code: no object that u could
// write (it wrote the value over the instruction there).
TEST_F(DebugTest, ALabelIsNotUpdated) {
    const std::string object = build("p",
                                     "int total;\n"
                                     "int main(void)\n"
                                     "{\n"
                                     "    int k = 0;\n"
                                     "again: k = k + 1;\n"
                                     "    if (k < 3)\n"
                                     "        goto again;\n"
                                     "    total = k;\n"
                                     "    return total;\n"
                                     "}\n",
                                     {"-p-xx"});
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "go p.c:6\nu again = 1\ngo\nquit\n");
    EXPECT_EQ(r.err, "Error: expression not updatable: again\n") << r.out;
    EXPECT_TRUE(has(r.out, "program ended, main returned 3\n")) << r.out;
}

// A session keeps a monitor of a local whole: loaded where the local is not
// there yet, its expression stops at the name it cannot find, and the
// monitor was that name alone ("p" for "p->a").
TEST_F(DebugTest, ASessionKeepsAMonitorThatCannotBeEvaluatedYetWhole) {
    const std::string object = build("p",
                                     "struct s { int a; };\n"
                                     "int total;\n"
                                     "int get(struct s *p)\n"
                                     "{\n"
                                     "    return p->a;\n"
                                     "}\n"
                                     "int main(void) { struct s v; v.a = 4; total = get(&v); return total; }\n");
    ASSERT_FALSE(object.empty());
    vekc::Result r = vek(object, "go p.c:5\nmonit /x p->a, p[0].a\nsession s.ssn\nquit\n");
    ASSERT_EQ(r.err, "") << r.out;
    r = vek(object, "session /l s.ssn\nwrite /m m.in\nquit\n");
    EXPECT_EQ(r.err, "") << r.out;
    std::ifstream in(path("m.in"));
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "monit /x p->a\nmonit /x p[0].a\n");
}

}  // namespace

// ---- bodies that say go

// A go in an event's body passes that event: a data breakpoint with a
// condition before its go is a conditional one, as a code breakpoint is.
// The place a body's go names stops the run, a watchpoint's body's too.
TEST_F(DebugTest, ABodysGoPassesItsEventAndItsPlaceStopsTheRun) {
    const char* const source =
        "int g;\n"
        "float f;\n"
        "double d;\n"
        "void bump(int k, float fk, double dk)\n"
        "{\n"
        "    g = g + k;\n"
        "    f = f + fk;\n"
        "    d = d + dk;\n"
        "}\n"
        "int main(void)\n"
        "{\n"
        "    int i;\n"
        "    for (i = 0; i < 5; i++)\n"
        "        bump(10, 1.5f, 2.25);\n"
        "    return g;\n"
        "}\n";
    struct Row {
        const char* events;
        const char* shown;   // what x shows after the run
        bool ends;           // the run reaches the program's end
    };
    const Row rows[] = {
        {"dbreak /T:W g {go}", "g = 50", true},
        {"dbreak /T:W g {mess \"hit g=%d\\n\" g; go}", "g = 50", true},
        {"dbreak /T:W g {if (g < 30) go}", "g = 30", false},
        {"dbreak /T:A g {if (g < 30) go}", "g = 30", false},
        {"dbreak g {if (g < 30) {mess \"}'{\\n\"; go;}}", "g = 30", false},
        {"dbreak /T:W f {if (f < 4.0) go}", "f = 4.5", false},
        {"dbreak /T:W d {if (d < 5.0) go}", "d = 6.75", false},
        {"dwatch /T:W g {go}", "g = 50", true},
        {"break g {if (g < 30) go}", "g = 30", false},
        {"break g.c:7 {go}", "g = 50", true},
        // the go's place stops the run, whichever event's body named it
        {"watch g.c:7 {go g.c:15}", "g = 50", false},
        {"dwatch /T:W d {go g.c:15}", "g = 50", false},
        {"dbreak /T:W d {go g.c:15}", "g = 50", false},
        // an event that says go leaves the others at its place alone
        {"break bump() {go}\nbreak g.c:7", "g = 10", false},
    };
    for (const char* opt : {"", "-O"}) {
        const std::string object = build("g", source, options(opt));
        ASSERT_FALSE(object.empty());
        // one vek for the rows, each after a load (which removes the events)
        std::string commands;
        for (const Row& row : rows)
            commands += "load " + object + "\n" + row.events + "\ngo\nx " + std::string(row.shown).substr(0, 1) +
                        "\nmess \"@@\\n\"\n";
        const vekc::Result r = vek(object, commands + "quit\n");
        EXPECT_EQ(r.err, "");
        std::vector<std::string> outs(1);
        for (const std::string& line : vekc::lines(r.out)) {
            if (line == "@@")
                outs.emplace_back();
            else
                outs.back() += line + "\n";
        }
        ASSERT_EQ(outs.size(), std::size(rows) + 1) << r.out;
        for (size_t k = 0; k < std::size(rows); ++k) {
            SCOPED_TRACE(std::string(opt) + " " + rows[k].events);
            EXPECT_TRUE(has(outs[k], std::string("    ") + rows[k].shown + "\n")) << outs[k];
            EXPECT_EQ(has(outs[k], "program ended"), rows[k].ends) << outs[k];
        }
    }
}

// The place of a body's go stops the run at its next arrival there: where
// the run stands at the place before its first instruction ran, at once
// (a data breakpoint whose store was the line's last instruction, a line
// event going to its own line), else the next time it comes there; in
// literal mode alike. (The normal run passed the place every other time:
// i = 1 and 3, literal mode 0 to 4.)
TEST_F(DebugTest, ABodysGoStopsAtTheNextArrivalAtItsPlaceInBothModes) {
    const char* source =
        "int counter;\n"
        "double dsum;\n"
        "int g;\n"
        "\n"
        "void bump(int k)\n"
        "{\n"
        "    g = g + k;\n"
        "    g = g + 1;\n"
        "}\n"
        "\n"
        "int main(void)\n"
        "{\n"
        "    int i;\n"
        "    for (i = 0; i < 5; i++) {\n"
        "        counter += i;\n"
        "        dsum += 1.1;\n"
        "        bump(i);\n"
        "        i = i;\n"
        "    }\n"
        "    return counter;\n"
        "}\n";
    struct Row {
        const char* events;
        const char* stops;   // i at each of six go's, '-' where the program has ended
    };
    const Row rows[] = {
        {"dbreak /T:W counter {go g.c:16}", "01234-"},   // the line the store leaves the run at
        {"dbreak /T:W dsum {go g.c:17}", "01234-"},      // a double's second word
        {"dbreak /T:W counter {go g.c:15}", "1234--"},   // the store's own line: begun already
        {"break g.c:16 {go g.c:16}", "01234-"},
        {"break g.c:16 {go g.c:17}", "01234-"},
        {"watch g.c:16 {go g.c:16}", "01234-"},
        {"break counter {go g.c:16}", "1234--"},        // (counter += 0 changes nothing)
        {"break _bump {go g.c:18}", "01234-"},
        // a data breakpoint's stop at the same instruction holds: the body's
        // go passes its own event only
        {"dbreak /T:W counter\nbreak counter {go}", "01234-"},
        {"dbreak /T:W counter\nwatch counter {go}", "01234-"},
        {"break counter {go g.c:17}\ndbreak /T:W counter", "01234-"},
    };
    struct Literal {
        explicit Literal(bool on) { on ? setenv("VEK_LITERAL", "1", 1) : unsetenv("VEK_LITERAL"); }
        ~Literal() { unsetenv("VEK_LITERAL"); }
    };
    for (const char* opt : {"", "-O"}) {
        const std::string object = build("g", source, options(opt));
        ASSERT_FALSE(object.empty());
        for (bool literal : {false, true})
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(opt) + (literal ? " literal " : " ") + row.events);
                const Literal mode(literal);
                std::string commands = "break g.c:15\ngo\ndelete *\n" + std::string(row.events) + "\n";
                for (int k = 0; k < 6; ++k) commands += "go\nmess \"@i=%d\\n\" i\n";
                const vekc::Result r = vek(object, commands + "quit\n");
                std::string stops;
                // (after the end "@i=" stands alone, the next go's line after it)
                for (const std::string& line : vekc::lines(r.out)) {
                    if (line.rfind("@i=", 0) == 0 && line.size() > 3 && std::isdigit(uint8_t(line[3])))
                        stops += line[3];
                    if (has(line, "program ended")) stops += "-";
                }
                EXPECT_EQ(stops, row.stops) << r.out << r.err;
            }
    }
}

// An array of char shows as gdb shows it (it showed the numbers): a quoted
// text without its last NUL, a run of more than ten of one byte apart, the
// escapes gdb writes, after 200 bytes "...".
TEST_F(DebugTest, ACharArrayShowsAsGdbShowsIt) {
    const std::string source =
        "char empty[4];\n"
        "char word[8] = \"abc\";\n"
        "char full[3] = {'x', 'y', 'z'};\n"
        "char tail[40] = \"hi\";\n"
        "char ten[12] = \"aaaaaaaaaa\";\n"
        "char eleven[14] = \"bbbbbbbbbbbc\";\n"
        "char esc[10] = {'q', '\"', '\\\\', '\\n', '\\t', 27, -1, '\\'', 1, '7'};\n"
        "unsigned char ub[3] = {1, 2, 3};\n"
        "signed char sb[2] = {-1, 65};\n"
        "char big[300];\n"
        "char runs[260];\n"
        "char mixed[230];\n"
        "int main(void)\n"
        "{\n"
        "    int k;\n"
        "    for (k = 0; k < 299; k++) big[k] = 'a' + k % 26;\n"
        "    for (k = 0; k < 250; k++) runs[k] = 'r';\n"
        "    runs[250] = 's';\n"
        "    for (k = 0; k < 195; k++) mixed[k] = 'm';\n"
        "    for (k = 195; k < 229; k++) mixed[k] = 'a' + k % 3;\n"
        "    return big[0] + runs[0] + mixed[0];\n"
        "}\n";
    const std::vector<std::string> arrays = {"empty", "word", "full", "tail", "ten",   "eleven",
                                             "esc",   "ub",   "sb",   "big",  "runs", "mixed"};
    write("c.c", source);
    const std::string host = path("c.host");
    ASSERT_EQ(std::system(("cc -std=gnu89 -fsigned-char -O0 -g -w -o " + host + " " + path("c.c")).c_str()), 0);
    std::string gdbcmd = "gdb -batch -nx -ex 'break c.c:21' -ex run";
    for (const std::string& a : arrays) gdbcmd += " -ex 'print " + a + "'";
    std::vector<std::string> want;
    for (const std::string& line : vekc::lines(vekc::output(gdbcmd + " " + host + " 2>&1")))
        if (line.size() > 1 && line[0] == '$' && line.find(" = ") != std::string::npos)
            want.push_back(line.substr(line.find(" = ") + 3));
    ASSERT_EQ(want.size(), arrays.size());
    for (const char* opt : {"", "-O"}) {
        const std::string object = build("c", source, options(opt));
        ASSERT_FALSE(object.empty());
        std::string commands = "go c.c:21\n";
        for (const std::string& a : arrays) commands += "x " + a + "\n";
        const vekc::Result r = vek(object, commands + "quit\n");
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> out = vekc::lines(r.out);
        ASSERT_GE(out.size(), arrays.size());
        for (size_t k = 0; k < arrays.size(); ++k)
            EXPECT_EQ(out[out.size() - arrays.size() + k], want[k]) << opt << " " << arrays[k];
    }
}

// ---- the time point

// An image without debug records (S-records, an object assembled without
// line records) is a normal load: the output says it has no debug symbol
// table, with no error and status 0.
TEST_F(DebugTest, AnImageWithoutDebugRecordsLoadsWithoutAnError) {
    // S1 record: count, address, data, checksum (ones' complement of the sum)
    auto s1 = [](uint16_t address, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> rec = {uint8_t(data.size() + 3), uint8_t(address >> 8), uint8_t(address)};
        rec.insert(rec.end(), data.begin(), data.end());
        unsigned sum = 0;
        for (uint8_t b : rec) sum += b;
        rec.push_back(uint8_t(~sum));
        std::string t = "S1";
        char hex[3];
        for (uint8_t b : rec) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            t += hex;
        }
        return t + "\n";
    };
    write("r.s19", s1(0x1000, {0x48, 0x03, 0x48, 0x14, 0x04, 0x43}) + "S9031000EC\n");   // se_li r3,0; se_li r4,1; se_add r3,r4
    write("t.s", "        switch  .text\n        org     $1000\n        xdef    __stext\n__stext:\n        se_li   r3,7\n"
                 "L1:     e_b     L1\n");
    const std::string cmd = std::string(BIN_DIR) + "/cappc -o " + path("t.o") + " " + path("t.s");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* image : {"r.s19", "t.o"}) {
        SCOPED_TRACE(image);
        const vekc::Result r = vek(path(image), "quit\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(has(r.out, "no debug symbol table\n")) << r.out;
    }
}

// A counting loop without line records whose time point is at btime: the
// object's path ("" when it does not assemble).
std::string timeloop(const std::filesystem::path& dir, int btime) {
    std::ofstream(dir / "t.s") << "        switch  .text\n        org     $1000\n        xdef    __stext,.btime\n"
                                  ".btime: equ     "
                               << btime << "\n__stext:\n        se_li   r3,0\nL1:     se_addi r3,1\n        e_b     L1\n";
    const std::string cmd = std::string(BIN_DIR) + "/cappc -o " + (dir / "t.o").string() + " " + (dir / "t.s").string();
    return std::system(cmd.c_str()) == 0 ? (dir / "t.o").string() : std::string();
}

// A program without line records whose time point held the run: u of the
// cycle counter, which needs none, passes it (it refused with "no C source
// defined"), and the stop says where it is.
TEST_F(DebugTest, TheTimePointIsPassedInAProgramWithoutLineRecords) {
    const std::string object = timeloop(dir, 20);
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "go\nx $time\ngo\nu $time = 0\nx $time\ngo\nx $time\nquit\n");
    EXPECT_TRUE(has(r.out, "***** time point at absolute address: 0x1004 (time 20, limit .btime 20)\n"
                           "    $time = 20\n    timing register $time = 20 => 0\n    $time = 0\n"
                           "***** time point at absolute address: 0x1002 (time 20, limit .btime 20)\n"
                           "    $time = 20\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "no debug symbol table\n")) << r.out;
    EXPECT_EQ(r.err, "Error: the time point holds the run at 0x1004 (time 20, limit .btime 20): u $time = 0 runs on\n");
}

// A limit of 0 holds every run, from any time: the hold names the limit as
// what to change (it named u $time = 0, which held the run as before).
TEST_F(DebugTest, ATimePointOfZeroSaysToRaiseTheLimit) {
    const std::string object = timeloop(dir, 0);
    ASSERT_FALSE(object.empty());
    const vekc::Result r = vek(object, "go\nu $time = 0\ngo\nu .btime = 30\ngo\nx $time\nquit\n");
    const std::string held = "Error: the time point holds the run at 0x1000 (time 0, limit .btime 0): every time "
                             "reaches a limit of 0; u .btime = n, a limit above the time, runs on\n";
    EXPECT_EQ(r.err, held + held) << r.out;
    EXPECT_TRUE(has(r.out, "***** time point at absolute address: 0x1002 (time 31, limit .btime 30)\n    $time = 31\n"))
        << r.out;
}
