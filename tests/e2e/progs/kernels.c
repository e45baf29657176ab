/* Small kernels of the kind embedded code runs in its loops: a bitwise
   CRC, a sieve, shifts and masks of copies, the same value computed twice,
   a table walked through an address computed from a constant. */
#include "e2e.h"

static unsigned crc32(const unsigned char *p, int n)
{
    unsigned crc = 0xFFFFFFFF;
    int i, k;
    for (i = 0; i < n; i++) {
        crc ^= p[i];
        for (k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

char flags[100];

static int sieve(int n)
{
    int i, k, count = 0;
    for (i = 0; i < n; i++) flags[i] = 1;
    for (i = 2; i < n; i++)
        if (flags[i]) {
            count++;
            for (k = i + i; k < n; k += i) flags[k] = 0;
        }
    return count;
}

/* a value shifted, masked and kept: each copy read once */
static unsigned mix(unsigned a, unsigned b)
{
    unsigned c = a, d = b;
    c >>= 3;
    d <<= 2;
    return (c ^ d) + (a & b) + (a & b) + (c | a);
}

int grid[4][5];

static int diag(int k)
{
    int s = 0, i, t;
    for (i = 0; i < 4; i++) {
        t = i + k;
        s += grid[i][t % 5] + t * t;
    }
    return s;
}

int main(void)
{
    static unsigned char text[] = "123456789";
    int i, j;
    CHECK(crc32(text, 9) == 0xCBF43926u);
    CHECK(crc32(text, 0) == 0);
    CHECK(sieve(100) == 25 && flags[97] == 1 && flags[91] == 0);
    CHECK(mix(0x1234, 0x5678) == ((0x1234u >> 3) ^ (0x5678u << 2)) + 2 * (0x1234u & 0x5678u) +
                                      ((0x1234u >> 3) | 0x1234u));
    CHECK(mix(0xFFFFFFFFu, 1) == 0x1FFFFFFCu);
    for (i = 0; i < 4; i++)
        for (j = 0; j < 5; j++) grid[i][j] = i * 10 + j;
    CHECK(diag(0) == 0 + 0 + 11 + 1 + 22 + 4 + 33 + 9);
    CHECK(diag(2) == 2 + 4 + 13 + 9 + 24 + 16 + 30 + 25);
    return result;
}
