/* Recursion: the whole call stack with its arguments at the deepest call.
   //@enter fact */
int depth;

int fact(int n, int acc)
{
    int next = n - 1;
    int r = acc;
    depth = depth + 1;
    if (n <= 1)
        return acc; //@line
    r = fact(next, acc * n);
    depth = depth - 1;
    return r;
}

int fib(int n)
{
    int a = 0;
    int b = 0;
    if (n < 2)
        return n; //@line 4
    a = fib(n - 1);
    b = fib(n - 2);
    return a + b;
}

int main(void)
{
    int f = fact(5, 1);
    int g = fib(5);
    return (f + g) % 100; //@line
}
