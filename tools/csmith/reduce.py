#!/usr/bin/env python3
# reduce.py TEST FILE: makes FILE smaller while `TEST FILE` still exits 0
# (the test says whether the fault is still there: builds both sides,
# compares, and exits 0 while they differ). Deletes chunks of lines, from
# large to single lines, then blanks single statements between ';', and
# writes each smaller version that passes back to FILE. Prints the line
# count as it goes.
import subprocess
import sys


def interesting(test, path, lines):
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return subprocess.run([test, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def bylines(test, path, lines):
    chunk = max(1, len(lines) // 2)
    while chunk >= 1:
        i = 0
        changed = False
        while i < len(lines):
            trial = lines[:i] + lines[i + chunk:]
            if trial and interesting(test, path, trial):
                lines = trial
                changed = True
                print(len(lines), flush=True)
            else:
                i += chunk
        if not changed:
            chunk //= 2
    return lines


def bystatements(test, path, lines):
    for n in range(len(lines)):
        parts = lines[n].split(';')
        k = 0
        while len(parts) > 1 and k < len(parts) - 1:
            trial = parts[:k] + parts[k + 1:]
            if interesting(test, path, lines[:n] + [';'.join(trial)] + lines[n + 1:]):
                parts = trial
            else:
                k += 1
        lines[n] = ';'.join(parts)
    return lines


def main():
    if len(sys.argv) != 3:
        print('usage: reduce.py TEST FILE (makes FILE smaller while TEST FILE exits 0)', file=sys.stderr)
        return 2
    test, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        lines = f.read().split('\n')
    if not interesting(test, path, lines):
        print('the test does not pass on the whole file')
        return 1
    lines = bylines(test, path, lines)
    lines = bystatements(test, path, lines)
    lines = bylines(test, path, lines)
    interesting(test, path, lines)
    return 0


sys.exit(main())
