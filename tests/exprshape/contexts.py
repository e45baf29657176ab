#!/usr/bin/env python3
# Every value-producing form in every context a value is used in: random
# programs (one per number) whose test functions each hold one statement
# that puts a form -- an assignment or a compound assignment (also to
# bit-fields of widths 1, 7, 8, 15, 16, 31 and 32, unsigned and declared
# signed), prefix and postfix ++ and --, ?:, a comma, a cast between two
# scalar types, a call returning a scalar or a structure, a member of a
# returned structure, a chain of assignments -- into one context: an
# expression statement, the initializer of an auto or a static, the
# condition of if, while, do, for and ?:, an operand of && || ! and of each
# class of binary operator, a call's argument at position 1 to 10 (beside
# doubles, long longs and structures), the test function's return value,
# an index, an address (&a[...], a member through a called pointer), a
# switch value, another assignment's source, or the start of a chain of
# three. Operands live in register and stack parameters, locals, register
# and static locals, globals, file statics, elements with a constant,
# variable or called index, and members directly, through a pointer and
# through a pointer a call returns.
#
# The forms are not modelled here: the host compiler is the model. Each
# candidate program is built for the host twice, with long long as this
# dialect has it (32 bits) and as the reference has it, with the undefined
# behaviour sanitizer; a test function is kept only where neither run meets
# undefined behaviour and both record the same words. Every function starts
# from the same objects (reset()), so dropping one changes no other.
# Without a host C compiler the programs cannot be made (check.py then
# skips).
#
#   ctx.N        program N
#   ctx.sample   the CI share
#   contexts.py coverage A-B   the cells (context, type, place) covered by
#                programs A to B
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

SCALAR = ['c', 'uc', 's', 'us', 'i', 'u', 'LL', 'f', 'd']
CNAME = {'c': 'signed char', 'uc': 'unsigned char', 's': 'short', 'us': 'unsigned short', 'i': 'int',
         'u': 'unsigned', 'LL': 'LL', 'f': 'float', 'd': 'double', 'S': 'struct S'}
WIDTHS = [1, 7, 8, 15, 16, 31, 32]
# a bit-field type: ('bf', width, declared signed)
BFS = [('bf', w, sg) for w in WIDTHS for sg in (False, True)]
VALUES = {
    'c': [-128, -55, -1, 0, 1, 7, 127], 'uc': [0, 1, 128, 200, 255], 's': [-32768, -300, -1, 0, 5, 32767],
    'us': [0, 1, 40000, 65535], 'i': [-2147483648, -100000, -7, -1, 0, 1, 3, 100000, 2147483647],
    'u': [0, 1, 7, 255, 0x80000000, 0xFFFFFFFF], 'LL': [-100000, -7, -1, 0, 1, 3, 65536, 2147483647],
    'f': ['-0.0f', '0.5f', '-2.5f', '3.0f', '-0.2f', '100.75f', '1e10f', '-1e-3f'],
    'd': ['-0.2', '2.0', '-0.0', '1e-3', '12345.5', '-7.0', '-1e15', '0.75'],
}
SMALL = {t: ['0', '3', '100'] for t in SCALAR}
SMALL.update({'f': ['3.0f', '100.75f', '0.5f'], 'd': ['2.0', '0.75', '99.5']})
PLACES = ['regparam', 'stackparam', 'local', 'reglocal', 'slocal', 'global', 'fstatic', 'elemc', 'elemv',
          'elemcall', 'member', 'ptr', 'callptr']
# (and for a target, an element whose index holds a form: elemform)
BFPLACES = ['member', 'ptr', 'callptr', 'elemcall', 'local']
CONTEXTS = ['stmt', 'auto', 'static', 'if', 'while', 'do', 'for', 'forinit', 'forstep', 'cond', 'land', 'lor', 'not', 'arith',
            'shift', 'bitwise', 'relational', 'equality', 'arg', 'ret', 'index', 'addr', 'switch', 'asgsrc',
            'chain']
FORMS = ['assign', 'compound', 'preinc', 'predec', 'postinc', 'postdec', 'cond', 'comma', 'cast', 'call',
         'retmember', 'smember', 'fpcall', 'chain']
STRUCTFORMS = ['sassign', 'scall', 'schain']
# the statements that test a value, by context
CONTROL = {
    'if': 'if (%s) put(1); else put(2);',
    'while': 'n_ = 0; while (%s) { if (++n_ > 2) break; } put(n_);',
    'do': 'n_ = 0; do { if (++n_ > 2) break; } while (%s); put(n_);',
    'for': 'for (n_ = 0; %s; ) { if (++n_ > 2) break; } put(n_);',
    'forinit': 'for (%s, n_ = 0; n_ < 2; n_++) put(n_);',
    'forstep': 'for (n_ = 0; n_ < 2; %s, n_++) put(n_);',
}
NARR = 4
NPARAMS = 12
REGPARAMS = 3          # parameters 0-2 are in registers, 9-11 on the stack


def isbf(t):
    return isinstance(t, tuple)


def isfloat(t):
    return t in ('f', 'd')


def isint(t):
    return t in ('c', 'uc', 's', 'us', 'i', 'u', 'LL') or isbf(t)


def taxis(t):
    if isbf(t):
        return 'bf%d%s' % (t[1], 's' if t[2] else 'u')
    return t


def fieldname(t):
    return '%sb%d' % ('s' if t[2] else 'u', t[1])


def promote(t):
    if isbf(t):
        return 'u' if t[1] == 32 else 'i'
    if t in ('c', 'uc', 's', 'us'):
        return 'i'
    return t


def arith(a, b):
    if 'd' in (a, b):
        return 'd'
    if 'f' in (a, b):
        return 'f'
    a, b = promote(a), promote(b)
    if 'LL' in (a, b):
        return 'LL'
    return 'u' if 'u' in (a, b) else 'i'


def value(R, t):
    if isbf(t):
        w = t[1]
        return str(R.choice([0, 1, (1 << w) - 1, (1 << (w - 1)), R.randrange(1 << w)]) if w > 1 else R.choice([0, 1])) + \
            ('u' if w == 32 else '')
    v = R.choice(VALUES[t])
    if isinstance(v, str):
        return v
    if t == 'u':
        return '%du' % v
    if v == -2147483648:
        return '(-2147483647 - 1)'
    return '(%d)' % v if v < 0 else str(v)


def putof(t, x):
    import gen
    return 'put(hash_S(%s));' % x if t == 'S' else gen.putexpr(t, x)


class Expr:
    """C text, type, the objects it writes and reads (keys), and the
    (text, type) of each object it writes, to record after."""
    def __init__(self, text, t, writes=(), reads=(), after=(), place=None):
        self.text, self.t = text, t
        self.writes, self.reads, self.after = set(writes), set(reads), list(after)
        self.place = place
        self.rec = text     # the text that reads the object again, without side effects


def conflict(a, b):
    return any(x[:len(y)] == y[:len(x)] for x in a for y in b)


class Fn:
    def __init__(self, k):
        self.k = k
        self.params = [None] * NPARAMS   # type of each, chosen as needed
        self.decls = {}                  # name -> declaration text
        self.pre = []


class Program:
    def __init__(self, name, number, nfuncs):
        self.name = name
        self.R = random.Random('ctx/%s' % number)
        self.nfuncs = nfuncs
        self.nstmts = [1] if number == 'sample' else [1, 2, 3]

    # ---- places
    def leaf(self, fn, t, place, target=False):
        """An object of type t at place, as (text, key)."""
        R = self.R
        if isbf(t):
            f = fieldname(t)
            if place == 'member':
                return 'gs.' + f, ('gs', 'bf')
            if place == 'ptr':
                return 'ps->' + f, ('gs', 'bf')
            if place == 'callptr':
                return 'pq()->' + f, ('gs2', 'bf')
            if place == 'elemcall':
                return 'gsa[ix(1)].' + f, ('gsa', 1, 'bf')
            fn.decls['ls'] = 'struct S ls = gs3;'
            return 'ls.' + f, ('ls', 'bf')
        n = t
        if place in ('regparam', 'stackparam'):
            slots = range(REGPARAMS) if place == 'regparam' else range(NPARAMS - REGPARAMS, NPARAMS)
            mine = [k for k in slots if fn.params[k] == t]
            free = [k for k in slots if fn.params[k] is None]
            if mine and (not free or R.random() < 0.5):
                k = R.choice(mine)
            elif free:
                k = R.choice(free)
                fn.params[k] = t
            else:
                return self.leaf(fn, t, 'local', target)
            return 'p%d' % k, ('p%d' % k,)
        if place == 'local':
            fn.decls['l_' + n] = '%s l_%s = %s;' % (CNAME[t], n, value(R, t))
            return 'l_' + n, ('l_' + n,)
        if place == 'reglocal':
            fn.decls['r_' + n] = 'register %s r_%s = %s;' % (CNAME[t], n, value(R, t))
            return 'r_' + n, ('r_' + n,)
        if place == 'slocal':
            fn.decls['s_' + n] = 'static %s s_%s = %s;' % (CNAME[t], n, value(R, t))
            return 's_' + n, ('s_' + n,)
        if place == 'global':
            return 'g_' + n, ('g_' + n,)
        if place == 'fstatic':
            return 'fs_' + n, ('fs_' + n,)
        if place == 'elemc':
            k = R.randrange(NARR)
            return 'ga_%s[%d]' % (n, k), ('ga_' + n, k)
        if place == 'elemv':
            k = R.randrange(NARR)
            fn.decls['k%d' % k] = 'int k%d = %d;' % (k, k)
            return 'ga_%s[k%d]' % (n, k), ('ga_' + n, k)
        if place == 'elemcall':
            k = R.randrange(NARR)
            return 'ga_%s[ix(%d)]' % (n, k), ('ga_' + n, k)
        if place == 'member':
            return 'gs.m_' + n, ('gs', n)
        if place == 'ptr':
            return 'ps->m_' + n, ('gs', n)
        return 'pq()->m_' + n, ('gs2', n)

    def obj(self, fn, t, st, target):
        """An object of type t not in conflict with the statement's state."""
        R = self.R
        for _ in range(20):
            if target and not isbf(t) and R.random() < 0.12:
                # an element whose index holds a form: a[(F) * 0 + k]
                k = R.randrange(NARR)
                f = self.form(fn, R.choice(['i', 'u', 'c', 'us']), st, 0,
                              R.choice(['assign', 'compound', 'postinc', 'predec']))
                key = ('ga_' + t, k)
                if not f or conflict([key], st['reads'] | st['writes']):
                    continue
                st['writes'].add(key)
                st['keys'].add(key)
                e = Expr('ga_%s[(%s) * 0 + %d]' % (t, f.text, k), t, after=f.after, place='elemform')
                e.rec = 'ga_%s[%d]' % (t, k)
                return e, key
            place = R.choice(BFPLACES if isbf(t) else PLACES)
            text, key = self.leaf(fn, t, place, target)
            if key in st['keys']:
                continue
            if target and (conflict([key], st['reads']) or conflict([key], st['writes'])):
                continue
            if not target and conflict([key], st['writes']):
                continue
            (st['writes'] if target else st['reads']).add(key)
            st['keys'].add(key)
            return Expr(text, t, place=place), key
        return None, None

    def operand(self, fn, t, st, depth):
        """A value of type t: an object, a constant, or a form."""
        R = self.R
        r = R.random()
        if depth > 0 and r < 0.45:
            e = self.form(fn, t, st, depth - 1)
            if e:
                return e
        if r < 0.75:
            e, key = self.obj(fn, t, st, False)
            if e:
                e.reads.add(key)
                return e
        if isbf(t):
            t = 'u'
        return Expr(value(R, t), t, place='const')

    def anytype(self):
        R = self.R
        return R.choice(SCALAR + [R.choice(BFS)] if R.random() < 0.8 else BFS)

    def form(self, fn, t, st, depth, kind=None):
        """A value-producing form whose value has type t (bit-field: an
        assignment to such a field)."""
        R = self.R
        kinds = list(FORMS)
        if isfloat(t):
            kinds = [k for k in kinds if k not in ()]
        kind = kind or R.choice(kinds)
        if kind in ('assign', 'compound', 'preinc', 'predec', 'postinc', 'postdec'):
            tgt, key = self.obj(fn, t, st, True)
            if not tgt:
                return None
            after = [(tgt.rec, t)] + tgt.after
            if kind == 'assign':
                src = self.operand(fn, self.anytype(), st, depth)
                return Expr('(%s = %s)' % (tgt.text, src.text), promote(t) if isbf(t) else t,
                            after=after + src.after, place=tgt.place)
            if kind == 'compound':
                ops = ['+', '-', '*', '/']
                if isint(t):
                    ops += ['%', '<<', '>>', '&', '|', '^']
                op = R.choice(ops)
                if op in ('<<', '>>'):
                    src = Expr(str(R.randrange(0, 8)), 'i', place='const')
                else:
                    srct = self.anytype()
                    if op in ('%', '&', '|', '^'):
                        srct = R.choice(['c', 'uc', 's', 'us', 'i', 'u', 'LL'] + [R.choice(BFS)])
                    src = self.operand(fn, srct, st, depth)
                return Expr('(%s %s= %s)' % (tgt.text, op, src.text), promote(t) if isbf(t) else t,
                            after=after + src.after, place=tgt.place)
            op = '++' if 'inc' in kind else '--'
            text = '(%s%s)' % (op, tgt.text) if kind.startswith('pre') else '(%s%s)' % (tgt.text, op)
            return Expr(text, promote(t) if isbf(t) else t, after=after, place=tgt.place)
        if isbf(t):
            return self.form(fn, t, st, depth, 'assign')
        if kind == 'cond':
            c = self.operand(fn, self.anytype(), st, depth)
            a = self.operand(fn, t, st, depth)
            b = self.operand(fn, t, st, depth)
            return Expr('(%s ? %s : %s)' % (c.text, a.text, b.text), arith(a.t, b.t),
                        after=c.after + a.after + b.after, place=a.place)
        if kind == 'comma':
            a = self.form(fn, self.anytype(), st, 0, R.choice(['assign', 'compound', 'postinc', 'predec']))
            b = self.operand(fn, t, st, depth)
            if not a:
                return b
            return Expr('(%s, %s)' % (a.text, b.text), b.t, after=a.after + b.after, place=b.place)
        if kind == 'cast':
            src = self.operand(fn, R.choice(SCALAR + BFS), st, depth)
            return Expr('((%s)%s)' % (CNAME[t], src.text), t, after=src.after, place=src.place)
        if kind == 'call':
            src = self.operand(fn, t, st, depth)
            return Expr('rt_%s(%s)' % (t, src.text), t, after=src.after, place=src.place)
        if kind == 'smember':
            # a member of a structure value: of an assignment, of a call
            # given a structure, of an object through a called pointer
            which = R.choice(['asg', 'sid', 'pq', 'asgelem'])
            if which == 'asg' and not conflict([('gs4',)], st['reads'] | st['writes']):
                st['writes'].add(('gs4',))
                return Expr('(gs4 = %s).m_%s' % (R.choice(['mk(2)', 'gs3', 'sid(gs3)']), t), t,
                            after=[('gs4', 'S')], place='value')
            if which == 'asgelem' and not conflict([('gsa', 2)], st['reads'] | st['writes']):
                st['writes'].add(('gsa', 2))
                return Expr('(gsa[ix(2)] = %s).m_%s' % (R.choice(['mk(3)', 'gs3']), t), t,
                            after=[('gsa[2]', 'S')], place='value')
            if which == 'pq' and not conflict([('gs2', t)], st['writes']):
                st['reads'].add(('gs2', t))
                return Expr('(*pq()).m_%s' % t, t, place='value')
            return Expr('sid(gs3).m_%s' % t, t, place='value')
        if kind == 'fpcall':
            # a call through a pointer: from a table by a called index, or
            # one a call returns
            src = self.operand(fn, t, st, depth)
            f = R.choice(['tab_%s[ix(1)]' % t, 'getf_%s()' % t, '(*tab_%s[0])' % t])
            return Expr('%s(%s)' % (f, src.text), t, after=src.after, place=src.place)
        if kind == 'retmember':
            a = self.operand(fn, 'i', st, depth)
            return Expr('mk(%s).m_%s' % (a.text, t), t, after=a.after, place='value')
        # a chain of two or three assignments ending in t
        e = self.form(fn, self.anytype(), st, depth, 'assign')
        if not e:
            return None
        n = R.choice([1, 2])
        for j in range(n):
            tt = t if j == n - 1 else self.anytype()     # the outermost target has type t
            tgt, key = self.obj(fn, tt, st, True)
            if not tgt:
                return None
            e = Expr('(%s = %s)' % (tgt.text, e.text), promote(tt) if isbf(tt) else tt,
                     after=[(tgt.rec, tt)] + tgt.after + e.after, place=tgt.place)
        return e

    def structform(self, fn, st):
        """A structure value: an assignment, a call, a chain."""
        R = self.R
        kind = R.choice(STRUCTFORMS)
        srcs = ['gs3', 'mk(%d)' % R.randrange(5), 'sid(gs3)', 'gsa[ix(3)]', '*pq()']
        targets = [('gs', ('gs',)), ('gsa[ix(1)]', ('gsa', 1)), ('gsa[2]', ('gsa', 2)), ('*ps', ('gs',))]
        if kind == 'scall':
            src = R.choice(srcs)
            if src == '*pq()':
                st['reads'].add(('gs2',))
            return Expr(src, 'S', place='value')
        n = 1 if kind == 'sassign' else 2
        R.shuffle(targets)
        used = [x for x in targets if not conflict([x[1]], st['reads'] | st['writes'])][:n]
        if not used:
            return Expr('mk(1)', 'S', place='value')
        text = R.choice(srcs[:4])
        for tgt, key in used:
            st['writes'].add(key)
            text = '(%s = %s)' % (tgt, text)
        return Expr(text, 'S', after=[(t, 'S') for t, _ in used], place='value')

    # ---- contexts
    def statement(self, fn, last):
        """One statement: a form in a context (the return value only in
        the last). Returns (lines, (return type, expression) or None,
        cell)."""
        R = self.R
        ctx = R.choice(CONTEXTS)
        if ctx == 'ret' and not last:
            ctx = 'stmt'
        st = {'reads': set(), 'writes': set(), 'keys': set()}
        depth = R.choice([0, 1, 1, 2, 2, 3])
        structs = ctx in ('stmt', 'arg', 'ret', 'asgsrc', 'auto') and R.random() < 0.15
        if ctx == 'static':
            # a constant expression: a cast between two types, or ?:
            # (a floating value converted to an integer is one every
            # integer type holds: the conversion is made while compiling)
            t, u, u2 = R.choice(SCALAR), R.choice(SCALAR), R.choice(SCALAR)
            tofloat = isfloat(t) or isfloat(u) or isfloat(u2)
            if R.random() < 0.5:
                x = '(%s)%s' % (CNAME[t], R.choice(SMALL[u]) if tofloat else value(R, u))
                form = 'cast'
            else:
                x = '%s ? %s : %s' % (value(R, 'i'), R.choice(SMALL[t]) if tofloat else value(R, t),
                                      R.choice(SMALL[t]) if tofloat else value(R, t))
                form = 'cond'
            lines = ['{ static %s v = %s; %s }' % (CNAME[u2], x, putof(u2, 'v'))]
            return lines, None, (ctx, form, taxis(t), 'const')
        if structs:
            e = self.structform(fn, st)
            form = 'struct'
        else:
            t = self.anytype()
            if ctx in ('shift', 'bitwise', 'index', 'switch') and isfloat(t):
                t = R.choice(['i', 'u', 'c', 'LL'])
            e = self.form(fn, t, st, depth)
            if not e:
                return None
            form = e.text
        after = [putof(tt, x) for x, tt in e.after]
        ty = e.t
        cell = (ctx, form if form == 'struct' else self.formkind, taxis(t) if not structs else 'S', e.place)
        ret = None
        if ctx == 'stmt':
            lines = ['%s;' % e.text]
        elif ctx == 'auto':
            u = 'S' if structs else R.choice(SCALAR)
            lines = ['{ %s v = %s; %s }' % (CNAME[u], e.text, putof(u, 'v'))]
        elif ctx in CONTROL:
            lines = [CONTROL[ctx] % e.text]
        elif ctx == 'cond':
            other = value(R, ty if not isbf(ty) else 'i')
            lines = [R.choice([putof('i', '(%s) ? 11 : 22' % e.text),
                               putof(arith(ty, ty), 'g_i ? (%s) : %s' % (e.text, other))])]
        elif ctx == 'land':
            lines = [putof('i', '(%s) && %s' % (e.text, R.choice(['g_i', 'fs_d', 'p0', '1', '0'])))]
            fn.params[0] = fn.params[0] or 'i'
        elif ctx == 'lor':
            lines = [putof('i', '%s || (%s)' % (R.choice(['g_uc', 'fs_f', '0', 'gs.ub1']), e.text))]
        elif ctx == 'not':
            lines = [putof('i', '!(%s)' % e.text)]
        elif ctx in ('arith', 'shift', 'bitwise', 'relational', 'equality'):
            o = R.choice(['i', 'u', 'c', 'LL', 'd', 'f', 'us'])
            if ctx in ('shift', 'bitwise'):
                o = R.choice(['i', 'u', 'c', 'LL', 'us'])
            other = self.operand(fn, o, st, 0)
            after += [putof(tt, x) for x, tt in other.after]
            op = R.choice({'arith': ['+', '-', '*', '/'], 'shift': ['<<', '>>'], 'bitwise': ['&', '|', '^'],
                           'relational': ['<', '>', '<=', '>='], 'equality': ['==', '!=']}[ctx])
            if ctx == 'shift':
                x = R.choice(['(%s) %s (%s & 7)' % (e.text, op, other.text),
                              '(%s) %s ((%s) & 15)' % (other.text, op, e.text)])
                rt = promote(ty) if x.startswith('(' + e.text) else promote(o)
            elif R.random() < 0.5:
                x = '(%s) %s (%s)' % (e.text, op, other.text)
                rt = arith(ty, o)
            else:
                x = '(%s) %s (%s)' % (other.text, op, e.text)
                rt = arith(ty, o)
            if ctx in ('relational', 'equality'):
                rt = 'i'
            lines = [putof(rt, x)]
        elif ctx == 'arg':
            lines = self.argument(fn, e, structs, st)
        elif ctx == 'ret':
            ret = ('S' if structs else R.choice(SCALAR), e.text)
            lines = []
        elif ctx == 'index':
            lines = ['put((unsigned)ga_i[(%s) & 3]);' % e.text]
        elif ctx == 'addr':
            which = R.choice(['elem', 'callptr', 'member'])
            if which == 'elem':
                lines = ['{ int *q = &ga_i[((int)(%s)) & 3]; put((unsigned)*q); }' % e.text]
            elif which == 'callptr':
                u = R.choice(SCALAR)
                if ('gs2', u) in st['reads'] or ('gs2', u) in st['writes'] or conflict([('gs2', u)], st['writes'] | st['reads']):
                    u = None
                if u:
                    lines = ['pq()->m_%s = %s;' % (u, e.text), putof(u, 'gs2.m_' + u)]
                else:
                    lines = ['put((unsigned)ga_i[((int)(%s)) & 3]);' % e.text]
            else:
                lines = ['{ struct S *q = &gsa[((int)(%s)) & 3]; put((unsigned)q->m_i); }' % e.text]
        elif ctx == 'switch':
            lines = ['switch (%s) { case 0: put(10); break; case 1: put(11); break; case -1: put(12); break; '
                     'case 255: put(13); break; default: put(14); }' % e.text]
        elif ctx == 'asgsrc':
            u = 'S' if structs else self.anytype()
            if structs:
                if conflict([('gs4',)], st['writes'] | st['reads']):
                    return None
                lines = ['gs4 = %s;' % e.text, putof('S', 'gs4')]
            else:
                tgt, key = self.obj(fn, u, st, True)
                if not tgt:
                    return None
                lines = ['%s = %s;' % (tgt.text, e.text), putof(u, tgt.rec)] + [putof(tt, x) for x, tt in tgt.after]
        else:   # chain: the form's value through three targets
            lines = None
            text = e.text
            for _ in range(3):
                u = self.anytype()
                tgt, key = self.obj(fn, u, st, True)
                if not tgt:
                    return None
                text = '%s = %s' % (tgt.text, text)
                after += [putof(u, tgt.rec)] + [putof(tt, x) for x, tt in tgt.after]
            lines = ['%s;' % text]
        return lines + after, ret, cell

    def argument(self, fn, e, structs, st):
        """The form as argument k of a call of 10 (the other arguments
        doubles, long longs, ints, floats and structures)."""
        R = self.R
        k = R.randrange(10)
        types = [R.choice(['d', 'LL', 'i', 'f', 'c', 'S', 'u', 'uc', 'us', 's']) for _ in range(10)]
        types[k] = 'S' if structs else R.choice(SCALAR)
        name = 'sink%d' % len(self.sinks)
        params = ', '.join('%s a%d' % (CNAME[t], j) for j, t in enumerate(types))
        body = ' '.join(putof(t, 'a%d' % j) for j, t in enumerate(types))
        self.sinks.append('static void %s(%s) { %s }' % (name, params, body))
        args = [e.text if j == k else ('gs3' if t == 'S' else value(R, t)) for j, t in enumerate(types)]
        self.argpos = k + 1
        after = []
        j = R.randrange(10)
        if j != k and types[j] != 'S' and R.random() < 0.5:
            # a second form among the arguments: a ++ or -- of a double or
            # a long long, or an assignment
            x = self.form(fn, R.choice(['d', 'LL', 'f', 'i', 'c']), st, 0,
                          R.choice(['postinc', 'postdec', 'preinc', 'assign', 'compound']))
            if x:
                args[j] = x.text
                after = [putof(tt, y) for y, tt in x.after]
        return ['%s(%s);' % (name, ', '.join(args))] + after

    def generate(self):
        R = self.R
        self.sinks = []
        self.funcs = []
        for k in range(self.nfuncs):
            fn = Fn(k)
            # one to three statements: the later ones see what the earlier
            # ones left in the function's locals
            nstmts = R.choice(self.nstmts)
            lines, ret, cells = [], None, []
            for j in range(nstmts):
                # the first form's kind names the statement's cell
                self.formkind = R.choice(FORMS)
                self.argpos = None
                kind = self.formkind
                orig = Program.form

                def first(fn_, t, st, depth, kind_=None, _self=self, _state={'done': False}, _kind=kind):
                    if not _state['done'] and kind_ is None:
                        _state['done'] = True
                        kind_ = _kind
                    return orig(_self, fn_, t, st, depth, kind_)
                self.form = first
                got = self.statement(fn, j == nstmts - 1)
                del self.form
                if not got:
                    continue
                more, ret, cell = got
                lines += more
                if cell[0] == 'arg':
                    cell = ('arg%d' % self.argpos,) + cell[1:]
                cells.append(cell)
            if not cells:
                continue
            # every parameter's type and argument, drawn here: the host's
            # text and the kept functions' text are the same functions
            fn.params = [t or R.choice(['i', 'd', 'LL', 'f', 'c']) for t in fn.params]
            fn.args = [value(R, t) for t in fn.params]
            self.funcs.append((fn, lines, ret, cells))
        return self

    # ---- text
    def text(self, keep=None, host=False):
        R = random.Random('ctx/text/%s' % self.name)
        funcs = [f for j, f in enumerate(self.funcs) if keep is None or j in keep]
        out = ['/* generated by tests/exprshape/contexts.py: %s */' % self.name,
               '#ifndef SIGNED_FIELD\n#define SIGNED_FIELD signed\n#endif']
        out.append('#ifdef LL_IS_INT\ntypedef int LL;\n#else\ntypedef long long LL;\n#endif')
        import calls
        out += calls.recorders(4000 if host else 1)
        fields = ' '.join('%s m_%s;' % (CNAME[t], t) for t in SCALAR)
        fields += ' ' + ' '.join('%s %s : %d;' % ('SIGNED_FIELD int' if sg else 'unsigned', fieldname(('bf', w, sg)), w)
                                 for _, w, sg in BFS)
        out.append('struct S { %s };' % fields)
        init = {}
        for t in SCALAR:
            init[t] = [value(R, t) for _ in range(2 + NARR)]
            out.append('%s g_%s = %s;' % (CNAME[t], t, init[t][0]))
            out.append('static %s fs_%s = %s;' % (CNAME[t], t, init[t][1]))
            out.append('%s ga_%s[%d];' % (CNAME[t], t, NARR))
        out.append('struct S gs, gs2, gs3, gs4, gsa[%d];' % NARR)
        out.append('struct S *ps = &gs;')
        out.append('int n_;')
        out.append('static struct S *pq(void) { return &gs2; }')
        out.append('static int ix(int k) { return k; }')
        out.append('static struct S sid(struct S v) { return v; }')
        out.append('static unsigned hash_S(struct S v) { return %s; }' % ' + '.join(
            ['%s(v.m_%s) * %du' % ({'f': 'fbits', 'd': 'dbits'}.get(t, '(unsigned)'), t, 2 * j + 1)
             for j, t in enumerate(SCALAR)] +
            ['(unsigned)v.%s * %du' % (fieldname(b), 2 * j + 41) for j, b in enumerate(BFS)]))
        for t in SCALAR:
            out.append('static %s rt_%s(%s x) { return x; }' % (CNAME[t], t, CNAME[t]))
            out.append('static %s (*tab_%s[2])(%s) = { rt_%s, rt_%s };' % (CNAME[t], t, CNAME[t], t, t))
            out.append('static %s (*getf_%s(void))(%s) { return rt_%s; }' % (CNAME[t], t, CNAME[t], t))
        # reset(): every object as at the start
        body = []
        for t in SCALAR:
            body.append('g_%s = %s; fs_%s = %s;' % (t, init[t][0], t, init[t][1]))
            body.append(' '.join('ga_%s[%d] = %s;' % (t, j, init[t][2 + j]) for j in range(NARR)))
        for s in ('gs', 'gs2', 'gs3', 'gs4') + tuple('gsa[%d]' % j for j in range(NARR)):
            body.append(' '.join('%s.m_%s = %s;' % (s, t, value(R, t)) for t in SCALAR))
            body.append(' '.join('%s.%s = %s;' % (s, fieldname(b), value(R, b)) for b in BFS))
        out.append('static void reset(void)\n{\n    %s\n}' % '\n    '.join(body))
        out.append('static struct S mk(int k) { struct S r = gs3; r.m_i = k; r.m_d = k * 0.5; r.ub7 = k; '
                   'return r; }')
        out += self.sinks
        runners, cases = [], []
        first = 0
        for fn, lines, ret, cell in funcs:
            params = []
            args = []
            for j, t in enumerate(fn.params):
                params.append('%s p%d' % (CNAME[t], j))
                args.append(fn.args[j])
            rt = ret[0] if ret else 'i'
            body = list(fn.decls.values()) + lines + ['return %s;' % (ret[1] if ret else '0')]
            name = 't%d' % fn.k
            out.append('static %s %s(%s)\n{\n    %s\n}' % (CNAME[rt], name, ', '.join(params), '\n    '.join(body)))
            rec = putof(rt, 'r')
            call = '{ %s r; reset(); r = %s(%s); %s }' % (CNAME[rt], name, ', '.join(args), rec)
            if host:
                call = '    if (from <= %d) { nres = 0; printf("S %d\\n"); %s dump(%d); }' % (fn.k, fn.k, call, fn.k)
            runners.append('    ' + call)
            cases.append((fn.k, '%s %s' % (name, '; '.join(' '.join(c) for c in cell))))
        return out, runners, cases

    def hostfilter(self, d):
        """The indices of the functions kept (see the head of this file)."""
        out, runners, _ = self.text(host=True)
        src = '\n'.join(['#include <stdio.h>', '#include <stdlib.h>'] + out + [
            'static void dump(int k) { unsigned j; printf("F %d", k); for (j = 0; j < nres; j++) '
            'printf(" %u", res[j]); printf("\\n"); }',
            'int main(int argc, char **argv)\n{\n    int from = argc > 1 ? atoi(argv[1]) : 0;\n'
            '    setvbuf(stdout, 0, _IONBF, 0);'] + runners + ['    return 0;\n}']) + '\n'
        with open(os.path.join(d, 'host.c'), 'w') as f:
            f.write(src)
        results = []
        for variant in ([], ['-DLL_IS_INT']):
            exe = os.path.join(d, 'host%d' % len(results))
            p = subprocess.run(['gcc', '-std=gnu89', '-w', '-O0', '-fsigned-char', '-fwrapv', '-ffp-contract=off',
                                '-funsigned-bitfields', '-DSIGNED_FIELD=unsigned', '-fsanitize=undefined',
                                '-fsanitize=float-cast-overflow', '-fno-sanitize=signed-integer-overflow',
                                '-fno-sanitize=shift-base', '-fno-sanitize-recover=all', '-o', exe,
                                os.path.join(d, 'host.c')] + variant + ['-lm'],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if p.returncode != 0:
                raise RuntimeError('the host build failed:\n' + p.stdout.decode(errors='replace')[-3000:])
            words, bad, start = {}, set(), 0
            while True:
                p = subprocess.run([exe, str(start)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
                last = None
                for line in p.stdout.decode().splitlines():
                    parts = line.split()
                    if parts and parts[0] == 'S':
                        last = int(parts[1])
                    elif parts and parts[0] == 'F':
                        words[int(parts[1])] = parts[2:]
                        last = None
                if p.returncode == 0 and last is None:
                    break
                if last is None:
                    break
                bad.add(last)
                start = last + 1
            results.append((words, bad))
        (w0, b0), (w1, b1) = results
        return [j for j, (fn, _, _, _) in enumerate(self.funcs)
                if fn.k not in b0 | b1 and fn.k in w0 and w0[fn.k] == w1.get(fn.k)], w0

    def write(self, d):
        import gen
        keep, words = self.hostfilter(d)
        out, runners, cases = self.text(set(keep))
        counts = []
        first = 0
        table = []
        for (k, desc), runner in zip(cases, runners):
            n = len(words[k])
            table.append((first, n, desc, runner.strip()))
            first += n
        import calls
        out = [l for l in out]
        # the result array sized to the words the kept functions record
        out = [re.sub(r'^unsigned res\[\d+\];', 'unsigned res[%d];' % max(first, 1), l) for l in out]
        out = [re.sub(r'if \(nres < \d+\)', 'if (nres < %d)' % max(first, 1), l) for l in out]
        gen.writeprogram(d, out, '', runners, first, table)
        for f in ('host.c', 'host0', 'host1'):
            if os.path.exists(os.path.join(d, f)):
                os.remove(os.path.join(d, f))
        with open(os.path.join(d, 'cells.txt'), 'w') as f:
            f.write(''.join(' '.join(c) + '\n' for j in keep for c in self.funcs[j][3]))
        return self


SIZES = {'sample': 60, 'program': 80}


def parse(name):
    parts = name.split('.')
    if len(parts) != 2 or parts[0] != 'ctx' or not (parts[1] == 'sample' or parts[1].isdigit()):
        return None
    return parts[1]


def program(name):
    which = parse(name)
    return Program(name, which, SIZES['sample' if which == 'sample' else 'program']).generate()


def coverage(first, last):
    """The cells the kept functions of programs first..last hold."""
    cells = set()
    nfuncs = 0      # statements kept
    for k in range(first, last + 1):
        d = tempfile.mkdtemp(prefix='ctx.cover.')
        try:
            program('ctx.%d' % k).write(d)
            with open(os.path.join(d, 'cells.txt')) as f:
                lines = [l.split() for l in f.read().splitlines()]
        finally:
            shutil.rmtree(d, ignore_errors=True)
        nfuncs += len(lines)
        for c in lines:
            cells.add(tuple(c))
    return cells, nfuncs


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == 'coverage':
        a, _, b = args[1].partition('-')
        cells, nfuncs = coverage(int(a), int(b or a))
        ctx = {}
        for c in cells:
            base = 'arg' if c[0].startswith('arg') else c[0]
            ctx.setdefault(base, set()).add(c)
        ct = {(c[0] if not c[0].startswith('arg') else 'arg', c[2]) for c in cells}
        ctp = {(c[0] if not c[0].startswith('arg') else 'arg', c[2], c[3]) for c in cells}
        cf = {(c[0] if not c[0].startswith('arg') else 'arg', c[1]) for c in cells}
        types = sorted({c[2] for c in cells})
        for name in sorted(ctx):
            print('%-10s types %2d  forms %2d  (context, type, place) %3d' % (
                name, len({c[2] for c in ctx[name]}), len({c[1] for c in ctx[name]}),
                len({(c[2], c[3]) for c in ctx[name]})))
        print('argument positions: %s' % ' '.join(sorted({c[0] for c in cells if c[0].startswith('arg')},
                                                         key=lambda x: int(x[3:]))))
        print('statements kept %d; cells (context, type) %d; (context, form) %d; (context, type, place) %d; '
              'types %d' % (nfuncs, len(ct), len(cf), len(ctp), len(types)))
        return 0
    print('usage: contexts.py coverage A-B', file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
