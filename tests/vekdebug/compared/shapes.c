/* Geometry through a table of operations. */
typedef int (*binop)(int, int);

struct ops {
    const char *name;
    binop apply;
    int (*unary)(int);
};

union value {
    int i;
    short s[2];
    unsigned char b[4];
};

struct tagged {
    int kind;
    union value v;
};

static int add(int a, int b) { return a + b; }
static int mul(int a, int b) { return a * b; }
static int neg(int a) { return -a; }

static int fold(binop f, int *xs, int n, int init)
{
    int acc = init;
    int k;
    for (k = 0; k < n; k++)
        acc = f(acc, xs[k]);
    return acc;
}

static int run(const struct ops *o, int *xs, int n)
{
    /* The fold starts at 1: add gives 1+2+3+4 = 10 and mul gives 1*2*3*4 = 24; neg makes them -10
       and -24, so total is -34 after main's loop. */
    int r = fold(o->apply, xs, n, 1);
    return o->unary(r);
}

/* Only the member chosen by kind is written; with any other kind only byte 2 changes and the other
   bytes keep what they held. */
static void fill(union value *u, int kind)
{
    if (kind == 0)
        u->i = 0x01020304;
    else if (kind == 1) {
        u->s[0] = 7;
        u->s[1] = -2;
    } else
        u->b[2] = 200;
}

int main(void)
{
    struct ops table[2] = { { "add", add, neg }, { "mul", mul, neg } };
    int xs[3] = { 2, 3, 4 };
    struct tagged t;
    union value w;
    int total = 0;
    int j;

    t.kind = 0;
    t.v.i = 0;
    w.i = -1;
    for (j = 0; j < 2; j++)
        total += run(&table[j], xs, 3);
    fill(&t.v, 0);
    fill(&w, 1);
    fill(&t.v, 2);
    /* The last fill just set b[2] to 200, so total is 166 and main returns 166 & 0x7f = 38. */
    total += t.v.b[2];
    return total & 0x7f;
}
