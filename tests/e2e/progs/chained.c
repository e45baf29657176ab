/* Assignments whose value is used while the place they store to is reached
   through a call (an element with a called index, a pointer or a member a
   call returns): chains of targets, the value returned, tested, passed;
   a bit-field stored in such a chain; structures assigned to such places,
   from a call's result and in chains, and the member of an assignment's,
   a conditional's and a comma's structure value. */
#include "e2e.h"

struct rec { int x, y, z; };
struct many { int a, b, c, d, e; };
struct bits { int pad; unsigned u; unsigned lo : 3; unsigned f9 : 9; };
struct holder { int tag; struct rec r; };

int gi, gfa[4], i0 = 7;
short gsh[4];
signed char gsc[4];
double gd[8];
float gf[4];
struct bits bq[4];
struct rec sa[6], gs1 = {1, 2, 3}, gs2, gs3 = {7, 8, 9};
struct many ma[4], gm = {10, 20, 30, 40, 50};
struct holder ha[3];
int calls;

static int ix(int k) { calls++; return k; }
static int *pi(int k) { calls++; return &gfa[k]; }
static struct bits *pb(int k) { calls++; return &bq[k]; }
static struct rec *ps(int k) { calls++; return &sa[k]; }
static struct holder *ph(int k) { calls++; return &ha[k]; }
static struct rec mk(int v) { struct rec r; r.x = v; r.y = v * 2; r.z = v * 3; return r; }
static struct many mkmany(int v) { struct many m; m.a = v; m.b = v + 1; m.c = v + 2; m.d = v + 3; m.e = v + 4; return m; }
static int take(int v) { return v * 10; }
static double taked(double v) { return v + 0.25; }
static int sumrec(struct rec r) { return r.x + r.y * 10 + r.z * 100; }

/* the value of an assignment to a place a call gives: a chain, a return,
   a condition, an argument */
static int chained(void) { gi = gfa[ix(1)] = i0; return gi; }
static double chaind(void) { gd[7] = (gd[ix(6)] = 1.5f); return gd[7]; }
static int retval(void) { return gfa[ix(2)] = 9; }
static double retd(void) { return gd[ix(3)] = 2.5f; }
static int tested(void) { if (gd[ix(4)] = 0.5) return 1; return 2; }
static int passed(void) { return take(gsh[ix(1)] = 300) + (int)taked(gd[ix(5)] = 4.0f); }

static void scalars(void)
{
    calls = 0;
    CHECK(chained() == 7 && gi == 7 && gfa[1] == 7);
    CHECK(chaind() == 1.5 && gd[6] == 1.5);
    CHECK(retval() == 9 && gfa[2] == 9);
    CHECK(retd() == 2.5 && gd[3] == 2.5);
    CHECK(tested() == 1 && gd[4] == 0.5);
    CHECK(passed() == 3004 && gsh[1] == 300 && gd[5] == 4.0);
    /* all-integer chains of three called places */
    gi = gsc[ix(2)] = gsh[ix(3)] = *pi(3) = 300;
    CHECK(gi == 44 && gsc[2] == 44 && gsh[3] == 300 && gfa[3] == 300);
    gf[ix(1)] = gsh[ix(2)] = *pi(0) = 70000;
    CHECK(gf[1] == 4464.0f && gsh[2] == 4464 && gfa[0] == 70000);
    CHECK(calls == 13);
}

/* a constant stored to a bit-field inside a chain whose first order of
   evaluation does not fit: the second stores the constant written */
static void bitfields(void)
{
    bq[3].lo = 6;
    bq[3].f9 = 300;
    bq[2].u = 5;
    pb(2)->u += pb(3)->f9 = 0;
    CHECK(bq[3].f9 == 0 && bq[3].lo == 6 && bq[2].u == 5);
    bq[3].f9 = 300;
    gfa[1] = 0;
    gfa[ix(1)] = pb(2)->u += pb(3)->f9 = 5;
    CHECK(bq[3].f9 == 5 && bq[2].u == 10 && gfa[1] == 10);
}

static struct rec retrec(void) { return sa[ix(4)] = gs3; }

static void structures(void)
{
    struct rec l;
    sa[ix(1)] = mk(3);
    CHECK(sa[1].x == 3 && sa[1].y == 6 && sa[1].z == 9);
    sa[ix(2)] = sa[ix(3)] = gs1;
    CHECK(sa[2].x == 1 && sa[2].z == 3 && sa[3].y == 2);
    CHECK((gs2 = gs1).y == 2 && gs2.z == 3);
    CHECK((i0 ? gs3 : gs1).y == 8 && (gi, gs1).z == 3);
    /* the first member, at the value's own address */
    CHECK((gs2 = gs3).x == 7 && gs2.x == 7 && (l = mk(6)).x == 6 && l.z == 18);
    CHECK((sa[ix(4)] = mk(8)).x == 8 && sa[4].x == 8 && (gs2 = mk(9)).x == 9 && gs2.y == 18);
    CHECK((i0 ? gs3 : gs1).x == 7 && (gi, mk(2)).x == 2 && (i0 ? mk(5) : gs1).x == 5);
    CHECK((sa[ix(5)] = mk(4)).z == 12 && sa[5].x == 4);
    CHECK(sumrec(sa[ix(0)] = gs3) == 987 && sa[0].y == 8);
    CHECK(retrec().x == 7 && sa[4].z == 9);
    *ps(1) = ph(2)->r = sa[ix(3)] = mk(5);
    CHECK(sa[1].y == 10 && ha[2].r.z == 15 && sa[3].x == 5);
    l = *ps(2) = gs3;
    CHECK(l.x == 7 && sa[2].z == 9);
    ma[ix(1)] = mkmany(6);
    ma[ix(2)] = ma[ix(3)] = gm;
    CHECK(ma[1].e == 10 && ma[2].a == 10 && ma[2].e == 50 && ma[3].c == 30);
}

int main(void)
{
    scalars();
    bitfields();
    structures();
    return result;
}
