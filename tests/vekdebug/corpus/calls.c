/* Calls with register and stack arguments (more than eight), locals in
   registers and in the frame, a global and a file static.
   //@enter add3 many */
int total;
static int calls = 2;

int add3(int a, int b, int c)
{
    int s = a + b + c;
    calls = calls + 1;
    return s; //@line
}

int many(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
{
    int lo = a + b + c + d;
    int hi = e + f + g + h;
    int r = lo * i + hi * j;
    return r - i; //@line
}

int scaled(int k, int m)
{
    int parts[3] = {0, 0, 0};
    int sum = 0;
    parts[0] = k;
    parts[1] = m;
    parts[2] = k * m;
    sum = parts[0] + parts[1] + parts[2];
    return sum * 2; //@line
}

int main(void)
{
    int x = 4;
    int y = add3(1, 2, x);
    int z = scaled(x, y);
    total = many(1, 2, 3, 4, 5, 6, 7, 8, y, z);
    return total % 100; //@line
}
