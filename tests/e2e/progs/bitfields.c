/* Unsigned bit-fields: reads, writes, compound assignments, neighbours kept. */
#include "e2e.h"

struct flags {
    unsigned a : 3;
    unsigned b : 5;
    unsigned c : 1;
    unsigned d : 12;
    unsigned e : 11;
};

struct flags g;

static unsigned sum(struct flags *f) { return f->a + f->b + f->c + f->d + f->e; }

/* a union initialized through its bit-field holds the field's bits only,
   at the field's place (low bits first, or high bits first) */
union overlay { unsigned f0 : 14; unsigned f1; } overlaid = {-8};

/* the value of a compound assignment is what the field holds afterwards */
static unsigned added(unsigned x) { return g.d += x; }
static unsigned pick(unsigned x) { return x; }

/* a const structure's fields read from its initializer, in either order
   of the fields in their units */
struct units { unsigned char f4; unsigned f5 : 14; unsigned f6 : 25; unsigned f7 : 15; };
static const struct units k = {0xA3, 58, 1301, -98};
union fieldfirst { unsigned f : 15; unsigned char c; } uf = {1};
/* every bit-field of a union starts at the union's start */
union fieldsover { int f0; unsigned f1 : 23; unsigned f2 : 5; unsigned char f3; } uo = {0x7C927DB4};

int main(void)
{
    struct flags l;
    int i;
    g.a = 5;
    g.b = 31;
    g.c = 1;
    g.d = 4095;
    g.e = 1000;
    CHECK(sum(&g) == 5 + 31 + 1 + 4095 + 1000);
    g.a = 9;            /* keeps the low three bits */
    CHECK(g.a == 1 && g.b == 31);
    g.b += 3;           /* wraps */
    CHECK(g.b == 2 && g.c == 1 && g.d == 4095);
    g.d ^= 0xF0F;
    CHECK(g.d == 0x0F0 && g.e == 1000);
    l = g;
    l.e >>= 3;
    CHECK(l.e == 125 && g.e == 1000);
    l.c = 0;
    CHECK(l.c == 0 && l.d == 0xF0 && l.a == 1);
    for (i = 0; i < 10; i++) l.a++;
    CHECK(l.a == 3);
    CHECK(sum(&l) == 3 + 2 + 0 + 240 + 125);
    CHECK(overlaid.f0 == 16376 && (overlaid.f1 == 16376 || overlaid.f1 == 16376u << 18));
    g.d = 4094;
    CHECK(added(3) == 1 && g.d == 1);
    l.b = 30;
    i = l.b += 5;
    CHECK(i == 3 && l.b == 3);
    i = ++l.b;
    CHECK(i == 4);
    l.b = 0;
    i = --l.b;
    CHECK(i == 31 && l.b == 31);
    CHECK(pick(l.a *= 5) == 7 && (l.b |= 64) == 31);
    CHECK(k.f4 == 0xA3 && k.f5 == 58 && k.f6 == 1301 && k.f7 == 32670 && uf.f == 1);
    if (overlaid.f1 == 16376)   /* low bits first */
        CHECK(uo.f1 == 0x127DB4 && uo.f2 == 20 && sizeof uo == 4);
    else
        CHECK(uo.f1 == 0x3E493E && uo.f2 == 15 && sizeof uo == 4);
    /* a field narrower than int promotes to int */
    g.a = 6;
    i = -2;
    CHECK(g.a > i && g.a / i == -3 && g.a % i == 0 && i % g.a == -2 && (g.a - 10) >> 1 == -2);
    CHECK((g.a += 3) > i && (g.a = 12) == 4);
    return result;
}
