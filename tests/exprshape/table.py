#!/usr/bin/env python3
# table.py BIN [JOBS] [TABLE...]: the whole conversion table (gen.py's
# conv.* programs: every integer type of the variable against every form of
# every constant, under every comparison, arithmetic and compound operator
# and as loop tests) through check.py, JOBS tables at a time (default 3),
# in plain, optimized, debug and debug_optimized builds. TABLE names some
# of them (without 'conv.'), or a shape program of gen.py --list, or
#   float        every floating table (float.OP), bitfield every bit-field
#                table (bitfield.1 ... bitfield.32), place every place
#                table (place.T.PLACE, place.int.T, place.sums.N), or
#                one of them;
#   fold         the fold tables (fold.f, fold.d, fold.i), or one of them;
#   rewrite      every row of the rewrite table (rewrite.ROW), or one of them;
#   calls:A-B    the call-shape programs of numbers A to B (calls.direct:A-B:
#                without calls whose function operand is a call; /N after
#                B: N numbers to a program);
#   ctx:A-B      the context programs of numbers A to B (contexts.py);
#   grammar:A-B[.V...]  the grammar programs of numbers A to B (grammar.py),
#                in each variant V named (clean, k1 ... k5; none: all);
# --shapes adds every shape program in the same four builds. Prints each
# table's values and differences, the tables that differ with check.py's
# report, then
#   tables T; values V per build; differing values: plain D, ...; tables
#   that differ: plain P, ...; tables that did not build or run: plain F, ...
# status 0 when every value agrees.
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
BUILDS = ['plain', 'optimized', 'debug', 'debug_optimized']


def names(args):
    gen = [sys.executable, os.path.join(HERE, 'gen.py')]
    shapes = subprocess.run(gen + ['--list'], stdout=subprocess.PIPE, check=True).stdout.decode().split()
    conv = subprocess.run(gen + ['--list-conv'], stdout=subprocess.PIPE, check=True).stdout.decode().split()
    tables = []
    for a in args:
        m = re.match(r'calls(\.direct)?:(\d+)(?:-(\d+))?(?:/(\d+))?$', a)
        if m:
            # calls:FIRST-LAST[/N]: the call-shape programs of those numbers,
            # N numbers to a program
            first, last, per = int(m.group(2)), int(m.group(3) or m.group(2)), int(m.group(4) or 1)
            for k in range(first, last + 1, per):
                end = min(last, k + per - 1)
                tables.append('calls.%s%s' % (k if end == k else '%d-%d' % (k, end), m.group(1) or ''))
        elif re.match(r'grammar:(\d+)-(\d+)((\.\w+)*)$', a):
            # grammar:FIRST-LAST[.VARIANT...]: the grammar programs of those
            # numbers, in each variant (grammar.py; none: all shapes)
            m = re.match(r'grammar:(\d+)-(\d+)((\.\w+)*)$', a)
            for variant in (m.group(3).split('.')[1:] or ['']):
                tables += ['grammar.%d%s' % (k, '.' + variant if variant else '')
                           for k in range(int(m.group(1)), int(m.group(2)) + 1)]
        elif re.match(r'ctx:(\d+)-(\d+)$', a):
            # ctx:FIRST-LAST: the context programs of those numbers
            # (contexts.py)
            m = re.match(r'ctx:(\d+)-(\d+)$', a)
            tables += ['ctx.%d' % k for k in range(int(m.group(1)), int(m.group(2)) + 1)]
        elif a == 'float':
            tables += ['float.' + t for t in subprocess.run(gen + ['--list-float'], stdout=subprocess.PIPE,
                                                            check=True).stdout.decode().split() if t != 'sample']
        elif a == 'place':
            tables += ['place.' + t for t in subprocess.run(gen + ['--list-place'], stdout=subprocess.PIPE,
                                                            check=True).stdout.decode().split() if t != 'sample']
        elif a == 'bitfield':
            tables += ['bitfield.%d' % w for w in range(1, 33)]
        elif a == 'fold':
            tables += ['fold.f', 'fold.d', 'fold.i']
        elif a == 'rewrite':
            import rewrites
            tables += ['rewrite.' + t for t in rewrites.tables() if t != 'sample']
        elif a != '--shapes':
            tables.append(a if a in shapes or re.match(r'(float|bitfield|calls|place|fold|rewrite|grammar|ctx)\.', a)
                          else 'conv.' + a)
    if not tables:
        tables = ['conv.' + t for t in conv if t != 'sample']
    if '--shapes' in args:
        tables += shapes
    return tables


def check(binary, table):
    p = subprocess.run([sys.executable, os.path.join(HERE, 'check.py'), binary, table] + BUILDS,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return table, p.returncode, p.stdout.decode(errors='replace')


def main():
    if len(sys.argv) < 2:
        print('usage: table.py BIN [JOBS] [--shapes] [TABLE...]', file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    rest = sys.argv[2:]
    jobs = 3
    if rest and rest[0].isdigit():
        jobs = int(rest[0])
        rest = rest[1:]
    tables = names(rest)
    values = 0
    diffs = {b: 0 for b in BUILDS}
    nprograms = {b: 0 for b in BUILDS}   # programs with a differing value
    nfailed = {b: 0 for b in BUILDS}     # programs that did not build or run
    failed = []
    status = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for table, code, out in pool.map(lambda t: check(binary, t), tables):
            last = out.strip().splitlines()[-1] if out.strip() else ''
            m = re.match(r'values (\d+); differing values: (.*)', last)
            if code == 77:
                print('skipped: %s' % last)
                return 77
            if not m:
                status = 1
                failed.append(table)
                print('%s:\n%s' % (table, out))
                continue
            print('%s: %s' % (table, last), flush=True)
            values += int(m.group(1))
            for item in m.group(2).split(', '):
                build, count = item.rsplit(' ', 1)
                if count == 'failed':
                    failed.append('%s (%s)' % (table, build))
                    nfailed[build] += 1
                else:
                    diffs[build] += int(count)
                    nprograms[build] += int(count) > 0
            if code != 0:
                status = 1
                print('%s:\n%s' % (table, out), flush=True)
    if failed:
        print('builds failed: ' + ', '.join(failed))
    print('tables %d; values %d per build; differing values: %s; tables that differ: %s; '
          'tables that did not build or run: %s' % (
              len(tables), values, ', '.join('%s %d' % (b, diffs[b]) for b in BUILDS),
              ', '.join('%s %d' % (b, nprograms[b]) for b in BUILDS),
              ', '.join('%s %d' % (b, nfailed[b]) for b in BUILDS)))
    return status


sys.exit(main())
