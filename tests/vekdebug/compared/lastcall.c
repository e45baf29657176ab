/* A recursion whose last statement calls a runtime routine (a float
   conversion, a double multiply) after the recursive call: at the closing
   brace of a frame the inner call has returned to, where the routine has
   used the stack the inner frame saved its registers in. Also a mutual
   recursion and a caller that is not recursive, of the same shape: each
   stepped into and out of, against gdb. */
int rec(int n, float f)
{
    int loc = n * 3;
    if (n == 0)
        return 0;
    return rec(n - 1, f) + loc + (int)f;
}

double pw(int n, double x)
{
    int loc = n + 100;
    if (n == 0)
        return 1.0;
    return pw(n - 1, x) * x;
}

int odd(int n, float f);

int even(int n, float f)
{
    int half = n / 2;
    if (n == 0)
        return 1;
    return odd(n - 1, f) + half + (int)f;
}

int odd(int n, float f)
{
    int half = n / 2;
    if (n == 0)
        return 0;
    return even(n - 1, f) + half + (int)f;
}

int twice(int v)
{
    int w = v * 2;
    return w;
}

int outer(int n, float f)
{
    int loc = n + 7;
    return twice(loc) + (int)f;
}

int main(void)
{
    int r = rec(2, 1.5f);
    double p = pw(3, 1.5);
    int e = even(4, 2.5f);
    return r + (int)p + e + outer(4, 1.5f);
}
