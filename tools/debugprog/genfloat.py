# The floating part of the programs of gen.py: float and double values
# wherever a value lives (globals, each file's static of one name, static
# locals, locals on the stack and in registers, parameters in registers
# and on the stack, array elements, members of a structure directly and
# through pointers, variables of inner blocks, a local that hides a
# global), the four operators and the compound assignments on them,
# comparisons, conversions between float, double and the integer types,
# and calls that take and return them (a file's static function of one
# name, a global one, and the parameters of the integer program's own
# functions).
#
# The one idea: every choice here is made by a random stream of its own
# (Gen.F), never by the integer program's (Gen.R), so a program number
# keeps the integer program it always had, with the floating statements
# and declarations put in between. The integer statements never read a
# floating variable; floating values reach integers only through the
# file's ftoi, which keeps the conversion in range (C leaves a float
# beyond the int range, an infinity or a NaN converted to int undefined,
# and the host's and the target's instructions give other results).
# Floating arithmetic itself is IEEE on both sides: a value may grow to
# an infinity or become a NaN, and each debugger must show it as it is.
import random

FLOATS = ("float", "double")

# The structure of floating members and the globals every program shares:
# the first file defines the globals, the others declare them.
FSTRUCT = """struct fpt {
    float x;
    double y;
    float v[2];
};
""".split("\n")
FGLOBALS = """float gf = 1.5f;
double gd = -2.75;
float gfa[3] = {0.5f, -1.25f, 3.0f};
double gda[2] = {0.1, 2.5};
struct fpt gfp = {1.0f, -0.5, {2.0f, 0.25f}};
struct fpt *gfpp = &gfp;
""".split("\n")
FEXTERNS = """extern float gf;
extern double gd;
extern float gfa[3];
extern double gda[2];
extern struct fpt gfp;
extern struct fpt *gfpp;
extern double dmix(double a, float b, int k);
""".split("\n")

# The globals' leaves a statement reads and writes, with their types; fsc
# is each file's static of that name.
FGLOBAL = {"gf": "float", "gd": "double", "gfa[0]": "float", "gfa[2]": "float", "gda[1]": "double",
           "gfp.x": "float", "gfp.y": "double", "gfp.v[1]": "float", "gfpp->y": "double", "gfpp->v[0]": "float",
           "fsc": "float"}

# Constants of both types: exact ones, and ones that no binary fraction
# holds (the compiler's conversion of the text is compared too).
CONSTANTS = ["0.5f", "1.25f", "-2.75f", "3.0f", "0.1f", "100.0f", "-7.5f", "1e-3f", "2.0f", "0.3f",
             "0.5", "1.5", "-3.25", "0.1", "1e6", "2.0", "-0.001", "7.0", "1e-7", "0.3"]


def constant(rng, t):
    """A constant of type t."""
    return rng.choice([c for c in CONSTANTS if c.endswith("f") == (t == "float")])


class FloatLayer:
    """The floating declarations and statements of a Gen (which holds F,
    the random stream they are chosen by, the integer scope and TYPES, how
    an unsigned value becomes one of each integer type's values)."""

    def fsetup(self, number):
        self.F = random.Random("floats %d" % number)
        self.fblockvars = 0

    # ---- file-level text

    def ffilestatics(self, number):
        """Each file's static fsc and its static functions ftoi (a floating
        value to an int, kept in range) and ffun (which changes fsc); the
        first file also defines dmix."""
        F = self.F
        self.lines.append("static float fsc = %s;" % constant(F, "float"))
        self.lines += ["",
                       "static int ftoi(double d)",
                       "{",
                       "    if (d != d)",
                       "        return %d;" % F.randint(-9, 9),
                       "    if (d > 30000.0)",
                       "        return 30000;",
                       "    if (d < -30000.0)",
                       "        return -30000;",
                       "    return (int)d;",
                       "}",
                       "",
                       "static float ffun(float a, double b)",
                       "{",
                       "    fsc = fsc * %s + a;" % F.choice(["0.5f", "0.25f", "-0.75f"]),
                       "    return fsc - (float)b * %s;" % constant(F, "float"),
                       "}",
                       ""]
        if number == 0:
            self.lines += ["double dmix(double a, float b, int k)",
                           "{",
                           "    double t = a * %s + b;" % constant(F, "double"),
                           "    t = t - (double)k;",
                           "    return t;",
                           "}",
                           ""]

    # ---- parameters and declarations

    def fparams(self, funcs):
        """Floating parameters for some of the functions, put first or last
        (past eight words of arguments they go on the stack)."""
        F = self.F
        for f in funcs:
            if F.random() < 0.55:
                types = [F.choice(FLOATS) for _ in range(F.randint(1, 2))]
                new = [(t, "%s%d" % ("fv" if t == "float" else "dv", k)) for k, t in enumerate(types)]
                f.params = new + f.params if F.random() < 0.3 else f.params + new

    def fdeclare(self, scope, oneline):
        """The function's floating locals, after its integer ones: scalars
        (one perhaps named like a global it hides), an array, a structure,
        pointers to a local, an element and a member, and a static local.
        None is declared register: our compiler keeps locals in registers
        of its own accord, and gcc -O0 keeps a register double in an SSE
        register that a call overwrites, where its line table still puts
        it (gdb shows what the call left there)."""
        F = self.F
        for k in range(F.randint(0, 1 if oneline else 3)):
            t = F.choice(FLOATS)
            name = "%s%d" % ("fl" if t == "float" else "db", k)
            if k == 0 and F.random() < 0.12:
                name = F.choice(["gf", "gd"])  # hides the global
            self.emit(1, "%s %s = %s;" % (t, name, constant(F, t)))
            self.fvariable(scope, name, t, addressable=True)
        if oneline:
            return
        if F.random() < 0.3:
            self.emit(1, "double da[2] = {%s, %s};" % (constant(F, "double"), constant(F, "double")))
            for i in range(2):
                self.fvariable(scope, "da[%d]" % i, "double", addressable=False)
        if F.random() < 0.3:
            self.emit(1, "struct fpt lz = {%s, %s, {%s, %s}};" % (
                constant(F, "float"), constant(F, "double"), constant(F, "float"), constant(F, "float")))
            for m, t in (("x", "float"), ("y", "double"), ("v[0]", "float")):
                self.fvariable(scope, "lz." + m, t, addressable=False)
            target = F.choice(["&lz", "&gfp"])
        else:
            target = "&gfp"
        if F.random() < 0.4:
            self.emit(1, "struct fpt *pz = %s;" % target)
            for m, t in (("x", "float"), ("y", "double"), ("v[1]", "float")):
                scope["fderefs"].append("pz->" + m)
                scope["ftypes"]["pz->" + m] = t
        if F.random() < 0.4:
            own = [n for n in scope["faddressable"] if scope["ftypes"][n] == "float"]
            target = F.choice(own + ["&gfa[%d]" % F.randint(0, 1)])
            self.emit(1, "float *pq = %s;" % (target if target.startswith("&") else "&" + target))
            derefs = ["*pq"] + (["pq[1]"] if target.startswith("&gfa") else [])
            for d in derefs:
                scope["fderefs"].append(d)
                scope["ftypes"][d] = "float"
        if F.random() < 0.3:
            self.emit(1, "static double dacc = %s;" % constant(F, "double"))
            self.fvariable(scope, "dacc", "double", addressable=False)

    def fvariable(self, scope, name, t, addressable):
        scope["fvars"].append(name)
        scope["ftypes"][name] = t
        if addressable:
            scope["faddressable"].append(name)

    def fblockvar(self, ind, around, inner):
        """Perhaps a floating variable of an inner block (inner: its scope,
        a copy of the one around it)."""
        F = self.F
        if F.random() >= 0.5:
            return
        self.fblockvars += 1
        t = F.choice(FLOATS)
        name = "nf%d" % self.fblockvars
        self.emit(ind, "%s %s = %s;" % (t, name, self.fexpr(around, t)))
        inner["fvars"] = inner["fvars"] + [name]
        inner["ftypes"] = dict(inner["ftypes"], **{name: t})

    # ---- expressions

    def ftargets(self, scope):
        """Every floating place a statement may write, with its type."""
        out = dict(FGLOBAL)
        out.update((n, scope["ftypes"][n]) for n in scope["fvars"] + scope["fderefs"])
        return out

    def foperand(self, scope, t):
        F = self.F
        r = F.random()
        places = self.ftargets(scope)
        ints = [v for v in scope["vars"] if v not in scope.get("unread", ())]
        if r < 0.6:
            return F.choice(sorted(places))
        if r < 0.75 and ints:
            return "(%s)%s" % (t, F.choice(ints))  # an integer converted
        if r < 0.82:
            other = "double" if t == "float" else "float"
            return "(%s)%s" % (t, F.choice(sorted(n for n, x in places.items() if x == other)))
        if r < 0.86:
            return "-" + F.choice(sorted(places))
        return constant(F, F.choice(FLOATS) if F.random() < 0.3 else t)

    def fexpr(self, scope, t, depth=0):
        """A floating expression of about type t (float operands may meet
        double ones), of one to four operands."""
        F = self.F
        if depth > 1 or F.random() < 0.4:
            return self.foperand(scope, t)
        op = F.choice("+-*/")
        return "(%s %s %s)" % (self.fexpr(scope, t, depth + 1), op, self.fexpr(scope, t, depth + 1))

    def fcall(self, scope, t):
        F = self.F
        ints = [v for v in scope["vars"] if v not in scope.get("unread", ())] or ["gw"]
        if F.random() < 0.5:
            return "ffun(%s, %s)" % (self.fexpr(scope, "float", 1), self.fexpr(scope, "double", 1))
        return "dmix(%s, %s, %s)" % (self.fexpr(scope, "double", 1), self.fexpr(scope, "float", 1), F.choice(ints))

    # ---- statements

    def fstatement(self, ind, scope, compound=True):
        """One floating statement; an if only where compound statements are
        made (compound). Returns whether it made an if."""
        F = self.F
        places = self.ftargets(scope)
        target = F.choice(sorted(places))
        t = places[target]
        ints = [v for v in scope["writable"] if v not in scope["pairs"]]
        r = F.random()
        if r < 0.4:
            value = self.fexpr(scope, t)
            while value == target:  # (a statement of no effect, which a compiler may give no code)
                value = self.fexpr(scope, t)
            self.emit(ind, "%s = %s;" % (target, value))
        elif r < 0.52:
            self.emit(ind, "%s %s= %s;" % (target, F.choice("+-*/"), self.fexpr(scope, t)))
        elif r < 0.68:
            # a call's value, the target perhaps read before it; never the
            # fsc that ffun changes: C leaves open whether such a read comes
            # before the call or after it (the two are indeterminately
            # sequenced), and the two compilers choose differently
            value = self.fcall(scope, t)
            if F.random() < 0.4 and not (target == "fsc" and value.startswith("ffun(")):
                value = "%s %s %s" % (target, F.choice("+-*"), value)
            self.emit(ind, "%s = %s;" % (target, value))
        elif r < 0.78 and ints:
            # to an integer, in range
            v = F.choice(ints)
            self.emit(ind, "%s = %s;" % (v, self.TYPES[scope["types"].get(v, "unsigned")].format(
                "(unsigned)ftoi(%s)" % self.fexpr(scope, F.choice(FLOATS)))))
        elif r < 0.84 and ints:
            v = F.choice(ints)
            self.emit(ind, "%s = %s;" % (v, self.TYPES[scope["types"].get(v, "unsigned")].format(
                "(unsigned)(%s %s %s)" % (self.foperand(scope, t), F.choice(["<", ">", "==", "!=", "<=", ">="]),
                                          self.fexpr(scope, t, 1)))))
        elif r < 0.92 and compound:
            self.emit(ind, "if (%s %s %s)" % (F.choice(sorted(places)), F.choice(["<", ">", "<=", ">=", "!="]),
                                              self.fexpr(scope, t, 1)))
            self.emit(ind + 1, "%s = %s;" % (target, self.fexpr(scope, t)))
            return True
        else:
            # a conversion between the two types
            other = "double" if t == "float" else "float"
            source = F.choice(sorted(n for n, x in places.items() if x == other))
            self.emit(ind, "%s = (%s)%s;" % (target, t, source))
        return False
