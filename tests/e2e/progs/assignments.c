/* Assignments that compute in another type than their target's: compound
   assignments of narrow and unsigned targets (the operation is the
   promoted one), floating operands, narrowing casts inside assignments;
   pointer constants in initializers and automatic aggregates initialized
   with values known only at run time. */
#include "e2e.h"

int m5 = -5, p7 = 7, three = 3;
unsigned u3 = 3, big = 0xFFFFFFF0u;
double half = 0.5, d33 = 3.3;

int g = 7;
int *pnull = (void *)0;
int *pnull2 = (int *)0;
unsigned *pabs = (unsigned *)0xa000;
int *parr[3] = {(void *)0, 0, &g};
struct ptrs { int *p; char *c; } sptrs = {(int *)0, (void *)0};

static int pass(int x) { return x; }

/* the divisor and the target of every kind */
static void narrowtargets(void)
{
    unsigned char a = 47, a2;
    unsigned short b = 47;
    signed char c = -100;
    short s = -30000;
    unsigned char arr[3];
    int i = 1;
    a %= m5;
    CHECK(a == 2);
    a = (unsigned char)p7 * 7 - 2;
    a %= -5;
    CHECK(a == 2);
    b = (unsigned short)p7 * 7 - 2;
    b /= -5;
    CHECK(b == 65527);
    b = 47;
    b /= m5;
    CHECK(b == 65527);
    a = 47;
    a = a / m5;
    CHECK(a == 247);
    b = 47;
    b = b % m5;
    CHECK(b == 2);
    c /= p7;
    CHECK(c == -14);
    c = -100;
    c %= p7;
    CHECK(c == -2);
    c = -100;
    c >>= p7;
    CHECK(c == -1);
    c = -5;
    c /= (unsigned char)200;
    CHECK(c == 0);
    s /= (unsigned char)200;
    CHECK(s == -150);
    s = -47;
    s %= (unsigned short)60000;
    CHECK(s == -47);
    c = -10;
    c /= u3;
    CHECK(c == 82);
    i = -10;
    i /= u3;
    CHECK(i == 1431655762);
    i = -10;
    i %= u3;
    CHECK(i == 0);
    a = 200;
    a /= big;
    CHECK(a == 0);
    arr[1] = 47;
    i = 1;
    arr[i++] %= m5;
    CHECK(arr[1] == 2 && i == 2);
    a2 = 47;
    a2 /= three;
    CHECK(a2 == 15);
    /* a cast of an assignment does not change what it computes */
    i = 6;
    CHECK((unsigned)(i /= m5) == 4294967295u && i == -1);
    i = 6;
    CHECK((unsigned char)(i %= m5) == 1 && i == 1);
}

static void floatingvalues(void)
{
    int i = -5;
    unsigned char uc = 101;
    short sh = -5;
    float f = 1.5f;
    signed char c = -3;
    i *= 2.5;
    CHECK(i == -12);
    i = -5;
    i += half;
    CHECK(i == -4);
    i = 10;
    i /= d33;
    CHECK(i == 3);
    uc *= 1.5;
    CHECK(uc == 151);
    sh -= 0.25;
    CHECK(sh == -5);
    f += 1.0;
    CHECK(f == 2.5f);
    CHECK(pass(c -= half) == -3 && c == -3);
}

static int narrowcast(int i) { i = (unsigned char)(i - 1); return i; }
static int narrowcast16(int i) { i = (short)(i + 40000); return i; }
int gi = -1;

static int aggregates(int k)
{
    int x = k * 2;
    int *px = &x;
    int **a[3] = {&px, 0, &px};
    int b[4] = {1, k, k + 1, 4};
    struct pt { int a; int *p; char c; short s; } p = {k, &x, 'c', (short)(k - 100)};
    struct pt q[2] = {{1, &g, 2, 3}, {k, 0, 5, 6}};
    q[1].p = px;
    CHECK(**a[0] == 14 && a[1] == 0 && **a[2] == 14);
    CHECK(b[0] + b[1] * 10 + b[2] * 100 + b[3] * 1000 == 4871);
    CHECK(p.a == 7 && *p.p == 14 && p.c == 'c' && p.s == -93);
    CHECK(*q[0].p == 7 && q[1].a == 7 && *q[1].p == 14 && q[1].s == 6);
    return 0;
}

/* a block's declaration of a function defined with an identifier list */
static int oldstyle(a) int a; { return a + 1; }

/* pointers to integers that differ only in signedness mix */
static int signmix(void)
{
    int v = -2;
    unsigned *up = &v;
    int *ip = up;
    return (up == ip) + (*up == 4294967294u) * 2 + (*ip == -2) * 4;
}

int main(void)
{
    int oldstyle();
    narrowtargets();
    floatingvalues();
    CHECK(narrowcast(-1) == 254);
    CHECK(narrowcast16(-1) == -25537);
    gi = (unsigned char)(gi - 1);
    CHECK(gi == 254);
    CHECK(pnull == 0 && pnull2 == 0 && (unsigned long)pabs == 0xa000);
    CHECK(parr[0] == 0 && parr[1] == 0 && *parr[2] == 7);
    CHECK(sptrs.p == 0 && sptrs.c == 0);
    aggregates(7);
    CHECK(oldstyle(4) == 5);
    CHECK(signmix() == 7);
    return result;
}
