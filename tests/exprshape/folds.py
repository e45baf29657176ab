# The fold table: expressions that a compiler is tempted to regroup or
# simplify (a + (b + c) into (a + b) + c, -(a - b) into b - a, x + 0 into
# x, x - x into 0, x / c into x * (1 / c), !(a < b) into a >= b, a cast of
# a cast dropped, a double sum of two floats done in float, factoring,
# constants moved across operands, shift and mask pairs joined), each row
# with values that tell the regrouped result from the written one: for
# floating rows sums that cancel, signed zeros, infinities and NaNs made at
# run time; for integer rows values that wrap around and operands of mixed
# signedness.
#
# Every row runs with its operands living in each place a value lives: a
# literal constant, a local of known value, a local copied from a
# parameter, a register parameter, a stack parameter (after eight int
# arguments), a global, a file-scope static, a static local, an array
# element, a member through a pointer, a call's result, and the places
# mixed along the operands. fold.f and fold.d are the floating rows with
# float and double operands, fold.i the integer rows; results are recorded
# bit for bit (every NaN as one word).
import math
import struct

import floats
import gen

INF = float('inf')
NAN = float('nan')
NZ = -0.0

# place kinds; 'mixed' gives each operand its own place in turn
PLACES = ['const', 'known', 'local', 'reg', 'stack', 'global', 'fstatic', 'slocal', 'array', 'member', 'call',
          'mixed']
MIXED = ['call', 'global', 'reg', 'member', 'local', 'array', 'slocal', 'fstatic']
NAMES = 'ABCD'
# the places that are objects of file scope: declaration, operand (%(t)s
# the type, %(n)s the operand's own name)
STATICS = {
    'global': ('%(t)s g%(n)s;', 'g%(n)s'),
    'fstatic': ('static %(t)s s%(n)s;', 's%(n)s'),
    'array': ('%(t)s a%(n)s[3];', 'a%(n)s[1]'),
    'member': ('struct { int pad; %(t)s m; } m%(n)s, *q%(n)s = &m%(n)s;', 'q%(n)s->m'),
}

# Rows: (name, template, result type, values). In the template A to D are
# the operands (each of the row's type unless the row's name says
# otherwise, see OPTYPES), T the operand type's name; the result type is
# 'T' (the operand type), 'f', 'd', 'i' (an int test) or an integer type
# code. Each value tuple gives A, B, ... in order.
BIG = 1e8       # a float's spacing there is 8
HUGE = 1e17     # a double's spacing there is 16
FROWS = [
    ('sum22', '(A + B) + (C + D)', 'T', [(1, 0.5, BIG, -BIG), (1, 0.5, HUGE, -HUGE), (BIG, -BIG, 1, 0.5)]),
    ('sum12', 'A + (B + C)', 'T', [(1, BIG, -BIG), (1, HUGE, -HUGE), (BIG, 3, 3)]),
    ('sum21', '(A + B) + C', 'T', [(1, BIG, -BIG), (BIG, -BIG, 1), (HUGE, 3, 5)]),
    ('sum13', 'A + (B + (C + D))', 'T', [(1, BIG, -BIG, 0.5), (HUGE, 1, 1, 1)]),
    ('sum4', 'A + B + C + D', 'T', [(BIG, 3, 3, -BIG), (HUGE, 5, 5, -HUGE)]),
    ('sumk', '(A + 3.0f) + 3.0f', 'T', [(BIG,), (HUGE,), (NZ,)]),
    ('sumkd', '(A + 5.0) + 5.0', 'T', [(BIG,), (HUGE,)]),
    ('kmid', '(A + 3.0f) + B', 'T', [(BIG, 3), (HUGE, 5)]),
    ('sub12', 'A - (B - C)', 'T', [(1, BIG, BIG + 8), (HUGE, 3, -3), (NZ, 0, 0)]),
    ('sub21', '(A - B) - C', 'T', [(BIG, 3, 3), (0, NZ, 0)]),
    ('subsum', 'A - (B + C)', 'T', [(BIG, 3, 3), (1, BIG, -BIG)]),
    ('addsub', '(A + B) - C', 'T', [(BIG, 3, BIG), (1, BIG, BIG)]),
    ('cancel', '(A + B) - B', 'T', [(1, BIG), (1, HUGE), (NZ, 0)]),
    ('cancel2', 'A + B - A', 'T', [(BIG, 1), (HUGE, 1)]),
    ('subk', '3.0f - (A - 5.0f)', 'T', [(BIG,), (5,)]),
    ('ksub', '3.0f - (5.0f - A)', 'T', [(BIG,), (2,)]),
    ('ksum', '3.0f - (A + 5.0f)', 'T', [(BIG,), (-8,)]),
    ('negsub', '-(A - B)', 'T', [(1, 1), (1, 2), (NZ, NZ)]),
    ('negneg', '-A - -B', 'T', [(1, 1), (2, 5)]),
    ('negadd', '-A + -B', 'T', [(1, -1), (2, 5)]),
    ('subneg', 'A - -B', 'T', [(NZ, 0), (1, BIG)]),
    ('negmul', '-A * -B', 'T', [(NZ, 3), (2, 5)]),
    ('negdiv', '-A / -B', 'T', [(NZ, 3), (1, 3)]),
    ('neg2', '-(-A)', 'T', [(NZ,), (1.5,)]),
    ('plus0', 'A + 0', 'T', [(NZ,), (1,)]),
    ('plus0f', 'A + 0.0f', 'T', [(NZ,), (1,)]),
    ('zplus', '0.0 + A', 'T', [(NZ,), (1,)]),
    ('minus0', 'A - 0', 'T', [(NZ,), (1,)]),
    ('minusn0', 'A - (-0.0f)', 'T', [(NZ,), (1,)]),
    ('zminus', '0 - A', 'T', [(0,), (1,)]),
    ('times0', 'A * 0', 'T', [(INF,), (-1,), (NAN,)]),
    ('ztimes', '0.0f * A', 'T', [(INF,), (-1,)]),
    ('zdiv', '0 / A', 'T', [(0,), (-1,), (NAN,)]),
    ('times1', 'A * 1', 'T', [(NZ,), (NAN,)]),
    ('div1', 'A / 1', 'T', [(NZ,), (INF,)]),
    ('timesm1', 'A * -1', 'T', [(0,), (NAN,)]),
    ('divm1', 'A / -1', 'T', [(0,), (INF,)]),
    ('self', 'A - A', 'T', [(INF,), (NAN,), (1,)]),
    ('selfdiv', 'A / A', 'T', [(INF,), (0,), (3,)]),
    ('twice', 'A + A', 'T', [(3e38,), (1.7e308,), (NZ,)]),
    ('div3', 'A / 3.0f', 'T', [(3,), (7,), (49,), (0.1,)]),
    ('div10', 'A / 10', 'T', [(3,), (0.3,), (49,)]),
    ('divp', 'A / 0.1', 'T', [(3,), (7,)]),
    ('div4', 'A / 4', 'T', [(3,), (1e-45,), (5e-324,)]),
    ('divdiv', 'A / B / C', 'T', [(1, 3, 7), (1e-40, 1e10, 1e-10)]),
    ('muldiv', 'A * B / B', 'T', [(1e30, 1e30), (0.1, 3)]),
    ('divmul', 'A / B * B', 'T', [(1, 3), (1, 49)]),
    ('mul12', 'A * (B * C)', 'T', [(1e30, 1e30, 1e-30), (1e300, 1e300, 1e-300), (0.1, 3, 7)]),
    ('mul21', '(A * B) * C', 'T', [(1e30, 1e30, 1e-30), (0.1, 3, 7)]),
    ('mulk', 'A * 2.0f * 0.5f', 'T', [(3e38,), (1.7e308,)]),
    ('mulkk', '(A * 3.0f) * 5.0f', 'T', [(0.1,), (0.7,)]),
    ('mulsum', '(A + 3.0f) * 5.0f', 'T', [(0.1,), (BIG,)]),
    ('factor', 'A * B + A * C', 'T', [(3, 0.1, 0.2), (1e30, 1e10, -1e10)]),
    ('factor2', 'A * B - C * A', 'T', [(3, 0.3, 0.1), (10, 0.7, 0.1)]),
    ('notlt', '!(A < B)', 'i', [(NAN, 1), (1, 2)]),
    ('notgt', '!(A > B)', 'i', [(NAN, 1), (2, 1)]),
    ('noteq', '!(A == B)', 'i', [(NAN, NAN), (1, 1)]),
    ('notne', '!(A != B)', 'i', [(NAN, NAN), (1, 1)]),
    ('lt0', '(A < B) == 0', 'i', [(NAN, 1), (1, 2)]),
    ('le', 'A <= B', 'i', [(NAN, 1), (1, NAN), (1, 1)]),
    ('ge', 'A >= B', 'i', [(NAN, 1), (1, NAN), (1, 1)]),
    ('notle', '!(A <= B)', 'i', [(NAN, 1), (1, 1)]),
    ('notge', '!(A >= B)', 'i', [(1, NAN), (2, 1)]),
    ('le0', '(A <= B) == 0', 'i', [(NAN, 1), (1, 2)]),
    ('ifle', 'A >= B ? 1 : 2', 'i', [(NAN, 1), (1, 1)]),
    ('andle', '(A <= B) && (B >= A)', 'i', [(NAN, 1), (1, 2)]),
    ('selfeq', 'A == A', 'i', [(NAN,), (1,)]),
    ('selfne', 'A != A', 'i', [(NAN,), (1,)]),
    ('ifnot', 'A < B ? 1 : 2', 'i', [(NAN, 1), (1, 2)]),
    ('negcmp', '-A < -B', 'i', [(1, 2), (NZ, 0)]),
    ('subcmp', 'A - B < 0', 'i', [(1, 2), (INF, INF)]),
    ('toint', '(T)(int)A', 'T', [(1.5,), (-2.5,)]),
    ('tofloat', '(T)(float)A', 'T', [(0.1,), (16777217,)]),
    ('toint2', '(T)(int)A + A', 'T', [(1.5,), (-2.5,)]),
    ('tofloat2', '(T)(float)A + A', 'T', [(0.1,), (16777217,)]),
    ('todouble', '(T)(double)A', 'T', [(0.1,), (NZ,)]),
    ('dsum', '(double)A + (double)B', 'd', [(BIG, 1), (1e38, 1e38), (0.1, 0.2)]),
    ('dsub', '(double)A - (double)B', 'd', [(BIG, -1), (0.1, 0.2)]),
    ('dmul', '(double)A * (double)B', 'd', [(16777215, 16777215), (1e38, 1e38), (0.1, 3)]),
    ('ddiv', '(double)A / (double)B', 'd', [(1, 3), (1e38, 1e-38)]),
    ('fdsum', '(float)((double)A + (double)B)', 'f', [(BIG, 1), (1e38, 1e38)]),
    ('fdmul', '(float)((double)A * (double)B)', 'f', [(16777215, 16777215), (1e38, 1e38)]),
    ('fsumd', '(double)(A + B)', 'd', [(BIG, 1), (0.1, 0.2)]),
]
# sums and products of 2 to 16 terms, written left to right
for _n in (2, 3, 5, 8, 16):
    _terms = ' + '.join('A B C D'.split()[k % 4] for k in range(_n))
    FROWS.append(('sum%dt' % _n, _terms, 'T', [(BIG, 3, -BIG, 0.5), (HUGE, 5, -HUGE, 0.25)]))
    _terms = ' * '.join('A B C D'.split()[k % 4] for k in range(_n))
    FROWS.append(('prod%dt' % _n, _terms, 'T', [(1e30, 1e10, 1e-30, 1e-10), (3, 0.1, 7, 0.7)]))

IMIN = -2147483648
# Integer rows: operand types are given per row (T is int unless the row
# names its types in OPTYPES).
IROWS = [
    ('isum22', '(A + B) + (C + D)', 'T', [(2147483647, 1, IMIN, -1), (5, 7, -3, 9)]),
    ('isum12', 'A + (B + C)', 'T', [(2147483647, 1, -2)]),
    ('iaddk', '(A + 2147483647) + 2', 'T', [(1,), (IMIN,)]),
    ('isubk', '(A - 3) - 5', 'T', [(IMIN,), (7,)]),
    ('iksub', '3 - (A + 5)', 'T', [(IMIN,), (2147483647,)]),
    ('ikk', '3 - (5 - A)', 'T', [(IMIN,), (-7,)]),
    ('ikm', '3 - (A - 5)', 'T', [(IMIN,), (2147483647,)]),
    ('imulk', '(A * 3) * 5', 'T', [(2147483647,), (-7,)]),
    ('imuladd', '(A + 3) * 5', 'T', [(2147483647,), (-7,)]),
    ('ishladd', '(A + 3) << 30', 'T', [(2147483647,), (-7,)]),
    ('ishlshl', '(A << 3) << 30', 'T', [(1,), (-1,)]),
    ('ishrshr', '(A >> 3) >> 30', 'T', [(IMIN,), (-1,), (2147483647,)]),
    ('ishrmask', '(A >> 4) & 0x0FFFFFFF', 'T', [(IMIN,), (-1,)]),
    ('ishrmask2', '(A >> 28) & 15', 'T', [(IMIN,), (-1,)]),
    ('idivdiv', '(A / 3) / 5', 'T', [(IMIN,), (-100,), (2147483647,)]),
    ('ifactor', 'A * B + A * C', 'T', [(65536, 65536, 1), (-3, 7, 9)]),
    ('inegadd', '-A + -B', 'T', [(IMIN, 0), (IMIN, IMIN)]),
    ('inegsub', '-(A - B)', 'T', [(IMIN, 0), (0, IMIN)]),
    ('iself', 'A - A', 'T', [(IMIN,)]),
    ('idivm1', 'A / -1', 'T', [(2147483647,), (-5,)]),
    ('ineg1', '-(-A)', 'T', [(IMIN,)]),
    ('inotlt', '!(A < B)', 'i', [(IMIN, 2147483647), (1, 1)]),
    ('iflt', '(T)(float)A', 'T', [(16777217,), (2147483583,), (-16777219,)]),
    ('iflt2', '(T)(float)A + A', 'T', [(16777217,), (-16777219,)]),
    ('idbl2', '(T)(double)A + A', 'T', [(16777217,), (-7,)]),
]
# integer rows with operands of other types: name -> types of A, B, ...
OPTYPES = {
    'umix': ('i', 'u', 'i'),
    'umix2': ('u', 'i', 'i'),
    'ucsum': ('uc', 'uc', 'uc'),
    'csum': ('c', 'c', 'c'),
    'ssum': ('s', 'us', 's'),
    'ushr': ('u',),
    'ushr2': ('u',),
    'ushrmask': ('u',),
    'udiv': ('u',),
    'umod': ('u',),
    'ucmp': ('u', 'i'),
    'cshl': ('c',),
    'usub': ('u', 'u'),
}
IROWS += [
    ('umix', '(A + 1) + B + C', 'T', [(-2, 1, -1), (2147483647, 2147483648, 5)]),
    ('umix2', '(A - 5) / 3 + B + C', 'T', [(1, -1, 0), (7, 3, 3)]),
    ('ucsum', '(A + B) + C', 'T', [(200, 100, 1), (255, 255, 255)]),
    ('csum', '(A + 100) + (B + C)', 'T', [(100, 100, 100), (-128, -1, -1)]),
    ('ssum', '(A + B) - C', 'T', [(32767, 65535, -32768), (-1, 1, 1)]),
    ('ushr', '(A >> 3) >> 30', 'T', [(4294967295,), (2147483648,)]),
    ('ushr2', '(A << 4) >> 4', 'T', [(4294967295,), (2147483648,)]),
    ('ushrmask', '(A >> 4) & 0x0FFFFFFF', 'T', [(4294967295,)]),
    ('udiv', '(A / 3) / 5', 'T', [(4294967295,)]),
    ('umod', '(A % 16) + (A / 16)', 'T', [(4294967295,)]),
    ('ucmp', 'A < B', 'i', [(1, -1), (4294967295, 0)]),
    ('cshl', '(A << 1) >> 1', 'T', [(-128,), (127,)]),
    ('usub', '(A - B) / 2', 'T', [(1, 2), (2, 1)]),
]
for _n in (2, 5, 16):
    IROWS.append(('isum%dt' % _n, ' + '.join('A B C D'.split()[k % 4] for k in range(_n)), 'T',
                  [(2147483647, 1, IMIN, -1)]))

CTYPE = {'f': 'float', 'd': 'double', 'i': 'int', 'u': 'unsigned', 'c': 'char', 'uc': 'unsigned char',
         's': 'short', 'us': 'unsigned short'}


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def fits(t, v):
    """Whether v is a value of type t (finite floats within range)."""
    if isinstance(v, float) and (math.isnan(v) or math.isinf(v)):
        return t in ('f', 'd')
    if t == 'f':
        try:
            struct.pack('<f', v)
            return True
        except OverflowError:
            return False
    if t == 'd':
        return True
    if float(v) != int(v):
        return False
    bits, signed = gen.TYPES[t][2], gen.TYPES[t][3]
    lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)
    return lo <= v <= hi


def literal(t, v):
    """The C literal of v in type t; '@text' where it is made at run time
    (infinities and NaNs, from a global zero)."""
    if t in ('f', 'd'):
        sfx = 'f' if t == 'f' else ''
        if math.isnan(v):
            return '@(gz / gz)'
        if math.isinf(v):
            return '@(%s1.0%s / gz)' % ('-' if v < 0 else '', sfx)
        if v == 0 and math.copysign(1, v) < 0:
            return '(-0.0%s)' % sfx
        text = repr(float(f32(v) if t == 'f' else v))
        if 'e' not in text and '.' not in text:
            text += '.0'
        return '(%s%s)' % (text, sfx) if text.startswith('-') else text + sfx
    v = int(v)
    if t == 'u':
        return '%du' % (v & 0xFFFFFFFF)
    if v == IMIN:
        return '(-2147483647 - 1)'
    return '(%d)' % v if v < 0 else '%d' % v


def constlit(t, v):
    """A literal usable where a constant stands (infinities and NaNs as
    constant expressions)."""
    text = literal(t, v)
    if not text.startswith('@'):
        return text
    sfx = 'f' if t == 'f' else ''
    return text[1:].replace('gz', '0.0' + sfx)


def put(rt, x):
    if rt == 'f':
        return 'putf(%s);' % x
    if rt == 'd':
        return 'putd(%s);' % x
    return 'put((unsigned)(%s));' % x


class FoldProgram:
    source = 'tests/exprshape/folds.py'

    def typename(self, t):
        return CTYPE[t]

    def valuetext(self, t, v):
        return literal(t, v)

    def __init__(self, name):
        self.name = name
        self.funcs = []
        self.runners = []
        self.cases = []
        self.labels = []
        self.nwords = 0
        self.globals = []
        self.fills = []
        self.tables = {}

    def table(self, t, vals):
        """A global array holding vals (run-time values filled in main)."""
        key = (t, tuple(self.valuetext(t, v) for v in vals))
        if key in self.tables:
            return self.tables[key]
        name = self.tables[key] = 'X%d' % len(self.tables)
        init = []
        for k, v in enumerate(vals):
            text = self.valuetext(t, v)
            if text.startswith('@'):
                self.fills.append('%s[%d] = %s;' % (name, k, text[1:]))
                init.append('0')
            else:
                init.append(text)
        # sixteen to a line: a table of hundreds stays within a line's length
        rows = [', '.join(init[k:k + 16]) for k in range(0, len(init), 16)]
        self.globals.append('%s %s[%d] = {%s};' % (self.typename(t), name, len(vals), ',\n    '.join(rows)))
        return name

    def row(self, name, template, rt, values, types, places=PLACES):
        """One function per place of the row (a literal and a known local:
        one per value tuple), called with each value tuple that fits the
        operand types."""
        n = len(types)
        values = [vs for vs in values if all(fits(types[k], vs[k]) for k in range(n))]
        if not values:
            return
        optype = types[0]
        rtype = optype if rt == 'T' else rt
        tname = CTYPE[optype]
        words = 2 if rtype == 'd' else 1
        for place in places:
            # sixteen calls in one sum run out of the generator's registers
            if place == 'call' and template.count('+') + template.count('*') >= 15:
                continue
            if place in ('const', 'known'):
                for vs in values:
                    self.one(name, template, rtype, tname, types, place, [vs], words)
            else:
                self.one(name, template, rtype, tname, types, place, values, words)

    def one(self, name, template, rtype, tname, types, place, values, words):
        n = len(types)
        k = len(self.funcs)
        decls, params, args = [], [], []
        operands = []
        tables = [self.table(types[j], [vs[j] for vs in values]) for j in range(n)]
        for j in range(n):
            t, ct = types[j], CTYPE[types[j]]
            p = place if place != 'mixed' else MIXED[(j + k) % len(MIXED)]
            x = 'p%s' % NAMES[j]
            params.append('%s %s' % (ct, x))
            args.append('%s[y]' % tables[j])
            if p == 'const':
                operands.append(constlit(t, values[0][j]))
            elif p == 'known':
                decls.append('%s k%s = %s;' % (ct, NAMES[j], constlit(t, values[0][j])))
                operands.append('k%s' % NAMES[j])
            elif p in ('reg', 'stack'):
                operands.append(x)
            elif p == 'local':
                decls.append('%s l%s = %s;' % (ct, NAMES[j], x))
                operands.append('l%s' % NAMES[j])
            elif p in STATICS:
                # an object of the program's: declared once, set from the
                # parameter, read where the operand stands
                own = '%d%s' % (k, NAMES[j])
                self.globals.append(STATICS[p][0] % {'t': ct, 'n': own})
                operands.append(STATICS[p][1] % {'n': own})
                decls.append('%s = %s;' % (operands[-1], x))
            elif p == 'slocal':
                decls.insert(0, 'static %s t%s;' % (ct, NAMES[j]))
                decls.append('t%s = %s;' % (NAMES[j], x))
                operands.append('t%s' % NAMES[j])
            else:
                self.globals.append('static %s v%d%s;' % (ct, k, NAMES[j]))
                self.globals.append('static %s f%d%s(void) { return v%d%s; }' % (ct, k, NAMES[j], k, NAMES[j]))
                decls.append('v%d%s = %s;' % (k, NAMES[j], x))
                operands.append('f%d%s()' % (k, NAMES[j]))
        # the declarations first, then the statements
        decls.sort(key=lambda d: 0 if ' ' in d.split('=')[0].strip() else 1)
        e = template.replace('T', tname) if 'T' in template else template
        for j in range(n):
            e = e.replace(NAMES[j], '\x00%d' % j)
        for j in range(n):
            e = e.replace('\x00%d' % j, operands[j])
        if place == 'stack':
            params = ['int i%d' % i for i in range(8)] + params
            args = [str(i) for i in range(8)] + args
        body = '%s %s' % (' '.join(decls), put(rtype, e))
        text = 'static void c%d(%s) { %s }' % (k, ', '.join(params), body)
        self.funcs.append(text)
        self.runners.append('    for (y = 0; y < %d; y++) c%d(%s);' % (len(values), k, ', '.join(args)))
        count = len(values) * words
        desc = '%s %s %s in %s' % (name, template, tname, place)
        self.cases.append((self.nwords, count, desc, text))
        self.labels.extend('%s with %s' % (desc, ', '.join(literal(types[j], vs[j]) for j in range(n)))
                           for vs in values for _ in range(words))
        self.nwords += count

    def write(self, d):
        out = ['/* generated by %s: %s */' % (self.source, self.name)]
        out.append('unsigned res[%d];\nunsigned nres;' % max(self.nwords, 1))
        out.append('static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % max(self.nwords, 1))
        out.extend(floats.putdeclarations())
        out.extend(self.globals)
        out.extend(self.funcs)
        gen.writeprogram(d, out, '\n    '.join(['int y;'] + self.fills), self.runners, self.nwords, self.cases)
        with open(d + '/labels.txt', 'w') as f:
            f.write(''.join(l + '\n' for l in self.labels))


def tables():
    """fold.f and fold.d: the floating rows with float and double
    operands; fold.i: the integer rows; fold.sample: every row as a register
    parameter and in two other places (in turn), for CI."""
    return ['f', 'd', 'i', 'sample']


def operands(template):
    return max(NAMES.index(c) for c in NAMES if c in template) + 1


def generate(which):
    p = FoldProgram('fold.' + which)
    j = 0
    for vt in ('f', 'd', 'i'):
        if which not in (vt, 'sample'):
            continue
        for name, template, rt, values in FROWS if vt != 'i' else IROWS:
            n = operands(template)
            types = OPTYPES[name][:n] if name in OPTYPES else (vt,) * n
            others = [x for x in PLACES if x != 'reg']
            places = PLACES if which != 'sample' else ['reg'] + [gen.rotate(others, j * 2 + m) for m in range(2)]
            p.row(name, template, rt, values, types, places)
            j += 1
    return p
