# The floating table: a variable of type float or double against constants
# of every form (float, double and integer literals, casts of them, known
# values of float and double locals, a float local copied to a double,
# infinities and NaNs made at run time), under every arithmetic operator,
# comparison (as a value and as an if's test), compound assignment and
# logical operator, the constant on either side; the variable itself a
# parameter (with the same special values made at run time) or a local of
# known value. float.unary applies the unary operators and the identities
# that hold for integers only (x - x, x * 0, x + 0, x == x, ...) to the
# variable's forms; float.conv converts every floating form to every
# integer type (values in the type's range only: beyond it C leaves the
# result undefined) and back, and float to double and double to float.
#
# Results are recorded bit for bit (every NaN as one word: its sign and
# payload are not C's business). Left out: a division by a zero known at
# compile time (refused there as a zero divide).
import math
import struct

import gen

FOPS = ['add', 'sub', 'mul', 'div', 'lt', 'gt', 'le', 'ge', 'eq', 'ne', 'aadd', 'asub', 'amul', 'adiv',
        'land', 'lor']
INF = float('inf')
NAN = float('nan')


def f32(v):
    """v rounded to single precision; None where a finite value is out of
    float's range (converting it is undefined)."""
    try:
        return struct.unpack('<f', struct.pack('<f', v))[0]
    except OverflowError:
        return None


def value(text):
    """The value and type of a literal of the lists below."""
    t = text.strip('()').replace(' ', '')
    if t.endswith('f'):
        return f32(float(t[:-1])), 'f'
    if t.endswith('u'):
        return int(t[:-1]), 'u'
    if '.' in t or 'e' in t:
        return float(t), 'd'
    return eval(t), 'i'


LIT_F = ['0.1f', '16777217.0f', '1e-40f', '3.4e38f', '(-0.0f)', '0.0f', '1.5f', '(-7.0f)', '1e-45f', '0.5f',
         '3.0f']
LIT_D = ['0.1', '16777217.0', '(-0.0)', '0.0', '1e-310', '1.7e308', '1.5', '3.4e38', '1e-40',
         '9007199254740993.0', '3.0']
LIT_I = ['0', '1', '(-1)', '16777217', '2147483647', '(-2147483647 - 1)', '4294967295u', '7']
# made at run time from a global zero (gz and gzf): text, value
RUNTIME = [('1.0f / gzf', INF), ('-1.0 / gz', -INF), ('gz / gz', NAN), ('(1.0 / gz) - (1.0 / gz)', NAN)]
CNAMES = {'f': 'float', 'd': 'double', 'i': 'int', 'u': 'unsigned'}
FORMS = ['lit_f', 'lit_d', 'lit_i', 'cast_f', 'cast_d', 'known_f', 'known_d', 'chain', 'runtime_f', 'runtime_d']

# the variable's values: literals, and the special ones made at run time
XVALUES = {
    'f': ['0.0f', '(-0.0f)', '1.5f', '0.1f', '(-0.1f)', '16777216.0f', '16777218.0f', '1e-40f',
          '1.17549435e-38f', '3.4e38f', '(-3.4e38f)', '1e-45f', '7.0f', '(-2.5f)'],
    'd': ['0.0', '(-0.0)', '1.5', '0.1', '(-0.1)', '16777217.0', '9007199254740993.0', '1e-310',
          '2.2250738585072014e-308', '1.7e308', '(-1.7e308)', '4.9e-324', '7.0', '(-2.5)', '((double)0.1f)'],
}
XRUNTIME = [('@1.0f / gzf', INF), ('@-1.0 / gz', -INF), ('@gz / gz', NAN)]


def xvalue(text, t):
    if text.startswith('@'):
        return dict(XRUNTIME)[text]
    if text.startswith('((double)'):
        return f32(0.1)
    v, _ = value(text)
    return f32(v) if t == 'f' else float(v)


def constforms(form):
    """(declaration, operand text, type, value) of each constant of form."""
    out = []
    if form in ('lit_f', 'lit_d', 'lit_i'):
        for text in {'lit_f': LIT_F, 'lit_d': LIT_D, 'lit_i': LIT_I}[form]:
            v, t = value(text)
            out.append(('', text, t, v))
    elif form == 'cast_f':
        for text in LIT_D + LIT_I:
            v = f32(value(text)[0])
            if v is not None:
                out.append(('', '((float)%s)' % text, 'f', v))
    elif form == 'cast_d':
        for text in LIT_F + LIT_I:
            out.append(('', '((double)%s)' % text, 'd', float(value(text)[0])))
    elif form in ('known_f', 'known_d', 'chain'):
        for text in LIT_F + LIT_D + LIT_I:
            v = float(value(text)[0])
            if form == 'known_d':
                out.append(('double k = %s; ' % text, 'k', 'd', v))
                continue
            v = f32(v)
            if v is None:
                continue
            if form == 'known_f':
                out.append(('float k = %s; ' % text, 'k', 'f', v))
            else:
                out.append(('float kf = %s; double k = kf; ' % text, 'k', 'd', v))
    else:
        t = form[-1]
        for text, v in RUNTIME:
            out.append(('%s k = %s; ' % (CNAMES[t], text), 'k', t, v))
    return out


def ctype(a, b):
    """The usual arithmetic conversions of the two operand types."""
    if 'd' in (a, b):
        return 'd'
    if 'f' in (a, b):
        return 'f'
    return 'u' if 'u' in (a, b) else 'i'


def ieee(op, a, b):
    """a op b in double (exact enough to say whether a result fits)."""
    a, b = float(a), float(b)
    if op == 'add':
        return a + b
    if op == 'sub':
        return a - b
    if op == 'mul':
        return a * b
    if b == 0:
        if a == 0 or math.isnan(a):
            return NAN
        return math.copysign(INF, a) * math.copysign(1, b)
    return a / b


def isnan(v):
    return isinstance(v, float) and math.isnan(v)


def put(t, x):
    """A statement that records x of type t, and the words it takes."""
    if t == 'f':
        return 'putf(%s);' % x, 1
    if t == 'd':
        return 'putd(%s);' % x, 2
    return 'put((unsigned)(%s));' % x, 1


class FloatProgram(gen.ConvProgram):
    """ConvProgram's functions over floating variables: each is called with
    every value of its table (runtime entries, '@text', filled by main)."""

    def stmt(self, op, vt, decl, k, kt, kv, xv, left):
        """The statement applying op to x (of type vt) and constant k, and
        its labels; None where C leaves the result undefined or the dialect
        differs by rule."""
        base = gen.compound_base(op) or op
        # a divisor known to be zero at compile time (a literal, or a local
        # of known value) is refused there as a zero divide
        if op == 'adiv' or (op == 'div' and not left):
            if kv == 0 and not k.startswith('k') or kv == 0 and 'gz' not in decl:
                return None
        elif op == 'div' and xv == 0:
            return None
        if op in gen.COMPOUND:
            if vt == 'f' and kt == 'd' and xv is not None:
                if f32(ieee(base, xv, kv)) is None:
                    return None
            s, w = put(vt, 'v')
            e = '{ %s%s v = x; v %s %s; %s }' % (decl, CNAMES[vt], gen.OPS[op], k, s)
            return e, [e] * w
        pair = (k, 'x') if left else ('x', k)
        e = '%s %s %s' % (pair[0], gen.OPS[op], pair[1])
        if op in gen.COMPARE:
            return ('{ %sput((unsigned)(%s)); if (%s) put(1u); else put(0u); }' % (decl, e, e),
                    [decl + e, decl + 'if (%s)' % e])
        if op in gen.LOGICAL:
            return '{ %sput((unsigned)(%s)); }' % (decl, e), [decl + e]
        s, w = put(ctype(vt, kt), e)
        return '{ %s%s }' % (decl, s), [decl + e] * w

    def binary(self, op, vt, form, left, xs):
        """One function of x (of type vt, values xs) and each constant of
        form; where xs is a literal, x is a local of that known value."""
        stmts, labels = [], []
        known = isinstance(xs, str)
        for decl, k, kt, kv in constforms(form):
            xv = xvalue(xs, vt) if known else None
            if not known and op in gen.COMPOUND and vt == 'f' and kt == 'd':
                # a float variable and a double: every value's result must
                # fit back into the float
                if any(f32(ieee(gen.compound_base(op), xvalue(x, vt), kv)) is None for x in xs):
                    continue
            r = self.stmt(op, vt, decl, k, kt, kv, xv, left)
            if r is None:
                continue
            stmts.append(r[0])
            labels.extend(r[1])
        if not stmts:
            return
        side = ' on the left' if left else ''
        if known:
            body = '%s x = %s; %s' % (CNAMES[vt], xs, ' '.join(stmts))
            self.function('int unused', body, ['0'], self.table('i', ['0']),
                          ['x = %s: %s' % (xs, l) for l in labels],
                          '%s x=%s (known %s) const=%s%s' % (gen.OPS[op], vt, xs, form, side))
            return
        vals = list(xs)
        self.function('%s x' % CNAMES[vt], ' '.join(stmts), vals, self.table(vt, vals), labels,
                      '%s x=%s const=%s%s' % (gen.OPS[op], vt, form, side))

    def unary(self, vt, xs):
        """The unary operators and the integer-only identities of x."""
        shapes = ['-x', '+x', '!x', 'x ? 1 : 2', 'x && 1', 'x || 0', 'x == x', 'x != x', 'x < x', 'x > x',
                  'x - x', 'x + 0', '0 + x', 'x * 0', '0 * x', 'x * 1', 'x / 1', '0 - x', '-(-x)', 'x + x',
                  'x * 2', 'x / 2', '-x == x', '!(x == x)', '!(x != x)', '(x != x) + (x == x) * 2']
        stmts, labels = [], []
        for e in shapes:
            t = 'i' if any(o in e for o in ('==', '!=', '<', '>', '!', '?', '&&', '||')) else vt
            s, w = put(t, e)
            stmts.append(s)
            labels.extend([e] * w)
        for e in ['++v', 'v++', '--v', 'v--', 'v += v', 'v -= v', 'v *= 0', 'v = -v']:
            s, w = put(vt, 'v')
            stmts.append('{ %s v = x; put((unsigned)((%s) == v)); %s }' % (CNAMES[vt], e, s))
            labels.extend(['%s == v' % e] + ['v after %s' % e] * w)
        self.group(vt, xs, stmts, labels, 'unary')

    def group(self, vt, xs, stmts, labels, what):
        """The same statements of x, x a parameter with every value of xs,
        and a known local of each literal one."""
        self.function('%s x' % CNAMES[vt], ' '.join(stmts), xs, self.table(vt, xs), labels,
                      '%s x=%s' % (what, vt))
        for x in xs:
            if not x.startswith('@'):
                self.function('int unused', '%s x = %s; %s' % (CNAMES[vt], x, ' '.join(stmts)), ['0'],
                              self.table('i', ['0']), ['x = %s: %s' % (x, l) for l in labels],
                              '%s x=%s (known %s)' % (what, vt, x))

    def conversions(self, vt, xs):
        """x to every integer type, for the values in its range, and to
        the other floating type; every integer form to float and double."""
        for it in gen.LOOPINTS:
            bits, signed = gen.TYPES[it][2], gen.TYPES[it][3]
            lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)
            fits = [x for x in xs if not isnan(xvalue(x, vt)) and not math.isinf(xvalue(x, vt))
                    and lo <= math.trunc(xvalue(x, vt)) <= hi]
            e = '(%s)x' % gen.TYPES[it][0]
            assign = '{ %s i = x; put((unsigned)i); }' % gen.TYPES[it][0]
            self.group(vt, fits, ['put((unsigned)%s);' % e, assign], [e, 'i = x (%s)' % gen.TYPES[it][0]],
                       'to %s' % gen.TYPES[it][0])
        other = 'd' if vt == 'f' else 'f'
        fits = [x for x in xs if f32(xvalue(x, vt)) is not None]
        s1, w = put(other, '(%s)x' % CNAMES[other])
        s2, _ = put(other, 'o')
        self.group(vt, fits, [s1, '{ %s o = x; %s }' % (CNAMES[other], s2)],
                   ['(%s)x' % CNAMES[other]] * w + ['o = x'] * w, 'to %s' % CNAMES[other])

    def fromints(self):
        for it in gen.LOOPINTS:
            vals = gen.VALUES[it] + (['16777217', '16777219', '(-16777217)'] if gen.TYPES[it][2] == 32 else [])
            vals = [v for v in vals if not (v.startswith('(-') and not gen.TYPES[it][3])]
            stmts, labels = [], []
            for ft in ('f', 'd'):
                s, w = put(ft, '(%s)x' % CNAMES[ft])
                s2, _ = put(ft, 'o')
                stmts += [s, '{ %s o = x; %s }' % (CNAMES[ft], s2),
                          'put((unsigned)((%s)x == x));' % CNAMES[ft]]
                labels += ['(%s)x' % CNAMES[ft]] * w + ['o = x (%s)' % CNAMES[ft]] * w + ['(%s)x == x' % CNAMES[ft]]
            name = self.table(it, vals)
            self.function('%s x' % gen.cname(it), ' '.join(stmts), vals, name, labels,
                          'from %s' % gen.TYPES[it][0])
            for v in vals:
                self.function('int unused', '%s x = %s; %s' % (gen.cname(it), v, ' '.join(stmts)), ['0'],
                              self.table('i', ['0']), ['x = %s: %s' % (v, l) for l in labels],
                              'from %s (known %s)' % (gen.TYPES[it][0], v))

    def title(self):
        return 'floats.py: %s' % self.name

    def declarations(self):
        return putdeclarations()


def putdeclarations():
    """putf and putd, which record a float or double bit for bit (every NaN
    as one word), and the global zeros that infinities and NaNs are made
    from at run time."""
    return ['static void putf(float v) { union { float f; unsigned u; } x; x.f = v; '
            'if ((x.u & 0x7F800000u) == 0x7F800000u && (x.u & 0x7FFFFFu)) x.u = 0x7FC00000u; put(x.u); }',
            'static void putd(double v) { union { double d; unsigned u[2]; } x; x.d = v; '
            'if ((x.u[0] & 0x7FF00000u) == 0x7FF00000u && ((x.u[0] & 0xFFFFFu) || x.u[1])) '
            '{ x.u[0] = 0x7FF80000u; x.u[1] = 0; } put(x.u[0]); put(x.u[1]); }',
            'float gzf; double gz;']


def tables():
    """OP.f and OP.d (one program for each type of the variable, so that
    one of comparisons and +debug stays within a file's labels), unary,
    conv and sample."""
    return ['%s.%s' % (op, t) for op in FOPS for t in ('f', 'd')] + ['unary', 'conv', 'sample']


def generate(which):
    """float.OP.T: the variable of type T (f or d), a parameter or a known
    local of each literal value, against every form of constant, the
    constant on either side (compound assignments: on the right);
    float.unary, float.conv; float.sample a share of all for CI."""
    p = FloatProgram('float.' + which)
    j = 0
    which, _, only = which.partition('.')
    for vt in [only] if only else ('f', 'd'):
        xs = XVALUES[vt] + [r for r, _ in XRUNTIME]
        if which == 'unary':
            p.unary(vt, xs)
        elif which == 'conv':
            p.conversions(vt, xs)
        elif which == 'sample':
            for op in FOPS:
                for left in ([False] if op in gen.COMPOUND else [False, True]):
                    form = gen.rotate(FORMS, j)
                    x = gen.rotate(XVALUES[vt], j * 3)
                    p.binary(op, vt, form, left, xs if j % 2 else x)
                    j += 1
        else:
            for form in FORMS:
                for left in ([False] if which in gen.COMPOUND else [False, True]):
                    p.binary(which, vt, form, left, xs)
                    for x in XVALUES[vt]:
                        p.binary(which, vt, form, left, x)
    if which == 'conv':
        p.fromints()
    return p
