/* Switches: dense tables, sparse values, negative cases, fall-through,
   nesting, cases that share the default's statement inside a table, and a
   switch inside a counted loop. */
#include "e2e.h"

static int dense(int x)
{
    /* Cases 0 to 6 and 8 fill a table with a hole at 7, which goes to the default like any value
       below 0 or above 8. */
    switch (x) {
    case 0: return 3;
    case 1: return 1;
    case 2: return 4;
    case 3: return 1;
    case 4: return 5;
    case 5: return 9;
    case 6: return 2;
    case 8: return 6;
    default: return -1;
    }
}

static int sparse(int x)
{
    int r = 0;
    switch (x) {
    case -1000: r = 1; break;
    /* For -5, r is set to 2 and the fall-through adds 3, so sparse(-5) is 5; an unlisted value
       such as 8 leaves r at 0. */
    case -5: r = 2;      /* falls through */
    case 7: r += 3; break;
    case 100: r = 4; break;
    case 65536: r = 5; break;
    case 2147483647: r = 6; break;
    }
    return r;
}

static int nested(unsigned char a, int b)
{
    /* 255 can match only because a is an unsigned char; 'x' with an unmatched b leaves the inner
       switch and returns 10. */
    switch (a) {
    case 'x':
        switch (b) {
        case 1: return 11;
        case 2: return 12;
        }
        return 10;
    case 'y': return 20;
    case 255: return 30;
    }
    return 0;
}

static int withdefault(int x)
{
    int r = -1;
    switch (x) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        r = 1;
        break;
    case 8:
    /* Case 8 shares the default's statement, so 8 and every value outside 1 to 7 give 2. */
    default:
        r = 2;
    }
    return r;
}

static int defaultfirst(int x)
{
    switch (x) {
    /* Default sits among listed labels, so unlisted values such as -3 or 7 return 7 as -1, 0, 2
       and 4 do. */
    case -1: case 0: default: case 2: case 4:
        return 7;
    case 1: return 10;
    case 3: return 30;
    case 5: return 50;
    case 6: return 60;
    }
}

int main(void)
{
    int i, s = 0;
    for (i = -2; i < 10; i++) s = s * 2 + dense(i);
    CHECK(s == -377);
    CHECK(sparse(-1000) == 1 && sparse(-5) == 5 && sparse(7) == 3);
    CHECK(sparse(100) == 4 && sparse(65536) == 5 && sparse(2147483647) == 6 && sparse(8) == 0);
    CHECK(nested('x', 1) == 11 && nested('x', 2) == 12 && nested('x', 3) == 10);
    CHECK(nested('y', 0) == 20 && nested(255, 0) == 30 && nested(0, 0) == 0);
    for (s = 0, i = -3; i < 11; i++) s = s * 3 + withdefault(i) + defaultfirst(i);
    CHECK(s == 21617937);
    s = 0;
    for (i = 0; i < 20; i++) {
        switch (i % 5) {
        case 0: continue;
        case 1: s += 1; break;
        case 2: s += 10;
        case 3: s += 100; break;
        /* At i = 19 the default sets i to 100 and still adds 1000; the loop's i++ makes it 101,
           which ends the loop. */
        default: if (i > 15) i = 100; s += 1000;
        }
    }
    CHECK(s == 4 * 1 + 4 * 110 + 4 * 100 + 4 * 1000 && i == 101);
    return result;
}
