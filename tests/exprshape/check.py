#!/usr/bin/env python3
# check.py BIN OP [MODE...]: the expression-shape program of operator OP
# (gen.py) built by qvbuild in each MODE (plain, optimized, no_cse, debug,
# debug_optimized; by default the first three, and for the conversion
# tables conv.* plain, optimized, debug and debug_optimized) and run on the
# simulator, against the same program built by the PowerPC cross compiler
# and run under the user-mode emulator. Prints each function whose results
# differ (first few per mode) with its inputs, and a last line
#   values N; differing values: MODE D, ...
# status 0 when every result agrees, 1 when one differs or a build fails,
# 77 (skipped) when the cross compiler or the emulator is missing.
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODES = {'plain': [], 'optimized': ['-O'], 'no_cse': ['-g-nc'], 'debug': ['+debug'],
         'debug_optimized': ['+debug', '-O']}


def defaultmodes(op):
    if op.startswith('conv.'):
        return ['plain', 'optimized', 'debug', 'debug_optimized']
    return ['plain', 'optimized', 'no_cse']
# unoptimized: the reference's compile is the test's longest step, and C's
# values do not depend on it (-fwrapv gives signed overflow one meaning)
REFERENCE = ['powerpc-linux-gnu-gcc', '-std=gnu89', '-fsigned-char', '-fwrapv', '-O0', '-w']
HARNESS = r'''#include <stdio.h>
extern unsigned res[], nres; int shapemain(void);
int main(void) { unsigned k; shapemain(); printf("%u\n", nres);
for (k = 0; k < nres; k++) printf("%u\n", res[k]); return 0; }
'''
SHOWN = 8


def run(cmd, cwd, timeout=300):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return p.returncode, p.stdout.decode(errors='replace')


def reference(d):
    with open(os.path.join(d, 'harness.c'), 'w') as f:
        f.write(HARNESS)
    st, out = run(REFERENCE + ['-Dmain=shapemain', '-c', '-o', 'prog.ref.o', 'prog.c'], d)
    if st == 0:
        st, out = run(REFERENCE + ['-c', '-o', 'harness.o', 'harness.c'], d)
    if st == 0:
        st, out = run(['powerpc-linux-gnu-gcc', '-static', '-o', 'ref', 'prog.ref.o', 'harness.o'], d)
    if st != 0:
        return None, 'the reference build failed:\n' + out
    st, out = run(['qemu-ppc', './ref'], d)
    if st != 0:
        return None, 'the reference run failed:\n' + out
    words = [int(w) for w in out.split()]
    return words[1:], ''


def ours(binary, d, mode, nwords):
    sub = os.path.join(d, mode)
    os.mkdir(sub)
    shutil.copy(os.path.join(d, 'prog.c'), sub)
    st, out = run([os.path.join(binary, 'qvbuild')] + MODES[mode] + ['-o', 'prog.o', 'prog.c'], sub)
    if st != 0:
        return None, 'qvbuild %s failed:\n%s' % (' '.join(MODES[mode]), out[-3000:])
    # one run prints the count and as many words as the program should fill
    st, out = run([os.path.join(binary, 'vekrun'), '-p', 'nres', '-p', 'res:%d' % max(nwords, 1), 'prog.o'], sub)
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


def main():
    if len(sys.argv) < 3:
        print('usage: check.py BIN OP [MODE...] (BIN: the folder of qvbuild; OP: one of gen.py --list; '
              'MODE: %s)' % ', '.join(MODES), file=sys.stderr)
        return 2
    binary, op = os.path.abspath(sys.argv[1]), sys.argv[2]
    modes = sys.argv[3:] or defaultmodes(op)
    unknown = [m for m in modes if m not in MODES]
    if unknown:
        print('check.py: no mode %s' % ', '.join(unknown), file=sys.stderr)
        return 2
    for tool in ('powerpc-linux-gnu-gcc', 'qemu-ppc'):
        if not shutil.which(tool):
            print('skipped: %s is not installed' % tool)
            return 77
    d = tempfile.mkdtemp(prefix='exprshape.%s.' % op)
    try:
        subprocess.run([sys.executable, os.path.join(HERE, 'gen.py'), op, d], check=True)
        nwords, table = cases(d)
        want, err = reference(d)
        if want is None:
            print(err)
            return 1
        failed = False
        counts = []
        for mode in modes:
            got, err = ours(binary, d, mode, nwords)
            if got is None:
                print('%s: %s' % (mode, err))
                failed = True
                counts.append('%s failed' % mode)
                continue
            bad, ndiff = compare(want, got, table, mode, wordlabels(d))
            counts.append('%s %d' % (mode, ndiff))
            if bad:
                failed = True
                print('%s: %d of %d functions differ' % (mode, len(bad), len(table)))
                print('\n'.join(bad[:SHOWN]))
        if not failed:
            print('%s: %d functions, %d results agree in %s' % (op, len(table), len(want), ', '.join(modes)))
        print('values %d; differing values: %s' % (len(want), ', '.join(counts)))
        return 1 if failed else 0
    finally:
        shutil.rmtree(d, ignore_errors=True)


sys.exit(main())
