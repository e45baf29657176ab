/* Arguments that are not used after a call keep their values for the
   debugger, also with the optimizer. */
unsigned g;
unsigned h(unsigned v)
{
    return v + 1;
}

unsigned f(unsigned a, unsigned b, unsigned c)
{
    g = g + b + c;
    a = h(a);
    return a + 1;
}

int main(void)
{
    g = f(1, 2, 3);
    return (int)g;
}
