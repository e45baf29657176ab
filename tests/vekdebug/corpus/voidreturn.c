/* A return without a value from a void function, the whole branch of an
   if: its line keeps a jump of its own (a breakpoint, a step's stop), as
   on the host, also inside a loop. */
int g;

void f(int n)
{
    if (n == 0)
        return; //@line
    g = n;
}

void h(int n)
{
    int k;
    for (k = 0; k < n; k++) {
        if (k == 2)
            return; //@line
        g = g + k;
    }
}

int main(void)
{
    f(0);
    f(2);
    h(5);
    return g;
}
