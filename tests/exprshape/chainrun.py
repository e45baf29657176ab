#!/usr/bin/env python3
# chainrun.py BIN [JOBS] PROGRAM...: the chain programs of chains.py
# against the reference (check.py's: the PowerPC cross compiler at -O0 and
# -O2 under the user-mode emulator) in plain, optimized, debug and
# debug_optimized builds, counting on where check.py stops: a program that
# does not build or run to its end is built again a dozen cases at a time,
# and a dozen that fails case by case; a case that does not build or run
# alone counts all its words as differing. PROGRAM is
#   sample, struct, pairs (every pairs.K), pairs.K, A-B (random numbers A
#   to B), struct.A-B (random structure chains)
# Prints each program's counts with its differing cases, then
#   programs P; cases C; values V per build; differing values: plain D, ...;
#   cases that did not build or run: plain F, ...
# status 0 when every value agrees, 77 when the reference is missing.
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import chains  # noqa: E402
import check  # noqa: E402

BUILDS = ['plain', 'optimized', 'debug', 'debug_optimized']
SHOWN = 6


def names(args):
    out = []
    for a in args:
        m = re.match(r'(struct\.)?(\d+)-(\d+)$', a)
        if m:
            out += ['%s%d' % (m.group(1) or '', k) for k in range(int(m.group(2)), int(m.group(3)) + 1)]
        elif a == 'pairs':
            out += ['pairs.%d' % k for k in range(chains.PAIRTABLES)]
        elif chains.known(a):
            out.append(a)
        else:
            raise SystemExit('chainrun.py: no chain program %s' % a)
    return out


def only(src, keep, table):
    """prog.c with the cases of keep alone: every other case's functions
    out, its runner adding its words to nres."""
    for k, (first, count, rest) in enumerate(table):
        if k not in keep:
            src = re.sub(r'/\* case %d \*/\n.*?/\* end %d \*/\n' % (k, k), '', src, flags=re.S)
            src = re.sub(r'^    t%d\(.*\);$' % k, '    nres += %d;' % count, src, flags=re.M)
    return src


def runset(binary, d, mode, src, nwords):
    """Our build of src in mode, run: its words, or None with the message."""
    sub = os.path.join(d, mode)
    shutil.rmtree(sub, ignore_errors=True)
    os.mkdir(sub)
    with open(os.path.join(sub, 'prog.c'), 'w') as f:
        f.write(src)
    st, out = check.run([os.path.join(binary, 'qvbuild')] + check.MODES[mode] + ['-o', 'prog.o', 'prog.c'], sub)
    if st != 0:
        return None, out
    st, out = check.run([os.path.join(binary, 'vekrun'), '-m', '500', '-p', 'nres', '-p',
                         'res:%d' % max(nwords, 1), 'prog.o'], sub)
    n = [l for l in out.splitlines() if l.startswith('nres = ')]
    r = [l for l in out.splitlines() if l.startswith('res =')]
    if st != 0 or not n or not r or int(n[0].split()[2]) != nwords:
        return None, out
    return [int(w) & 0xFFFFFFFF for w in r[0].split()[2:]][:nwords], ''


CHUNK = 12


def build(binary, d, mode, src, table, nwords):
    """Our words in mode and the cases that did not build or run: the whole
    program, else its cases a dozen at a time, else one by one (a case that
    fails alone is out; its words stay 0)."""
    got, err = runset(binary, d, mode, src, nwords)
    if got is not None:
        return got, []
    got = [0] * nwords
    out = []
    cases = list(range(len(table)))
    for at in range(0, len(cases), CHUNK):
        chunk = cases[at:at + CHUNK]
        words, err = runset(binary, d, mode, only(src, set(chunk), table), nwords)
        for k in chunk:
            if words is None:
                words1, err1 = runset(binary, d, mode, only(src, {k}, table), nwords)
                if words1 is None:
                    out.append(k)
                    continue
                first, count = table[k][0], table[k][1]
                got[first:first + count] = words1[first:first + count]
            else:
                first, count = table[k][0], table[k][1]
                got[first:first + count] = words[first:first + count]
    return got, out


def one(binary, which):
    d = tempfile.mkdtemp(prefix='chains.%s.' % which)
    try:
        subprocess.run([sys.executable, os.path.join(HERE, 'gen.py'), 'chains.' + which, d], check=True)
        nwords, table = check.cases(d)
        labels = check.wordlabels(d)
        want, err = check.reference(d, ['-O0', '-O2'])
        if want is None:
            return which, None, err
        with open(os.path.join(d, 'prog.c')) as f:
            src = f.read()
        result = {}
        report = []
        for mode in BUILDS:
            got, dropped = build(binary, d, mode, src, table, nwords)
            if got is None:
                result[mode] = (len(want), len(table), 'failed')
                report.append('%s: the build failed:\n%s' % (mode, dropped[-2000:]))
                continue
            keep = [row for k, row in enumerate(table) if k not in dropped]
            bad, ndiff = check.compare(want, got, keep, mode, labels)
            ndiff += sum(table[k][1] for k in dropped)
            result[mode] = (ndiff, len(dropped), len(table))
            report += ['%s: case did not build or run: %s' % (mode, table[k][2]) for k in sorted(dropped)[:SHOWN]]
            report += bad[:SHOWN]
        return which, (len(want), len(table), result), '\n'.join(report)
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        print('usage: chainrun.py BIN [JOBS] PROGRAM...', file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    rest = sys.argv[2:]
    jobs = 3
    if rest[0].isdigit():
        jobs, rest = int(rest[0]), rest[1:]
    for tool in ('powerpc-linux-gnu-gcc', 'qemu-ppc'):
        if not shutil.which(tool):
            print('skipped: %s is not installed' % tool)
            return 77
    progs = names(rest)
    values, cases = 0, 0
    diff = {m: 0 for m in BUILDS}
    fails = {m: 0 for m in BUILDS}
    broken = 0
    with ThreadPoolExecutor(jobs) as ex:
        for which, res, report in ex.map(lambda w: one(binary, w), progs):
            if res is None:
                broken += 1
                print('chains.%s: the reference failed: %s' % (which, report))
                continue
            nv, nc, per = res
            values += nv
            cases += nc
            line = []
            for m in BUILDS:
                if per[m][2] == 'failed':
                    diff[m] += nv
                    fails[m] += nc
                    line.append('%s failed' % m)
                else:
                    diff[m] += per[m][0]
                    fails[m] += per[m][1]
                    line.append('%s %d (%d cases out)' % (m, per[m][0], per[m][1]))
            print('chains.%s: cases %d, values %d; %s' % (which, nc, nv, ', '.join(line)))
            if report:
                print('\n'.join('    ' + l for l in report.splitlines()))
    print('programs %d; cases %d; values %d per build; differing values: %s; cases that did not build or run: %s%s'
          % (len(progs), cases, values, ', '.join('%s %d' % (m, diff[m]) for m in BUILDS),
             ', '.join('%s %d' % (m, fails[m]) for m in BUILDS),
             '; programs whose reference failed: %d' % broken if broken else ''))
    return 0 if not broken and not any(diff.values()) else 1


if __name__ == '__main__':
    sys.exit(main())
