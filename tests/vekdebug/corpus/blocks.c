/* Variables of inner blocks, some hiding a local or an argument of the
   function: at every stop vek shows the variable that is in scope there,
   as gdb does; before and after a block the outer one. */
int out;

int f(int n)
{
    int x = 1;
    if (n > 0) {
        int x = 50;
        x = x + n;
        out = x; //@line
    }
    return x; //@line
}

int g(int n)
{
    int s = 0;
    int k;
    for (k = 0; k < 3; k++) {
        int n = k * 10;
        short s2 = (short)(n + 1);
        if (k == 1) {
            char n = 'a';
            s = s + n; //@line
        }
        s = s + n + s2; //@line 2
    }
    return s + n; //@line
}

int main(void)
{
    int r = f(2) + out;
    if (r > 0) {
        int r = g(4);
        out = out + r;
    }
    return r + out;
}
