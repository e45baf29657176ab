#!/usr/bin/env python3
# check.py BIN OP [MODE...]: the expression-shape program of operator OP
# (gen.py) built by qvbuild in each MODE (plain, optimized, no_cse; all three
# by default) and run on the simulator, against the same program built by
# the PowerPC cross compiler and run under the user-mode emulator. Prints
# each function whose results differ (first few per mode) with its inputs;
# status 0 when every result agrees, 1 when one differs or a build fails,
# 77 (skipped) when the cross compiler or the emulator is missing.
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MODES = {'plain': [], 'optimized': ['-O'], 'no_cse': ['-g-nc']}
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


def compare(want, got, table, mode):
    bad = []
    if len(got) != len(want):
        bad.append('%s: %d results, the reference has %d' % (mode, len(got), len(want)))
    for first, count, rest in table:
        w, g = want[first:first + count], got[first:first + count]
        if w != g:
            diff = [(k, w[k], g[k] if k < len(g) else None) for k in range(len(w)) if k >= len(g) or w[k] != g[k]]
            bad.append('%s: %s\n    words %s: %s' % (
                mode, rest, first, ', '.join('#%d want %s got %s' % x for x in diff[:6])))
    return bad


def main():
    if len(sys.argv) < 3:
        print('usage: check.py BIN OP [MODE...] (BIN: the folder of qvbuild; OP: one of gen.py --list; '
              'MODE: %s)' % ', '.join(MODES), file=sys.stderr)
        return 2
    binary, op = os.path.abspath(sys.argv[1]), sys.argv[2]
    modes = sys.argv[3:] or list(MODES)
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
        for mode in modes:
            got, err = ours(binary, d, mode, nwords)
            if got is None:
                print('%s: %s' % (mode, err))
                failed = True
                continue
            bad = compare(want, got, table, mode)
            if bad:
                failed = True
                print('%s: %d of %d functions differ' % (mode, len(bad), len(table)))
                print('\n'.join(bad[:SHOWN]))
        if not failed:
            print('%s: %d functions, %d results agree in %s' % (op, len(table), len(want), ', '.join(modes)))
        return 1 if failed else 0
    finally:
        shutil.rmtree(d, ignore_errors=True)


sys.exit(main())
