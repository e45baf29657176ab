#!/usr/bin/env python3
# check.py [--known FILE] BIN OP [MODE...]: the expression-shape program of operator OP
# (gen.py: also a table conv.*, float.*, bitfield.*, place.*, fold.*, a
# call-shape program calls.N or a chain program chains.*; a program may
# have a second file, prog2.c) built by qvbuild in each MODE (plain, optimized, no_cse,
# debug, debug_optimized; by default the first three, and for the tables
# and the call shapes plain, optimized, debug and debug_optimized) and run on the
# simulator, against the same program built by the PowerPC cross compiler
# and run under the user-mode emulator. Prints each function whose results
# differ (first few per mode) with its inputs, and a last line
#   values N; differing values: MODE D, ...
# status 0 when every result agrees, 1 when one differs or a build fails,
# 77 (skipped) when the cross compiler or the emulator is missing. FILE
# lists differences known for now, one a line: "OP, MODE, N" (at most N
# values may differ) or "OP, MODE, fails" (the build may stop); fewer
# fails too, so that the list never exceeds the truth.
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODES = {'plain': [], 'optimized': ['-O'], 'no_cse': ['-g-nc'], 'debug': ['+debug'],
         'debug_optimized': ['+debug', '-O']}


FOURBUILDS = ('conv.', 'calls.', 'float.', 'bitfield.', 'place.', 'fold.', 'chains.', 'rewrite.', 'grammar.', 'ctx.')


def defaultmodes(op):
    if op.startswith(FOURBUILDS):
        return ['plain', 'optimized', 'debug', 'debug_optimized']
    return ['plain', 'optimized', 'no_cse']


# -fwrapv gives signed overflow one meaning; the reference multiplies and
# adds in separate steps as we do (no fused multiply-add); a bit-field is
# unsigned as in this dialect, one declared signed too (SIGNED_FIELD).
REFERENCE = ['powerpc-linux-gnu-gcc', '-std=gnu89', '-fsigned-char', '-fwrapv', '-ffp-contract=off',
             '-funsigned-bitfields', '-DSIGNED_FIELD=unsigned', '-w']


def referencelevels(op):
    """The reference's optimization levels: unoptimized for the older
    tables (its compile is their longest step, and C's values do not
    depend on it); also -O2 for the call shapes, the floating and the
    bit-field tables, whose values must not depend on it either (a
    difference there is undefined behaviour in the program)."""
    return ['-O0', '-O2'] if op.startswith(FOURBUILDS[1:]) else ['-O0']
HARNESS = r'''#include <stdio.h>
extern unsigned res[], nres; int shapemain(void);
int main(void) { unsigned k; shapemain(); printf("%u\n", nres);
for (k = 0; k < nres; k++) printf("%u\n", res[k]); return 0; }
'''
SHOWN = 8


def run(cmd, cwd, timeout=1800):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return p.returncode, p.stdout.decode(errors='replace')


def reference(d, levels):
    """The words the reference computes, the same at every level."""
    with open(os.path.join(d, 'harness.c'), 'w') as f:
        f.write(HARNESS)
    st, out = run(REFERENCE + ['-O0', '-c', '-o', 'harness.o', 'harness.c'], d)
    if st != 0:
        return None, 'the reference build failed:\n' + out
    first = None
    for level in levels:
        objs = []
        for src in sources(d):
            obj = src[:-2] + '.ref.o'
            st, out = run(REFERENCE + [level, '-Dmain=shapemain', '-c', '-o', obj, src], d)
            if st != 0:
                break
            objs.append(obj)
        if st == 0:
            st, out = run(['powerpc-linux-gnu-gcc', '-static', '-o', 'ref'] + objs + ['harness.o'], d)
        if st != 0:
            return None, 'the reference build (%s) failed:\n%s' % (level, out)
        st, out = run(['qemu-ppc', './ref'], d)
        if st != 0:
            return None, 'the reference run (%s) failed:\n%s' % (level, out)
        words = [int(w) for w in out.split()][1:]
        if first is not None and words != first:
            at = [k for k in range(min(len(words), len(first))) if words[k] != first[k]]
            return None, ('the reference gives other values at %s than at %s (undefined behaviour in the '
                          'program?): %d words, first at word %s' % (level, levels[0], len(at), at[:1]))
        first = words
    return first, ''


def sources(d):
    """The program's C files: prog.c, and prog2.c where the program has a
    second file."""
    return [f for f in ('prog.c', 'prog2.c') if os.path.exists(os.path.join(d, f))]


def ours(binary, d, mode, nwords):
    sub = os.path.join(d, mode)
    os.mkdir(sub)
    for src in sources(d):
        shutil.copy(os.path.join(d, src), sub)
    st, out = run([os.path.join(binary, 'qvbuild')] + MODES[mode] + ['-o', 'prog.o'] + sources(d), sub)
    if st != 0:
        return None, 'qvbuild %s failed:\n%s' % (' '.join(MODES[mode]), out[-3000:])
    # one run prints the count and as many words as the program should fill
    # (up to 2,000 million instructions: a large floating table runs the
    # soft-float helpers for minutes)
    st, out = run([os.path.join(binary, 'vekrun'), '-m', '2000', '-p', 'nres', '-p', 'res:%d' % max(nwords, 1),
                   'prog.o'], sub)
    n = [l for l in out.splitlines() if l.startswith('nres = ')]
    r = [l for l in out.splitlines() if l.startswith('res =')]
    if st != 0 or not n or not r:
        return None, 'vekrun failed:\n' + out[-3000:]
    count = int(n[0].split()[2])
    return [int(w) & 0xFFFFFFFF for w in r[0].split()[2:]][:count], ''


def cases(d):
    """The words the program fills, and its functions' lines."""
    with open(os.path.join(d, 'cases.txt')) as f:
        lines = f.read().splitlines()
    out = []
    for line in lines[1:]:
        first, count, rest = line.split(' ', 2)
        out.append((int(first), int(count), rest))
    return int(lines[0]), out


def wordlabels(d):
    """What each word holds, where the program says (labels.txt)."""
    path = os.path.join(d, 'labels.txt')
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return f.read().splitlines()


def compare(want, got, table, mode, labels=None):
    """The differing functions, and the number of differing values."""
    bad = []
    if len(got) != len(want):
        bad.append('%s: %d results, the reference has %d' % (mode, len(got), len(want)))
    ndiff = abs(len(got) - len(want))
    for first, count, rest in table:
        w, g = want[first:first + count], got[first:first + count]
        if w != g:
            diff = [(k, w[k], g[k] if k < len(g) else None) for k in range(len(w)) if k >= len(g) or w[k] != g[k]]
            ndiff += len([x for x in diff if x[2] is not None])
            if labels:
                bad.append('%s: %s\n%s' % (mode, rest.split(' | ')[0], '\n'.join(
                    '    %s: want %s got %s' % (labels[first + k], a, b) for k, a, b in diff[:6])))
                continue
            bad.append('%s: %s\n    words %s: %s' % (
                mode, rest, first, ', '.join('#%d want %s got %s' % x for x in diff[:6])))
    return bad, ndiff


def readknown(path, op):
    """build -> the differences of op known for now: a number of values,
    or 'fails' (the build stops)."""
    known = {}
    with open(path) as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                table, build, n = [x.strip() for x in line.split(',')]
                if table == op:
                    known[build] = n if n == 'fails' else int(n)
    return known


def main():
    args = sys.argv[1:]
    known = {}
    if len(args) >= 2 and args[0] == '--known':
        known = args[1]
        args = args[2:]
    if len(args) < 2:
        print('usage: check.py [--known FILE] BIN OP [MODE...] (BIN: the folder of qvbuild; OP: one of gen.py '
              '--list; MODE: %s)' % ', '.join(MODES), file=sys.stderr)
        return 2
    binary, op = os.path.abspath(args[0]), args[1]
    if known:
        known = readknown(known, op)
    modes = args[2:] or defaultmodes(op)
    unknown = [m for m in modes if m not in MODES]
    if unknown:
        print('check.py: no mode %s' % ', '.join(unknown), file=sys.stderr)
        return 2
    # (a context program is made with the host's compiler: contexts.py)
    for tool in ('powerpc-linux-gnu-gcc', 'qemu-ppc') + (('gcc',) if op.startswith('ctx.') else ()):
        if not shutil.which(tool):
            print('skipped: %s is not installed' % tool)
            return 77
    d = tempfile.mkdtemp(prefix='exprshape.%s.' % op)
    try:
        subprocess.run([sys.executable, os.path.join(HERE, 'gen.py'), op, d], check=True)
        nwords, table = cases(d)
        want, err = reference(d, referencelevels(op))
        if want is None:
            print(err)
            return 1
        failed = False
        counts = []
        for mode in modes:
            got, err = ours(binary, d, mode, nwords)
            limit = known.get(mode, 0)
            if got is None:
                print('%s: %s' % (mode, err))
                failed = failed or limit != 'fails'
                counts.append('%s failed' % mode)
                if limit == 'fails':
                    print('%s: the failure is known for now' % mode)
                continue
            bad, ndiff = compare(want, got, table, mode, wordlabels(d))
            counts.append('%s %d' % (mode, ndiff))
            if limit == 'fails' or ndiff < (limit or 0):
                # a known list above the truth would let a fault come back
                # unseen: it must be lowered with the mend
                failed = True
                print('%s: %s known, but %d values differ: lower the known list' % (
                    mode, 'a failure' if limit == 'fails' else 'at most %d values' % limit, ndiff))
            if bad:
                within = limit != 'fails' and ndiff <= limit
                failed = failed or not within
                print('%s: %d of %d functions differ%s' % (mode, len(bad), len(table),
                                                           ' (known for now: at most %d values)' % limit if within else ''))
                print('\n'.join(bad[:SHOWN]))
        if all(c.endswith(' 0') for c in counts):
            print('%s: %d functions, %d results agree in %s' % (op, len(table), len(want), ', '.join(modes)))
        print('values %d; differing values: %s' % (len(want), ', '.join(counts)))
        return 1 if failed else 0
    finally:
        shutil.rmtree(d, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
