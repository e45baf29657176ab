/* A counted loop whose body does not use its counter: k is 1, then 2. */
unsigned g;
int main(void)
{
    int k = 0;
    for (k = 0; k < 3; k++) {
        g = g + 5;
    }
    g = g + k;
    return (int)g;
}
