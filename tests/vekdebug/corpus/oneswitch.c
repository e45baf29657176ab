/* Switches of one case, with and without a default: the switch's line has
   one line record, so that a breakpoint there stops once per execution
   and a step stops on it once. (A statement follows each switch: gcc -O0
   jumps from a break into the middle of a closing brace's line that the
   default falls into, and gdb passes that line by.) */
int r;

void f(int c)
{
    switch (c) { //@line 2
    case 0:
        r = 5;
        break;
    default:
        r = 6;
    }
    r = r + 1;
}

void g(int c)
{
    switch (c) { //@line 2
    case 1:
        r = r + 1;
        break;
    }
    r = r * 2;
}

int main(void)
{
    f(0);
    f(3);
    g(1);
    g(2);
    return r;
}
