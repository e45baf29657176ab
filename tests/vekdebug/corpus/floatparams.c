/* Float parameters the body never reads, beside ones it reads: a float
   arrives as a double, in registers or on the stack, from a prototyped or
   an old-style definition, and vek shows the value the caller passed. */
float gsum;
double gd;
int gset;

float three(float a, float b, float c)
{
    gsum = a; //@line
    return gsum;
}

void many(float x0, float x1, float x2, float x3, float x4, float x5,
          float x6, float x7, double d0, float x8, float x9, float x10)
{
    gd = x1 + d0; //@line
}

void oldstyle(a, b, c, d)
float a;
double b;
float c;
float d;
{
    gd = b; //@line
}

/* (its body uses no floating register: gcc -O0 keeps r in the register it
   arrives in, and its records put r there to the end, where a floating
   operation would leave its own value for gdb to show) */
void unread(register float r, float s)
{
    gset = 1; //@line
}

int main(void)
{
    float r = three(1.5f, 5.5f, 7.5f);
    many(0.5f, 1.25f, -2.5f, 3.75f, 0.75f, -0.125f, 6.5f, 7.25f, 8.5, 9.75f, -10.5f, 11.0625f);
    oldstyle(1.5f, 2.25, -3.5f, 4.125f);
    unread(-0.375f, 12.5f);
    return (int)r;
}
