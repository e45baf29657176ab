#!/usr/bin/env python3
# table.py BIN [JOBS] [TABLE...]: the whole conversion table (gen.py's
# conv.* programs: every integer type of the variable against every form of
# every constant, under every comparison, arithmetic and compound operator
# and as loop tests) through check.py, JOBS tables at a time (default 3),
# in plain, optimized, debug and debug_optimized builds. TABLE names some
# of them (without 'conv.'), or a shape program of gen.py --list; --shapes
# adds every shape program in the same four builds. Prints the tables that
# differ with check.py's report, then
#   tables T; values V per build; differing values: plain D, ...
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
    tables = [a if a in shapes else 'conv.' + a for a in args if a != '--shapes']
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
            values += int(m.group(1))
            for item in m.group(2).split(', '):
                build, count = item.rsplit(' ', 1)
                if count == 'failed':
                    failed.append('%s (%s)' % (table, build))
                else:
                    diffs[build] += int(count)
            if code != 0:
                status = 1
                print('%s:\n%s' % (table, out))
    print('tables %d; values %d per build; differing values: %s%s' % (
        len(tables), values, ', '.join('%s %d' % (b, diffs[b]) for b in BUILDS),
        '; builds failed: ' + ', '.join(failed) if failed else ''))
    return status


sys.exit(main())
