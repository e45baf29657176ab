/* for loops with each clause left out, and the ends of functions: a
   breakpoint on a for line stops before the loop, also where it runs no
   pass (the first call of walk, sum and none runs none); a function that
   returns in both parts of an if, or from inside a loop that has no other
   way out, has its closing brace at the epilogue; an old-style definition
   starts at its brace.
   //@enter walk none oldstyle */
struct node { int v; struct node *next; };
struct node n2 = {3, 0};
struct node n1 = {2, &n2};
int total;

int walk(const char *p)
{
    int n = 0;
    for (; *p; p++) //@line
        n++;
    return n;
}

int sum(struct node *q)
{
    int s = 0;
    for (; q; q = q->next) //@line
        s += q->v;
    return s;
}

int none(int k)
{
    int i = k;
    for (; i < 3;) //@line
        i = i + 2;
    for (i = k; ; i++) {
        total = total + i;
        if (i >= 4)
            break;
    }
    for (;;) {
        if (i < k)
            break;
        i = i - 1;
    }
    for (; ; i++) { //@line
        total = total - i;
        if (i > k)
            break;
    }
    for (i = 0; i < k;)
        i = i + 3;
    for (i = k + 1; ;) {
        i = i * 2;
        if (i > 8)
            break;
    }
    return i;
}

int pick(int a)
{
    if (a > 0)
        return 1;
    else
        return 2;
}

int nested(int a)
{
    if (a > 0) {
        total = total + a;
        if (a > 5)
            return 1;
        else
            return 2;
    } else
        return 3;
}

int climb(int a)
{
    for (;;) {
        if (a > 3)
            return a;
        a = a + 2;
    }
}

int twice(int a)
{
    while (1) {
        a = a * 2;
        if (a > 10)
            return a;
    }
}

int oldstyle(a, b)
    int a;
    int b;
{
    return a * 3 + b;
}

int main(void)
{
    int t = walk("") + walk("abc");
    t = t + sum(0) + sum(&n1);
    t = t + none(5) + none(0);
    t = t + pick(1) + pick(-1) + nested(9) + nested(2) + nested(0);
    t = t + climb(1) + twice(1) + oldstyle(4, 5);
    return t + total; //@line
}
