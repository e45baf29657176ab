// Whole functions compiled by cgppc, built with the start-up code by
// qvbuild and run on the simulator: each program writes its results into
// the words of `result`, which the test reads after main returned. The
// values a C compiler for any target gives for the same statements are the
// expected ones (written next to each case as the C it stands for).
#include <array>
#include <random>

#include "harness.h"
#include "exprrig.h"
#include "tools/qvbuild/qvbuild.h"

namespace cgtest {
namespace {

// result[8] in .bss, sel (an int) and two doubles in .data; main is public.
std::string program(int sel, const std::string& functions) {
    return std::string(kHeader) +
           "19 [0 0 \"t.c\"]\n20 1\n"
           "131 2 [0 0x81 \"result\"]\n147 32\n210\n"
           "131 2 [0 0x81 \"sel\"]\n137 4 " + std::to_string(sel) + "\n210\n"
           "131 2 [0 0x81 \"two\"]\n137 4 0x40000000\n137 4 0\n210\n"
           "131 2 [0 0x81 \"three\"]\n137 4 0x40080000\n137 4 0\n210\n"
           "132 [0 0x81 \"result\"] 0 4\n132 [0 0x81 \"sel\"] 0 4\n132 [0 0x84 \"main\"] 0x3800 0\n" +
           functions;
}

struct Outcome {
    std::string error;            // what went wrong, "" when main returned
    std::vector<uint32_t> result;
    std::string text;             // the generated assembly
};

int runqvbuild(std::vector<std::string> args, std::string& err) {
    args.insert(args.begin(), "qvbuild");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    tl::resettoolcontext();
    testing::internal::CaptureStderr();
    int status = tl::runmain([&] { return qvbuild::run(static_cast<int>(args.size()), argv.data()); });
    err = testing::internal::GetCapturedStderr();
    return status;
}

// Compiles and builds once, then runs main once per value of sel.
Outcome runprogram(const std::string& text, const std::vector<int>& sels, std::vector<std::vector<uint32_t>>& results,
                   std::vector<std::string> options = {}) {
    Scratch s;
    Outcome o;
    options.insert(options.begin(), "-no");
    RunResult r;
    try {
        r = compile(s, text, options);
    } catch (...) {
        o.error = "bad program text:\n" + text;
        return o;
    }
    o.text = r.out;
    if (r.status != 0) {
        o.error = "cgppc: " + r.err;
        return o;
    }
    std::string err;
    if (runqvbuild({"-o", "prog.o", "t.s"}, err) != 0) {
        o.error = "qvbuild: " + err;
        return o;
    }
    for (int sel : sels) {
        auto session = loadprogram((s.dir() / "prog.o").string());
        if (!session) {
            o.error = "not loaded";
            return o;
        }
        auto stop = session->symbolport.findsym("__stop");
        auto result = session->symbolport.findsym("_result");
        auto selword = session->symbolport.findsym("_sel");
        if (!stop || !result || !selword) {
            o.error = "symbols missing";
            return o;
        }
        session->target.mem.putlong(*selword, static_cast<uint32_t>(sel));
        session->run(200000);
        if (session->target.regs.getpc() != *stop) {
            o.error = "sel = " + std::to_string(sel) + ": did not reach __stop";
            return o;
        }
        std::vector<uint32_t> w;
        for (uint32_t k = 0; k < 8; ++k) w.push_back(session->target.mem.getlong(*result + 4 * k));
        results.push_back(w);
    }
    return o;
}

std::string words(const std::vector<uint32_t>& w) {
    std::string t;
    for (uint32_t v : w) t += (t.empty() ? "" : " ") + std::to_string(static_cast<int32_t>(v));
    return t;
}

// A function "main" without parameters: its locals down to -8.
std::string mainfn(const std::string& body) {
    return "134 [0 0x84 \"main\"] 0x3800 0\n251 1 1\n218 0\n129 -8\n145 0x3FFFF 0 1\n" + body + "146\n211\n";
}

constexpr const char* kLocal = "(leaf int [0] -4 4 1)";
constexpr const char* kULocal = "(leaf uint [0] -8 4 1)";
std::string res(int k) { return "(leaf int [0 0x81 \"result\"] " + std::to_string(4 * k) + " 0 1)"; }
std::string num(int v) { return "(leaf int [0] " + std::to_string(v) + " 0 0)"; }
std::string set(int k, const std::string& value) { return "150 (= int " + res(k) + " " + value + ")\n"; }
const std::string kLoadSel = "150 (= int (leaf int [0] -4 4 1) (leaf int [0 0x81 \"sel\"] 0 0 1))\n"
                             "150 (= uint (leaf uint [0] -8 4 1) (leaf uint [0 0x81 \"sel\"] 0 0 1))\n";

struct RunCase {
    const char* name;
    std::string functions;
    std::vector<std::pair<int, const char*>> runs;  // sel, the result words
};

class Programs : public testing::TestWithParam<RunCase> {};

TEST_P(Programs, Run) {
    const RunCase& c = GetParam();
    std::vector<int> sels;
    for (const auto& run : c.runs) sels.push_back(run.first);
    std::vector<std::vector<uint32_t>> results;
    Outcome o = runprogram(program(0, c.functions), sels, results);
    ASSERT_EQ(o.error, "") << o.text;
    for (size_t i = 0; i < sels.size(); ++i)
        EXPECT_EQ(words(results[i]), c.runs[i].second) << "sel = " << sels[i] << "\n" << o.text;
}

// if (x < 3) goto L9 ...: the record's condition is where the branch goes.
const std::string kConditions = mainfn(
    kLoadSel +
    "141 9 " + kLocal + " " + num(3) + "\n" + set(0, num(1)) + "130 9 4 0\n" +             // if (!(x < 3)) r0 = 1
    "142 11 " + kULocal + " (leaf uint [0] 0 0 0)\n" + set(1, num(2)) + "130 11 4 0\n" +   // if (!(u <= 0)) r1 = 2
    set(2, std::string("(== int ") + kLocal + " " + num(5) + ")") +                        // r2 = x == 5
    set(3, std::string("(?: int (> int ") + kLocal + " " + num(2) + ") " + num(7) + " " + num(0) + ")") +
    set(4, std::string("(?: int (< int ") + kLocal + " " + num(2) + ") " + num(7) + " " + num(0) + ")") +
    set(5, std::string("(?: int (&& int (> int ") + kLocal + " " + num(2) + ") (< int " + kLocal + " " + num(9) +
               ")) (+ int " + kLocal + " " + num(10) + ") " + num(99) + ")") +
    set(6, std::string("(!= int ") + kLocal + " " + num(5) + ")") +
    "138 13 " + num(3) + " " + num(4) + "\n" + set(7, num(1)) + "130 13 4 0\n" +           // 3 == 4: never
    "141 15 " + num(3) + " " + num(4) + "\n" + set(7, num(2)) + "130 15 4 0\n");            // 3 < 4: always

// switch (sel) { case 1: r0 = 100; break; case 2: r0 = 200; break;
// case 70000: r0 = 100; break; case 200000: r0 = 200; break; default: r0 = 300; }
// and a range 10..14 after a base of 200000 (a negative difference).
const std::string kSwitch = mainfn(
    "150 (= int (leaf int [0] 0 2 0) (leaf int [0 0x81 \"sel\"] 0 0 1))\n189 7\n"
    "130 9 4 0\n" + set(0, num(100)) + "139 11\n"
    "130 13 4 0\n" + set(0, num(200)) + "139 11\n"
    "130 17 4 0\n" + set(0, num(400)) + "139 11\n"
    "130 15 4 0\n" + set(0, num(300)) + "139 11\n"
    "185 0 7 15 9 4\n205 2 1 9 13\n206 2 70000 9 200000 13\n207 10 5 17\n151\n140 11 0\n");

// Counted loops: for n = sel, 1, 0, -3 and 4 times (the last with an
// if (r4 < 2) _asm("nop") ending the body); then if (x != 5) _asm(...).
const std::string kLoops = mainfn(
    kLoadSel +
    "194 13 1 " + kLocal + "\n150 (post++ int " + res(0) + " " + num(1) + ")\n194 13 0\n"
    "194 15 1 " + num(1) + "\n150 (post++ int " + res(1) + " " + num(1) + ")\n194 15 0\n"
    "194 17 1 " + num(0) + "\n150 (post++ int " + res(2) + " " + num(1) + ")\n194 17 0\n"
    "194 19 1 " + num(-3) + "\n150 (post++ int " + res(3) + " " + num(1) + ")\n194 19 0\n"
    "194 21 1 " + num(4) + "\n150 (post++ int " + res(4) + " " + num(1) + ")\n"
    "141 23 " + res(4) + " " + num(2) + "\n203 \"\\tnop\\n\"\n130 23 4 0\n194 21 0\n"
    "138 25 " + kLocal + " " + num(5) + "\n"
    "203 \"\\tli\\tr3,1\\n\\tstw\\tr3,_result+20(r13)\\n\"\n130 25 4 0\n"
    "194 27 1 (& uint " + kULocal + " (leaf uint [0] 7 0 0))\n150 (post++ int " + res(6) + " " + num(1) + ")\n"
    "194 27 0\n"
    // if (++r7 == 3) break; as the last statement of a counted body
    "194 29 1 " + num(5) + "\n150 (post++ int " + res(7) + " " + num(1) + ")\n138 31 " + res(7) + " " + num(3) +
    "\n194 29 0\n140 31 0\n");

// h(int a, double b, int c) and g9(7 ints, double, int): the caller passes
// each where the callee looks (the double of g9 and every argument after
// it on the stack).
const std::string kCalls =
    "134 [0 0x84 \"h\"] 0x3800 0\n251 1 1\n217 int 0 0\n217 double 4 0\n217 int 12 0\n218 16\n"
    "145 0x3FFFF 0 0\n" +
    set(0, "(leaf int [0] 0 3 1)") +
    "150 (= double (leaf double [0 0x81 \"result\"] 4 0 1) (leaf double [0] 4 3 1))\n" + set(3, "(leaf int [0] 12 3 1)") +
    "146\n211\n"
    "134 [0 0x84 \"g9\"] 0x3800 0\n251 1 1\n217 int 0 0\n217 int 4 0\n217 int 8 0\n217 int 12 0\n217 int 16 0\n"
    "217 int 20 0\n217 int 24 0\n217 double 28 0\n217 int 36 0\n218 40\n145 0x3FFFF 0 0\n" +
    set(4, "(+ int (leaf int [0] 0 3 1) (leaf int [0] 24 3 1))") +
    "150 (= double (leaf double [0 0x81 \"result\"] 20 0 1) (leaf double [0] 28 3 1))\n" +
    set(7, "(leaf int [0] 36 3 1)") + "146\n211\n" +
    mainfn("150 (callargs int (leaf ptr>0x3800 [0 0x84 \"h\"] 0 0 0) (arg int " + num(1) +
           " (arg int (leaf double [0 0x81 \"two\"] 0 0 1) " + num(3) + ")))\n"
           "150 (callargs int (leaf ptr>0x3800 [0 0x84 \"g9\"] 0 0 0) (arg int " + num(10) + " (arg int " + num(11) +
           " (arg int " + num(12) + " (arg int " + num(13) + " (arg int " + num(14) + " (arg int " + num(15) +
           " (arg int " + num(16) + " (arg int (leaf double [0 0x81 \"three\"] 0 0 1) " + num(99) + ")))))))))\n");

// sum3(struct {int a, b, c;} s, int k), sum5(struct {int x[5];} l) (copied by
// a loop), struct S mk(int v) through the hidden result pointer,
// add2(add2(1, 2), add2(3, 4)) and a call through a pointer to add2.
const std::string kStructures = R"(131 2 [0 0x81 "gs"]
137 4 1
137 4 2
137 4 3
210
131 2 [0 0x81 "gl"]
137 4 10
137 4 20
137 4 30
137 4 40
137 4 50
210
131 2 [0 0x81 "gs2"]
147 12
210
134 [0 0x84 "sum3"] 0x3800 0
251 1 1
217 struct=12 0 0
217 int 12 0
218 16
145 0x3FFFF 0 0
150 (= int (leaf int [0] 0 1 0) (+ int (+ int (+ int (leaf int [0] 0 3 1) (leaf int [0] 4 3 1)) (leaf int [0] 8 3 1)) (leaf int [0] 12 3 1)))
146
211
134 [0 0x84 "sum5"] 0x3800 0
251 1 1
217 struct=20 0 0
218 20
145 0x3FFFF 0 0
150 (= int (leaf int [0] 0 1 0) (+ int (leaf int [0] 0 3 1) (leaf int [0] 16 3 1)))
146
211
134 [0 0x86 "mk"] 0x3800 0
251 1 1
217 int 0 1
218 4
129 -12
145 0x3FFFF 0 0
150 (= int (leaf int [0] -12 4 1) (leaf int [0] 0 3 1))
150 (= int (leaf int [0] -8 4 1) (+ int (leaf int [0] 0 3 1) (leaf int [0] 1 0 0)))
150 (= int (leaf int [0] -4 4 1) (+ int (leaf int [0] 0 3 1) (leaf int [0] 2 0 0)))
150 (= struct=12 (leaf struct=12 [0] 0 1 1) (leaf struct=12 [0] -12 4 1))
146
211
134 [0 0x84 "add2"] 0x3800 0
251 1 1
217 int 0 1
217 int 4 1
218 8
145 0x3FFFF 0 0
150 (= int (leaf int [0] 0 1 0) (+ int (leaf int [0] 0 3 1) (leaf int [0] 4 3 1)))
146
211
134 [0 0x84 "main"] 0x3800 0
251 1 1
218 0
129 -4
145 0x3FFFF 0 1
150 (= int (leaf int [0 0x81 "result"] 0 0 1) (callargs int (leaf ptr>0x3800 [0 0x84 "sum3"] 0 0 0) (arg int (leaf struct=12 [0 0x81 "gs"] 0 0 1) (leaf int [0] 100 0 0))))
150 (= int (leaf int [0 0x81 "result"] 4 0 1) (callargs int (leaf ptr>0x3800 [0 0x84 "sum5"] 0 0 0) (leaf struct=20 [0 0x81 "gl"] 0 0 1)))
150 (= struct=12 (leaf struct=12 [0 0x81 "gs2"] 0 0 1) (callargs struct=12 (leaf ptr>0x3800 [0 0x86 "mk"] 0 0 0) (leaf int [0] 7 0 0)))
150 (= int (leaf int [0 0x81 "result"] 8 0 1) (leaf int [0 0x81 "gs2"] 8 0 1))
150 (= int (leaf int [0 0x81 "result"] 12 0 1) (callargs int (leaf ptr>0x3800 [0 0x84 "add2"] 0 0 0) (arg int (callargs int (leaf ptr>0x3800 [0 0x84 "add2"] 0 0 0) (arg int (leaf int [0] 1 0 0) (leaf int [0] 2 0 0))) (callargs int (leaf ptr>0x3800 [0 0x84 "add2"] 0 0 0) (arg int (leaf int [0] 3 0 0) (leaf int [0] 4 0 0))))))
150 (= uint (leaf uint [0] -4 4 1) (leaf ptr>0x3800 [0 0x84 "add2"] 0 0 0))
150 (= int (leaf int [0 0x81 "result"] 16 0 1) (callargs int (leaf ptr>0x3800 [0] -4 4 1) (arg int (leaf int [0] 5 0 0) (leaf int [0] 6 0 0))))
146
211
)";

// (int) f and (int) fabs(f) for a float f = -3.140625: the helper's
// argument registers are free when it is called, the built-in clears the
// sign bit.
const std::string kFloats =
    "186 [0 0 \"builtin\"]\n131 2 [0 0x81 \"fv\"]\n137 4 0xC0490000\n210\n" +
    mainfn(set(0, "(leaf float [0 0x81 \"fv\"] 0 0 1)") +
           set(1, "(callargs float (leaf ptr>0x3880 [0 0x84 \"fabs\"] 0 0 0) (leaf float [0 0x81 \"fv\"] 0 0 1))"));

// Four register variables in r28-r31 of a function that calls nothing:
// renamed into r4-r7, nothing saved. a = sel; b = a + 1; c = b * a; d = c - b.
const std::string kRenamed =
    "134 [0 0x84 \"main\"] 0x3800 0\n251 1 1\n218 0\n145 0x3FFF0 0 1\n"
    "150 (= int (leaf int [0] 0 5 0) (leaf int [0 0x81 \"sel\"] 0 0 1))\n"
    "150 (= int (leaf int [0] 0 6 0) (+ int (leaf int [0] 0 5 0) (leaf int [0] 1 0 0)))\n"
    "150 (= int (leaf int [0] 0 7 0) (* int (leaf int [0] 0 6 0) (leaf int [0] 0 5 0)))\n"
    "150 (= int (leaf int [0] 0 8 0) (- int (leaf int [0] 0 7 0) (leaf int [0] 0 6 0)))\n" +
    set(0, "(leaf int [0] 0 8 0)") + set(1, "(leaf int [0] 0 7 0)") + "146\n211\n";

// A 20 KiB local array: its lowest element is reached from OFST.
const std::string kBigFrame =
    "134 [0 0x84 \"main\"] 0x3800 0\n251 1 1\n218 0\n129 -20480\n145 0x3FFFF 0 1\n"
    "150 (= int (leaf int [0] -20480 4 1) (leaf int [0 0x81 \"sel\"] 0 0 1))\n"
    "150 (= int (leaf int [0] -4 4 1) (leaf int [0] 9 0 0))\n" +
    set(0, "(leaf int [0] -20480 4 1)") + set(1, "(leaf int [0] -4 4 1)") + "146\n211\n";

// if (!_asm("addi. r3,r0,1; li r3,0")) r0 = 5; the assembly leaves a
// condition that is not its value, so the value is compared; and
// if (!_asm("addi r3,r3,1", sel)) r1 = 6.
const std::string kAsmConditions = mainfn(
    "143 9 (asm int (leaf int [0 0x84 \"_asm\"] 0 0 0) \"\\taddi.\\tr3,r0,1\\n\\tli\\tr3,0\\n\\0\") " + num(0) + "\n" +
    set(0, num(5)) + "130 9 4 0\n"
    "143 11 (asmargs int (leaf int [0 0x84 \"_asm\"] 0 0 0) \"\\taddi\\tr3,r3,1\\n\\0\" (leaf int [0 0x81 \"sel\"] 0 0 1)) " +
    num(0) + "\n" + set(1, num(6)) + "130 11 4 0\n");

// A float or double stored into a 32-bit field (struct { unsigned b32 : 32;
// unsigned b9 : 9; } fld) whose value is used, the floating value as it is,
// with no conversion to unsigned int in the tree: in a register variable
// (viareg: x = (fld.b32 = fv)), returned (ret: return fld.b32 = big), as
// an operand, a condition and a compound assignment's sum (fld.b32 += fv).
const std::string kFld = "(leaf ibits:0:32 [0 0x81 \"fld\"] 0 0 1)";
const std::string kFld9 = "(leaf ibits:0:9 [0 0x81 \"fld\"] 4 0 1)";
std::string flt(const char* name, const char* type = "double") {
    return std::string("(leaf ") + type + " [0 0x81 \"" + name + "\"] 0 0 1)";
}
std::string intofield(const std::string& value) { return "(= ibits:0:32 " + kFld + " " + value + ")"; }
std::string callof(const char* f) { return std::string("(call uint (leaf ptr>0x3800 [0 0x84 \"") + f + "\"] 0 0 0))"; }
const std::string kFloatsIntoWholeWordFields =
    "131 2 [0 0x81 \"fv\"]\n137 4 0x40400000\n210\n"
    "131 2 [0 0x81 \"big\"]\n137 4 0x41EDCD65\n137 4 0\n210\n"
    "131 2 [0 0x81 \"fld\"]\n147 8\n210\n"
    "134 [0 0x84 \"viareg\"] 0x3800 0\n251 1 1\n218 0\n145 0x3FFFE 0 0\n"
    "150 (= uint (leaf uint [0] 0 5 0) " + intofield(flt("fv", "float")) + ")\n"
    "150 (= uint (leaf uint [0] 0 1 0) (leaf uint [0] 0 5 0))\n146\n211\n"
    "134 [0 0x84 \"ret\"] 0x3800 0\n251 1 1\n218 0\n145 0x3FFFF 0 0\n"
    "150 (= uint (leaf uint [0] 0 1 0) (cast uint " + intofield(flt("big")) + "))\n146\n211\n"
    "134 [0 0x84 \"sum\"] 0x3800 0\n251 1 1\n218 0\n145 0x3FFFE 0 0\n"
    "150 (= uint (leaf uint [0] 0 5 0) " +
    intofield("(+ float (cast float " + kFld + ") " + flt("fv", "float") + ")") + ")\n"
    "150 (= uint (leaf uint [0] 0 1 0) (leaf uint [0] 0 5 0))\n146\n211\n" +
    mainfn(set(0, callof("viareg")) + set(1, callof("ret")) + set(2, kFld) +
           set(3, "(+ uint " + intofield(flt("three")) + " " + num(1) + ")") +
           set(4, "(> int " + intofield(flt("big")) + " (leaf uint [0] -1294967296 0 0))") +
           "138 9 " + intofield(flt("two")) + " " + num(0) + "\n" + set(5, num(1)) + "130 9 4 0\n" +
           set(6, "(* uint " + intofield(flt("fv", "float")) + " (& int (= ibits:0:9 " + kFld9 + " " + flt("two") +
                      ") " + num(511) + "))") +
           set(7, "(+ uint " + callof("sum") + " " + kFld9 + ")"));

const RunCase kRuns[] = {
    {"Conditions", kConditions,
     {{5, "1 2 1 7 0 15 0 1"}, {0, "0 0 0 0 7 99 1 1"}, {2, "0 2 0 0 0 99 1 1"}}},
    {"Switch", kSwitch,
     {{1, "100 0 0 0 0 0 0 0"}, {2, "200 0 0 0 0 0 0 0"}, {3, "300 0 0 0 0 0 0 0"}, {0, "300 0 0 0 0 0 0 0"},
      {70000, "100 0 0 0 0 0 0 0"}, {200000, "200 0 0 0 0 0 0 0"}, {10, "400 0 0 0 0 0 0 0"},
      {14, "400 0 0 0 0 0 0 0"}, {15, "300 0 0 0 0 0 0 0"}, {-5, "300 0 0 0 0 0 0 0"}}},
    {"CountedLoopsAndInlineAssembly", kLoops,
     {{5, "5 1 0 0 4 0 5 3"}, {0, "0 1 0 0 4 1 0 3"}, {-5, "0 1 0 0 4 1 3 3"}, {3, "3 1 0 0 4 1 3 3"}}},
    {"CallsPassArgumentsWhereTheCalleeLooks", kCalls, {{0, "1 1073741824 0 3 26 1074266112 0 99"}}},
    {"StructuresPointersAndNestedCalls", kStructures, {{0, "106 60 9 10 11 0 0 0"}}},
    {"FloatConversionAndBuiltin", kFloats, {{0, "-3 3 0 0 0 0 0 0"}}},
    {"InlineAssemblyInConditions", kAsmConditions, {{0, "5 0 0 0 0 0 0 0"}, {-1, "5 6 0 0 0 0 0 0"}}},
    {"TwentyKilobyteFrame", kBigFrame, {{77, "77 9 0 0 0 0 0 0"}}},
    {"RenamedRegisterVariables", kRenamed, {{5, "24 30 0 0 0 0 0 0"}, {-2, "3 2 0 0 0 0 0 0"}}},
    {"FloatsIntoWholeWordFields", kFloatsIntoWholeWordFields, {{0, "3 -294967296 -294967296 4 1 1 6 8"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Programs, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<RunCase>& i) { return i.param.name; });

}  // namespace
}  // namespace cgtest

namespace cgtest {
namespace {

// ---- random expressions against the host's arithmetic

// A random int expression in the intermediate text and its value as C
// computes it (two's complement wrap-around, as the target does).
struct RandomExpr {
    std::mt19937 rng;
    std::array<int32_t, 4> locals{};

    explicit RandomExpr(uint32_t draw) : rng(draw) {
        for (int32_t& v : locals) v = static_cast<int32_t>(rng()) >> (rng() % 24);
    }
    int pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }

    std::pair<std::string, int32_t> leaf() {
        if (pick(3)) {
            int k = pick(4);
            return {"(leaf int [0] " + std::to_string(-4 * (k + 1)) + " 4 1)", locals[k]};
        }
        static constexpr int32_t kConsts[] = {0, 1, 5, -3, 127, 255, 32767, -32768, 65535, 100000, 0x12345678, -1};
        int32_t c = kConsts[pick(12)];
        return {"(leaf int [0] " + std::to_string(c) + " 0 0)", c};
    }

    std::pair<std::string, int32_t> expr(int depth) {
        if (depth == 0 || pick(5) == 0) return leaf();
        auto [a, x] = expr(depth - 1);
        uint32_t ux = static_cast<uint32_t>(x);
        switch (pick(16)) {
            case 0: return {"(~ int " + a + ")", static_cast<int32_t>(~ux)};
            case 1: return {"(neg int " + a + ")", static_cast<int32_t>(0u - ux)};
            case 2: return {"(cast int (cast char " + a + "))", static_cast<int8_t>(ux)};
            case 3: return {"(cast int (cast ushort " + a + "))", static_cast<uint16_t>(ux)};
            case 4: {
                int k = pick(32);
                return {"(<< int " + a + " (leaf int [0] " + std::to_string(k) + " 0 0))", static_cast<int32_t>(ux << k)};
            }
            case 5: {
                int k = pick(32);
                return {"(>> int " + a + " (leaf int [0] " + std::to_string(k) + " 0 0))", x >> k};
            }
            default: break;
        }
        auto [b, y] = expr(depth - 1);
        uint32_t uy = static_cast<uint32_t>(y);
        switch (pick(16)) {
            case 12: return {"(cast int (>> uint (cast uint " + a + ") (leaf int [0] " + std::to_string(uy & 31) +
                             " 0 0)))", static_cast<int32_t>(ux >> (uy & 31))};
            case 13: return {"(< int (cast uint " + a + ") (cast uint " + b + "))", ux < uy};
            case 14: {
                int32_t d = static_cast<int32_t>(1 + (uy & 0x3FF));
                return {"(/ int " + a + " (leaf int [0] " + std::to_string(d) + " 0 0))", x / d};
            }
            case 15: {
                int32_t d = static_cast<int32_t>(1 + (uy & 0x3FF));
                return {"(% int " + a + " (leaf int [0] " + std::to_string(d) + " 0 0))", x % d};
            }
            case 0: return {"(+ int " + a + " " + b + ")", static_cast<int32_t>(ux + uy)};
            case 1: return {"(- int " + a + " " + b + ")", static_cast<int32_t>(ux - uy)};
            case 2: return {"(* int " + a + " " + b + ")", static_cast<int32_t>(ux * uy)};
            case 3: return {"(& int " + a + " " + b + ")", static_cast<int32_t>(ux & uy)};
            case 4: return {"(| int " + a + " " + b + ")", static_cast<int32_t>(ux | uy)};
            case 5: return {"(^ int " + a + " " + b + ")", static_cast<int32_t>(ux ^ uy)};
            case 6: return {"(< int " + a + " " + b + ")", x < y};
            case 7: return {"(== int " + a + " " + b + ")", x == y};
            case 8: return {"(>= int " + a + " " + b + ")", x >= y};
            case 9: {
                auto [c, z] = expr(depth - 1);
                return {"(?: int (> int " + a + " " + b + ") " + c + " " + a + ")", x > y ? z : x};
            }
            case 10: return {"(&& int " + a + " " + b + ")", x && y};
            default: return {"(|| int " + a + " " + b + ")", x || y};
        }
    }
};

// Each statement tests one expression: if (e != value) result[0] = its
// number, result[1] += 1. Deep trees under register pressure spill.
TEST(RandomExpressions, ComputeWhatTheHostComputes) {
    // CG_SEED picks another set of expressions when looking for faults
    uint32_t first = getenv("CG_SEED") ? static_cast<uint32_t>(std::atoi(getenv("CG_SEED"))) : 1;
    for (uint32_t draw : {first}) {
        RandomExpr r(draw);
        std::string body;
        for (int k = 0; k < 4; ++k)
            body += "150 (= int (leaf int [0] " + std::to_string(-4 * (k + 1)) + " 4 1) (leaf int [0] " +
                    std::to_string(r.locals[k]) + " 0 0))\n";
        std::string listing = "locals " + std::to_string(r.locals[0]) + " " + std::to_string(r.locals[1]) + " " +
                              std::to_string(r.locals[2]) + " " + std::to_string(r.locals[3]) + "\n";
        for (int i = 1; i <= 90; ++i) {
            auto [e, v] = r.expr(2 + i % 5);
            int label = 2 * i + 1001;
            body += "138 " + std::to_string(label) + " " + e + " (leaf int [0] " + std::to_string(v) + " 0 0)\n";
            body += "150 (= int (leaf int [0 0x81 \"result\"] 0 0 1) (leaf int [0] " + std::to_string(i) + " 0 0))\n";
            body += "150 (post++ int (leaf int [0 0x81 \"result\"] 4 0 1) (leaf int [0] 1 0 0))\n";
            body += "130 " + std::to_string(label) + " 4 0\n";
            listing += std::to_string(i) + ": " + e + " = " + std::to_string(v) + "\n";
        }
        std::vector<std::vector<uint32_t>> results;
        Outcome o = runprogram(program(0, "134 [0 0x84 \"main\"] 0x3800 0\n251 1 1\n218 0\n129 -16\n145 0x3FFFF 0 1\n" +
                                               body + "146\n211\n"),
                               {0}, results);
        ASSERT_EQ(o.error, "") << listing;
        EXPECT_EQ(words(results[0]), "0 0 0 0 0 0 0 0") << "draw " << draw << ", the last failing expression:\n"
                                                        << listing;
    }
}

}  // namespace
}  // namespace cgtest
