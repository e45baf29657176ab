/* Three stores to one global on three lines: each is seen at the next
   line, also with the optimizer. */
unsigned g;
unsigned f(unsigned a, unsigned b, unsigned c)
{
    g = g + a + b;
    g = g + c;
    g = g + a;
    return g & 7;
}

int main(void)
{
    unsigned r = 0;
    r = f(1, 2, 3);
    return (int)r;
}
