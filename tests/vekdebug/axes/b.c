/* The second file of the axes program: a static cnt and a static helper
   of the names a.c has, and the global function that work's local tally
   is named like. */
static int cnt = 222;

static int helper(int v)
{
    cnt = cnt - v - 1; /*@bhelper*/
    return v + 100; /*@bhelper2*/
} /*@bhelperend*/

int tally(int v)
{
    return v + cnt; /*@tally*/
} /*@tallyend*/

int sq(int v) { return v * v; } /*@sq*/

int bpart(int n)
{
    int i;
    int acc = 0;
    for (i = 0; i < n; i++) /*@bfor*/
        acc = acc + helper(i); /*@bloop*/
    acc = acc + tally(n); /*@btally*/
    return acc + cnt; /*@bret*/
}
