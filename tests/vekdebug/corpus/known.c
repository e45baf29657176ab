/* Tests of locals whose values the compiler could know from the
   assignments just before: each test keeps its code, so its line takes a
   breakpoint and a step stops on it, as in gdb.
   //@enter pick */
int g;

int pick(int n)
{
    char lo = 10;
    char hi = 53;
    int k = 2;
    if (lo < hi) //@line
        g = g + n;
    switch ((unsigned)k & 3) { //@line
    case 2:
        g = g + 2;
        break;
    default:
        g = g + 1;
        break;
    }
    while (k > 0) //@line
        k--;
    return g + k; //@line
}

int main(void)
{
    return pick(4) & 7; //@line
}
