// Small C programs, each with the values that C gives for it: every program
// stores its results in `int r[]`; our chain builds it without and with the
// optimizer and without common subexpressions (-g-nc), some also with
// +debug without and with the optimizer, the simulator runs it, and the
// words of r must be the table's. The table's values are the
// reference compiler's (powerpc-linux-gnu-gcc -std=gnu89 -fsigned-char, run
// under qemu-ppc, with -fwrapv: signed arithmetic wraps around here as it
// does on the target): the last test checks them against it when it is
// installed.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "rig.h"

namespace values {

struct Program {
    std::string name;
    std::string source;             // defines int r[] and main
    std::vector<int32_t> expect;    // r[0], r[1], ...
    bool debugtoo = false;          // also built with +debug, without and with -O
};

// A deep expression of ?:, /, % and >> over array elements and parameters,
// the same for a draw on every host.
std::string mixed(uint32_t& draw, int depth) {
    auto next = [&draw] {
        draw = draw * 1103515245u + 12345u;
        return (draw >> 16) & 0x7FFF;
    };
    static const char* const kLeaves[] = {"c[i]", "c[j]", "x", "c[i + 1]", "s[j]", "u[i]", "y", "s[i]"};
    if (depth == 0 || next() % 8 == 0) return kLeaves[next() % 8];
    uint32_t kind = next() % 6;
    std::string a = mixed(draw, depth - 1);
    std::string b = mixed(draw, depth - 1);
    switch (kind) {
        case 0:
        case 1: {
            std::string c = mixed(draw, depth - 1);
            return "(" + a + "\n ? " + b + "\n : " + c + ")";
        }
        case 2: return "(" + a + " / (" + b + " | 1))";
        case 3: return "(" + a + " % (" + b + " | 1))";
        case 4: return "(" + a + " >> (" + b + " & 7))";
        default: return "(" + a + "\n - " + b + ")";
    }
}

std::string deepmixed(uint32_t draw, int depth) {
    return "int r[4];\n"
           "int c[12]; short s[12]; unsigned u[12];\n"
           "int f(int i, int j, int x, unsigned y) {\n"
           "    int r;\n"
           "    r = " + mixed(draw, depth) + ";\n"
           "    return r;\n"
           "}\n"
           "int main(void) {\n"
           "    int k;\n"
           "    for (k = 0; k < 12; k++) { c[k] = k * 7 - 30; s[k] = 1000 - k * 377; u[k] = 0xF0000000u + k * 12345; }\n"
           "    r[0] = f(0, 3, -40, 0); r[1] = f(2, 7, 12, 0x1234567);\n"
           "    r[2] = f(5, 1, 1000, 77); r[3] = f(10, 11, -3, 0xFFFFFFF0u);\n"
           "    return 0;\n"
           "}\n";
}

// c[0] / (c[1] / (c[2] / ... | 1) | 1), nested to the right
std::string divisions(int depth) {
    std::string e = "c[0]";
    for (int k = 0; k < depth; ++k) e = "(c[" + std::to_string(k % 12) + "] / (" + e + " | 1))";
    return "int r[2];\n"
           "int c[12];\n"
           "int f(void) { int r; r = " + e + "; return r; }\n"
           "int main(void) {\n"
           "    int k;\n"
           "    for (k = 0; k < 12; k++) c[k] = 1000 - k * 170;\n"
           "    r[0] = f(); c[3] = 5; r[1] = f();\n"
           "    return 0;\n"
           "}\n";
}

// Two counted loops (a constant and a variable count) whose bodies pass
// the 32 KiB that a conditional branch's displacement reaches: the count
// register's branch back to the top goes around a jump.
std::string longloops(int statements) {
    std::string body;
    for (int k = 0; k < statements; ++k)
        body += "        s = s * 3 + (a[(i + " + std::to_string(k) + ") & 63] ^ " + std::to_string(k) + ");\n";
    return "int r[4];\n"
           "int a[64];\n"
           "int f(int n) {\n    int i, s = 0;\n    for (i = 0; i < n; i++) {\n" + body + "    }\n    return s;\n}\n"
           "int g(void) {\n    int i, s = 0;\n    for (i = 0; i < 3; i++) {\n" + body + "    }\n    return s;\n}\n"
           "int main(void) {\n"
           "    int k;\n"
           "    for (k = 0; k < 64; k++) a[k] = k * 7 + 1;\n"
           "    r[0] = f(2); r[1] = f(0); r[2] = f(-1); r[3] = g();\n"
           "    return 0;\n"
           "}\n";
}

// n terms joined by " + ".
std::string terms(int n, const std::function<std::string(int)>& term) {
    std::string e;
    for (int k = 0; k < n; ++k) e += (k ? " + " : "") + term(k);
    return e;
}

const char* const kLongDecls =
    "float a = 1.5f, b = 2.5f, c = 3.5f, d = 4.5f, e = 5.5f, f = 6.5f, g = 7.5f, h = 8.5f, i = 9.5f, j = 10.5f;\n"
    "double v[8] = {1.5, -2.25, 3.0, 0.5, 7.0, -1.0, 2.0, 4.0};\n"
    "int w[8] = {3, -5, 7, 11, -13, 17, 19, 23};\n"
    "float cf(float x) { return x * 0.5f + 1; }\n"
    "double cd(double x) { return x * 0.25 - 1; }\n";

std::string fname(int k) { return std::string(1, "abcdefghij"[k % 10]); }
std::string elem(const char* array, int k) { return std::string(array) + "[" + std::to_string(k % 8) + "]"; }
// ten float products; ten float and double calls, some times a float;
// sixteen double products
std::string floatproducts() { return terms(10, [](int k) { return fname(k) + "*2"; }); }
std::string mixedcalls() {
    return terms(10, [](int k) {
        return (k % 2 ? "cf(" + fname(k) + ")" : "cd(" + elem("v", k) + ")") + (k % 3 ? "" : "*b");
    });
}
std::string doubleproducts() {
    return terms(16, [](int k) { return elem("v", k) + "*" + std::to_string(k % 5 + 1) + ".25"; });
}

// Long sums and chains in which every term calls: products of floats (a
// run-time helper each), calls of float and double functions, of int and
// long long ones, a right-leaning chain of doubles, ints beside floats.
std::string longchains() {
    std::string chain = "v[7]";
    for (int k = 0; k < 12; ++k) chain = elem("v", k) + " * (" + chain + " + 0.75)";
    return "int r[8];\n" + std::string(kLongDecls) +
           "int ci(int x) { return x * 3 - 1; }\n"
           "long long cl(long long x) { return x * 5 + 2; }\n"
           "int D(double x) { union { double d; unsigned w[2]; } u; u.d = x; return (int)(u.w[0] ^ (u.w[1] * 3u)); }\n"
           "float s0(void) { return " + floatproducts() + "; }\n"
           "float s1(void) { float s; s = " + mixedcalls() + "; return s; }\n"
           "float s2(void) { return " + terms(100, [](int k) { return fname(k) + "*" + std::to_string(k % 7 + 1); }) +
           "; }\n"
           "double s3(void) { return " + doubleproducts() + "; }\n"
           "double s4(void) { return " + chain + "; }\n"
           "double s5(void) { return " + terms(12, [](int k) {
               const std::string forms[4] = {elem("w", k) + "*" + fname(k), elem("v", k), elem("w", k),
                                             "(" + fname(k) + " - " + elem("w", k) + ")"};
               return forms[k % 4];
           }) + "; }\n"
           "int s6(void) { int s; s = " + terms(12, [](int k) { return "ci(" + elem("w", k) + ")"; }) + "; return s; }\n"
           "long long s7(void) { long long s; s = " + terms(12, [](int k) { return "cl(" + elem("w", k) + ")"; }) +
           "; return s; }\n"
           "int main(void) {\n"
           "    r[0] = D(s0()); r[1] = D(s1()); r[2] = D(s2()); r[3] = D(s3());\n"
           "    r[4] = D(s4()); r[5] = D(s5()); r[6] = s6(); r[7] = (int)s7();\n"
           "    return 0;\n"
           "}\n";
}

// The same sums as the tests of conditions, loops and selections.
std::string longconditions() {
    std::string S = floatproducts(), C = mixedcalls(), D = doubleproducts();
    return "int r[8];\n" + std::string(kLongDecls) +
           "int c0(float x) { if (" + S + " > x) return 1; return 2; }\n"
           "int c1(float x) { return (" + S + " > x) && (" + C + " > x) ? 3 : 4; }\n"
           "int c2(double x) { int n = 0; while (" + D + " > x && n < 5) { x += 100; n++; } return n; }\n"
           "int c3(double x) { return x < " + C + " ? (int)(" + D + ") : (int)(" + S + "); }\n"
           "int c4(float x) { return !(" + S + " - x) + (" + C + " != x) * 2 + (x >= " + D + ") * 4; }\n"
           "int main(void) {\n"
           "    r[0] = c0(5); r[1] = c0(500); r[2] = c1(200); r[3] = c1(2);\n"
           "    r[4] = c2(-300); r[5] = c3(1); r[6] = c4(115); r[7] = c4(1);\n"
           "    return 0;\n"
           "}\n";
}

// An if ... else if chain of `arms` arms in one function, float and double
// on every arm where a value lives (global, file static, static local,
// local, register and stack parameter, array element, member through a
// pointer), a switch of its own every 97th arm; main takes a sample of the
// arms and keeps each value times 16 (bench/parser times longer chains).
std::string elseifchain(int arms) {
    static const char* const kPlaces[][2] = {
        {"gf", "gd"}, {"sf", "sd"}, {"slf", "sld"}, {"lf", "ld"},
        {"x", "y"}, {"fa[K & 3]", "da[K & 3]"}, {"p->f", "p->d"}, {"z", "w"},
    };
    static const char kOps[] = {'+', '-', '*', '/'};
    std::string body;
    for (int i = 0; i < arms; ++i) {
        std::string k = std::to_string(i);
        const char* place = kPlaces[i % 8][(i / 8) % 2];
        std::string at = place;
        if (size_t K = at.find('K'); K != std::string::npos) at.replace(K, 1, "k");
        std::string c = std::to_string(i % 13) + ".25";
        if ((i / 8) % 2 == 0) c += "f";
        body += std::string(i ? "    else if" : "    if") + " (k == " + k + ") {\n";
        if (i % 97 == 50)
            body += "        switch (k & 3) {\n"
                    "        case 0: " + at + " -= 1.5f; break;\n"
                    "        case 1: " + at + " *= 3; break;\n"
                    "        case 2: " + at + " += " + c + "; break;\n"
                    "        default: " + at + " = -" + at + "; break;\n"
                    "        }\n";
        else
            body += "        " + at + " = " + at + " " + kOps[(i / 16) % 4] + " " + c + ";\n";
        body += "        return " + at + " + gf + gd;\n    }\n";
    }
    // every 131st arm, each case of the first switches, the end of the chain
    std::vector<int> sample;
    for (int k = 0; k < arms; k += arms / 23 + 1) sample.push_back(k);
    for (int k : {50, 147, 244, 341, arms})
        if (k <= arms) sample.push_back(k);
    std::string calls;
    int n = 0;
    for (int k : sample)
        calls += "    r[" + std::to_string(n++) + "] = (int)(pick(" + std::to_string(k) +
                 ", 2.5f, -1.75, &pm, 1, 2, 3, 4.5f, 8.0) * 16);\n";
    calls += "    r[" + std::to_string(n++) + "] = (int)(gf * 16 + gd * 256 + sf * 4096);\n";
    calls += "    r[" + std::to_string(n++) + "] = (int)(sd * 16 + pm.f * 256 + pm.d * 4096 + fa[0] + da[3] * 16);\n";
    return "int r[" + std::to_string(n) + "];\n"
           "float gf = 1.5f; double gd = -0.5;\n"
           "static float sf = 2.0f; static double sd = 3.0;\n"
           "float fa[4]; double da[4] = {1, 2, 3, 4};\n"
           "struct P { float f; double d; } pm = {0.5f, 0.25};\n"
           "double pick(int k, float x, double y, struct P *p, int a, int b, int c, float z, double w) {\n"
           "    static float slf = 7.0f; static double sld = -7.0;\n"
           "    float lf = x + a; double ld = y - b;\n"
           "    w += c;\n" +
           body +
           "    else\n        return -1.0;\n"
           "}\n"
           "int main(void) {\n" + calls +
           "    return 0;\n"
           "}\n";
}

// clang-format off
// x /= f and x %= f of an int x and an unsigned int-unit bit-field f of
// every width: a field narrower than 32 bits promotes to int, so the
// operation is signed; a 32-bit one stays unsigned.
Program fielddivisions() {
    std::string fields, body;
    std::vector<int32_t> want;
    for (int w = 1; w <= 32; ++w) {
        std::string f = "s.f" + std::to_string(w), k = std::to_string(2 * (w - 1));
        fields += " unsigned f" + std::to_string(w) + " : " + std::to_string(w) + ";";
        body += "    " + f + " = 3; x = -7; x /= " + f + "; r[" + k + "] = x; x = -7; x %= " + f + "; r[" + k +
                " + 1] = x;\n";
        uint32_t v = w == 1 ? 1 : 3;
        if (w < 32) {
            want.push_back(-7 / static_cast<int32_t>(v));
            want.push_back(-7 % static_cast<int32_t>(v));
        } else {
            want.push_back(static_cast<int32_t>(static_cast<uint32_t>(-7) / v));
            want.push_back(static_cast<int32_t>(static_cast<uint32_t>(-7) % v));
        }
    }
    return {"CompoundDivisionsByBitFields",
            "int r[64];\nstruct S {" + fields + " } s;\nint main(void) {\n    int x;\n" + body +
                "    return 0;\n}\n",
            want, true};
}

const std::vector<Program>& programs() {
    static const std::vector<Program> table = {
    // a condition turned into 0 or 1 by a conditional: also as a
    // function's result and in an assignment
    {"ConditionalOfZeroAndOne",
     "int r[8];\n"
     "int f1(int a) { return a ? 0 : 1; }\n"
     "int f2(int a, int b) { return a != b ? 0 : 1; }\n"
     "int f3(int a, int b) { return a == b ? 1 : 0; }\n"
     "int main(void) {\n"
     "    int a = 3, b = 3;\n"
     "    r[0] = f1(0); r[1] = f1(5); r[2] = f2(1, 1); r[3] = f2(1, 2);\n"
     "    r[4] = f3(4, 4); r[5] = f3(4, 5);\n"
     "    r[6] = a != b ? 0 : 1; b = 4; r[7] = a != b ? 0 : 1;\n"
     "    return 0;\n"
     "}\n",
     {1, 0, 1, 0, 1, 0, 1, 0}},
    // the same value used again after an operator that computes in place
    {"RepeatedArrayElements",
     "int r[6];\n"
     "int a[10], b[10];\n"
     "short sa[10];\n"
     "struct S { int a[10]; } s;\n"
     "int f1(int i) { return a[i] + a[i] + a[i]; }\n"
     "int f2(int i) { return a[i] * a[i] + a[i]; }\n"
     "int f3(int i) { return (a[i] - b[i]) + a[i]; }\n"
     "int f4(int i) { return s.a[i] * s.a[i] + s.a[i]; }\n"
     "int f5(int i) { return sa[i] + sa[i] + sa[i]; }\n"
     "int f6(int i) { return sa[i] * sa[i] + sa[i]; }\n"
     "int main(void) {\n"
     "    int i;\n"
     "    for (i = 0; i < 10; i++) { a[i] = i; b[i] = 2 * i + 1; s.a[i] = i; sa[i] = i; }\n"
     "    r[0] = f1(7); r[1] = f2(7); r[2] = f3(7); r[3] = f4(7); r[4] = f5(7); r[5] = f6(7);\n"
     "    return 0;\n"
     "}\n",
     {21, 56, -1, 56, 21, 56}},
    {"RepeatedGlobals",
     "int r[2];\n"
     "int a = 5, b = 5;\n"
     "int main(void) {\n"
     "    r[0] = ((a ^ b) & (a ^ ((a ^ b) & 8)));\n"
     "    b = 3;\n"
     "    r[1] = ((a ^ b) & (a ^ ((a ^ b) & 8)));\n"
     "    return 0;\n"
     "}\n",
     {0, 4}},
    // a narrowing cast and a far offset of a repeated value
    {"RepeatedValueCastAndOffset",
     "int r[3];\n"
     "unsigned char uc[10];\n"
     "int big[100010];\n"
     "int *p;\n"
     "int f1(int i) { return (signed char)uc[i] + uc[i] * uc[i]; }\n"
     "int f2(int i) { return *(p + i + 100000) + *(p + i) * 3; }\n"
     "int main(void) {\n"
     "    uc[3] = 203; p = big; big[3] = 7; big[100003] = 5;\n"
     "    r[0] = f1(3); r[1] = f2(3); r[2] = uc[3];\n"
     "    return 0;\n"
     "}\n",
     {41156, 26, 203}},
    // a signed operand beside an unsigned char or short compares as int;
    // beside an unsigned int, as unsigned int
    {"SignedAgainstNarrowUnsigned",
     "#define CMP(a, b) (((a) < (b)) | ((a) <= (b)) << 1 | ((a) > (b)) << 2 | ((a) >= (b)) << 3 | \\\n"
     "                   ((a) == (b)) << 4 | ((a) != (b)) << 5)\n"
     "int r[10];\n"
     "int g = -5; signed char sc = -5; short sh = -5; unsigned short us = 5; unsigned u = 0xFFFFFFF0;\n"
     "int main(void) {\n"
     "    r[0] = CMP(g, (unsigned short)0); r[1] = CMP(g, (unsigned char)0);\n"
     "    r[2] = CMP(sc, (unsigned char)5); r[3] = CMP(sh, (unsigned short)5);\n"
     "    r[4] = CMP(sh, us); r[5] = CMP(us, sc); r[6] = CMP(u, sc); r[7] = CMP(u, sh);\n"
     "    r[8] = g <= (unsigned short)0;\n"
     "    if (g <= (unsigned short)0) r[9] = 1;\n"
     "    return 0;\n"
     "}\n",
     {35, 35, 35, 35, 35, 44, 35, 35, 1, 1}},
    // the same element in both branches of a conditional inside another
    {"ConditionalOfTheSameElement",
     "int r[4];\n"
     "int c[12];\n"
     "int f(int i, int x, int u) { return u ? (x ? c[i] : c[i]) : 0; }\n"
     "int main(void) {\n"
     "    int i;\n"
     "    for (i = 0; i < 12; i++) c[i] = i * 3;\n"
     "    r[0] = f(2, 1, 1); r[1] = f(3, 0, 1); r[2] = f(4, 1, 0); r[3] = f(5, 0, 0);\n"
     "    return 0;\n"
     "}\n",
     {6, 9, 0, 0}},
    // a register variable given an unsigned quotient whose dividend reads
    // the parameter that shares its register
    {"UnsignedQuotientIntoARegister",
     "int r[2];\n"
     "int c[12]; short s[12];\n"
     "int f(int i, int j, int x, unsigned y) { int r; r = ((s[i] ? c[i] : x) - y) / (c[i] | 1); return r; }\n"
     "int main(void) { c[0] = -30; s[0] = 1000; r[0] = f(0, 3, -40, 0); r[1] = f(0, 3, -40, 5); return 0; }\n",
     {0, 0}},
    // operators that compute in their operand's own place
    {"NegateAndComplementInPlace",
     "int r[6];\n"
     "int f(int pa) { int q; q = pa *= (-1); r[4] = pa; return q; }\n"
     "int g(int pa) { pa *= -1; return pa; }\n"
     "int h(int pa) { pa = ~pa; return pa; }\n"
     "int main(void) {\n"
     "    register int x = 9;\n"
     "    r[0] = f(1); r[1] = f(7); r[2] = g(5); r[3] = h(5); x = -x; r[5] = x;\n"
     "    return 0;\n"
     "}\n",
     {-1, -7, -5, -6, -7, -9}},
    // a conditional whose first value is a bound double
    {"ConditionalOfABoundDouble",
     "int r[4];\n"
     "struct S { float f; double d; } s = {2.5f, -0.5}, *p = &s;\n"
     "double fd[3] = {2.5, -1.25, 4.0};\n"
     "double h1(double v) { double t; t = ((p->d > v ? p->d : (p->d * v)) - p->d); return t; }\n"
     "double h2(int i) { double g; g = ((fd[i] > p->f ? fd[i] : (fd[i] + p->f)) + fd[i]); return g; }\n"
     "int main(void) {\n"
     "    r[0] = (int)(h1(1.5) * 16); r[1] = (int)(h1(-2.0) * 16); r[2] = (int)(h2(0) * 16); r[3] = (int)(h2(1) * 16);\n"
     "    return 0;\n"
     "}\n",
     {-4, 0, 120, 0}},
    // floating post-increments and decrements whose old value is used
    {"FloatingPostIncrementValues",
     "int r[12];\n"
     "float x = 1.5f; double d = 2.25;\n"
     "float fa[3] = {1.0f, 2.0f, 3.0f};\n"
     "int main(void) {\n"
     "    float z; double w; int i = 1;\n"
     "    z = x--; r[0] = (int)(z * 4); r[1] = (int)(x * 4);\n"
     "    z = x++; r[2] = (int)(z * 4); r[3] = (int)(x * 4);\n"
     "    w = d++; r[4] = (int)(w * 4); r[5] = (int)(d * 4);\n"
     "    w = d--; r[6] = (int)(w * 4); r[7] = (int)(d * 4);\n"
     "    if (x--) r[8] = 1;\n"
     "    r[9] = (int)(fa[i]++ * 2); r[10] = (int)(fa[i] * 2);\n"
     "    r[11] = (int)(x * 4);\n"
     "    return 0;\n"
     "}\n",
     {6, 2, 2, 6, 9, 13, 13, 9, 1, 4, 6, 2}},
    {"FloatingPostIncrementOperands",
     "int r[16];\n"
     "float fx = 1.5f; double dx = 2.25;\n"
     "struct S { float f; double d; } st = {0.5f, 4.5}, *sp = &st;\n"
     "float fa[4] = {1.0f, 2.0f, 3.0f, 4.0f}; double da[4] = {1.5, 2.5, 3.5, 4.5};\n"
     "int fi(float a) { float b = a++; return (int)(b * 4 + a * 16); }\n"
     "int di(double a) { double b = a--; return (int)(b * 4 + a * 16); }\n"
     "int gp(float *p) { float b = (*p)++; return (int)(b * 4 + *p * 16); }\n"
     "int gd(double *p, int i) { double b = p[i]--; return (int)(b * 4 + p[i] * 16); }\n"
     "int h(double v, float w) { return (int)(v * 8 + w * 2); }\n"
     "int main(void) {\n"
     "    int k = 0, i = 2;\n"
     "    r[0] = fi(1.25f); r[1] = di(3.5); r[2] = gp(&fx); r[3] = gd(da, 1);\n"
     "    r[4] = (int)(sp->f++ * 8); r[5] = (int)(sp->d-- * 8); r[6] = (int)(st.f * 8); r[7] = (int)(st.d * 8);\n"
     "    while (dx-- > 0) k++;\n"
     "    r[8] = k; r[9] = (int)(dx * 4);\n"
     "    r[10] = h(da[i]++, fa[i]--); r[11] = (int)(da[i] * 4 + fa[i] * 64);\n"
     "    r[12] = (int)(++fx * 4); r[13] = (int)(--dx * 4);\n"
     "    r[14] = (fa[0]++ > 0.5f) + (fa[0]-- < 3.0f) * 2; r[15] = (int)(fa[0] * 4);\n"
     "    return 0;\n"
     "}\n",
     {41, 54, 46, 34, 4, 36, 12, 28, 3, -7, 34, 146, 14, -11, 3, 4}},
    // a floating value cast to char or short, kept in a register, a stack
    // slot or a global
    {"FloatingToNarrowCasts",
     "int r[12];\n"
     "float gf = -2.75f; double gd = 300.5; short gs; signed char gc; unsigned char guc;\n"
     "int t1(float f) { register short sh = 10; sh = (short)(sh - f); return sh; }\n"
     "int t2(double d) { return (short)d; }\n"
     "int t3(float f) { return (signed char)(f * 2); }\n"
     "int t4(double d) { register unsigned short u; u = (unsigned short)(d + 1); return u; }\n"
     "int t5(float f, int i) { short s[3]; s[1] = (short)f; return s[1] + i * (short)f; }\n"
     "int main(void) {\n"
     "    r[0] = t1(1.5f); r[1] = t1(-7.25f); r[2] = t2(-123.9); r[3] = t2(32000.7);\n"
     "    r[4] = t3(-3.3f); r[5] = t3(60.9f); r[6] = t4(65000.2); r[7] = t4(-0.5); r[8] = t5(-9.9f, 3);\n"
     "    gs = (short)gd; r[9] = gs; gc = (signed char)gf; r[10] = gc; guc = (unsigned char)(gd - 100); r[11] = guc;\n"
     "    return 0;\n"
     "}\n",
     {8, 17, -123, 32000, -6, 121, 65001, 0, -36, 300, -2, 200}},
    // a floating operand beside an unsigned char or short compares as floating
    {"FloatingAgainstNarrowUnsigned",
     "#define CMP(a, b) (((a) < (b)) | ((a) <= (b)) << 1 | ((a) > (b)) << 2 | ((a) >= (b)) << 3 | \\\n"
     "                   ((a) == (b)) << 4 | ((a) != (b)) << 5)\n"
     "int r[8];\n"
     "float f = -0.5f; double d = 0.25; unsigned char uc = 0; unsigned short us = 7;\n"
     "int t(double x) { return x < (unsigned short)0; }\n"
     "int main(void) {\n"
     "    r[0] = CMP(d, (unsigned short)0); r[1] = CMP(f, (unsigned char)0);\n"
     "    r[2] = CMP(f, uc); r[3] = CMP(d, us); r[4] = CMP((unsigned short)0, f);\n"
     "    r[5] = t(-1e10); r[6] = t(0.5);\n"
     "    if (f < (unsigned char)0) r[7] = 1;\n"
     "    return 0;\n"
     "}\n",
     {44, 35, 35, 35, 44, 1, 0, 1}},
    // a structure copied from another element reached from the same pointer
    {"StructureCopyFromTheSamePointer",
     "int r[6];\n"
     "struct S1 { short f0; short f1; };\n"
     "struct S2 { char c; int v[3]; };\n"
     "struct S1 g[10];\n"
     "struct S2 h[4];\n"
     "void f(struct S1 *p) { *p = *(p + 6); }\n"
     "void b(struct S1 *p) { *p = p[-1]; }\n"
     "void k(struct S2 *q, int i) { *q = *(q + i); }\n"
     "void loop(void) { int i; for (i = 0; i <= 2; i++) g[i] = g[i + 6]; }\n"
     "int main(void) {\n"
     "    g[7].f1 = 5; f(&g[1]); r[0] = g[1].f1;\n"
     "    g[8].f0 = 9; loop(); r[1] = g[2].f0;\n"
     "    g[4].f1 = -3; b(&g[5]); r[2] = g[5].f1;\n"
     "    h[3].v[2] = 77; h[3].c = 'x'; k(&h[0], 3); r[3] = h[0].v[2]; r[4] = h[0].c;\n"
     "    r[5] = g[0].f1 + g[1].f1;\n"
     "    return 0;\n"
     "}\n",
     {5, 9, -3, 77, 120, 5}},
    // a structure assignment whose value is dropped by a comma inside a
    // condition; one whose value is copied on, its place indexed by a
    // variable (the copy steps the place's register)
    {"StructureAssignmentsInsideConditionsAndChains",
     "int r[8];\n"
     "struct S { int f; } g = {-1}, l = {5};\n"
     "struct B { int a[5]; } ba[3], bs = {{1, 2, 3, 4, 5}}, bt;\n"
     "struct W { short s; char c; } wa[3], ws = {7, 8}, wt;\n"
     "int h = 1;\n"
     "void chain(int i) { bt = (ba[i & 1] = bs); wt = (wa[i & 1] = ws); }\n"
     "int main(void) {\n"
     "    r[1] = (g = l, h) && h; r[0] = g.f;\n"
     "    g.f = -2; r[2] = (g = l, h) ? g.f : 9;\n"
     "    g.f = -3; r[3] = h || (g = l, 0); r[3] += g.f * 10;\n"
     "    chain(1); r[4] = bt.a[4]; r[5] = ba[1].a[0] + bt.a[0] * 10; r[6] = wt.s + wt.c; r[7] = wa[1].c;\n"
     "    return 0;\n"
     "}\n",
     {5, 1, 5, -29, 5, 11, 15, 8}},
    // a char computed in a byte row and read as unsigned short
    {"ComputedCharAsUnsignedShort",
     "int r[8];\n"
     "char vc[4] = {1, 2, 3, -4};\n"
     "unsigned char vu[4] = {200, 255, 1, 128};\n"
     "unsigned short gu;\n"
     "int f(int i) { return (unsigned short)((char)(255 ^ vc[i])); }\n"
     "int g(int i) { return (unsigned short)(signed char)(vu[i] + 1); }\n"
     "int main(void) {\n"
     "    r[0] = f(2); r[1] = f(0); r[2] = g(0); r[3] = g(3);\n"
     "    gu = (unsigned short)(char)(vc[3] * 3); r[4] = gu;\n"
     "    r[5] = ((unsigned short)(char)(255 ^ vc[2])) + 1;\n"
     "    r[6] = (unsigned short)(char)(255 ^ vc[2]) > 60000;\n"
     "    r[7] = (unsigned short)(char)(vc[3] + 0) / 2;\n"
     "    return 0;\n"
     "}\n",
     {65532, 65534, 65481, 65409, 65524, 65533, 1, 32766}},
    // addresses and accesses at an offset beyond 16 bits from a literal, a
    // register and an address kept in a register
    {"FarOffsets",
     "int r[6];\n"
     "int big[30000];\n"
     "char *x; int y = 0x80001;\n"
     "int g(int v) { return v + 1; }\n"
     "int f(int x) {\n"
     "    int s = 0, i;\n"
     "    for (i = 0; i < 2; i++) {\n"
     "        s += g(big[x - 9999]); s += g(big[x - 9998]);\n"
     "        s += big[x - 9999] * 2 + g(big[1]); s += big[x] + big[2] + big[3];\n"
     "    }\n"
     "    return s;\n"
     "}\n"
     "int h(int *p) { return *(p + 20000) + p[-20000 + 40001]; }\n"
     "int k(int x) { register int *p = big; int s; s = *(p - 9999 + x) + *(p + 20001); return s; }\n"
     "int main(void) {\n"
     "    big[6] = 3; big[7] = 5; big[1] = 9; big[2] = 1; big[3] = 1; big[10005] = 100;\n"
     "    big[20001] = 5; big[20002] = 4;\n"
     "    r[0] = f(10005); r[1] = big[-9999 + 10005]; r[2] = h(big + 1); r[3] = k(10005);\n"
     "    x = \"a\" + (y - 0x80000) * 2;\n"
     "    r[4] = x[-2];\n"
     "    r[5] = big[20001];\n"
     "    return 0;\n"
     "}\n",
     {256, 3, 9, 8, 97, 5}},
    // a structure element copied onto itself, its address computed once for
    // both sides: bytes, halfwords and words stay as they are
    {"StructureCopiedOntoItself",
     "int r[6];\n"
     "struct S1 { signed char f0; volatile unsigned char f1; unsigned char f2; signed char f3; unsigned char f4; };\n"
     "struct S1 g[2] = {{0x34, 0, 0xC4, -3, 255}, {0x35, 1, 0xC5, -4, 254}};\n"
     "struct S2 { short a; char b; } h[3] = {{1, 2}, {3, 4}, {5, 6}};\n"
     "struct S3 { int a[3]; } k[2] = {{{1, 2, 3}}, {{4, 5, 6}}};\n"
     "int i36 = 0, one = 1;\n"
     "int main(void) {\n"
     "    g[i36] = g[i36];\n"
     "    r[0] = g[0].f0; r[1] = g[0].f2; r[2] = g[0].f4;\n"
     "    g[one] = g[one];\n"
     "    r[3] = g[1].f0 + g[1].f3;\n"
     "    h[one] = h[one]; r[4] = h[1].a + h[1].b;\n"
     "    k[one] = k[one]; r[5] = k[1].a[0] + k[1].a[2];\n"
     "    return 0;\n"
     "}\n",
     {52, 196, 255, 49, 7, 10}},
    // the value of an assignment to a bit-field narrower than 32 bits is an
    // int, also where the assignment stores nothing new (|= 0) and for the
    // old value of a postfix increment: compared with a negative int it is
    // the greater
    {"BitFieldAssignmentValues",
     "int r[10];\n"
     "struct S { unsigned f0 : 22; unsigned f1 : 21; unsigned f3 : 16; unsigned f4 : 31; unsigned f5 : 32; }\n"
     "    g = {1691, 289, 85, 37, 9};\n"
     "signed char c = -1;\n"
     "int m = -5;\n"
     "int main(void) {\n"
     "    unsigned short u;\n"
     "    u = c <= (g.f0 |= 0); r[0] = u;\n"
     "    r[1] = (g.f3 |= 0) > m;\n"
     "    r[2] = m < (g.f4 ^= 0);\n"
     "    r[3] = m < (g.f1 += 0);\n"
     "    r[4] = m < (g.f5 ^= 0);\n"
     "    r[5] = m < g.f0++;\n"
     "    r[6] = g.f0-- - 2000 < 0;\n"
     "    r[7] = m < (g.f0 = 7);\n"
     "    r[8] = g.f0++ + g.f1--;\n"
     "    r[9] = g.f0 * 1000 + g.f1;\n"
     "    return 0;\n"
     "}\n",
     {1, 1, 1, 1, 0, 1, 1, 1, 296, 8288}},
    // counted loops whose end is never reached (the body returns or
    // breaks), and one that only a loop whose body returns reaches: the
    // skip label and the loop top are defined wherever their branches are
    {"CountedLoopsLeftEarly",
     "int r[9];\n"
     "int a[10], g[7][9], x, y;\n"
     "volatile int v;\n"
     "int f(int n) { int i; for (i = 0; i < n; i++) { a[i] = 1; return 3; } return 7; }\n"
     "int h(int n) { int i; for (i = 0; i < n; i++) { a[i] += 2; if (a[i + 1]) break; else return 3; } return 11; }\n"
     "int k(int n) { int i, s = 0; for (i = 0; i < n; i++) { for (;;) { s += a[i]; return s; } } return -1; }\n"
     "int u(int p) {\n"
     "    unsigned i;\n"
     "    for (x = 0; x <= 8; x += 1)\n"
     "        for (y = 8; y >= 0; y -= 1) return g[0][x] + p;\n"
     "    for (i = 0; i < 7; i += 1)\n"
     "        for (v = 0; v < 9; v += 1) g[i][v] = 5;\n"
     "    return 0;\n"
     "}\n"
     "int main(void) {\n"
     "    r[0] = f(4); r[1] = f(0); a[1] = 5; r[2] = h(3); r[3] = h(0);\n"
     "    r[4] = k(2); r[5] = k(0); g[0][0] = 3; r[6] = u(1); r[7] = g[6][8]; r[8] = a[0];\n"
     "    return 0;\n"
     "}\n",
     {3, 7, 11, 11, 3, -1, 4, 0, 3}},
    // an unsigned loop variable against a negative signed bound: the test
    // compares unsigned, so the loop runs (until its break)
    {"UnsignedLoopAgainstANegativeBound",
     "int r[3];\n"
     "int count(int n) { unsigned i; int c = 0; for (i = 0; i < n; i++) { if (i == 4) break; c++; } return c; }\n"
     "int wide(short n) { unsigned long i; int c = 0; for (i = 0; i < n; i++) { if (i == 6) break; c++; } return c; }\n"
     "int main(void) { r[0] = count(-1); r[1] = wide(-2); r[2] = count(3) + wide(0); return 0; }\n",
     {4, 6, 3}},
    // a member of the structure that a comma or a conditional gives; one
    // through the pointer a call gives is assigned
    {"MembersOfACommaAndAConditional",
     "int r[6];\n"
     "struct S { int a; int b; } s1 = {1, 2}, s2 = {3, 4};\n"
     "int c, k = 1;\n"
     "int f(int j) { return (j ? s1 : s2).b + (c++, s2).a * 10; }\n"
     "struct S *h(void) { return &s2; }\n"
     "int main(void) {\n"
     "    r[0] = (c, s1).b; r[1] = (k ? s1 : s2).b; r[2] = (1 ? s1 : s2).a; r[3] = f(0) + f(1) * 100;\n"
     "    r[4] = c; h()->b = 7; (c, &s2)->a += 5; r[5] = s2.a * 10 + s2.b;\n"
     "    return 0;\n"
     "}\n",
     {2, 2, 1, 3234, 2, 87}},
    // a negative char or short constant (cast, or the known value of a
    // local) beside an unsigned operand converts to int, then to unsigned
    {"NarrowNegativeConstantsAgainstUnsigned",
     "int r[9];\n"
     "unsigned gu = 0xFFFFFFFF;\n"
     "int f(unsigned u) { short k = -1; return u != k; }\n"
     "int g(unsigned u) { return u != (signed char)-1; }\n"
     "int h(unsigned u) { short k = -3; return u < k; }\n"
     "int w(unsigned long u) { if (u == (short)-2) return 1; return 0; }\n"
     "int v(unsigned u) { signed char k = -128; return u >= k; }\n"
     "int n(void) { unsigned long i; int c = 0; for (i = 0; i != (short)0xffff; i--) if (++c == 20) break; return c; }\n"
     "int main(void) {\n"
     "    r[0] = f(gu); r[1] = g(gu); r[2] = h(gu - 3); r[3] = h(gu - 2); r[4] = w(gu - 1);\n"
     "    r[5] = v(0xFFFFFF80u); r[6] = v(0xFFFFFF7Fu); r[7] = n();\n"
     "    r[8] = (gu > (short)-1) + (gu <= (signed char)-1) * 2;\n"
     "    return 0;\n"
     "}\n",
     {0, 0, 1, 0, 1, 1, 0, 1, 2}, true},
    // loop tests that the conversion to unsigned makes always true: the
    // loops end only by the return in their bodies
    {"LoopTestsTrueByConversion",
     "int r[4];\n"
     "int g;\n"
     "int f(int s) { while (s >= 0u) { s--; if (++g == 5) return s; } return -1; }\n"
     "int f2(int s) { do { if (++g == 9) return s; } while (s >= 0u); return -1; }\n"
     "int f3(void) { unsigned i; int n = 0; for (i = 256; i >= 0ul; i -= 2) { if (++n == 200) return i; } return -1; }\n"
     "int f4(short s) { while (s >= 0u) { if (++s == 3) return g; } return -1; }\n"
     "int main(void) { r[0] = f(3); r[1] = f2(1); r[2] = f3(); r[3] = f4(-3); return 0; }\n",
     {-2, 1, -142, 9}, true},
    // a 32-bit bit-field is unsigned: a negative char or short constant
    // beside it converts to int, then to unsigned, as beside an unsigned
    {"NarrowNegativeConstantsAgainstWholeFields",
     "int r[8];\n"
     "struct { unsigned w : 32; } b;\n"
     "struct { unsigned long l : 32; unsigned v : 31; } c;\n"
     "int main(void) {\n"
     "    int n = 0;\n"
     "    b.w = 0xFFFFFFFF; c.l = 0xFFFFFFFE; c.v = 0x7FFFFFFF;\n"
     "    r[0] = b.w != (short)-1; r[1] = b.w == (signed char)-1; r[2] = b.w > (char)-2;\n"
     "    for (b.w = 0; b.w != (short)-3 && n < 20; b.w--) n++;\n"
     "    r[3] = n;\n"
     "    r[4] = (c.l == (short)-2) + (c.l < (signed char)-1) * 2 + (c.l >= (short)-128) * 4;\n"
     "    r[5] = c.v != (short)-1; r[6] = c.v > (signed char)-1;\n"
     "    b.w = 5; r[7] = b.w <= (short)-1;\n"
     "    return 0;\n"
     "}\n",
     {0, 1, 1, 3, 7, 1, 1, 1}, true},
    // a float value is single precision wherever it is folded, compared,
    // cast or widened; D gives the bits of a double (7777 for a NaN)
    {"FloatConstantsInSinglePrecision",
     "int r[16];\n"
     "int D(double x) { union { double d; unsigned w[2]; } u; if (x != x) return 7777; u.d = x; return (int)(u.w[0] ^ (u.w[1] * 3u)); }\n"
     "int main(void) {\n"
     "    r[0] = (double)0.1f == 0.1; r[1] = (int)16777217.0f; r[2] = (float)16777217 == 16777217;\n"
     "    r[3] = (int)(16777217 * 3.0f - 50331648); r[4] = 0.1f + 0.2f == 0.3f; r[5] = (float)0.1 == 0.1f;\n"
     "    r[6] = D(1e-40f); r[7] = D(3.4e38f); r[8] = D(3.5e38f * 1.0); r[9] = D(-0.0); r[10] = D(1.0 / -0.0f);\n"
     "    r[11] = D(0.0 / 0.0); r[12] = D(1e-320); r[13] = (int)(1e-40f * 1e40); r[14] = D(1e38f * 10.0f);\n"
     "    r[15] = D((double)(float)16777219.0);\n"
     "    return 0;\n"
     "}\n",
     {0, 16777216, 1, 0, 1, 1, 933325856, 133167411, 2146435072, -2147483648, -1048576, 7777, 6072, 0, 2146435072,
      -2123366400}},
    // the known value of a float variable is rounded where it is stored
    {"FloatKnownValuesInSinglePrecision",
     "int r[10];\n"
     "int D(double x) { union { double d; unsigned w[2]; } u; if (x != x) return 7777; u.d = x; return (int)(u.w[0] ^ (u.w[1] * 3u)); }\n"
     "int main(void) {\n"
     "    float f; double d; float g = 0.1;\n"
     "    f = 0.1f; d = f; r[0] = d == 0.1;\n"
     "    f = 16777217; r[1] = (int)f;\n"
     "    f = 0.1; d = f; r[2] = D(d);\n"
     "    f = 16777217.0; r[3] = f == 16777216.0;\n"
     "    d = 3.5e38; f = d; r[4] = D(f);\n"
     "    r[5] = g == 0.1; r[6] = D(g * 3);\n"
     "    f = 1.0f; f /= 3; r[7] = D(f);\n"
     "    d = 0.1f; r[8] = D(d);\n"
     "    f = 33554433; d = f * 2; r[9] = D(d);\n"
     "    return 0;\n"
     "}\n",
     {0, 16777216, -541484647, 1, 2146435072, 0, -2936013, 534074709, -541484647, 1099956224}, true},
    // identities of integers that a NaN, an infinity or a zero's sign breaks:
    // x != x, x - x, x / x, -x + -y, and 0xFFFFFFFFu beside a double is no -1
    {"FloatingOperandsKeepNaNsAndZeroSigns",
     "int r[12];\n"
     "double gz = 0.0;\n"
     "int D(double x) { union { double d; unsigned w[2]; } u; if (x != x) return 7777; u.d = x; return (int)(u.w[0] ^ (u.w[1] * 3u)); }\n"
     "int main(void) {\n"
     "    double n, z; float m;\n"
     "    n = 1.0 / gz; n = n - n;\n"
     "    r[0] = n != n; r[1] = n == n; r[2] = (n != n) + (n == n) * 2;\n"
     "    m = 1.0f / gz; m = m * 0; r[3] = m != m;\n"
     "    z = -gz; r[4] = D(z + 0.0); n = 1 + gz; r[5] = D(-n + -(gz - 1)); r[6] = D(-n - -n);\n"
     "    n = 1.0 / gz; r[7] = D(n / n); r[8] = D(n - n); r[9] = D(0 - z);\n"
     "    n = 2.5 + gz; r[10] = D(n * 4294967295u); r[11] = D(n / 4294967295u);\n"
     "    return 0;\n"
     "}\n",
     {1, 0, 1, 1, 0, 0, 0, 7777, 7777, 0, -1110966273, 1043857408}, true},
    // a floating value computed from the place it is stored to: the place's
    // address, index and the other operand live while a helper or a call runs
    {"FloatTargetsReadInTheirOwnValues",
     "int r[12];\n"
     "float ratio; static float sratio; double dratio; float fa[4]; double da[4];\n"
     "struct P { int k; float m; double d; } pv, *pp = &pv;\n"
     "float scale(float x, int k) { return x * k; }\n"
     "double dscale(double x, int k) { return x * k; }\n"
     "int f0(void) { float f = 4.5f; ratio = f; f = -41.0f; ratio = ratio + f; return (int)ratio; }\n"
     "int main(void) {\n"
     "    float f = 4.5f; double d = 4.5; int i = 2;\n"
     "    r[0] = f0();\n"
     "    ratio = 4.5f; f = scale(-20.5f, 2); ratio = ratio + f; r[1] = (int)ratio;\n"
     "    sratio = 4.5f; sratio += f; r[2] = (int)sratio;\n"
     "    ratio = 4.5f; ratio = f * ratio; r[3] = (int)ratio;\n"
     "    dratio = d; d = dscale(-20.5, 2); dratio = d + dratio; r[4] = (int)dratio;\n"
     "    fa[i] = 4.5f; fa[i] = fa[i] - f; r[5] = (int)fa[i];\n"
     "    da[i] = 4.5; da[i] *= d; r[6] = (int)da[i];\n"
     "    pp->m = 4.5f; pp->m = pp->m / f * 100; r[7] = (int)pp->m;\n"
     "    pp->d = 4.5; pp->d += d; r[8] = (int)pp->d;\n"
     "    fa[i] = 4.5f; fa[i] = (fa[i] * scale(-2.5f, 1)) * fa[i]; r[9] = (int)fa[i];\n"
     "    da[i] = 4.5; da[i] = (da[i] + dscale(-2.5, 3)) + da[i]; r[10] = (int)(da[i] * 10);\n"
     "    pp->d = 4.5; pp->d = (pp->d * dscale(1.5, 2)) * pp->d; r[11] = (int)pp->d;\n"
     "    return 0;\n"
     "}\n",
     {-36, -36, -36, -184, -36, 45, -184, -10, -36, -50, 15, 60}, true},
    // sums of many terms that each call a helper or a function: a value
    // waits above the helpers' registers, or on the stack around a call
    {"LongFloatingSumsAndCallChains", longchains(),
     {1079902208, 1077954560, 1084393728, 1079494656, -1061485302, -1069268992, 222, 414}, true},
    {"LongFloatingSumsInConditions", longconditions(), {1, 2, 4, 3, 4, 95, 6, 2}, true},
    // a NaN made by folding constants has the bits of one made at run time
    // (and of the reference compiler's): positive, also from inf - inf,
    // 0 * inf, inf / inf, through a conversion; negated, negative; in every
    // place a float or double lives
    {"FoldedNaNsAreTheRunTimeNaNs",
     "int r[28];\n"
     "#define INFF (1e30f * 1e30f)\n"
     "#define INFD (1e300 * 1e300)\n"
     "int F(float x) { union { float f; int u; } u; u.f = x; return u.u; }\n"
     "int H(double x) { union { double d; int w[2]; } u; u.d = x; return u.w[0] ^ u.w[1]; }\n"
     "float zf; double zd;\n"
     "float gf; double gd;\n"
     "static float sf; static double sd;\n"
     "float fa[3]; double da[3];\n"
     "struct S { float f; double d; } s, *p = &s;\n"
     "void params(float a, double b, float c, double d, float e, double f, float g, double h,\n"
     "            float i, double j, float k, double l) {\n"
     "    r[20] = F(a); r[21] = H(b); r[22] = F(k); r[23] = H(l);\n"
     "}\n"
     "int main(void) {\n"
     "    static float slf; static double sld;\n"
     "    float lf; double ld; float inff = 1.0f / zf; double infd = 1.0 / zd;\n"
     "    gf = 0.0f / 0.0f; gd = 0.0 / 0.0; r[0] = F(gf); r[1] = H(gd);\n"
     "    sf = INFF - INFF; sd = INFD - INFD; r[2] = F(sf); r[3] = H(sd);\n"
     "    slf = 0.0f * INFF; sld = INFD * 0.0; r[4] = F(slf); r[5] = H(sld);\n"
     "    lf = INFF / INFF; ld = INFD / -INFD; r[6] = F(lf); r[7] = H(ld);\n"
     "    fa[1] = (float)(0.0 / 0.0); da[1] = (double)(0.0f / 0.0f); r[8] = F(fa[1]); r[9] = H(da[1]);\n"
     "    p->f = -(0.0f / 0.0f); p->d = -(0.0 / 0.0); r[10] = F(p->f); r[11] = H(p->d);\n"
     "    r[12] = F(zf / zf); r[13] = H(zd / zd); r[14] = F(inff - inff); r[15] = H(infd - infd);\n"
     "    r[16] = F(zf * inff); r[17] = H(infd * zd); r[18] = F(-(zf / zf)); r[19] = H(-(zd / zd));\n"
     "    params(0.0f / 0.0f, 0.0 / 0.0, 0, 0, 0, 0, 0, 0, 0, 0, INFF - INFF, 0.0 * INFD);\n"
     "    r[24] = F((float)(zd / zd)); r[25] = H((double)(zf / zf));\n"
     "    r[26] = F(0.0f / 0.0f + 1.0f); r[27] = H(1.0 + 0.0 / 0.0);\n"
     "    return 0;\n"
     "}\n",
     {2143289344, 2146959360, 2143289344, 2146959360, 2143289344, 2146959360, 2143289344, 2146959360, 2143289344, 2146959360, -4194304, -524288, 2143289344, 2146959360, 2143289344, 2146959360, 2143289344, 2146959360, -4194304, -524288, 2143289344, 2146959360, 2143289344, 2146959360, 2143289344, 2146959360, 2143289344, 2146959360}, true},
    // a chain of conversions between int, unsigned, short, char, float and
    // double keeps every step, also where the constants of a sum cancel
    {"ConversionChainsKeepEveryStep",
     "int r[25];\n"
     "unsigned gu = 4000000000u; unsigned long gul = 4000000000u;\n"
     "float gf = 3e9f; double gd = -5.75;\n"
     "static float sf = -7.5f; static double sd = 3000000000.5;\n"
     "float fa[3] = {300.5f, -2.25f, 2e9f}; double da[3] = {-300.25, 65537.5, 4e9};\n"
     "struct P { float f; double d; } pm = {-40000.5f, 2147483648.0}, *pp = &pm;\n"
     "double f1(void) { double hs = 0.25; hs = hs * 0.5 + (double)(int)(((int)(((unsigned)(((unsigned)(\n"
     "    ((unsigned)32768u) * (unsigned)((unsigned long)gul))) + (unsigned)((int)(((unsigned)1) |\n"
     "    (unsigned)((unsigned char)0xff00))))) + (unsigned)((short)-1)))); return hs; }\n"
     "float f2(unsigned u) { return (float)(int)((u + 1u) + (unsigned)-1); }\n"
     "double f3(unsigned u) { return (double)(int)(u * 32768u + 7u) + (double)(int)((u + 3u) - 3u); }\n"
     "int c1(float x, double y) { static float slf = 3e9f; static double sld = -3.5; float lf = x; double ld = y;\n"
     "    return (int)(unsigned)lf + (int)(unsigned)slf * 3 + (int)(unsigned)(int)ld + (int)(unsigned)sld; }\n"
     "int c2(int a, int b, int c, int d, int e, int f, int g, int h, int i, float sx, double sy) {\n"
     "    return (int)(unsigned)sx + (int)(unsigned)(int)sy + a + b + c + d + e + f + g + h + i;\n"
     "}\n"
     "int main(void) {\n"
     "    double d; float f;\n"
     "    d = f1(); r[0] = (int)(d / 1024);\n"
     "    r[1] = (int)f2(gu); r[2] = (int)(f3(gu) / 4);\n"
     "    r[3] = (int)(unsigned)gf; r[4] = (int)(unsigned)sd; r[5] = (int)(unsigned)da[2]; r[6] = (int)(unsigned)pp->d;\n"
     "    r[7] = (int)(unsigned)(int)gd; r[8] = (unsigned char)(int)fa[0]; r[9] = (short)(int)da[1];\n"
     "    r[10] = (unsigned short)(int)pp->f; r[11] = (signed char)(unsigned)(int)sf;\n"
     "    r[12] = c1(3e9f, -9.5);\n"
     "    d = (double)(unsigned)(int)gd; r[13] = (int)(d / 1024);\n"
     "    f = (float)(unsigned)(int)fa[1]; r[14] = (int)(f / 1024);\n"
     "    d = (double)(int)(unsigned)sd; r[15] = (int)d;\n"
     "    f = (float)(int)(unsigned)gf; r[16] = (int)f;\n"
     "    d = (double)(short)(unsigned)da[1]; r[17] = (int)d;\n"
     "    f = (float)(unsigned short)(int)pp->f; r[18] = (int)f;\n"
     "    d = (double)(float)(int)(unsigned)fa[2]; r[19] = (int)d;\n"
     "    d = (double)(int)(float)(gu >> 2); r[20] = (int)(d / 4);\n"
     "    f = (float)(int)(double)(unsigned)((gu >> 1) + 1u - 1u); r[21] = (int)(f / 1024);\n"
     "    d = (double)(unsigned)(signed char)(int)fa[1]; r[22] = (int)(d / 1024);\n"
     "    r[23] = (int)(unsigned)(short)(int)da[0];\n"
     "    r[24] = c2(1, 2, 3, 4, 5, 6, 7, 8, 9, 3e9f, -2.5);\n"
     "    return 0;\n"
     "}\n",
     {-1769471, -294967296, -526726654, -1294967296, -1294967296, -294967296, -2147483648, -5, 44, 1, 25536, -7,
      -884901900, 4194303, 4194304, -1294967296, -1294967296, 1, 25536, 2000000000, 250000000, 1953125, 4194303,
      -300, -1294967253}, true},
    // a float or double stored into an integer or bit-field place whose
    // address needs a call, and an integer expression that repeats an
    // operand converted to double
    {"FloatingStoredThroughACalledIndex",
     "int r[20];\n"
     "int idi(int x) { return x; }\n"
     "float idf(float x) { return x; }\n"
     "float gfl = 3.75f; double gdl = -6.5; unsigned gu = 7; short gs = 3; double hs;\n"
     "static float sfl = -9.25f; static double sdl = 12.5;\n"
     "struct M { int m[3]; unsigned char c[2]; } gm, *ps = &gm;\n"
     "struct B { unsigned a : 3; unsigned b : 31; } bf[2];\n"
     "int a[3]; unsigned short us[3];\n"
     "void f(float pf, double pd) {\n"
     "    static float slf = 5.5f; static double sld = 100.25;\n"
     "    float lf = pf * 2; double ld = pd;\n"
     "    int la[3]; signed char lc[3];\n"
     "    a[idi(1)] = gfl; r[0] = a[1];\n"
     "    *(a + idi(2)) = sfl; r[1] = a[2];\n"
     "    ps->m[idi(1)] = lf; r[2] = gm.m[1];\n"
     "    ps->c[idi(0)] = slf; r[3] = gm.c[0];\n"
     "    bf[idi(0)].a = idf(6.5f); r[4] = bf[0].a;\n"
     "    bf[idi(1)].b = lf * 3; r[5] = bf[1].b;\n"
     "    la[idi(1)] = pf; r[6] = la[1];\n"
     "    lc[idi(2)] = -sfl; r[7] = lc[2];\n"
     "    us[idi(0)] = lf; r[8] = us[0];\n"
     "    a[idi(0)] = gdl; r[9] = a[0];\n"
     "    la[idi(0)] = sdl; r[10] = la[0];\n"
     "    ps->m[idi(2)] = sld; r[11] = gm.m[2];\n"
     "    bf[idi(0)].a = ld; r[12] = bf[0].a;\n"
     "    bf[idi(1)].b = pd * 3; r[13] = bf[1].b;\n"
     "    lc[idi(0)] = ld; r[14] = lc[0];\n"
     "    hs = (double)(int)((gu * (unsigned)gs) & (unsigned)gs); r[15] = (int)hs;\n"
     "    hs = (float)(int)((gu * (unsigned)gs) | (unsigned)gs); r[16] = (int)hs;\n"
     "    us[idi(2)] = idf(70000.5f) - 10000; r[17] = us[2];\n"
     "    a[idi(2)] = idf(-2.5f) * lf; r[18] = a[2];\n"
     "    la[idi(2)] = ld * lf; r[19] = la[2];\n"
     "}\n"
     "int main(void) { f(2.25f, 3.5); return 0; }\n",
     {3, -9, 4, 5, 6, 13, 2, 9, 4, -6, 12, 100, 3, 10, 3, 1, 23, 60000, -11, 15}, true},
    // a division by a variable whose known value is 0, where it is never
    // executed
    {"DivisionsByKnownZerosNeverRun",
     "int r[8];\n"
     "int g0;\n"
     "int main(void) {\n"
     "    int n = 0, x = 0; unsigned u = 0; int k = 7;\n"
     "    if (n != 0) r[0] = 100 / n;\n"
     "    if (n) r[1] = 100 % n;\n"
     "    if (x) r[2] = x / x + x % x;\n"
     "    if (u) { k /= u; k %= u; }\n"
     "    r[3] = k;\n"
     "    r[4] = n ? 100 / n : -1;\n"
     "    n = 5; r[5] = 100 / n;\n"
     "    g0 = 0; if (g0) r[6] = 7 / g0;\n"
     "    r[7] = x + 1;\n"
     "    return 0;\n"
     "}\n",
     {0, 0, 0, 7, -1, 20, 0, 1}, true},
    // a signed char (or short) read below a floating operation whose value
    // goes to a char keeps its sign, in every place and under every operator
    {"SignedCharsInFloatingOperationsStoredToChars",
     "int r[24];\n"
     "signed char c = -55, cm = -128; unsigned char uc, ucv = 255; signed char sc;\n"
     "short s = -300; unsigned short us;\n"
     "double d = -0.2; float fp = 1.0f, fh = 0.5f; int ip = -7;\n"
     "struct S { signed char m; short h; } gs = {-100, -30000}, *ps = &gs;\n"
     "signed char ca[3] = {-3, -77, 5};\n"
     "signed char fc(void) { return -9; }\n"
     "void f(signed char pc, short ph, double pd, float pf) {\n"
     "    signed char lc = -11; unsigned char lu; signed char ls;\n"
     "    uc = d * c; r[0] = uc;\n"
     "    sc = (signed char)ip * fp; r[1] = sc;\n"
     "    sc = (signed char)ip * fh; r[2] = sc;\n"
     "    uc = c * pd; r[3] = uc;\n"
     "    lu = pc * pf; r[4] = lu;\n"
     "    ls = pd + lc; r[5] = ls;\n"
     "    sc = ps->m / pf; r[6] = sc;\n"
     "    uc = ca[1] - d; r[7] = uc;\n"
     "    sc = fc() * fh; r[8] = sc;\n"
     "    uc = (signed char)(d * c); r[9] = uc;\n"
     "    sc = cm * fh + 1.0f; r[10] = sc;\n"
     "    uc = ph * d; r[11] = uc;\n"
     "    us = s * d; r[12] = us;\n"
     "    uc = ip ? c * fp : d; r[13] = uc;\n"
     "    sc = (c, fh * c); r[14] = sc;\n"
     "    uc = (short)ip * pd; r[15] = uc;\n"
     "    sc = (signed char)ip / fh; r[16] = sc;\n"
     "    uc = ucv * d; r[17] = uc;\n"
     "    sc = -(c * fh); r[18] = sc;\n"
     "    ls = ps->h * pf / 1000.0f; r[19] = ls;\n"
     "    uc += c * fh; r[20] = uc;\n"
     "    sc = ca[0] * pd * 10.0; r[21] = sc;\n"
     "    uc = (signed char)ph * pf; r[22] = uc;\n"
     "    sc = (unsigned char)pc * fh; r[23] = sc;\n"
     "}\n"
     "int main(void) { f(-21, -500, -2.5, 0.25f); return 0; }\n",
     {11, -7, -3, 137, 251, -13, 112, 180, -4, 11, -63, 100, 60, 201, -27, 17, -14, 205, 27, -7, 177, 75, 3, 117}, true},
    // negated operands of a product or a quotient: an integer negated beside
    // a floating operand is converted after it wraps and has no negative
    // zero, so the negations stay
    {"NegatedOperandsOfMixedKindsKeepTheirNegations",
     "int r[16];\n"
     "double d = 2.0, dz; float f = 3.0f; unsigned u = 1, u0; int i0, im = -2147483647 - 1, i3 = 3;\n"
     "signed char c = -128; unsigned short us = 65535;\n"
     "int bits(double x, int hi) { union { double d; unsigned w[2]; } v; v.d = x; return (int)v.w[hi ? 0 : 1]; }\n"
     "int fbits(float x) { union { float f; unsigned w; } v; v.f = x; return (int)v.w; }\n"
     "void t(double pd, unsigned pu, int pi) {\n"
     "    double x;\n"
     "    x = (-d) * (-u); r[0] = bits(x, 1); r[1] = bits(x, 0);\n"
     "    x = (-d) * (-i0); r[2] = bits(x, 1);\n"
     "    x = (-pd) * (-pu); r[3] = bits(x, 1);\n"
     "    x = (-u) * (-d); r[4] = bits(x, 1);\n"
     "    x = (-d) * (-im); r[5] = bits(x, 1);\n"
     "    r[6] = fbits((-f) * (-i0));\n"
     "    r[7] = fbits((-f) * (-u));\n"
     "    x = (-dz) * (-pi); r[8] = bits(x, 1);\n"
     "    x = (-d) / (-u); r[9] = bits(x, 1);\n"
     "    x = (-pd) * (-c); r[10] = bits(x, 1);\n"
     "    x = (-us) * (-pd); r[11] = bits(x, 1);\n"
     "    r[12] = (-i3) * (-u);\n"
     "    r[13] = (-im) * (-i3);\n"
     "    r[14] = fbits((-f) * (-f));\n"
     "    x = (-d) * (-f); r[15] = bits(x, 1);\n"
     "}\n"
     "int main(void) { t(2.0, 1, 0); return 0; }\n",
     {-1040187393, -2097152, -2147483648, -1040187393, -1040187393, 1106247680, -2147483648, -801112064,
      -2147483648, -1107296256, -1066401792, 1090519008, 3, -2147483648, 1091567616, 1075314688}, true},
    // a block's extern of a file static (an object, an array, a function)
    // names the file's object, also where its definition comes later
    {"BlockExternsOfFileStaticsNameTheFilesObjects",
     "int r[6];\n"
     "static int g;\n"
     "static int a[3];\n"
     "static int h(void);\n"
     "int f(void) { extern int g; return g; }\n"
     "int k(int v) {\n"
     "    extern int a[];\n"
     "    extern int h(void);\n"
     "    { extern int g; g += v; }\n"
     "    a[1] = g * 2;\n"
     "    return h();\n"
     "}\n"
     "static int g = 5;\n"
     "static int a[3] = {1, 2, 3};\n"
     "static int h(void) { return a[1] + a[2]; }\n"
     "int main(void) {\n"
     "    r[0] = f();\n"
     "    g = 7;\n"
     "    r[1] = f();\n"
     "    r[2] = k(3);\n"
     "    r[3] = g;\n"
     "    r[4] = a[1];\n"
     "    r[5] = f() + g;\n"
     "    return 0;\n"
     "}\n",
     {5, 7, 23, 10, 20, 20}, true},
    // a product divided by a divisor of its constant is not the product by
    // the quotient where the product wraps around: (i * 6) / 3 is not i * 2
    // for i = 2^30; a char's or short's product cannot wrap
    {"ReassociatedProductsThatWrapAround",
     "int r[6];\n"
     "int gi = 1073741824; signed char gc = -128; short gs = -32768; unsigned char guc = 255;\n"
     "int f(int i, short s) { return (i * 6) / 3 + (s * 65536) / 2; }\n"
     "int main(void) {\n"
     "    r[0] = (gi * 6) / 3;\n"
     "    r[1] = (gi * -4) / 2;\n"
     "    r[2] = (gc * 6) / 3;\n"
     "    r[3] = (gs * 65536) / 4;\n"
     "    r[4] = f(gi, gs);\n"
     "    r[5] = (guc * 16777216) / 2;\n"
     "    return 0;\n"
     "}\n",
     {-715827882, 0, -256, -536870912, -1789569706, -8388608}, true},
    // a floating constant in a static bit-field converts toward zero; a
    // division by a zero that an object's value gives through a cast is
    // compiled, and left to the run that never reaches it
    {"FloatsInStaticBitFieldsAndDivisionsByAKnownZero",
     "int r[7];\n"
     "struct B { unsigned a : 4; unsigned b : 9; int c; } gb = {3.7, 300.9f, 2.5};\n"
     "union U { unsigned f : 5; int i; } gu = {17.9};\n"
     "const int kn = 0;\n"
     "int g(int a) {\n"
     "    int n = 0;\n"
     "    double d = 0;\n"
     "    if (a > 100) return 100 / (int)n + 7 % (short)d + a / (int)kn;\n"
     "    if (a > 50) a /= (int)n;\n"
     "    return a + 1;\n"
     "}\n"
     "int main(void) {\n"
     "    r[0] = gb.a; r[1] = gb.b; r[2] = gb.c; r[3] = gu.f;\n"
     "    r[4] = g(4);\n"
     "    r[5] = g(-3);\n"
     "    r[6] = g(50);\n"
     "    return 0;\n"
     "}\n",
     {3, 300, 2, 17, 5, -2, 51}, true},
    // the value of an assignment is its char or short target's after the
    // store, whatever type the operation computed in; a return converts it
    {"AssignmentValuesOfNarrowTargets",
     "int r[12];\n"
     "struct R { unsigned b17 : 17; } f = { 1 };\n"
     "signed char c; short s; unsigned char uc; int k = 1; double d = 1.5;\n"
     "unsigned char f0(void) { c = 0; return c -= f.b17; }\n"
     "unsigned char f1(void) { c = 0; return c = c - f.b17; }\n"
     "unsigned short f2(void) { s = 0; return s -= f.b17; }\n"
     "unsigned f3(void) { c = 0; return c -= k; }\n"
     "unsigned char f4(void) { signed char l = -1; return l *= f.b17; }\n"
     "int f5(void) { c = 127; return c *= d; }\n"
     "int f6(void) { c = 127; return c = c * d; }\n"
     "int f7(void) { uc = 200; return uc += d * 100; }\n"
     "unsigned short f8(void) { short l = -129; return l *= d; }\n"
     "int f9(void) { s = 32767; return s += f.b17; }\n"
     "int main(void) {\n"
     "    r[0] = f0(); r[1] = f1(); r[2] = f2(); r[3] = f3(); r[4] = f4(); r[5] = f5();\n"
     "    r[6] = f6(); r[7] = f7(); r[8] = f8(); r[9] = f9(); r[10] = (signed char)(c = 300); r[11] = (uc = -1) + 1;\n"
     "    return 0;\n"
     "}\n",
     {255, 255, 65535, -1, 255, -66, -66, 94, 65343, -32768, 44, 256}, true},
    // a floating value stored into a 32-bit bit-field, its value used
    {"FloatsIntoWholeWordBitFields",
     "int r[6];\n"
     "struct R { unsigned b32 : 32; unsigned b9 : 9; } s;\n"
     "float f = 3.0f; double d = 4000000000.0;\n"
     "unsigned g(void) { return s.b32 = f; }\n"
     "int main(void) {\n"
     "    unsigned x = (s.b32 = f); r[0] = x; r[1] = (s.b32 = d) / 2; r[2] = g() + s.b32;\n"
     "    r[3] = (s.b9 = f) - 4; r[4] = (s.b32 = f * 2) > 5.0; r[5] = s.b32;\n"
     "    return 0;\n"
     "}\n",
     {3, 2000000000, 6, -1, 1, 6}, true},
    // the value of an assignment to a 32-bit bit-field masked by a
    // constant: the mask is no narrower field's read
    {"WholeWordBitFieldAssignmentsMasked",
     "int r[8];\n"
     "struct R { unsigned pad : 5; unsigned b32 : 32; unsigned tail : 3; } s, *p = &s;\n"
     "struct T { unsigned b32 : 32; } t;\n"
     "int a[300];\n"
     "int main(void) {\n"
     "    int k; for (k = 0; k < 300; k++) a[k] = k * 7 - 1000;\n"
     "    s.b32 = 1; r[0] = (s.b32 = -s.b32) & 255; s.b32 = 3; r[1] = (s.b32 = ~s.b32) & 0xFFFF;\n"
     "    r[2] = (s.b32 = 0xFFFFFFFF) & 0x7FFFFFFF; t.b32 = 1; r[3] = (t.b32 = -t.b32) & 15;\n"
     "    p->b32 = 1; r[4] = a[(p->b32 = -p->b32) & 255]; r[5] = s.b32 == 0xFFFFFFFF;\n"
     "    r[6] = (s.b32 = 0x12345678) & 0xFF; r[7] = s.b32 & 0xFF;\n"
     "    return 0;\n"
     "}\n",
     {255, 65532, 2147483647, 15, 785, 1, 0x78, 0x78}, true},
    // unary + promotes a 32-bit unsigned field to unsigned int, a narrower
    // one to int: the operation it is an operand of is unsigned or signed
    {"UnaryPlusOfWholeWordBitFields",
     "int r[12];\n"
     "struct R { int pad; unsigned b17 : 17; unsigned b32 : 32; } gs;\n"
     "int k = 2; unsigned uk = 2; long long x = -94;\n"
     "long long f(struct R s) { return x - (k % +s.b32); }\n"
     "int main(void) {\n"
     "    gs.b32 = 4294967294u; gs.b17 = 70000;\n"
     "    r[0] = +gs.b32; r[1] = k % +gs.b32; r[2] = k % gs.b32; r[3] = uk % +gs.b32; r[4] = k / +gs.b32;\n"
     "    r[5] = k + +gs.b32; r[6] = k % +gs.b17; r[7] = -k / +gs.b17; r[8] = f(gs); r[9] = 7 % +gs.b32;\n"
     "    r[10] = k < +gs.b32; r[11] = -1 < +gs.b17;\n"
     "    return 0;\n"
     "}\n",
     {-2, 2, 2, 2, 0, 0, 2, 0, -96, 7, 1, 1}, true},
    // a whole-word bit-field assigned, its value masked: the mask stays,
    // the store keeps every bit
    {"MaskedValuesOfWholeWordFieldAssignments",
     "int r[8]; int tab[64];\n"
     "struct R { unsigned b32 : 32; unsigned b9 : 9; } s, sa[3];\n"
     "int h = 1;\n"
     "int f(void) { return (s.b32 = -3) & 63; }\n"
     "int main(void) {\n"
     "    int j; for (j = 0; j < 64; j++) tab[j] = j * 3 + 1;\n"
     "    r[0] = f(); r[1] = s.b32; r[2] = tab[(sa[h].b32 = -3) & 63]; r[3] = (s.b32 = 0x12345) & 0xFF;\n"
     "    r[4] = (h, s.b32 = 0x12345) & 63; r[5] = ((s.b32 = 0x12340) & 1) ? 1 : 2;\n"
     "    r[6] = (s.b32 = 0xABCDEF) & 0xFFFF; r[7] = s.b32 & 0xFF;\n"
     "    return 0;\n"
     "}\n",
     {61, -3, 184, 0x45, 5, 2, 0xCDEF, 0xEF}, true},
    // a double incremented in place as an argument while the argument
    // registers are taken: its address waits on the stack, popped once
    {"PostIncrementedDoubleArgumentsBesideStackArguments",
     "int r[8]; double wd[4];\n"
     "int f(double a0, double a1, int a2, int a3, int a4, int a5, int a6) { r[0] = a1; r[1] = a5; r[2] = a6; return 1; }\n"
     "int g(float a0, double a1, int a2, int a3, int a4, int a5, double a6, int a7) { r[3] = a1; r[4] = a6; r[5] = a7; return 2; }\n"
     "int main(void) {\n"
     "    wd[1] = 2.5; r[6] = f(1.0, wd[1]++, 3, 4, 5, 6, 7) + g(1.0f, wd[1]--, 3, 4, 5, 6, 7.0, 8);\n"
     "    r[7] = wd[1] * 10;\n"
     "    return 0;\n"
     "}\n",
     {2, 6, 7, 3, 7, 8, 3, 25}, true},
    // the members of register structures and parameters, read and written
    // in every context: the structure lives in memory, reached by its address
    {"MembersOfRegisterStructures",
     "int r[16];\n"
     "struct In { short x; char y; };\n"
     "struct R { char c; unsigned char uc; short s; int a; float f; double d; unsigned bf:5; unsigned b32:32; struct In in; };\n"
     "union U { int i; float f; };\n"
     "int tab[8] = {1,2,3,4,5,6,7,8};\n"
     "struct R gs;\n"
     "int take(struct R v) { return v.a * 10 + v.in.x; }\n"
     "struct R mk(int k) { struct R t; t.a = k; t.in.x = k + 1; return t; }\n"
     "int pr(register struct R p, int k) { return p.a + p.s + k + (p.bf ? p.in.y : 0); }\n"
     "double fd(register struct R p) { p.d += p.f; return p.d; }\n"
     "struct R back(void) { register struct R q; q = gs; q.a += 5; return q; }\n"
     "int main(void) {\n"
     "    register struct R q, t;\n"
     "    register union U u;\n"
     "    int k = 0;\n"
     "    q.a = 1; q.b32 = 0xFFFFFFF0u; q.c = -3; q.uc = 250; q.s = -300; q.f = 1.5f; q.d = 2.25; q.bf = 31; q.in.x = 7; q.in.y = -2;\n"
     "    gs = q;\n"
     "    r[0] = q.a ? q.s : q.c;\n"
     "    while (q.a < 4) q.a += q.bf - 29;\n"
     "    r[1] = q.a;\n"
     "    do { k += q.in.y; } while (k > -5 && q.c);\n"
     "    r[2] = k;\n"
     "    r[3] = tab[q.in.x & 7] + tab[q.bf & 7];\n"
     "    t = q; t.a = 9;\n"
     "    r[4] = take(t) + take(q);\n"
     "    r[5] = pr(q, 3);\n"
     "    r[6] = (int)(fd(q) * 4);\n"
     "    r[7] = q.b32 >> 28;\n"
     "    r[8] = (q.in.x = q.uc) + (q.a = q.in.y);\n"
     "    u.i = 0x3f800000; r[9] = (int)(u.f * 8);\n"
     "    r[10] = mk(4).in.x + back().a;\n"
     "    switch (q.in.y) { case -2: r[11] = 1; break; default: r[11] = 2; }\n"
     "    for (q.a = 0; q.a < 3; q.a++) r[12] += q.a;\n"
     "    r[13] = -q.uc + +q.bf - ~q.c;\n"
     "    r[14] = q.f > q.d ? 1 : 2;\n"
     "    r[15] = q.in.x;\n"
     "    return 0;\n"
     "}\n",
     {-300, 5, -6, 16, 154, -294, 15, 15, 248, 8, 11, 1, 3, -221, 2, 250}, true},
    fielddivisions(),
    {"CountedLoopsPastTheBranchReach", longloops(1100), {64281824, 0, 0, 2029830008}},
    // expressions whose evaluation orders have to be searched at every level
    {"RightNestedDivisions", divisions(40), {490, 0}},
    {"DeepMixedExpression", deepmixed(31, 9), {33554431, 535679196, 77, 268435259}},
    // a flat chain is no nesting: thousands of arms, each its own place for
    // a float or double
    {"LongElseIfChain", elseifchain(1000),
     {48, -127, -316, -68, -164, -392, -204, -95, -94, -27, -13, 125, -263, -248, -224, -299, -230, -342, -580, -227,
      -264, -302, -298, 137, -210, -138, -154, -16, 5869, 1264}, true},
    };
    return table;
}
// clang-format on

struct Variant {
    const char* name;
    std::vector<std::string> options;
};

const Variant kVariants[] = {{"plain", {}}, {"optimized", {"-O"}}, {"no_cse", {"-g-nc"}}};
// for the programs whose faults showed in debug units too
const Variant kDebugVariants[] = {{"debug", {"+debug"}}, {"debug_optimized", {"+debug", "-O"}}};

struct Case {
    const Program* program;
    const Variant* variant;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Program& p : programs()) {
        for (const Variant& v : kVariants) all.push_back({&p, &v});
        if (p.debugtoo)
            for (const Variant& v : kDebugVariants) all.push_back({&p, &v});
    }
    return all;
}

std::string words(const std::vector<int32_t>& v) {
    std::string t;
    for (int32_t x : v) t += (t.empty() ? "" : " ") + std::to_string(x);
    return t;
}

class Values : public rt::RuntimeTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Values, AreWhatCGives) {
    const Case& c = GetParam();
    write("p.c", c.program->source);
    std::vector<std::string> args = c.variant->options;
    args.insert(args.end(), {"-o", path("p.o"), path("p.c")});
    ASSERT_EQ(qvbuild(args), 0) << errors;
    std::string count = std::to_string(c.program->expect.size());
    ASSERT_EQ(vekrun({"-p", "r:" + count, path("p.o")}), 0) << errors << host.out;
    size_t at = host.out.find("\nr = ");
    ASSERT_NE(at, std::string::npos) << host.out;
    std::string line = host.out.substr(at + 5, host.out.find('\n', at + 5) - at - 5);
    EXPECT_EQ(line, words(c.program->expect)) << c.program->source;
}

INSTANTIATE_TEST_SUITE_P(Programs, Values, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<Case>& i) {
    return i.param.program->name + "_" + i.param.variant->name;
});

// A floating value out of the range of its integer type (undefined in C,
// so no reference compiler's): the parser's fold of a constant, of a known
// value (plain builds) and the run-time helper (a volatile, and +debug,
// which knows no values) give one value: truncated, saturated at 32 bits
// (all ones from 2^32 up, 0x80000000 below -2^31), 0 for a NaN, then cut
// to a char or short.
class OutOfRangeConversions : public rt::RuntimeTest {};

TEST_F(OutOfRangeConversions, FoldedAndRunTimeGiveOneValue) {
    std::string body;
    const char* const values[] = {"1e10", "-1e10", "3e9", "300.7", "-40000.5", "1e30", "-5.0", "0.0 / 0.0"};
    const char* const casts[] = {"int", "unsigned", "char", "unsigned char", "short"};
    int k = 0;
    for (const char* v : values)
        for (const char* c : casts) {
            body += "    d = " + std::string(v) + "; vd = d; r[" + std::to_string(k) + "] = (" + c + ")(" + v + ");" +
                    " r[" + std::to_string(k + 1) + "] = (" + c + ")d; r[" + std::to_string(k + 2) + "] = (" + c +
                    ")vd;\n";
            k += 3;
        }
    write("p.c", "int r[" + std::to_string(k) + "];\nvolatile double vd;\nint main(void) {\n    double d;\n" + body +
                     "    return 0;\n}\n");
    // per value, the five casts in order; each three times (constant, known, volatile)
    const int32_t kWant[] = {-1, -1, -1, 255, -1, INT32_MIN, INT32_MIN, 0, 0, 0, -1294967296, -1294967296, 0, 0,
                             24064, 300, 300, 44, 44, 300, -40000, -40000, -64, 192, 25536, -1, -1, -1, 255, -1,
                             -5, -5, -5, 251, -5, 0, 0, 0, 0, 0};
    std::string want;
    for (int32_t w : kWant)
        for (int copy = 0; copy < 3; ++copy) want += (want.empty() ? "" : " ") + std::to_string(w);
    for (const std::vector<std::string>& build :
         std::vector<std::vector<std::string>>{{}, {"-O"}, {"+debug"}, {"+debug", "-O"}}) {
        std::vector<std::string> args = build;
        args.insert(args.end(), {"-o", path("p.o"), path("p.c")});
        std::remove(path("p.s").c_str());  // the text of the build before
        ASSERT_EQ(qvbuild(args), 0) << errors;
        ASSERT_EQ(vekrun({"-p", "r:" + std::to_string(k), path("p.o")}), 0) << errors << host.out;
        size_t at = host.out.find("\nr = ");
        ASSERT_NE(at, std::string::npos) << host.out;
        std::string line = host.out.substr(at + 5, host.out.find('\n', at + 5) - at - 5);
        EXPECT_EQ(line, want) << (build.empty() ? "plain" : build.back());
    }
}

// The table's values are the reference compiler's.
class ValuesReference : public rt::RuntimeTest {};

TEST_F(ValuesReference, CrossCompilerGivesTheTablesValues) {
    if (std::system("powerpc-linux-gnu-gcc --version >/dev/null 2>&1 && qemu-ppc -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "powerpc-linux-gnu-gcc or qemu-ppc is not installed";
    std::string cmd = "(";
    for (const Program& p : programs()) {
        const std::string& n = p.name;
        write(n + ".c", p.source);
        write(n + "_main.c", "#include <stdio.h>\nextern int r[];\nint progmain(void);\nint main(void) {\n"
                             "    int i;\n    progmain();\n    for (i = 0; i < " +
                                 std::to_string(p.expect.size()) +
                                 "; i++) printf(i ? \" %d\" : \"%d\", r[i]);\n    printf(\"\\n\");\n"
                                 "    return 0;\n}\n");
        cmd += "(powerpc-linux-gnu-gcc -std=gnu89 -fsigned-char -fwrapv -w -Dmain=progmain -c -o " + path(n + ".o") + " " +
               path(n + ".c") + " && powerpc-linux-gnu-gcc -static -o " + path(n) + " " + path(n + ".o") + " " +
               path(n + "_main.c") + ") & ";
    }
    cmd += "wait) >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        std::string out;
        if (FILE* f = popen(("qemu-ppc " + path(p.name) + " 2>&1").c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, f)) out += buf;
            pclose(f);
        }
        EXPECT_EQ(out, words(p.expect) + "\n") << p.source;
    }
}

}  // namespace values
