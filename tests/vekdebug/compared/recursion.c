/* Recursions of three shapes: one whose last statement is the recursive
   call (each caller's closing brace follows the inner call's), one that
   returns from inside before its call, and one that calls itself through
   a pointer to a function. */
int total;

static void down(int n);
static void (*again)(int) = down;

static void tail(int n)
{
    total = total + n;
    if (n > 0)
        tail(n - 1);
}

static void down(int n)
{
    if (n <= 0)
        return;
    total = total * 2;
    down(n - 1);
}

static void through(int n)
{
    total = total - n;
    if (n <= 0)
        return;
    (*again)(n - 1);
}

int main(void)
{
    tail(3);
    down(2);
    through(2);
    return total & 0x7f;
}
