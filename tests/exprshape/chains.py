# Chained assignments and assignments whose value is used: a chain
# `t1 = t2 = ... = src` of 1 to 4 targets, each target a place of one type
# and each link a plain assignment or a compound one (every operator of
# C's, those of + - * / on floating targets), whose value is used in a
# context: an expression statement, an initializer, the condition of if,
# while, do, for and ?:, an arm of ?:, an operand on either side, the
# argument of a call (alone, beside a call, and among eight more arguments
# with calls before and after it), a return value, an index, the index of
# a place stored to, a switch value, an operand of && and !, the left of a
# comma, a comparison.
#
# Types: signed and unsigned char and short, int, unsigned, long long, float,
# double, a pointer, and unsigned bit-fields of 3, 9 and 17 bits.
# Places of a target: a global, an element by constant, variable and
# called index (`a[ix(2)]`), an element whose index is itself an
# assignment (`a[x = ix(2)]`) or a chain with a called place
# (`a[ai[ix(7)] = x = ix(2)]`), `*p(2)` (a call returns the address), a
# member of a global structure, through a global pointer and through a
# call (`pq(2)->m`), a local, a register local, a static local, a register
# parameter and a stack parameter (after eight int parameters). The source
# is a constant, a global, a call's result, an operation on two calls'
# results, or an element at a called index incremented or decremented
# (`++a[ix(5)]`, `a[ix(5)]--`).
#
# Structures (struct tables): structures of 3, 12, 20 and 16 bytes (chars,
# ints, a double) assigned in chains of 1 to 4 to a global, an element by
# constant and by called index, `*ps(2)`, `pw(2)->s`, a member of a
# global, through a global pointer, a local, a static local and a
# parameter, from a global, a call's result (`mk(3)`), `*ps(0)`, a
# conditional, a comma and a local; the value used as a statement, an
# initializer, a member (`(a = b).y`, also as an argument), an argument
# (alone and beside calls), a return value, an arm of ?:, a comma's right.
#
# Every case records what the context computed, how many calls of each
# kind ran (each called index or address is evaluated once) and every
# target read back without calls. A value model of C's conversions keeps
# out what C leaves undefined (a floating value converted to an integer
# type that cannot hold it, a zero divisor, a shift by the width or more)
# and what this dialect gives another meaning (long long is four bytes
# here: values it holds stay within int, and it takes no compound
# operator).
#
#   chains.sample        a fixed share for CI: every context with every
#                        type outermost, the outer target turning through
#                        the type's places, 1 to 4 deep; all-integer chains
#                        of three called places
#   chains.pairs.K       every pair of targets (outer, inner) in turn with
#                        every context, table K of PAIRTABLES
#   chains.N             random chains (number N, 120 cases)
#   chains.struct        every structure target beside every called one,
#                        every source with every context
#   chains.struct.N      random structure chains (number N, 60 cases)
import math
import random
import struct

TYPES = ['sc', 'uc', 's', 'us', 'i', 'u', 'll', 'f', 'd', 'p', 'b3', 'b9', 'b17']
CTYPE = {'sc': 'signed char', 'uc': 'unsigned char', 's': 'short', 'us': 'unsigned short', 'i': 'int',
         'u': 'unsigned', 'll': 'long long', 'f': 'float', 'd': 'double', 'p': 'int *',
         'b3': 'unsigned', 'b9': 'unsigned', 'b17': 'unsigned'}
# every type by its typedef (so that one declaration declares pointers too)
CNAME = {t: 'T_' + t for t in CTYPE}
BITS = {'sc': (8, True), 'uc': (8, False), 's': (16, True), 'us': (16, False), 'i': (32, True),
        'u': (32, False), 'll': (32, True), 'b3': (3, False), 'b9': (9, False), 'b17': (17, False)}
FIELDS = ['b3', 'b9', 'b17']
PLACES = ['g', 'ec', 'ev', 'ecall', 'easg', 'echain', 'pcall', 'm', 'pm', 'pq', 'l', 'r', 's', 'prm', 'sprm']
MEMBERS = ['m', 'pm', 'pq']
CALLED = ['ecall', 'easg', 'echain', 'pcall', 'pq']
LOCALS = ['l', 'r', 's', 'prm', 'sprm']
CONTEXTS = ['stmt', 'init', 'if', 'while', 'do', 'for', 'cond', 'arm', 'operand', 'roperand', 'arg', 'arg2', 'arg9',
            'ret', 'index', 'addr', 'switch', 'logic', 'not', 'comma', 'cmp']
# a target's initial value (every object of the type starts with it)
INIT = {'sc': -5, 'uc': 200, 's': -300, 'us': 60000, 'i': 11, 'u': 3000000000, 'll': -77, 'f': 2.5, 'd': -6.25,
        'p': 5, 'b3': 6, 'b9': 300, 'b17': 100000}
# source constants: (text, type, value)
CONSTS = [('0', 'i', 0), ('1', 'i', 1), ('(-1)', 'i', -1), ('7', 'i', 7), ('100', 'i', 100), ('255', 'i', 255),
          ('300', 'i', 300), ('(-129)', 'i', -129), ('40000', 'i', 40000), ('(-70000)', 'i', -70000),
          ('2147483647', 'i', 2147483647), ('(-2147483647 - 1)', 'i', -2147483648),
          ('4294967295u', 'u', 4294967295), ('2147483648u', 'u', 2147483648), ('65u', 'u', 65),
          ('2.75f', 'f', 2.75), ('(-0.5f)', 'f', -0.5), ('100.25f', 'f', 100.25), ('(-0.0f)', 'f', -0.0),
          ('1.5', 'd', 1.5), ('(-3.25)', 'd', -3.25), ('65.75', 'd', 65.75), ('0.1', 'd', 0.1),
          ('(-0.0)', 'd', -0.0), ('1e5', 'd', 1e5)]
GARR = 16


def isfloat(t):
    return t in ('f', 'd')


def isint(t):
    return t in BITS


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def conv(v, src, dst):
    """v of type src converted to dst, or None where C leaves it undefined
    or this dialect differs (long long holds 32 bits here)."""
    if dst == 'p' or src == 'p':
        return v if dst == src else None
    if isint(dst):
        if isfloat(src):
            if math.isnan(v) or math.isinf(v):
                return None
            v = math.trunc(v)
            w, signed = BITS[dst]
            lo, hi = (-(1 << (w - 1)), 1 << (w - 1)) if signed else (0, 1 << w)
            return v if lo <= v < hi else None
        w, signed = BITS[dst]
        if dst == 'll':
            return v if -(1 << 31) <= v < (1 << 31) else None
        v &= (1 << w) - 1
        if signed and v >= 1 << (w - 1):
            v -= 1 << w
        return v
    if dst == 'f':
        return f32(float(v))
    return float(v)


def promote(t):
    if t in ('d', 'f', 'p'):
        return t
    if t in ('u', 'll'):
        return t
    return 'i'


COMPOUND = ['+=', '-=', '*=', '/=', '%=', '&=', '|=', '^=', '<<=', '>>=']
FLOATOPS = ['+=', '-=', '*=', '/=']


def wrap(r, t):
    r &= 0xFFFFFFFF
    return r if t == 'u' or r < 1 << 31 else r - (1 << 32)


def arith(a, at, b, bt, op):
    """a op b (op a compound assignment's) under C's conversions: (value,
    type), or None where C leaves it undefined (a zero divisor, INT_MIN / -1,
    a shift count outside the width) or long long is in it (its width this
    dialect gives another meaning)."""
    at, bt = promote(at), promote(bt)
    if 'll' in (at, bt) or 'p' in (at, bt):
        return None
    o = op[:-1]
    if 'd' in (at, bt) or 'f' in (at, bt):
        if op not in FLOATOPS:
            return None
        a, b = float(a), float(b)
        if o == '/':
            if b == 0:
                return None
            r = a / b
        else:
            r = {'+': a + b, '-': a - b, '*': a * b}[o]
        return (float(r), 'd') if 'd' in (at, bt) else (f32(r), 'f')
    if o in ('<<', '>>'):
        # the type is the promoted left operand's
        if not 0 <= b < 32:
            return None
        if o == '<<':
            return wrap(a << b, at), at
        return (a & 0xFFFFFFFF) >> b if at == 'u' else a >> b, at
    t = 'u' if 'u' in (at, bt) else 'i'
    a, b = wrap(a, t), wrap(b, t)
    if o in ('/', '%'):
        if b == 0 or (t == 'i' and a == -(1 << 31) and b == -1):
            return None
        q = abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)
        return wrap(q if o == '/' else a - q * b, t), t
    r = {'+': a + b, '-': a - b, '*': a * b, '&': a & b, '|': a | b, '^': a ^ b}[o]
    return wrap(r, t), t


def rec(t, x):
    """The statement that records x of type t."""
    if t == 'f':
        return 'putf(%s);' % x
    if t == 'd':
        return 'putd(%s);' % x
    if t == 'p':
        return 'put((unsigned)((%s) - garr));' % x
    return 'put((unsigned)(%s));' % x


def nwords(t):
    return 2 if t == 'd' else 1


def valtype(t):
    """The type an assignment to a target of type t has as a value."""
    return 'u' if t in FIELDS else t


def cval(t, v):
    """A C constant of type t and value v (a target's initial value)."""
    if t == 'p':
        return 'garr + %d' % v
    if t == 'f':
        return repr(float(v)) + 'f'
    if t == 'd':
        return repr(float(v))
    if t in ('u', 'us', 'uc') or t in FIELDS:
        return '%du' % v
    return '(%d)' % v if v < 0 else str(v)


def places(t):
    return MEMBERS if t in FIELDS else PLACES


class Target:
    def __init__(self, t, place, n):
        self.t, self.place, self.n = t, place, n

    def text(self):
        t, n = self.t, self.n
        return {
            'g': 'g%s%d' % (t, n), 'ec': 'a%s[%d]' % (t, n), 'ev': 'a%s[kv%d]' % (t, n),
            'ecall': 'a%s[ix(%d)]' % (t, n), 'easg': 'a%s[xs%d = ix(%d)]' % (t, n, n),
            'echain': 'a%s[ai[ix(%d)] = xs%d = ix(%d)]' % (t, n + 5, n, n),
            'pcall': '*p%s(%d)' % (t, n), 'm': 'gq%d.m%s' % (n, t), 'pm': 'gqp%d->m%s' % (n, t),
            'pq': 'pq(%d)->m%s' % (n, t), 'l': 'l%s%d' % (t, n), 'r': 'r%s%d' % (t, n), 's': 's%s%d' % (t, n),
            'prm': 'p%s%d' % (t, n), 'sprm': 'q%s%d' % (t, n)}[self.place]

    def readback(self):
        """The object read without calls, or None when it is not visible
        to the function that records (a local of a returning function)."""
        t, n = self.t, self.n
        if self.place in ('ec', 'ev', 'ecall', 'easg', 'echain', 'pcall'):
            return 'a%s[%d]' % (t, n)
        if self.place in ('pm', 'pq'):
            return 'qa[%d].m%s' % (n, t)
        return self.text()

    def decl(self):
        """The declaration of a local, register local or static local."""
        t, n = self.t, self.n
        c = CNAME[t]
        if self.place == 'l':
            return '%s l%s%d = %s;' % (c, t, n, cval(t, INIT[t]))
        if self.place == 'r':
            return 'register %s r%s%d = %s;' % (c, t, n, cval(t, INIT[t]))
        if self.place == 's':
            return 'static %s s%s%d;' % (c, t, n)
        if self.place == 'ev':
            return 'int kv%d = %d;' % (n, n)
        return None

    def setup(self):
        """The statement that gives a static local its first value."""
        if self.place == 's':
            return 's%s%d = %s;' % (self.t, self.n, cval(self.t, INIT[self.t]))
        return None


class Chain:
    """targets (outermost first), the link operators, the source (text, type,
    value); value() the model's value of each link, None when undefined."""

    def __init__(self, targets, ops, src):
        self.targets, self.ops, self.src = targets, ops, src

    def text(self):
        x = self.src[0]
        for tg, op in reversed(list(zip(self.targets, self.ops))):
            x = '%s %s %s' % (tg.text(), op, x)
        return x

    def values(self):
        v, vt = self.src[2], self.src[1]
        out = []
        for tg, op in reversed(list(zip(self.targets, self.ops))):
            if op == '=':
                v = conv(v, vt, tg.t)
            else:
                if tg.t == 'p':
                    return None
                r = arith(INIT[tg.t], tg.t, v, vt, op)
                if r is None:
                    return None
                v = conv(r[0], r[1], tg.t)
            if v is None:
                return None
            vt = tg.t
            out.append(v)
        return list(reversed(out))


def applies(ctx, t, v):
    """Whether context ctx can use a value v of type t."""
    if ctx == 'switch':
        return isint(t)
    if ctx in ('index', 'addr') and isfloat(t):
        return conv(v, t, 'i') is not None
    return True


def context(ctx, t, e, k):
    """The statements of context ctx around e (a value of type t), and the
    words they record. k numbers the case (names of its helpers)."""
    vt = valtype(t)
    c = CNAME[vt]
    other = {'f': '0.25f', 'd': '0.5', 'p': '1'}.get(vt, '3')
    if ctx in ('stmt', 'ret'):
        # (a returned value: the case's own function returns it)
        return ['%s;' % e], 0, []
    if ctx == 'init':
        return ['{ %s w = %s; %s }' % (c, e, rec(vt, 'w'))], nwords(vt), []
    if ctx == 'if':
        return ['if (%s) put(1); else put(2);' % e], 1, []
    if ctx == 'while':
        return ['n = 0; while (%s) { n++; break; } put(n);' % e], 1, []
    if ctx == 'do':
        return ['n = 0; do { if (++n > 1) break; } while (%s); put(n);' % e], 1, []
    if ctx == 'for':
        return ['for (n = 5; %s; ) { n = 6; break; } put(n);' % e], 1, []
    if ctx == 'cond':
        return ['put((%s) ? 3 : 4);' % e], 1, []
    if ctx == 'arm':
        zero = {'p': 'garr'}.get(vt, '0')
        return [rec(vt, 'vone ? (%s) : %s' % (e, zero))], nwords(vt), []
    if ctx == 'operand':
        if vt == 'p':
            return [rec(vt, '(%s) + 1' % e)], 1, []
        return [rec(vt if isfloat(vt) else 'i', '(%s) + %s' % (e, other))], nwords(vt), []
    if ctx == 'roperand':
        if vt == 'p':
            return ['put((unsigned)(garr + 9 - (%s)));' % e], 1, []
        return [rec(vt if isfloat(vt) else 'i', '%s - (%s)' % (other if vt != 'f' else '0.75f', e))], nwords(vt), []
    if ctx == 'arg':
        return ['take%d(%s);' % (k, e)], nwords(vt), ['static void take%d(%s v) { %s }' % (k, c, rec(vt, 'v'))]
    if ctx == 'arg2':
        return (['take%d(ix(9), %s, 5);' % (k, e)], nwords(vt) + 2,
                ['static void take%d(int a, %s v, int b) { put((unsigned)a); %s put((unsigned)b); }'
                 % (k, c, rec(vt, 'v'))])
    if ctx == 'arg9':
        # among eight more arguments, calls before and after it: the last on
        # the stack
        return (['take%d(ix(1), 2, ix(3), %s, 4, ix(5), vone, ix(7), 8);' % (k, e)], nwords(vt) + 8,
                ['static void take%d(int a, int b, int c, %s v, int d, int e, int f, int g, int h) '
                 '{ put((unsigned)(a + b * 2 + c * 4 + d * 8 + e * 16 + f * 32 + g * 64)); %s put((unsigned)h); '
                 'put((unsigned)a); put((unsigned)c); put((unsigned)e); put((unsigned)g); put((unsigned)b); '
                 'put((unsigned)d); }' % (k, c, rec(vt, 'v'))])
    if ctx == 'index':
        if vt == 'p':
            return ['put((unsigned)*(%s));' % e], 1, []
        if isfloat(vt):
            return ['put((unsigned)garr[(int)(%s) & 15]);' % e], 1, []
        return ['put((unsigned)garr[(%s) & 15]);' % e], 1, []
    if ctx == 'addr':
        if vt == 'p':
            return ['*(%s) += 5; put(sumg());' % e], 1, []
        if isfloat(vt):
            return ['garr2[(int)(%s) & 15] += 5; put(sumg());' % e], 1, []
        return ['garr2[(%s) & 15] += 5; put(sumg());' % e], 1, []
    if ctx == 'switch':
        return ['switch (%s) { case 0: put(100); break; case 1: put(101); break; case 7: put(107); break; '
                'case -1: put(99); break; default: put(102); }' % e], 1, []
    if ctx == 'logic':
        return ['put((%s) && vone);' % e], 1, []
    if ctx == 'not':
        return ['put(!(%s));' % e], 1, []
    if ctx == 'comma':
        return ['put(((%s), 5));' % e], 1, []
    if ctx == 'cmp':
        if vt == 'p':
            return ['put((%s) == garr + 7);' % e], 1, []
        return ['put((%s) == %s);' % (e, {'f': '2.75f', 'd': '1.5'}.get(vt, '7'))], 1, []
    raise ValueError(ctx)


class ChainProgram:
    def __init__(self, name):
        self.name = name
        self.funcs = []
        self.runners = []
        self.cases = []
        self.labels = []
        self.nwords = 0
        self.k = 0

    def add(self, chain, ctx):
        """One case; False when the model finds it undefined."""
        vals = chain.values()
        if vals is None:
            return False
        t0 = chain.targets[0].t
        if not applies(ctx, t0, vals[0]):
            return False
        k = self.k
        self.k += 1
        e = chain.text()
        body, words, helpers = context(ctx, t0, e, k)
        first = self.nwords
        labels = ['t%d: %s' % (k, ctx)] * words
        prm = [tg for tg in chain.targets if tg.place == 'prm']
        sprm = [tg for tg in chain.targets if tg.place == 'sprm']
        params = ['%s %s' % (CNAME[tg.t], tg.text()) for tg in prm]
        args = [cval(tg.t, INIT[tg.t]) for tg in prm]
        if sprm:
            params += ['int d%d' % j for j in range(8)] + ['%s %s' % (CNAME[tg.t], tg.text()) for tg in sprm]
            args += [str(j) for j in range(8)] + [cval(tg.t, INIT[tg.t]) for tg in sprm]
        decls = [tg.decl() for tg in chain.targets if tg.decl()]
        decls += [tg.setup() for tg in chain.targets if tg.setup()]
        out = list(helpers)
        ret = ctx == 'ret'
        if ret:
            vt = valtype(t0)
            out.append('static %s f%d(%s)\n{\n    %s\n    return %s;\n}' % (
                CNAME[vt], k, ', '.join(params) or 'void', ' '.join(decls), e))
            body = [rec(vt, 'f%d(%s)' % (k, ', '.join(args)))]
            words = nwords(vt)
            labels = ['t%d: return' % k] * words
            params, decls = [], []
        readback = []
        labels.append('t%d: calls' % k)
        words += 1
        for tg in chain.targets:
            if ret and tg.place in LOCALS:
                continue
            readback.append(rec(tg.t, tg.readback()))
            labels += ['t%d: %s' % (k, tg.readback())] * nwords(tg.t)
            words += nwords(tg.t)
            if tg.place in ('easg', 'echain'):
                readback.append('put((unsigned)xs%d);' % tg.n)
                labels.append('t%d: xs%d' % (k, tg.n))
                words += 1
            if tg.place == 'echain':
                readback.append('put((unsigned)ai[%d]);' % (tg.n + 5))
                labels.append('t%d: ai[%d]' % (k, tg.n + 5))
                words += 1
        if len(chain.src) > 3:
            # a source that increments an element: the element too
            readback.append(rec(chain.src[1], 'a%s[5]' % chain.src[1]))
            labels += ['t%d: a%s[5]' % (k, chain.src[1])] * nwords(chain.src[1])
            words += nwords(chain.src[1])
        out.append('static void t%d(%s)\n{\n    int n;\n    %s\n    reset();\n    %s\n    put(ncalls);\n    %s\n}' % (
            k, ', '.join(params) or 'void', ' '.join(decls), '\n    '.join(body), ' '.join(readback)))
        self.funcs += ['/* case %d */' % k] + out + ['/* end %d */' % k]
        self.runners.append('    t%d(%s);' % (k, ', '.join(args) if not ret else ''))
        self.cases.append((first, words, '%s: %s' % (ctx, e), ' '.join(body)))
        self.labels += labels
        self.nwords += words
        return True

    def common(self):
        out = ['/* generated by tests/exprshape/chains.py: %s */' % self.name,
               'unsigned res[%d];\nunsigned nres;' % max(self.nwords, 1),
               'static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % max(self.nwords, 1),
               'static void putf(float v) { union { float f; unsigned u; } x; x.f = v; put(x.u); }',
               'static void putd(double v) { union { double d; unsigned u[2]; } x; x.d = v; put(x.u[0]); '
               'put(x.u[1]); }',
               'int garr[%d] = {%s};' % (GARR, ', '.join(str((j * 37 + 11) % 201 - 100) for j in range(GARR))),
               'int garr2[%d];' % GARR,
               'unsigned ncalls;',
               'int vone = 1;',
               'int xs1, xs2, xs3, xs4, xs5;']
        out += ['typedef %s T_%s;' % (CTYPE[t], t) for t in TYPES]
        members = ' '.join('%s m%s;' % (CNAME[t], t) for t in TYPES if t not in FIELDS)
        fields = ' '.join('unsigned m%s : %s;' % (t, t[1:]) for t in FIELDS)
        out.append('struct Q { %s %s };' % (members, fields))
        out.append('struct Q qa[10], gq1, gq2, gq3, gq4, gq5;')
        out.append('struct Q *gqp1 = &qa[1], *gqp2 = &qa[2], *gqp3 = &qa[3], *gqp4 = &qa[4], *gqp5 = &qa[5];')
        for t in TYPES:
            if t in FIELDS:
                continue
            c = CNAME[t]
            out.append('%s g%s1, g%s2, g%s3, g%s4, g%s5, a%s[10], v%s;' % ((c,) + (t,) * 7))
            out.append('static %s *p%s(int n) { ncalls += 16; return &a%s[n]; }' % (c, t, t))
            out.append('static %s c%s(%s v) { ncalls += 4096; return v; }' % (c, t, c))
        out.append('static int ix(int n) { ncalls += 1; return n; }')
        out.append('static struct Q *pq(int n) { ncalls += 256; return &qa[n]; }')
        out.append('static unsigned sumg(void) { unsigned s = 0; int j; for (j = 0; j < %d; j++) '
                   's = s * 31u + (unsigned)garr2[j] + (unsigned)garr[j]; return s; }' % GARR)
        sets = ['ncalls = 0;', 'for (j = 0; j < %d; j++) { garr2[j] = 0; garr[j] = (j * 37 + 11) %% 201 - 100; }'
                % GARR, 'xs1 = xs2 = xs3 = xs4 = xs5 = 0;',
                'vi = 300; vu = 4000000000u; vsc = -100; vf = 3.5f; vd = 66.5; vp = garr + 9;']
        loop = []
        for t in TYPES:
            v = cval(t, INIT[t])
            if t not in FIELDS:
                sets.append('g%s1 = g%s2 = g%s3 = g%s4 = g%s5 = %s;' % (t, t, t, t, t, v))
                loop.append('a%s[j] = %s;' % (t, v))
            loop.append('qa[j].m%s = %s;' % (t, v))
            sets.append('gq1.m%s = gq2.m%s = gq3.m%s = gq4.m%s = gq5.m%s = %s;' % (t, t, t, t, t, v))
        sets.append('for (j = 0; j < 10; j++) { %s }' % ' '.join(loop))
        out.append('static void reset(void)\n{\n    int j;\n    %s\n}' % '\n    '.join(sets))
        return out

    def write(self, d, writeprogram):
        out = self.common() + self.funcs
        writeprogram(d, out, '', self.runners, self.nwords, self.cases)
        with open(d + '/labels.txt', 'w') as f:
            f.write(''.join(l + '\n' for l in self.labels))


def sources(t):
    """The sources a chain whose innermost target has type t may take:
    (text, type, value)."""
    if t == 'p':
        return [('garr + %d' % j, 'p', j) for j in (0, 3, 7, 12)] + [('vp', 'p', 9), ('cp(garr + 4)', 'p', 4),
                                                                    ('++ap[ix(5)]', 'p', 6, 'inc'),
                                                                    ('ap[ix(5)]--', 'p', 5, 'inc')]
    out = list(CONSTS)
    out += [('vi', 'i', 300), ('vu', 'u', 4000000000), ('vsc', 'sc', -100), ('vf', 'f', 3.5), ('vd', 'd', 66.5),
            ('ci(-3)', 'i', -3), ('cd(2.25)', 'd', 2.25), ('cf(5.5f)', 'f', 5.5), ('cu(70000u)', 'u', 70000),
            ('ci(3) + ci(4)', 'i', 7), ('cd(2.25) * cf(2.0f)', 'd', 4.5), ('cus(ix(9)) - 300', 'i', -291)]
    # an element at a called index incremented: the value before or after
    for u in ('sc', 'us', 'i', 'u', 'f', 'd'):
        out.append(('++a%s[ix(5)]' % u, u, conv(INIT[u] + 1, 'd' if isfloat(u) else 'i', u), 'inc'))
        out.append(('a%s[ix(5)]--' % u, u, INIT[u], 'inc'))
    return out


def targets():
    """Every target kind (type, place)."""
    return [(t, p) for t in TYPES for p in places(t)]


def chain(R, kinds, ops=None, src=None):
    """A chain of targets of the given kinds (numbered 1, 2, ... from the
    outside), with a source that keeps it defined (the first of a few
    tries), or None."""
    tgs = [Target(t, p, j + 1) for j, (t, p) in enumerate(kinds)]
    if ops is None:
        ops = ['=' if R.random() < 0.75 or t in ('p', 'll') else
               R.choice(FLOATOPS if isfloat(t) else ['+=', '-='] + COMPOUND) for t, p in kinds]
    inner = kinds[-1][0]
    pool = sources(inner)
    if any(t == 'p' for t, p in kinds) and not all(t == 'p' for t, p in kinds):
        return None
    for attempt in range(12):
        s = src if src is not None and attempt == 0 else R.choice(pool)
        c = Chain(tgs, ops, s)
        if c.values() is not None:
            return c
    return None


def generate_sample():
    """Every context with every type outermost, the outer target's place
    turning through its type's places (so every target kind is outermost
    somewhere), depth 1 to 4 and the inner targets at called places of
    other types; all-integer chains of three called places."""
    p = ChainProgram('chains.sample')
    R = random.Random(91)
    for ci, ctx in enumerate(CONTEXTS):
        for ti, t in enumerate(TYPES):
            for attempt in range(8):
                depth = 1 + (ci + ti + attempt) % 4
                ks = [(t, places(t)[(ci + ti * 5 + attempt) % len(places(t))])]
                for d in range(1, depth):
                    u = pointerpeer(t, R)
                    ks.append((u, R.choice(CALLED if u not in FIELDS else ['pq'])))
                c = chain(R, ks)
                if c and p.add(c, ctx):
                    break
    ints = ['sc', 'uc', 's', 'us', 'i', 'u']
    for j in range(12):
        ks = [(ints[(j + d) % len(ints)], CALLED[(j + d) % len(CALLED)]) for d in range(3)]
        c = chain(R, ks, ['='] * 3)
        if c:
            p.add(c, CONTEXTS[j % len(CONTEXTS)])
    return p


def pointerpeer(t, R):
    """A type for a target beside one of type t (pointers go with pointers)."""
    if t == 'p':
        return 'p'
    return R.choice([x for x in TYPES if x != 'p'])


PAIRTABLES = 80


def generate_pairs(k):
    """Table k of PAIRTABLES: every pair (outer, inner) of target kinds
    whose outer kind falls to this table, the context turning."""
    p = ChainProgram('chains.pairs.%d' % k)
    R = random.Random(9100 + k)
    kinds = targets()
    j = 0
    for a, ka in enumerate(kinds):
        if a % PAIRTABLES != k:
            continue
        for kb in kinds:
            if (ka[0] == 'p') != (kb[0] == 'p'):
                continue
            for attempt in range(6):
                c = chain(R, [ka, kb], ['='] * 2)
                if c and p.add(c, CONTEXTS[(j + attempt) % len(CONTEXTS)]):
                    break
            j += 1
    return p


def generate_random(number, count=120):
    p = ChainProgram('chains.%d' % number)
    R = random.Random(number * 7919 + 91)
    kinds = targets()
    made = 0
    while made < count:
        depth = R.choice([1, 2, 2, 3, 3, 4, 4])
        ptr = R.random() < 0.08
        pool = [x for x in kinds if (x[0] == 'p') == ptr]
        ks = []
        for d in range(depth):
            # a called address in most chains
            if R.random() < 0.5:
                called = [x for x in pool if x[1] in CALLED]
                ks.append(R.choice(called))
            else:
                ks.append(R.choice(pool))
        c = chain(R, ks)
        if c and p.add(c, R.choice(CONTEXTS)):
            made += 1
    return p


def tables():
    return ['sample', 'struct'] + ['pairs.%d' % k for k in range(PAIRTABLES)]


def generate(which):
    """The program of chains.WHICH (see the head of this file)."""
    if which == 'sample':
        return generate_sample()
    if which.startswith('pairs.'):
        return generate_pairs(int(which[6:]))
    if which == 'struct' or which.startswith('struct.'):
        return generate_struct(which)
    return generate_random(int(which))


def known(which):
    """Whether chains.WHICH names a program."""
    import re
    return which in tables() or re.match(r'(struct\.)?\d+$', which) is not None


# ---- structures
# name -> members (type, name); the second member is the one a context reads
STRUCTS = {
    'S3': [('sc', 'a'), ('sc', 'b'), ('sc', 'c')],
    'S12': [('i', 'x'), ('i', 'y'), ('u', 'z')],
    'S20': [('i', 'a'), ('s', 'b'), ('i', 'c'), ('u', 'd'), ('i', 'e')],
    'S16': [('d', 'd'), ('i', 'i')],
}
SPLACES = ['g', 'ec', 'ecall', 'pcall', 'm', 'pm', 'pq', 'l', 's', 'prm']
SCALLED = ['ecall', 'pcall', 'pq']
SSOURCES = ['const', 'call', 'pcall', 'cond', 'comma', 'local']
SCONTEXTS = ['stmt', 'init', 'member', 'arg', 'arg2', 'ret', 'arm', 'comma', 'membercall']


def spattern(s, k):
    """The values of the members of a structure of type s in pattern k."""
    return [cval(t, (k * 7 + j * 3 + 1) if t != 'd' else (k + j) * 0.75 + 0.5) for j, (t, m) in
            enumerate(STRUCTS[s])]


class STarget:
    def __init__(self, s, place, n):
        self.s, self.place, self.n = s, place, n

    def text(self):
        s, n = self.s, self.n
        return {'g': 'g%s_%d' % (s, n), 'ec': 'sa%s[%d]' % (s, n), 'ecall': 'sa%s[ix(%d)]' % (s, n),
                'pcall': '*ps%s(%d)' % (s, n), 'm': 'gw%d.s%s' % (n, s), 'pm': 'gwp%d->s%s' % (n, s),
                'pq': 'pw(%d)->s%s' % (n, s), 'l': 'l%s_%d' % (s, n), 's': 's%s_%d' % (s, n),
                'prm': 'p%s_%d' % (s, n)}[self.place]

    def readback(self):
        s, n = self.s, self.n
        if self.place in ('ec', 'ecall', 'pcall'):
            return 'sa%s[%d]' % (s, n)
        if self.place in ('pm', 'pq'):
            return 'wa[%d].s%s' % (n, s)
        return self.text()

    def decl(self):
        s, n = self.s, self.n
        if self.place == 'l':
            return 'struct %s l%s_%d = gi%s;' % (s, s, n, s)
        if self.place == 's':
            return 'static struct %s s%s_%d;' % (s, s, n)
        return None

    def setup(self):
        """The statement that gives a static local its first value."""
        return 's%s_%d = gi%s;' % (self.s, self.n, self.s) if self.place == 's' else None


def ssource(s, kind):
    return {'const': 'gc%s' % s, 'call': 'mk%s(3)' % s, 'pcall': '*ps%s(0)' % s,
            'cond': '(vone ? gc%s : gd%s)' % (s, s), 'comma': '(ix(0), gd%s)' % s, 'local': 'w0'}[kind]


class StructProgram(ChainProgram):
    def add_struct(self, s, kinds, src, ctx):
        k = self.k
        self.k += 1
        tgs = [STarget(s, p, j + 1) for j, p in enumerate(kinds)]
        e = ssource(s, src)
        for tg in reversed(tgs):
            e = '%s = %s' % (tg.text(), e)
        size = len(STRUCTS[s]) + (1 if s == 'S16' else 0)
        second = STRUCTS[s][1]
        helpers = []
        if ctx == 'stmt':
            body, words = ['%s;' % e], 0
        elif ctx == 'init':
            body, words = ['{ struct %s w = %s; rec%s(w); }' % (s, e, s)], size
        elif ctx == 'member':
            body, words = [rec(second[0], '(%s).%s' % (e, second[1]))], nwords(second[0])
        elif ctx == 'membercall':
            body, words = ['take%d((%s).%s);' % (k, e, second[1])], nwords(second[0])
            helpers.append('static void take%d(%s v) { %s }' % (k, CNAME[second[0]], rec(second[0], 'v')))
        elif ctx == 'arg':
            body, words = ['rec%s(%s);' % (s, e)], size
        elif ctx == 'arg2':
            body, words = ['take%d(ix(9), %s, 5);' % (k, e)], size + 2
            helpers.append('static void take%d(int a, struct %s v, int b) { put((unsigned)a); rec%s(v); '
                           'put((unsigned)b); }' % (k, s, s))
        elif ctx == 'arm':
            body, words = ['rec%s(vone ? (%s) : gd%s);' % (s, e, s)], size
        elif ctx == 'comma':
            body, words = ['rec%s((ix(0), %s));' % (s, e)], size
        elif ctx == 'ret':
            body, words = [], size
        else:
            raise ValueError(ctx)
        labels = ['t%d: %s' % (k, ctx)] * words
        prm = [tg for tg in tgs if tg.place == 'prm']
        params = ['struct %s %s' % (s, tg.text()) for tg in prm]
        args = ['gi%s' % s for tg in prm]
        decls = [tg.decl() for tg in tgs if tg.decl()]
        if src == 'local':
            decls.append('struct %s w0 = ge%s;' % (s, s))
        decls += [tg.setup() for tg in tgs if tg.setup()]
        out = list(helpers)
        ret = ctx == 'ret'
        if ret:
            out.append('static struct %s f%d(%s)\n{\n    %s\n    return %s;\n}' % (
                s, k, ', '.join(params) or 'void', ' '.join(decls), e))
            body = ['rec%s(f%d(%s));' % (s, k, ', '.join(args))]
            params, decls = [], []
        readback = []
        labels.append('t%d: calls' % k)
        words += 1
        for tg in tgs:
            if ret and tg.place in ('l', 's', 'prm'):
                continue
            readback.append('rec%s(%s);' % (s, tg.readback()))
            labels += ['t%d: %s' % (k, tg.readback())] * size
            words += size
        out.append('static void t%d(%s)\n{\n    %s\n    reset();\n    %s\n    put(ncalls);\n    %s\n}' % (
            k, ', '.join(params) or 'void', ' '.join(decls), '\n    '.join(body), ' '.join(readback)))
        self.funcs += ['/* case %d */' % k] + out + ['/* end %d */' % k]
        self.runners.append('    t%d(%s);' % (k, ', '.join(args) if not ret else ''))
        self.cases.append((self.nwords, words, '%s: %s' % (ctx, e), ' '.join(body)))
        self.labels += labels
        self.nwords += words

    def common(self):
        out = ['/* generated by tests/exprshape/chains.py: %s */' % self.name,
               'unsigned res[%d];\nunsigned nres;' % max(self.nwords, 1),
               'static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % max(self.nwords, 1),
               'static void putd(double v) { union { double d; unsigned u[2]; } x; x.d = v; put(x.u[0]); '
               'put(x.u[1]); }',
               'unsigned ncalls;', 'int vone = 1;']
        out += ['typedef %s T_%s;' % (CTYPE[t], t) for t in TYPES]
        sets = ['ncalls = 0;']
        for s, ms in STRUCTS.items():
            out.append('struct %s { %s };' % (s, ' '.join('%s %s;' % (CNAME[t], m) for t, m in ms)))
        out.append('struct W { %s int tag; };' % ' '.join('struct %s s%s;' % (s, s) for s in STRUCTS))
        out.append('struct W wa[8], gw1, gw2, gw3, gw4, gw5;')
        out.append('struct W *gwp1 = &wa[1], *gwp2 = &wa[2], *gwp3 = &wa[3], *gwp4 = &wa[4], *gwp5 = &wa[5];')
        out.append('static int ix(int n) { ncalls += 1; return n; }')
        out.append('static struct W *pw(int n) { ncalls += 256; return &wa[n]; }')
        for s, ms in STRUCTS.items():
            init = lambda k: '{%s}' % ', '.join(spattern(s, k))
            out.append('struct %s gc%s = %s, gd%s = %s, ge%s = %s, gi%s = %s;' % (
                s, s, init(1), s, init(2), s, init(3), s, init(4)))
            out.append('struct %s g%s_1, g%s_2, g%s_3, g%s_4, g%s_5, sa%s[8];' % ((s,) * 7))
            out.append('static struct %s *ps%s(int n) { ncalls += 16; return &sa%s[n]; }' % (s, s, s))
            fill = ' '.join('r.%s = (%s)(v * %d + %d);' % (m, CNAME[t], j + 2, j) for j, (t, m) in enumerate(ms))
            out.append('static struct %s mk%s(int v) { struct %s r; ncalls += 4096; %s return r; }' % (
                s, s, s, fill))
            out.append('static void rec%s(struct %s v) { %s }' % (s, s, ' '.join(rec(t, 'v.' + m) for t, m in ms)))
            sets.append('g%s_1 = g%s_2 = g%s_3 = g%s_4 = g%s_5 = gi%s;' % ((s,) * 6))
            sets.append('for (j = 0; j < 8; j++) { sa%s[j] = gi%s; wa[j].s%s = gi%s; }' % ((s,) * 4))
            sets.append('sa%s[0] = ge%s;' % (s, s))
            sets.append('gw1.s%s = gw2.s%s = gw3.s%s = gw4.s%s = gw5.s%s = gi%s;' % ((s,) * 6))
        out.append('static void reset(void)\n{\n    int j;\n    %s\n}' % '\n    '.join(sets))
        return out


def generate_struct(which):
    p = StructProgram('chains.' + which)
    if which == 'struct':
        # every target place beside every called one and a global, before
        # and after it; every source with every context, 1 to 3 deep;
        # turning through the types
        j = 0
        names = list(STRUCTS)
        for a in SPLACES:
            for b in SCALLED + ['g']:
                s = names[j % len(names)]
                p.add_struct(s, [a, b] if j % 2 else [b, a], SSOURCES[j % len(SSOURCES)],
                             SCONTEXTS[j % len(SCONTEXTS)])
                j += 1
        for ctx in SCONTEXTS:
            for src in SSOURCES:
                s = names[j % len(names)]
                depth = 1 + j % 3
                kinds = [SPLACES[(j + d * 3) % len(SPLACES)] for d in range(depth)]
                if depth > 1:
                    kinds[1] = SCALLED[j % len(SCALLED)]
                p.add_struct(s, kinds, src, ctx)
                j += 1
        for s in names:
            p.add_struct(s, ['ecall', 'ecall'], 'call', 'stmt')
            p.add_struct(s, ['pq', 'pcall', 'ecall', 'pm'], 'call', 'member')
        return p
    R = random.Random(int(which[7:]) * 104729 + 5)
    for k in range(60):
        depth = R.choice([1, 2, 2, 3, 4])
        kinds = []
        for d in range(depth):
            kinds.append(R.choice(SCALLED) if R.random() < 0.5 else R.choice(SPLACES))
        # one target once
        kinds = [x for j, x in enumerate(kinds)]
        p.add_struct(R.choice(list(STRUCTS)), kinds, R.choice(SSOURCES), R.choice(SCONTEXTS))
    return p
