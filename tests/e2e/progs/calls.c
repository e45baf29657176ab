/* Calls: arguments past r10, doubles among integers, narrow arguments,
   recursion, mutual recursion and function pointers. */
#include "e2e.h"

/* These calls cover argument lists long enough to pass the first parameters, mixed double and
   narrow arguments, small structures passed by value, recursion and calls through function
   pointers. Each result is folded into one number that main compares with a constant worked out by
   hand. */
static int twelve(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l)
{
    return a - b + c - d + e - f + g - h + i * 100 + j * 1000 + k * 10000 + l * 100000;
}

static double mixed(int a, double x, signed char c, double y, short s, int b)
{
    return a + x * 2 + c + y / 4 + s + b;
}

static int sum9(int a, int b, int c, int d, int e, int f, int g, double x, int h)
{
    return a + b + c + d + e + f + g + (int)x + h;
}

/* This is the Ackermann function, which gives deep recursion with nested calls as arguments.
   ack(2, 3) is 2 * 3 + 3 = 9. */
static int ack(int m, int n)
{
    if (m == 0) return n + 1;
    if (n == 0) return ack(m - 1, 1);
    return ack(m - 1, ack(m, n - 1));
}

/* This forward declaration lets iseven call isodd before isodd is defined. Each call moves n one
   step closer to zero. */
static int isodd(unsigned n);
static int iseven(unsigned n) { return n == 0 ? 1 : isodd(n - 1); }
static int isodd(unsigned n) { return n == 0 ? 0 : iseven(n - 1); }

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static int (*ops[3])(int, int) = {add, sub, mul};

/* The fold starts from start and applies f once for each of 1..n. With sub and 100, four steps
   give 100 - 1 - 2 - 3 - 4 = 90. */
static int fold(int (*f)(int, int), int start, int n)
{
    int i;
    for (i = 1; i <= n; i++) start = f(start, i);
    return start;
}

/* structures of 1 to 3 and 6 bytes take stack slots of a multiple of 4,
   and the parameters after them are read from their own slots */
struct tiny { char c; };
struct three { char a, b, c; };
struct six { short s[3]; };
static int tinies(struct tiny x, struct tiny y, int l) { return x.c * 10000 + y.c * 1000 + l; }
static int threes(struct three t, char c, struct tiny u, short s)
{
    return t.a + t.b * 10 + t.c * 100 + c * 1000 + u.c * 10000 + s * 100000;
}
static int six(int a, struct six s, int b) { return a + s.s[0] * 10 + s.s[2] * 100 + b * 1000; }

static void structures(void)
{
    struct tiny x, y;
    struct three t;
    struct six s;
    x.c = 1;
    y.c = 2;
    t.a = 1;
    t.b = 2;
    t.c = 3;
    s.s[0] = 4;
    s.s[1] = 5;
    s.s[2] = 6;
    CHECK(tinies(x, y, 123) == 12123);
    /* t gives 1 + 20 + 300, then c = 4 adds 4000, u.c = 1 adds 10000 and s = 7 adds 700000, for
       714321 in all. */
    CHECK(threes(t, 4, x, 7) == 714321);
    CHECK(six(1, s, 9) == 9641);
}

int main(void)
{
    int i, s = 0;
    int (*f)(int, int) = sub;
    structures();
    /* The first eight alternate to -4, then i to l add 900, 10000, 110000 and 1200000. */
    CHECK(twelve(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12) == -4 + 900 + 10000 + 110000 + 1200000);
    CHECK(mixed(1, 2.5, -3, 8.0, -300, 7) == 1 + 5 - 3 + 2 - 300 + 7);
    CHECK(sum9(1, 2, 3, 4, 5, 6, 7, 8.75, 9) == 45);
    CHECK(ack(2, 3) == 9);
    CHECK(iseven(10) && isodd(7) && !isodd(100));
    /* Each step shifts s by two digits: 10, then 1004, then 100421. */
    for (i = 0; i < 3; i++) s = s * 100 + ops[i](7, 3);
    CHECK(s == 100421);
    CHECK(f(10, 4) == 6 && (*f)(4, 10) == -6);
    CHECK(fold(add, 0, 10) == 55 && fold(mul, 1, 6) == 720 && fold(ops[1], 100, 4) == 90);
    return result;
}
