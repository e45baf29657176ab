/* The program of the table of event bodies (bodies.txt): an int, a float
   and a double of file scope and a static, a function whose float and
   double parameters the bodies' conditions read, a label, and a loop that
   calls the function six times; a comment names each line the table
   names (the bodies' go commands go to the braces of the functions too). */
int gval = 7;
float fval = 0.5f;
double dval = 1.25;
static int cnt = 3;

int tally(int v)
{ /*@tallyopen*/
    return v + cnt; /*@tally*/
} /*@tallyend*/

void bump(int k, float fk, double dk)
{ /*@bumpopen*/
    gval = gval + k; /*@bump*/
    fval = fval + fk; /*@fbump*/
    dval = dval + dk; /*@dbump*/
} /*@bumpend*/

int main(void)
{
    int i = 0;
    int r = 0; /*@main0*/
again: r = r + i; /*@again*/
    bump(i, 1.5f, 2.25); /*@call*/
    cnt = tally(i); /*@cbump*/
    i = i + 1; /*@inc*/
    if (i < 6) /*@iflt*/
        goto again;
    return (r + gval + (int)fval + (int)dval + cnt) & 127; /*@mainret*/
}
