# Call shapes: random programs (one per number) whose functions take 1 to 12
# parameters of mixed types (char, short, int, unsigned, long, pointer,
# float, double, small structures by value) and are called with arguments
# that are calls nested at every position, each argument drawn from a
# register parameter, a stack parameter, a local, a global, a file-scope
# static, a value through a pointer, a constant or an expression; and calls
# whose function operand is itself a call (`pick(n)(a, b)`,
# `(*pick(n))(a, b)`, `tab[sel(n)](a, b)`) or a function pointer held in a
# parameter, a local or a global.
#
# Every called function folds its arguments into a hash that it adds to its
# own trace slot (a sum, so that the order in which C leaves the arguments
# of one call to be evaluated does not matter) and returns a value made
# from them; the test functions record what each statement computes, their
# locals at the end and, after each call of a test function, the traces.
# gen.py calls.N writes the program in the expression-shape format
# (prog.c, cases.txt, labels.txt) that check.py compares with the
# reference; calls.sample is a fixed share for CI.
import os
import random
import re

SCALAR = ['c', 's', 'i', 'u', 'l', 'p', 'f', 'd']
CNAME = {'c': 'char', 's': 'short', 'i': 'int', 'u': 'unsigned', 'l': 'long', 'p': 'int *',
         'f': 'float', 'd': 'double'}
INTLIKE = ['c', 's', 'i', 'u', 'l']
FLOATLIKE = ['f', 'd']
# small structures passed and returned by value: name -> fields (type, name)
STRUCTS = {
    'S1': [('c', 'a')],
    'S2': [('s', 'a'), ('c', 'b')],
    'S3': [('i', 'a'), ('s', 'b')],
    'S4': [('i', 'a'), ('u', 'b'), ('c', 'c')],
}
for _s in STRUCTS:
    CNAME[_s] = 'struct ' + _s
CONSTS = {
    'c': ['0', '1', '(-1)', '127', '(-128)', '(-7)', '65'],
    's': ['0', '(-1)', '32767', '(-32768)', '300', '(-300)'],
    'i': ['0', '1', '(-1)', '2147483647', '(-2147483647 - 1)', '100000', '(-77)'],
    'u': ['0u', '1u', '4294967295u', '2147483648u', '12345u'],
    'l': ['0L', '(-1L)', '2147483647L', '70000L', '(-5L)'],
    'f': ['0.0f', '1.5f', '(-2.25f)', '0.1f', '1048576.0f', '(-0.0f)', '16777217.0f', '3.0e-3f'],
    'd': ['0.0', '1.5', '(-2.25)', '0.1', '1099511627776.0', '(-0.0)', '9007199254740993.0', '1e-5'],
}
GARR = 40       # ints in garr; every pointer of the program points into it


def conv_ok(want, have):
    """Whether a value of type have may be passed where want is expected
    (never float to integer: out of range that is undefined)."""
    if want == have:
        return True
    if want in INTLIKE:
        return have in INTLIKE
    if want in FLOATLIKE:
        return have in INTLIKE or have in FLOATLIKE
    return False


def hashterm(t, x):
    """An unsigned expression of value x of type t."""
    if t in INTLIKE:
        return '(unsigned)%s' % x
    if t == 'f':
        return 'fbits(%s)' % x
    if t == 'd':
        return 'dbits(%s)' % x
    if t == 'p':
        return '(unsigned)(%s - garr)' % x
    return 'hash_%s(%s)' % (t, x)


class Callee:
    def __init__(self, n, ret, params):
        self.n, self.ret, self.params = n, ret, params
        self.name = 'f%d' % n


class Family:
    """Callees of one signature, a table of them and a function that
    returns one: the function operand that is a call."""

    def __init__(self, k, ret, params, members):
        self.k, self.ret, self.params, self.members = k, ret, params, members
        self.type = 'FT%d' % k


class Scope:
    """What a test function's expressions may read."""

    def __init__(self, params, locals_):
        self.params = params      # (name, type)
        self.locals = locals_


class CallProgram:
    def __init__(self, number, fnop=True):
        self.number = number
        self.R = random.Random(number * 7919 + 17)
        self.fnop = fnop          # calls whose function operand is a call
        self.callees = []
        self.families = []
        self.nwords = 0
        self.cases = []
        self.labels = []
        self.runners = []

    # ---- signatures
    def randtype(self, structs=True):
        r = self.R.random()
        if structs and r < 0.12:
            return self.R.choice(list(STRUCTS))
        return self.R.choice(SCALAR + ['i', 'i', 'u', 'd', 'f'])

    def params(self, lo=1, hi=12):
        n = self.R.choice([self.R.randint(lo, 4), self.R.randint(lo, hi), self.R.randint(8, hi)])
        n = max(lo, min(hi, n))
        return [self.randtype() for _ in range(n)]

    def make_callees(self):
        count = self.R.randint(8, 14)
        for n in range(count):
            self.callees.append(Callee(n, self.randtype(), self.params()))
        # families: two or three callees of one signature
        for k in range(self.R.randint(2, 4)):
            ret = self.R.choice(['i', 'u', 'd', 'f', 'c', 'p', 's', self.R.choice(list(STRUCTS))])
            params = self.params(1, 10)
            members = []
            for _ in range(self.R.randint(2, 3)):
                c = Callee(len(self.callees), ret, params)
                self.callees.append(c)
                members.append(c)
            self.families.append(Family(k, ret, params, members))

    # ---- expressions
    def sources(self, scope, t):
        """Every operand of a type that may stand where t is expected,
        as (kind, text, type)."""
        out = []
        for name, pt in scope.params:
            if conv_ok(t, pt):
                out.append(('param', name, pt))
        for name, lt in scope.locals:
            if conv_ok(t, lt):
                out.append(('local', name, lt))
        for ht in SCALAR + list(STRUCTS):
            if conv_ok(t, ht):
                out.append(('global', 'g_%s' % ht, ht))
                out.append(('static', 's_%s' % ht, ht))
                out.append(('ptr', '(*gp_%s)' % ht, ht))
        if conv_ok(t, 'i'):
            out.append(('ptr', 'garr[%d]' % self.R.randint(0, 15), 'i'))
            for name, pt in scope.params + scope.locals:
                if pt == 'p':
                    out.append(('ptr', '(*%s)' % name, 'i'))
                    out.append(('ptr', '%s[%d]' % (name, self.R.randint(0, 3)), 'i'))
            for s, fields in STRUCTS.items():
                for ft, fname in fields:
                    out.append(('ptr', 'gq_%s->%s' % (s, fname), ft))
                    for name, pt in scope.params + scope.locals:
                        if pt == s:
                            out.append(('member', '%s.%s' % (name, fname), ft))
        return out

    def const(self, t):
        if t == 'p':
            return 'garr + %d' % self.R.randint(0, 15)
        if t in STRUCTS:
            return 'gc_%s' % t     # a structure constant: a global never written
        return self.R.choice(CONSTS[t])

    def expr(self, scope, t, depth, calls=0.3):
        """An expression of a type that converts to t."""
        r = self.R.random()
        if depth < 3 and r < calls:
            return self.call(scope, t, depth + 1)
        r = self.R.random()
        if r < 0.12:
            return self.const(t)
        if depth < 3 and r < 0.27 and t != 'p' and t not in STRUCTS:
            return self.arith(scope, t, depth)
        if depth < 3 and r < 0.27 and t == 'p':
            return '(%s + %d)' % (self.expr(scope, 'p', depth + 1, 0.2), self.R.randint(0, 2))
        srcs = self.sources(scope, t)
        # params and locals first: they are the values that live in registers
        near = [s for s in srcs if s[0] in ('param', 'local')]
        if near and self.R.random() < 0.55:
            return self.R.choice(near)[1]
        return self.R.choice(srcs)[1]

    def arith(self, scope, t, depth):
        if t in INTLIKE:
            op = self.R.choice(['+', '-', '^', '*', '&', '|', '>>', 'neg', 'com'])
            a = self.expr(scope, self.R.choice(['i', 'u', t]), depth + 1, 0.35)
            if op == 'neg':
                return '(-%s)' % a
            if op == 'com':
                return '(~%s)' % a
            if op == '>>':
                return '(%s >> %d)' % (a, self.R.randint(0, 9))
            if op in ('*', '&') and self.R.random() < 0.5:
                return '(%s %s %d)' % (a, op, self.R.randint(2, 300))
            return '(%s %s %s)' % (a, op, self.expr(scope, self.R.choice(['i', 'u', 'c', t]), depth + 1, 0.35))
        op = self.R.choice(['+', '-', '*', 'neg', 'half'])
        a = self.expr(scope, t, depth + 1, 0.35)
        if op == '-' and a in ('0.0f', '0.0'):
            # the reference takes 0.0 - (double)i for -(double)i, which is
            # -0.0 where i is 0
            op = '+'
        if op == 'neg':
            return '(-%s)' % a
        if op == 'half':
            return '(%s * %s)' % (a, '0.5f' if t == 'f' else '0.25')
        return '(%s %s %s)' % (a, op, self.expr(scope, self.R.choice([t, 'i', 'f']), depth + 1, 0.35))

    def callee_of(self, t):
        return [c for c in self.callees if conv_ok(t, c.ret)]

    def args(self, scope, params, depth):
        # now and then every argument a call, else each one a call by chance
        allcalls = depth == 1 and self.R.random() < 0.15
        return ', '.join(self.expr(scope, pt, depth, 0.9 if allcalls else 0.3 / depth) for pt in params)

    def call(self, scope, t, depth):
        """A call whose result converts to t: a callee by name, or through
        a function operand that is a call, a table element or a pointer."""
        fams = [f for f in self.families if conv_ok(t, f.ret)]
        r = self.R.random()
        if fams and r < 0.35:
            fam = self.R.choice(fams)
            a = self.args(scope, fam.params, depth)
            sel = self.expr(scope, 'i', depth, 0.5)
            shape = self.R.randint(0, 5 if self.fnop else 2)
            ptrs = [n for n, pt in scope.params + scope.locals if pt == fam.type]
            if shape == 0 or (shape == 1 and not ptrs):
                return 'gfp%d(%s)' % (fam.k, a)
            if shape == 1:
                fp = self.R.choice(ptrs)
                return '%s(%s)' % (fp if self.R.random() < 0.5 else '(*%s)' % fp, a)
            if shape == 2:
                return 'tab%d[%d](%s)' % (fam.k, self.R.randrange(len(fam.members)), a)
            if shape == 3:
                return 'pick%d(%s)(%s)' % (fam.k, sel, a)
            if shape == 4:
                return '(*pick%d(%s))(%s)' % (fam.k, sel, a)
            return 'tab%d[sel%d(%s)](%s)' % (fam.k, fam.k, sel, a)
        cands = self.callee_of(t)
        if not cands:
            return self.const(t)
        c = self.R.choice(cands)
        return '%s(%s)' % (c.name, self.args(scope, c.params, depth))

    # ---- the program
    def callee_text(self, c, static=True):
        ps = ['%s a%d' % (CNAME[t], i) for i, t in enumerate(c.params)]
        h = ['h = h * 31u + %s;' % hashterm(t, 'a%d' % i) for i, t in enumerate(c.params)]
        floats = ['a%d' % i for i, t in enumerate(c.params) if t in FLOATLIKE]
        if c.ret in INTLIKE:
            ret = 'return (%s)(h ^ (h >> 13));' % CNAME[c.ret]
        elif c.ret in FLOATLIKE:
            ret = 'return (%s)(int)(h & 0xFFFF) * 0.25f%s;' % (CNAME[c.ret], ''.join(' + ' + f for f in floats[:2]))
        elif c.ret == 'p':
            ret = 'return garr + (h & 15);'
        else:
            fields = ' '.join('r.%s = (%s)(h >> %d);' % (fn, CNAME[ft], 5 * i) for i, (ft, fn) in enumerate(STRUCTS[c.ret]))
            ret = '{ struct %s r; %s return r; }' % (c.ret, fields)
        return ('%s%s %s(%s)\n{\n    unsigned h = %du;\n    %s\n    tr[%d] += h; nc[%d]++;\n    %s\n}' %
                ('static ' if static else '', CNAME[c.ret], c.name, ', '.join(ps), c.n * 2654435761 % 4294967296,
                 '\n    '.join(h), c.n, c.n, ret))

    def put(self, t, x):
        if t in INTLIKE:
            return 'put((unsigned)(%s));' % x, 1
        if t == 'f':
            return 'putf(%s);' % x, 1
        if t == 'd':
            return 'putd(%s);' % x, 2
        if t == 'p':
            return 'put((unsigned)((%s) - garr));' % x, 1
        return 'put(hash_%s(%s));' % (t, x), 1

    def make_test(self, n):
        ptypes = self.params()
        # now and then a parameter that holds a function pointer
        if self.families and self.R.random() < 0.3:
            ptypes[self.R.randrange(len(ptypes))] = self.R.choice(self.families).type
        params = [('p%d' % i, t) for i, t in enumerate(ptypes)]
        scope = Scope(params, [])
        decls = []
        for i in range(self.R.randint(1, 4)):
            t = self.randtype()
            if self.families and self.R.random() < 0.15:
                fam = self.R.choice(self.families)
                decls.append('%s l%d = %s;' % (fam.type, i, 'tab%d[%d]' % (fam.k, self.R.randrange(len(fam.members)))))
                scope.locals.append(('l%d' % i, fam.type))
                continue
            decls.append('%s l%d = %s;' % (CNAME[t], i, self.expr(scope, t, 2, 0.0)))
            scope.locals.append(('l%d' % i, t))
        stmts, words = [], []
        for _ in range(self.R.randint(3, 7)):
            t = self.randtype()
            r = self.R.random()
            assignable = [(nm, lt) for nm, lt in scope.locals if lt in CNAME]
            if r < 0.2 and assignable:
                nm, lt = self.R.choice(assignable)
                stmts.append('%s = %s;' % (nm, self.call(scope, lt, 1)))
                continue
            if r < 0.3:
                where = self.R.choice(['g_%s' % t, 's_%s' % t, '(*gp_%s)' % t])
                stmts.append('%s = %s;' % (where, self.call(scope, t, 1)))
                s, w = self.put(t, where)
                stmts.append(s)
                words.append((w, s))
                continue
            if r < 0.4 and t in INTLIKE + FLOATLIKE:
                e = '%s %s %s' % (self.call(scope, t, 1), self.R.choice(['+', '-', '*']), self.call(scope, t, 1))
            else:
                e = self.call(scope, t, 1)
            s, w = self.put(t, e)
            stmts.append(s)
            words.append((w, s))
        for nm, lt in scope.locals:
            if lt in CNAME:
                s, w = self.put(lt, nm)
                stmts.append(s)
                words.append((w, 'local %s at the end' % nm))
        text = 'static void t%d(%s)\n{\n    %s\n    %s\n}' % (
            n, ', '.join('%s %s' % (self.tname(t), nm) for nm, t in params),
            '\n    '.join(decls), '\n    '.join(stmts))
        # two calls, each with its own arguments, then the traces
        runs = []
        for j in range(2):
            args = []
            for nm, t in params:
                if t in CNAME:
                    args.append(self.const(t))
                else:
                    fam = self.families[int(t[2:])]
                    args.append('tab%d[%d]' % (fam.k, self.R.randrange(len(fam.members))))
            runs.append('t%d(%s); flush();' % (n, ', '.join(args)))
        desc = 't%d(%s)' % (n, ', '.join(self.tname(t) for _, t in params))
        self.runners.append('    ' + ' '.join(runs))
        first = self.nwords
        for j in range(2):
            for w, s in words:
                self.labels.extend(['t%d, call %d: %s' % (n, j + 1, s)] * w)
            self.labels.append('t%d, call %d: the callees\' traces' % (n, j + 1))
        count = 2 * (sum(w for w, _ in words) + 1)
        self.nwords += count
        self.cases.append((first, count, desc, ' '.join(text.split())))
        return text

    def tname(self, t):
        return CNAME.get(t, t)

    def generate(self):
        """The program's own lines (after common()): its globals, callees,
        families and tests; also makes its runners, cases and labels."""
        self.make_callees()
        ntests = self.R.randint(6, 12)
        tests = [self.make_test(n) for n in range(ntests)]
        out = ['/* number %d */' % self.number]
        out.append('unsigned tr[%d], nc[%d];' % (len(self.callees), len(self.callees)))
        for t in SCALAR + list(STRUCTS):
            c = CNAME[t]
            if t in STRUCTS:
                inits = [', '.join(str((k * 13 + i * 7) % 90 - 40) for i in range(len(STRUCTS[t]))) for k in range(4)]
                out.append('%s g_%s = {%s}, gc_%s = {%s}, gv_%s = {%s}, gw_%s = {%s};' % (
                    c, t, inits[0], t, inits[1], t, inits[2], t, inits[3]))
                out.append('static %s s_%s = {%s};' % (c, t, inits[3]))
                out.append('%s *gp_%s = &gv_%s, *gq_%s = &gw_%s;' % (c, t, t, t, t))
                continue
            init = {'p': 'garr + 3', 'f': '-3.5f', 'd': '0.3'}.get(t, str(len(c) * 9 - 50))
            sinit = {'p': 'garr + 7', 'f': '0.1f', 'd': '-6.25'}.get(t, str(len(c) * 5 + 3))
            vinit = {'p': 'garr + 11', 'f': '12.75f', 'd': '1e10'}.get(t, str(-len(c) * 3))
            out.append('%s g_%s = %s; %s gv_%s = %s; static %s s_%s = %s; %s *gp_%s = &gv_%s;' % (
                c, t, init, c, t, vinit, c, t, sinit, c, t, t))
        for c in self.callees:
            out.append(self.callee_text(c))
        for fam in self.families:
            ps = ', '.join(CNAME[t] for t in fam.params)
            out.append('typedef %s (*%s)(%s);' % (CNAME[fam.ret], fam.type, ps))
            out.append('%s tab%d[%d] = {%s};' % (fam.type, fam.k, len(fam.members),
                                                 ', '.join(m.name for m in fam.members)))
            out.append('%s gfp%d = %s;' % (fam.type, fam.k, fam.members[-1].name))
            n = len(fam.members)
            out.append('static int sel%d(int v) { return (int)((unsigned)v %% %du); }' % (fam.k, n))
            out.append('static %s pick%d(int v) { return tab%d[sel%d(v)]; }' % (fam.type, fam.k, fam.k, fam.k))
        mix = ' '.join('h = h * 2654435761u + tr[%d] * 33u + nc[%d]; tr[%d] = nc[%d] = 0;' % (k, k, k, k)
                       for k in range(len(self.callees)))
        out.append('static void flush(void) { unsigned h = 0; %s put(h); }' % mix)
        out.extend(tests)
        return out



def recorders(nwords):
    """The result words and the functions that record values (a NaN's sign
    and payload are not C's business: every NaN is one word)."""
    out = ['unsigned res[%d];\nunsigned nres;' % max(nwords, 1)]
    out.append('static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % max(nwords, 1))
    out.append('static unsigned fbits(float v) { union { float f; unsigned u; } x; x.f = v; '
               'if ((x.u & 0x7F800000u) == 0x7F800000u && (x.u & 0x7FFFFFu)) x.u = 0x7FC00000u; return x.u; }')
    out.append('static unsigned dbits(double v) { union { double d; unsigned u[2]; } x; x.d = v; '
               'if ((x.u[0] & 0x7FF00000u) == 0x7FF00000u && ((x.u[0] & 0xFFFFFu) || x.u[1])) '
               '{ x.u[0] = 0x7FF80000u; x.u[1] = 0; } return x.u[0] * 31u + x.u[1]; }')
    out.append('static void putf(float v) { put(fbits(v)); }')
    out.append('static void putd(double v) { union { double d; unsigned u[2]; } x; x.d = v; '
               'if ((x.u[0] & 0x7FF00000u) == 0x7FF00000u && ((x.u[0] & 0xFFFFFu) || x.u[1])) '
               '{ x.u[0] = 0x7FF80000u; x.u[1] = 0; } put(x.u[0]); put(x.u[1]); }')
    return out


def common(nwords):
    """The lines every call-shape program begins with: the recorders, garr
    and the structures."""
    out = recorders(nwords)
    out.append('int garr[%d] = {%s};' % (GARR, ', '.join(str((k * 37 + 11) % 201 - 100) for k in range(GARR))))
    for s, fields in STRUCTS.items():
        out.append('struct %s { %s };' % (s, ' '.join('%s %s;' % (CNAME[ft], fn) for ft, fn in fields)))
        out.append('static unsigned hash_%s(struct %s v) { return %s; }' % (
            s, s, ' + '.join('(unsigned)v.%s * %du' % (fn, 2 * i + 1) for i, (ft, fn) in enumerate(fields))))
    return out


# the names each program defines; in a program of several numbers each
# number's own are prefixed
OWNNAMES = re.compile(r'\b(?:g[vpqcw]?_\w+|s_\w+|f\d+|t\d+|tr|nc|tab\d+|gfp\d+|sel\d+|pick\d+|FT\d+|flush)\b')


def write(numbers, fnop, d, writeprogram):
    """DIR/prog.c, cases.txt and labels.txt of the programs of numbers, one
    program (a single number keeps its names)."""
    own, runners, cases, labels, nwords = [], [], [], [], 0
    for number in numbers:
        p = CallProgram(number, fnop)
        lines = p.generate()
        pre = 'z%d_' % number if len(numbers) > 1 else ''

        def ren(text):
            return OWNNAMES.sub(lambda m: pre + m.group(0), text) if pre else text
        own += [ren(l) for l in lines]
        runners += [ren(r) for r in p.runners]
        tag = 'number %d: ' % number if pre else ''
        cases += [(first + nwords, count, tag + ren(desc), ren(body)) for first, count, desc, body in p.cases]
        labels += [tag + ren(l) for l in p.labels]
        nwords += p.nwords
    out = ['/* generated by tests/exprshape/calls.py: numbers %s%s */' % (
        ', '.join(str(s) for s in numbers), '' if fnop else ', direct')] + common(nwords) + own
    writeprogram(d, out, '', runners, nwords, cases)
    with open(os.path.join(d, 'labels.txt'), 'w') as f:
        f.write(''.join(l + '\n' for l in labels))
