/* Calls whose arguments hold calls: each parameter read inside an argument
   after the other arguments have taken their registers, the call at every
   position; parameters in registers and on the stack, locals, globals,
   statics, values through a pointer; char, short, double and structure
   arguments and results. And calls whose function operand makes a call;
   floating arguments computed by a call and a helper while the other
   arguments take their registers. */
#include "e2e.h"

/* Each function here passes a call's result alongside other values (parameters, locals, globals,
   statics, a value through a pointer) to a combiner that weights every argument by its own power
   of ten. A swapped or overwritten argument therefore changes one digit group of the result, and
   main compares each result with a constant worked out by hand. The narrow, double and structure
   cases check that conversions and copies still hold after the inner calls. */
struct pair { int a; short b; };
int g = 40;
static int s = 7;
int *gp = &g;

static int inner(int e) { return e; }
static int twice(int e, int f) { return e * 3 + f; }
static int outer(int a, int b) { return a * 100 + b; }
static int outer3(int a, int b, int c) { return a * 10000 + b * 100 + c; }
static double dtwice(double x) { return x * 2; }
static int mix(signed char c, short h, double d, unsigned char u) { return c * 1000 + h * 10 + (int)d + u; }
static struct pair mkpair(int a, int b)
{
    struct pair p;
    p.a = a;
    p.b = (short)b;
    return p;
}
static int usepair(struct pair p, int k) { return p.a * 100 + p.b + k; }

/* With v1(99, 13), inner gives 13 and outer returns 13 * 100 + 99 = 1399, so a's value must
   survive the call to inner. */
static int v1(int a, int p) { return outer(inner(p), a); }
static int v2(int a, int p) { return outer(inner(p), a + 1); }
static int v3(int a, int p) { return outer(inner(p + 1), a); }
static int v4(int a, int p)
{
    int c = a;
    return outer(inner(p), c);
}
static int v5(int a, int p, int b) { return outer3(inner(p), a, b); }
/* Two calls go into the first and last arguments, and c sits between them: v6(1, 2, 3, 4) gives
   outer3(5, 3, 13) = 50313. */
static int v6(int a, int b, int c, int d) { return outer3(twice(a, b), c, twice(d, a)); }
static int v7(int a, int b, int c) { return outer3(c, inner(a), b); }
static int v8(int a, int p) { return outer(inner(inner(p)), a); }
static int v9(int a, int p) { return outer(inner(p) + inner(a), a - p); }
/* Ten parameters, so some come from beyond the first arguments. v10(1..10) gives outer3(10, 44,
   13) = 104413. */
static int v10(int a, int b, int c, int d, int e, int f, int h, int i, int j, int k)
{
    return outer3(inner(k), j + i + b + c + d + e + f + h, twice(a, k));
}
/* With g at 40 and s at 7, v11(2, 13) gives outer3(13, 42, 7 - 40) = 130000 + 4200 - 33 = 134167. */
static int v11(int a, int p) { return outer3(inner(p), g + a, s - inner(*gp)); }
static int v12(int *q, int p) { return outer(inner(p), *q); }
static int v13(signed char c, short h, unsigned char u) { return outer3(inner(u), c, h); }
static int v14(int a, double d, int p) { return outer3(inner(p), (int)dtwice(d), a); }
/* v15(-3, -30, 2.5, 250) reaches mix(-3, -30, 5.0, 250) = -3000 - 300 + 5 + 250 = -3045, so the
   narrow types keep their sign. */
static int v15(signed char c, short h, double d, unsigned char u) { return mix(c, (short)inner(h), dtwice(d), u); }
/* mkpair(13, 99) fills a = 13 and b = 99, then usepair adds inner(99): 1300 + 99 + 99 = 1498. */
static int v16(int a, int p) { return usepair(mkpair(inner(p), a), inner(a)); }

typedef int (*binop)(int, int);
typedef struct pair (*maker)(int, int);
typedef int (*tenop)(int, int, int, int, int, int, int, int, int, int);
static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int ten(int a, int b, int c, int d, int e, int f, int h, int i, int j, int k)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * h + 8 * i + 9 * j + 10 * k;
}
/* Odd k picks sub and even k picks add, so the call target depends on a value computed at run
   time. */
static binop pick(int k) { return k & 1 ? sub : add; }
static binop tab[2] = {add, sub};
static maker pickpair(int k) { return k ? mkpair : 0; }
static tenop pickten(int k) { return k ? ten : 0; }

static int w1(void) { return pick(4)(-13, -34); }
static int w2(int a, int b) { return (*pick(5))(a, b); }
static int w3(void) { return tab[inner(1)](7, 1); }
/* Both the function operand and an argument are calls: w4(2, 3) does add(3, sub(2, 1)) = 4. */
static int w4(int a, int b) { return pick(a)(b, pick(b)(a, 1)); }
static int w5(int a, int b, int c) { return pick(c)(inner(a), inner(b)); }
static int w6(int a)
{
    struct pair p = pickpair(a)(a, 9);
    return p.a * 100 + p.b;
}
/* The pointer comes from pickten(inner(1)), and the calls sit among the ten arguments. The result
   is the sum of k * k for k = 1..10, which is 385. */
static int w7(int a, int b) { return pickten(inner(a))(inner(1), 2, inner(3), 4, 5, 6, inner(7), 8, inner(9), b); }

static double dv(int a) { return a + 0.5; }
static float fv(int a) { return a - 0.25f; }
static int iv(int a) { return a * 3; }
static int idd(int a, double b) { return a * 1000 + (int)(b * 4); }
static int iff(int a, float b) { return a * 1000 + (int)(b * 4); }
static int ddi(double b, int a) { return a * 1000 + (int)(b * 4); }
static int iidi(int a, int c, double b, int d) { return a * 1000000 + c * 10000 + (int)(b * 4) * 10 + d; }
static double dd(double a, double b) { return a * 8 - b; }
static int nine(int a, int b, int c, int d, int e, int f, int h, double x, int k)
{
    return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + h * 7 + (int)(x * 4) * 100 + k * 10000;
}
/* Each x case computes a floating argument from calls. x1(5) gives idd(1, 3.5 - 5) = 1000 +
   (int)(-6.0) = 994. */
static int x1(int x) { return idd(1, dv(3) - x); }
static int x2(int x) { return idd(1, x - dv(3)); }
static int x3(void) { return idd(1, dv(3) - iv(2)); }
static int x4(void) { return idd(1, dv(3) - dv(2)); }
static int x5(int x) { return iff(1, dv(3) - x); }
static int x6(int x) { return iff(1, fv(3) * x); }
static int x7(int x, int p) { return ddi(dv(p) + x, p); }
/* dv(4) / 40 = 0.1125, and times 4 truncates to 0, so x8(3, 4) = 3000000 + 40000 + 0 + 7 =
   3040007. */
static int x8(int a, int p) { return iidi(a, p, dv(p) / g, a + p); }
static int x9(int a, int p) { return iidi(a, p, fv(p) + fv(a), iv(a)); }
/* dd(4.5, 2.5) = 33.5, minus s (7) gives 26.5, and times 4 gives 106, so the result is 4106. */
static int x10(double d, int p) { return idd(p, dd(dv(p), d) - s); }
/* The double comes eighth among integers, after a call: dv(4) * 40 = 180, so x11(3, 4) = 96 +
   72000 + 90000 = 162096. */
static int x11(int a, int p) { return nine(a, p, a, p, a, p, a, dv(p) * *gp, iv(a)); }
static int x12(int a, int p) { return idd(iv(a), (double)iv(p) - dv(a)); }
static int x13(float f, int p) { return iff(p, fv(p) - f); }

int main(void)
{
    int x = 5;
    CHECK(v1(99, 13) == 1399);
    CHECK(v2(99, 13) == 1400);
    CHECK(v3(99, 13) == 1499);
    CHECK(v4(99, 13) == 1399);
    CHECK(v5(99, 13, 7) == 139907);
    CHECK(v6(1, 2, 3, 4) == 50313);
    CHECK(v7(1, 2, 3) == 30102);
    CHECK(v8(99, 13) == 1399);
    CHECK(v9(99, 13) == 11286);
    CHECK(v10(1, 2, 3, 4, 5, 6, 7, 8, 9, 10) == 104413);
    CHECK(v11(2, 13) == 134167);
    CHECK(v12(&x, 13) == 1305);
    CHECK(v13(-3, -300, 200) == 1999400);
    CHECK(v14(5, 6.5, 13) == 131305);
    CHECK(v15(-3, -30, 2.5, 250) == -3045);
    CHECK(v16(99, 13) == 1498);
    CHECK(w1() == -47);
    CHECK(w2(10, 3) == 7);
    CHECK(w3() == 6);
    CHECK(w4(2, 3) == 4);
    CHECK(w5(1, 2, 3) == -1);
    CHECK(w6(4) == 409);
    CHECK(w7(1, 10) == 385);
    CHECK(x1(5) == 994);
    CHECK(x2(5) == 1006);
    CHECK(x3() == 990);
    CHECK(x4() == 1004);
    CHECK(x5(5) == 994);
    CHECK(x6(5) == 1055);
    CHECK(x7(5, 2) == 2030);
    CHECK(x8(3, 4) == 3040007);
    CHECK(x9(3, 4) == 3040269);
    CHECK(x10(2.5, 4) == 4106);
    CHECK(x11(3, 4) == 162096);
    CHECK(x12(3, 4) == 9034);
    CHECK(x13(1.5f, 4) == 4009);
    return result;
}
