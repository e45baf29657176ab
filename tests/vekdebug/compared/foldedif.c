/* An if whose test gcc folds to false ((x && -1) is 0 or 1, and 1 & 0xEC
   is 0): gcc gives its line no code, so gdb never stops there; ours may
   test it and stop. */
int g = 3;
int h;
int main(void)
{
    int a = g;
    if (((a <= 7) && (-1)) & 0xEC) {
        h = 1;
    } else {
        h = 2;
    }
    g = a + h;
    return 0;
}
