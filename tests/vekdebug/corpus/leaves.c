/* Leaves without a frame, called from loops: once a leaf has returned
   (the optimizer gives it several returns, none at its exit record), the
   caller is the innermost frame again, with its own locals.
   //@enter isdig */
int text[10] = {'a', '1', 'b', '2', '2', 'c', '3', '3', '3', 0};
int seen;

int isdig(int c)
{
    return c >= '0' && c <= '9';
}

int twice(int v)
{
    if (v < 0)
        return 0;
    return v + v;
}

int count(const int *s)
{
    int k;
    int n = 0;
    for (k = 0; s[k]; k++)
        if (isdig(s[k]))
            n = n + twice(s[k] - '0'); //@line 3
    seen = n;
    return n; //@line
}

int main(void)
{
    int n = count(text);
    return n; //@line
}
