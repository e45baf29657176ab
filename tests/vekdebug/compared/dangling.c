/* A global pointer keeps the address of a local whose call has ended; the
   later calls lay their own frames over it (gcc a return address, ours
   other words), and no one reads it through the pointer again. */
int *kept;
int total;

void keep(void)
{
    int x = 5;
    kept = &x;
    total = total + x;
}

int leaf(int a)
{
    return a * 3;
}

int twice(int a)
{
    int b = leaf(a);
    return leaf(b) + 1;
}

int main(void)
{
    int r;
    keep();
    r = twice(7);
    total = total + r;
    kept = 0;
    return 0;
}
