/* An if without else: its line has code (the compare), and gdb stops on it. */
int g;
int main(void)
{
    int a = g;
    int b = 0;
    if (a == 26)
        b = 1;
    g = a;
    g = g + b;
    return 0;
}
