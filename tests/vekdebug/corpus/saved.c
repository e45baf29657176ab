/* Recursion through registers a function must keep: each call's argument
   and partial results live in callee-saved registers, which the calls
   inside it save and restore. Every outer frame shows its own values, also
   when the test of the argument branches past the end of the prologue, and
   when a frame is too large for the short form of the stack pointer's
   decrement (wide: its callee saves many registers below a long frame).
   //@enter walk */
int memo[16];
int calls;

int fib(int n)
{
    int a, b;
    if (n < 2)
        return n;
    a = fib(n - 1); //@line 3
    b = fib(n - 2);
    memo[n] = a + b; //@line 3
    return a + b;
}

int walk(int depth, int x, int y)
{
    int s = x * 2;
    int t = y + depth;
    int u = s - t;
    if (depth > 0)
        u = u + walk(depth - 1, x + 1, y - 1); //@line 2
    calls = calls + 1; //@line 4
    return s + t + u;
}

int inner(int p, int q)
{
    int r = p * q;
    calls = calls + r;
    return r; //@line 2
}

int middle(int m)
{
    int v = m + 1;
    int w = inner(v, m);
    return v + w;
}

int outer(int a, int b, int c)
{
    int s = middle(a) + b;
    s = s + middle(c);
    return s + a + b + c; //@line
}

int wide(int n, int k)
{
    int a = n + 1;
    int b = n + 2;
    int c = n + 3;
    int d = n + 4;
    int e = n + 5;
    int g = n + 6;
    if (n > 0)
        a = a + wide(n - 1, k + a); //@line 3
    return a + b + c + d + e + g + k;
}

int main(void)
{
    int f = fib(7) + wide(4, 1);
    int w = walk(3, 5, 9);
    int o = outer(2, 3, 4);
    return (f + w + o) % 100; //@line
}
