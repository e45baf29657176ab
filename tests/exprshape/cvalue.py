# C's value of a small expression, for the rewrite table (rewrites.py): a
# parser of the expressions its rows are written in and an evaluator with
# C's rules on this target (char 8 bits, short 16, int and long 32,
# two's complement wrapping as the reference's -fwrapv gives it, IEEE
# single and double). It says which operand values a row may run with:
# none whose value C leaves undefined (a division by zero, INT_MIN / -1, a
# shift by the width or more, a floating value converted to an integer type
# that cannot hold it), and none where long long, eight bytes in the
# reference and four here, gives another value: every value is computed
# both ways and kept only where the words recorded agree.
#
# Expressions: the operands A, B and C, the assigned object X (A's type,
# holding A's value), integer and floating literals with C's suffixes,
# casts to the basic types, unary - ~ ! +, the binary operators, ?:, and
# X's = and compound assignments.
import math
import re
import struct

INF = float('inf')
NAN = float('nan')

# type: (bits, signed) of the integer types; the floating types 'f' and 'd'
INTS = {
    'c': (8, True), 'uc': (8, False), 's': (16, True), 'us': (16, False),
    'i': (32, True), 'u': (32, False), 'l': (32, True), 'ul': (32, False),
    'll': (64, True), 'ull': (64, False),
}
# the names a row's casts use
CASTS = {
    'char': 'c', 'signed char': 'c', 'unsigned char': 'uc', 'short': 's', 'unsigned short': 'us',
    'int': 'i', 'unsigned': 'u', 'long long': 'll', 'unsigned long long': 'ull', 'float': 'f', 'double': 'd',
}


class Undefined(Exception):
    """C gives the expression no value for these operands."""


def f32(v):
    """v rounded to single precision."""
    if math.isnan(v) or math.isinf(v):
        return v
    try:
        return struct.unpack('<f', struct.pack('<f', v))[0]
    except OverflowError:
        return math.copysign(INF, v)


def inttof32(n):
    """An integer rounded to single precision at once (no detour through a
    double, which would round twice above 2^53)."""
    if abs(n) < (1 << 53):
        return f32(float(n))
    m, shift = abs(n), abs(n).bit_length() - 24
    q, r = divmod(m, 1 << shift)
    half = 1 << (shift - 1)
    if r > half or (r == half and q & 1):
        q += 1
    return math.copysign(float(q << shift), n)


class Model:
    """The sizes of a build: long long of eight bytes (the reference) or
    four (this dialect, where it is long)."""

    def __init__(self, wide):
        self.wide = wide

    def bits(self, t):
        if t in ('ll', 'ull') and not self.wide:
            return 32
        return INTS[t][0]

    def rank(self, t):
        return {'i': 2, 'u': 2, 'l': 3, 'ul': 3, 'll': 4 if self.wide else 3, 'ull': 4 if self.wide else 3}[t]

    def wrap(self, t, v):
        bits, signed = self.bits(t), INTS[t][1]
        v &= (1 << bits) - 1
        if signed and v >> (bits - 1):
            v -= 1 << bits
        return v

    def promote(self, t):
        if t in ('c', 'uc', 's', 'us') or (t.startswith('b') and int(t[1:]) < 32):
            return 'i'
        if t.startswith('b'):
            return 'u'
        return t

    def common(self, a, b):
        """The usual arithmetic conversions."""
        if 'd' in (a, b):
            return 'd'
        if 'f' in (a, b):
            return 'f'
        a, b = self.promote(a), self.promote(b)
        if a == b:
            return a
        if INTS[a][1] == INTS[b][1]:
            return a if self.rank(a) >= self.rank(b) else b
        u, s = (a, b) if not INTS[a][1] else (b, a)
        if self.rank(u) >= self.rank(s):
            return u
        # a signed type of higher rank: it, where it holds every value of
        # the unsigned one, else its unsigned type
        return s if self.bits(s) > self.bits(u) else {'l': 'ul', 'll': 'ull'}[s]

    def convert(self, t, v, to):
        """v of type t as a value of type to."""
        if to == t:
            return v
        if to in ('f', 'd'):
            if t in ('f', 'd'):
                return f32(v) if to == 'f' else v
            return inttof32(v) if to == 'f' else float(v)
        if t in ('f', 'd'):
            if math.isnan(v) or math.isinf(v):
                raise Undefined()
            n = math.trunc(v)
            if self.wrap(to, n) != n:
                raise Undefined()
            return n
        return self.wrap(to, v)


# ---- parsing: a row's text to a tree of tuples

TOKEN = re.compile(r'\s*(?:(?P<num>0[xX][0-9a-fA-F]+[uUlL]*|\d+\.\d*(?:[eE][-+]?\d+)?[fF]?|\d+[eE][-+]?\d+[fF]?|'
                   r'\d+[uUlL]*)|(?P<name>[A-Za-z_]\w*)|(?P<op><<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^]=|'
                   r'[-+*/%&|^~!<>?:(),=]))')
BINARY = [('||',), ('&&',), ('|',), ('^',), ('&',), ('==', '!='), ('<', '>', '<=', '>='), ('<<', '>>'),
          ('+', '-'), ('*', '/', '%')]
ASSIGN = ('=', '+=', '-=', '*=', '/=', '%=', '<<=', '>>=', '&=', '|=', '^=')


def tokens(text):
    out, at = [], 0
    text = text.rstrip()
    while at < len(text):
        m = TOKEN.match(text, at)
        if not m or m.end() == at:
            raise ValueError('cannot read %r at %d' % (text, at))
        at = m.end()
        kind = m.lastgroup
        out.append((kind, m.group(kind)))
    return out


class Parser:
    def __init__(self, text):
        self.toks = tokens(text)
        self.at = 0

    def peek(self, k=0):
        return self.toks[self.at + k] if self.at + k < len(self.toks) else (None, None)

    def take(self, want=None):
        tok = self.peek()
        if want is not None and tok[1] != want:
            raise ValueError('expected %s, found %s' % (want, tok[1]))
        self.at += 1
        return tok

    def parse(self):
        e = self.assign()
        if self.at != len(self.toks):
            raise ValueError('text after the expression: %r' % (self.toks[self.at:],))
        return e

    def assign(self):
        if self.peek()[1] == 'X' and self.peek(1)[1] in ASSIGN:
            self.take()
            op = self.take()[1]
            return ('asg', op, self.assign())
        return self.cond()

    def cond(self):
        c = self.binary(0)
        if self.peek()[1] == '?':
            self.take()
            a = self.assign()
            self.take(':')
            b = self.cond()
            return ('?', c, a, b)
        return c

    def binary(self, level):
        if level == len(BINARY):
            return self.unary()
        e = self.binary(level + 1)
        while self.peek()[1] in BINARY[level]:
            op = self.take()[1]
            e = ('bin', op, e, self.binary(level + 1))
        return e

    def casttype(self):
        """The type name after '(' when there is one, else None."""
        k, words = self.at, []
        while k < len(self.toks) and self.toks[k][0] == 'name' and self.toks[k][1] in (
                'signed', 'unsigned', 'char', 'short', 'int', 'long', 'float', 'double'):
            words.append(self.toks[k][1])
            k += 1
        if not words or k >= len(self.toks) or self.toks[k][1] != ')':
            return None
        name = ' '.join(words)
        if name not in CASTS:
            raise ValueError('no type %s' % name)
        self.at = k + 1
        return CASTS[name]

    def unary(self):
        tok = self.peek()
        if tok[1] in ('-', '~', '!', '+'):
            self.take()
            return ('un', tok[1], self.unary())
        if tok[1] == '(':
            self.take()
            t = self.casttype()
            if t:
                return ('cast', t, self.unary())
            e = self.assign()
            while self.peek()[1] == ',':
                self.take()
                e = ('comma', e, self.assign())
            self.take(')')
            return e
        self.take()
        if tok[0] == 'num':
            return ('num', tok[1])
        if tok[0] == 'name' and tok[1] in ('A', 'B', 'C', 'X'):
            return ('opd', tok[1])
        raise ValueError('unexpected %r' % (tok,))


def literal(text, model):
    """(type, value) of a C literal."""
    t = text.lower()
    if '.' in t or ('e' in t and not t.startswith('0x')):
        if t.endswith('f'):
            return 'f', f32(float(t[:-1]))
        return 'd', float(t)
    suffix = t.lstrip('0123456789abcdefx')
    v = int(t[:len(t) - len(suffix)], 0)
    unsigned, longs = 'u' in suffix, suffix.count('l')
    decimal = not t.startswith('0x') and not (t.startswith('0') and len(t) > 1)
    order = ['i', 'u', 'l', 'ul', 'll', 'ull'] if longs == 0 else ['l', 'ul', 'll', 'ull'] if longs == 1 else ['ll', 'ull']
    if unsigned:
        order = [x for x in order if x.startswith('u')]
    elif decimal and longs < 2:
        # C89: a decimal constant is int, long or unsigned long
        order = [x for x in order if x in ('i', 'l', 'ul')]
    for x in order:
        bits, signed = model.bits(x), INTS[x][1]
        if v <= ((1 << (bits - 1)) - 1 if signed else (1 << bits) - 1):
            return x, v
    raise Undefined()


# ---- evaluation

class Env:
    def __init__(self, model, types, values):
        self.model = model
        self.types = types      # operand letter -> type
        self.values = values    # operand letter -> value
        self.x = None           # X's value
        self.xtype = types.get('A')


def field(t):
    return t.startswith('b')


def typeof(tree, env):
    """The type of tree, whatever its operands' values."""
    m = env.model
    kind = tree[0]
    if kind == 'num':
        return literal(tree[1], m)[0]
    if kind == 'opd':
        t = env.xtype if tree[1] == 'X' else env.types[tree[1]]
        return 'i' if field(t) else t
    if kind == 'comma':
        typeof(tree[1], env)
        return typeof(tree[2], env)
    if kind == 'cast':
        typeof(tree[2], env)
        return tree[1]
    if kind == 'un':
        t = typeof(tree[2], env)
        if tree[1] == '~' and t in ('f', 'd'):
            raise ValueError('~ of a floating value')
        return 'i' if tree[1] == '!' else t if t in ('f', 'd') else m.promote(t)
    if kind == '?':
        typeof(tree[1], env)
        return m.common(typeof(tree[2], env), typeof(tree[3], env))
    if kind == 'asg':
        right = typeof(tree[2], env)
        if tree[1] != '=':
            bintype(tree[1][:-1], typeof(('opd', 'X'), env), right, m)
        return 'i' if field(env.xtype) else env.xtype
    return bintype(tree[1], typeof(tree[2], env), typeof(tree[3], env), m)


def bintype(op, a, b, m):
    if op in ('&&', '||', '<', '>', '<=', '>=', '==', '!='):
        return 'i'
    if op in ('%', '<<', '>>', '&', '|', '^') and ('f' in (a, b) or 'd' in (a, b)):
        raise ValueError('%s of a floating value' % op)
    if op in ('<<', '>>'):
        return m.promote(a)
    return m.common(a, b)


def evaluate(tree, env):
    """(type, value) of the tree; Undefined where C gives none."""
    m = env.model
    kind = tree[0]
    if kind == 'num':
        return literal(tree[1], m)
    if kind == 'opd':
        if tree[1] == 'X':
            return typeof(tree, env), env.x
        t = env.types[tree[1]]
        return ('i' if field(t) else t), env.values[tree[1]]
    if kind == 'comma':
        evaluate(tree[1], env)
        return evaluate(tree[2], env)
    if kind == 'cast':
        t, v = evaluate(tree[2], env)
        return tree[1], m.convert(t, v, tree[1])
    if kind == 'un':
        t, v = evaluate(tree[2], env)
        op = tree[1]
        if op == '!':
            return 'i', int(not v)
        if t not in ('f', 'd'):
            t = m.promote(t)
        if op == '+':
            return t, v
        if op == '-':
            return t, (-v if t in ('f', 'd') else m.wrap(t, -v))
        if t in ('f', 'd'):
            raise ValueError('~ of a floating value')
        return t, m.wrap(t, ~v)
    if kind == '?':
        # only the branch taken runs
        _, cv = evaluate(tree[1], env)
        t = typeof(tree, env)
        bt, bv = evaluate(tree[2] if cv else tree[3], env)
        return t, m.convert(bt, bv, t)
    if kind == 'bin':
        op = tree[1]
        if op in ('&&', '||'):
            _, a = evaluate(tree[2], env)
            if bool(a) == (op == '||'):
                return 'i', int(bool(a))
            _, b = evaluate(tree[3], env)
            return 'i', int(bool(b))
        return binary(op, evaluate(tree[2], env), evaluate(tree[3], env), m)
    if kind == 'asg':
        xt = env.xtype
        op = tree[1]
        rt, rv = evaluate(tree[2], env)
        store = 'u' if field(xt) else xt
        if op != '=':
            rt, rv = binary(op[:-1], (typeof(('opd', 'X'), env), env.x), (rt, rv), m)
        nv = m.convert(rt, rv, store)
        if field(xt):
            # a floating value must fit the field's own width
            if rt in ('f', 'd') and nv >> int(xt[1:]):
                raise Undefined()
            nv &= (1 << int(xt[1:])) - 1
        env.x = nv
        return ('i' if field(xt) else xt), nv
    raise ValueError(kind)


def binary(op, a, b, m):
    (at, av), (bt, bv) = a, b
    if op in ('<<', '>>'):
        if at in ('f', 'd') or bt in ('f', 'd'):
            raise ValueError('shift of a floating value')
        t = m.promote(at)
        count = bv
        if count < 0 or count >= m.bits(t):
            raise Undefined()
        v = m.convert(at, av, t)
        return t, m.wrap(t, v << count) if op == '<<' else v >> count
    t = m.common(at, bt)
    x, y = m.convert(at, av, t), m.convert(bt, bv, t)
    if op in ('<', '>', '<=', '>=', '==', '!='):
        return 'i', int({'<': x < y, '>': x > y, '<=': x <= y, '>=': x >= y, '==': x == y, '!=': x != y}[op])
    if t in ('f', 'd'):
        if op == '+':
            v = x + y
        elif op == '-':
            v = x - y
        elif op == '*':
            v = x * y
        elif op == '/':
            if y == 0:
                if x == 0 or math.isnan(x):
                    v = NAN
                else:
                    v = math.copysign(INF, x) * math.copysign(1, y)
            else:
                v = x / y
        else:
            raise ValueError('%s of a floating value' % op)
        return t, f32(v) if t == 'f' else v
    if op in ('/', '%'):
        if y == 0:
            raise Undefined()
        q = abs(x) // abs(y) * (1 if (x < 0) == (y < 0) else -1)
        if m.wrap(t, q) != q:
            raise Undefined()   # INT_MIN / -1
        return t, q if op == '/' else m.wrap(t, x - q * y)
    v = {'+': x + y, '-': x - y, '*': x * y, '&': x & y, '|': x | y, '^': x ^ y}[op]
    return t, m.wrap(t, v)


def words(t, v, model):
    """The words that record value v of type t (a float bit for bit, every
    NaN as one word; an integer as its low word)."""
    if t == 'f':
        if math.isnan(v):
            return [0x7FC00000]
        return [struct.unpack('<I', struct.pack('<f', v))[0]]
    if t == 'd':
        if math.isnan(v):
            return [0x7FF80000, 0]
        u = struct.unpack('<Q', struct.pack('<d', v))[0]
        return [u >> 32, u & 0xFFFFFFFF]
    return [v & 0xFFFFFFFF]


NARROW = {'sc': 'c', 'us': 'us'}


def record(tree, types, values, context):
    """The words context records of tree with these operand values, the
    same for both widths of long long; None where C gives no value or the
    widths disagree."""
    out = []
    for wide in (True, False):
        m = Model(wide)
        env = Env(m, types, values)
        env.x = values.get('A')
        try:
            t, v = evaluate(tree, env)
            if context == 'value':
                w = words(t, v, m)
            elif context == 'test':
                w = [int(bool(v))]
            else:
                n = m.convert(t, v, NARROW[context])
                w = [n & 0xFFFFFFFF]
        except Undefined:
            return None
        out.append(w)
    return out[0] if out[0] == out[1] else None


def resulttype(tree, types):
    """The type of tree with operands of these types (this dialect's); None
    where C takes no such operands."""
    try:
        return typeof(tree, Env(Model(False), types, {}))
    except ValueError:
        return None
