#!/usr/bin/env python3
# knowntest.py BIN: check.py holds the known list to the truth. A program
# that agrees with the reference passes with no line for it, and fails
# with a line that allows differences it no longer has (or a build that
# no longer stops): such a line would let a fault come back unseen.
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = 'calls.1.direct'   # small, and agrees in the plain build

# known lines, whether check.py must pass
CASES = [
    ('', True),
    ('%s, plain, 3\n' % PROGRAM, False),
    ('%s, plain, fails\n' % PROGRAM, False),
    ('%s, debug, 3\n' % PROGRAM, True),     # a build not run
]


def main():
    binary = sys.argv[1]
    bad = 0
    with tempfile.TemporaryDirectory(prefix='knowntest.') as d:
        known = os.path.join(d, 'known.txt')
        for text, passes in CASES:
            with open(known, 'w') as f:
                f.write(text)
            p = subprocess.run([sys.executable, os.path.join(HERE, 'check.py'), '--known', known, binary, PROGRAM,
                                'plain'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if p.returncode == 77:
                print(p.stdout.decode(errors='replace').strip())
                return 77
            if (p.returncode == 0) != passes:
                bad += 1
                print('FAIL: known list %r: check.py status %d, want %s\n%s' % (
                    text.strip(), p.returncode, 'pass' if passes else 'fail', p.stdout.decode(errors='replace')))
    print('%d passed, %d failed' % (len(CASES) - bad, bad))
    return 1 if bad else 0


sys.exit(main())
