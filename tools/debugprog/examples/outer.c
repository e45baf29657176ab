/* A leaf that saves callee-saved registers under an outer frame whose
   argument lives in one of them: the stack shows outer(v=5). */
unsigned leaf(unsigned x)
{
    unsigned a = 1;
    unsigned b = 2;
    unsigned c = 3;
    unsigned d = 4;
    unsigned e = 5;
    unsigned f = 6;
    unsigned g = 7;
    unsigned h = 8;
    unsigned i = 9;
    unsigned j = 10;
    unsigned k = 11;
    unsigned l = 12;
    return a + b + c + d + e + f + g + h + i + j + k + l + x;
}

unsigned outer(unsigned v)
{
    unsigned r = 0;
    r = leaf(v);
    return r + v;
}

int main(void)
{
    unsigned s = 0;
    s = outer(5);
    return (int)s;
}
