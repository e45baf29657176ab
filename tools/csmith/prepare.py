# prepare.py < generated.c > program.c: makes a random program of the
# program generator fit the dialect and the parser's line limits.
# prepare.py --casts QVBUILD... program.c: casts where the program mixes
# pointer types (below).
# - Bit-fields of this dialect are unsigned: a `signed` bit-field becomes
#   `unsigned` on both sides of the comparison, so that the reference
#   computes what we do.
# - Hexadecimal floating constants (csmith --float) become decimal ones of
#   the same value, and the includes of <float.h> and <math.h> go: the
#   run-time part csmith.h defines what the programs use of them.
# - Where csmith mixes pointer types (with --float it assigns, passes and
#   compares an `int32_t *` and a `float *` as if they were one type), the
#   operand the dialect refuses is cast to `void *`: --casts builds the
#   program and casts at each place the messages name, until none is left.
# - Lines longer than LIMIT characters are split at blanks, or after commas
#   and braces, outside string and character constants and comments (the
#   generator writes lines of tens of thousands of characters; the parser
#   takes 16,384).
import re
import struct
import sys

LIMIT = 2000
SIGNED_FIELD = re.compile(r'\bsigned(\s*\w*\s*:\s*\d+\s*;)')
HEXFLOAT = re.compile(r'\b0[xX]([0-9A-Fa-f]*\.?[0-9A-Fa-f]*[pP][+-]?\d+)([fF]?)')
# the run-time part (csmith.h) has what these give
DROPPED = ('#include <float.h>', '#include <math.h>')


def decimal(m):
    """A hexadecimal floating constant (C99; this dialect has only decimal
    ones) as the decimal constant of the same value: a float one rounded to
    float first, then written with the digits that give back that value."""
    v = float.fromhex('0x' + m.group(1))
    if m.group(2):
        v = struct.unpack('<f', struct.pack('<f', v))[0]
    return repr(v) + m.group(2)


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


# what the dialect says where csmith mixes pointer types (it passes and
# assigns an `int32_t *` where a `float *` is expected, and back)
MIXED = re.compile(r'^#error cpppc [^:]*:(\d+)\((\d+)(?:\+(\d+))?\) incompatible (?:pointer|argument|compare|return) type')


def operand(line, col, width):
    """(start, end) of the operand a message points at, with the unary
    & and * before it (a cast between & and its operand would take an
    address of no object)."""
    span = postfix(line, col, width)
    if not span:
        return None
    start = span[0]
    while start > 0 and line[start - 1] in '&*':
        before = line[:start - 1].rstrip()
        if before and (before[-1].isalnum() or before[-1] in '_)]'):
            break   # a binary operator
        start -= 1
    return start, span[1]


def postfix(line, col, width):
    """(start, end) of width characters from col, or without a width the
    name or postfix expression (a call, an element) that ends at col or
    just before it."""
    if width:
        return col, col + width
    k = col
    if line[k:k + 1] not in (')', ']'):
        k = len(line[:col].rstrip()) - 1
    end = k + 1
    if k >= 0 and (line[k].isalnum() or line[k] == '_'):
        return re.search(r'[A-Za-z_]\w*$', line[:end]).start(), end
    while k >= 0 and line[k] in ')]':
        depth = 0
        while k >= 0:
            depth += {')': 1, ']': 1, '(': -1, '[': -1}.get(line[k], 0)
            if depth == 0:
                break
            k -= 1
        m = re.search(r'[A-Za-z_]\w*\s*$', line[:k])
        if m:
            return m.start(), end
        j = len(line[:k].rstrip()) - 1
        if j < 0 or line[j] not in ')]' or line[k] == '(':
            return k, end
        k = j
    return None


def casts(build, path):
    """Builds path with build (a qvbuild command) and casts to (void *)
    each operand where the dialect refuses a mix of pointer types, until it
    refuses none (at most 20 rounds). The reference takes the same text."""
    import subprocess
    for _ in range(20):
        out = subprocess.run(build + [path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode(
            errors='replace')
        at = {}
        for m in map(MIXED.match, out.splitlines()):
            if m:
                at.setdefault(int(m.group(1)), set()).add((int(m.group(2)), int(m.group(3) or 0)))
        if not at:
            return 0
        with open(path) as f:
            lines = f.read().split('\n')
        for ln, spots in at.items():
            line = lines[ln - 1]
            # the spans of the line as it stands (one may hold another),
            # written from the right so that columns to the left stay true
            marks = []
            for col, width in spots:
                span = operand(line, col, width)
                if span:
                    marks += [(span[0], '((void *)'), (span[1], ')')]
            for pos, text in sorted(marks, reverse=True):
                line = line[:pos] + text + line[pos:]
            lines[ln - 1] = line
        with open(path, 'w') as f:
            f.write('\n'.join(lines))
    return 1


def main():
    if len(sys.argv) > 3 and sys.argv[1] == '--casts':
        return casts(sys.argv[2:-1], sys.argv[-1])
    for line in sys.stdin.read().split('\n'):
        if line.strip() in DROPPED:
            continue
        line = HEXFLOAT.sub(decimal, SIGNED_FIELD.sub(r'unsigned\1', line))
        if len(line) > LIMIT and not line.lstrip().startswith('#'):
            print('\n'.join(split(line)))
        else:
            print(line)


sys.exit(main())
