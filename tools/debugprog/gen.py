#!/usr/bin/env python3
# Random dialect C programs for stepping through every line with two
# debuggers (compare.py), of one to three files, each with a static and a
# static function of one name (scnt, sfun), with data reached through
# pointers (to a local or parameter, a global's element, the file's
# static) and for loops with each clause left out: recursion, functions
# with more live values than there are volatile registers, if/else
# chains, loops with break and
# continue, goto, switch (one case, with and without default, or more),
# structures passed by pointer, arrays, char, short and unsigned
# arithmetic, static locals, variables of inner blocks (some hiding a local
# or an argument of the same name), void functions that return early from
# an if, calls of 1 to 11 arguments (past eight on the stack), prototypes
# before the definitions (static and extern; the definitions then in any
# order), functions written on one line, locals that hide a global,
# calls through function pointers, structures returned by value, and
# assignments whose target is read before a later call of the same
# expression (`x = x * 2u + f(..)`, `s = s + f(a) + f(b)`,
# `d = f(a) - d + f(b)`: the target is a local, which no callee writes);
# and float and double values wherever a value lives, with their
# arithmetic, conversions and calls (genfloat.py, by a random stream of
# its own); and enumerations, unions, pointers to functions, to arrays
# and to pointers wherever a value lives, with a macro of several
# statements on one line, an inner if/else under an if tested with &&,
# and a recursion that ends in its call (genkinds.py, by a stream of its
# own too).
#
# Every statement is on a line of its own, every local is declared at the
# top of its block with a value, and every value fits both hosts' types:
# arithmetic is done in unsigned (operands cast), and what goes back into a
# signed or narrow variable is masked into its range first. Loops and
# recursion are bounded by counters that only their own statements write.
#
# Usage: gen.py NUMBER DIR (the files prog.c, and part1.c and part2.c when
# the program has them, written to DIR)
import os
import random
import sys

from genfloat import FEXTERNS, FGLOBALS, FSTRUCT, FloatLayer
from genkinds import KEXTERNS, KGLOBALS, KTYPES, KindLayer

# type, how an unsigned value becomes one of its values
TYPES = {
    "int": "(int)({} & 2047) - 1024",
    "unsigned": "{}",
    "short": "(short)((int)({} & 16383) - 8192)",
    "unsigned short": "(unsigned short)({} & 65535)",
    "char": "(char)((int)({} & 127) - 64)",
    "unsigned char": "(unsigned char)({} & 255)",
}


OPS = {
    "+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b, "^": lambda a, b: a ^ b,
    "&": lambda a, b: a & b, "|": lambda a, b: a | b, ">>": lambda a, b: a >> b, "<<": lambda a, b: a << b,
    "/": lambda a, b: a // b, "%": lambda a, b: a % b,
}

# the values an operand `(unsigned)v` takes, by v's type
RANGES = {
    "unsigned char": (0, 255), "unsigned short": (0, 65535),
    "char": (-128, 127), "short": (-32768, 32767), "int": (-2 ** 31, 2 ** 31 - 1),
}


class Operands(dict):
    """Random values of an expression's operands, each in its type's range."""

    def __init__(self, types, rng):
        super().__init__()
        self.types, self.rng = types, rng

    def __missing__(self, text):
        name = text[len("(unsigned)"):] if text.startswith("(unsigned)") else text
        lo, hi = RANGES.get(self.types.get(name), (0, 0xFFFFFFFF))
        self[text] = self.rng.randint(lo, hi) & 0xFFFFFFFF
        return self[text]


# The structures and the globals every program shares: the first file
# defines the globals, the others declare them.
STRUCTS = """struct rec {
    int a;
    short b;
    unsigned char c;
    unsigned v[3];
};

struct pair {
    int lo;
    unsigned hi;
    short w[2];
    unsigned z[2];
};
""".split("\n")
GLOBALS = """unsigned gcount;
int gtab[4] = {3, 1, 4, 1};
struct rec grec;
struct rec *gptr;
static short gshort = -7;
unsigned gv = 9;
int gw = -4;
""".split("\n")
EXTERNS = """extern unsigned gcount;
extern int gtab[4];
extern struct rec grec;
extern struct rec *gptr;
extern unsigned gv;
extern int gw;
""".split("\n")

# The files of a program: the first holds main.
FILES = ["prog.c", "part1.c", "part2.c"]

# The globals a local may hide, with their types.
HIDEABLE = {"gv": "unsigned", "gw": "int"}

# The members of a struct pair, with their types.
PAIR = [("lo", "int"), ("hi", "unsigned"), ("w[1]", "short"), ("z[0]", "unsigned")]


class Func:
    def __init__(self, name, params, level):
        self.name, self.params, self.level = name, params, level  # params: [(type, name)]
        self.recursive = False
        self.void = False
        self.pair = False     # returns a struct pair
        self.static = False
        self.oneline = False  # the whole definition on one line

    def rettype(self):
        return "int" if self.name == "main" else "void" if self.void else "struct pair" if self.pair else "unsigned"

    def declarator(self, names=True):
        params = ", ".join(t if not names else t.replace("(*)", "(*%s)" % n) if "(*)" in t else
                           "%s%s%s" % (t, "" if t.endswith("*") else " ", n) for t, n in self.params) or "void"
        return "%s%s %s(%s)" % ("static " if self.static else "", self.rettype(), self.name, params)


class Gen(FloatLayer, KindLayer):
    TYPES = TYPES

    def __init__(self, number):
        self.R = random.Random(number)
        self.fsetup(number)
        self.ksetup(number)
        self.labels = 0
        self.blockvars = 0
        self.compound = False  # the last statement made is an if, a loop or a switch
        self.oneline = False   # making a function written on one line: simple statements only
        self.lines = []

    def emit(self, ind, text):
        self.lines.append("    " * ind + text)

    # ---- expressions (unsigned)
    def operand(self, scope):
        R = self.R
        r = R.random()
        if r < 0.6 and scope["vars"]:
            return "(unsigned)" + R.choice(scope["vars"])
        if r < 0.7 and scope["arrays"]:
            a, n = R.choice(scope["arrays"])
            return "(unsigned)%s[%s & %d]" % (a, R.choice(scope["vars"]) if scope["vars"] else "0", n - 1)
        if r < 0.8 and scope["ptrs"]:
            p = R.choice(scope["ptrs"])
            return "(unsigned)%s->%s" % (p, R.choice(["a", "b", "c", "v[1]"]))
        if r < 0.84 and scope["derefs"]:
            return "(unsigned)" + R.choice(scope["derefs"])
        if r < 0.89:
            return "(unsigned)" + R.choice([g for g in ["gcount", "gtab[2]", "grec.a", "grec.c", "gv", "gw", "scnt"]
                                            if g not in scope.get("unread", ())])
        return "%du" % R.randint(0, 300)

    # An operand that is no constant: gcc -O0 folds a test of a constant
    # (`x && (180u & 1)`, `switch (277u & 3)`) and leaves its line without
    # code, where our compiler keeps the test of x.
    def variable(self, scope):
        while True:
            o = self.operand(scope)
            if not o[0].isdigit():
                return o

    def expr(self, scope, depth=0):
        return self.exprvalue(scope, depth)[0]

    # An expression's text and a function that computes its value from the
    # values of its operands (env: operand text -> value).
    def exprvalue(self, scope, depth=0):
        R = self.R
        if depth > 1 or R.random() < 0.35:
            o = self.operand(scope)
            if o[0].isdigit():
                k = int(o[:-1])
                return o, lambda env: k
            return o, lambda env: env[o]
        op = R.choice(["+", "-", "*", "^", "&", "|", ">>", "<<", "/", "%"])
        (a, fa), (b, fb) = self.exprvalue(scope, depth + 1), self.exprvalue(scope, depth + 1)
        gb = fb
        if op in (">>", "<<"):
            b = "(%s & 7)" % b
            gb = lambda env: fb(env) & 7
        elif op in ("/", "%"):
            b = "(%s | 1)" % b
            gb = lambda env: fb(env) | 1
        f = OPS[op]
        return "(%s %s %s)" % (a, op, b), lambda env: f(fa(env), gb(env)) & 0xFFFFFFFF

    # A value for `target = e;` that is not the target's own: gcc -O0 folds
    # an identity (`x | (x & y)`, `(unsigned)c & 255u` of an unsigned char)
    # and leaves the line without code, where our compiler keeps the
    # computation. Tried on values of the operands in their types' ranges.
    def rhs(self, scope, target, t):
        e, f = self.exprvalue(scope)
        leaf = "(unsigned)" + target
        mask = {"unsigned": 0xFFFFFFFF, "unsigned char": 0xFF, "unsigned short": 0xFFFF}.get(t)
        while e == leaf or (mask and self.identity(scope, f, leaf, mask)):
            e, f = self.exprvalue(scope)
        return e

    def identity(self, scope, f, leaf, mask):
        for trial in range(24):
            env = Operands(scope["types"], random.Random(trial))
            try:
                if f(env) & mask != env[leaf] & mask:
                    return False
            except ZeroDivisionError:
                return False
        return True

    # simple: no && or ||: before a lone break, continue or goto, gcc -O0
    # jumps from the first operand straight to where that statement goes,
    # past the statement's own jump, and gdb passes its line by.
    def cond(self, scope, simple=False):
        R = self.R
        a = R.choice(scope["vars"])
        others = [v for v in scope["vars"] if v != a]
        b = R.choice(others) if others and R.random() < 0.5 else str(R.randint(1, 60))
        c = "%s %s %s" % (a, R.choice(["<", ">", "==", "!=", "<=", ">="]), b)
        if R.random() < 0.2 and not simple:
            c = "(%s) %s (%s & 1)" % (c, R.choice(["&&", "||"]), self.variable(scope))
        return c

    def assign(self, ind, scope, target=None):
        R = self.R
        v = target or R.choice(scope["writable"])
        t = scope["types"].get(v, "unsigned")
        self.emit(ind, "%s = %s;" % (v, TYPES[t].format(self.rhs(scope, v, t))))

    # ---- statements
    def arguments(self, scope, f):
        R = self.R
        args = []
        for t, n in f.params:
            if t == "struct rec *":
                args.append(R.choice(scope["ptrs"] + ["&grec"]))
            elif n == "depth":
                args.append(R.choice(["1", "2"]) if not scope.get("depth") else "depth - 1")
            elif t in ("float", "double"):
                args.append(self.fexpr(scope, t, 1))
            elif t not in TYPES:
                args.append(self.kargument(scope, t))
            else:
                args.append(TYPES[t].format(self.operand(scope)))
        return ", ".join(args)

    # A call of f as an expression: by its name or through the function
    # pointer the scope holds for it.
    def callexpr(self, scope, f):
        R = self.R
        name = f.name
        fp = scope["fps"].get(f.name)
        if fp and R.random() < 0.7:
            name = R.choice([fp, "(*%s)" % fp])
        return "%s(%s)" % (name, self.arguments(scope, f))

    def call(self, ind, scope, f):
        R = self.R
        text = self.callexpr(scope, f)
        locals_ = [v for v in scope["writable"] if v not in scope["pairs"]]
        if f.pair:
            r = R.random()
            if scope["pairs"] and r < 0.6:
                self.emit(ind, "%s = %s;" % (R.choice(scope["pairs"]), text))
            elif locals_ and r < 0.9:
                v = R.choice(locals_)
                t = scope["types"].get(v, "unsigned")
                m = R.choice(PAIR)[0]
                if R.random() < 0.5:
                    self.emit(ind, "%s = %s;" % (v, TYPES[t].format("(unsigned)%s.%s" % (text, m))))
                else:
                    self.emit(ind, "%s = %s;" % (v, TYPES[t].format("((unsigned)%s + (unsigned)%s.%s)" % (v, text, m))))
            else:
                self.emit(ind, text + ";")
            return
        if R.random() < 0.8 and locals_ and not f.void:
            v = R.choice(locals_)
            t = scope["types"].get(v, "unsigned")
            r = R.random()
            # the target read before a later call of the expression
            if r < 0.15:
                value = "(unsigned)%s %s (unsigned)%s" % (v, R.choice(["+", "-", "*", "^", "|", "&"]), text)
            elif r < 0.22:
                value = "(unsigned)%s * 2u + (unsigned)%s" % (v, text)
            elif r < 0.3 and scope["calls"] > 0:
                scope["calls"] -= 1
                value = "(unsigned)%s + (unsigned)%s + (unsigned)%s" % (v, text, self.callexpr(scope, f))
            elif r < 0.36 and scope["calls"] > 0:
                scope["calls"] -= 1
                value = "(unsigned)%s - (unsigned)%s + (unsigned)%s" % (text, v, self.callexpr(scope, f))
            else:
                value = "(unsigned)" + text
            if " " in value:
                value = "(%s)" % value
            self.emit(ind, "%s = %s;" % (v, TYPES[t].format(value)))
        else:
            self.emit(ind, text + ";")

    # closed: the block does not end in an if, a loop or a switch. gcc -O0
    # gives the jump that leaves such a statement at the end of the part of
    # an `if` tested with && or || the line of that statement, and where the
    # inner `break` of a switch ends a case before its own `break`, gdb
    # passes that `break`'s line by: a step there says nothing of `vek`.
    def block(self, ind, scope, n, depth, closed=False):
        for _ in range(n):
            if self.F.random() < 0.35:
                self.fstatement(ind, scope, compound=depth < 2 and not self.oneline)
            if self.K.random() < 0.25:
                self.kstatement(ind, scope, compound=depth < 2 and not self.oneline)
            self.statement(ind, scope, depth)
        if closed and self.compound:
            self.emit(ind, "gcount = gcount + 1;")
        self.compound = False

    # The variables of a block, declared at its top with a value (the
    # values of the scope around it: an initializer sees the variable it
    # initializes, not the one it hides). Some hide a local or an argument
    # of an outer scope, perhaps with another type. The scope of the
    # block's statements, a copy when it declares any.
    def declare(self, ind, scope):
        R = self.R
        if R.random() >= 0.3:
            return scope
        names = []
        for _ in range(R.randint(1, 2)):
            hideable = [v for v in scope["writable"] if v not in names and "." not in v]
            if R.random() < 0.1 and not self.oneline:
                names.append(R.choice([g for g in HIDEABLE if g not in names]))
            elif hideable and R.random() < 0.6:
                names.append(R.choice(hideable))
            else:
                self.blockvars += 1
                names.append("n%d" % self.blockvars)
        # an initializer reads none of the names being declared: in its own
        # initializer a name is already the new, unset variable (the
        # globals a block hides too)
        around = dict(scope, vars=[v for v in scope["vars"] if v not in names], unread=names)
        inner = dict(scope, vars=list(scope["vars"]), writable=list(scope["writable"]), types=dict(scope["types"]),
                     own=True)
        for n in names:
            t = R.choice(list(TYPES))
            self.emit(ind, "%s %s = %s;" % (t, n, TYPES[t].format(self.expr(around))))
            for key in ("vars", "writable"):
                if n not in inner[key]:
                    inner[key].append(n)
            inner["types"][n] = t
        self.fblockvar(ind, around, inner)
        return inner

    # A block of statements that may declare variables of its own; the
    # calls it made count for the scope around it. Not a part of an if
    # tested with && or || (closed): gcc -O0 gives the jump out of a block
    # with variables of its own there the line of the if, where gdb stops.
    def scopedblock(self, ind, scope, n, depth, closed=False):
        inner = scope if closed else self.declare(ind, scope)
        self.block(ind, inner, n, depth, closed)
        scope["calls"] = inner["calls"]

    def statement(self, ind, scope, depth):
        R = self.R
        self.compound = False
        r = R.random()
        if self.oneline:
            r = R.uniform(0.40, 1.0)  # no compound statement
        callees = scope["callees"]
        if depth < 2 and r < 0.10:
            c = self.cond(scope)
            self.emit(ind, "if (%s) {" % c)
            self.scopedblock(ind + 1, scope, R.randint(1, 2), depth + 1, closed="&" in c or "|" in c)
            for _ in range(R.randint(0, 2)):
                c = self.cond(scope)
                self.emit(ind, "} else if (%s) {" % c)
                self.scopedblock(ind + 1, scope, R.randint(1, 2), depth + 1, closed="&" in c or "|" in c)
            if R.random() < 0.5:
                self.emit(ind, "} else {")
                self.scopedblock(ind + 1, scope, R.randint(1, 2), depth + 1)
            self.emit(ind, "}")
            self.compound = True
        elif depth < 2 and scope["void"] and not scope.get("own") and r < 0.14:
            # a return without a value from a void function (no && or ||
            # in the test, as before a lone break); not inside a block with
            # variables of its own: gcc -O0 makes it a jump to a nop under
            # the return's line at the function's end, outside the block's
            # range, where gdb sees the function's variables of those names
            self.emit(ind, "if (%s)" % self.cond(scope, simple=True))
            self.emit(ind + 1, "return;")
            self.compound = True
        elif depth < 2 and r < 0.16:
            self.emit(ind, "if (%s)" % self.cond(scope))
            self.assign(ind + 1, scope)
            self.compound = True
        elif depth < 2 and r < 0.24 and scope["counters"]:
            k = scope["counters"].pop()
            n = R.randint(2, 3)
            # each clause may be left out: the initialization goes before
            # the loop, the test into an if that breaks at the top of the
            # body, the increment to the body's first statement after its
            # declarations (where a continue cannot pass it by)
            init, test, step = R.random() < 0.6, R.random() < 0.6, R.random() < 0.6
            if not init:
                self.emit(ind, "%s = 0;" % k)
            self.emit(ind, "for (%s; %s; %s) {" % ("%s = 0" % k if init else "", "%s < %d" % (k, n) if test else "",
                                                   "%s++" % k if step else ""))
            # no variables of the body's own in a loop with neither test nor
            # increment: gcc -O0 gives its jump back the for's line there,
            # a line with no code of the loop's own to stop at
            inner = dict(scope, inloop=True, calls=scope["calls"] if R.random() < 0.5 else 0)
            if test or step:
                inner = self.declare(ind + 1, inner)
            if not test:
                self.emit(ind + 1, "if (%s >= %d)" % (k, n))
                self.emit(ind + 2, "break;")
            if not step:
                self.emit(ind + 1, "%s++;" % k)
            self.block(ind + 1, inner, R.randint(1, 3), depth + 1)
            if R.random() < 0.5:
                self.emit(ind + 1, "if (%s)" % self.cond(scope, simple=True))
                self.emit(ind + 2, R.choice(["break;", "continue;"]))
            self.assign(ind + 1, scope)
            self.emit(ind, "}")
            self.emit(ind, "gcount = gcount + %s;" % k)  # the counter after its loop
        elif depth < 2 and r < 0.29 and scope["counters"]:
            k = scope["counters"].pop()
            self.emit(ind, "%s = 0;" % k)
            self.emit(ind, "while (%s < %d) {" % (k, R.randint(2, 3)))
            inner = self.declare(ind + 1, dict(scope, inloop=True, calls=0))
            self.emit(ind + 1, "%s++;" % k)
            self.block(ind + 1, inner, R.randint(1, 2), depth + 1)
            self.emit(ind + 1, "if (%s)" % self.cond(scope, simple=True))
            self.emit(ind + 2, "continue;")
            self.assign(ind + 1, scope)
            self.emit(ind, "}")
            self.compound = True
        elif depth == 0 and r < 0.34 and scope["counters"]:
            # a goto loop at the function's level only: where a goto leaves a
            # nested block for a label in it, gdb's step passes the label's
            # line by (gcc -O0 jumps into the middle of that line)
            k = scope["counters"].pop()
            self.labels += 1
            again, out = "again%d" % self.labels, "done%d" % self.labels
            self.emit(ind, "%s = 0;" % k)
            # each label on its statement's line: gcc -O0 gives a label of its
            # own line a nop, where gdb stops and our compiler has no code
            self.assign(ind, scope)
            self.lines[-1] = "%s: %s" % (again, self.lines[-1].lstrip())
            self.emit(ind, "if (%s)" % self.cond(scope, simple=True))
            self.emit(ind + 1, "goto %s;" % out)
            self.emit(ind, "%s++;" % k)
            self.emit(ind, "if (%s < %d)" % (k, R.randint(2, 3)))
            self.emit(ind + 1, "goto %s;" % again)
            self.emit(0, "%s: gcount = gcount + %s;" % (out, k))
        elif depth < 2 and r < 0.40:
            self.emit(ind, "switch (%s & 3) {" % self.variable(scope))
            for c in R.sample(range(4), 1 if R.random() < 0.35 else R.randint(2, 3)):
                self.emit(ind, "case %d:" % c)
                self.block(ind + 1, scope, R.randint(1, 2), depth + 1, closed=True)
                if R.random() < 0.8:
                    self.emit(ind + 1, "break;")
            if R.random() < 0.5:
                self.emit(ind, "default:")
                self.block(ind + 1, scope, 1, depth + 1)
            self.emit(ind, "}")
            self.compound = True
        elif r < 0.55 and callees and scope["calls"] > 0:
            scope["calls"] -= 1
            self.call(ind, scope, R.choice(callees))
        elif r < 0.62 and scope["ptrs"]:
            p = R.choice(scope["ptrs"])
            m, t = R.choice([("a", "int"), ("b", "short"), ("c", "unsigned char"), ("v[%d]" % R.randint(0, 2), "unsigned")])
            self.emit(ind, "%s->%s = %s;" % (p, m, TYPES[t].format(self.rhs(scope, "%s->%s" % (p, m), t))))
        elif r < 0.68 and scope["arrays"]:
            a, n = R.choice(scope["arrays"])
            target = "%s[%s & %d]" % (a, R.choice(scope["vars"]), n - 1)
            self.emit(ind, "%s = %s;" % (target, self.rhs(scope, target, "unsigned")))
        elif r < 0.72:
            self.emit(ind, "gtab[%s & 3] = %s;" % (R.choice(scope["vars"]), self.expr(scope)))
        elif r < 0.75:
            # a global, or the local that hides it
            g = R.choice(list(HIDEABLE))
            t = scope["types"].get(g, HIDEABLE[g])
            self.emit(ind, "%s = %s;" % (g, TYPES[t].format(self.rhs(scope, g, t))))
        elif r < 0.79 and scope["derefs"]:
            # through a pointer (to a local, a global's element, the file's static)
            target = R.choice(scope["derefs"])
            t = scope["types"][target]
            self.emit(ind, "%s = %s;" % (target, TYPES[t].format(self.rhs(scope, target, t))))
        elif r < 0.82:
            # the file's static, or a call of the file's static function
            if R.random() < 0.5 or not scope["writable"]:
                self.emit(ind, "scnt = %s;" % self.rhs(scope, "scnt", "unsigned"))
            else:
                v = R.choice([w for w in scope["writable"] if w not in scope["pairs"]] or ["gcount"])
                t = scope["types"].get(v, "unsigned")
                self.emit(ind, "%s = %s;" % (v, TYPES[t].format("sfun(%s)" % self.operand(scope))))
        else:
            self.assign(ind, scope)

    # ---- functions
    def function(self, f, callees, big):
        R = self.R
        first = len(self.lines)
        self.oneline = f.oneline
        self.emit(0, f.declarator())
        self.emit(0, "{")
        scope = {"vars": [], "writable": [], "types": {}, "arrays": [], "ptrs": [], "counters": [], "pairs": [],
                 "derefs": [], "fps": {}, "callees": callees,
                 "fvars": [], "ftypes": {}, "fderefs": [], "faddressable": [],
                 "calls": R.randint(0, 2) if f.name != "main" else R.randint(2, 4),
                 "depth": any(n == "depth" for _, n in f.params), "void": f.void}
        for t, n in f.params:
            if self.kparam(scope, t, n):
                continue
            if t.endswith("*"):
                scope["ptrs"].append(n)
            elif t in ("float", "double"):
                self.fvariable(scope, n, t, addressable=True)
            else:
                scope["vars"].append(n)
                scope["types"][n] = t
                if n != "depth":
                    scope["writable"].append(n)
        nlocals = R.randint(12, 18) if big else R.randint(1, 3) if f.oneline else R.randint(2, 6)
        hides = R.choice(list(HIDEABLE)) if R.random() < 0.3 else None  # a local that hides a global
        for i in range(nlocals):
            t = R.choice(list(TYPES))
            n = hides if i == 0 and hides else "%s%d" % ("abcdeghmpqrsuwxyz"[i % 17], i)
            self.emit(1, "%s %s = %d;" % (t, n, R.randint(0, 60)))
            scope["vars"].append(n)
            scope["writable"].append(n)
            scope["types"][n] = t

        def pair(name):
            self.emit(1, "struct pair %s = {%s};" % (name, "%d, %d, {%d, %d}, {%d, %d}" %
                                                     tuple(R.randint(-9, 60) for _ in range(6))))
            for m, t in PAIR:
                scope["vars"].append("%s.%s" % (name, m))
                scope["writable"].append("%s.%s" % (name, m))
                scope["types"]["%s.%s" % (name, m)] = t
        if f.pair:
            pair("res")
        if any(c.pair for c in callees):
            pair("q")
            scope["pairs"].append("q")
        # a pointer to a callee, which calls of it may go through
        for c in callees:
            if R.random() < 0.3:
                name = "pf%d" % len(scope["fps"])
                self.emit(1, "%s (*%s)(%s) = %s%s;" % (c.rettype(), name, ", ".join(t for t, _ in c.params) or "void",
                                                      R.choice(["", "&"]), c.name))
                scope["fps"][c.name] = name
        # pointers to data: a local of the function, an element of a
        # global array, the file's static
        if not f.oneline and R.random() < 0.6:
            own = [v for v in scope["writable"] if scope["types"].get(v) == "unsigned" and "." not in v]
            choices = [("int *pt", "&gtab[%d]" % R.randint(0, 1), ["pt[0]", "pt[1]"], "int"),
                       ("unsigned *ps", "&scnt", ["*ps"], "unsigned")]
            if own:
                choices.append(("unsigned *pu", "&" + R.choice(own), ["*pu"], "unsigned"))
            for decl, target, derefs, t in R.sample(choices, R.randint(1, len(choices))):
                self.emit(1, "%s = %s;" % (decl, target))
                for d in derefs:
                    scope["derefs"].append(d)
                    scope["types"][d] = t
        if not f.oneline:
            for i in range(3):
                n = "k%d" % i
                self.emit(1, "int %s = 0;" % n)
                scope["counters"].append(n)
        if R.random() < 0.5 or f.name == "main":
            n = "t%d" % R.randint(0, 9)
            size = R.choice([2, 4])
            self.emit(1, "unsigned %s[%d] = {%s};" % (n, size, ", ".join(str(R.randint(0, 99)) for _ in range(size))))
            scope["arrays"].append((n, size))
        if f.name == "main":
            self.emit(1, "struct rec r = {5, -3, 7, {1, 2, 3}};")
            self.emit(1, "struct rec *rp = &r;")
            scope["ptrs"] += ["rp"]
        self.fdeclare(scope, f.oneline)
        self.kdeclare(scope, f.oneline)
        if R.random() < 0.4:
            self.emit(1, "static unsigned calls = 0;")
            self.emit(1, "calls = calls + 1;")
            scope["vars"].append("calls")
        if scope["depth"]:
            self.emit(1, "if (depth <= 0)")
            self.emit(2, "return;" if f.void else "return res;" if f.pair else "return %s;" % self.operand(scope))
        # a void function does not end in an if, a loop or a switch: gcc -O0
        # jumps from a break or a return into the middle of the closing
        # brace's line that the last part falls into, and gdb passes it by
        n = R.randint(2, 4) if f.oneline else R.randint(4, 9) if f.name != "main" else R.randint(4, 7)
        self.block(1, scope, n, 0, closed=f.void)
        # the first callee is called at least once from the top of the body
        if callees:
            self.call(1, scope, callees[0])
        if big:
            # every value is live across one more call: more of them than volatile registers
            if callees:
                self.call(1, scope, R.choice(callees))
            live = [v for v in scope["vars"] if v not in ("calls", "depth")]
            for i in range(0, len(live), 4):
                self.emit(1, "gcount = gcount + %s;" % " + ".join("(unsigned)" + v for v in live[i:i + 4]))
        if f.name == "main":
            self.emit(1, "return (int)(gcount & 127);")
        elif f.pair:
            self.emit(1, "return res;")
        elif not f.void:
            self.emit(1, "return %s;" % self.expr(scope))
        self.emit(0, "}")
        if f.oneline:
            self.lines[first:] = [" ".join(line.strip() for line in self.lines[first:])]
        self.oneline = False
        self.emit(0, "")

    # Each file's static of one name (scnt) and its static function of one
    # name (sfun), which changes the static every time.
    def filestatics(self, number):
        R = self.R
        self.lines.append("static unsigned scnt = %d;" % R.randint(0, 500))
        self.lines.append("")
        self.lines.append("static unsigned sfun(unsigned v)")
        self.lines.append("{")
        self.lines.append("    scnt = scnt + (v & %d) + %d;" % (R.choice([7, 15, 31]), number + 1))
        self.lines.append("    return scnt %s v;" % R.choice(["^", "+", "|"]))
        self.lines.append("}")
        self.lines.append("")

    def program(self):
        """{file name: text}: the program's files, the first holding main."""
        R = self.R
        # f<n> calls only f<m> with m > n, and the recursive ones call
        # themselves with depth - 1
        nfuncs = R.randint(3, 5)
        funcs = []
        for i in range(nfuncs):
            nargs = R.randint(1, 8) if R.random() < 0.75 else R.randint(9, 11)
            params = []
            if R.random() < 0.4:
                params.append(("struct rec *", "p"))
            while len(params) < nargs:
                params.append((R.choice(list(TYPES)), "x%d" % len(params)))
            f = Func("f%d" % i, params, i)
            if i > 0 and R.random() < 0.4:
                f.params = [("int", "depth")] + f.params[:10]
                f.recursive = True
            funcs.append(f)
        big = R.randrange(nfuncs)
        for i, f in enumerate(funcs):
            r = R.random()
            f.void, f.pair = r < 0.25, 0.25 <= r < 0.4
            f.static = R.random() < 0.4
            f.oneline = not f.recursive and i != big and R.random() < 0.25
        self.fparams(funcs)
        self.kparams(funcs)
        main = Func("main", [], -1)
        callees = {-1: funcs[:3]}
        for i, f in enumerate(funcs):
            callees[i] = [f] + funcs[i + 1:i + 2] if f.recursive else funcs[i + 1:i + 3]
        # one, two or three files; a function called from another file
        # than its own is not static there
        nfiles = R.choice([1, 2, 2, 3, 3])
        home = {-1: 0}
        for i in range(nfuncs):
            home[i] = R.randrange(nfiles)
        for caller, cs in callees.items():
            for c in cs:
                if home[caller] != home[c.level]:
                    c.static = False
        out = {}
        for number in range(nfiles):
            self.lines = []
            self.lines += STRUCTS + FSTRUCT + KTYPES
            self.lines += GLOBALS + FGLOBALS + KGLOBALS if number == 0 else EXTERNS + FEXTERNS + KEXTERNS
            self.filestatics(number)
            self.ffilestatics(number)
            self.kfilestatics(number)
            mine = [i for i in range(-1, nfuncs) if home[i] == number]
            # the functions of the other files that this one calls
            others = sorted(set(c.level for i in mine for c in callees[i] if home[c.level] != number))
            for i in others:
                self.lines.append(R.choice(["extern ", ""]) + funcs[i].declarator(R.random() < 0.7) + ";")
            order = sorted((i for i in mine if i >= 0), reverse=True) + ([-1] if -1 in mine else [])
            if R.random() < 0.6:
                # prototypes first (a static function's says static); then
                # the definitions in any order
                for i in mine:
                    if i < 0:
                        continue
                    f = funcs[i]
                    if f.static:
                        self.lines.append(f.declarator(R.random() < 0.7) + ";")
                    else:
                        self.lines.append(R.choice(["extern ", ""]) + f.declarator(R.random() < 0.7) + ";")
                R.shuffle(order)
            self.lines.append("")
            for i in order:
                if i < 0:
                    self.function(main, callees[-1], False)
                else:
                    self.function(funcs[i], callees[i], i == big)
            out[FILES[number]] = "\n".join(self.lines) + "\n"
        return out


if __name__ == "__main__":
    if len(sys.argv) != 3 or not sys.argv[1].isdigit():
        print("usage: gen.py NUMBER DIR (NUMBER chooses the program; its files are written to DIR and their names "
              "printed, the one with main first)", file=sys.stderr)
        sys.exit(2)
    os.makedirs(sys.argv[2], exist_ok=True)
    for name, text in Gen(int(sys.argv[1])).program().items():
        with open(os.path.join(sys.argv[2], name), "w") as f:
            f.write(text)
        print(name)
