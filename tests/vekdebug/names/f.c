/* The third file: its own static cnt, and a register variable reg of the
   name getd's has. */
static int cnt = 30;

int getf(int k)
{
    int reg = k + 5;
    cnt = cnt + reg; /*@fcnt*/
    return cnt - reg; /*@fret*/
} /*@fend*/
