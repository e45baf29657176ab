/* Calls one after the other in one expression: a function written on one
   line that calls another, called twice on one line through a pointer
   (the first call's return into its line is no stop, the second call's
   start is), and the two operands of a comparison, each with a call,
   which C lets a compiler make in either order (gcc makes the right one
   first here).
   //@enter twice */
int total;
int flags = 6;

int twice(int v)
{
    int r = v + v;
    total = total + r;
    return r; //@line
}
int step(int v) { int r = twice(v) + 1; return r; }
int less(int a, int b) { return a < b; }

int main(void)
{
    int (*pf)(int) = step;
    int m = 2;
    m = pf(m) - m + (*pf)(m + 1);
    m = m + (less(m, 9) != ((flags & (less(40, m) <= 0)), 65535U));
    total = total + m;
    return total & 127;
}
