/* A value that an expression reads more than once is computed once and
   kept in a register while its uses remain: nothing else may write that
   register before the last of them. */
#include "e2e.h"

unsigned char uc[8];
unsigned short us[8];
struct S { int pad[9]; unsigned short h; unsigned char b; } s, *p = &s;

/* a conversion that needs no code reads the outer value's register */
static int converted(int i)
{
    return (((unsigned)us[i] % 3u) ^ ((unsigned)us[i] % 4u)) << ((((~uc[i]) >> (us[i] & 7)) & 7));
}

/* an int compared with an unsigned short or char it repeats: signed */
static int compared(void)
{
    return ((0 - p->h) >= p->h) + 2 * ((p->b - 300) > p->b) + 4 * (-us[3] < us[3]) + 8 * ((int)(0 - uc[2]) <= uc[2]);
}

short h = -506;

/* an unsigned char in a register against a converted short: signed too */
static int narrow(void)
{
    const unsigned char c = 10;
    return (c <= (short)h) + 2 * (c > (short)(h + 0));
}

int main(void)
{
    int k;
    for (k = 0; k < 8; k++) {
        uc[k] = (unsigned char)(k * 11 - 7);
        us[k] = (unsigned short)(k * 37 + 587);
    }
    s.h = 23997;
    s.b = 200;
    CHECK(converted(7) == 128);
    CHECK(compared() == 12);
    CHECK(narrow() == 2);
    return result;
}
