/* Narrow and unsigned values, negative numbers, a structure after eight
   arguments, two-dimensional arrays, pointers to pointers.
   //@enter narrow late deref */
struct pair { int first; int second; };

short history[3] = {-1, 2, -3};
unsigned char flags = 200;

int narrow(char c, short s, unsigned char u, unsigned short w, unsigned int big)
{
    int t = c + s;
    unsigned int m = u * w;
    t = t - (int)(big % 7);
    return t + (int)m; //@line
}

int late(int a, int b, int c, int d, int e, int f, int g, int h, struct pair p, int tail)
{
    int sum = a + b + c + d + e + f + g + h;
    sum = sum * p.first - p.second;
    return sum + tail; //@line
}

int deref(int **pp, int k)
{
    int v = **pp;
    **pp = v + k;
    return v; //@line
}

int main(void)
{
    int grid[2][3] = {{1, -2, 3}, {-4, 5, -6}};
    struct pair pr = {7, -8};
    int cell = -9;
    int *cp = &cell;
    int r = 0;
    int i = 0;
    do {
        switch (i) {
        case 0: r = r + narrow(-5, -300, 250, 60000, 4000000000u); break;
        case 1: r = r + late(1, -2, 3, -4, 5, -6, 7, -8, pr, -10); break;
        default: r = r + deref(&cp, grid[1][2]); break;
        }
        i = i + 1;
    } while (i < 3); //@line 2
    history[1] = (short)r;
    return r % 100; //@line
}
