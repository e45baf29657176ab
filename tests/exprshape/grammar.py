#!/usr/bin/env python3
# C's expression grammar in every context: random programs (one per number)
# whose test functions hold statements that use an expression's value in
# every context a value has -- an expression statement, the initializer of
# an auto and of a static, the condition of if, while, do, for and ?:, the
# operand of another production (an assignment's source or target, an
# index, an address, an argument), a return value and a switch value --
# with every production of the grammar (primary, call, index, member, ->,
# postfix and prefix ++ and --, unary & * + - ~ !, casts, sizeof, every
# binary operator, ?:, simple and compound assignment, comma) nested 1 to 4
# deep, over operands of every scalar type (signed and unsigned char and
# short, int, unsigned, long long, unsigned long long, float, double, int *,
# three enums, bit-fields of several widths) and of structure type, each
# operand living in one of the places a value lives: a parameter in a
# register or on the stack, a local, a register local, a static local, a
# global, a file-scope static (also named through a block-scope extern), an
# element with a constant, variable, called or computed index, a member
# directly, through a pointer, or through a pointer a call returns.
#
# Every candidate statement is run by a model of C in this file twice, once
# with this dialect's sizes (long long 32 bits, enums of the smallest type
# that holds their values, enumeration constants of that type) and once
# with the reference's; it is kept only where neither run meets undefined
# behaviour (signed overflow, a shift out of range, a float converted to an
# integer that cannot hold it, an index or pointer out of its object, two
# unsequenced accesses to one object of which one writes) and both record
# the same words and leave the same objects. So a kept program means the
# same in both compilers, and every word it records can be compared.
#
# What is generated is steered towards coverage: each statement is built
# around a request, a tuple (production, context, type, place) that
# completes a pair of axes not yet covered, and coverage() counts the pairs
# that a program's expressions hold: every node's production and context
# with the type and place of each of its direct operands.
#
#   grammar.N         program N (all shapes)
#   grammar.N.clean   without the shapes of the faults still open (OPEN; the
#                     faults of KNOWN are mended, so for now all shapes)
#   grammar.N.KEY     only statements with the shape of known fault KEY
#   grammar.N.fieldfloat  only statements that assign a float or a double to
#                     a bit-field of every width, in every context (FOCUS)
#   grammar.N.zeromember  only statements that read the member at offset 0
#                     of a structure value (ZEROROW)
#   grammar.N.regmember  only statements with a member or a bit-field of a
#                     register structure
#   grammar.N.values  only statements with the shape of a known fault that
#                     gives wrong values (VALUEFAULTS), one in each
#   grammar.sample    the CI share: a program of every shape but the open
#                     faults' (grammar.sample.values, .KEY for the other
#                     known faults and .FOCUS: a small one of their shapes
#                     alone; grammar.py samples names them)
#
#   grammar.py coverage [NAME...]   the table of pairs covered by the
#                     programs named (grammar.A-B[.VARIANT] or one name)
#   grammar.py expect BIN NAME      checks the model against the reference:
#                     builds NAME with the cross compiler only and compares
#                     every word with the model's prediction
import functools
import math
import os
import random
import shutil
import struct
import sys

# ---- types
INTS = ['c', 'uc', 's', 'us', 'i', 'u', 'll', 'ull']
FLOATS = ['f', 'd']
ENUMS = ['e1', 'e2', 'e3']
BITS = {'b3': 3, 'b7': 7, 'b9': 9, 'b17': 17, 'b32': 32}
STRUCTS = ['N', 'R']
PI = ('*', 'i')
PR = ('*', 'R')
SCALARS = INTS + FLOATS + ENUMS + [PI, PR]    # the types of objects of their own
# where the pointers of the objects point: every int * into garr, every
# struct R * into ga_R
HOME = {PI: ('', 'garr'), PR: ('', 'ga_R')}
CNAME = {'c': 'signed char', 'uc': 'unsigned char', 's': 'short', 'us': 'unsigned short', 'i': 'int',
         'u': 'unsigned', 'll': 'long long', 'ull': 'unsigned long long', 'f': 'float', 'd': 'double',
         'e1': 'enum e1', 'e2': 'enum e2', 'e3': 'enum e3', 'N': 'struct N', 'R': 'struct R'}
ENUMDEFS = {
    'e1': [('E1A', 0), ('E1B', 1), ('E1C', 2), ('E1D', 5)],
    'e2': [('E2N', -70000), ('E2Z', 0), ('E2A', 3), ('E2B', 100000)],
    'e3': [('E3Z', 0), ('E3A', 7), ('E3B', 70000)],
}
FIELDS = {
    'N': [('a', 'i'), ('b', 'uc'), ('c', 'b7')],
    'R': [('m_' + s, t) for s, t in [('c', 'c'), ('uc', 'uc'), ('s', 's'), ('us', 'us'), ('i', 'i'), ('u', 'u'),
                                      ('ll', 'll'), ('ull', 'ull'), ('f', 'f'), ('d', 'd'), ('e1', 'e1'),
                                      ('e2', 'e2'), ('e3', 'e3'), ('p', PI), ('pR', PR)]] +
         [('b3', 'b3'), ('b9', 'b9'), ('b17', 'b17'), ('b32', 'b32'), ('n', 'N')],
}
BITDECL = {'b3': 'unsigned', 'b7': 'unsigned', 'b9': 'int', 'b17': 'unsigned', 'b32': 'unsigned'}
NARR = 4            # elements of every global array (ga_R: 3)
NGARR = 8           # the ints every int * of the program points into

# the axes of coverage
TYPEAXIS = INTS + FLOATS + ['p', 'enum', 'bf', 'struct']
PLACES = ['regparam', 'stackparam', 'local', 'reglocal', 'slocal', 'global', 'fstatic', 'bext', 'elemc',
          'elemv', 'elemcall', 'elemx', 'member', 'ptr', 'callptr', 'const', 'value']
LEAFPLACES = PLACES[:-2]     # every place but a constant and a computed value
CONTEXTS = ['stmt', 'auto', 'static', 'if', 'while', 'do', 'for', 'cond', 'switch', 'ret', 'arg', 'opd',
            'asgsrc', 'target', 'index', 'addr']
STMTCONTEXTS = ['stmt', 'auto', 'static', 'if', 'while', 'do', 'for', 'switch', 'ret']
BIN = {'mul': '*', 'div': '/', 'mod': '%', 'add': '+', 'sub': '-', 'shl': '<<', 'shr': '>>', 'lt': '<',
       'gt': '>', 'le': '<=', 'ge': '>=', 'eq': '==', 'ne': '!=', 'band': '&', 'bxor': '^', 'bor': '|',
       'land': '&&', 'lor': '||'}
COMPOUND = {'a' + k: BIN[k] + '=' for k in ['mul', 'div', 'mod', 'add', 'sub', 'shl', 'shr', 'band', 'bxor',
                                            'bor']}
UNARY = {'uplus': '+', 'uminus': '-', 'compl': '~', 'not': '!'}
INCDEC = ['postinc', 'postdec', 'preinc', 'predec']
INTONLY = ['mod', 'shl', 'shr', 'band', 'bxor', 'bor']
RELATIONAL = ['lt', 'gt', 'le', 'ge', 'eq', 'ne']
PRODUCTIONS = (['primary', 'call', 'index', 'member', 'arrow', 'postinc', 'postdec', 'addr', 'deref', 'uplus',
                'uminus', 'compl', 'not', 'cast', 'sizeof', 'preinc', 'predec'] + list(BIN) +
               ['cond', 'assign'] + list(COMPOUND) + ['comma'])


def isint(t):
    return t in INTS or t in ENUMS or t in BITS


def isfloat(t):
    return t in FLOATS


def isarith(t):
    return isint(t) or isfloat(t)


def isptr(t):
    return isinstance(t, tuple) and t[0] == '*'


def isarray(t):
    return isinstance(t, tuple) and t[0] == '[]'


def isscalar(t):
    return isarith(t) or isptr(t)


def axis(t):
    if t in INTS or t in FLOATS:
        return t
    if t in ENUMS:
        return 'enum'
    if t in BITS:
        return 'bf'
    if t in STRUCTS:
        return 'struct'
    return 'p'


def cdecl(t, name=''):
    """A declaration of name with type t."""
    if isptr(t):
        return cdecl(t[1], '*' + name)
    if isarray(t):
        return cdecl(t[1], '%s[%d]' % (name, t[2]))
    return (CNAME[t] + ' ' + name).strip()


def sfx(t):
    """The suffix of the names of the objects of type t."""
    return {PI: 'p', PR: 'pR'}.get(t, t)


class Reject(Exception):
    """The candidate meets undefined behaviour or means something else in
    the two compilers."""


def f32(v):
    try:
        return struct.unpack('<f', struct.pack('<f', v))[0]
    except OverflowError:
        raise Reject('float out of range')


def fbits(v):
    return struct.unpack('<I', struct.pack('<f', v))[0]


def dwords(v):
    b = struct.unpack('<Q', struct.pack('<d', v))[0]
    return [b >> 32, b & 0xFFFFFFFF]


# ---- the two compilers' meanings
class Model:
    def __init__(self, reference):
        self.reference = reference
        wide = 64 if reference else 32
        self.info = {'c': (8, True, 1), 'uc': (8, False, 1), 's': (16, True, 2), 'us': (16, False, 2),
                     'i': (32, True, 3), 'u': (32, False, 3), 'll': (wide, True, 5 if reference else 3),
                     'ull': (wide, False, 5 if reference else 3)}
        # an enum: the reference's is unsigned int or int; this dialect's the
        # smallest type that holds its values, its constants of that type
        # (int for a char type)
        self.under = {'e1': 'u' if reference else 'uc', 'e2': 'i', 'e3': 'u'}
        self.econst = {'e1': 'i', 'e2': 'i', 'e3': 'i' if reference else 'u'}

    def base(self, t):
        return self.under.get(t, t)

    def bits(self, t):
        t = self.base(t)
        return BITS[t] if t in BITS else self.info[t][0]

    def signed(self, t):
        t = self.base(t)
        return False if t in BITS else self.info[t][1]

    def promote(self, t):
        t = self.base(t)
        if t in BITS:
            return 'i' if BITS[t] < 32 else 'u'
        if t in ('c', 'uc', 's', 'us'):
            return 'i'
        return t

    def arith(self, a, b):
        if 'd' in (a, b):
            return 'd'
        if 'f' in (a, b):
            return 'f'
        a, b = self.promote(a), self.promote(b)
        if a == b:
            return a
        ba, sa, ra = self.info[a]
        bb, sb, rb = self.info[b]
        if sa == sb:
            return a if ra >= rb else b
        (ut, (ub, _, ur)), (st, (sbits, _, sr)) = ((a, self.info[a]), (b, self.info[b])) if not sa else \
            ((b, self.info[b]), (a, self.info[a]))
        if ur >= sr:
            return ut
        if sbits > ub:
            return st
        return 'u' if st == 'i' else 'ull'

    def size(self, t):
        if isptr(t):
            return 4
        if isarray(t):
            return t[2] * self.size(t[1])
        if t in STRUCTS:
            # a bit-field after a char opens a unit of its own here; R holds
            # a double and a long long
            return (8 if t == 'N' else 88) if self.reference else (12 if t == 'N' else 76)
        if t in FLOATS:
            return 4 if t == 'f' else 8
        return self.bits(t) // 8

    def wrap(self, t, v):
        """The integer v converted to integer type t."""
        b = self.bits(t)
        v &= (1 << b) - 1
        if self.signed(t) and v >> (b - 1):
            v -= 1 << b
        return v

    def fits(self, t, v):
        b = self.bits(t)
        if self.signed(t):
            return -(1 << (b - 1)) <= v < (1 << (b - 1))
        return 0 <= v < (1 << b)

    def conv(self, v, frm, to):
        """Value v of type frm converted to type to."""
        if to in STRUCTS:
            if frm != to:
                raise Reject('struct conversion')
            return v
        if isptr(to):
            if isinstance(v, Ptr):
                return v
            if v == 0 and isint(frm):
                return Ptr(None)
            raise Reject('integer to pointer')
        if isinstance(v, Ptr):
            raise Reject('pointer to integer')
        if to in FLOATS:
            x = float(v)
            if math.isinf(x) or math.isnan(x):
                raise Reject('inf')
            return f32(x) if to == 'f' else x
        if isinstance(v, float):
            if math.isinf(v) or math.isnan(v):
                raise Reject('inf')
            w = int(v)    # toward zero
            if not self.fits(to, w):
                raise Reject('float to integer out of range')
            return w
        return self.wrap(to, v)


OURS, THEIRS = Model(False), Model(True)


class Ptr:
    """A pointer: into the array at key base (n elements), or to the object
    at key base (n None); None base is the null pointer."""
    __slots__ = ('base', 'idx', 'n', 'elem')

    def __init__(self, base, idx=0, n=None, elem=None):
        self.base, self.idx, self.n, self.elem = base, idx, n, elem

    def key(self):
        if self.base is None:
            raise Reject('null dereferenced')
        if self.n is None:
            if self.idx != 0:
                raise Reject('past an object')
            return self.base
        if not 0 <= self.idx < self.n:
            raise Reject('index out of range')
        return self.base + (self.idx,)

    def moved(self, k):
        idx = self.idx + k
        if self.base is None or not 0 <= idx <= (1 if self.n is None else self.n):
            raise Reject('pointer out of its object')
        return Ptr(self.base, idx, self.n, self.elem)

    def __eq__(self, o):
        return isinstance(o, Ptr) and (self.base, self.idx) == (o.base, o.idx)

    def __hash__(self):
        return hash((self.base, self.idx))


def leaves(t, key=()):
    """The scalar keys of an object of type t at key, with their types."""
    if t in STRUCTS:
        out = []
        for name, ft in FIELDS[t]:
            out += leaves(ft, key + ('.' + name,))
        return out
    if isarray(t):
        out = []
        for k in range(t[2]):
            out += leaves(t[1], key + (k,))
        return out
    return [(key, t)]


def same(a, b):
    """Two values alike bit for bit."""
    if isinstance(a, float) and isinstance(b, float):
        return struct.pack('<d', a) == struct.pack('<d', b)
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return type(a) == type(b) and a == b


# ---- expression trees
class Node:
    """prod: a production (PRODUCTIONS, with 'name' and 'const' for the
    primaries); arg: the object (name), (type, value, text) (const), the
    callee (call), the member (member, arrow), the type (cast, sizeof of a
    type); place: where the operand lives when the node is one (LEAFPLACES,
    'const')."""
    __slots__ = ('prod', 'kids', 'arg', 'place', 'tys')

    def __init__(self, prod, kids=(), arg=None, place=None):
        self.prod, self.kids, self.arg, self.place = prod, list(kids), arg, place
        self.tys = {}

    def ty(self, M):
        r = self.tys.get(M.reference)
        if r is None:
            r = self.tys[M.reference] = typeof(self, M)
        return r

    @property
    def t(self):
        return self.ty(THEIRS)

    def nodes(self):
        yield self
        for k in self.kids:
            yield from k.nodes()


class Obj:
    """A named object: its C name, type, key in the state, storage and
    the place it is (for locals, parameters and statics)."""
    __slots__ = ('name', 't', 'key', 'storage')

    def __init__(self, name, t, key, storage):
        self.name, self.t, self.key, self.storage = name, t, key, storage


class Fn:
    """A helper the programs call: name, return type, parameter types, the
    amount it adds to `hits`, and what it returns (model, values)."""
    __slots__ = ('name', 'ret', 'params', 'hits', 'body')

    def __init__(self, name, ret, params, hits, body):
        self.name, self.ret, self.params, self.hits, self.body = name, ret, params, hits, body


def decay(t):
    return ('*', t[1]) if isarray(t) else t


def fieldtype(s, m):
    for name, t in FIELDS[s]:
        if name == m:
            return t
    raise KeyError(m)


def islvalue(n):
    if n.prod in ('name', 'index', 'deref', 'arrow'):
        return not isarray(n.t) and not (n.prod == 'name' and n.arg.storage == 'fixed')
    if n.prod == 'member':
        return islvalue(n.kids[0])
    return False


def addressable(n):
    """An lvalue whose address may be taken: no register object, no
    bit-field."""
    if not islvalue(n) or n.t in BITS:
        return False
    if n.prod == 'name':
        return n.arg.storage != 'reg'
    if n.prod == 'member':
        return addressable(n.kids[0])
    return True


def isnull(n):
    return n.prod == 'const' and n.arg[1] == 0 and isint(n.arg[0]) if not isinstance(n.arg, Obj) else False


def typeof(n, M):
    p, k = n.prod, n.kids
    if p == 'name':
        return n.arg.t
    if p == 'const':
        t = n.arg[0]
        return M.econst[t[1]] if isinstance(t, tuple) and t[0] == 'econst' else t
    if p == 'call':
        return n.arg.ret
    if p == 'index':
        a, b = decay(k[0].ty(M)), decay(k[1].ty(M))
        return a[1] if isptr(a) else b[1]
    if p == 'member':
        return fieldtype(k[0].ty(M), n.arg)
    if p == 'arrow':
        return fieldtype(decay(k[0].ty(M))[1], n.arg)
    if p == 'deref':
        return decay(k[0].ty(M))[1]
    if p == 'addr':
        return ('*', k[0].ty(M))
    if p in INCDEC or p == 'assign' or p in COMPOUND:
        return k[0].ty(M)
    if p in ('uplus', 'uminus', 'compl'):
        t = k[0].ty(M)
        return t if isfloat(t) else M.promote(t)
    if p == 'not' or p in RELATIONAL or p in ('land', 'lor'):
        return 'i'
    if p == 'cast':
        return n.arg
    if p == 'sizeof':
        return 'u'
    if p in ('shl', 'shr'):
        return M.promote(k[0].ty(M))
    if p in ('add', 'sub'):
        a, b = decay(k[0].ty(M)), decay(k[1].ty(M))
        if isptr(a) and isptr(b):
            return 'i'
        if isptr(a):
            return a
        if isptr(b):
            return b
        return M.arith(a, b)
    if p in ('mul', 'div', 'mod', 'band', 'bxor', 'bor'):
        return M.arith(k[0].ty(M), k[1].ty(M))
    if p == 'cond':
        a, b = decay(k[1].ty(M)), decay(k[2].ty(M))
        if isarith(a) and isarith(b):
            return M.arith(a, b)
        if isptr(a) and not isnull(k[1]):
            return a
        return b
    if p == 'comma':
        return decay(k[1].ty(M))
    raise ValueError(p)


def truth(v):
    if isinstance(v, Ptr):
        return v.base is not None
    return v != 0


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def operate(M, op, at, a, bt, b):
    """a op b (op: a binary arithmetic, bitwise or shift operator) with C's
    conversions: the result's type and value."""
    if op in ('shl', 'shr'):
        pt = M.promote(at)
        a = M.conv(a, at, pt)
        if not 0 <= b < M.bits(pt):
            raise Reject('shift out of range')
        if op == 'shr':
            return pt, a >> b
        if M.signed(pt):
            if a < 0 or not M.fits(pt, a << b):
                raise Reject('signed left shift overflow')
            return pt, a << b
        return pt, M.wrap(pt, a << b)
    if isinstance(a, Ptr) or isinstance(b, Ptr):
        if op == 'add':
            return (at, a.moved(b)) if isinstance(a, Ptr) else (bt, b.moved(a))
        if op == 'sub' and not isinstance(b, Ptr):
            return at, a.moved(-b)
        if op == 'sub' and isinstance(a, Ptr):
            if a.base is None or a.base != b.base:
                raise Reject('difference of pointers to two objects')
            return 'i', a.idx - b.idx
        raise Reject('pointer operand')
    ct = M.arith(at, bt)
    a, b = M.conv(a, at, ct), M.conv(b, bt, ct)
    if isfloat(ct):
        if op not in ('add', 'sub', 'mul', 'div'):
            raise ValueError('%s of floating operands' % op)
        if op == 'div' and b == 0:
            raise Reject('float division by zero')
        r = {'add': lambda: a + b, 'sub': lambda: a - b, 'mul': lambda: a * b, 'div': lambda: a / b}[op]()
        if math.isinf(r) or math.isnan(r):
            raise Reject('inf')
        return ct, f32(r) if ct == 'f' else r
    if op in ('div', 'mod'):
        if b == 0:
            raise Reject('division by zero')
        q = cdiv(a, b)
        r = q if op == 'div' else a - b * q
    else:
        r = {'add': a + b, 'sub': a - b, 'mul': a * b, 'band': a & b, 'bxor': a ^ b, 'bor': a | b}[op]
    if M.signed(ct):
        if not M.fits(ct, r):
            raise Reject('signed overflow')
        return ct, r
    return ct, M.wrap(ct, r)


def compare(M, op, at, a, bt, b):
    if isinstance(a, Ptr) or isinstance(b, Ptr):
        a = a if isinstance(a, Ptr) else Ptr(None)
        b = b if isinstance(b, Ptr) else Ptr(None)
        if op in ('eq', 'ne'):
            if a.base != b.base and (a.base is not None and a.idx == (a.n or 1) or
                                     b.base is not None and b.idx == (b.n or 1)):
                raise Reject('one past an object compared with another')
            r = a == b
            return int(r if op == 'eq' else not r)
        if a.base is None or a.base != b.base:
            raise Reject('relation of pointers to two objects')
        a, b = a.idx, b.idx
    else:
        ct = M.arith(at, bt)
        a, b = M.conv(a, at, ct), M.conv(b, bt, ct)
    return int({'lt': a < b, 'gt': a > b, 'le': a <= b, 'ge': a >= b, 'eq': a == b, 'ne': a != b}[op])


# the operators after which every access before is done (the first operand
# against the rest)
SEQUENCING = ('land', 'lor', 'comma', 'cond')


def sequenced(a, b):
    """Whether two accesses (kind, path) to one object, one of which
    writes, are apart: a path is the (node, slot) steps from the full
    expression down to the access; 'w' and 'r' are an assignment's own
    write and read of its target."""
    pa, pb = a[1], b[1]
    k = 0
    while k < len(pa) and k < len(pb) and pa[k][0] is pb[k][0] and pa[k][1] == pb[k][1]:
        k += 1
    if k == len(pa) or k == len(pb):
        return False
    node = pa[k][0]
    slots = {pa[k][1], pb[k][1]}
    if node.prod in SEQUENCING and 0 in slots:
        return True
    kinds = {pa[k][1]: a[0], pb[k][1]: b[0]}
    if slots == {'w', 1} and kinds[1] == 'r':
        return True     # the source read to make the value stored
    return slots == {'w', 'r'}


class Run:
    """A statement's run in one model: the state it changes, the accesses
    of the full expression under way, the helpers' hits, what it
    wrote."""

    def __init__(self, prog, M, state):
        self.prog, self.M, self.st = prog, M, state
        self.log = []
        self.wrote = []     # (key, type) in order
        self.touched = set()    # the scalar keys written

    # ---- objects
    def read(self, key, t, path):
        if t in STRUCTS:
            out = {}
            for rel, ft in leaves(t):
                self.log.append((key + rel, 'r', path))
                out[rel] = self.st[key + rel]
            return out
        self.log.append((key, 'r', path))
        return self.st[key]

    def write(self, key, t, v, path):
        self.wrote.append((key, t))
        if t in STRUCTS:
            for rel, ft in leaves(t):
                self.log.append((key + rel, 'w', path))
                self.st[key + rel] = v[rel]
                self.touched.add(key + rel)
            return
        self.touched.add(key)
        if isptr(t) and v.base != HOME[t]:
            raise Reject('a pointer object set outside its array')
        self.log.append((key, 'w', path))
        self.st[key] = v

    def pointer(self, key, t):
        """A pointer to the object at key."""
        if isinstance(key[-1], int) and key[:-1] in self.prog.arrays:
            return Ptr(key[:-1], key[-1], self.prog.arrays[key[:-1]], t)
        return Ptr(key, 0, None, t)

    # ---- expressions
    def full(self, n):
        """n as a full expression: its type and value."""
        self.log = []
        r = self.rv(n, ())
        byk = {}
        for key, kind, path in self.log:
            byk.setdefault(key, []).append((kind, path))
        for acc in byk.values():
            if len(acc) < 2 or all(kind == 'r' for kind, _ in acc):
                continue
            for i in range(len(acc)):
                for j in range(i + 1, len(acc)):
                    if 'w' in (acc[i][0], acc[j][0]) and not sequenced(acc[i], acc[j]):
                        raise Reject('unsequenced accesses')
        return r

    def dry(self, n):
        """n, which is not evaluated, is still well defined where it would
        be (a compiler may refuse to fold a division by zero even in code
        that never runs)."""
        Run(self.prog, self.M, dict(self.st)).rv(n, ())

    def lv(self, n, path):
        """The lvalue n: its type and key."""
        p = n.prod
        if p == 'name':
            return n.arg.t, n.arg.key
        if p == 'index':
            at, a = self.rv(n.kids[0], path + ((n, 0),))
            bt, b = self.rv(n.kids[1], path + ((n, 1),))
            ptr, i = (a, b) if isinstance(a, Ptr) else (b, a)
            return n.ty(self.M), ptr.moved(i).key()
        if p == 'member':
            t, key = self.lv(n.kids[0], path + ((n, 0),))
            return fieldtype(t, n.arg), key + ('.' + n.arg,)
        if p in ('arrow', 'deref'):
            t, ptr = self.rv(n.kids[0], path + ((n, 0),))
            key = ptr.key()
            return (fieldtype(t[1], n.arg), key + ('.' + n.arg,)) if p == 'arrow' else (t[1], key)
        raise Reject('not an lvalue')

    def rv(self, n, path):
        M, p, k = self.M, n.prod, n.kids
        t = n.ty(M)
        if p in ('name', 'index', 'deref', 'arrow') or (p == 'member' and islvalue(k[0])):
            lt, key = self.lv(n, path)
            if isarray(lt):
                return decay(lt), Ptr(key, 0, lt[2], lt[1])
            return lt, self.read(key, lt, path + ((n, 'r'),))
        if p == 'member':
            st, v = self.rv(k[0], path + ((n, 0),))
            pre = ('.' + n.arg,)
            if t in STRUCTS:
                return t, {rel[1:]: x for rel, x in v.items() if rel[:1] == pre}
            return t, v[pre]
        if p == 'const':
            return t, n.arg[1]
        if p == 'call':
            fn = n.arg
            args = [self.rv(x, path + ((n, i),)) for i, x in enumerate(k)]
            vals = [M.conv(v, at, pt) for (at, v), pt in zip(args, fn.params)]
            self.st[('', 'hits')] = (self.st[('', 'hits')] + fn.hits) & 0xFFFFFFFF
            return fn.ret, fn.body(M, vals)
        if p == 'addr':
            lt, key = self.lv(k[0], path + ((n, 0),))
            return t, self.pointer(key, lt)
        if p in INCDEC:
            lt, key = self.lv(k[0], path + ((n, 0),))
            old = self.read(key, lt, path + ((n, 'r'),))
            step = 1 if p in ('postinc', 'preinc') else -1
            if isinstance(old, Ptr):
                new = old.moved(step)
            else:
                rt, r = operate(M, 'add', lt, old, 'i', step)
                new = M.conv(r, rt, lt)
            self.write(key, lt, new, path + ((n, 'w'),))
            return lt, old if p.startswith('post') else new
        if p in ('uplus', 'uminus', 'compl'):
            at, a = self.rv(k[0], path + ((n, 0),))
            a = M.conv(a, at, t)
            if p == 'uplus':
                return t, a
            if p == 'compl':
                return t, M.wrap(t, ~a)
            if isfloat(t):
                return t, -a
            if M.signed(t) and not M.fits(t, -a):
                raise Reject('signed overflow')
            return t, M.wrap(t, -a)
        if p == 'not':
            at, a = self.rv(k[0], path + ((n, 0),))
            return t, int(not truth(a))
        if p == 'cast':
            at, a = self.rv(k[0], path + ((n, 0),))
            return t, M.conv(a, at, t)
        if p == 'sizeof':
            if k:
                self.dry(k[0])
                return t, M.size(k[0].ty(M))
            return t, M.size(n.arg)
        if p in ('land', 'lor'):
            at, a = self.rv(k[0], path + ((n, 0),))
            if truth(a) == (p == 'lor'):
                self.dry(k[1])
                return t, int(p == 'lor')
            bt, b = self.rv(k[1], path + ((n, 1),))
            return t, int(truth(b))
        if p == 'comma':
            self.rv(k[0], path + ((n, 0),))
            return self.rv(k[1], path + ((n, 1),))
        if p == 'cond':
            ct, c = self.rv(k[0], path + ((n, 0),))
            slot = 1 if truth(c) else 2
            at, a = self.rv(k[slot], path + ((n, slot),))
            self.dry(k[3 - slot])
            return t, M.conv(a, at, t)
        if p in RELATIONAL:
            at, a = self.rv(k[0], path + ((n, 0),))
            bt, b = self.rv(k[1], path + ((n, 1),))
            return t, compare(M, p, at, a, bt, b)
        if p in BIN:
            at, a = self.rv(k[0], path + ((n, 0),))
            bt, b = self.rv(k[1], path + ((n, 1),))
            return operate(M, p, at, a, bt, b)
        if p == 'assign':
            lt, key = self.lv(k[0], path + ((n, 0),))
            at, a = self.rv(k[1], path + ((n, 1),))
            v = M.conv(a, at, lt)
            self.write(key, lt, v, path + ((n, 'w'),))
            return lt, v
        if p in COMPOUND:
            lt, key = self.lv(k[0], path + ((n, 0),))
            bt, b = self.rv(k[1], path + ((n, 1),))
            old = self.read(key, lt, path + ((n, 'r'),))
            rt, r = operate(M, p[1:], lt, old, bt, b)
            v = M.conv(r, rt, lt)
            self.write(key, lt, v, path + ((n, 'w'),))
            return lt, v
        raise ValueError(p)


# ---- values
POOL = {
    'c': [0, 1, -1, 2, 5, -7, 100, 127, -128],
    'uc': [0, 1, 2, 7, 128, 200, 255],
    's': [0, 1, -1, 3, -300, 300, 32767, -32768],
    'us': [0, 1, 3, 300, 40000, 65535],
    'i': [0, 1, -1, 2, 3, -7, 100, 46341, 100000, 2147483647, -2147483648],
    'u': [0, 1, 2, 3, 7, 100000, 2147483648, 4294967295],
    'll': [0, 1, -1, 3, -100000, 2147483647, -2147483648],
    'ull': [0, 1, 3, 100000, 4294967295],
    'f': [0.0, 1.5, -2.25, f32(0.1), 3.0, -0.0, 1048576.0, 0.5, -7.0],
    'd': [0.0, 1.5, -2.25, 0.1, 3.0, -0.0, 1e10, 0.375, -7.0],
}
FLOATTEXT = {0.0: '0.0', 1.5: '1.5', -2.25: '(-2.25)', 0.1: '0.1', 3.0: '3.0', 1048576.0: '1048576.0',
             0.5: '0.5', -7.0: '(-7.0)', 1e10: '1e10', 0.375: '0.375', f32(0.1): '0.1'}
SUFFIX = {'i': '', 'u': 'u', 'll': 'LL', 'ull': 'uLL'}


def literal(t, v):
    """C text of the constant v of type t."""
    if isinstance(t, tuple) and t[0] == 'econst':
        return [name for name, x in ENUMDEFS[t[1]] if x == v][0]
    if t in FLOATS:
        if struct.pack('<d', v) == struct.pack('<d', -0.0):
            text = '(-0.0)'
        else:
            text = FLOATTEXT[v]
        return text[:-1] + 'f)' if t == 'f' and text.endswith(')') else text + ('f' if t == 'f' else '')
    if t in SUFFIX:
        if v == -2147483648:
            return '(-2147483647%s - 1)' % SUFFIX[t]
        return ('(%d%s)' if v < 0 else '%d%s') % (v, SUFFIX[t])
    return '((%s)%s)' % (CNAME[t], ('(%d)' if v < 0 else '%d') % v)


def hashof(t, v):
    """What hN/hR compute for the structure v of type t."""
    h = 0
    for j, (rel, ft) in enumerate(leaves(t)):
        x = v[rel]
        if ft == 'f':
            w = fbits(x)
        elif ft == 'd':
            hi, lo = dwords(x)
            w = hi * 31 + lo
        elif isptr(ft):
            w = x.idx
        else:
            w = x
        h += (w & 0xFFFFFFFF) * (2 * j + 1)
    return h & 0xFFFFFFFF


def hashtext(t):
    """The C function that hashes a structure of type t (in the order of
    leaves(t))."""
    terms = []
    for j, (rel, ft) in enumerate(leaves(t)):
        x = 'v' + ''.join(rel)
        if ft == 'f':
            w = 'fbits(%s)' % x
        elif ft == 'd':
            w = 'dbits(%s)' % x
        elif isptr(ft):
            w = '(unsigned)(%s - %s)' % (x, HOME[ft][1])
        else:
            w = '(unsigned)%s' % x
        terms.append('%s * %du' % (w, 2 * j + 1))
    return 'static unsigned h%s(struct %s v) { return %s; }' % (t, t, ' + '.join(terms))


def record(t, x, v, st):
    """A statement that records the value v of type t held by the side-
    effect-free expression x, and the words it records (st: the state, for
    what a pointer points to)."""
    if t in FLOATS:
        return ('putf(%s);' % x, [fbits(v)]) if t == 'f' else ('putd(%s);' % x, dwords(v))
    if t in STRUCTS:
        return 'put(h%s(%s));' % (t, x), [hashof(t, v)]
    if isptr(t):
        if t in HOME and v.base == HOME[t]:
            return 'put((unsigned)((%s) - %s));' % (x, HOME[t][1]), [v.idx]
        if v.base is None:
            return 'put(!(%s));' % x, [1]
        key = v.key()
        pointee = {rel: st[key + rel] for rel, _ in leaves(t[1])} if t[1] in STRUCTS else st[key]
        return record(t[1], '*(%s)' % x, pointee, st)
    return 'put((unsigned)(%s));' % x, [v & 0xFFFFFFFF]


def keytext(key):
    return key[1] + ''.join('[%d]' % x if isinstance(x, int) else x for x in key[2:])


# ---- the program
OBJTYPES = SCALARS + STRUCTS
NAMEPLACES = ['regparam', 'stackparam', 'local', 'reglocal', 'slocal', 'global', 'fstatic', 'bext']
ELEMPLACES = ['elemc', 'elemv', 'elemcall', 'elemx']
PREFIX = {'regparam': 'a_', 'stackparam': 's_', 'local': 'l_', 'reglocal': 'r_', 'slocal': 'st_',
          'global': 'g_', 'fstatic': 'fs_', 'bext': 'fx_'}
HITS = {'ix': 3, 'id': 5, 'pk': 7, 'mk': 11, 'pt': 13}


def narr(t):
    return 3 if t == 'R' else NARR


def pointerwant(want):
    """Whether want asks for a pointer only."""
    return want == 'ptr' or isptr(want) or isinstance(want, tuple) and want[0] == 'conv' and isptr(want[1])


def sat(t, want):
    """Whether a value of type t is what want asks for."""
    if want == 'any':
        return isscalar(t) or t in STRUCTS
    if want == 'scalar':
        return isscalar(t)
    if want == 'arith':
        return isarith(t)
    if want == 'int':
        return isint(t)
    if want == 'float':
        return isfloat(t)
    if want == 'ptr':
        return isptr(t)
    if isinstance(want, tuple) and want[0] == 'conv':
        # may be assigned to an object of type want[1]
        w = want[1]
        return isarith(t) if isarith(w) else t == w
    if isinstance(want, tuple) and want[0] == 'axis':
        return axis(t) == want[1]
    return t == want


class Function:
    def __init__(self, prog, k):
        self.prog, self.k = prog, k
        self.name = 't%d' % k
        self.objs = {}
        self.decls = []        # declarations at the top of the body
        self.params = []       # (obj, argument text) in registers
        self.sparams = []      # after eight ints: on the stack
        self.body = []         # statements' text
        self.words = []        # what the function and its call record (reference)
        self.labels = []
        self.ret = None        # the return type and the return statement's text
        self.after = []        # main's lines after the call: (text, words, label)

    def obj(self, place, t):
        """The object of type t that lives at place in this function (made
        on first use, with a value of its own)."""
        name = PREFIX[place] + sfx(t)
        if place in ('global', 'fstatic'):
            return self.prog.objs[name]
        if place == 'bext':
            if name not in self.objs:
                self.objs[name] = self.prog.objs[name]
                self.decls.append('extern %s;' % cdecl(t, name))
            return self.objs[name]
        if name not in self.objs:
            o = Obj(name, t, (self.name, name), {'reglocal': 'reg'}.get(place, place))
            self.objs[name] = o
            if t in STRUCTS and place in ('regparam', 'stackparam'):
                # a structure argument: a global that no statement writes
                st = self.prog.states[True]
                v = {rel: st[('', 'gc_' + t) + rel] for rel, _ in leaves(t)}
                init = 'gc_' + t
            else:
                v = self.prog.value(t)
                init = self.prog.inittext(t, v)
            self.prog.set(o.key, t, v)
            if place == 'regparam':
                self.params.append((o, init))
            elif place == 'stackparam':
                self.sparams.append((o, init))
            else:
                self.decls.append('%s%s = %s;' % ({'reglocal': 'register ', 'slocal': 'static '}.get(place, ''),
                                                  cdecl(t, name), init))
        return self.objs[name]

    def index(self):
        """A local int holding an index that fits every array (0 to 2)."""
        if 'jv' not in self.objs:
            v = self.prog.R.randint(0, 2)
            o = Obj('jv', 'i', (self.name, 'jv'), 'local')
            self.objs['jv'] = o
            self.prog.set(o.key, 'i', v)
            self.decls.append('int jv = %d;' % v)
        return self.objs['jv']


class Program:
    def __init__(self, name, stream):
        self.name = name
        self.R = random.Random(stream)
        self.objs = {}
        self.arrays = {('', 'garr'): NGARR}
        self.states = {False: {}, True: {}}
        self.fns = {}
        self.funcs = []
        self.filedecls = []
        self.enddecls = []
        self.cover = set()
        self.depths = {}
        self.fn = None
        self.constmode = False
        self.avoid = set()      # places not to use
        self.globals()

    # ---- values
    def set(self, key, t, v):
        for st in self.states.values():
            if t in STRUCTS:
                for rel, ft in leaves(t):
                    st[key + rel] = v[rel]
            else:
                st[key] = v

    def value(self, t, small=None):
        R = self.R
        if small is None:
            small = R.random() < 0.6
        if t in STRUCTS:
            return {rel: self.value(ft) for rel, ft in leaves(t)}
        if t in HOME:
            n = self.arrays[HOME[t]]
            return Ptr(HOME[t], R.randrange(n), n, t[1])
        if t in ENUMS:
            return R.choice(ENUMDEFS[t])[1]
        if t in BITS:
            w = BITS[t]
            m = (1 << w) - 1
            return R.choice([0, 1, 2, 5 & m, m, m - 1, 1 << (w - 1)] if not small else [0, 1, 2, 3 & m])
        pool = POOL[t]
        return R.choice(pool[:5] if small else pool)

    def inittext(self, t, v):
        if t in STRUCTS:
            parts = []
            for name, ft in FIELDS[t]:
                if ft in STRUCTS:
                    parts.append(self.inittext(ft, {rel[1:]: x for rel, x in v.items() if rel[0] == '.' + name}))
                else:
                    parts.append(self.inittext(ft, v[('.' + name,)]))
            return '{%s}' % ', '.join(parts)
        if t in HOME:
            return '%s + %d' % (HOME[t][1], v.idx)
        if t in ENUMS:
            return literal(('econst', t), v)
        if t in BITS:
            return '%du' % v
        return literal(t, v)

    # ---- the program's own objects and helpers
    def globals(self):
        for t in OBJTYPES:
            name = 'ga_' + sfx(t)
            o = Obj(name, ('[]', t, narr(t)), ('', name), 'global')
            self.objs[name] = o
            self.arrays[o.key] = narr(t)
        self.garr = Obj('garr', ('[]', 'i', NGARR), ('', 'garr'), 'global')
        self.objs['garr'] = self.garr
        vals = [self.value('i', small=True) for _ in range(NGARR)]
        for k, v in enumerate(vals):
            self.set(('', 'garr', k), 'i', v)
        self.set(('', 'hits'), 'u', 0)
        self.filedecls.append('int garr[%d] = {%s};' % (NGARR, ', '.join(str(v) for v in vals)))
        # a struct R * points into ga_R, which struct R's initializers name
        self.filedecls.append('extern struct R ga_R[3];')
        for t in OBJTYPES:
            s = sfx(t)
            for place in ('global', 'fstatic', 'bext'):
                name = PREFIX[place] + s
                o = Obj(name, t, ('', name), place)
                self.objs[name] = o
                v = self.value(t)
                self.set(o.key, t, v)
                if place == 'bext':
                    # declared first, defined at the end: named in a block
                    # through extern before its definition
                    self.filedecls.append('static %s;' % cdecl(t, name))
                    self.enddecls.append('static %s = %s;' % (cdecl(t, name), self.inittext(t, v)))
                else:
                    self.filedecls.append('%s%s = %s;' % ('static ' if place == 'fstatic' else '', cdecl(t, name),
                                                          self.inittext(t, v)))
        for t in OBJTYPES:
            s = sfx(t)
            n = narr(t)
            o = self.objs['ga_' + s]
            vals = [self.value(t) for _ in range(n)]
            for k, v in enumerate(vals):
                self.set(o.key + (k,), t, v)
            self.filedecls.append('%s = {%s};' % (cdecl(o.t, o.name), ', '.join(self.inittext(t, v) for v in vals)))
        for t in OBJTYPES:
            s = sfx(t)
            o = Obj('gp_' + s, ('*', t), ('', 'gp_' + s), 'fixed')   # never written
            self.objs[o.name] = o
            self.set(o.key, o.t, Ptr(('', 'ga_' + s), 1, narr(t), t))
            self.filedecls.append('%s = &ga_%s[1];' % (cdecl(o.t, o.name), s))
            self.fns['pt_' + s] = Fn('pt_' + s, ('*', t), [], HITS['pt'],
                                     lambda M, a, s=s, t=t: Ptr(('', 'ga_' + s), 2, narr(t), t))
            self.filedecls.append('static %s(void) { hits += %du; return &ga_%s[2]; }' % (
                cdecl(('*', t), 'pt_%s' % s), HITS['pt'], s))
            self.fns['id_' + s] = Fn('id_' + s, t, [t], HITS['id'], lambda M, a: a[0])
            self.filedecls.append('static %s(%s) { hits += %du; return v; }' % (
                cdecl(t, 'id_%s' % s), cdecl(t, 'v'), HITS['id']))
            self.fns['pk_' + s] = Fn('pk_' + s, t, ['i', t, t], HITS['pk'], lambda M, a: a[1] if a[0] else a[2])
            self.filedecls.append('static %s(int k, %s, %s) { hits += %du; return k ? a : b; }' % (
                cdecl(t, 'pk_%s' % s), cdecl(t, 'a'), cdecl(t, 'b'), HITS['pk']))
        self.fns['ix'] = Fn('ix', 'i', ['i'], HITS['ix'], lambda M, a: a[0])
        self.filedecls.append('static int ix(int k) { hits += %du; return k; }' % HITS['ix'])
        for t in STRUCTS:
            o = Obj('gc_' + t, t, ('', 'gc_' + t), 'fixed')    # never written
            v = self.value(t)
            self.set(o.key, t, v)
            self.filedecls.append('%s = %s;' % (cdecl(t, o.name), self.inittext(t, v)))
        gcR = {rel: self.states[True][('', 'gc_R') + rel] for rel, _ in leaves('R')}

        def mkN(M, a):
            return {('.a',): a[0], ('.b',): (a[0] + 1) & 255, ('.c',): a[0] & 127}

        def mkR(M, a):
            v = dict(gcR)
            v[('.m_i',)] = a[0]
            v[('.b3',)] = a[0] & 7
            return v
        self.fns['mk_N'] = Fn('mk_N', 'N', ['i'], HITS['mk'], mkN)
        self.fns['mk_R'] = Fn('mk_R', 'R', ['i'], HITS['mk'], mkR)
        self.filedecls.append('static struct N mk_N(int k) { struct N r; hits += %du; r.a = k; '
                              'r.b = (unsigned char)((unsigned)k + 1u); r.c = (unsigned)k & 127u; return r; }'
                              % HITS['mk'])
        self.filedecls.append('static struct R mk_R(int k) { struct R r; hits += %du; r = gc_R; r.m_i = k; '
                              'r.b3 = (unsigned)k & 7u; return r; }' % HITS['mk'])
        o = Obj('gj', 'i', ('', 'gj'), 'fixed')     # an index, never written
        self.objs['gj'] = o
        self.set(o.key, 'i', 2)
        self.filedecls.append('int gj = 2;')


def leafprod(n):
    return 'primary' if n.prod in ('name', 'const') else n.prod


def choose(R, weighted):
    """One of the (item, weight) pairs by weight."""
    total = sum(w for _, w in weighted)
    x = R.random() * total
    for item, w in weighted:
        x -= w
        if x < 0:
            return item
    return weighted[-1][0]


# how often each production is tried where any would do
WEIGHTS = dict([(p, 3) for p in BIN] + [(p, 2) for p in COMPOUND] + [(p, 2) for p in INCDEC] +
               [('call', 4), ('index', 3), ('member', 3), ('arrow', 3), ('deref', 3), ('addr', 2), ('uplus', 1),
                ('uminus', 2), ('compl', 2), ('not', 2), ('cast', 4), ('sizeof', 1), ('cond', 4), ('assign', 6),
                ('comma', 2)])
# what a constant expression may hold (outside sizeof)
CONSTPRODS = ['uplus', 'uminus', 'compl', 'not', 'cast', 'sizeof', 'cond', 'addr'] + list(BIN)


class Gen(Program):
    """The builders of expressions: each returns a node, or None where the
    production cannot give what is asked with the operand it was given."""

    # ---- operands
    def concrete(self, ax):
        """A type of the axis ax."""
        R = self.R
        if ax == 'enum':
            return R.choice(ENUMS)
        if ax == 'bf':
            return R.choice(['b3', 'b9', 'b17', 'b32', 'b7'])
        if ax == 'struct':
            return R.choice(STRUCTS)
        if ax == 'p':
            return R.choice([PI, PI, PR])
        return ax

    def types(self, want):
        """The object types that satisfy want (bit-fields as one; in a
        constant expression a pointer only where one is asked for: an
        arithmetic constant expression has no pointer operand)."""
        return [t for t in OBJTYPES + ['b3', 'b9', 'b17', 'b32', 'b7'] if sat(t, want) and
                not (self.constmode and isptr(t) and not pointerwant(want))]

    def const(self, t):
        R = self.R
        if t in ENUMS:
            name, v = R.choice(ENUMDEFS[t])
            return Node('const', arg=(('econst', t), v, name), place='const')
        if t == PI:
            return Node('const', arg=(PI, Ptr(None), '((int *)0)'), place='const')
        if t in POOL:
            pool = POOL[t]
            v = R.choice(pool[:5] if R.random() < 0.6 else pool)
            return Node('const', arg=(t, v, literal(t, v)), place='const')
        return None

    def arrayleaf(self, t, place, depth=0, home=False):
        """An element of the array of type t: ga_T or, for int, garr (home:
        of the array the pointer objects point into)."""
        R = self.R
        arr = 'garr' if t == 'i' and (home or R.random() < 0.3) else 'ga_' + sfx(t)
        n = NGARR if arr == 'garr' else narr(t)
        aobj = self.objs[arr] if arr != 'garr' else self.garr
        if place == 'elemc':
            idx = Node('const', arg=('i', R.randrange(n), None), place='const')
            idx.arg = ('i', idx.arg[1], str(idx.arg[1]))
        elif place == 'elemv':
            o = self.fn.index() if R.random() < 0.6 else self.objs['gj']
            idx = Node('name', arg=o, place='local' if o.name == 'jv' else 'global')
        elif place == 'elemcall':
            k = R.randrange(n)
            idx = Node('call', [Node('const', arg=('i', k, str(k)), place='const')], arg=self.fns['ix'])
        else:
            idx = self.expr('int', depth)
        kids = [Node('name', arg=aobj), idx]
        if place in ('elemv', 'elemx') and R.random() < 0.15 and idx.prod == 'name':
            kids.reverse()      # i[a] (not where i folds to a constant: refused)
        return Node('index', kids, place=place)

    def leaf(self, t, place, depth=0):
        """The operand of type t living at place, or None where none
        does."""
        R = self.R
        if place == 'const':
            return self.const(t)
        if place == 'value' or place in self.avoid:
            return None
        if t in BITS:
            return self.bfleaf(t, place, depth)
        s = sfx(t)
        if place in NAMEPLACES:
            if self.constmode and place not in ('global', 'fstatic', 'slocal', 'bext'):
                return None     # no address constant
            return Node('name', arg=self.fn.obj(place, t), place=place)
        if place in ELEMPLACES:
            if self.constmode and place != 'elemc':
                return None
            return self.arrayleaf(t, place, depth)
        if self.constmode and place != 'member':
            return None
        if place == 'member':
            if t == 'R':
                return None
            holder = self.objs['g_R'] if R.random() < 0.5 or self.constmode else self.fn.obj('local', 'R')
            return Node('member', [Node('name', arg=holder, place='global' if holder.name == 'g_R' else 'local')],
                        arg='n' if t == 'N' else 'm_' + s, place='member')
        if place in ('ptr', 'callptr'):
            if place == 'ptr':
                p = Node('name', arg=self.objs['gp_' + s], place='global')
                pr = Node('name', arg=self.objs['gp_R'], place='global')
            else:
                p = Node('call', arg=self.fns['pt_' + s])
                pr = Node('call', arg=self.fns['pt_R'])
            if t == 'R' or R.random() < 0.5:
                return Node('deref', [p], place=place)
            return Node('arrow', [pr], arg='n' if t == 'N' else 'm_' + s, place=place)
        raise ValueError(place)

    def bfleaf(self, t, place, depth):
        """A bit-field: of the structure that lives at place (b7 of N, the
        others of R); for member, the N member of R."""
        if place == 'member':
            holder = self.leaf('N', 'member')
            return Node('member', [holder], arg='c', place='member')
        s = 'N' if t == 'b7' else 'R'
        f = 'c' if t == 'b7' else t
        if place in ('ptr', 'callptr'):
            p = (Node('name', arg=self.objs['gp_' + s], place='global') if place == 'ptr' else
                 Node('call', arg=self.fns['pt_' + s]))
            return Node('arrow', [p], arg=f, place=place)
        holder = self.leaf(s, place, depth)
        if holder is None:
            return None
        return Node('member', [holder], arg=f, place=place)

    def operand(self, want, depth=0):
        """A leaf or constant that satisfies want."""
        R = self.R
        types = self.types(want)
        if not types:
            if isptr(want) and want[1] in OBJTYPES + list(BITS):
                o = self.leaf(want[1], R.choice(LEAFPLACES))
                return Node('addr', [o]) if o is not None and addressable(o) else None
            return None
        for _ in range(20):
            t = R.choice(types)
            place = 'const' if self.constmode or R.random() < 0.15 else R.choice(LEAFPLACES)
            n = self.leaf(t, place, depth)
            if n is not None and sat(n.t, want):
                return n
        return None

    def lvalue(self, want, scalar=True, types=None):
        R = self.R
        if types is None:
            types = [t for t in self.types(want) if not scalar or t not in STRUCTS]
        if not types:
            return None
        for _ in range(20):
            t = R.choice(types)
            n = self.leaf(t, R.choice(LEAFPLACES))
            if n is not None and islvalue(n):
                return n
        return None

    # ---- expressions
    def expr(self, want, depth):
        """An expression that satisfies want, nested at most depth deep."""
        R = self.R
        if depth > 0 and R.random() < 0.8:
            prods = [(p, w) for p, w in WEIGHTS.items() if not self.constmode or p in CONSTPRODS]
            for _ in range(6):
                n = self.build(choose(R, prods), want, depth)
                if n is not None:
                    return n
        n = self.operand(want, max(0, depth - 1))
        if n is None and depth > 0:
            for _ in range(6):
                n = self.build(choose(R, list(WEIGHTS.items())), want, depth)
                if n is not None:
                    break
        return n

    def sub(self, want, depth):
        """A child of a node nested depth deep."""
        return self.expr(want, self.R.randint(0, max(0, depth - 1)) if self.R.random() < 0.5 else depth - 1)

    def build(self, p, want, depth, x=None, slot=None):
        """A node of production p that satisfies want, nested at most depth
        deep, with x as its operand (in slot, when given)."""
        if depth < 1:
            return None
        if self.constmode and p not in CONSTPRODS:
            return None
        f = getattr(self, 'b_' + ('binary' if p in BIN else 'compound' if p in COMPOUND else
                                  'incdec' if p in INCDEC else 'unary' if p in UNARY else p))
        n = f(p, want, depth, x, slot)
        if n is None or not sat(n.t, want):
            return None
        if x is not None and not any(k is x for k in n.kids):
            return None
        return n

    def pick(self, x, slot, want, depth, k, fits=None):
        """The operand of slot k: x where it goes there, else a new one."""
        if x is not None and (slot == k or slot is None and fits is not None and fits(x)) and \
                (fits is None or fits(x)):
            return x, None
        return self.sub(want, depth), slot

    def b_call(self, p, want, depth, x, slot):
        R = self.R
        fns = [f for f in self.fns.values() if sat(f.ret, want) and (f.params or x is None)]
        if x is not None:
            fns = [f for f in fns if any(sat(x.t, ('conv', pt)) for pt in f.params)]
        if not fns:
            return None
        fn = R.choice(fns)
        at = [k for k, pt in enumerate(fn.params) if x is not None and sat(x.t, ('conv', pt))]
        if slot is not None and slot not in at:
            return None
        xs = slot if slot is not None else (R.choice(at) if at else None)
        kids = []
        for k, pt in enumerate(fn.params):
            if k == xs:
                kids.append(x)
            elif fn.name == 'ix' or fn.name.startswith('mk_'):
                kids.append(self.sub('int', depth) if R.random() < 0.5 else self.small())
            else:
                kids.append(self.sub(('conv', pt), depth))
        if any(k is None for k in kids):
            return None
        return Node('call', kids, arg=fn)

    def small(self):
        k = self.R.choice([0, 1, 2, 3])
        return Node('const', arg=('i', k, str(k)), place='const')

    def b_index(self, p, want, depth, x, slot):
        R = self.R
        if x is not None and isptr(x.t) and x.t[1] in OBJTYPES and slot in (None, 0):
            # x[i]: a pointer indexed
            i = self.small()
            return Node('index', [x, i])
        types = [t for t in OBJTYPES if sat(t, want)]
        if not types:
            return None
        t = R.choice(types)
        if x is not None:
            if not isint(x.t) or slot == 0:
                return None
            aobj = self.objs['ga_' + sfx(t)]
            return Node('index', [Node('name', arg=aobj), x], place='elemx')
        return self.arrayleaf(t, 'elemx', depth - 1)

    def structvalue(self, s, depth, x=None):
        """A structure value of type s that is no object: a call, ?:, a
        comma or an assignment."""
        R = self.R
        for _ in range(4):
            p = R.choice(['call', 'call', 'cond', 'comma', 'assign'])
            n = self.build(p, s, depth, x)
            if n is not None:
                return n
        return None

    def b_member(self, p, want, depth, x, slot):
        R = self.R
        if x is not None:
            if x.t not in STRUCTS:
                return None
            fields = [name for name, ft in FIELDS[x.t] if sat(ft, want)]
            return Node('member', [x], arg=self.field(fields, x.t)) if fields else None
        s = R.choice(STRUCTS)
        fields = [name for name, ft in FIELDS[s] if sat(ft, want)]
        if not fields:
            return None
        holder = self.structvalue(s, depth - 1) if R.random() < 0.6 else self.leaf(s, R.choice(LEAFPLACES))
        if holder is None:
            return None
        return Node('member', [holder], arg=self.field(fields, s))

    def zeromember(self, depth):
        """The first member of a structure value that a production of
        STRUCTPRODS gives, or None."""
        R = self.R
        p, s = R.choice(ZEROROW)
        if p in ('call', 'cond', 'comma', 'assign'):
            holder = self.build(p, s, max(depth, 1))
        else:
            place = {'primary': R.choice(NAMEPLACES), 'index': R.choice(ELEMPLACES),
                     'member': 'member', 'arrow': R.choice(['ptr', 'callptr']),
                     'deref': R.choice(['ptr', 'callptr'])}[p]
            holder = self.leaf(s, place, depth)
        if holder is None:
            return None
        return Node('member', [holder], arg=FIELDS[s][0][0])

    def field(self, fields, s):
        """One of the member names fields of structure s: the first member
        (at offset 0, where a structure value's address is its member's)
        more often than its share."""
        first = FIELDS[s][0][0]
        return first if first in fields and self.R.random() < 0.3 else self.R.choice(fields)

    def structpointer(self, s, depth):
        """A pointer to a structure s: &object, a pointer object, pt_S(), a
        pointer moved or chosen by ?:."""
        R = self.R
        r = R.random()
        if s == 'R' and r < 0.35:
            return self.leaf(PR, R.choice(LEAFPLACES))
        if r < 0.5:
            return Node('name', arg=self.objs['gp_' + s], place='global')
        if r < 0.6:
            return Node('call', arg=self.fns['pt_' + s])
        if r < 0.8:
            o = self.leaf(s, R.choice(LEAFPLACES))
            return Node('addr', [o]) if o is not None and addressable(o) else None
        if r < 0.9 and depth > 1:
            return self.build('cond', ('*', s), depth - 1)
        return Node('add', [Node('name', arg=self.objs['ga_' + s]), self.small()])

    def b_arrow(self, p, want, depth, x, slot):
        R = self.R
        if x is not None:
            if not (isptr(x.t) and x.t[1] in STRUCTS):
                return None
            fields = [name for name, ft in FIELDS[x.t[1]] if sat(ft, want)]
            return Node('arrow', [x], arg=R.choice(fields)) if fields else None
        s = R.choice(STRUCTS)
        fields = [name for name, ft in FIELDS[s] if sat(ft, want)]
        ptr = self.structpointer(s, depth)
        if not fields or ptr is None:
            return None
        return Node('arrow', [ptr], arg=R.choice(fields))

    def b_deref(self, p, want, depth, x, slot):
        R = self.R
        if x is not None:
            if not isptr(x.t) or x.t[1] not in OBJTYPES:
                return None
            return Node('deref', [x])
        types = [t for t in OBJTYPES if sat(t, want)]
        if not types:
            return None
        t = R.choice(types)
        r = R.random()
        if t == 'i' and r < 0.5:
            # into garr: an int * moved
            ptr = self.sub(PI, depth)
            if ptr is not None and R.random() < 0.5:
                ptr = Node(R.choice(['add', 'sub']), [ptr, self.small()])
        elif t == 'R' and r < 0.5:
            ptr = self.structpointer('R', depth)
        elif r < 0.8:
            o = self.leaf(t, R.choice(LEAFPLACES))
            ptr = Node('addr', [o]) if o is not None and addressable(o) else None
        else:
            ptr = Node('add', [Node('name', arg=self.objs['ga_' + sfx(t)]), self.small()])
        return Node('deref', [ptr]) if ptr is not None else None

    def b_addr(self, p, want, depth, x, slot):
        if self.constmode and not pointerwant(want):
            return None
        if x is not None:
            return Node('addr', [x]) if addressable(x) else None
        if want in ('int', 'arith', 'float'):
            return None
        for _ in range(4):
            o = self.lvalue('any', scalar=False)
            if o is not None and addressable(o) and sat(('*', o.t), want):
                return Node('addr', [o])
        return None

    def b_incdec(self, p, want, depth, x, slot):
        if x is not None:
            ok = islvalue(x) and isscalar(x.t) and (not isptr(x.t) or x.t in HOME)
            return Node(p, [x]) if ok else None
        o = self.lvalue(want if want != 'any' else 'scalar')
        return Node(p, [o]) if o is not None else None

    def b_unary(self, p, want, depth, x, slot):
        need = {'uplus': 'arith', 'uminus': 'arith', 'compl': 'int', 'not': 'scalar'}[p]
        o, _ = self.pick(x, slot, need, depth, 0, lambda n: sat(n.t, need))
        if o is None or not sat(o.t, need):
            return None
        return Node(p, [o])

    def b_cast(self, p, want, depth, x, slot):
        R = self.R
        types = [t for t in INTS + FLOATS + ENUMS + [PI] if sat(t, want)]
        if x is not None:
            types = [t for t in types if (isarith(t) and isarith(x.t)) or (isptr(t) and x.t == t)]
        if not types:
            return None
        t = R.choice(types)
        o = x if x is not None else self.sub('arith' if isarith(t) else t, depth)
        return Node('cast', [o], arg=t) if o is not None else None

    def b_sizeof(self, p, want, depth, x, slot):
        R = self.R
        if x is not None:
            return Node('sizeof', [x]) if x.t not in BITS and not isarray(x.t) else None
        if R.random() < 0.3:
            return Node('sizeof', arg=R.choice(OBJTYPES))
        keep = self.constmode
        self.constmode = False
        o = self.sub('any', depth)
        self.constmode = keep
        return Node('sizeof', [o]) if o is not None and o.t not in BITS else None

    def b_binary(self, p, want, depth, x, slot):
        R = self.R
        if p in ('land', 'lor'):
            kinds = [('scalar', 'scalar')]
        elif p in INTONLY:
            kinds = [('int', 'int')]
        elif p in ('mul', 'div'):
            kinds = [('arith', 'arith')]
        elif p == 'add':
            kinds = [('arith', 'arith'), (PI, 'int'), ('int', PI)]
        elif p == 'sub':
            kinds = [('arith', 'arith'), (PI, 'int'), (PI, PI)]
        else:
            kinds = [('arith', 'arith'), (PI, PI)] + ([(PI, 'nul'), ('nul', PI)] if p in ('eq', 'ne') else [])
        if self.constmode:
            kinds = [(a, b) for a, b in kinds if a != PI and b != PI or pointerwant(want)]
        if x is not None:
            kinds = [(a, b) for a, b in kinds if (slot in (None, 0) and a != 'nul' and sat(x.t, a)) or
                     (slot in (None, 1) and b != 'nul' and sat(x.t, b))]
        if not kinds:
            return None
        a, b = R.choice(kinds)
        kids = []
        xs = None
        if x is not None:
            opts = [k for k, w in enumerate((a, b)) if w != 'nul' and sat(x.t, w) and slot in (None, k)]
            xs = R.choice(opts)
        for k, w in enumerate((a, b)):
            if k == xs:
                kids.append(x)
            elif w == 'nul':
                kids.append(self.const(PI))
            elif k == 1 and p in ('shl', 'shr') and R.random() < 0.6:
                c = R.choice([0, 1, 3, 7, 15, 31])
                kids.append(Node('const', arg=('i', c, str(c)), place='const'))
            else:
                kids.append(self.sub(w, depth))
        if any(k is None for k in kids):
            return None
        return Node(p, kids)

    def b_cond(self, p, want, depth, x, slot):
        R = self.R
        if x is not None and slot == 0:
            test = x if isscalar(x.t) else None
            x = None
        elif x is not None and slot is None and R.random() < 0.3 and isscalar(x.t):
            test, x = x, None
        else:
            test = self.sub('scalar', depth)
        if test is None:
            return None
        if x is not None:
            kind = 'arith' if isarith(x.t) else x.t
        else:
            kinds = [k for k in ('arith', PI, PR, 'N', 'R', ('*', 'N'))
                     if (any(sat(t, want) for t in INTS + FLOATS) if k == 'arith' else sat(k, want)) and
                     not (self.constmode and k != 'arith' and not pointerwant(want))]
            if not kinds:
                return None
            kind = R.choice(kinds)
        arms = []
        xs = R.choice([1, 2]) if x is not None and slot in (None, 1, 2) else None
        if slot in (1, 2):
            xs = slot
        for k in (1, 2):
            if k == xs:
                arms.append(x)
            elif kind in ('N', 'R'):
                arms.append(self.structvalue(kind, depth - 1) if R.random() < 0.3 else self.sub(kind, depth))
            elif kind == ('*', 'N'):
                arms.append(self.structpointer('N', depth - 1))
            else:
                arms.append(self.sub(kind if kind != 'arith' else want if want in ('int', 'float') else 'arith',
                                     depth))
        if any(a is None for a in arms):
            return None
        return Node('cond', [test] + arms)

    def b_assign(self, p, want, depth, x, slot):
        R = self.R
        if x is not None and slot in (None, 0) and islvalue(x) and sat(x.t, want) and \
                (slot == 0 or R.random() < 0.5):
            target = x
        else:
            target = self.lvalue(want, scalar=R.random() < 0.8)
            if target is None:
                return None
            if x is not None and not sat(x.t, ('conv', target.t)):
                return None
        if target is x:
            src = self.sub(('conv', x.t), depth)
        elif x is not None:
            src = x
        else:
            src = self.sub(('conv', target.t), depth)
        if src is None:
            return None
        return Node('assign', [target, src])

    def b_compound(self, p, want, depth, x, slot):
        R = self.R
        op = p[1:]
        if op in INTONLY:
            tw, sw = 'int', 'int'
        elif op in ('mul', 'div'):
            tw, sw = 'arith', 'arith'
        else:
            tw, sw = 'scalar', None
        if x is not None and slot in (None, 0) and islvalue(x) and sat(x.t, tw) and \
                (not isptr(x.t) or x.t in HOME) and sat(x.t, want) and (slot == 0 or R.random() < 0.5):
            target = x
        else:
            target = self.lvalue(want, types=[t for t in self.types(want) if sat(t, tw) and t not in STRUCTS and
                                              (not isptr(t) or t in HOME)])
            if target is None:
                return None
        sw = sw or ('int' if isptr(target.t) else 'arith')
        if target is x:
            src = None
        elif x is not None:
            if not sat(x.t, sw):
                return None
            src = x
        else:
            src = None
        if src is None:
            if op in ('shl', 'shr') and R.random() < 0.6:
                c = R.choice([0, 1, 3, 7])
                src = Node('const', arg=('i', c, str(c)), place='const')
            else:
                src = self.sub(sw, depth)
        if src is None:
            return None
        return Node(p, [target, src])

    def b_comma(self, p, want, depth, x, slot):
        R = self.R
        if x is not None and (slot == 0 or slot is None and (not sat(x.t, want) or R.random() < 0.5)):
            left, right = x, self.sub(want, depth)
        elif x is not None:
            left, right = self.sub('any', depth), x
        else:
            left, right = self.sub('any', depth), self.sub(want, depth)
        if left is None or right is None or isarray(right.t):
            return None
        return Node('comma', [left, right])


# ---- coverage
def ctxof(n, slot):
    """The context of the operand in slot of node n."""
    p = n.prod
    if p == 'assign' or p in COMPOUND:
        return 'target' if slot == 0 else 'asgsrc'
    if p in INCDEC:
        return 'target'
    if p in ('addr', 'deref', 'arrow'):
        return 'addr'
    if p == 'index':
        return 'addr' if isptr(decay(n.kids[slot].t)) else 'index'
    if p in ('add', 'sub') and isptr(n.t):
        return 'addr'
    if p == 'cond' and slot == 0:
        return 'cond'
    if p == 'call':
        return 'arg'
    return 'opd'


def taxis(n):
    t = n.arg[0] if n.prod == 'const' else n.t
    if isinstance(t, tuple) and t[0] == 'econst':
        return 'enum'
    return axis(decay(t))


def walk(n, ctx, out):
    """The (production, context, type, place) of every operand of n and
    below: each node with each of its operands, and a node that is an
    operand in a place (a primary, an element, a member, ...) with
    itself."""
    p = leafprod(n)
    if n.place:
        out.add((p, ctx, taxis(n), n.place))
    elif not n.kids:
        out.add((p, ctx, taxis(n) if n.prod != 'sizeof' else axis(n.arg), 'value'))
    for i, k in enumerate(n.kids):
        if k.prod == 'name' and isarray(k.t):
            continue
        out.add((p, ctx, taxis(k), k.place or 'value'))
        walk(k, ctxof(n, i), out)


AXES = [('production', PRODUCTIONS), ('context', CONTEXTS), ('type', TYPEAXIS), ('place', PLACES)]
NOTARITH = ['p', 'struct']
NOTINT = ['f', 'd', 'p', 'struct']
# the pairs of axis values that C, or this dialect, has no expression for,
# each with its reason: coverage counts them apart
WHY = {
    'fieldobj': 'a bit-field is a member only: no name, no pointer to it, no address, no size',
    'arith': 'the operand of unary + and -, of * and / and of *= and /= is arithmetic',
    'int': 'the operand of ~, %, <<, >>, &, ^ and | and of their assignments is an integer',
    'scalar': 'a structure is no operand of !, a cast, +, -, ++, --, a comparison, && or ||',
    'primary': 'a primary is a name or a constant: an element, a member, an object through a pointer or a '
               'computed value is another production',
    'constobj': 'a constant is no lvalue (++, --) and no object (&, *, ->, .)',
    'regaddr': 'C refuses & of a register object',
    'static': "a static's initializer is a constant: no call, object's value, assignment, ++, -- or comma",
    'target': 'the target of an assignment, ++ and -- is an lvalue: a name, an element, a member or an '
              'object through a pointer',
    'intctx': 'a switch value and an index are integers, never an address',
    'fieldstatic': "a bit-field is no constant and has no address or size: never in a static's initializer",
    'noconst': 'C has no constant of a bit-field or a structure type',
}
# (production, type) pairs that C has no operand for
PRODTYPE = {
    'primary': ['bf'], 'deref': ['bf'], 'addr': ['bf'], 'sizeof': ['bf'],
    'uplus': NOTARITH, 'uminus': NOTARITH, 'compl': NOTINT, 'not': ['struct'], 'cast': ['struct'],
    'mul': NOTARITH, 'div': NOTARITH, 'amul': NOTARITH, 'adiv': NOTARITH,
    'add': ['struct'], 'sub': ['struct'], 'aadd': ['struct'], 'asub': ['struct'],
    'postinc': ['struct'], 'postdec': ['struct'], 'preinc': ['struct'], 'predec': ['struct'],
}
for _p in INTONLY:
    PRODTYPE[_p] = PRODTYPE['a' + _p] = NOTINT
for _p in RELATIONAL + ['land', 'lor']:
    PRODTYPE[_p] = ['struct']
PRODPLACE = {
    'primary': ELEMPLACES + ['member', 'ptr', 'callptr', 'value'],
    'postinc': ['const'], 'postdec': ['const'], 'preinc': ['const'], 'predec': ['const'],
    'addr': ['const', 'reglocal'], 'deref': ['const'], 'arrow': ['const'], 'member': ['const'],
}
LVALUEPRODS = ['primary', 'index', 'member', 'arrow', 'deref']
PRODCONTEXT = {
    'static': ['call', 'index', 'member', 'arrow', 'deref', 'assign', 'comma'] + INCDEC + list(COMPOUND),
    'target': [p for p in PRODUCTIONS if p not in LVALUEPRODS],
    'switch': ['addr'], 'index': ['addr'],
}


@functools.lru_cache(maxsize=None)
def excluded(a, va, b, vb):
    """Why C (or this dialect) has no expression whose axis a has value va
    and axis b value vb (the axes in AXES order): a key of WHY, or None."""
    pair = {a: va, b: vb}
    p, c, t, pl = (pair.get(x) for x, _ in AXES)
    if p and t and t in PRODTYPE.get(p, []):
        if t == 'bf':
            return 'fieldobj'
        if t == 'struct' or p in ('not', 'cast'):
            return 'scalar'
        return 'int' if p in INTONLY or p[1:] in INTONLY or p == 'compl' else 'arith'
    if p and pl and pl in PRODPLACE.get(p, []):
        if p == 'primary':
            return 'primary'
        return 'regaddr' if pl == 'reglocal' else 'constobj'
    if p and c and p in PRODCONTEXT.get(c, []):
        return {'static': 'static', 'target': 'target'}.get(c, 'intctx')
    if c == 'static' and t == 'bf':
        return 'fieldstatic'
    if t in ('bf', 'struct') and pl == 'const':
        return 'noconst'
    return None


def feasible(a, va, b, vb):
    """Whether C has an expression whose axis a has value va and axis b
    value vb."""
    return excluded(a, va, b, vb) is None


STATICADDR = ['global', 'fstatic', 'slocal', 'bext', 'elemc', 'member']


def together(tup):
    """Whether the axis values of a request (None: not chosen) may go
    together beyond their pairs: in a static's initializer only a
    constant, a computed value, an address of a static object or a size."""
    p, c, t, pl = tup
    if c == 'static' and pl is not None and p is not None:
        if p == 'addr':
            return pl in STATICADDR + ['value']
        if p != 'sizeof':
            return pl in ('const', 'value')
    return True


def pairs(tuples):
    out = set()
    for tup in tuples:
        for i in range(4):
            for j in range(i + 1, 4):
                out.add((i, tup[i], j, tup[j]))
    return out


def universe(why=None):
    """The pairs C has an expression for; why (a dict), given, gets each
    pair it has none for with the reason (a key of WHY)."""
    out = set()
    for i in range(4):
        for j in range(i + 1, 4):
            for va in AXES[i][1]:
                for vb in AXES[j][1]:
                    r = excluded(AXES[i][0], va, AXES[j][0], vb)
                    if r is None:
                        out.add((i, va, j, vb))
                    elif why is not None:
                        why[(i, va, j, vb)] = r
    return out


def coveragetable(tuples, depths=None, extra=()):
    """Lines: for each pair of axes, the pairs covered of those C has,
    every one missing and how many C has no expression for; then the
    reasons, with their counts; pairs found outside the admissible set (a
    fault of the rules) are named too. extra: further lines of rows."""
    have = pairs(tuples)
    why = {}
    want = universe(why)
    lines = []
    total = covered = 0
    for i in range(4):
        for j in range(i + 1, 4):
            w = {x for x in want if x[0] == i and x[2] == j}
            h = {x for x in have if x[0] == i and x[2] == j}
            no = sum(1 for x in why if x[0] == i and x[2] == j)
            total += len(w)
            covered += len(w & h)
            miss = sorted('%s/%s' % (x[1], x[3]) for x in w - h)
            lines.append('%-10s x %-8s %4d of %4d admissible, %4d not%s' % (
                AXES[i][0], AXES[j][0], len(w & h), len(w), no, ('  missing: ' + ' '.join(miss)) if miss else ''))
            odd = sorted('%s/%s' % (x[1], x[3]) for x in h - w)
            if odd:
                lines.append('    outside the rules: ' + ' '.join(odd))
    lines.append('pairs covered %d of %d admissible, %d not admissible; tuples %d' % (covered, total, len(why),
                                                                                    len(set(tuples))))
    for k, text in WHY.items():
        n = sum(1 for r in why.values() if r == k)
        lines.append('  not admissible %4d: %s' % (n, text))
    lines += list(extra)
    if depths:
        lines.append('statements by depth: ' + ', '.join('%d: %d' % (d, depths[d]) for d in sorted(depths)))
    return lines


# a row of its own: the member at offset 0 of a structure value (its
# address is the structure's) by the production that gives the structure
STRUCTPRODS = ['primary', 'index', 'member', 'arrow', 'deref', 'call', 'cond', 'comma', 'assign']
ZEROROW = [(p, t) for t in STRUCTS for p in STRUCTPRODS if t == 'N' or p not in ('member', 'arrow')]


def zeromembers(n):
    """The cells of ZEROROW that n holds."""
    out = set()
    for x in n.nodes():
        if x.prod == 'member' and x.kids[0].t in STRUCTS and x.arg == FIELDS[x.kids[0].t][0][0]:
            out.add((leafprod(x.kids[0]), x.kids[0].t))
    return out


def zerorow(cells):
    miss = ['%s/%s' % c for c in ZEROROW if c not in cells]
    return ['member at offset 0 of a structure value, by the production that gives it: %d of %d%s' % (
        len(ZEROROW) - len(miss), len(ZEROROW), ('  missing: ' + ' '.join(miss)) if miss else '')]


def depthof(n):
    """Operator nesting: an operand (a place or a constant) is 0 deep."""
    if n.place or not n.kids:
        return 0
    return 1 + max(depthof(k) for k in n.kids)


# ---- rendering
POSTFIX = ('name', 'const', 'call', 'index', 'member', 'arrow', 'postinc', 'postdec', 'deref', 'addr')
UNARYLIKE = POSTFIX + ('uplus', 'uminus', 'compl', 'not', 'cast', 'sizeof', 'preinc', 'predec')


def ctext(n):
    p, k = n.prod, n.kids

    def post(x):
        return ctext(x) if x.prod in POSTFIX else '(%s)' % ctext(x)

    def un(x):
        return ctext(x) if x.prod in POSTFIX else '(%s)' % ctext(x)

    def opnd(x):
        return ctext(x) if x.prod in UNARYLIKE else '(%s)' % ctext(x)

    if p == 'name':
        return n.arg.name
    if p == 'const':
        return n.arg[2]
    if p == 'call':
        return '%s(%s)' % (n.arg.name, ', '.join('(%s)' % ctext(x) if x.prod == 'comma' else ctext(x) for x in k))
    if p == 'index':
        return '%s[%s]' % (post(k[0]), ctext(k[1]))
    if p == 'member':
        return '%s.%s' % (post(k[0]), n.arg)
    if p == 'arrow':
        return '%s->%s' % (post(k[0]), n.arg)
    if p == 'deref':
        return '(*%s)' % un(k[0])
    if p == 'addr':
        return '(&%s)' % un(k[0])
    if p in ('postinc', 'postdec'):
        return '%s%s' % (post(k[0]), '++' if p == 'postinc' else '--')
    if p in ('preinc', 'predec'):
        return '%s%s' % ('++' if p == 'preinc' else '--', un(k[0]))
    if p in UNARY:
        return UNARY[p] + un(k[0])
    if p == 'cast':
        return '(%s)%s' % (cdecl(n.arg), un(k[0]))
    if p == 'sizeof':
        return 'sizeof %s' % un(k[0]) if k else 'sizeof(%s)' % cdecl(n.arg)
    if p in BIN:
        return '%s %s %s' % (opnd(k[0]), BIN[p], opnd(k[1]))
    if p == 'cond':
        return '%s ? %s : %s' % (opnd(k[0]), opnd(k[1]), opnd(k[2]))
    if p == 'assign' or p in COMPOUND:
        src = ctext(k[1]) if p == 'assign' and k[1].prod == 'assign' else opnd(k[1])
        return '%s %s %s' % (opnd(k[0]), '=' if p == 'assign' else COMPOUND[p], src)
    if p == 'comma':
        return '%s, %s' % (opnd(k[0]), opnd(k[1]))
    raise ValueError(p)


def assignexpr(n):
    """n where C wants an assignment expression (an initializer)."""
    return '(%s)' % ctext(n) if n.prod == 'comma' else ctext(n)


# ---- statements
# the statements around an expression @E@ (auto, static and switch: Stmt)
STMTTEXT = {
    'stmt': '@E@;',
    'if': 'if (@E@) put(1u); else put(2u);',
    'while': 'k_ = 0; while (@E@) { if (++k_ == 3) break; } put((unsigned)k_);',
    'do': 'k_ = 0; do { if (++k_ == 3) break; } while (@E@); put((unsigned)k_);',
    'for': 'for (k_ = 0; @E@; k_++) { if (k_ == 2) break; } put((unsigned)k_);',
    'ret': 'return @E@;',
}


class Stmt:
    """An expression's value used in context ctx: root is the expression;
    t the type it is converted to (auto, static, return); labels the case
    values (switch)."""

    def __init__(self, ctx, root, t=None, labels=None):
        self.ctx, self.root, self.t, self.labels = ctx, root, t, labels

    def text(self):
        e, c = ctext(self.root), self.ctx
        if c in ('auto', 'static'):
            return '{ %s%s = %s; @REC@ }' % ('static ' if c == 'static' else '', cdecl(self.t, 'v'),
                                             assignexpr(self.root))
        if c == 'switch':
            return 'switch (%s) { %s default: put(99u); }' % (e, ' '.join(
                'case %s: put(%du); break;' % (text, j + 1) for j, (text, _, _) in enumerate(self.labels)))
        return STMTTEXT[c].replace('@E@', e)

    def execute(self, run):
        """Runs the statement in run: the words it records itself (before
        the objects it wrote are recorded)."""
        M, c = run.M, self.ctx
        if c == 'stmt':
            run.full(self.root)
            return []
        if c in ('auto', 'static', 'ret'):
            t, v = run.full(self.root)
            v = M.conv(v, t, self.t)
            if c == 'ret' and isinstance(v, Ptr) and v.base and v.base[0] and not v.base[1].startswith('st_'):
                raise Reject('the address of an automatic object returned')
            self.rec, w = record(self.t, 'v' if c != 'ret' else 'r', v, run.st)
            return w
        if c == 'if':
            t, v = run.full(self.root)
            return [1 if truth(v) else 2]
        if c in ('while', 'do', 'for'):
            k = 0
            while True:
                if c == 'do':
                    k += 1
                    if k == 3:
                        break
                t, v = run.full(self.root)
                if not truth(v):
                    break
                if c == 'while':
                    k += 1
                    if k == 3:
                        break
                if c == 'for':
                    if k == 2:
                        break
                    k += 1
            return [k]
        if c == 'switch':
            t, v = run.full(self.root)
            pt = M.promote(t)
            v = M.conv(v, t, pt)
            for j, (text, lv, lt) in enumerate(self.labels):
                if M.conv(lv, lt, pt) == v:
                    return [j + 1]
            return [99]
        raise ValueError(c)


def switchlabels(R, v, unsigned):
    """Three or four case values, v among them mostly."""
    vals = []
    if R.random() < 0.75:
        vals.append(v)
    while len(vals) < R.randint(3, 4):
        x = R.choice([0, 1, 2, 3, 5, 7, -1, 100])
        if unsigned and x < 0:
            continue
        if x not in vals:
            vals.append(x)
    R.shuffle(vals)
    return [(literal('u', x), x, 'u') if unsigned or x >= 2 ** 31 else (literal('i', x), x, 'i') for x in vals]


# ---- the shapes of the faults known for now: a program of variant clean
# has none of them, a program of variant KEY only statements with KEY's
KNOWN = {
    'calledchain': 'an assignment whose value is used, its target at a called address',
    'scharfloat': 'a signed char in a floating operation whose result goes to a char',
    'negmul': '(-x) * (-y), one of them floating and the other an integer',
    'blockextern': 'a file-scope static named through a block-scope extern before its definition',
    'structcalled': 'a structure assigned at a called address, or an assignment of structures whose value '
                    'is used',
    'field32float': 'the value of an assignment of a floating value to a 32-bit bit-field, used',
    'fielddiv': '/= or %= of a bit-field narrower than 32 bits',
    'retnarrow': 'the value of an assignment to a signed char or short returned as an unsigned char or short',
    'fieldzero': 'a compound assignment whose source assigns a constant to a bit-field',
}


def hascall(n):
    return any(x.prod == 'call' for x in n.nodes())


def shapes(s):
    """The known faults' shapes statement s holds."""
    found = set()
    tochar = s.ctx in ('auto', 'static', 'ret') and s.t in ('c', 'uc') and isfloat(s.root.t)
    schar = False

    def visit(n, used):
        nonlocal tochar, schar
        p = n.prod
        if p == 'sizeof':
            return
        if n.prod == 'name' and n.arg.storage == 'bext':
            found.add('blockextern')
        asg = p == 'assign' or p in COMPOUND
        if asg and n.t not in STRUCTS and used and hascall(n.kids[0]):
            found.add('calledchain')
        if p == 'assign' and n.t in STRUCTS and (used or hascall(n.kids[0])):
            found.add('structcalled')
        if p == 'mul' and all(k.prod == 'uminus' for k in n.kids) and \
                len({isfloat(k.kids[0].t) for k in n.kids}) == 2:
            found.add('negmul')
        if isfloat(n.t) and (p in BIN or p in COMPOUND) and any(k.t == 'c' for k in n.kids):
            schar = True
        if (p in ('assign', 'cast') or p in COMPOUND) and n.t in ('c', 'uc') and \
                isfloat(n.kids[-1].t if p != 'cast' else n.kids[0].t):
            tochar = True
        if asg and n.kids[0].t == 'b32' and isfloat(n.kids[1].t) and used:
            found.add('field32float')
        if asg and n.kids[0].t in BITS and isfloat(n.kids[1].t):
            found.add('fieldfloat')
        if p in ('adiv', 'amod') and n.kids[1].t in BITS and BITS[n.kids[1].t] < 32:
            found.add('fielddiv')
        if p in COMPOUND and n.kids[1].prod == 'assign' and n.kids[1].t in BITS and \
                n.kids[1].kids[1].prod == 'const':
            found.add('fieldzero')
        for i, k in enumerate(n.kids):
            visit(k, not (p == 'comma' and i == 0))
    visit(s.root, s.ctx != 'stmt')
    if s.ctx == 'ret' and s.t in ('uc', 'us') and (s.root.prod in COMPOUND or s.root.prod in INCDEC or
                                                    s.root.prod == 'assign') and s.root.t in ('c', 's'):
        found.add('retnarrow')
    if schar and tochar:
        found.add('scharfloat')
    if zeromembers(s.root):
        found.add('zeromember')
    if any(x.prod == 'member' and x.kids[0].prod == 'name' and x.kids[0].arg.storage == 'reg' for x in s.root.nodes()):
        found.add('regmember')
    return found


# the known faults still open: a program of variant clean holds none of
# their shapes (every fault of KNOWN is mended: its variant is a regression
# sample)
OPEN = set()
# shapes a variant of that name focuses on, without a known fault
FOCUS = {
    'fieldfloat': 'a floating value assigned to a bit-field of every width, with = and op=, in every context',
    'zeromember': 'the member at offset 0 of a structure value, of every production that gives one',
    'regmember': 'a member or a bit-field of a register structure, read and written in every context',
}
# the contexts of an assignment's value (the last: a return)
FIELDFLOATCTX = [c for c in CONTEXTS if c not in ('static', 'target', 'ret')] + ['ret']


def fieldfloats(n, ctx, out):
    """The (width, source type, context) of every assignment of a floating
    value to a bit-field in n (n in context ctx)."""
    if (n.prod == 'assign' or n.prod in COMPOUND) and n.kids[0].t in BITS and isfloat(n.kids[1].t):
        out.add((n.kids[0].t, n.kids[1].t, ctx))
    for i, k in enumerate(n.kids):
        fieldfloats(k, ctxof(n, i), out)


def fieldfloatrow(cells):
    if not cells:
        return ['a floating value into a bit-field: none']
    want = [(b, f, c) for b in sorted(BITS, key=lambda b: BITS[b]) for f in FLOATS for c in FIELDFLOATCTX]
    miss = ['%s/%s/%s' % c for c in want if c not in cells]
    return ['a floating value into a bit-field (width, source, context): %d of %d%s' % (
        len(want) - len(miss), len(want), ('  missing: ' + ' '.join(miss)) if miss else '')]


# the known faults that give wrong values (the others stop the program or
# its build): variant 'values' holds one of their shapes in each statement
VALUEFAULTS = ['scharfloat', 'negmul', 'fielddiv', 'retnarrow', 'fieldzero']
RETONLY = ['retnarrow']     # shapes only a return has


class Grammar(Gen):
    def __init__(self, name, stream, variant):
        Gen.__init__(self, name, stream)
        self.variant = variant
        # the known faults whose shapes the statements hold, one each
        self.keys = VALUEFAULTS if variant == 'values' else [variant] if variant in KNOWN or variant in FOCUS else []
        self.focus = None
        if variant != 'all' and 'blockextern' in OPEN and variant != 'blockextern':
            # a block extern of a file static that is defined later is
            # declared in a statement even when it is not kept
            self.avoid.add('bext')
        self.todo = sorted(x for x in universe() if not {x[1], x[3]} & self.avoid)
        self.todoset = set(self.todo)
        self.stats = {'kept': 0, 'tried': 0}
        self.zero = set()       # the cells of ZEROROW covered
        self.fieldfloat = set()  # the cells of fieldfloatrow covered

    # ---- requests
    def missing(self):
        """A pair not covered yet, or None."""
        R = self.R
        while self.todo:
            k = R.randrange(len(self.todo))
            x = self.todo[k]
            if x in self.todoset:
                return x
            self.todo[k] = self.todo[-1]
            self.todo.pop()
        return None

    def request(self, last):
        R = self.R
        tup = [None, 'ret' if last else None, None, None]
        for _ in range(8):
            x = self.missing()
            if x is None:
                break
            i, va, j, vb = x
            if (tup[i] is None or tup[i] == va) and (tup[j] is None or tup[j] == vb):
                if not last and 'ret' in (va, vb) and 1 in (i, j):
                    continue
                tup[i], tup[j] = va, vb
                break
        order = [k for k in range(4) if tup[k] is None]
        R.shuffle(order)
        for k in order:
            vals = [v for v in AXES[k][1] if (k != 1 or v != 'ret') and v not in self.avoid and
                    all(feasible(AXES[k][0], v, AXES[m][0], tup[m]) if k < m else
                        feasible(AXES[m][0], tup[m], AXES[k][0], v) for m in range(4) if tup[m] is not None) and
                    together(tup[:k] + [v] + tup[k + 1:])]
            if not vals:
                return None
            tup[k] = R.choice(vals)
        return tuple(tup)

    def knownrequest(self, k, last):
        """A request towards the shape of known fault k."""
        R = self.R
        ctx = 'ret' if last else R.choice(['asgsrc', 'arg', 'if', 'auto', 'opd', 'while', 'switch', 'stmt'])
        if k == 'calledchain':
            return (R.choice(['assign', 'assign', 'aadd', 'amul', 'aband']), ctx,
                    R.choice(['i', 'c', 's', 'f', 'd', 'u']), R.choice(['elemcall', 'callptr']))
        if k == 'scharfloat':
            return (R.choice(['mul', 'add', 'sub', 'div']), ctx, 'c', R.choice(LEAFPLACES))
        if k == 'negmul':
            return ('mul', ctx, R.choice(INTS + FLOATS), R.choice(LEAFPLACES + ['const']))
        if k == 'blockextern':
            return (R.choice(PRODUCTIONS), ctx, R.choice(TYPEAXIS), 'bext')
        if k == 'zeromember':
            return ('member', ctx, R.choice(['i', 'c']), 'value')
        if k == 'regmember':
            return (R.choice(['member', 'member', 'assign', 'aadd', 'amul', 'add', 'postinc', 'cond', 'lt']), ctx,
                    R.choice(['bf', 'struct']), 'reglocal')
        if k == 'fieldfloat':
            return (R.choice(['assign', 'assign', 'aadd', 'asub', 'amul', 'adiv']),
                    'ret' if last else R.choice(FIELDFLOATCTX[:-1]), 'bf',
                    R.choice([p for p in LEAFPLACES if p != 'reglocal']))
        if k == 'field32float':
            return (R.choice(['assign', 'aadd', 'amul']), R.choice(['asgsrc', 'switch', 'auto', 'arg']), 'bf',
                    R.choice([p for p in LEAFPLACES if p != 'reglocal']))
        if k == 'retnarrow':
            return (R.choice(['asub', 'amul', 'aadd', 'predec', 'preinc', 'assign']), 'ret', R.choice(['c', 's']),
                    R.choice(LEAFPLACES))
        if k == 'fieldzero':
            return (R.choice(['aadd', 'asub']), ctx, 'bf', R.choice([p for p in LEAFPLACES if p != 'reglocal']))
        if k == 'fielddiv':
            return (R.choice(['adiv', 'amod']), ctx, 'bf', R.choice([p for p in LEAFPLACES if p != 'reglocal']))
        return ('assign', R.choice([ctx, 'stmt']), 'struct', R.choice(['elemcall', 'callptr', 'global', 'local']))

    # ---- candidates
    def attempt(self, req, last):
        """A statement around req, or None."""
        R = self.R
        P, C, T, Pl = req
        depth = R.choice([1, 1, 2, 2, 3, 4])
        # the size of any object is a constant, also in a static's initializer
        self.constmode = C == 'static' and P != 'sizeof'
        try:
            if Pl == 'value':
                depth = max(depth, 2)
                x = self.expr(('axis', T), depth - 1)
            else:
                x = self.leaf(self.concrete(T), Pl, depth - 1)
            if x is None or axis(x.t) != T and taxis(x) != T:
                return None
            self.constmode = C == 'static'
            if P == 'addr' and C == 'asgsrc' and (x.t in ('i', 'R') and Pl in ELEMPLACES or R.random() < 0.3):
                # p = &a[k]: a pointer object points into its own array only
                x = self.arrayleaf(x.t if x.t in ('i', 'R') else R.choice(['i', 'R']),
                                   Pl if Pl in ELEMPLACES else R.choice(ELEMPLACES), depth - 1, home=True)
            if C == 'static' and x.prod != 'const' and P not in ('addr', 'sizeof'):
                return None     # an object is no constant: only its address or size
            if P == leafprod(x) and x.place and (P == 'primary' or R.random() < 0.5):
                q = x
            elif P == 'primary':
                return None
            elif self.focus == 'negmul' and P == 'mul':
                # (-x) * (-y), one of them floating, the other an integer
                y = self.sub('float' if isint(x.t) else 'int', depth)
                if y is None or not isarith(x.t):
                    return None
                q = Node('mul', [Node('uminus', [x]), Node('uminus', [y])][::R.choice([1, -1])])
            elif self.focus == 'scharfloat' and T == 'c' and P in ('add', 'sub', 'mul', 'div'):
                # a char = a floating value OP a signed char
                y = self.sub('float', depth)
                target = self.lvalue('int', types=['c', 'uc'])
                if y is None or target is None:
                    return None
                q = Node('assign', [target, Node(P, [x, y][::R.choice([1, -1])])])
            elif self.focus == 'zeromember' and P == 'member':
                q = self.zeromember(depth)
            elif self.focus in ('field32float', 'fieldfloat') and T == 'bf' and \
                    P in ('assign', 'aadd', 'asub', 'amul', 'adiv'):
                # a field = or op= a floating value (fieldfloat: of every width,
                # float and double)
                x = self.leaf('b32' if self.focus == 'field32float' else R.choice(sorted(BITS)), Pl)
                y = self.sub(R.choice(FLOATS) if self.focus == 'fieldfloat' else 'float', depth)
                if x is None or y is None:
                    return None
                q = Node(P, [x, y])
            elif self.focus == 'fieldzero' and T == 'bf' and P in ('aadd', 'asub'):
                # t += (field = 0), t an integer or a pointer
                target = self.lvalue('scalar', types=['i', 'u', 'll', PI])
                if target is None:
                    return None
                q = Node(P, [target, Node('assign', [x, Node('const', arg=('i', 0, '0'), place='const')])])
            elif self.focus == 'fielddiv' and T == 'bf' and P in ('adiv', 'amod'):
                target = self.lvalue('int', types=['i', 'll', 'e2'])
                if target is None or x.t not in BITS or BITS[x.t] == 32:
                    return None
                q = Node(P, [target, x])
            else:
                # a static's initializer: arithmetic, or an address (of x)
                want = 'ptr' if C == 'static' and (P == 'addr' or isptr(x.t)) else self.want(C)
                q = self.build(P, want, depth, x)
            if q is None:
                return None
            if C in STMTCONTEXTS:
                return self.stmt(C, q)
            root = self.embed(C, q)
            if root is None:
                return None
            ctxs = ['ret'] if last else [c for c in STMTCONTEXTS if c not in ('static', 'ret')]
            return self.stmt(R.choice(ctxs), root)
        finally:
            self.constmode = False

    def want(self, c):
        return {'static': 'arith', 'if': 'scalar', 'while': 'scalar', 'do': 'scalar', 'for': 'scalar',
                'cond': 'scalar', 'switch': 'int', 'index': 'int'}.get(c, 'any')

    def embed(self, c, q):
        """A node that uses q in context c."""
        R = self.R
        for _ in range(6):
            if c == 'opd':
                p = R.choice([p for p in WEIGHTS if p not in ('call', 'assign', 'index', 'deref', 'addr', 'arrow')
                              and p not in COMPOUND and p not in INCDEC])
                n = self.build(p, 'any', 2, q)
            elif c == 'asgsrc' and q.t in HOME and R.random() < 0.5:
                target = self.lvalue(q.t, types=[q.t])
                n = Node('assign', [target, q]) if target is not None else None
            elif c == 'asgsrc':
                n = self.build(R.choice(['assign', 'assign', R.choice(list(COMPOUND))]), 'any', 2, q, 1)
            elif c == 'target':
                n = self.build(R.choice(['assign', 'assign', R.choice(list(COMPOUND)), R.choice(INCDEC)]), 'any',
                               2, q, 0)
            elif c == 'index':
                if not isint(q.t):
                    return None
                if R.random() < 0.7:
                    n = self.build('index', 'any', 2, q, 1)
                else:
                    n = Node('index', [self.leaf(R.choice([PI, PR]), R.choice(LEAFPLACES)), q])
                    if n.kids[0] is None:
                        continue
            elif c == 'addr':
                if addressable(q) and R.random() < 0.5:
                    n = Node('addr', [q])
                elif isptr(q.t) and q.t[1] in OBJTYPES:
                    n = Node('deref', [q])
                elif isint(q.t):
                    # *(p + q): q is an operand of the pointer's sum
                    p = self.leaf(PI, R.choice(LEAFPLACES))
                    if p is None:
                        continue
                    moved = Node(R.choice(['add', 'sub']), [p, q])
                    if ctxof(moved, 1) == c:
                        return Node('deref', [moved])
                    continue
                else:
                    return None
            elif c == 'arg':
                n = self.build('call', 'any', 2, q)
            else:
                n = self.build('cond', 'any', 2, q, 0)
            if n is not None:
                slot = [k for k, x in enumerate(n.kids) if x is q]
                if slot and ctxof(n, slot[0]) == c:
                    return n
        return None

    def stmt(self, c, root):
        """The statement of context c around root, or None where root's
        type does not go there."""
        R = self.R
        t = root.t
        if c in ('if', 'while', 'do', 'for') and not isscalar(t):
            return None
        if c == 'switch':
            if not isint(t):
                return None
            return Stmt(c, root, labels=[])
        if c in ('auto', 'static', 'ret'):
            if t in STRUCTS or isptr(t):
                if isptr(t) and t[1] not in OBJTYPES:
                    return None
                dt = t
            elif isarith(t):
                dt = R.choice([t, R.choice(INTS + FLOATS + ENUMS)])
                dt = 'u' if dt in BITS else dt
                if self.focus == 'retnarrow' and c == 'ret':
                    dt = R.choice(['uc', 'us'])
            else:
                return None
            return Stmt(c, root, dt)
        return Stmt(c, root)

    # ---- running and keeping
    def tryrun(self, s):
        """Runs s in both models; the reference's words, the runs, or None
        (Reject)."""
        runs = {}
        words = {}
        for ref in (True, False):
            run = Run(self, THEIRS if ref else OURS, dict(self.states[ref]))
            try:
                if s.ctx == 'switch' and s.labels == []:
                    # the case values: the reference's value among them
                    t, v = Run(self, THEIRS, dict(self.states[True])).full(s.root)
                    pt = THEIRS.promote(t)
                    v = THEIRS.conv(v, t, pt)
                    if not -2 ** 31 <= v < 2 ** 32:
                        return None     # no case constant of both compilers
                    s.labels = switchlabels(self.R, v, not THEIRS.signed(pt))
                w = s.execute(run)
            except Reject:
                return None
            except RecursionError:
                return None
            runs[ref] = run
            words[ref] = w
        if words[True] != words[False]:
            return None
        a, b = runs[True], runs[False]
        for key in a.touched | b.touched:
            if not same(a.st.get(key), b.st.get(key)):
                return None
        if a.st[('', 'hits')] != b.st[('', 'hits')]:
            return None
        return words[True], runs


    def writes(self, run, scope):
        """Statements that record the objects run wrote (of scope: the
        function's and the globals, or the globals only): [(text, words,
        what)]."""
        out, done = [], []
        for key, t in run.wrote:
            if key[0] not in scope or any(key[:len(d)] == d for d in done):
                continue
            done.append(key)
            v = {rel: run.st[key + rel] for rel, _ in leaves(t)} if t in STRUCTS else run.st[key]
            text, w = record(t, keytext(key), v, run.st)
            out.append((text, w, keytext(key)))
        return out

    def statement(self, last):
        """Adds one statement to the function (the last: its return)."""
        R = self.R
        keys = [k for k in self.keys if last or k not in RETONLY]
        if self.keys and not keys:
            keys = self.keys
        known = self.focus = R.choice(keys) if keys else None
        for _ in range(400 if known else 80):
            self.stats['tried'] += 1
            req = self.knownrequest(known, last) if known and R.random() < 0.8 else self.request(last)
            if req is None:
                continue
            s = self.attempt(req, last)
            if s is None or (s.ctx == 'ret') != last:
                continue
            found = shapes(s)
            if known in FOCUS:
                if known not in found:
                    continue
            elif self.variant == 'clean' and found & OPEN or known and found - set(FOCUS) != {known}:
                continue
            r = self.tryrun(s)
            if r is None:
                continue
            self.keep(s, *r)
            return True
        if last:
            s = Stmt('ret', self.const('i'), 'i')
            self.keep(s, *self.tryrun(s))
        return False

    def keep(self, s, words, runs):
        fn, ref = self.fn, runs[True]
        self.states = {True: runs[True].st, False: runs[False].st}
        self.stats['kept'] += 1
        d = depthof(s.root)
        self.depths[d] = self.depths.get(d, 0) + 1
        tuples = set()
        walk(s.root, s.ctx, tuples)
        self.cover |= tuples
        self.zero |= zeromembers(s.root)
        fieldfloats(s.root, s.ctx, self.fieldfloat)
        for x in pairs(tuples):
            self.todoset.discard(x)
        text = s.text()
        short = ' '.join(text.split())
        if len(short) > 150:
            short = short[:147] + '...'
        what = {'stmt': None, 'auto': 'v', 'static': 'v', 'if': 'the branch taken', 'while': 'turns', 'do': 'turns',
                'for': 'turns', 'switch': 'the case taken', 'ret': 'the value returned'}[s.ctx]
        fn.words += words
        fn.labels += ['%s: %s: %s' % (fn.name, short, what)] * len(words)
        if s.ctx == 'ret':
            fn.ret = (s.t, text, s.rec)
            after = self.writes(ref, ('',))
            fn.after = [x[0] for x in after]
        else:
            if s.ctx in ('auto', 'static'):
                text = text.replace('@REC@', s.rec)
            after = self.writes(ref, ('', fn.name))
            fn.body.append(' '.join([text] + [x[0] for x in after]))
        for _, w, key in after:
            fn.words += w
            fn.labels += ['%s: %s: %s after' % (fn.name, short, key)] * len(w)
        if s.ctx == 'ret':
            fn.words.append(ref.st[('', 'hits')])
            fn.labels.append('%s: the helpers\' hits at its end' % fn.name)

    # ---- the program
    def generate(self, nfuncs, lo, hi):
        R = self.R
        for k in range(nfuncs):
            self.fn = Function(self, k)
            self.funcs.append(self.fn)
            for _ in range(R.randint(lo, hi)):
                self.statement(False)
            self.statement(True)
        return self

    def functiontext(self, fn):
        params = ['%s' % cdecl(o.t, o.name) for o, _ in fn.params]
        args = [a for _, a in fn.params]
        if fn.sparams:
            params += ['int z%d' % k for k in range(8)] + [cdecl(o.t, o.name) for o, _ in fn.sparams]
            args += [str(k) for k in range(8)] + [a for _, a in fn.sparams]
        rt, rettext, rec = fn.ret
        body = fn.decls + ['int k_;'] + fn.body + [rettext]
        text = 'static %s(%s)\n{\n    %s\n}' % (cdecl(rt, '%s' % fn.name), ', '.join(params) or 'void',
                                             '\n    '.join(body))
        runner = '    { %s = %s(%s); %s %s put(hits); }' % (cdecl(rt, 'r'), fn.name, ', '.join(args), rec,
                                                          ' '.join(fn.after))
        return text, runner

    def write(self, d):
        import calls
        import gen
        nwords = sum(len(f.words) for f in self.funcs)
        out = ['/* generated by tests/exprshape/grammar.py: %s */' % self.name]
        out += calls.recorders(nwords)
        out.append('unsigned hits;')
        for e, members in ENUMDEFS.items():
            out.append('enum %s { %s };' % (e, ', '.join('%s = %s' % (n, v if v >= 0 else '(%d)' % v)
                                                         for n, v in members)))
        for s in ('N', 'R'):
            out.append('struct %s { %s };' % (s, ' '.join('%s : %d;' % (BITDECL[ft] + ' ' + name, BITS[ft])
                                                          if ft in BITS else cdecl(ft, name) + ';'
                                                          for name, ft in FIELDS[s])))
        out += self.filedecls
        out += [hashtext('N'), hashtext('R')]
        runners, cases, labels = [], [], []
        first = 0
        for fn in self.funcs:
            text, runner = self.functiontext(fn)
            out.append(text)
            runners.append(runner)
            cases.append((first, len(fn.words), '%s (%d statements)' % (fn.name, len(fn.body) + 1),
                          ' '.join(text.split())))
            labels += fn.labels
            first += len(fn.words)
        out += self.enddecls
        gen.writeprogram(d, out, '', runners, nwords, cases)
        with open(os.path.join(d, 'labels.txt'), 'w') as f:
            f.write(''.join(l + '\n' for l in labels))
        with open(os.path.join(d, 'expect.txt'), 'w') as f:
            f.write(''.join('%d\n' % w for fn in self.funcs for w in fn.words))


# ---- programs by name
VARIANTS = ['all', 'clean', 'values'] + list(KNOWN) + list(FOCUS)
# functions, and the least and most statements of each before its return
# (a small program of block externs: more of them make cpppc loop for ever)
SIZES = {'program': (40, 3, 7), 'sample': (60, 5, 9), 'known': (6, 1, 3), 'retnarrow': (24, 0, 0),
         'blockextern': (3, 1, 2), 'values': (24, 1, 2), 'fieldfloat': (24, 2, 4), 'zeromember': (24, 2, 4),
         'regmember': (24, 2, 4)}


def parse(name):
    """grammar.N[.VARIANT] or grammar.sample[.KEY] (KEY: of KNOWN): (number,
    variant, size), or None."""
    parts = name.split('.')
    if parts[0] != 'grammar' or len(parts) not in (2, 3):
        return None
    variant = parts[2] if len(parts) == 3 else None
    if variant is not None and variant not in VARIANTS[1:]:
        return None
    if parts[1] == 'sample':
        if variant == 'clean':
            return None
        return 0, variant or 'clean', 'known' if variant else 'sample'
    if not parts[1].isdigit():
        return None
    return int(parts[1]), variant or 'all', ('known' if variant in KNOWN or variant in FOCUS or variant == 'values'
                                             else 'program')


def program(name):
    """The program of that name (parse), generated."""
    number, variant, size = parse(name)
    stream = '%s/%d/%s' % (size, number, variant)
    n, lo, hi = SIZES.get(variant if size == 'known' else size, SIZES[size])
    return Grammar(name, stream, variant).generate(n, lo, hi)


def expect(binary, name):
    """Builds name with the reference compiler alone and compares each
    word with the model's: a difference is a fault of this file's model of
    C (or of the reference)."""
    import subprocess
    import tempfile
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    import check
    d = tempfile.mkdtemp(prefix='grammar.expect.')
    program(name).write(d)
    want, err = check.reference(d, ['-O0', '-O2'])
    if want is None:
        print('%s (%s)' % (err, d))
        return 1
    with open(os.path.join(d, 'expect.txt')) as f:
        model = [int(x) for x in f.read().split()]
    with open(os.path.join(d, 'labels.txt')) as f:
        labels = f.read().splitlines()
    bad = [k for k in range(max(len(want), len(model))) if k >= len(want) or k >= len(model) or want[k] != model[k]]
    for k in bad[:10]:
        print('word %d: reference %s, model %s: %s' % (k, want[k] if k < len(want) else None,
                                                        model[k] if k < len(model) else None,
                                                        labels[k] if k < len(labels) else ''))
    print('%s: %d words, %d differ from the model%s' % (name, len(want), len(bad), ' (%s)' % d if bad else ''))
    if not bad:
        shutil.rmtree(d)
    return 1 if bad else 0


def coverage(names):
    tuples, depths, stats, zero, ff = set(), {}, {'kept': 0, 'tried': 0}, set(), set()
    for name in names:
        p = program(name)
        tuples |= p.cover
        zero |= p.zero
        ff |= p.fieldfloat
        for d, n in p.depths.items():
            depths[d] = depths.get(d, 0) + n
        for k in stats:
            stats[k] += p.stats[k]
    lines = coveragetable(tuples, depths, zerorow(zero) + fieldfloatrow(ff))
    lines.append('programs %d; statements kept %d of %d tried' % (len(names), stats['kept'], stats['tried']))
    return lines


def names(pattern):
    """grammar.A-B[.VARIANT] (or one name): the program names."""
    parts = pattern.split('.')
    if len(parts) >= 2 and '-' in parts[1]:
        a, b = parts[1].split('-')
        return ['.'.join(['grammar', str(k)] + parts[2:]) for k in range(int(a), int(b) + 1)]
    return [pattern]


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == 'coverage':
        out = []
        for pattern in args[1:]:
            out += names(pattern)
        print('\n'.join(coverage(out)))
        return 0
    if len(args) == 3 and args[0] == 'expect':
        return expect(args[1], args[2])
    if args == ['samples']:
        print(' '.join('grammar.sample.' + k for k in ['values'] + [k for k in KNOWN if k not in VALUEFAULTS] +
                       list(FOCUS)))
        return 0
    print('usage: grammar.py coverage NAME... | grammar.py expect BIN NAME | grammar.py samples', file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
