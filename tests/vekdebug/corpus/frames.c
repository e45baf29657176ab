/* Three frames deep, parameters that the function changes (the stack shows
   their new values), structures by value on both sides of a plain argument
   and as the result.
   //@enter walk mod deep3 */
struct acc { int lo; int hi; };
struct acc keep;
int steps;

int deep3(int a, int b, int c)
{
    int p = a * b;
    int q = p - c;
    steps = steps + q;
    return q; //@line 2
}

int deep2(int x, int y)
{
    int u = x + y;
    int w = deep3(u, x, y) + deep3(y, u, x);
    return w + u; //@line
}

int mod(int n, int m)
{
    int k = 0;
    n = n * 3;
    m = m - n;
    while (n > m) {
        n = n - 7;
        k = k + 1; //@line 3
    }
    return k + n + m;
}

struct acc walk(struct acc a, int by, struct acc b)
{
    struct acc r;
    r.lo = a.lo + b.lo + by;
    r.hi = a.hi - b.hi;
    keep = r;
    return r; //@line
}

int main(void)
{
    struct acc x = {3, 4};
    struct acc y = {-5, 6};
    struct acc z;
    int i;
    int s = 0;
    for (i = 0; i < 3; i++) {
        s = s + deep2(i, s);
        s = s - mod(i + 4, s); //@line 2
    }
    z = walk(x, s, y);
    return (z.lo + z.hi + s) % 100; //@line
}
