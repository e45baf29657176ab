/* A loop of goto: each statement keeps its own line. */
int g;
int main(void)
{
    int a = g;
    int k = 0;
again:
    a = a + 1;
    if (a == 26)
        goto done;
    k++;
    if (k < 2)
        goto again;
done:
    g = g + k;
    return 0;
}
