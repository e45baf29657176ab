/* Lines of every statement: if lines with and without else, a for loop
   whose body is an if, a return after a goto loop and after a break out
   of for(;;), a loop counter after its loop, a loop variable used only as
   an index, arguments whose registers the body reuses, a recursion that
   keeps its argument in a callee-saved register, a break after a loop and
   after an if in a switch, stores to a global on consecutive lines.
   //@enter absv comb3 */
int memo[16];
int total;
unsigned gsum;

int absv(int w)
{
    int r;
    r = w;
    if (r < 0) r = -r; //@line
    return r; //@line
}

int fib(int n)
{
    int a, b;
    if (n < 2) return n; //@line 3
    a = fib(n - 1);
    b = fib(n - 2);
    memo[n] = a + b;
    return a + b; //@line 2
}

int comb3(int a, int b, int c)
{
    int r;
    r = a * 1000 + b * 100 + c;
    total = absv(r - 5000);
    r = r + total;
    return r; //@line
}

int counter(int n)
{
    int k, s;
    s = 0;
    for (k = 0; k < 3; k++) s += n;
    s = s + k; //@line
    return s;
}

int indexed(int *p)
{
    int i, t;
    t = 0;
    for (i = 0; i < 4; i++)
        t += p[i]; //@line 3
    return t;
}

int odd(int n)
{
    int i = 9, c = 0;
    for (i = 0; i < n; i++) //@line
        if (i & 1) //@line 4
            c++;
    return c; //@line
}

int again(int n)
{
    int s;
    s = 0;
loop:
    s += n;
    n--;
    if (n > 0) //@line 2
        goto loop;
    return s; //@line
}

int leave(int n)
{
    int s;
    s = 0;
    for (;;) {
        s += n;
        if (s > 10) //@line 3
            break;
    }
    return s; //@line
}

int sign(int v)
{
    if (v < 0) //@line
        return -1;
    else if (v > 0) //@line
        return 1;
    return 0;
}

int pick(int a, int b)
{
    int k;
    k = 0;
    switch (a & 3) {
    case 1:
        while (k < 2) {
            k++;
            total += b;
        }
        break; //@line
    case 0:
        if (b != 25)
            total = 1;
        break; //@line
    default:
        total += 2;
    }
    return total;
}

unsigned acc(unsigned a, unsigned b, unsigned c)
{
    gsum = gsum + a + b;
    gsum = gsum + c; //@line
    gsum = gsum + a; //@line
    return gsum & 7;
}

int main(void)
{
    int arr[4];
    int r;
    arr[0] = 1;
    arr[1] = 2;
    arr[2] = 3;
    arr[3] = 4;
    r = absv(-5);
    r += fib(6);
    r += comb3(1, 2, 3);
    r += counter(2);
    r += indexed(arr);
    r += odd(5);
    r += again(3);
    r += leave(4);
    r += sign(r) + sign(-r) + sign(0);
    r += pick(1, 2) + pick(0, 3) + pick(2, 4);
    r += acc(1, 2, 3);
    total = r;
    return r & 0x7f; //@line
}
