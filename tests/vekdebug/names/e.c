/* The second file: main, its static cnt and two, a structure, an array, a
   pointer to the structure and a recursion fact whose local r and
   parameter n stand at each depth with values of their own, and whose
   parameter p points at the structure. */
struct pt {
    int a;
    int b;
    short w[3];
};

static int cnt = 20;
static int two = 200;
struct pt obj = {1, 2, {3, 4, 5}};
struct pt *gp = &obj;
int arr[4] = {40, 41, 42, 43};

int getd(int k);
int getf(int k);

int fact(int n, struct pt *p)
{
    int r = n * 10; /*@factin*/
    if (n > 1)
        r = r + n * fact(n - 1, p); /*@recur*/
    else
        p->a = p->a + r; /*@base*/
    p->b = p->b + n; /*@after*/
    return r; /*@factret*/
} /*@factend*/

int main(void)
{
    int i;
    int s = 0;
    for (i = 0; i < 3; i++) { /*@mainfor*/
        cnt = cnt + 2; /*@ecnt*/
        two = two + 1; /*@etwo*/
        s = s + getd(i) + getf(i); /*@calls*/
        s = s + fact(3, gp); /*@callfact*/
        arr[2] = arr[2] + i; /*@arr*/
        obj.b = obj.b + s; /*@objb*/
        gp->a = gp->a + 1; /*@gpa*/
    }
    return s & 127; /*@mainret*/
}
