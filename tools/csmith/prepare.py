# prepare.py < generated.c > program.c: makes a random program of the
# program generator fit the dialect and the parser's line limits.
# - Bit-fields of this dialect are unsigned: a `signed` bit-field becomes
#   `unsigned` on both sides of the comparison, so that the reference
#   computes what we do.
# - Lines longer than LIMIT characters are split at blanks, or after commas
#   and braces, outside string and character constants and comments (the
#   generator writes lines of tens of thousands of characters; the parser
#   takes 16,384).
import re
import sys

LIMIT = 2000
SIGNED_FIELD = re.compile(r'\bsigned(\s*\w*\s*:\s*\d+\s*;)')


def split(line):
    out, start, last, quote, comment = [], 0, -1, None, False
    i = 0
    while i < len(line):
        c = line[i]
        if comment:
            if line.startswith('*/', i):
                comment = False
                i += 1
        elif quote:
            if c == '\\':
                i += 1
            elif c == quote:
                quote = None
        elif c in '"\'':
            quote = c
        elif line.startswith('/*', i):
            comment = True
            i += 1
        elif c == ' ':
            last = i
        elif c in ',{}':
            last = i + 1
        if i - start >= LIMIT and last > start:
            out.append(line[start:last])
            start = last + 1 if line[last:last + 1] == ' ' else last
            last = -1
        i += 1
    out.append(line[start:])
    return out


def main():
    for line in sys.stdin.read().split('\n'):
        line = SIGNED_FIELD.sub(r'unsigned\1', line)
        if len(line) > LIMIT and not line.lstrip().startswith('#'):
            print('\n'.join(split(line)))
        else:
            print(line)


main()
