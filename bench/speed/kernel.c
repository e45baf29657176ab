/* An integer workload for the simulator and its peer: a sieve, a shell
   sort of pseudo-random words and a hash over them, rounds times. Built
   freestanding with powerpc-linux-gnu-gcc -O2 (start.s calls it) and, as
   VLE code, by our own compiler (bench/run adds a main). */
static unsigned char sieve[8192];
static unsigned table[2048];

unsigned work(unsigned rounds)
{
    unsigned hash = 0x52E6B439u, state = 0x1D2Bu;
    unsigned r, i, j, primes, gap, v;
    for (r = 0; r < rounds; r++) {
        for (i = 0; i < sizeof sieve; i++) sieve[i] = 1;
        primes = 0;
        for (i = 2; i < sizeof sieve; i++) {
            if (!sieve[i]) continue;
            primes++;
            for (j = 2 * i; j < sizeof sieve; j += i) sieve[j] = 0;
        }
        for (i = 0; i < 2048; i++) {
            state = state * 0xF2A74DE5u + 0x3A2Du;
            table[i] = state >> 8;
        }
        for (gap = 1024; gap; gap /= 2)
            for (i = gap; i < 2048; i++) {
                v = table[i];
                j = i;
                for (; j >= gap && table[j - gap] > v; j -= gap) table[j] = table[j - gap];
                table[j] = v;
            }
        for (i = 0; i < 2048; i++) hash = (hash ^ table[i]) * 0x269E0D37u;
        hash += primes;
    }
    return hash;
}
