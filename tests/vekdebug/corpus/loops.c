/* Loops: counters in registers, an array in the frame, a static local,
   stops on a later pass through a loop.
   //@enter count */
int seen[8];

int count(int limit, int step)
{
    static int runs = 0;
    int i = 0;
    int n = 0;
    runs = runs + 1;
    for (i = 0; i < limit; i += step) {
        n = n + i;
        seen[i % 8] = n; //@line 3
    }
    return n;
}

int main(void)
{
    int squares[5] = {0, 0, 0, 0, 0};
    int k = 0;
    int t = 0;
    while (k < 5) {
        squares[k] = k * k;
        t = t + squares[k]; //@line 4
        k = k + 1;
    }
    t = t + count(10, 2);
    return t % 100; //@line
}
