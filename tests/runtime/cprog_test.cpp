// C programs compiled end to end (cpppc, cgppc, cappc through qvbuild) and
// run on the simulator. Each stores its answer in `result`; the expected
// values are what the host compiler's build of the same source gives (int
// is 32 bits on both), and HostCompilerAgrees checks them again whenever a
// host C compiler is at hand.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rig.h"

namespace {

// One row of the table of C programs: the text to compile, the value its global `result` must hold
// after it runs, and an optional extra option for the build. Rows only point at their sources, so
// one source such as kDisjointLives can back two rows that differ only in the option and must
// still give the same answer.
struct CProgram {
    // Becomes the gtest name of the row, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    // A complete C translation unit with a `main` that stores its answer in the global `result`.
    // HostCompiler compiles the same text with `-Dmain=realmain`, so `main` must be spelled as a
    // plain identifier.
    const char* source;
    // Compared as decimal text, so negative expectations such as -2092768512 keep their sign in
    // the searched line.
    int32_t result;
    // When set, it is placed ahead of "-o" in the build arguments and is never passed to the host
    // compiler.
    const char* option = nullptr;  // for qvppc, when the program needs one
};

// Locals whose lives do not overlap: in shared slots, and in registers.
const char* const kDisjointLives =
     "int result;\n"
     "static int twice(int v) { return v * 2 + 1; }\n"
     "static int phases(int n) {\n"
     "  int a, b, c, d, e, s = 0;\n"
     "  char k;\n"
     "  a = n + 1; s += twice(a);\n"
     "  b = a * 3; s += twice(b);\n"
     "  c = s - b; s += c;\n"
     "  k = (char)(c & 0x7F); s += k;\n"
     "  d = n; while (d > 0) { s += d; d -= 2; }\n"
     "  e = (d = 4) + n; s += e + d;\n"
     "  { int in1 = s & 15; s += twice(in1); }\n"
     "  { int in2 = s & 7; { int in3 = in2 + 1; s += in3 * in2; } s += in2; }\n"
     "  return s;\n"
     "}\n"
     "static int cond(int x) {\n"
     "  int p, q, r = 0;\n"
     "  p = x * 5;\n"
     "  if (x > 2 && (q = twice(x)) > 6) r = q; else r = p;\n"
     "  q = 3;\n"
     "  return r + q + p;\n"
     "}\n"
     "int main(void) {\n"
     "  int i, s = 0;\n"
     "  for (i = 0; i < 6; i++) s = s * 3 + phases(i) + cond(i);\n"
     "  result = s;\n"
     "  return 0;\n"
     "}\n";

// Narrow parameters take what the caller passed as an int and must narrow
// it themselves, in memory and in registers alike.
const char* const kNarrowParams =
    "unsigned result;\n"
    "static unsigned g(unsigned short c) { return c + 1u; }\n"
    "static int s8(signed char c) { return c - 1; }\n"
    "static unsigned f(unsigned a, unsigned char b, unsigned short c) {\n"
    "  unsigned char u = a; unsigned short w = 7; signed char sc = a; short ss = 0;\n"
    "  u += 200; w = w * c + a; sc = sc + 100; ss = c * 3;\n"
    "  return u + w + sc + ss + b;\n"
    "}\n"
    "int main(void) { result = g(99999) + s8(383) * 7 + f(99999, 300, 70000) + f(250, 511, 65535); return 0; }\n";

// Loops whose addresses become induction registers: an index of the
// variable plus an invariant or a constant, elements i - 1 and i + 2
// through one pointer, a start other than 0, counts of none and below, a
// start variable that the initialization then changes.
const char* const kStrengthReduced =
     "int result;\n"
     "int a[100];\n"
     "short sh[40];\n"
     "int w[40];\n"
     "unsigned char b[64];\n"
     "void s7(short *p, int n) { int i; for (i = 0; i < n; i++) p[i + 1] = 0; }\n"
     "void s8(int *p, int n) { int i; for (i = 0; i < n; i++) p[i] = p[i + 1]; }\n"
     "int s9(int n, int k) { int i, s = 0; for (i = 0; i < n; i++) s += a[i + k]; return s; }\n"
     "int s10(int n, int k) { int i, s = 0; for (i = 3; i < n; i++) s += a[k + i] * (i + 1) + sh[i - 2]; return s; }\n"
     "int s11(int n, int k) { int i, s = 0; for (i = 0; i < n; i++) s += b[i + k] + b[i + k + 1]; return s; }\n"
     "int s12(int *p, int n, int j) { int i; for (i = j; i < n; i++) p[i + 2] += p[i - 1]; return i; }\n"
     "int s14(int *p, int n, int j) { int i, s = 0; for (i = j, j = 0; i < n; i++) s += p[i + 3] + j; return s + j; }\n"
     "int s13(unsigned n) { unsigned i; int s = 0; for (i = 0; i < n; i++) s += a[i + 2] - a[i]; return s; }\n"
     "int main(void) {\n"
     "    int i;\n"
     "    unsigned s = 0;\n"
     "    for (i = 0; i < 100; i++) a[i] = i * 7 - 50;\n"
     "    for (i = 0; i < 40; i++) { sh[i] = (short)(i * 3 + 1); w[i] = i * i; }\n"
     "    for (i = 0; i < 64; i++) b[i] = (unsigned char)(i * 5);\n"
     "    s7(sh, 5); s7(sh + 20, 0); s7(sh + 30, -4);\n"
     "    s8(w, 10); s8(w + 20, -1);\n"
     "    s += s9(10, 5) + s9(0, 3) * 3 + s9(-7, 2) * 5;\n"
     "    s += s10(20, 4) + s10(2, 1);\n"
     "    s += s11(30, 7) + s11(-2, 1);\n"
     "    s += s12(w, 30, 5) + s12(w, 3, 10) * 11;\n"
     "    s += s13(50) + s13(0) * 7;\n"
     "    s += s14(w, 20, 4) * 13;\n"
     "    for (i = 0; i < 40; i++) s = s * 3 + sh[i] + w[i];\n"
     "    result = (int)(s & 0x7FFFFFFF);\n"
     "    return 0;\n"
     "}\n";

// Each expectation can be traced by hand. For "while_do_and_arrays", a[i] = i*i; the odd squares
// 1+9+25+49+81 = 165 are added and each of the five even squares subtracts 1, giving 160. The do
// loop then gives 160*3+1 = 481, which is below 1000, and 481*3+1 = 1444, where it stops. For
// "calls_and_a_for_loop" the sum is 0+1+...+9 = 45, and fib(15) is 610.
const CProgram kPrograms[] = {
    {"strength_reduced_loops", kStrengthReduced, 1734548978},
    {"calls_and_a_for_loop",
     "int result;\n"
     "int add(int a, int b) { return a + b; }\n"
     "int main(void) { int i, s = 0; for (i = 0; i < 10; i++) s = add(s, i); result = s; return s; }\n",
     45},
    {"recursion",
     "int result;\n"
     "static int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "int main(void) { result = fib(15); return 0; }\n",
     610},
    {"while_do_and_arrays",
     "int result;\nint a[10];\n"
     "int main(void) {\n"
     "  int i, s = 0;\n"
     "  for (i = 0; i < 10; i++) a[i] = i * i;\n"
     "  i = 0;\n"
     "  while (i < 10) { if (a[i] & 1) s += a[i]; else s -= 1; i++; }\n"
     "  do { s = s * 3 + 1; } while (s < 1000);\n"
     "  result = s; return 0;\n}\n",
     1444},
    {"switches_sparse_ranges_and_tables",
     "int result;\n"
     "int classify(int x) {\n"
     "  switch (x) { case 1: return 10; case 2: case 3: case 4: return 20; case 7: return 30;\n"
     "  case 100: return 40; default: return -1; }\n}\n"
     "int dense(int x) {\n"
     "  switch (x) { case 0: return 5; case 1: return 6; case 2: return 7; case 3: return 8; case 4: return 9;\n"
     "  case 5: return 10; case 6: return 11; case 8: return 12; }\n"
     "  return 0;\n}\n"
     "int main(void) { int i, s = 0; for (i = -2; i < 110; i++) s = s * 7 + classify(i) + dense(i);\n"
     "  result = s; return 0; }\n",
     -2092768512},
    {"structs_pointers_and_narrow_types",
     "int result;\nstruct pt { int x; short y; char c; };\nunsigned char buf[20];\n"
     "int sum(struct pt *p, int n) { int s = 0; while (n-- > 0) { s += p->x * p->y + p->c; p++; } return s; }\n"
     "int main(void) {\n"
     "  struct pt v[3]; int i; char c = -5; unsigned u = 3000000000u;\n"
     "  for (i = 0; i < 3; i++) { v[i].x = i + 1; v[i].y = (short)(i * 100 - 50); v[i].c = c; }\n"
     "  for (i = 0; i < 20; i++) buf[i] = (unsigned char)(i * 37);\n"
     "  result = sum(v, 3) + buf[7] + (int)(u / 7 % 1000) + (i && c < 0) + (u > 5 || i == 3);\n"
     "  return 0;\n}\n",
     918},
    {"ten_arguments_break_and_continue",
     "int result;\n"
     "int many(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)\n"
     "{ return a - b + c * d - e + f * g - h + i * j; }\n"
     "long lmul(long a, long b) { return a * b / 3; }\n"
     "int main(void) {\n"
     "  int x = many(1, 2, 3, 4, 5, 6, 7, 8, 9, 10); int k; int s = 0;\n"
     "  for (k = 0; k < 20; k++) { if (k == 3) continue; if (k > 15) break; s += k; }\n"
     "  result = x + s + (int)lmul(1000, 77); return 0;\n}\n",
     25913},
    {"statics_goto_nested_loops_and_signed_division",
     "int result;\nstatic int table[] = {3, 1, 4, 1, 5, 9, 2, 6};\n"
     "int counter(void) { static int n = 10; return n++; }\n"
     "int main(void) {\n"
     "  int i, j, s = 0; short sh = -300; unsigned char uc = 250; unsigned int u = 0xF0000000u; int *p = table;\n"
     "  for (i = 0; i < 8; i++)\n"
     "    for (j = 0; j < 8; j++) { if (j > i) break; if ((i + j) % 3 == 0) continue; s += p[i] * table[j]; }\n"
     "  uc += 10;\n"
     "  s += uc + sh / 7 + (int)(u >> 28) + (-17 >> 2) + (-17 / 4) + (-17 % 4);\n"
     "  i = 0;\n"
     "again:\n"
     "  s += counter();\n"
     "  if (++i < 3) goto again;\n"
     "  result = s; return 0;\n}\n",
     386},
    {"doubles_and_floats",
     "int result;\n"
     "double scale(double x, int k) { return x * k + 0.5; }\n"
     "int main(void) { double d = scale(2.25, 3); float f = 1.5f; f = f * 4;\n"
     "  result = (int)(d * 10) + (int)f; return 0; }\n",
     78},
    {"inline_calls_in_a_conditional",
     "int result;\n"
     "static inline int twice(int v) { int t = v * 2; if (t > 10) return t - 1; return t; }\n"
     "int main(void) { int i, s = 0;\n"
     "  for (i = 0; i < 8; i++) s += twice(i) + (i & 1 ? twice(s & 3) : 5);\n"
     "  result = s; return 0; }\n",
     84, "-p-c99"},
    {"many_locals_narrow_parameters_doubles_and_sibling_blocks",
     "int result;\n"
     "static int mix(int a, int b) { return (int)(((unsigned)a * 31u + (unsigned)b) & 0xFFFFFFu); }\n"
     "int spill(unsigned char c, short s, int k, char d) {\n"
     "  int a0 = c + 1, a1 = s - 2, a2 = k * 3, a3 = d + 4, a4 = a0 ^ a1, a5 = a2 | a3, a6 = a4 + a5;\n"
     "  int a7 = 7, a8 = 8, a9 = 9, b0 = 10, b1 = 11, b2 = 12, b3 = 13, b4 = 14, b5 = 15, b6 = 16;\n"
     "  int b7 = 17, b8 = 18, b9 = 19, c0 = 20, c1 = 21;\n"
     "  int i;\n"
     "  for (i = 0; i < 5; i++) {\n"
     "    a0 = mix(a0, a1); a1 = mix(a1, a2); a2 = mix(a2, a3); a3 = mix(a3, a4); a4 = mix(a4, a5);\n"
     "    a5 = mix(a5, a6); a6 = mix(a6, a7); a7 = mix(a7, a8); a8 = mix(a8, a9); a9 = mix(a9, b0);\n"
     "    b0 = mix(b0, b1); b1 = mix(b1, b2); b2 = mix(b2, b3); b3 = mix(b3, b4); b4 = mix(b4, b5);\n"
     "    b5 = mix(b5, b6); b6 = mix(b6, b7); b7 = mix(b7, b8); b8 = mix(b8, b9); b9 = mix(b9, c0);\n"
     "    c0 = mix(c0, c1); c1 = mix(c1, i);\n"
     "  }\n"
     "  return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8 + b9 + c0 + c1;\n"
     "}\n"
     "double dsum(double x, int n) { double acc = 0.5; int j; for (j = 0; j < n; j++) { acc = acc * 0.5 + x; x = x - 1.0; } return acc; }\n"
     "int blocks(int n) {\n"
     "  int total = 0;\n"
     "  { int p = n * 2; total += mix(p, 1); }\n"
     "  { int q = n * 3; { int r = q + 1; total += mix(r, q); } total += q; }\n"
     "  { short t = (short)n; char u = (char)(n + 1); total += t * u; }\n"
     "  return total;\n"
     "}\n"
     "int main(void) {\n"
     "  int s = spill(200, -300, 7, -5);\n"
     "  int z = (int)(dsum(3.25, 6) * 1000);\n"
     "  result = s + z + blocks(9) + blocks(-4);\n"
     "  return 0;\n"
     "}\n",
     193285497},
    {"stores_in_conditions_loops_switches_gotos_and_tail_calls",
     "int result;\n"
     "int g1, g2;\n"
     "static int side(int v) { g1 += v; return v & 1; }\n"
     "static int pick(int a, int b, int c) {\n"
     "  int x = 1, y = 2, z;\n"
     "  if (a && (x = side(b))) y = x + 10;\n"
     "  z = c ? (y = side(c) + 3) : 4;\n"
     "  return x * 100 + y * 10 + z;\n"
     "}\n"
     "static int loops(int n) {\n"
     "  int i = 0, last = -1, keep = 7, t;\n"
     "  do { t = keep; keep = i * 2; last = t; i++; } while (i < n);\n"
     "  while (n > 0) { int w = n & 3; if (w == 2) { n -= 3; continue; } last += w; n--; }\n"
     "  return last + keep;\n"
     "}\n"
     "static int sw(int v) {\n"
     "  int r = 0, a = 5, b;\n"
     "  switch (v) {\n"
     "  case 1: r = a; /* fall through */\n"
     "  case 2: b = r + 1; r = b * 2; break;\n"
     "  case 7: a = 9; r = a + 1; break;\n"
     "  default: r = -1;\n"
     "  }\n"
     "  return r + a;\n"
     "}\n"
     "static int jumps(int n) {\n"
     "  int acc = 0, k = 0, d;\n"
     "again:\n"
     "  d = k * 3;\n"
     "  acc += d;\n"
     "  if (++k < n) goto again;\n"
     "  d = 99;\n"
     "  return acc;\n"
     "}\n"
     "static int disjoint(int n) {\n"
     "  int a, b, c, s = 0;\n"
     "  a = n + 1; s += a * 2;\n"
     "  b = n + 2; s += b * 3;\n"
     "  c = (b = 5) + n; s += c;\n"
     "  s += side(s);\n"
     "  return s + b;\n"
     "}\n"
     "void tail(int v) { g2 = g2 * 3 + v; }\n"
     "void calltail(int v) { int q = v + 1; tail(q); }\n"
     "int main(void) {\n"
     "  int i, s = 0;\n"
     "  for (i = 0; i < 4; i++) s = s * 7 + pick(i & 1, i, i & 2) + loops(i + 3) + sw(i * 3 - 2) + sw(i) + jumps(i + 1) + disjoint(i);\n"
     "  calltail(4); calltail(5);\n"
     "  result = s + g1 + g2;\n"
     "  return 0;\n"
     "}\n",
     70804},
    {"locals_with_disjoint_lives_share_slots", kDisjointLives, 23553, "-p-a2"},
    {"locals_with_disjoint_lives_share_registers", kDisjointLives, 23553},
    {"narrow_parameters_in_memory", kNarrowParams, 49846, "-p-a2"},
    {"narrow_parameters_in_registers", kNarrowParams, 49846},
    {"switches_on_constants_with_one_case_or_none_and_narrow_register_parameters",
     "int result;\n"
     "int g;\n"
     "static int one(int x) { int r = 1; switch (x) { case 3: r = 30; break; } return r; }\n"
     "static int oned(int x) { int r = 2; switch (x) { case -4: r += 40; default: r += 5; } return r; }\n"
     "static int konst(void) { int r = 0; switch (2) { case 1: r = 10; case 2: r += 20; case 3: r += 30; break; case 4: r = 99; } return r; }\n"
     "static int none(int x) { int r = 3; switch (x) { case 7: break; } switch (x + 1) { default: r += x; } return r; }\n"
     "static int jumpin(int x) { int r = 0; switch (x) { r = 100; inside: r += 1; break; case 1: r += 10; if (r < 20) goto inside; } return r; }\n"
     "static int narrow(unsigned char c, short h, signed char d, double w) {\n"
     "  int i, t = 0;\n"
     "  for (i = 0; i < 5; i++) { t += c * h - d; c += 100; h -= 20000; d -= 50; w = w * 1.5; }\n"
     "  return t + (int)w;\n"
     "}\n"
     "int main(void) {\n"
     "  int i, s = 0;\n"
     "  for (i = -5; i < 6; i++) s = s * 5 + one(i) + oned(i) + konst() + none(i) + jumpin(i);\n"
     "  result = s + narrow(200, 30000, -100, 2.0) + narrow(3, -4, 5, 0.5);\n"
     "  return 0;\n"
     "}\n",
     765080996},
    {"counted_loops_reduced_addresses_and_wrapping_chars",
     "int result;\n"
     "int a[17];\n"
     "unsigned char buf[256];\n"
     "short sh[10];\n"
     "struct pt { int x; short y; char c; } v[6];\n"
     "int g;\n"
     "int sum(int *p, int n) { int i, s = 0; for (i = 0; i < n; i++) s += p[i]; return s; }\n"
     "int down(unsigned n) { unsigned k; int s = 0; for (k = n; k != 0; k--) s += 3; return s + (int)k; }\n"
     "int back(int n) { int i, s = 0; for (i = n; i != 0; i -= 1) s = s * 3 + 1; return s; }\n"
     "int main(void) {\n"
     "  int i, j, s = 0;\n"
     "  for (i = 5; i < 3; i++) s += i;\n"
     "  s += i;\n"
     "  for (i = 0; i < 16; i += 1) a[i] = i * 3 + 1;\n"
     "  s += i;\n"
     "  for (i = 0; i < 15; i++) s += a[i] * 2 + a[i + 1];\n"
     "  for (i = 0; i < 16; i++) a[i] = a[i] - 1;\n"
     "  s = s * 7 + sum(a, 16) + sum(a, 0) + sum(a, -3) + down(5) + down(0) + back(4);\n"
     "  { unsigned char c; for (c = 250; c != 10; c++) buf[c] = 1; s += c; }\n"
     "  for (i = 0; i < 256; i++) s += buf[i] * (i & 7);\n"
     "  for (i = 9; i >= 0; i--) { sh[i] = (short)(i * 1000 - 3000); s = s * 3 + sh[i]; }\n"
     "  for (i = 0; i < 6; i++) { v[i].x = i; v[i].y = (short)(i * i); v[i].c = (char)(i - 3); }\n"
     "  for (i = 5; i > 0; --i) s += v[i].x * v[i].y + v[i].c;\n"
     "  for (g = 0; g < 5; g++) a[g] += g;\n"
     "  s += g + a[4];\n"
     "  for (i = 0, j = 10; i < 10; i++) { buf[i] = (unsigned char)j; buf[i + 1] = 2; buf[i + 2] = 3; j--; }\n"
     "  for (i = 0; i < 12; i++) s += buf[i];\n"
     "  for (i = 100; i <= 103; i++) s += i;\n"
     "  for (i = 3; i >= 3; i--) s += i;\n"
     "  for (i = 7; i == 7; i++) s += 100;\n"
     "  s += i;\n"
     "  result = s; return 0;\n"
     "}\n",
     627280600},
    {"unrolled_loops",
     "#pragma unroll 100\n"
     "int result;\n"
     "int a[8] = {5, 6, 7, 8, 9, 10, 11, 12};\n"
     "int four(void) { int i, s = 0; for (i = 0; i < 4; i++) s += a[i] * i; return s * 10 + i; }\n"
     "int more(void) { int i, j, s = 0; for (j = 2, i = 0; i < 3; i++) s += j * a[i] + i; return s + i + j; }\n"
     "int downs(void) { int i, s = 0; for (i = 6; i > 2; i--) s = s * 2 + a[i]; return s; }\n"
     "int zero(void) { int i, s = 1; for (i = 4; i < 4; i++) s += 9; return s + i; }\n"
     "int nested(void) { int i, j, s = 0; for (i = 0; i < 3; i++) for (j = 0; j < 2; j++) s += a[i + j] * (i + 1); return s + i * 100 + j; }\n"
     "int chars(void) { signed char c; int s = 0; for (c = -2; c < 2; c++) s = s * 5 + c; return s + c; }\n"
     "int main(void) { result = four() + more() * 1000 + downs() * 7 + zero() + nested() * 3 + chars(); return 0; }\n",
     46407},
    {"hoisting_and_while_to_for",
     "int result;\n"
     "int a[20];\n"
     "int g = 3;\n"
     "int bump(void) { g = g + 1; return g; }\n"
     "int main(void) {\n"
     "  int k = 0, s = 0, n = 4, x, q0 = 1, *q = &q0, m = 0, i, t = 0;\n"
     "  do { k = *q; *q = k + 1; s += k; } while (s < 100);\n"
     "  s = s * 3 + k;\n"
     "  do { m = n * 2; s += m; } while (s < 400);\n"
     "  for (i = 0; i < 10; i++) { k = n * 3; t += k + i; }\n"
     "  for (i = 0; i < 5; i++) { k = g; t += k + bump(); }\n"
     "  x = 0;\n"
     "  while (x < 10) { a[x] = x * x; x += 1; }\n"
     "  x = 0;\n"
     "  while (x < 20) { if (x & 1) { x += 1; continue; } a[x] += 2; x += 1; }\n"
     "  for (i = 0; i < 20; i++) t += a[i];\n"
     "  i = 0;\n"
     "  do { int w = i * 2; t += w; i++; } while (i < 5);\n"
     "  result = s * 1000 + t + x + k + m; return 0;\n"
     "}\n",
     401580},
    // Calls deep in both operands of many operators: the operand that needs
    // more registers (a call, every one) is computed first, and the
    // statement fits the generator's search
    {"calls_deep_in_both_operands_come_first",
     "unsigned g0, g1, gsum; unsigned *p = &g1;\n"
     "static unsigned h(unsigned v) { gsum += v; return v * 3 + 1; }\n"
     "static unsigned h2(unsigned v, unsigned w) { gsum += v; return v * 3 + w; }\n"
     "unsigned f(unsigned a, unsigned b, unsigned char c) {\n"
     "  unsigned char v0 = a; unsigned short v1 = b; unsigned v2 = c, v3 = a + b;\n"
     "  v1 = (((((((27 + v0) ? a : (((4 % (g0 | 1)) && (34 | v2)) && (10 << (g1 & 7)))) / (h(v2) | 1))\n"
     "    << ((((c >> ((h(g1) == c) & 7)) >> (h2((v3 & (*p == v0)), h(h(8))) & 7))\n"
     "    < ((((g1 >> (*p & 7)) * (a && b)) ^ ((a == c) ^ h(35)))\n"
     "    | (((b && v2) == (v3 | b)) / (((g0 + g1) << ((v3 ^ v1) & 7)) | 1)))) & 7))\n"
     "    ^ (g0 < h(*p))) & h2(c, 16)) == h(g0));\n"
     "  return v0 + v1 + v2 + v3;\n"
     "}\n"
     "unsigned result;\n"
     "int main(void) { result = f(3, 5, 7) + f(100, 2000, 255) + gsum; return 0; }\n",
     3135},
    // q is last read in the left operand of >, r first set in the right
    // one, which has the call and is computed first: the two live at once
    // and cannot share a register
    {"locals_of_both_operands_live_together",
     "int *gp;\n"
     "int h(int v) { return v + 1; }\n"
     "int f(int p) {\n"
     "  unsigned char c = 9;\n"
     "  unsigned char *q = &c;\n"
     "  int *r;\n"
     "  if (((*q)-- || c) > h(((r = gp) != 0) | p)) return 100;\n"
     "  return *r + c;\n"
     "}\n"
     "int g5 = 5;\n"
     "int result;\n"
     "int main(void) { gp = &g5; result = f(1); return 0; }\n",
     13},
    // blocks with address registers (of s and t) that a case label of a
    // switch outside and a goto from outside enter: loaded again there
    {"address_registers_loaded_where_jumps_enter",
     "int result;\n"
     "static int h(int v) { return v * 3 + 1; }\n"
     "static int sw(int v) {\n"
     "  int r = 0;\n"
     "  switch (v) {\n"
     "  case 0: {\n"
     "    static int s[4];\n"
     "    s[0] = h(s[0]); s[1] = h(s[1]);\n"
     "  case 1:\n"
     "    s[2] = h(s[2]); s[3] = h(s[3] + s[0]);\n"
     "    r = s[0] + s[1] + s[2] + s[3];\n"
     "  }\n"
     "  }\n"
     "  return r;\n"
     "}\n"
     "static int gt(int v) {\n"
     "  int r = 0, k = 0;\n"
     "  if (v) goto in;\n"
     "  for (k = 0; k < 3; k++) {\n"
     "    static int t[4];\n"
     "    t[0] = h(t[0]); t[1] = h(t[1]);\n"
     "  in:\n"
     "    t[2] = h(t[2]); t[3] = h(t[3] + t[1]);\n"
     "    r += t[0] + t[1] + t[2] + t[3];\n"
     "  }\n"
     "  return r;\n"
     "}\n"
     "int main(void) {\n"
     "  int s = 0, i;\n"
     "  for (i = 0; i < 3; i++) s = s * 7 + sw(i) + gt(i) * 3;\n"
     "  result = s;\n"
     "  return 0;\n"
     "}\n",
     750575},
};

// Joins the runtime rig (write, path, qvbuild, vekrun, errors, host.out) with gtest's parameter
// interface, so each kPrograms row runs as its own test.
class CPrograms : public rt::RuntimeTest, public ::testing::WithParamInterface<CProgram> {};

// Writes the source, builds it to one object, runs that object on the simulator asking for
// `result`, and searches the printed output for the expected value.
TEST_P(CPrograms, RunOnTheSimulatorAsTheHostCompilerRunsThem) {
    // The reference points into the static kPrograms array, so it stays valid for the whole test.
    const CProgram& c = GetParam();
    // Every test writes under the same name main.c. The rig gives each test its own place for
    // files, which path() resolves.
    write("main.c", c.source);
    // Both the output and the input name go through path(), so the tools get full names and not
    // names relative to wherever the test happens to run.
    std::vector<std::string> args{"-o", path("prog.o"), path("main.c")};
    // Putting the option first gives, for example, {"-p-a2", "-o", <prog.o>, <main.c>}. A row with
    // a null option builds with just the three arguments.
    if (c.option) args.insert(args.begin(), c.option);
    // ASSERT and not EXPECT: a failed build leaves no prog.o, so the run below must not be
    // attempted. The build's messages become the failure text.
    ASSERT_EQ(qvbuild(args), 0) << errors;
    // The simulator's own output is kept in host.out. On failure it is shown together with the
    // errors, since the program's printout may explain a crash.
    ASSERT_EQ(vekrun({"-p", "result", path("prog.o")}), 0) << errors << host.out;
    // The leading newline makes the match begin a line, and the trailing one stops 45 from
    // matching inside a line that reads "result = 450".
    std::string want = "\nresult = " + std::to_string(c.result) + "\n";
    // find rather than equality, because the simulator may print other lines before or after the
    // result line.
    EXPECT_NE(host.out.find(want), std::string::npos) << host.out;
}

// The name generator turns each row's name field into the test's suffix, for example
// Table/CPrograms.RunOnTheSimulatorAsTheHostCompilerRunsThem/recursion. gtest rejects duplicate or
// non-identifier names at instantiation.
INSTANTIATE_TEST_SUITE_P(Table, CPrograms, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<CProgram>& i) { return std::string(i.param.name); });

// Programs too large to write out: generated, with their answers worked out
// here. Thousands of small functions make one large unit for the
// assembler; hundreds of conditions in value context use many thousands of
// the code generator's own labels.
struct LargeProgram {
    // Test-name suffix, which must be unique within kLargePrograms. The optimized variants get
    // their own "_optimized" names for this reason.
    const char* name;
    // A generator and not a string, so the large text is built only when its test runs, inside the
    // test body, and not when the static table is initialized.
    std::string (*source)();
    // Worked out from the generator's formula, with the arithmetic written into the initializer so
    // it can be checked against the traces beside each generator.
    int32_t result;
    // Placed ahead of "-o" in the build arguments, the same way as for CProgram. The table uses
    // only "-O" or nothing.
    const char* option = nullptr;  // for qvbuild
};

// Each function fi multiplies by i and subtracts a once if the product exceeds i. For f7(3): b =
// 21, and 21 > 7, so the result is 21-3 = 18. For f11999(2): b = 23998, which is greater than
// 11999, so the result is 23996. That gives the recorded 18 + 23996.
std::string smallfunctions() {
    std::string s = "int result;\n";
    // 12,000 definitions in one unit. main calls only two of them, but all must be compiled and
    // assembled together.
    for (int i = 0; i < 12000; ++i) {
        std::string n = std::to_string(i);
        // For i = 7 this emits "int f7(int a) { int b = a * 7; if (b > 7) b -= a; return b; }".
        // The constant doubles as the multiplier and the threshold.
        s += "int f" + n + "(int a) { int b = a * " + n + "; if (b > " + n + ") b -= a; return b; }\n";
    }
    // f11999 is the last function generated, so the call reaches the end of the unit.
    return s + "int main(void) { result = f7(3) + f11999(2); return 0; }\n";
}

// Builds 200 functions t0..t199, each summing 60 || conditions used as values, 12,000 in all.
// Every function is identical except for its name, so t0 and t199 compute the same thing.
std::string manyconditions() {
    std::string s = "int result;\n";
    for (int f = 0; f < 200; ++f) {
        // Starting the sum with "0" lets every condition be appended with a leading " + ".
        s += "int t" + std::to_string(f) + "(int a, int b) { return 0";
        // Term i is 1 when a > i or b < i. For (30, 2): i = 0..29 hold by a, and i = 30..59 hold
        // by 2 < i, so all 60 terms are 1. For (2, 2): i = 0 and 1 hold by a, i = 2 fails both
        // tests, and i = 3..59 hold by b, giving 59.
        for (int i = 0; i < 60; ++i) s += " + (a > " + std::to_string(i) + " || b < " + std::to_string(i) + ")";
        s += "; }\n";
    }
    // From the traces above, t0(30, 2) * 1000 + t199(2, 2) = 60000 + 59.
    return s + "int main(void) { result = t0(30, 2) * 1000 + t199(2, 2); return 0; }\n";
}

// Functions past the 32 KiB that a conditional branch's displacement
// reaches: an if around 4,500 stores (35 KiB), and a switch of 4,500 sparse
// cases, whose chain of compares and branches is 36 KiB long.
std::string ifaroundstores() {
    // `a` is volatile, so none of the 4,500 stores may be removed or merged, even under -O, and
    // the body stays large. Being a global, `a` starts at zero, so f(0), which skips the if,
    // returns 0.
    std::string s = "int result;\nvolatile int a[16];\nint f(int x) {\n  if (x) {\n";
    // The index cycles through 0..15. The last store to a[3] is at the largest i below 4500 with i
    // % 16 == 3, which is 16*281+3 = 4499.
    for (int i = 0; i < 4500; ++i) s += "    a[" + std::to_string(i % 16) + "] = " + std::to_string(i) + ";\n";
    // f(0) is called in its own statement because C leaves the order of operands of + unspecified.
    // This guarantees it reads a[3] before f(1) fills the array. So r0 = 0 and f(1) = 4499, and
    // the result is 2*4499.
    return s + "  }\n  return a[3];\n}\nint main(void) { int r0 = f(0); result = r0 + f(1) * 2; return 0; }\n";
}

// 4,500 case values about 1000 apart, each returning i % 1000. Anything that matches no case falls
// to return -1.
std::string sparseswitch() {
    std::string s = "int result;\nint f(int x) {\n  switch (x) {\n";
    for (int i = 0; i < 4500; ++i)
        s += "  case " + std::to_string(i * 1000 + i % 5) + ": return " + std::to_string(i % 1000) + ";\n";
    // f(0) hits case 0 and returns 0. f(4499004) returns 499. f(7) matches nothing, since only i =
    // 0 gives a value below 1000, and it returns -1. Total: 499*1000 - 1.
    return s + "  }\n  return -1;\n}\nint main(void) { result = f(0) + f(4499004) * 1000 + f(7); return 0; }\n";
}

// A switch of 3,000 dense cases makes one jump table, and 3,000 returns
// that share one epilogue.
std::string denseswitch() {
    // Builds cases 0..2999 with no gaps, each returning its value modulo 1000.
    std::string s = "int result;\nint f(int x) {\n  switch (x) {\n";
    // Because of the modulo, cases 234, 1234 and 2234 all return 234. The values repeat, but the
    // labels stay distinct.
    for (int i = 0; i < 3000; ++i) s += "  case " + std::to_string(i) + ": return " + std::to_string(i % 1000) + ";\n";
    // f(2999) returns 999 and f(1234) returns 234. f(3000) is past the last case and falls through
    // the switch to -1, testing the jump table's upper bound. Together: 999*1000 + 234 - 1.
    return s + "  }\n  return -1;\n}\nint main(void) { result = f(2999) * 1000 + f(1234) + f(3000); return 0; }\n";
}

// The expectations are computed from the traces beside each generator. The same generator appears
// once plainly and once with "-O", and both must give the same value.
const LargeProgram kLargePrograms[] = {
    {"twelve_thousand_functions", smallfunctions, 18 + 23996},
    {"thirty_six_thousand_labels", manyconditions, 60 * 1000 + 59},
    {"if_around_stores", ifaroundstores, 2 * 4499},
    {"if_around_stores_optimized", ifaroundstores, 2 * 4499, "-O"},
    {"sparse_switch", sparseswitch, 499 * 1000 - 1},
    {"sparse_switch_optimized", sparseswitch, 499 * 1000 - 1, "-O"},
    {"dense_switch_optimized", denseswitch, 999 * 1000 + 234 - 1, "-O"},
};

// Same rig as CPrograms, parameterized by LargeProgram so the source is generated per test.
class LargePrograms : public rt::RuntimeTest, public ::testing::WithParamInterface<LargeProgram> {};

// Same build, run and search as the CPrograms test, but with the source text made by the row's
// generator.
TEST_P(LargePrograms, BuildAndRun) {
    // source() builds the whole text at this point. That happens once per test, because the result
    // is written straight to main.c.
    write("main.c", GetParam().source());
    std::vector<std::string> args{"-o", path("prog.o"), path("main.c")};
    if (GetParam().option) args.insert(args.begin(), GetParam().option);
    // The build errors are cut to 400 characters, so that a failure on a unit of thousands of
    // functions yields a readable message.
    ASSERT_EQ(qvbuild(args), 0) << errors.substr(0, 400);
    ASSERT_EQ(vekrun({"-p", "result", path("prog.o")}), 0) << errors << host.out;
    // Same anchored search as above: the value must fill a whole line "result = N".
    EXPECT_NE(host.out.find("\nresult = " + std::to_string(GetParam().result) + "\n"), std::string::npos) << host.out;
}

// Registers the large rows under the same Table prefix. Their names, like those of kPrograms, must
// be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Table, LargePrograms, ::testing::ValuesIn(kLargePrograms),
                         [](const ::testing::TestParamInfo<LargeProgram>& i) { return std::string(i.param.name); });

// The recorded results are the host compiler's.
class HostCompiler : public rt::RuntimeTest {};

// Compiles every kPrograms source with the host's cc, runs each, and compares the printed `result`
// with the recorded value. The LargePrograms table is not checked here.
TEST_F(HostCompiler, AgreesWithTheRecordedResults) {
    // A missing or broken cc makes system return nonzero, and the test is skipped rather than
    // failed.
    if (std::system("cc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no host C compiler";
    // The program's main is renamed to realmain by -D on the command line, which also applies to
    // this file. The #undef keeps this file's own main, which calls realmain and prints result as
    // a signed int followed by a newline.
    write("harness.c",
          "#undef main\n#include <stdio.h>\nextern int result;\nint realmain(void);\n"
          "int main(void) { realmain(); printf(\"%d\\n\", result); return 0; }\n");
    // all compiled at once, then run one by one
    std::string cmd = "(";
    // The counter numbers the files p0.c, p1.c and so on. The second loop recounts from zero over
    // the same array, so the numbers line up with the same rows.
    size_t n = 0;
    for (const CProgram& c : kPrograms) {
        std::string k = std::to_string(n++);
        write("p" + k + ".c", c.source);
        // Each compile ends in " & ", so all of them run in the background at once. -w hides
        // warnings from constructs such as switch fall-through, and the row's option is not used
        // here.
        cmd += "cc -w -O1 -Dmain=realmain -o " + path("p" + k) + " " + path("p" + k + ".c") + " " + path("harness.c") +
               " & ";
    }
    // With no operands, wait exits with status 0, so this status does not reflect a failed
    // compile. A program that failed to build shows up below as empty output.
    cmd += "wait) >/dev/null 2>&1";
    // Only the shell itself failing to run the command trips this ASSERT.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    n = 0;
    for (const CProgram& c : kPrograms) {
        // Attaches the row's name to any failure inside this iteration, since the executables
        // themselves carry only numbers.
        SCOPED_TRACE(c.name);
        std::string exe = path("p" + std::to_string(n++));
        std::string out;
        // popen runs the executable through the shell. If it is missing, the shell's complaint
        // goes to stderr and `out` stays empty.
        if (FILE* f = popen(exe.c_str(), "r")) {
            // Reads in 64-byte pieces and appends each, so a longer output is still captured
            // whole.
            char buf[64];
            while (std::fgets(buf, sizeof buf, f)) out += buf;
            pclose(f);
        }
        // Exact match: the harness prints only the number and a newline, for example "45\n", so
        // any extra output or a mismatched value fails.
        EXPECT_EQ(out, std::to_string(c.result) + "\n");
    }
}

}  // namespace
