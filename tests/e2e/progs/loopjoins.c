/* Values stored before a loop's join points: a for step runs after the
   body though it is written before it, and a continue reaches a do test
   (or a for step) from the middle of the body. A value the compiler knows
   from a store must be one that holds on every path to the place it is
   read. */
#include "e2e.h"

int g;
static int sg;
double gd;
struct M { char a; int m; } gm;

/* the "first pass" flag cleared by the step */
static int firstflag(void)
{
    int i, first, n = 0;
    for (i = 0, first = 1; i < 3; i++, first = 0)
        if (first)
            n += 100;
        else
            n += 1;
    return n;
}

/* the step reads what the body stored, not what the test stored */
static int stepreads(void)
{
    int i, x, r = 0;
    for (i = 0; x = 2, i < 2; i++, r += x)
        x = 7;
    return r;
}

/* the body reads what the step stored from the second pass on */
static int bodyreads(void)
{
    int i, x, r = 0;
    for (i = 0, x = 1; i < 2; i++, x = 5)
        r += x;
    return r;
}

/* a continue takes x == 1 to the do test */
static int docontinue(void)
{
    int x, n = 0;
    do {
        x = 1;
        if (n++ == 0)
            continue;
        x = 2;
    } while (x == 1);
    return n;
}

/* the same through a continue inside a switch */
static int doswitchcontinue(void)
{
    int x, n = 0;
    do {
        x = 3;
        switch (n++) {
        case 0:
            x = 4;
            continue;
        }
        x = 5;
    } while (x == 4);
    return n;
}

/* continue to a for step and to a while test; break out of a loop and
   a switch */
static int otherjoins(int k)
{
    int i, x = 0, r = 0;
    for (i = 0; i < 3; i++, r = r * 10 + x) {
        x = 1;
        if (i == k)
            continue;
        x = 2;
    }
    i = 0;
    while (x = 6, i < 3) {
        if (i++ == k) {
            x = 7;
            continue;
        }
        r += x;
        x = 8;
    }
    for (i = 0; i < 3; i++) {
        x = 4;
        if (i == k)
            break;
        x = 9;
    }
    r = r * 10 + x;
    switch (k) {
    case 1:
        x = 3;
        break;
    default:
        x = 5;
    }
    return r * 10 + x;
}

/* generated forms: a global double, an array element, a global, a static,
   a parameter, a field */
static int gendouble(void)
{
    int i, r = 0;
    for (i = 0; gd = 0.5, i < 3; i++, r = r * 2 + (gd == 0.5)) {
        gd = 0.1;
        r += gd == 0.5;
    }
    return r;
}

static int genarray(void)
{
    int i, r = 0, ar[3];
    ar[1] = 1;
    for (i = 0, r += ar[1] * 3; r = r * 10 + ar[1] * 3, i < 3; i++, ar[1] = -7) {
        r += ar[1];
        ar[1] += 1;
    }
    return r;
}

static int genglobal(int k)
{
    int i = 0, r = 0;
    g = 97;
    do {
        g = 2;
        if (i++ == k)
            continue;
        g = 100;
    } while (r = r * 10 + g % 9, i < 3);
    return r;
}

static int genstatic(void)
{
    int i, j, r = 0;
    for (i = 0; i < 2; i++) {
        sg = 2;
        for (j = 0, sg = 3; sg = 3, j < 2; j++, r = r * 10 + sg)
            sg = 8;
        sg = 100;
    }
    return r;
}

static int genparam(int p)
{
    int i = 0, r = 0;
    do {
        p = 8;
        switch (i++) {
        case 1:
            continue;
        case 2:
            r += p;
            break;
        }
        p = 2;
    } while (r = r * 10 + p, i < 3);
    return r;
}

static int genfield(void)
{
    int i, r = 0;
    gm.m = 2;
    for (i = 0;; i++, gm.m = 13) {
        r = r * 100 + gm.m;
        if (i >= 2)
            break;
        gm.m = 2;
    }
    return r;
}

int main(void)
{
    CHECK(firstflag() == 102);
    CHECK(stepreads() == 14);
    CHECK(bodyreads() == 6);
    CHECK(docontinue() == 2);
    CHECK(doswitchcontinue() == 2);
    CHECK(otherjoins(1) == 22443);
    CHECK(otherjoins(5) == 24095);
    CHECK(gendouble() == 0);
    CHECK(genarray() == 30899);
    CHECK(genglobal(1) == 121);
    CHECK(genstatic() == 8888);
    CHECK(genparam(0) == 362);
    CHECK(genfield() == 21313);
    return 0;
}
