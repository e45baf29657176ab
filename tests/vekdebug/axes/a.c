/* The program of the axes table (axes.txt): two files, each with a static
   cnt and a static helper of its own; a comment names each line the table
   stops at or names. */
struct pt {
    int a;
    int b;
    short w[3];
};

int gval = 7;
static int cnt = 111;
struct pt obj = {1, 2, {3, 4, 5}};
struct pt *gp = &obj;
int arr[4] = {10, 20, 30, 40};

int tally(int v);
int bpart(int n);
int sq(int v);
float fmix(float f, int a2, int a3, int a4, int a5, int a6, int a7, float f8, float f9);

static int helper(int v)
{
    cnt = cnt + v; /*@ahelper*/
    return v * 3; /*@ahelper2*/
} /*@ahelperend*/

int many(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10)
{
    int sum = a1 + a9; /*@many*/
    sum = sum + a10 * a8; /*@many2*/
    a10 = a10 - sum; /*@many3*/
    return sum - a2 + a10; /*@manyret*/
}

int work(int rp, struct pt *p)
{
    static int calls = 0;
    int stk[3];
    int slot = rp + 1;
    int *sp = &slot;
    int reg = rp * 2;
    int tally = 5;
    int k = 0;
    calls = calls + 1; /*@work*/
    stk[0] = reg + tally; /*@work2*/
again: k = k + 1; /*@again*/
    stk[k] = reg + k; /*@stk*/
    if (k < 2) /*@iflt*/
        goto again; /*@goto*/
    p->a = p->a + tally; /*@pa*/
    tally = tally + *sp; /*@tallyset*/
    *sp = slot * 2 + tally; /*@spset*/
    gval = gval + stk[2] + rp; /*@gval*/
    arr[2] = arr[2] + k; /*@arr*/
    obj.b = obj.b + reg; /*@objb*/
    reg = helper(reg) + p->a; /*@callhelper*/
    return reg + calls + rp + slot; /*@workret*/
}

int main(void)
{
    int r = 0; /*@main0*/
    r = work(3, &obj); /*@main1*/
    r = r + bpart(2); /*@main2*/
    r = r + work(4, gp); /*@main3*/
    r = r + many(1, 2, 3, 4, 5, 6, 7, 8, 9, 10); /*@main4*/
    r = r + helper(1) + cnt + tally(1); /*@main5*/
    r = r + sq(2) + sq(3); /*@main6*/
    r = r + (int)fmix(1.5f, 2, 3, 4, 5, 6, 7, 2.25f, -0.75f); /*@main7*/
    return r & 127; /*@mainret*/
}
