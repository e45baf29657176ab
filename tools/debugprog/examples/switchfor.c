/* A switch of one case, then a counted loop: every line with code, in
   order, the loop counter current. */
unsigned g;
int main(void)
{
    int k = 0;
    unsigned d = 3;
    switch (g & 3) {
    case 0:
        d = d + 2;
        break;
    }
    for (k = 0; k < 2; k++) {
        g = g + d;
        d = d + 1;
    }
    return (int)g;
}
