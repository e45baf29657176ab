/* Floating point through the helpers: arithmetic, conversions and compares
   in single and double precision, with results that are exact. */
#include "e2e.h"

double half = 0.5;
float third = 1.0f / 3.0f;

static double poly(double x) { return ((2.0 * x - 3.0) * x + 0.25) * x - 8.0; }
static float avg(float a, float b) { return (a + b) / 2; }

/* a float divided in place by a double is tested as the float it holds */
double big = 1099511627776.0;
static int shrink(float x)
{
    int n = 0;
    while (x /= big) {
        if (++n == 3) break;
    }
    return n;
}

/* integers compound-assigned a floating value compute in floating point */
static int pass(int x) { return x; }
static int inplace(void)
{
    int i = 7, n = 0;
    signed char c = -3;
    unsigned char uc = 100;
    short s[3];
    s[0] = 2;
    s[1] = 3;
    i *= 1.5;
    CHECK(i == 10);
    CHECK(pass(c -= third) == -3 && c == -3);
    uc /= half;
    CHECK(uc == 200);
    while ((s[n] *= -2.5) != 0 && n < 1) n++;
    CHECK(n == 1 && s[0] == -5 && s[1] == -7);
    n = 1;
    if (s[n] *= half) n = 5;
    return n * 100 + s[1];
}

/* a sum keeps the grouping written: 1e8f + -1e8f is 0 before x + 0.5f
   joins it, while (x + 0.5f + 1e8f) - 1e8f loses x's bits */
static float grouped(float x, float y, float z) { return (x + 0.5f) + (y + z); }
static double groupedd(double x, double y, double z) { return (x + 0.5) + (y + z); }

/* a float parameter truncated and widened again as an argument: the
   register that held the parameter holds its bits, not its integer */
static float keepf(float v) { return v; }
static float truncated(float x) { return keepf((float)(int)x); }

/* a NaN is unordered: every comparison but != is false, and each negated
   comparison true, in a test, as a value and through && and ?: */
float fzero;
static double nand(double z) { return z / z; }
static int nancompares(float n, double dn, float one)
{
    int k = 0;
    if (n <= one) k |= 1;
    if (n >= one) k |= 2;
    if (one <= dn || one >= dn) k |= 4;
    if (!(n <= one)) k |= 8;
    if (!(dn >= 1.0)) k |= 16;
    if (!(n < one) && !(one > n)) k |= 32;
    k |= (n <= one) << 6;
    k |= (dn >= one ? 1 : 0) << 7;
    k |= !(one >= n) << 8;
    k |= ((n == n) == 0) << 9;
    do k += 1024; while (dn <= 0.0 && k < 4096);
    while (!(n >= 0)) { k += 2048; break; }
    return k;
}

int main(void)
{
    double d = 1.0, e;
    float f;
    int i;
    unsigned u;
    CHECK(poly(2.0) == -3.5);
    CHECK(inplace() == 497);
    CHECK(shrink(1.5f) == 3);
    CHECK(poly(-1.5) == -21.875);
    CHECK(avg(1.5f, 2.25f) == 1.875f);
    for (i = 0; i < 10; i++) d *= 2.5;
    CHECK(d == 9536.7431640625);
    CHECK((int)d == 9536 && (int)-d == -9536);
    e = d / 1024;
    CHECK(e > 9.3 && e < 9.32);
    f = third * 3;
    CHECK(f == 1.0f);
    CHECK((double)third != 1.0 / 3.0);
    u = 3000000000u;
    d = u;
    CHECK(d == 3e9 && (unsigned)d == u);
    d = -7;
    CHECK(d < 0 && -d > 6.5 && d <= -7 && d >= -7.0 && d != -7.5);
    f = (float)(half + 0.25);
    CHECK(f == 0.75f && f * 4 == 3);
    i = 7;
    d = i / 2 + i / 2.0;
    CHECK(d == 6.5);
    CHECK((float)16777217 == 16777216.0f);
    CHECK(1e300 * 1e10 > 1e308);
    CHECK(3.0f - 2 * 1.5f == 0.0f);
    CHECK(grouped(1.0f, 1e8f, -1e8f) == 1.5f);
    CHECK(groupedd(1.0, 1e17, -1e17) == 1.5);
    CHECK(truncated(2.75f) == 2.0f && truncated(-2.75f) == -2.0f);
    CHECK(nancompares(fzero / fzero, nand(0.0), 1.0f) == (8 | 16 | 32 | 256 | 512 | 1024 | 2048));
    return result;
}
