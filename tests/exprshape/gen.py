#!/usr/bin/env python3
# Expression shapes: one C program per operator that applies the operator
# to every operand type and every kind of operand (constant, local, register
# local, parameter, global, static, array element by constant and by
# variable index, structure member, through a pointer, bit-field), in every
# context (returned, assigned, condition of if and while, function argument,
# operand of another expression), each shape in a small function that the
# program calls with boundary values. Every value the functions compute
# goes to `res` (nres words); `check.py` compares them with what a
# reference compiler computes.
#
#   gen.py OP DIR   writes DIR/prog.c and DIR/cases.txt (one line per
#                   function: the first result word, the words it fills, its
#                   description and its body)
#   gen.py structasg DIR       structure and union assignments in every
#                              operand position (structasg-full: with
#                              every target and source, not in CI)
#   gen.py --list   the operator names
#   gen.py conv.TABLE DIR      a conversion table (below; also writes
#                              DIR/labels.txt, what each word holds)
#   gen.py --list-conv         the conversion tables
#   gen.py place.TABLE DIR     a table of places.py (also writes DIR/prog2.c,
#                              the program's second file)
#   gen.py --list-place        the place tables
#   gen.py fold.T DIR          a fold table (folds.py: f, d, i, sample)
#   gen.py chains.WHICH DIR    chained and used assignments (chains.py:
#                              sample, pairs.K, N, struct, struct.N)
#   gen.py rewrite.ROW DIR     a row of the rewrite table (rewrites.py; sample)
import os
import re
import sys

# ---- types: C name, class, bits, signed
TYPES = {
    'c': ('char', 'int', 8, True),
    'uc': ('unsigned char', 'int', 8, False),
    's': ('short', 'int', 16, True),
    'us': ('unsigned short', 'int', 16, False),
    'i': ('int', 'int', 32, True),
    'u': ('unsigned', 'int', 32, False),
    'l': ('long', 'int', 32, True),
    'ul': ('unsigned long', 'int', 32, False),
    'p': ('int *', 'ptr', 32, False),
    'f': ('float', 'float', 32, True),
    'd': ('double', 'float', 64, True),
    # an unsigned 9-bit field (only as the bit-field kind of 'u')
    'bf': ('unsigned', 'int', 9, False),
}
ALLTYPES = ['c', 'uc', 's', 'us', 'i', 'u', 'l', 'ul', 'p', 'f', 'd']
INTTYPES = [t for t in ALLTYPES if TYPES[t][1] == 'int']
ARITH = INTTYPES + ['f', 'd']

# boundary values as C literals
INTMIN = '(-2147483647 - 1)'
VALUES = {
    'c': ['0', '1', '-1', '127', '-128', '-7'],
    'uc': ['0', '1', '255', '128', '7'],
    's': ['0', '1', '-1', '32767', '-32768', '-300'],
    'us': ['0', '1', '65535', '32768', '300'],
    'i': ['0', '1', '-1', '2147483647', INTMIN, '100000'],
    'u': ['0u', '1u', '4294967295u', '2147483648u', '100000u'],
    'l': ['0L', '1L', '-1L', '2147483647L', '(-2147483647L - 1)', '100000L'],
    'ul': ['0uL', '1uL', '4294967295uL', '2147483648uL', '100000uL'],
    'p': ['parr + 2', 'parr + 3', 'parr + 5'],
    'f': ['0.0f', '1.5f', '-2.25f', '1048576.0f', '0.375f', '-7.0f'],
    'd': ['0.0', '1.5', '-2.25', '1099511627776.0', '0.375', '-7.0'],
}
NULL = '0'
SHIFTS = ['0', '1', '7', '31']
SMALL = ['0', '1', '5']          # integers a float result is converted to
SMALLF = ['1.5', '3.0', '-2.25']  # floats converted to small integers

KINDS = ['const', 'local', 'reg', 'param', 'global', 'static', 'arrc', 'arrv', 'member', 'ptr', 'bitfield']
LVALUE = [k for k in KINDS if k != 'const']
CONTEXTS = ['ret', 'asg', 'if', 'while', 'arg', 'opd']

UNARY = {'neg': '-', 'plus': '+', 'com': '~', 'not': '!'}
BINARY = {'add': '+', 'sub': '-', 'mul': '*', 'div': '/', 'mod': '%', 'shl': '<<', 'shr': '>>',
          'and': '&', 'or': '|', 'xor': '^'}
COMPARE = {'lt': '<', 'gt': '>', 'le': '<=', 'ge': '>=', 'eq': '==', 'ne': '!='}
LOGICAL = {'land': '&&', 'lor': '||'}
COMPOUND = {'a' + k: v + '=' for k, v in BINARY.items()}
INCDEC = {'preinc': '++%s', 'predec': '--%s', 'postinc': '%s++', 'postdec': '%s--'}
OPS = {}
for table in (UNARY, BINARY, COMPARE, LOGICAL, COMPOUND, INCDEC):
    OPS.update(table)
OPS['cond'] = '?:'


def promote(t):
    if t == 'bf':
        return 'i'
    return 'i' if TYPES[t][1] == 'int' and TYPES[t][2] < 32 else t


def arith(a, b):
    """The usual arithmetic conversions (long and int are both 32 bits)."""
    if 'd' in (a, b):
        return 'd'
    if 'f' in (a, b):
        return 'f'
    a, b = promote(a), promote(b)
    if a == b:
        return a
    if 'ul' in (a, b) or {a, b} == {'l', 'u'}:
        return 'ul'
    if 'l' in (a, b):
        return 'l'
    return 'u'


def isint(t):
    return TYPES[t][1] == 'int'


def isptr(t):
    return t == 'p'


def isfloat(t):
    return TYPES[t][1] == 'float'


def valid(op, a, b):
    """Whether operator op takes operands of types a (and b)."""
    if op in UNARY:
        if isptr(a):
            return op == 'not'
        return not (op == 'com' and isfloat(a))
    if op in INCDEC:
        return True
    if op in ('add', 'aadd'):
        return (isptr(a) and isint(b)) or (op == 'add' and isint(a) and isptr(b)) or (not isptr(a) and not isptr(b))
    if op in ('sub', 'asub'):
        return (isptr(a) and (isint(b) or (op == 'sub' and isptr(b)))) or (not isptr(a) and not isptr(b))
    if op in ('mul', 'div', 'amul', 'adiv'):
        return not isptr(a) and not isptr(b)
    if op in ('mod', 'shl', 'shr', 'and', 'or', 'xor', 'amod', 'ashl', 'ashr', 'aand', 'aor', 'axor'):
        return isint(a) and isint(b)
    if op in COMPARE:
        return isptr(a) == isptr(b)
    if op in LOGICAL or op == 'cond':
        return True
    raise ValueError(op)


def partner(op, t, first):
    """The other operand's type when t is the one that varies."""
    if op in ('shl', 'shr', 'ashl', 'ashr'):
        return 'i' if first else ('i' if isint(t) else None)
    if isptr(t):
        if op in ('add', 'sub', 'aadd', 'asub'):
            return 'i' if first else ('i' if op in ('add', 'sub') else None)
        if op in COMPARE or op in LOGICAL or op == 'cond':
            return 'p'
    return t


def compound_base(op):
    return op[1:] if op in COMPOUND else None


def resulttype(op, a, b):
    if op in ('neg', 'plus', 'com'):
        return promote(a)
    if op == 'not' or op in COMPARE or op in LOGICAL:
        return 'i'
    if op in INCDEC or op in COMPOUND:
        return a
    if op in ('shl', 'shr'):
        return promote(a)
    if op in ('add', 'sub'):
        if isptr(a) and isptr(b):
            return 'i'
        if isptr(a) or isptr(b):
            return 'p'
    return arith(a, b)


def values(op, slot, t, other):
    """The values slot a or b of type t takes (other: the other slot's type)."""
    vals = list(VALUES['u' if t == 'bf' else t])
    base = compound_base(op) or op
    if isptr(t):
        if slot == 'a' and op in ('eq', 'ne', 'not', 'land', 'lor', 'cond'):
            vals.append(NULL)
        if slot == 'b' and op in ('eq', 'ne', 'land', 'lor'):
            vals.append(NULL)
        return vals
    if other and isptr(other) and isint(t):
        # an offset that keeps the pointer inside parr
        return ['0', '1', '2'] + (['-1'] if TYPES[t][3] else [])
    if slot == 'b' and base in ('shl', 'shr'):
        return list(SHIFTS)
    if op in COMPOUND and other and isint(t if slot == 'a' else other) and isfloat(other if slot == 'a' else t):
        # a float result goes back into an integer: keep it representable
        if slot == 'a':
            return list(SMALL)
        unsignedlhs = not TYPES[other][3]
        return [v for v in SMALLF if not (unsignedlhs and v.startswith('-'))]
    if slot == 'b' and base in ('div', 'mod'):
        vals = [v for v in vals if v not in ('0', '0u', '0L', '0uL', '0.0f', '0.0')]
        if other and promote(other) in ('i', 'l') and not isfloat(t) and arith(other, t) in ('i', 'l'):
            vals = [v for v in vals if v not in ('-1', '-1L')]
    return vals


def castconst(t, v):
    if t in ('c', 'uc', 's', 'us'):
        return '((%s)%s)' % (TYPES[t][0], v)
    if t == 'p' and v == NULL:
        return '((int *)0)'
    return '(%s)' % v


# ---- storage of the operand kinds

def operand(slot, t, kind, const=None):
    """(expression, store-before-call statement or '')."""
    n = slot
    if kind == 'const':
        return castconst(t, const), ''
    if kind in ('local', 'reg'):
        return 'l' + n, ''
    if kind == 'param':
        return 'p' + n, ''
    store = {
        'global': 'g%s_%s' % (n, t),
        'static': 's%s_%s' % (n, t),
        'arrc': 'ga%s_%s[2]' % (n, t),
        'arrv': 'ga%s_%s[i]' % (n, t),
        'member': 'gs_%s.%s' % (t, n),
        'ptr': '(*gp%s_%s)' % (n, t),
        'bitfield': 'gb.%s' % n,
    }[kind]
    setter = {
        'arrv': 'ga%s_%s[2]' % (n, t),
        'ptr': 'gc%s_%s' % (n, t),
    }.get(kind, store)
    return store, setter


def putexpr(t, x):
    if t == 'd':
        return 'putd(%s);' % x
    if t == 'f':
        return 'putf(%s);' % x
    if t == 'p':
        return 'putp(%s);' % x
    return 'put((unsigned)(%s));' % x


def words(t):
    return 2 if t == 'd' else 1


def cname(t):
    return 'T_' + ('u' if t == 'bf' else t)


def writeprogram(d, out, main, runners, nwords, cases):
    """Writes DIR/prog.c (the lines out, then main with its locals and the
    runners) and DIR/cases.txt."""
    out = out + ['int main(void)\n{\n    %s' % main] + runners + ['    return 0;\n}']
    with open(os.path.join(d, 'prog.c'), 'w') as f:
        f.write('\n'.join(out) + '\n')
    with open(os.path.join(d, 'cases.txt'), 'w') as f:
        f.write('%d\n' % nwords)
        for first, count, desc, body in cases:
            f.write('%d %d %s | %s\n' % (first, count, desc, body))


class Program:
    def __init__(self, op):
        self.op = op
        self.funcs = []     # C text
        self.runners = []
        self.cases = []     # (first word, count, description, body)
        self.nwords = 0
        self.tables = {}    # tuple of values -> (name, type)
        self.types = set()

    def table(self, t, vals):
        key = (t, tuple(vals))
        if key not in self.tables:
            self.tables[key] = 'V%d' % len(self.tables)
        return self.tables[key]

    def add(self, a, b, context, form=0, allconsts=True):
        """a, b: (type, kind) or None; one function per constant value (or
        per every other one)."""
        op = self.op
        ta = a[0]
        tb = b[0] if b else None
        if b and not valid(op, ta, tb):
            return
        if not b and not valid(op, ta, None):
            return
        if a[1] == 'bitfield' and ta != 'u' or (b and b[1] == 'bitfield' and tb != 'u'):
            return
        if (op in COMPOUND or op in INCDEC) and a[1] == 'const':
            return
        ea = 'bf' if a[1] == 'bitfield' else ta
        eb = ('bf' if b[1] == 'bitfield' else tb) if b else None
        va = values(op, 'a', ta, tb)
        vb = values(op, 'b', tb, ta) if b else ['0']
        if op == 'cond' and form == 1:
            b = None   # a ? 0 : 1 has no second operand
            vb = ['0']
        alla, allb = allconsts if isinstance(allconsts, tuple) else (allconsts, allconsts)
        consts_a = (va if alla else va[::2]) if a[1] == 'const' else [None]
        consts_b = (vb if allb else vb[::2]) if b and b[1] == 'const' else [None]
        for ca in consts_a:
            for cb in consts_b:
                self.one(a, b, ea, eb, va if ca is None else [ca], vb if cb is None else [cb], context, form,
                         ca, cb)

    def one(self, a, b, ea, eb, va, vb, context, form, ca, cb):
        op = self.op
        ta, ka = a
        tb, kb = b if b else ('i', 'param')
        self.types.update([ta, tb])
        xa, seta = operand('a', ta, ka, ca)
        xb, setb = operand('b', tb, kb, cb) if b else ('0', '')
        # the expression
        if op in UNARY:
            e = '%s%s' % (UNARY[op], xa)
            rt = resulttype(op, ea, None)
        elif op in INCDEC:
            e = INCDEC[op] % xa
            rt = ea
        elif op == 'cond':
            if b and form == 0:
                alt = 'parr' if isptr(tb) else '1'
                e = '%s ? %s : %s' % (xa, xb, alt)
                rt = 'p' if isptr(tb) else resulttype('add', eb, 'i')
            elif b:
                alt = 'parr' if isptr(tb) else '0'
                e = '%s ? %s : %s' % (xa, alt, xb)
                rt = 'p' if isptr(tb) else resulttype('add', eb, 'i')
            else:
                e = '%s ? 0 : 1' % xa
                rt = 'i'
        else:
            e = '%s %s %s' % (xa, OPS[op], xb)
            rt = resulttype(op, ea, eb)
        lvalue = op in COMPOUND or op in INCDEC
        if rt == 'bf':
            rt = 'u'
        # what the function records about the operand it changed
        puta = putexpr('u' if ea == 'bf' else ta, xa) if lvalue and context != 'ret' else ''
        after = ''
        if lvalue and context == 'ret' and ka not in ('local', 'reg', 'param'):
            after = putexpr('u' if ea == 'bf' else ta, seta)
        # the body
        if context == 'ret':
            ret, body = rt, 'return %s;' % e
        elif context == 'asg':
            ret, body = rt, '%s r; r = %s; %s return r;' % (cname(rt), e, puta)
        elif context == 'if':
            ret, body = 'i', 'int r = 2; if (%s) r = 1; %s return r;' % (e, puta)
        elif context == 'while':
            ret, body = 'i', 'int n = 0; while (%s) { if (++n == 3) break; } %s return n;' % (e, puta)
        elif context == 'arg':
            ret, body = rt, '%s r = pick_%s(7, %s); %s return r;' % (cname(rt), rt, e, puta)
        else:
            if isptr(rt):
                ret, body = 'i', 'int r = (%s) - parr; %s return r;' % (e, puta)
            else:
                ret = arith(rt, 'i')
                body = '%s r = (%s) - 3; %s return r;' % (cname(ret), e, puta)
        decl = ''
        if ka in ('local', 'reg'):
            decl += '%s%s la = pa; ' % ('register ' if ka == 'reg' else '', cname(ta))
        if b and kb in ('local', 'reg'):
            decl += '%s%s lb = pb; ' % ('register ' if kb == 'reg' else '', cname(tb))
        n = len(self.funcs)
        self.types.add(rt)
        self.types.add(ret)
        text = 'static %s f%d(%s pa, %s pb, int i) { %s%s }' % (cname(ret), n, cname(ta), cname(tb), decl, body)
        self.funcs.append(text)
        # the runner
        tva = self.table(ta, va)
        tvb = self.table(tb, vb)
        sets = ''
        if seta:
            sets += '%s = %s[x]; ' % (seta, tva)
        if setb:
            sets += '%s = %s[y]; ' % (setb, tvb)
        call = 'f%d(%s[x], %s[y], 2)' % (n, tva, tvb)
        self.runners.append('    for (x = 0; x < %d; x++) for (y = 0; y < %d; y++) { %s%s %s }'
                            % (len(va), len(vb), sets, putexpr(ret, call), after))
        per = words(ret) + (words('u' if ea == 'bf' else ta) if (puta or after) else 0)
        count = per * len(va) * len(vb)
        desc = '%s a=%s/%s%s' % (context, ta, ka, '' if ca is None else '=' + ca)
        if b:
            desc += ' b=%s/%s%s' % (tb, kb, '' if cb is None else '=' + cb)
        self.cases.append((self.nwords, count, desc, text))
        self.nwords += count

    def write(self, d):
        out = []
        out.append('/* generated by tests/exprshape/gen.py: operator %s */' % self.op)
        out.append('unsigned res[%d];\nunsigned nres;' % max(self.nwords, 1))
        out.extend('typedef %s T_%s;' % (TYPES[t][0], t) for t in ALLTYPES)
        out.append('int parr[8] = {10, 11, 12, 13, 14, 15, 16, 17};')
        out.append('static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % max(self.nwords, 1))
        out.append('static void putf(float v) { union { float f; unsigned u; } x; x.f = v; put(x.u); }')
        out.append('static void putd(double v) { union { double d; unsigned u[2]; } x; x.d = v; '
                   'put(x.u[0]); put(x.u[1]); }')
        out.append('static void putp(int *p) { put(p ? (unsigned)(p - parr) : 0xDEADu); }')
        out.append('struct { unsigned pad : 3; unsigned a : 9; unsigned b : 20; } gb;')
        for t in ALLTYPES:
            if t not in self.types:
                continue
            c = cname(t)
            out.append('%s ga_%s, gb_%s; static %s sa_%s, sb_%s; %s gaa_%s[4], gab_%s[4];'
                       % (c, t, t, c, t, t, c, t, t))
            out.append('struct { char c; %s a; %s b; } gs_%s; %s gca_%s, gcb_%s; %s *gpa_%s = &gca_%s, *gpb_%s = &gcb_%s;'
                       % (c, c, t, c, t, t, c, t, t, t, t))
            out.append('static %s pick_%s(int k, %s v) { return k == 7 ? v : v; }' % (c, t, c))
        for (t, vals), name in self.tables.items():
            out.append('static %s const %s[%d] = {%s};' % (cname(t), name, len(vals), ', '.join(vals)))
        out.extend(self.funcs)
        writeprogram(d, out, 'int x, y;', self.runners, self.nwords, self.cases)


def rotate(seq, k):
    return seq[k % len(seq)]


def generate(op):
    p = Program(op)
    unary = op in UNARY or op in INCDEC
    lvalue = op in COMPOUND or op in INCDEC
    kinds_a = LVALUE if lvalue else KINDS
    ctx_main = 'asg' if lvalue else 'ret'
    # every type and kind of the first operand, then of the second, in one
    # context; the other operand's kind goes round the kinds
    j = 0
    for t in ALLTYPES:
        kinds = [k for k in kinds_a if k != 'bitfield' or t == 'u']
        for k in kinds:
            pb = partner(op, t, True)
            other = None if unary else (pb, rotate(KINDS, j + 3))
            p.add((t, k), other, ctx_main, j % 3, (True, False))
            j += 1
        if unary:
            continue
        pa = partner(op, t, False)
        if pa is None:
            continue
        for k in [k for k in KINDS if k != 'bitfield' or t == 'u']:
            p.add((pa, rotate(kinds_a, j + 5)), (t, k), ctx_main, j % 3, (False, True))
            j += 1
    # every pair of types, operands as parameter and another kind, in the
    # contexts in turn
    pairkinds = ['const', 'global', 'local', 'arrv', 'member', 'ptr']
    for ta in ALLTYPES:
        for tb in ([None] if unary else ALLTYPES):
            if tb is None:
                for c in CONTEXTS:
                    p.add((ta, rotate(['param', 'global', 'reg', 'member'], j)), None, c)
                    j += 1
                continue
            if ta == tb or not valid(op, ta, tb):
                continue
            p.add((ta, 'param' if not lvalue else rotate(kinds_a, j)), (tb, rotate(pairkinds, j)),
                  rotate(CONTEXTS, j), j % 3, False)
            j += 1
    # every context with a few kinds and types
    for c in CONTEXTS:
        for k in ['param', 'reg', 'global', 'arrv', 'bitfield']:
            for t in ['c', 'us', 'i', 'u', 'd', 'p']:
                if k == 'bitfield' and t != 'u':
                    continue
                if unary:
                    p.add((t, k), None, c)
                else:
                    pb = partner(op, t, True)
                    p.add((t, k), (pb, rotate(['const', 'param', 'static', 'ptr'], j)), c, j % 3, False)
                j += 1
    return p


# ---- structure and union assignments, and calls returning structures, as
# operands: the aggregate (its C type, a field to read, how a value is made
# from an int, how its fields are summed)
AGGREGATES = {
    's1': ('struct S1 { int f; }', 'f', 'x.f = v * 3 + 1;', 'p->f'),
    's3': ('struct S3 { char a; short b; int c; }', 'c',
           'x.a = (char)(v + 2); x.b = (short)(v * 5); x.c = v * 7 - 1;', 'p->a * 31u + p->b * 7u + p->c'),
    'u': ('union U { int i; unsigned char c[4]; }', 'i', 'x.i = v * 9 + 4;', 'p->i + p->c[1] * 3u'),
    'sb': ('struct SB { int a[5]; }', 'a[2]', 'x.a[0] = v; x.a[1] = v + 1; x.a[2] = v * 2; x.a[3] = -v; x.a[4] = 9;',
           'p->a[0] + p->a[1] * 3u + p->a[2] * 5u + p->a[3] * 7u + p->a[4] * 11u'),
}
# where the assignment lands and where its value comes from (%s: aggregate)
TARGETS = {'global': 'gt_%s', 'local': 'lt', 'ptr': '(*gp_%s)', 'arrv': 'garr_%s[pa & 1]'}
SOURCES = {'global': 'gs_%s', 'local': 'ls', 'call': 'mk_%s(pa + pb)', 'ptr': '(*gq_%s)'}
# the assignment @E = (@T = @S) in every operand position; r is the result,
# @F a field, @A the aggregate type, @K the aggregate's name
POSITIONS = [
    ('comma', 'r = (@E, pa);'),
    ('comma_and', 'r = (@E, pa) && pb;'),
    ('and_comma', 'r = pb && (@E, pa);'),
    ('comma_or', 'r = (@E, pa) || pb;'),
    ('or_comma', 'r = pb || (@E, pa);'),
    ('cond_test', 'r = (@E, pa) ? 3 : 4;'),
    ('cond_then', 'r = pa ? (@E, 5) : 6;'),
    ('cond_else', 'r = pa ? 6 : (@E, 5);'),
    ('cond_and_test', 'r = ((@E, pa) && pb) ? 7 : 8;'),
    ('or_in_test', 'r = (pa || (@E, pb)) ? 7 : 8;'),
    ('not', 'r = !(@E, pa);'),
    ('eq', 'r = (@E, pa) == pb;'),
    ('value_sum', 'r = ((@E, pa) ? pb : 2) + 1;'),
    ('if', 'r = 0; if ((@E, pa)) r = 1;'),
    ('if_and', 'r = 0; if ((@E, pa) && pb) r = 1;'),
    ('if_or', 'r = 0; if (pb || (@E, pa)) r = 1;'),
    ('while', 'r = 0; while ((@E, pa) && r < 2) r++;'),
    ('arg_int', 'r = pick_i(7, (@E, pa));'),
    ('arg_agg', 'r = (int)(take_@K(@E) & 0xFFFF);'),
    ('arg_comma', 'r = (int)(take_@K((pa, @S)) & 0xFFFF);'),
    ('init_int', '{ int v = (@E, pa); r = v + 1; }'),
    ('init_agg', '{ @A t2 = (@E); r = (int)(sum_@K(&t2) & 0xFFFF); }'),
    ('statement', '@E, r = pa;'),
    ('agg_cond', '@T = pa ? @S : mk_@K(pb + 20); r = 1;'),
    ('chain', 'gt2_@K = (@E); r = (int)(sum_@K(&gt2_@K) & 0xFFFF);'),
    ('call_comma', 'r = (mk_@K(pb), pa) && pb;'),
    ('call_member_cond', 'r = mk_@K(pa).@F ? (@E, 1) : 2;'),
]


class AggregateProgram:
    """Structure and union assignments in every operand position: each
    function runs one position with one aggregate, target and source, and
    records its result, the target's fields and the calls it made."""

    def __init__(self):
        self.funcs = []
        self.runners = []
        self.cases = []
        self.nwords = 0

    def add(self, pos, k, target, source):
        name, text = pos
        ctype, field, _, _ = AGGREGATES[k]
        tag = ctype.split(' {')[0]
        t = TARGETS[target] % k if '%s' in TARGETS[target] else TARGETS[target]
        src = SOURCES[source] % k if '%s' in SOURCES[source] else SOURCES[source]
        e = '%s = %s' % (t, src)
        body = text.replace('@E', e).replace('@T', t).replace('@S', src).replace('@F', field)
        body = body.replace('@A', tag).replace('@K', k)
        decl = '%s lt, ls; int r; set_%s(&lt, 77); set_%s(&ls, pb + 40); ' % (tag, k, k)
        n = len(self.funcs)
        if target == 'arrv':
            seen = 'sum_%s(&garr_%s[0]) + sum_%s(&garr_%s[1]) * 13u' % (k, k, k, k)
        else:
            seen = 'sum_%s(&%s)' % (k, t)
        text = 'static int g%d(int pa, int pb) { %s%s put(%s); put(ncalls); return r; }' % (n, decl, body, seen)
        self.funcs.append(text)
        pas, pbs = ['0', '1', '-3'], ['0', '2']
        self.runners.append('    for (x = 0; x < 3; x++) for (y = 0; y < 2; y++) { reset(); put((unsigned)g%d(PA[x], PB[y])); }'
                            % n)
        count = 3 * len(pas) * len(pbs)
        self.cases.append((self.nwords, count, '%s %s target=%s source=%s' % (name, k, target, source), text))
        self.nwords += count

    def write(self, d):
        out = ['/* generated by tests/exprshape/gen.py: structure and union assignments */']
        out.append('unsigned res[%d];\nunsigned nres;\nunsigned ncalls;' % self.nwords)
        out.append('static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % self.nwords)
        out.append('static int pick_i(int k, int v) { return k == 7 ? v : v; }')
        out.append('static int const PA[3] = {0, 1, -3}, PB[2] = {0, 2};')
        resets = []
        for k, (ctype, field, fill, summ) in AGGREGATES.items():
            tag = ctype.split(' {')[0]
            out.append('%s;' % ctype)
            out.append('%s gt_%s, gt2_%s, gs_%s, garr_%s[3], *gp_%s = &garr_%s[2], *gq_%s = &gs_%s;'
                       % (tag, k, k, k, k, k, k, k, k))
            out.append('static void set_%s(%s *p, int v) { %s x; %s *p = x; }' % (k, tag, tag, fill))
            out.append('static %s mk_%s(int v) { %s x; %s ncalls++; return x; }' % (tag, k, tag, fill))
            out.append('static unsigned sum_%s(%s *p) { return %s; }' % (k, tag, summ))
            out.append('static unsigned take_%s(%s x) { return sum_%s(&x) + 1u; }' % (k, tag, k))
            resets.append('set_%s(&gt_%s, -5); set_%s(&gt2_%s, -6); set_%s(&gs_%s, 11); set_%s(&garr_%s[0], 21); '
                          'set_%s(&garr_%s[1], 22); set_%s(&garr_%s[2], 23);' % ((k, k) * 6))
        out.append('static void reset(void) { ncalls = 0; %s }' % ' '.join(resets))
        out.extend(self.funcs)
        writeprogram(d, out, 'int x, y;', self.runners, self.nwords, self.cases)


def generateaggregates(full):
    """Every position with every aggregate, the target and source going
    round their kinds; the issue's position (a comma inside &&) with every
    pair. full: every position with every pair."""
    p = AggregateProgram()
    pairs = [(t, s) for t in TARGETS for s in SOURCES]
    j = 0
    for pos in POSITIONS:
        for k in AGGREGATES:
            chosen = pairs if full or pos[0] == 'comma_and' else [rotate(pairs, j * 5)]
            for t, s in chosen:
                p.add(pos, k, t, s)
            j += 1
    return p


# ---- counted loops: a loop variable of every integer type against a bound of
# every integer type (constant, parameter, global or local; negative, zero
# and large values), counting up and down with every comparison
LOOPINTS = ['c', 'uc', 's', 'us', 'i', 'u', 'l', 'ul']
LOOPSTARTS = ['0', '1', '-3', '200']
LOOPUP = ['<', '<=', '!=', '==']
LOOPDOWN = ['>', '>=', '!=', '==']
LOOPKINDS = ['param', 'global', 'local']
LOOPTRIPS = 1000    # a loop without a break runs only for values that end sooner


def literal(v):
    """The value of a C integer literal of VALUES."""
    return eval(re.sub(r'(\d+)[uUlL]+', r'\1', v))


def conv(v, t):
    bits, signed = TYPES[t][2], TYPES[t][3]
    v &= (1 << bits) - 1
    return v - (1 << bits) if signed and v >= 1 << (bits - 1) else v


def holds(op, a, b):
    return {'<': a < b, '<=': a <= b, '>': a > b, '>=': a >= b, '==': a == b, '!=': a != b}[op]


def trips(vt, bt, start, op, bound, up):
    """How often the loop's body runs in C, or None past LOOPTRIPS or where
    a 32-bit signed variable would overflow."""
    ct = arith(vt, bt)
    i, b = conv(start, vt), conv(conv(bound, bt), ct)
    n = 0
    while holds(op, conv(i, ct), b):
        n += 1
        if n > LOOPTRIPS:
            return None
        nxt = i + (1 if up else -1)
        if TYPES[vt][2] == 32 and TYPES[vt][3] and conv(nxt, vt) != nxt:
            return None
        i = conv(nxt, vt)
    return n


class LoopProgram:
    """Each function runs one loop and records how often its body ran, a
    sum of the values the variable took and (in some) the variable after
    the loop."""

    def __init__(self):
        self.funcs = []
        self.runners = []
        self.cases = []
        self.nwords = 0
        self.tables = {}

    def table(self, t, vals):
        key = (t, tuple(vals))
        if key not in self.tables:
            self.tables[key] = ('L%d' % len(self.tables), t, vals)
        return self.tables[key][0]

    def add(self, vt, bt, kind, start, op, up, bound, capped, final, reg, desc):
        """bound: a constant's literal for kind const; else the values the
        bound takes (for an uncapped loop only those that end soon)."""
        if kind == 'const':
            b = castconst(bt, bound)
            vals = ['0']
            decl = ''
        else:
            b = {'param': 'pb', 'global': 'gl_%s' % bt, 'local': 'lb'}[kind]
            vals = bound
            decl = '%s lb = pb; ' % cname(bt) if kind == 'local' else ''
            setter = 'gl_%s = pb; ' % bt if kind == 'global' else ''
            decl = setter + decl
        if not vals:
            return
        head = 'for (i = %s; i %s %s; i%s)' % (start, op, b, '++' if up else '--')
        if capped:
            body = '{ if (++c == 6) break; s = s * 31u + (unsigned)i; }'
        else:
            body = '{ c++; s = s * 31u + (unsigned)i; }'
        after = 'put((unsigned)i); ' if final else ''
        n = len(self.funcs)
        text = ('static unsigned h%d(%s pb) { %s%s i; unsigned c = 0, s = 0; %s%s %s put(c); put(s); %sreturn c; }'
                % (n, cname(bt), 'register ' if reg else '', cname(vt), decl, head, body, after))
        self.funcs.append(text)
        name = self.table(bt, vals)
        self.runners.append('    for (y = 0; y < %d; y++) h%d(%s[y]);' % (len(vals), n, name))
        count = (3 if final else 2) * len(vals)
        self.cases.append((self.nwords, count, 'i=%s bound=%s/%s%s %s' % (
            vt, bt, kind, '=' + bound if kind == 'const' else '', desc), text))
        self.nwords += count

    def write(self, d):
        out = ['/* generated by tests/exprshape/gen.py: counted loops */']
        out.append('unsigned res[%d];\nunsigned nres;' % self.nwords)
        out.extend('typedef %s T_%s;' % (TYPES[t][0], t) for t in LOOPINTS)
        out.append('static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % self.nwords)
        out.extend('%s gl_%s;' % (cname(t), t) for t in LOOPINTS)
        for name, t, vals in self.tables.values():
            out.append('static %s const %s[%d] = {%s};' % (cname(t), name, len(vals), ', '.join(vals)))
        out.extend(self.funcs)
        writeprogram(d, out, 'int y;', self.runners, self.nwords, self.cases)


def generateloops():
    p = LoopProgram()
    j = 0
    for vt in LOOPINTS:
        for bt in LOOPINTS:
            vals = VALUES[bt]
            # from 0 up to a variable bound: with a break, with every value
            kind = rotate(LOOPKINDS, j)
            p.add(vt, bt, kind, '0', '<', True, vals, True, True, j % 2, 'up from 0, break')
            # the same without a break, with the values that end soon
            soon = [v for v in vals if trips(vt, bt, 0, '<', literal(v), True) is not None]
            p.add(vt, bt, rotate(LOOPKINDS, j + 1), '0', '<', True, soon, False, j % 2 == 0, j % 2,
                  'up from 0')
            # another comparison, start and direction
            up = j % 2 == 0
            op = rotate(LOOPUP if up else LOOPDOWN, j // 2)
            start = rotate(LOOPSTARTS, j)
            p.add(vt, bt, rotate(LOOPKINDS, j + 2), start, op, up, vals, True, True, (j + 1) % 2,
                  '%s from %s, break' % ('up' if up else 'down', start))
            # constant bounds: every value, comparisons and starts going round
            for v in vals:
                up = j % 2 == 0
                op = rotate(LOOPUP if up else LOOPDOWN, j // 2)
                start = rotate(LOOPSTARTS, j // 3)
                ends = trips(vt, bt, literal(start), op, literal(v), up) is not None
                p.add(vt, bt, 'const', start, op, up, v, not ends, j % 3 != 0, j % 2,
                      '%s from %s%s' % ('up' if up else 'down', start, '' if ends else ', break'))
                j += 1
            j += 1
        # down to zero from a variable start
        vals = VALUES[vt]
        p.add(vt, vt, 'param', 'pb', '!=', False, vals, True, True, j % 2, 'down from the bound to 0, break')
        soon = [v for v in vals if trips(vt, vt, literal(v), '!=', 0, False) is not None]
        p.add(vt, vt, 'param', 'pb', '!=', False, soon, False, False, (j + 1) % 2, 'down from the bound to 0')
    return p


# ---- conversions: a variable of every integer type against a constant of
# every form (a plain literal, a literal cast to each integer type, the
# known value of a local of each integer type), with negative, zero,
# boundary and wrap-around values, under every comparison (as a value and
# as an if's test), arithmetic and compound operator, on either side, and
# as the test of while, do and for loops
CONSTVALUES = [0, 1, -1, 2, -3, 7, 127, 128, -128, -129, 255, 256, 300, -300, 32767, 32768, -32768, -32769,
               65535, 65536, 100000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, -0x80000000]
CONSTFORMS = ['plain'] + ['cast_' + t for t in LOOPINTS] + ['known_' + t for t in LOOPINTS]
CONVOPS = list(COMPARE) + list(BINARY) + list(COMPOUND)
CONVCAP = 5     # turns of a loop before its body returns


def cliteral(v):
    """v as a C literal: int where it fits, else unsigned."""
    if v == -0x80000000:
        return '(-2147483647 - 1)'
    if v < 0:
        return '(%d)' % v
    return '%du' % v if v > 0x7FFFFFFF else '%d' % v


def constform(form, v):
    """(declaration, operand text, the operand's type) of constant v."""
    if form == 'plain':
        return '', cliteral(v), 'i' if -0x80000000 <= v <= 0x7FFFFFFF else 'u'
    kind, t = form.split('_')
    if kind == 'cast':
        return '', '((%s)%s)' % (TYPES[t][0], cliteral(v)), t
    return '%s k = %s; ' % (cname(t), cliteral(v)), 'k', t


def divisorok(op, ct, a, b):
    """Whether a / b and a % b are defined in type ct (a None: any value)."""
    if b == 0:
        return False
    return not (TYPES[ct][3] and b == -1 and (a is None or a == -0x80000000))


class ConvProgram:
    """Each function takes the variable x and applies one operator to it and
    each constant value of one form, the constant on one side; or runs one
    loop whose test compares its variable with one constant. Every value
    goes to res."""

    def __init__(self, name):
        self.name = name
        self.funcs = []
        self.runners = []
        self.cases = []
        self.nwords = 0
        self.tables = {}
        self.labels = []

    def table(self, t, vals):
        key = (t, tuple(vals))
        if key not in self.tables:
            self.tables[key] = ('X%d' % len(self.tables), t, vals)
        return self.tables[key][0]

    def function(self, params, body, inputs, table, labels, desc):
        """A function called with each of inputs (the values of table);
        labels: what each word of one call holds."""
        n = len(self.funcs)
        text = 'static void c%d(%s) { %s }' % (n, params, body)
        self.funcs.append(text)
        self.runners.append('    for (y = 0; y < %d; y++) c%d(%s[y]);' % (len(inputs), n, table))
        count = len(inputs) * len(labels)
        self.cases.append((self.nwords, count, desc, text))
        self.labels.extend('%s with %s' % (l, x) for x in inputs for l in labels)
        self.nwords += count

    def operator(self, op, vt, form, constleft, values=None):
        """One function: x (of type vt) op each constant value of form, the
        constant on the left when constleft."""
        base = compound_base(op) or op
        xs = [literal(v) for v in VALUES[vt]]
        if base in ('shl', 'shr') and constleft:
            xs = [x for x in xs if 0 <= x <= 31]
        stmts, used, labels = [], [], []
        for v in (CONSTVALUES if values is None else values):
            decl, k, kt = constform(form, v)
            kv = conv(v, kt)
            ct = arith(vt, kt)
            if base in ('shl', 'shr') and not constleft and not 0 <= conv(kv, promote(kt)) <= 31:
                continue
            if base in ('div', 'mod'):
                if not constleft and not divisorok(base, ct, None if vt in ('i', 'l') else 0, conv(kv, ct)):
                    continue
                if constleft and ct in ('i', 'l') and conv(kv, ct) == -0x80000000:
                    continue
            if op in COMPOUND:
                e = '{ %s%s v = x; v %s %s; put((unsigned)v); }' % (decl, cname(vt), OPS[op], k)
                labels.append(e)
            else:
                pair = (k, 'x') if constleft else ('x', k)
                e = '%s %s %s' % (pair[0], OPS[op], pair[1])
                labels.append('%s%s' % (decl, e))
                if op in COMPARE:
                    labels.append('%sif (%s)' % (decl, e))
                    e = '{ %sput((unsigned)(%s)); if (%s) put(1u); else put(0u); }' % (decl, e, e)
                else:
                    e = '{ %sput((unsigned)(%s)); }' % (decl, e)
            stmts.append(e)
            used.append(v)
        if base in ('div', 'mod') and constleft:
            kts = [constform(form, v)[2] for v in used]
            xs = [x for x in xs if all(divisorok(base, arith(vt, kt), conv(v, kt), conv(x, arith(vt, kt)))
                                       for v, kt in zip(used, kts))]
        if not stmts or not xs:
            return
        vals = [v for v in VALUES[vt] if literal(v) in xs]
        desc = '%s x=%s const=%s%s' % (OPS[op], vt, form, ' on the left' if constleft else '')
        self.function('%s x' % cname(vt), ' '.join(stmts), vals, self.table(vt, vals), labels, desc)

    def loop(self, kind, vt, form, v, op, step):
        """One loop of kind while, do or for: its variable i (of type vt)
        starts at the parameter and steps by step while i op the constant;
        the body returns after CONVCAP turns. Records the turns, a sum of
        the values i took and i at the end."""
        decl, k, kt = constform(form, v)
        ct = arith(vt, kt)
        bound = conv(conv(v, kt), ct)

        def ends(start):
            # none of the turns overflows a signed 32-bit variable
            i = conv(start, vt)
            for turn in range(CONVCAP + 1):
                if (turn or kind != 'do') and not holds(op, conv(i, ct), bound):
                    return True
                if turn == CONVCAP - 1:
                    return True
                nxt = i + step
                if TYPES[vt][2] == 32 and TYPES[vt][3] and conv(nxt, vt) != nxt:
                    return False
                i = conv(nxt, vt)
            return True
        vals = [s for s in VALUES[vt] if ends(literal(s))]
        if not vals:
            return
        inc = {1: 'i++', -1: 'i--'}.get(step) if kind == 'for' and abs(step) == 1 and v % 2 else None
        inc = inc or ('i %s= %d' % ('+' if step > 0 else '-', abs(step)))
        body = 's = s * 31u + (unsigned)i; if (++c == %d) { put(c); put(s); put((unsigned)i); return; }' % CONVCAP
        test = 'i %s %s' % (op, k)
        if kind == 'for':
            loop = 'for (i = pb; %s; %s) { %s }' % (test, inc, body)
        elif kind == 'while':
            loop = 'i = pb; while (%s) { %s %s; }' % (test, body, inc)
        else:
            loop = 'i = pb; do { %s %s; } while (%s);' % (body, inc, test)
        text = '%s i; unsigned c = 0, s = 0; %s%s put(c); put(s); put((unsigned)i);' % (cname(vt), decl, loop)
        labels = ['%s: %s' % (loop, w) for w in ('turns', 'sum', 'i at the end')]
        self.function('%s pb' % cname(vt), text, vals, self.table(vt, vals), labels,
                      '%s loop i=%s %s const=%s %s step %d' % (kind, vt, op, form, cliteral(v), step))

    def title(self):
        return 'gen.py: conversions, %s' % self.name

    def prelude(self):
        """Lines before the program's own."""
        return []

    def declarations(self):
        """Lines between put and the tables of inputs."""
        return []

    def write(self, d):
        """DIR/prog.c, cases.txt and labels.txt. An input '@text' is made
        at run time: its table is filled at the start of main."""
        out = ['/* generated by tests/exprshape/%s */' % self.title()] + self.prelude()
        out.append('unsigned res[%d];\nunsigned nres;' % max(self.nwords, 1))
        out.extend('typedef %s T_%s;' % (TYPES[t][0], t) for t in LOOPINTS + ['f', 'd'])
        out.append('static void put(unsigned v) { if (nres < %d) res[nres] = v; nres++; }' % max(self.nwords, 1))
        out.extend(self.declarations())
        fills = []
        for name, t, vals in self.tables.values():
            init = ['0' if v.startswith('@') else v for v in vals]
            fills += ['%s[%d] = %s;' % (name, i, v[1:]) for i, v in enumerate(vals) if v.startswith('@')]
            out.append('static %s%s %s[%d] = {%s};' % (cname(t), '' if init != vals else ' const', name, len(vals),
                                                       ', '.join(init)))
        out.extend(self.funcs)
        writeprogram(d, out, ' '.join(['int y;'] + fills), self.runners, self.nwords, self.cases)
        with open(os.path.join(d, 'labels.txt'), 'w') as f:
            f.write(''.join(l + '\n' for l in self.labels))


LOOPOPS = ['<', '<=', '>', '>=', '==', '!=']
LOOPKINDS_CONV = ['while', 'do', 'for']


def convtables():
    """The names of the conversion tables (after 'conv.'): each operator
    with the constant on the right, each operator that is no assignment
    with the constant on the left (OP.left), the loops, and the sample."""
    return (CONVOPS + [op + '.left' for op in CONVOPS if op not in COMPOUND] +
            ['loops.' + kind for kind in LOOPKINDS_CONV] + ['sample'])


def generateconv(which):
    """which: a table of convtables(): an operator (every type and form,
    the constant on one side), 'loops.KIND' (loops of one kind: every type,
    form and comparison, the constant values and steps going round; one
    program of all kinds in a debug unit would need more labels than a file
    may have), or 'sample' (a share of all of them, for CI)."""
    p = ConvProgram(which)
    if which == 'sample':
        return convsample(p)
    op1, _, side = which.partition('.')
    j = 0
    if op1 in CONVOPS:
        for vt in LOOPINTS:
            for form in CONSTFORMS:
                p.operator(op1, vt, form, side == 'left')
    for kind in LOOPKINDS_CONV:
        for vt in LOOPINTS:
            for form in CONSTFORMS:
                for op in LOOPOPS:
                    if kind == side:
                        p.loop(kind, vt, form, rotate(CONSTVALUES, j * 5), op, convstep(op, j))
                    j += 1
    return p


def convstep(op, j):
    up = op in ('<', '<=') or (op in ('==', '!=') and j % 2 == 0)
    return rotate([1, 2], j // 2) * (1 if up else -1)


def convsample(p):
    """Every operator with every type of the variable, the form, the side
    and four constant values going round; each loop kind with every type of
    the variable, once against 0 of an unsigned form with >= (true by
    conversion: the loop ends only by its return) and once with the form,
    comparison and value going round."""
    for oi, op in enumerate(CONVOPS):
        for vi, vt in enumerate(LOOPINTS):
            n = oi * len(LOOPINTS) + vi
            left = op not in COMPOUND and n % 2 == 1
            p.operator(op, vt, rotate(CONSTFORMS, n * 7), left,
                       [rotate(CONSTVALUES, n * 3 + k * 7) for k in range(4)])
    unsignedforms = ['cast_u', 'known_ul', 'cast_ul', 'known_u']
    for ki, kind in enumerate(LOOPKINDS_CONV):
        for vi, vt in enumerate(LOOPINTS):
            n = ki * len(LOOPINTS) + vi
            p.loop(kind, vt, rotate(unsignedforms, n), 0, '>=', rotate([-1, -2, 1], n))
            op = rotate(LOOPOPS, n)
            p.loop(kind, vt, rotate(CONSTFORMS, n * 5), rotate(CONSTVALUES, n * 3), op, convstep(op, n))
    return p


# ---- bit-fields: a field of every width 1 to 32, declared unsigned, signed
# or plain int (all unsigned in this dialect; the reference is told so:
# SIGNED_FIELD), against every form of every constant of the conversion
# table under every comparison (as a value and as an if's test), the field
# in a local structure, a global one or one through a pointer, at several
# offsets in its word; the field set from a parameter or to a known value;
# and loops whose test compares the field.
BFKINDS = ['unsigned', 'SIGNED_FIELD int', 'int']
BFPLACES = ['local', 'global', 'pointer']


def bfvalues(w):
    """The field's values: the ends of its range and the wrapped values of
    small negative numbers, which a narrow negative constant equals."""
    m = (1 << w) - 1
    vals = [0, 1, m, m - 1, 1 << (w - 1), (1 << (w - 1)) - 1, -3 & m, -128 & m]
    return sorted(set(vals))


class BitfieldProgram(ConvProgram):
    def __init__(self, name):
        ConvProgram.__init__(self, name)
        self.structs = {}

    def struct(self, kind, w, pad):
        key = (kind, w, pad)
        if key not in self.structs:
            n = len(self.structs)
            fields = ('unsigned p : %d; ' % pad if pad else '') + '%s f : %d; unsigned t : 3;' % (BFKINDS[kind], w)
            self.structs[key] = ('BF%d' % n, 'struct BF%d { %s } gbf%d;' % (n, fields, n))
        return self.structs[key][0]

    def place(self, kind, w, pad, where):
        """(the declaration of the structure, a statement that sets its
        other field, the field's lvalue)."""
        name = self.struct(kind, w, pad)
        g = 'g' + name.lower()
        if where == 'local':
            return 'struct %s b; ' % name, 'b.t = 5; ', 'b.f'
        if where == 'global':
            return '', '%s.t = 5; ' % g, '%s.f' % g
        return 'struct %s *q = &%s; ' % (name, g), 'q->t = 5; ', 'q->f'

    def compare(self, w, op, form, kind, pad, where, values, known):
        """The field op each constant of form; the field set from the
        parameter (called with every field value) or, known, to each of
        them in turn."""
        sdecl, setup, f = self.place(kind, w, pad, where)
        setup = sdecl + setup
        xs = bfvalues(w)
        stmts, labels = [], []
        for x in (xs if known else [None]):
            for v in values:
                decl, k, kt = constform(form, v)
                e = '%s %s %s' % (f, COMPARE[op], k)
                set_ = '%s = %du; ' % (f, x) if known else ''
                stmts.append('{ %s%sput((unsigned)(%s)); if (%s) put(1u); else put(0u); }' % (decl, set_, e, e))
                at = 'f = %d: ' % x if known else ''
                labels += [at + decl + e, at + decl + 'if (%s)' % e]
        desc = 'field %s:%d (pad %d, %s) %s const=%s%s' % (BFKINDS[kind], w, pad, where, COMPARE[op], form,
                                                           ' known' if known else '')
        if known:
            self.function('int unused', setup + ' '.join(stmts), ['0'], self.table('i', ['0']), labels, desc)
        else:
            vals = ['%du' % x for x in xs]
            self.function('T_u px', setup + '%s = px; ' % f + ' '.join(stmts), vals, self.table('u', vals),
                          labels, desc)

    def loop(self, w, op, form, kind, pad, where, v, step):
        """for (field = start; field op k && n < 20; field += step): the
        turns and the field at the end, from each start."""
        sdecl, setup, f = self.place(kind, w, pad, where)
        decl, k, kt = constform(form, v)
        inc = '%s%s' % (f, '++' if step > 0 else '--')
        text = ('%s%sunsigned n = 0; %sfor (%s = px; %s %s %s && n < 20; %s) n++; put(n); put((unsigned)%s);'
                % (sdecl, decl, setup, f, f, COMPARE[op], k, inc, f))
        m = (1 << w) - 1
        vals = ['%du' % x for x in sorted(set([0, 1, m, (1 << (w - 1)), 5 & m]))]
        labels = ['%s %s %s: %s' % (f, COMPARE[op], k, what) for what in ('turns', 'field at the end')]
        self.function('T_u px', text, vals, self.table('u', vals), labels,
                      'loop field %s:%d (%s) %s const=%s %s step %d' % (BFKINDS[kind], w, where, COMPARE[op], form,
                                                                       cliteral(v), step))

    def title(self):
        return 'gen.py: bit-fields, %s' % self.name

    def prelude(self):
        return ['#ifndef SIGNED_FIELD\n#define SIGNED_FIELD signed\n#endif']

    def declarations(self):
        return [text for _, text in self.structs.values()]


def bitfieldtables():
    return [str(w) for w in range(1, 33)] + ['sample']


def generatebitfields(which):
    """bitfield.W: width W, every comparison and form of constant with
    every constant value, the kind, place and offset going round; one
    function in four with the field's value known; a loop for each
    comparison and form. bitfield.sample: every width with a share."""
    p = BitfieldProgram('bitfield.' + which)
    widths = range(1, 33) if which == 'sample' else [int(which)]
    j = 0
    for w in widths:
        pads = [0, 1, 32 - w] if w < 32 else [0]
        for oi, op in enumerate(COMPARE):
            for fi, form in enumerate(CONSTFORMS):
                kind, where = rotate(range(3), fi + oi), rotate(BFPLACES, fi + 2 * oi + w)
                pad = rotate(pads, fi + oi + w)
                if which == 'sample':
                    # every width, with the comparison, kind, place, form
                    # and narrow negative constants going round; every
                    # comparison with the narrow forms at 16 and 32 bits
                    narrow = form in ('cast_c', 'cast_s', 'known_s')
                    if (oi != w % 6 or fi != (w * 7) % len(CONSTFORMS)) and not (narrow and w in (16, 32)):
                        continue
                    vals = [rotate([-1, -3, -128, -129, 255, 0xFFFFFFFF], j + k) for k in range(3)]
                    p.compare(w, op, form, kind, pad, where, vals, j % 3 == 0)
                    if j % 4 == 0:
                        p.loop(w, op, form, kind, pad, where, rotate([-1, -3, -128], j), 1 if j % 8 else -1)
                    j += 1
                    continue
                p.compare(w, op, form, kind, pad, where, CONSTVALUES, False)
                if (fi + oi) % 4 == 0:
                    p.compare(w, op, form, kind, pad, where, [rotate(CONSTVALUES, fi * 3 + oi + k * 5)
                                                              for k in range(5)], True)
                p.loop(w, op, form, kind, pad, where, rotate(CONSTVALUES, fi * 5 + oi), 1 if (fi + oi) % 2 else -1)
    return p


def main():
    if len(sys.argv) == 2 and sys.argv[1] == '--list':
        print(' '.join(list(OPS) + ['structasg', 'loops']))
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == '--list-conv':
        print(' '.join(convtables()))
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == '--list-place':
        import places
        print(' '.join(places.tables()))
        return 0
    if len(sys.argv) == 2 and sys.argv[1] == '--list-float':
        import floats
        print(' '.join(floats.tables()))
        return 0
    if len(sys.argv) != 3:
        print('usage: gen.py OP DIR | gen.py --list', file=sys.stderr)
        return 2
    if sys.argv[1].startswith('bitfield.'):
        if sys.argv[1][9:] not in bitfieldtables():
            print('gen.py: no bit-field table %s' % sys.argv[1], file=sys.stderr)
            return 2
        generatebitfields(sys.argv[1][9:]).write(sys.argv[2])
        return 0
    # the tables of a module of their own: prefix, module, what they are
    for prefix, name, what in (('float.', 'floats', 'floating'), ('place.', 'places', 'place'),
                                ('fold.', 'folds', 'fold'), ('rewrite.', 'rewrites', 'rewrite')):
        if sys.argv[1].startswith(prefix):
            module = __import__(name)
            which = sys.argv[1][len(prefix):]
            if which not in module.tables():
                print('gen.py: no %s table %s' % (what, sys.argv[1]), file=sys.stderr)
                return 2
            module.generate(which).write(sys.argv[2])
            return 0
    if sys.argv[1].startswith('calls.'):
        # calls.N: a call-shape program; calls.N.direct: the same
        # number without calls whose function operand is a call; calls.A-B:
        # one program of the numbers A to B
        import calls
        numbers, _, variant = sys.argv[1][6:].partition('.')
        m = re.match(r'(\d+)(?:-(\d+))?$', numbers)
        if not m or variant not in ('', 'direct'):
            print('gen.py: no call-shape program %s (calls.N or calls.A-B, .direct after either)' % sys.argv[1],
                  file=sys.stderr)
            return 2
        calls.write(list(range(int(m.group(1)), int(m.group(2) or m.group(1)) + 1)), variant == '', sys.argv[2],
                    writeprogram)
        return 0
    if sys.argv[1].startswith('chains.'):
        import chains
        which = sys.argv[1][7:]
        if not chains.known(which):
            print('gen.py: no chain program %s (chains.sample, chains.pairs.K, chains.N, chains.struct, '
                  'chains.struct.N)' % sys.argv[1], file=sys.stderr)
            return 2
        chains.generate(which).write(sys.argv[2], writeprogram)
        return 0
    if sys.argv[1].startswith('grammar.'):
        import grammar
        if grammar.parse(sys.argv[1]) is None:
            print('gen.py: no grammar program %s (grammar.N, grammar.N.VARIANT, grammar.sample, '
                  'grammar.sample.kK)' % sys.argv[1], file=sys.stderr)
            return 2
        grammar.program(sys.argv[1]).write(sys.argv[2])
        return 0
    if sys.argv[1].startswith('ctx.'):
        import contexts
        if contexts.parse(sys.argv[1]) is None:
            print('gen.py: no context program %s (ctx.N, ctx.sample)' % sys.argv[1], file=sys.stderr)
            return 2
        contexts.program(sys.argv[1]).write(sys.argv[2])
        return 0
    if sys.argv[1] == 'loops':
        generateloops().write(sys.argv[2])
        return 0
    if sys.argv[1].startswith('conv.'):
        which = sys.argv[1][5:]
        if which not in convtables():
            print('gen.py: no conversion table %s' % which, file=sys.stderr)
            return 2
        generateconv(which).write(sys.argv[2])
        return 0
    if sys.argv[1] in ('structasg', 'structasg-full'):
        generateaggregates(sys.argv[1] == 'structasg-full').write(sys.argv[2])
        return 0
    generate(sys.argv[1]).write(sys.argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main())
