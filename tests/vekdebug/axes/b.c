/* The second file of the axes program: a static cnt and a static helper
   of the names a.c has, and the global function that work's local tally
   is named like, and fmix, whose float arguments come as doubles: f in a
   register pair, f8 and f9 on the stack. */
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

float fmix(float f, int a2, int a3, int a4, int a5, int a6, int a7, float f8, float f9)
{
    float r = f * a2 + f8; /*@fmix*/
    return r - f9 + (float)(a3 + a4 + a5 + a6 + a7);
}
