/* A switch whose cases the compiler lays out after the one that falls out
   of the dispatch: the break of the last case laid out keeps a jump of its
   own, so that its line has code (a breakpoint, a step's stop), as on the
   host.
   //@enter pick */
unsigned g, h;

int pick(int a)
{
    if (a > 4) {
        g = 1;
    } else {
        switch (a & 3) {
        case 3:
            g = 2;
            break;
        case 2:
            h = h + 121;
            break;
        default:
            g = 5;
        }
    }
    g = g + h; //@line
    return g;
}

int main(void)
{
    int k;
    int s = 0;
    for (k = 0; k < 6; k++)
        s = s + pick(k);
    return s % 100;
}
