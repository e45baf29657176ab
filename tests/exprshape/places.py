# Where a value lives: the floating and integer operators with their target
# (or operand) in every place a C value can live -- a global, a file-scope
# static, a static local, a local, a register parameter, a parameter on the
# stack (after eight integer parameters have taken the argument registers),
# an array element by constant and by variable index, a member through a
# pointer, a global defined in a second file, and a file-scope static whose
# name the second file uses for a static of its own -- against another
# operand that is a constant, a local, a parameter or a call's result.
#
# The one idea: each statement first sets its target from a global (xin_T,
# what the runner passes in), so that every statement of a function starts
# from the same value (the first one of a target outside the function
# finds it set by the caller), and the target is read in its own value
# (`g = g + k`, `g = k + g`, `g += k`, `a[i] = a[i] * id(k)`,
# `p->m = p->m - id(k)`) as well as used as a plain operand. Every result
# is recorded bit for bit (every NaN as one word).
#
#   place.T.PLACE.K T float (f) or double (d) in PLACE: every arithmetic
#                   operator (value, both self-reading forms and compound),
#                   negation and ++/-- (with K the target's own type),
#                   every comparison (as a value and as an if's test, the
#                   target on either side), conversions from every integer
#                   type and from the other floating type; against float,
#                   double or every integer type (K: f, d or int), each as
#                   a constant, a local, a parameter and a call
#   place.T.conv    the floating value in every place converted to every
#                   integer type (values within the type) and to the other
#                   floating type
#   place.int.IT.PLACE  an integer target of type IT (char to long long,
#                   signed and unsigned, and a bit-field) in PLACE, read in
#                   its own value under every arithmetic, bitwise and shift
#                   operator and compound assignment, against integers and
#                   (compound) floats
#   place.sums.0    fixed shapes: (x + 0.5f) + (y + z), ten products in
#                   one sum, eight float and double calls in one sum
#   place.sums.N    sums and products of 2 to 16 terms (drawn from N): mixed
#                   places, float and double, calls among the terms, groups
#                   in parentheses, values that show a regrouping (1e8f,
#                   -1e8f, 1, 0.5, -0.0, NaN, infinities, denormals), some
#                   assigned to a term of their own
#   place.sample    a share of all of them, for CI
#
# Left out by C's rules: a zero divisor known at compile time, a value
# converted to a type that cannot hold it; and for long long (four bytes here) everything but
# the operators whose low word does not depend on the width (+ - * & | ^ <<).
import os
import random

import floats
import gen

FLOATS = ['f', 'd']
FILESCOPE = ['global', 'fstatic', 'elem', 'elemv', 'member', 'extern', 'twin']
PLACES = ['global', 'fstatic', 'slocal', 'local', 'regparam', 'stackparam', 'elem', 'elemv', 'member',
          'extern', 'twin']
KINDS = ['const', 'local', 'param', 'call']
INTS = gen.LOOPINTS + ['ll', 'ull', 'bf']
CNAME = {'f': 'float', 'd': 'double', 'll': 'long long', 'ull': 'unsigned long long',
         'bf': 'unsigned'}
STACKARGS = 'int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, '
STACKVALS = '0, 1, 2, 3, 4, 5, 6, 7, '
ARITH = ['add', 'sub', 'mul', 'div']
INTOPS = ['add', 'sub', 'mul', 'div', 'mod', 'shl', 'shr', 'and', 'or', 'xor']
WIDEOPS = ['add', 'sub', 'mul', 'and', 'or', 'xor', 'shl']   # long long: the low word is the same
CMP = ['lt', 'gt', 'eq', 'ne']
CMPNAN = ['le', 'ge']     # where an operand is floating

# the target's values (literals, and '@...' made at run time)
FVALUES = {
    'f': ['1.0f', '(-0.0f)', '0.5f', '1e8f', '(-1e8f)', '1e-40f', '16777217.0f', '(-2.75f)', '3.0f', '0.1f'],
    'd': ['1.0', '(-0.0)', '0.5', '1e8', '(-1e8)', '1e-310', '9007199254740993.0', '(-2.75)', '3.0', '0.1',
          '1e300'],
}
SPECIAL = [r for r, _ in floats.XRUNTIME]


def cname(t):
    return CNAME.get(t) or gen.TYPES[t][0]


def isfloat(t):
    return t in FLOATS


def put(t, x):
    """A statement that records x of type t, and the words it takes."""
    if t in FLOATS:
        return floats.put(t, x)
    return 'put((unsigned)(%s));' % x, 1


def fval(text, t):
    return floats.xvalue(text, t)


def ival(text, t):
    """The value of integer literal text converted to t (long long and
    bit-fields as 32 bits: only their low word is recorded)."""
    v = gen.literal(text)
    if t in ('ll', 'ull', 'bf'):
        return v
    return gen.conv(v, t)


def ivalues(t):
    return gen.VALUES['u' if t in ('ull', 'bf') else 'i' if t == 'll' else t]


class Place:
    """Where the target lives: its declarations, the function's parameters
    and the call's arguments for it, and its lvalue."""

    def __init__(self, where, t):
        self.where, self.t = where, t
        c = cname(t)
        s = t
        self.params, self.args, self.local, self.setup, self.after = '', '', '', '', []
        self.filedecl, self.otherdecl = [], []
        if t == 'bf':
            # a bit-field lives only in a structure: global, local, through a
            # pointer
            self.filedecl = ['struct BFS { unsigned pad : 3; unsigned f : 11; unsigned t : 5; } gbfs, *pbfs = &gbfs;']
            self.lv = {'global': 'gbfs.f', 'local': 'lb.f', 'member': 'pbfs->f'}[where]
            if where == 'local':
                self.local, self.setup = 'struct BFS lb; ', 'lb.t = 3; '
            return
        if where == 'global':
            self.filedecl, self.lv = ['%s G_%s;' % (c, s)], 'G_%s' % s
        elif where == 'fstatic':
            self.filedecl, self.lv = ['static %s S_%s;' % (c, s)], 'S_%s' % s
        elif where == 'slocal':
            self.local, self.lv = 'static %s sl; ' % c, 'sl'
        elif where == 'local':
            self.local, self.lv = '%s v; ' % c, 'v'
        elif where == 'regparam':
            self.params, self.args, self.lv = '%s p, ' % c, 'xin_%s, ' % s, 'p'
        elif where == 'stackparam':
            self.params, self.args, self.lv = STACKARGS + '%s p, ' % c, STACKVALS + 'xin_%s, ' % s, 'p'
        elif where in ('elem', 'elemv'):
            self.filedecl = ['%s GA_%s[4];' % (c, s)]
            self.lv = 'GA_%s[%s]' % (s, '1' if where == 'elem' else 'gi')
        elif where == 'member':
            self.filedecl = ['struct M_%s { char c; %s m; } GM_%s, *PM_%s = &GM_%s;' % (s, c, s, s, s)]
            self.lv = 'PM_%s->m' % s
        elif where == 'extern':
            self.filedecl, self.lv = ['extern %s XG_%s;' % (c, s)], 'XG_%s' % s
            self.otherdecl = ['%s XG_%s = 7;' % (c, s)]
        elif where == 'twin':
            # the second file's static of the same name keeps its own value
            self.filedecl = ['static %s TW_%s = 5;' % (c, s), '%s twin_%s(void);' % (c, s)]
            self.otherdecl = ['static %s TW_%s = 6;' % (c, s), '%s twin_%s(void) { return TW_%s; }' % (c, s, s)]
            self.lv = 'TW_%s' % s
            self.after = [('twin_%s()' % s, 'the other file\'s TW_%s' % s)]
        else:
            raise ValueError(where)


class Other:
    """The other operand: a constant (one value), a local, a parameter or a
    call's result, of type t; on the stack with the target when stack."""

    def __init__(self, kind, t, const=None):
        self.kind, self.t = kind, t
        c = cname(t)
        self.param = '%s k' % c
        self.local = ''
        self.x = {'const': const, 'local': 'o', 'param': 'k', 'call': 'id_%s(k)' % t}[kind]
        if kind == 'local':
            self.local = '%s o = k; ' % c


def rtype(a, b):
    """The usual arithmetic conversions of a and b (long long as long)."""
    if 'd' in (a, b):
        return 'd'
    if 'f' in (a, b):
        return 'f'
    norm = {'ll': 'l', 'ull': 'ul', 'bf': 'u'}
    return gen.arith(norm.get(a, a), norm.get(b, b))


def fits(t, v):
    """Whether value v (a Python number, or None: unknown) may be stored in
    t: a float must be within float's range (or not finite), an integer
    type's value within its range."""
    if v is None:
        return False
    if isfloat(t):
        if isinstance(v, float) and (v != v or v in (floats.INF, -floats.INF)):
            return True
        return t == 'd' or floats.f32(v) is not None
    if isinstance(v, float) and (v != v or v in (floats.INF, -floats.INF)):
        return False
    bits, signed = gen.TYPES['i' if t in ('ll', 'bf') else 'u' if t == 'ull' else t][2:4]
    lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)
    if t == 'bf':
        lo, hi = 0, (1 << 11) - 1
    return lo <= v <= hi


def fop(op, a, b, t):
    """a op b computed in floating type t (None where C leaves it undefined
    for an integer result)."""
    r = floats.ieee(op, a, b)
    return floats.f32(r) if t == 'f' else r


class PlaceProgram(floats.FloatProgram):
    def __init__(self, name):
        floats.FloatProgram.__init__(self, name)
        self.filedecl = []
        self.otherdecl = []
        self.needs = set()

    def title(self):
        return 'places.py: %s' % self.name

    def declarations(self):
        # gi: a variable index; z: the runners' second loop
        return (floats.FloatProgram.declarations(self)[:2] +
                ['typedef long long T_ll; typedef unsigned long long T_ull; typedef unsigned T_bf;',
                 'float gzf; double gz; int gi = 2; static int z;'] +
                ['%s xin_%s;' % (cname(t), t) for t in sorted(self.needs)] +
                ['static %s id_%s(%s v) { return v; }' % (cname(t), t, cname(t)) for t in sorted(self.needs)] +
                self.filedecl)

    def write(self, d):
        """prog.c, and prog2.c with the second file's definitions."""
        gen.ConvProgram.write(self, d)
        with open(os.path.join(d, 'prog2.c'), 'w') as f:
            f.write('/* generated by tests/exprshape/places.py: the second file */\n' +
                    ''.join(l + '\n' for l in self.otherdecl))

    def declare(self, lines, other=False):
        target = self.otherdecl if other else self.filedecl
        for line in lines:
            if line not in target:
                target.append(line)

    def fn(self, place, other, stmts, labels, xs, ks, desc, stack=False):
        """A function of the target place and the other operand (parameter
        k, from the table ks), called for every value of xs (given to the
        target through xin_T) and of ks."""
        t = place.t
        self.declare(place.filedecl)
        self.declare(place.otherdecl, True)
        self.needs.update([t, other.t])
        params = place.params + ('' if place.params or not stack else STACKARGS) + other.param
        args = place.args + ('' if place.args or not stack else STACKVALS)
        for x, what in place.after:
            s, w = put(t, x)
            stmts = stmts + [s]
            labels = labels + [what] * w
        # a target outside the function gets its first value from the
        # caller: the first statement reads what no store before it in the
        # function has put in a register
        setfirst = ''
        reset = '%s = xin_%s; ' % (place.lv, t)
        if place.where in FILESCOPE and stmts[0].startswith(reset):
            stmts = [stmts[0][len(reset):]] + stmts[1:]
            setfirst = '%s = %%s[y]; ' % place.lv.replace('[gi]', '[2]')
        n = len(self.funcs)
        body = place.local + other.local + place.setup + ' '.join(stmts)
        text = 'static void c%d(%s) { %s }' % (n, params, body)
        self.funcs.append(text)
        xt, kt = self.table(t, xs), self.table(other.t, ks)
        self.runners.append('    for (y = 0; y < %d; y++) for (z = 0; z < %d; z++) { xin_%s = %s[y]; %sc%d(%s%s[z]); }'
                            % (len(xs), len(ks), t, xt, setfirst.replace('%s', xt), n, args, kt))
        count = len(xs) * len(ks) * len(labels)
        self.cases.append((self.nwords, count, desc, text))
        self.labels.extend('%s with x = %s, k = %s' % (l, x, k) for x in xs for k in ks for l in labels)
        self.nwords += count

    def value(self, text, t):
        return fval(text, t) if isfloat(t) else ival(text, t)

    # ---- floating targets

    def arith(self, place, other, xs, ks, stack):
        """Every arithmetic operator on the target: as a value, read in its
        own value on either side, and compound."""
        t, kt, P, O = place.t, other.t, place.lv, other.x
        rt = rtype(t, kt)
        stmts, labels = [], []
        for op in ARITH:
            o = gen.OPS[op]
            forms = [('%s = %s %s %s' % (P, P, o, O), t, True), ('%s = %s %s %s' % (P, O, o, P), t, False),
                     ('%s %s= %s' % (P, o, O), t, True), (None, rt, True)]
            for e, st, kright in forms:
                # a zero divisor known at compile time is refused there
                if op == 'div' and kright and other.kind == 'const' and self.value(O, kt) == 0:
                    continue
                # the result goes back into the target: a double one must
                # fit a float target (an overflow in the operation's own type
                # is an infinity)
                vals = [fop(op, self.value(x, t), self.value(k, kt), rt) if kright or e is None else
                        fop(op, self.value(k, kt), self.value(x, t), rt) for x in xs for k in ks]
                if e is not None and st != rt and not all(fits(st, v) for v in vals):
                    continue
                if e is None:
                    s, w = put(rt, '%s %s %s' % (P, o, O))
                    stmts.append('%s = xin_%s; %s' % (P, t, s))
                    labels += ['%s %s k' % (P, o)] * w
                else:
                    s, w = put(t, P)
                    stmts.append('%s = xin_%s; %s; %s' % (P, t, e, s))
                    labels += [e] * w
        if stmts:
            self.fn(place, other, stmts, labels, xs, ks, 'arith %s in %s, k %s %s' % (t, place.where, kt, other.kind),
                    stack)

    def unary(self, place, xs, stack):
        """The target negated into itself, and incremented and
        decremented before and after (the value and the target)."""
        t, P = place.t, place.lv
        stmts, labels = [], []
        s, w = put(t, P)
        for e in ('%s = -%s' % (P, P), '%s = +%s' % (P, P), '%s = -(-%s)' % (P, P), '%s = 0 - %s' % (P, P)):
            stmts.append('%s = xin_%s; %s; %s' % (P, t, e, s))
            labels += [e] * w
        for e in ('%s++' % P, '++%s' % P, '%s--' % P, '--%s' % P):
            v, _ = put(t, e)
            stmts.append('%s = xin_%s; %s %s' % (P, t, v, s))
            labels += [e] * w + ['%s after %s' % (P, e)] * w
        other = Other('const', 'i', '0')
        other.param = 'int k'
        self.fn(place, other, stmts, labels, xs, ['0'], 'unary %s in %s' % (t, place.where), stack)
        # a statement alone in its function: what the registers hold then
        # differs from a statement among others
        for k in (0, 4):
            self.fn(place, other, stmts[k:k + 1], labels[k * w:(k + 1) * w] if k < 4 else labels[4 * w:6 * w],
                    xs, ['0'], 'unary %s in %s, alone' % (t, place.where), stack)

    def compare(self, place, other, xs, ks, stack, ops):
        P, O = place.lv, other.x
        stmts, labels = [], []
        for op in ops:
            o = gen.OPS[op]
            for e in ('%s %s %s' % (P, o, O), '%s %s %s' % (O, o, P)):
                stmts.append('%s = xin_%s; put((unsigned)(%s)); if (%s) put(1u); else put(0u);' % (P, place.t, e, e))
                labels += [e, 'if (%s)' % e]
        self.fn(place, other, stmts, labels, xs, ks, 'compare %s in %s, k %s %s' % (place.t, place.where, other.t,
                                                                                   other.kind), stack)

    def convin(self, place, other, xs, ks, stack):
        """The other operand (an integer or the other floating type)
        converted into the target, alone and read with the target."""
        t, P, O = place.t, place.lv, other.x
        stmts, labels = [], []
        s, w = put(t, P)
        for e in ('%s = %s' % (P, O), '%s = (%s)%s' % (P, cname(t), O), '%s = (%s)%s + %s' % (P, cname(t), O, P),
                  '%s = %s - (%s)%s' % (P, P, cname(t), O)):
            stmts.append('%s = xin_%s; %s; %s' % (P, t, e, s))
            labels += [e] * w
        self.fn(place, other, stmts, labels, xs, ks, 'into %s in %s from %s %s' % (t, place.where, other.t,
                                                                                  other.kind), stack)

    def convout(self, place, it, xs, stack):
        """The target's value converted to integer type it (or to the other
        floating type) in a local, a global and a value."""
        t, P = place.t, place.lv
        xs = [x for x in xs if fits(it, self.value(x, t) if isfloat(it) else _trunc(self.value(x, t)))]
        if not xs:
            return
        stmts, labels = [], []
        s, w = put(it, 'r')
        s2, _ = put(it, 'GR_%s' % it)
        s3, _ = put(it, '(%s)%s' % (cname(it), P))
        self.declare(['%s GR_%s;' % (cname(it), it)])
        stmts += ['{ %s r; %s = xin_%s; r = %s; %s }' % (cname(it), P, t, P, s),
                  '%s = xin_%s; GR_%s = %s; %s' % (P, t, it, P, s2), '%s = xin_%s; %s' % (P, t, s3)]
        labels += ['r = %s' % P] * w + ['GR = %s' % P] * w + ['(%s)%s' % (cname(it), P)] * w
        other = Other('const', 'i', '0')
        other.param = 'int k'
        self.fn(place, other, stmts, labels, xs, ['0'], 'from %s in %s to %s' % (t, place.where, it), stack)

    # ---- integer targets

    def intops(self, place, other, xs, ks, stack):
        t, kt, P, O = place.t, other.t, place.lv, other.x
        stmts, labels = [], []
        s, w = put(t, P)
        ops = WIDEOPS if 'll' in (t, kt) or 'ull' in (t, kt) else INTOPS
        if isfloat(kt):
            ops = ARITH
        for op in ops:
            o = gen.OPS[op]
            forms = [('%s = %s %s %s' % (P, P, o, O), True), ('%s %s= %s' % (P, o, O), True),
                     ('%s = %s %s %s' % (P, O, o, P), False)]
            for e, kright in forms:
                if not self.intok(op, t, kt, xs, ks, kright, other):
                    continue
                stmts.append('%s = xin_%s; %s; %s' % (P, t, e, s))
                labels += [e] * w
        if stmts:
            self.fn(place, other, stmts, labels, xs, ks, 'int %s in %s, k %s %s' % (t, place.where, kt, other.kind),
                    stack)

    def intok(self, op, t, kt, xs, ks, kright, other):
        """Whether every pair of values gives a result C defines (with
        wrap-around, as the reference is told) that the target holds."""
        pairs = [(self.value(x, t), self.value(k, kt)) for x in xs for k in ks]
        if not kright:
            pairs = [(b, a) for a, b in pairs]
        if isfloat(kt):
            ct = rtype(t, kt)
            return all(fits(t, _trunc(fop(op, a, b, ct))) for a, b in pairs) and not (
                op == 'div' and other.kind == 'const' and kright and self.value(other.x, kt) == 0)
        ct = rtype('i' if t == 'bf' else t, kt)
        for a, b in pairs:
            if op in ('shl', 'shr'):
                if not 0 <= b <= 31:
                    return False
            elif op in ('div', 'mod'):
                a, b = gen.conv(a, ct), gen.conv(b, ct)
                if not gen.divisorok(op, ct, a, b):
                    return False
        return True


def _trunc(v):
    if isinstance(v, float) and (v != v or v in (floats.INF, -floats.INF)):
        return v
    return int(v)


def kvalues(kt, n, j):
    """n values of the other operand's type kt, going round from j."""
    if isfloat(kt):
        vals = FVALUES[kt] + SPECIAL
    else:
        vals = ivalues(kt)
    if n >= len(vals):
        return list(vals)
    return [vals[(j + 3 * k) % len(vals)] for k in range(n)]


def floattarget(p, t, where, full, j0=0, others=None):
    """Every operator of a floating target in one place (full: every
    kind and every value, against the types others; else a share)."""
    place = Place(where, t)
    if not full:
        # one function: the other operand's type, kind and values, and
        # whether comparisons follow, going round
        kt = gen.rotate(['f', 'd', gen.rotate(gen.LOOPINTS, j0 // 3)], j0)
        kind = gen.rotate(KINDS, j0 // 2)
        xs = kvalues(t, 2, j0 * 5)
        ks = [k for k in kvalues(kt, 3, j0 * 7) if kind != 'const' or not k.startswith('@')][:2]
        other = Other(kind, kt, ks[0])
        ks = ks[:1] if kind == 'const' else ks
        stack = j0 % 3 == 1 and where not in ('regparam', 'stackparam')
        p.arith(place, other, xs, ks, stack)
        p.unary(place, xs, stack)
        if j0 % 4 == 1 and kind != 'const':
            p.compare(place, other, xs, ks, stack, CMP)
        return j0 + 1
    j = j0
    nx = 99
    if others == [t]:
        p.unary(place, kvalues(t, nx, j), False)
    for kt in others:
        for kind in (KINDS if full else [gen.rotate(KINDS, j + (kt == 'd'))]):
            stack = (j % 3 == 1) and where not in ('regparam', 'stackparam')
            # against the eight integer types, a share of the values (a
            # program records at most 65,536 words)
            xs = kvalues(t, nx if isfloat(kt) else 7, j)
            if kind == 'const':
                consts = kvalues(kt, 99 if isfloat(kt) else 3, j) if full else [gen.rotate(kvalues(kt, 99, 0), j)]
                # at run time only: a literal for every other
                consts = [c for c in consts if not c.startswith('@')]
                for c in (consts if full else consts[:1]):
                    other = Other('const', kt, c)
                    p.arith(place, other, xs, [c], stack)
                    j += 1
                continue
            other = Other(kind, kt)
            ks = kvalues(kt, nx if isfloat(kt) else 4, j + 1)
            p.arith(place, other, xs, ks, stack)
            p.compare(place, other, xs, ks, stack, CMP)
            if isfloat(kt) or isfloat(t):
                p.compare(place, other, xs, ks, stack, CMPNAN)
            if kt != t:
                kin = [k for k in ks if not isfloat(kt) or fits(t, fval(k, kt))]
                if kin:
                    p.convin(place, other, xs[:2] if not full else xs, kin, stack)
            j += 1
    return j


def inttarget(p, t, where, full, j0=0):
    """An integer target in one place read in its own value (full: every
    kind, every other type and value; else a share)."""
    place = Place(where, t)
    if not full:
        kt = gen.rotate(['i', 'u', 'c'] if t in ('ll', 'ull') else ['i', 'u', 'c', 'f', 'd', 's'], j0)
        kind = gen.rotate(KINDS, j0 // 2)
        if isfloat(kt):
            xs, ks = [x for x in ivalues(t) if 0 <= ival(x, t) < 100][:2], ['1.5f' if kt == 'f' else '2.25']
        else:
            xs, ks = kvalues(t, 2, j0 * 5), kvalues(kt, 2, j0 * 7)
        other = Other(kind, kt, ks[0])
        p.intops(place, other, xs, ks[:1] if kind == 'const' else ks, j0 % 3 == 1 and 'param' not in where)
        return j0 + 1
    j = j0
    others = (['i', 'u', 'c', 'us', 'f', 'd'] + (['ll'] if t != 'bf' else [])) if full else [
        gen.rotate(['i', 'u', 'c', 'f', 'd', 's'], j0)]
    for kt in others:
        if kt == 'll' and t not in ('ll', 'ull', 'i', 'u'):
            continue
        for kind in (KINDS if full else [gen.rotate(KINDS, j0 + 1)]):
            stack = (j % 3 == 1) and where not in ('regparam', 'stackparam')
            xs = kvalues(t, 99 if full else 3, j)
            if isfloat(kt) and t in ('ll', 'ull'):
                continue
            if isfloat(kt):
                # small values: a floating result must come back into the target
                xs = [x for x in xs if 0 <= ival(x, t) < 100]
                ks = ['1.5f', '(-0.5f)', '3.0f'] if kt == 'f' else ['2.25', '(-1.0)', '0.5']
                if not gen.TYPES.get(t, ('', '', 32, True))[3] or t in ('ull', 'bf'):
                    ks = [k for k in ks if not k.startswith('(-')]
            else:
                ks = kvalues(kt, 99 if full else 3, j + 2)
            if kind == 'const':
                for c in (ks if full else ks[:1]):
                    p.intops(place, Other('const', kt, c), xs, [c], stack)
                    j += 1
                continue
            p.intops(place, Other(kind, kt), xs, ks, stack)
            j += 1
    return j


# ---- sums and products

SUMVALUES = {
    'f': ['1e8f', '(-1e8f)', '1.0f', '0.5f', '(-0.0f)', '1e-40f', '(-1e-40f)', '3.0f', '1e-38f', '0.1f'],
    'd': ['1e8', '(-1e8)', '1.0', '0.5', '(-0.0)', '1e-310', '1e16', '(-1e16)', '3.0', '0.1'],
}
PRODVALUES = {
    'f': ['1e20f', '1e-20f', '(-3.0f)', '0.5f', '1e-30f', '1e30f', '1.0f', '(-0.0f)', '7.0f'],
    'd': ['1e200', '1e-200', '(-3.0)', '0.5', '1e-300', '1e300', '1.0', '(-0.0)', '7.0'],
}
TERMPLACES = ['global', 'fstatic', 'slocal', 'local', 'regparam', 'stackparam', 'elem', 'elemv', 'member',
              'extern', 'twin', 'call', 'const']


class Sum:
    """One expression of 2 to 16 terms: each term a value in a place of
    type float or double, grouped in parentheses at random."""

    def __init__(self, rnd, n, prod, fixed=None):
        self.rnd = rnd
        self.prod = prod
        self.rows = None
        if fixed:
            # (terms' types and places, the text over @k, rows of values)
            self.terms = [(t, where, k) for k, (t, where) in enumerate(fixed[0])]
            self.text, self.rows = fixed[1], fixed[2]
            self.type = 'd' if any(t == 'd' for t, _, _ in self.terms) else 'f'
            return
        self.terms = []     # (type, place, index)
        for k in range(n):
            self.terms.append((rnd.choice(FLOATS), rnd.choice(TERMPLACES), k))
        self.text, self.type = self.group(list(range(n)))

    def group(self, idx):
        if len(idx) == 1:
            t = self.terms[idx[0]][0]
            return '@%d' % idx[0], t
        cut = self.rnd.randint(1, len(idx) - 1)
        a, ta = self.group(idx[:cut])
        b, tb = self.group(idx[cut:])
        # a sum's small groups are products now and then (a*2 + b*2 + ...)
        op = '*' if self.prod or len(idx) == 2 and self.rnd.random() < 0.3 else self.rnd.choice(['+', '+', '+', '-'])
        wrap = self.rnd.random() < 0.6
        text = '%s %s %s' % (a, op, b if len(idx) - cut == 1 else '(%s)' % b)
        return ('(%s)' % text if wrap and len(idx) > 2 else text), ('d' if 'd' in (ta, tb) else 'f')


def fixedsums():
    """Shapes that people write: a regrouping shows in (x + 0.5f) + (y +
    z) with y and -y large; ten products of a sum; eight calls of float and
    double in one sum."""
    ten = [('f', gen.rotate(TERMPLACES[:-2], k)) for k in range(10)]
    calls = [(gen.rotate(FLOATS, k), 'call') for k in range(8)]
    big = ['1e8f', '(-1e8f)', '1.0f', '0.5f']
    return [
        ([('f', 'local'), ('f', 'global'), ('f', 'regparam')], '(@0 + 0.5f) + (@1 + @2)',
         [['1.0f', '1e8f', '(-1e8f)'], ['1.0f', '(-1e8f)', '1e8f'], ['0.5f', '1e-40f', '(-0.0f)'],
          ['(-0.0f)', '(-0.0f)', '(-0.0f)']]),
        ([('d', 'member'), ('f', 'stackparam'), ('d', 'elemv')], '(@0 + 0.5) + (@1 + @2)',
         [['1.0', '1e16', '(-1e16)'], ['1.0', '1e8f', '(-1e8)'], ['0.5', '1e-40f', '(-0.0)'],
          ['(-0.0)', '(-0.0f)', '(-0.0)']]),
        (ten, ' + '.join('@%d * 2.0f' % k for k in range(10)),
         [[gen.rotate(big, r + k) for k in range(10)] for r in range(4)]),
        (calls, ' + '.join('@%d' % k for k in range(8)),
         [[gen.rotate(big, r + k).replace('f', '') if t == 'd' else gen.rotate(big, r + k)
           for k, (t, _) in enumerate(calls)] for r in range(4)]),
    ]


def sums(prog, start, count, shapes=()):
    """Adds to prog `count` random sums and products (drawn by
    random.Random(start)), each called with four rows of values, after the
    given fixedsums shapes."""
    rnd = random.Random(start)
    for m in range(count + len(shapes)):
        prod = rnd.random() < 0.3
        nterms = rnd.randint(2, 16)
        s = Sum(rnd, nterms, prod, shapes[m] if m < len(shapes) else None)
        table = PRODVALUES if prod else SUMVALUES
        nrows = 4
        rows = s.rows or [[rnd.choice(table[t] + ['@gz / gz', '@1.0f / gzf'] if rnd.random() < 0.1 else table[t])
                           for t, _, _ in s.terms] for _ in range(nrows)]
        params, args, locs, inits, texts, sets = [], [[] for _ in rows], [], [], [], [[] for _ in rows]
        for (t, where, k) in s.terms:
            c = cname(t)
            name = 't%d_%s' % (k, t)
            if where in ('regparam', 'stackparam', 'call'):
                # parameters: the first ones in registers, those after eight
                # integers on the stack
                params.append((where == 'stackparam', '%s %s' % (c, name), k))
                for r, row in enumerate(rows):
                    args[r].append((where == 'stackparam', row[k]))
                texts.append('id_%s(%s)' % (t, name) if where == 'call' else name)
                prog.needs.add(t)
                continue
            if where == 'const':
                texts.append('(%s)' % rows[0][k] if not rows[0][k].startswith('@') else '(%s)' % table[t][0])
                continue
            if where in ('slocal', 'local'):
                locs.append('%s%s %s;' % ('static ' if where == 'slocal' else '', c, name))
                inits.append('%s = R_%s[%d];' % (name, t, k))
                texts.append(name)
            else:
                pl = Place(where, t)
                prog.declare(pl.filedecl)
                prog.declare(pl.otherdecl, True)
                lv = pl.lv
                texts.append(lv)
                for r, row in enumerate(rows):
                    sets[r].append('%s = %s;' % (lv.replace('[gi]', '[2]'), _runtime(row[k])))
                continue
            for r, row in enumerate(rows):
                sets[r].append('R_%s[%d] = %s;' % (t, k, _runtime(row[k])))
        # two terms may name one place (the same global): both then hold
        # the value set last
        expr = s.text
        for k in sorted(range(len(texts)), reverse=True):
            expr = expr.replace('@%d' % k, texts[k])
        regp = [x for x in params if not x[0]]
        stkp = [x for x in params if x[0]]
        plist = [x[1] for x in regp] + ([STACKARGS.rstrip(', ')] if stkp else []) + [x[1] for x in stkp]
        stmts, labels = [], []
        rt = s.type
        put1, w = put(rt, expr)
        stmts.append(put1)
        labels += [expr] * w
        # assigned to one of its own terms (of the expression's type, so
        # that nothing narrows), read in its own value
        own = [text for (t, where, k), text in zip(s.terms, texts)
               if t == rt and where not in ('const', 'call')]
        if own:
            target = rnd.choice(own)
            put2, _ = put(rt, target)
            stmts.append('%s = %s; %s' % (target, expr, put2))
            labels += ['%s = %s' % (target, expr)] * w
            opname = '*' if s.prod else '+'
            stmts.append('%s %s= %s; %s' % (target, opname, expr, put2))
            labels += ['%s %s= %s' % (target, opname, expr)] * w
        n = len(prog.funcs)
        text = 'static void c%d(%s) { %s }' % (n, ', '.join(plist) or 'void', ' '.join(locs + inits + stmts))
        prog.funcs.append(text)
        for r in range(nrows):
            regargs = [_runtime(v) for st, v in args[r] if not st]
            stkargs = [_runtime(v) for st, v in args[r] if st]
            call = regargs + ([STACKVALS.rstrip(', ')] if stkargs else []) + stkargs
            prog.runners.append('    %s c%d(%s);' % (' '.join(sets[r]), n, ', '.join(call)))
        count = nrows * len(labels)
        prog.cases.append((prog.nwords, count, '%s of %d terms' % ('product' if s.prod else 'sum', len(s.terms)), text))
        prog.labels.extend('%s (row %d)' % (l, r) for r in range(nrows) for l in labels)
        prog.nwords += count
        prog.needs.update(['f', 'd'])
    prog.declare(['float R_f[16]; double R_d[16];'])


def _runtime(v):
    """A value of the rows as C text: '@...' is made at run time."""
    return '(%s)' % v[1:] if v.startswith('@') else v


def tables():
    return (['%s.%s.%s' % (t, w, k) for t in FLOATS for w in PLACES for k in OTHERS] +
            ['%s.conv' % t for t in FLOATS] +
            ['int.%s.%s' % (t, w) for t in INTS for w in INTPLACES.get(t, PLACES)] + ['sums.%d' % k for k in range(9)] + ['sample'])


INTPLACES = {'bf': ['global', 'local', 'member']}
# the other operand's types of place.T.PLACE.KIND
OTHERS = {'f': ['f'], 'd': ['d'], 'int': gen.LOOPINTS}


def generate(which):
    p = PlaceProgram('place.' + which)
    head, _, rest = which.partition('.')
    if head in FLOATS and rest != 'conv':
        where, _, kind = rest.partition('.')
        floattarget(p, head, where, True, 0, OTHERS[kind])
    elif head in FLOATS and rest == 'conv':
        for where in PLACES:
            for it in gen.LOOPINTS + ['f' if head == 'd' else 'd']:
                p.convout(Place(where, head), it, FVALUES[head] + SPECIAL, where == 'member')
    elif head == 'int':
        t, _, where = rest.partition('.')
        inttarget(p, t, where, True)
    elif head == 'sums':
        sums(p, int(rest), 100 if rest != '0' else 0, fixedsums() if rest == '0' else ())
    else:
        # every floating type in every place, every integer type in one
        # place going round, the conversions out of a few, and a few sums
        j = 0
        for t in FLOATS:
            for where in PLACES:
                j = floattarget(p, t, where, False, j)
                if j % 4 == 0:
                    p.convout(Place(where, t), gen.rotate(gen.LOOPINTS + ['f' if t == 'd' else 'd'], j),
                              FVALUES[t][:3], j % 8 == 0)
        for t in INTS:
            j = inttarget(p, t, gen.rotate(INTPLACES.get(t, PLACES), j), False, j)
        sums(p, 1000, 1, fixedsums()[:2])
    return p
