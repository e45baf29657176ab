/* A function without a prologue: its first statement lies at its start. */
int total;

int seven(void)
{
    int k = 7;
    return k;
}

int main(void)
{
    total = seven();
    total = total + seven();
    return total;
}
