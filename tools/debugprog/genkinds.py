# The parts of gen.py's programs that hold the other kinds of value C has:
# enumerations (with values no enumerator names too, in switch and if
# tests, as parameters, locals, globals and members), unions (locals,
# globals, a member of a structure, through a pointer, passed by value),
# pointers to functions (parameters, locals, globals, members of a
# structure, called and passed on), pointers to arrays (to a global's and
# a local's rows, parameters) and pointers to pointers; with the line
# shapes where gcc's lines and ours part by rule: a macro that expands to
# several statements on one line, an inner if/else that ends the part of
# an if tested with && or ||, and a recursion whose last statement is the
# recursive call (its callers' closing braces).
#
# As in genfloat.py, every choice is made by a random stream of its own
# (Gen.K), so a program's number keeps the integer program it had. The
# integer statements never read these values; they reach integers through
# statements of this layer, each masked into its target's range.
#
# A union is read only through the member it is used by (the `read`
# unions: a `union word` by its w, or by its bytes, and a `union num` of
# an int and a float of one size, whose bytes read alike in both byte
# orders): the program computes the same on both hosts, whose byte orders
# differ. The `scratch` unions are written through every member and never
# read: the debuggers show all their members, which compare.py's rule
# "union bytes" compares byte by byte.
import random

KTYPES = """enum color { RED, GREEN, BLUE = 5, VIOLET };
enum level { LOW = -2, MID = 100, HIGH = 40000 };

union word {
    unsigned w;
    unsigned short h[2];
    unsigned char b[4];
};

union num {
    int i;
    float f;
};

struct kop {
    int (*op)(int, int);
    enum color tag;
    union word u;
};
""".split("\n")
KGLOBALS = """enum color gcolor = GREEN;
enum level glevel = MID;
union word gscratch;
union num gnum = {3};
int grid[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
int (*grow)[4] = grid;
int *gcell = &grid[1][2];
int **gpp = &gcell;
unsigned *gpu = &gv;

int kadd(int a, int b)
{
    return (int)(((unsigned)a + (unsigned)b) & 4095u) - 2048;
}

int ksub(int a, int b)
{
    return (int)(((unsigned)a - (unsigned)b * 3u) & 4095u) - 2048;
}

struct kop gkops[2] = {{kadd, RED, {7u}}, {ksub, BLUE, {0u}}};
int (*gop)(int, int) = kadd;

int kapply(int (*f)(int, int), int a, int b)
{
    int r = f(a, b);
    return r;
}
""".split("\n")
KEXTERNS = """extern enum color gcolor;
extern enum level glevel;
extern union word gscratch;
extern union num gnum;
extern int grid[3][4];
extern int (*grow)[4];
extern int *gcell;
extern int **gpp;
extern unsigned *gpu;
extern int kadd(int a, int b);
extern int ksub(int a, int b);
extern struct kop gkops[2];
extern int (*gop)(int, int);
extern int kapply(int (*f)(int, int), int a, int b);
""".split("\n")

ENUMS = {"enum color": ["RED", "GREEN", "BLUE", "VIOLET"], "enum level": ["LOW", "MID", "HIGH"]}
# an integer of a range as a value of the enumeration, perhaps one that no
# enumerator names (color: 2, 3 and 4; level: the others)
ENUMVALUE = {"enum color": "(enum color)({} & 7u)", "enum level": "(enum level)((int)({} & 127u) - 2)"}
FUNCTIONS = ["kadd", "ksub", "&kadd", "&ksub"]
# the parameter types of this layer, with where they go in the scope
PARAMS = ["enum color", "enum level", "int (*)(int, int)", "int (*)[4]", "unsigned **", "union word"]


class KindLayer:
    """The declarations and statements of the other kinds of value of a
    Gen (which holds K, the random stream they are chosen by, the integer
    scope and TYPES)."""

    def ksetup(self, number):
        self.K = random.Random("kinds %d" % number)

    # ---- file-level text

    def kfilestatics(self, number):
        """Each file's macros of several statements and its static kwalk, a
        recursion whose last statement calls itself, writing a scratch
        union through a pointer."""
        K = self.K
        self.lines += ["#define KSTEP(v, k) v = v + (k); v = v ^ %du;" % K.randint(1, 9),
                       "#define KPAIR(a, b) a = a + 1u; b = b ^ a;",
                       "",
                       "static void kwalk(int n, union word *pu)",
                       "{",
                       "    pu->h[n & 1] = (unsigned short)(n * %d + 1);" % K.randint(2, 9),
                       "    pu->b[(n + 1) & 3] = (unsigned char)(n + %d);" % K.randint(0, 99),
                       "    if (n > 0)",
                       "        kwalk(n - 1, pu);",
                       "}",
                       ""]

    # ---- parameters and declarations

    def kparams(self, funcs):
        """Parameters of this layer's types for some of the functions, last."""
        K = self.K
        for f in funcs:
            if K.random() < 0.5:
                for k, t in enumerate(K.sample(PARAMS, K.randint(1, 2))):
                    f.params = f.params + [(t, "%s%d" % ({"enum color": "ec", "enum level": "el",
                                                          "int (*)(int, int)": "fp", "int (*)[4]": "rows",
                                                          "unsigned **": "ppu", "union word": "uv"}[t], k))]

    def kparam(self, scope, t, n):
        """Puts a parameter of this layer's types in the scope: whether t is one."""
        if t not in PARAMS:
            return False
        self.kscope(scope)
        if t in ENUMS:
            scope["kenums"][n] = t
        elif t == "int (*)(int, int)":
            scope["kfps"].append(n)
        elif t == "int (*)[4]":
            scope["krows"].append((n, 2))  # (the rows it may reach past the one it points to: 0 to 2)
        elif t == "unsigned **":
            scope["kpps"].append(n)
        else:
            scope["kwords"].append((n, "w"))  # passed by value: read by its w, as the caller made it
        return True

    def kargument(self, scope, t):
        """An argument of one of this layer's types."""
        K = self.K
        self.kscope(scope)
        if t in ENUMS:
            own = [n for n, e in scope["kenums"].items() if e == t]
            if own and K.random() < 0.5:
                return K.choice(own)
            return K.choice(ENUMS[t] + [ENUMVALUE[t].format(self.koperand(scope))])
        if t == "int (*)(int, int)":
            return K.choice(FUNCTIONS + scope["kfps"] + ["gop", "gkops[1].op"])
        if t == "int (*)[4]":
            return K.choice(["grid", "grow", "&grid[0]"])
        if t == "unsigned **":
            # (never one that reaches a local: the callee would write it
            # where the caller may read it beside the call)
            return "&gpu"
        return K.choice([w for w, m in scope["kwords"] if m == "w"] + ["gkops[0].u"])

    def kscope(self, scope):
        for k, v in (("kenums", {}), ("kfps", []), ("krows", []), ("kpps", []), ("kwords", []),
                     ("kscratch", []), ("knums", []), ("kops", [])):
            scope.setdefault(k, v)

    def kdeclare(self, scope, oneline):
        """The function's locals of this layer, after its other ones."""
        K = self.K
        self.kscope(scope)
        if K.random() < 0.5:
            t = K.choice(sorted(ENUMS))
            n = "ce%d" % len(scope["kenums"])
            self.emit(1, "%s %s = %s;" % (t, n, K.choice(ENUMS[t])))
            scope["kenums"][n] = t
        if oneline:
            return
        if K.random() < 0.4:
            self.emit(1, "int (*kfn)(int, int) = %s;" % K.choice(FUNCTIONS))
            scope["kfps"].append("kfn")
        if K.random() < 0.4:
            mode = K.choice(["w", "b"])
            self.emit(1, "union word kuw = {%s};" % ("%du" % K.randint(0, 999) if mode == "w" else "0u"))
            scope["kwords"].append(("kuw", mode))
        if K.random() < 0.4:
            self.emit(1, "union word kus = {%du};" % K.randint(0, 99999))
            self.emit(1, "union word *kpus = &kus;")
            scope["kscratch"] += ["kus", "kpus->"]
        if K.random() < 0.3:
            self.emit(1, "union num kun = {%d};" % K.randint(-99, 99))
            scope["knums"].append("kun")
        if K.random() < 0.3:
            self.emit(1, "struct kop kko = {%s, %s, {%du}};" % (K.choice(FUNCTIONS), K.choice(ENUMS["enum color"]),
                                                               K.randint(0, 99)))
            scope["kops"].append("kko")
            scope["kwords"].append(("kko.u", "w"))
            scope["kfps"].append("kko.op")
            scope["kenums"]["kko.tag"] = "enum color"
        if K.random() < 0.4:
            rows = K.randint(0, 2)
            self.emit(1, "int (*krp)[4] = %s;" % K.choice(["grid" if rows == 0 else "&grid[%d]" % rows,
                                                          "grow + %d" % rows]))
            scope["krows"].append(("krp", 2 - rows))
        if K.random() < 0.3:
            self.emit(1, "unsigned klm[2][3] = {{%d, %d, %d}, {%d, %d, %d}};" % tuple(K.randint(0, 99) for _ in range(6)))
            self.emit(1, "unsigned (*klr)[3] = klm;")
            scope["klocalrows"] = True
        own = [v for v in scope["writable"] if scope["types"].get(v) == "unsigned" and "." not in v]
        if own and K.random() < 0.4:
            self.emit(1, "unsigned *kpw = &%s;" % K.choice(own))
            self.emit(1, "unsigned **kppw = &kpw;")
            scope["kpps"].append("kppw")

    # ---- expressions (of the integer program's values, chosen by K)

    def koperand(self, scope, constant=True):
        K = self.K
        ints = [v for v in scope["vars"] if v not in scope.get("unread", ())]
        if ints and (K.random() < 0.8 or not constant):
            return "(unsigned)" + K.choice(ints)
        if not constant:
            return "(unsigned)" + K.choice(["gcount", "gv", "gtab[1]"])
        return "%du" % K.randint(0, 300)

    def kexpr(self, scope):
        K = self.K
        if K.random() < 0.5:
            return self.koperand(scope)
        return "(%s %s %s)" % (self.koperand(scope), K.choice(["+", "-", "^", "*", "|"]), self.koperand(scope))

    def kcond(self, scope):
        """A test of an integer value, most often true (the part it guards
        runs)."""
        K = self.K
        ints = [v for v in scope["vars"] if v not in scope.get("unread", ())] or ["gv"]
        return "%s %s %d" % (K.choice(ints), K.choice(["!=", "!=", "!=", "<", ">="]), K.randint(0, 60))

    # ---- statements

    def kvalue(self, scope):
        """An unsigned value read from this layer's kinds (none: None)."""
        K = self.K
        reads = []
        for n in scope["kenums"]:
            reads.append("(unsigned)%s" % n)
        for n in scope["kfps"]:
            reads.append("(unsigned)%s(%s, %s)" % (n, TYPESINT.format(self.koperand(scope)), K.randint(-9, 9)))
        for w, mode in scope["kwords"]:
            reads.append("%s.w" % w if mode == "w" else "(unsigned)%s.b[%d]" % (w, K.randint(0, 3)))
        for n in scope["knums"]:
            reads.append("(unsigned)%s.i" % n)
        for n, more in scope["krows"]:
            reads.append("(unsigned)(*%s)[%d]" % (n, K.randint(0, 3)))
            if more:
                reads.append("(unsigned)%s[%d][%s & 3u]" % (n, K.randint(0, more), self.koperand(scope)))
        if scope.get("klocalrows"):
            reads.append("klr[1][%d]" % K.randint(0, 2))
        for n in scope["kpps"]:
            reads.append("**%s" % n)
        reads += ["(unsigned)gcolor", "(unsigned)**gpp", "(unsigned)gkops[%d].op(%d, %d)" % (K.randint(0, 1),
                  K.randint(-50, 50), K.randint(-50, 50)), "(unsigned)kapply(%s, %d, 7)" % (K.choice(FUNCTIONS),
                                                                                        K.randint(-50, 50))]
        return K.choice(reads)

    def kstatement(self, ind, scope, compound=True):
        """One statement of this layer; an if, a switch or a macro line only
        where compound statements are made (compound)."""
        K = self.K
        self.kscope(scope)
        ints = [v for v in scope["writable"] if v not in scope["pairs"]]
        r = K.random()
        if r < 0.22 and ints:
            v = K.choice(ints)
            self.emit(ind, "%s = %s;" % (v, self.TYPES[scope["types"].get(v, "unsigned")].format(
                "(%s + (unsigned)%s)" % (self.kvalue(scope), self.koperand(scope)))))
        elif r < 0.34:
            # an enumeration written
            n = K.choice(sorted(scope["kenums"]) + ["gcolor", "glevel"])
            t = scope["kenums"].get(n, "enum color" if n == "gcolor" else "enum level")
            value = K.choice(ENUMS[t] + [ENUMVALUE[t].format(self.koperand(scope))])
            self.emit(ind, "%s = %s;" % (n, value))
        elif r < 0.42 and compound and ints and scope["kenums"]:
            n = K.choice(sorted(scope["kenums"]))
            self.emit(ind, "switch (%s) {" % n)
            for name in K.sample(ENUMS[scope["kenums"][n]], 2):
                self.emit(ind, "case %s:" % name)
                self.kassign(ind + 1, scope, ints)
                if K.random() < 0.8:
                    self.emit(ind + 1, "break;")
            if K.random() < 0.6:
                self.emit(ind, "default:")
                self.kassign(ind + 1, scope, ints)
            self.emit(ind, "}")
            self.compound = True
        elif r < 0.48 and compound and ints:
            # an inner if/else ends the part of an if tested with &&
            n = K.choice(sorted(scope["kenums"]) + ["gcolor"])
            t = scope["kenums"].get(n, "enum color")
            self.emit(ind, "if (%s && (%s & 1u)) {" % (self.kcond(scope), self.koperand(scope, constant=False)))
            self.emit(ind + 1, "if (%s %s %s)" % (n, K.choice(["==", "!="]), K.choice(ENUMS[t])))
            self.kassign(ind + 2, scope, ints)
            if K.random() < 0.7:
                self.emit(ind + 1, "else")
                self.kassign(ind + 2, scope, ints)
            self.emit(ind, "} else {")
            self.kassign(ind + 1, scope, ints)
            self.emit(ind, "}")
            self.compound = True
        elif r < 0.56 and compound:
            # a macro of several statements on one line, with a ';' after it or not
            own = [v for v in ints if scope["types"].get(v, "unsigned") == "unsigned"]
            if len(own) >= 2 and K.random() < 0.5:
                a, b = K.sample(own, 2)
                self.emit(ind, "KPAIR(%s, %s)%s" % (a, b, K.choice(["", ";"])))
            elif own:
                self.emit(ind, "KSTEP(%s, %s)%s" % (K.choice(own), self.koperand(scope), K.choice(["", ";"])))
            else:
                self.emit(ind, "KSTEP(gcount, %du)" % K.randint(0, 9))
        elif r < 0.64:
            # a union written
            targets = [(w, m) for w, m in scope["kwords"] if not w.startswith("uv")] + \
                [(s, "scratch") for s in scope["kscratch"]] + [("gscratch", "scratch")]
            w, mode = K.choice(targets)
            dot = "" if w.endswith("->") else "."
            member = K.choice(["w", "h[%d]" % K.randint(0, 1), "b[%d]" % K.randint(0, 3)]) if mode == "scratch" \
                else "w" if mode == "w" else "b[%d]" % K.randint(0, 3)
            cast = {"w": "", "h": "(unsigned short)", "b": "(unsigned char)"}[member[0]]
            self.emit(ind, "%s%s%s = %s(%s);" % (w, dot, member, cast, self.kexpr(scope)))
        elif r < 0.68:
            n = K.choice(scope["knums"] + ["gnum"])
            if K.random() < 0.5 or not scope.get("fvars"):
                self.emit(ind, "%s.i = %s;" % (n, TYPESINT.format(self.koperand(scope))))
            else:
                self.emit(ind, "%s.f = (float)%s;" % (n, K.choice(scope["fvars"])))
        elif r < 0.76:
            # a pointer to a function changed, or a member of one
            targets = [f for f in scope["kfps"] if f.startswith(("kfn", "kko."))] + ["gop", "gkops[%d].op" % K.randint(0, 1)]
            self.emit(ind, "%s = %s;" % (K.choice(targets), K.choice(FUNCTIONS + ["gop"])))
        elif r < 0.84:
            # through a pointer to an array, or to a pointer
            places = ["(*grow)[%s & 3u]" % self.koperand(scope), "**gpp"]
            for n, more in scope["krows"]:
                places.append("(*%s)[%d]" % (n, K.randint(0, 3)))
                if more:
                    places.append("%s[%d][%s & 3u]" % (n, K.randint(0, more), self.koperand(scope)))
            for n in scope["kpps"]:
                places.append("**%s" % n)
            if scope.get("klocalrows"):
                places.append("(*klr)[%d]" % K.randint(0, 2))
            target = K.choice(places)
            unsigned = target.startswith(("**kppw", "**ppu", "(*klr)"))
            value = "(%s ^ %s)" % (self.kvalue(scope), self.koperand(scope))
            self.emit(ind, "%s = %s;" % (target, value if unsigned else TYPESINT.format(value)))
        elif r < 0.88:
            self.emit(ind, "gcell = &grid[%s & 1u][%d];" % (self.koperand(scope), K.randint(0, 3)))
        elif r < 0.92 and compound:
            self.emit(ind, "kwalk(%d, %s);" % (K.randint(0, 3), K.choice(["&gscratch"] + ["&" + s for s in scope["kscratch"]
                                                                                       if not s.endswith("->")])))
        elif scope["kops"]:
            self.emit(ind, "kko.tag = %s;" % K.choice(ENUMS["enum color"]))
        else:
            self.emit(ind, "gkops[%d].tag = %s;" % (K.randint(0, 1), K.choice(ENUMS["enum color"])))

    def kassign(self, ind, scope, ints):
        v = self.K.choice(ints)
        self.emit(ind, "%s = %s;" % (v, self.TYPES[scope["types"].get(v, "unsigned")].format(
            "(%s + (unsigned)%s)" % (self.kvalue(scope), self.koperand(scope)))))


TYPESINT = "(int)({} & 2047) - 1024"
