# The rewrite table: every algebraic rewrite and fold that the compiler
# makes of an expression, one row each, with where it is made, what it
# does and the operand types and values it gives C's value for. A row's
# expressions run over every pair of operand types it names (signed and
# unsigned char, short, int, long long, float, double; bit-fields where the
# rewrite is theirs) with the values that tell a rewrite from the written
# expression (0, -0.0, NaN, infinities, INT_MIN, -1, UINT_MAX, -128 and
# 255, besides 1, 7, the extremes of each type and 2^30), where the
# operands live (register parameters, globals, register locals, literal
# constants, locals of known value) and where the value goes (recorded,
# stored to a signed char or an unsigned short, tested). Where a rewrite
# does not apply, the same expressions check that it stays away: the rows
# name the types beside the ones it is made for.
#
# cvalue.py says which values C gives a value for (no division by zero, no
# shift by the width, no floating value out of an integer type's range) and
# where long long, four bytes here and eight in the reference, gives the
# same words; check.py compares the recorded words with the reference
# compiler's, in the plain, -O, +debug and +debug -O builds.
#
#   rewrite.ROW      one row (ROWS below, by name)
#   rewrite.sample   every expression of every row at a few of its type
#                    pairs, for CI
#
# The rows, in the order the compiler applies them: the parser's while it
# builds a tree (parser/simplify.cpp, binop.cpp, expr.cpp, assign.cpp,
# convert.cpp, known.cpp), its last pass (constexpr.cpp), the code
# generator's (generator/tree.cpp, support.cpp, conds.cpp, handlers.cpp)
# and the optimizer's arithmetic on the instructions (optimizer/arith.cpp,
# extensions.cpp), which runs in the -O builds.
import re

import cvalue
import floats
import folds
import gen

INT = ['c', 'uc', 's', 'us', 'i', 'u', 'll', 'ull']
FLT = ['f', 'd']
ARITH = INT + FLT
WIDE = ['i', 'u', 'll', 'ull']
NARROW = ['c', 'uc', 's', 'us']

# where operands live and where the value goes: (place, context); the
# first of a row's list runs at every type pair, the others in turn
STD = [('param', 'value'), ('global', 'sc'), ('param', 'us'), ('global', 'test'), ('reg', 'value'),
       ('known', 'value'), ('global', 'value'), ('param', 'test'), ('reg', 'sc'), ('const', 'value')]
FOLD = [('const', 'value'), ('known', 'value'), ('constobj', 'value'), ('const', 'sc'), ('known', 'test'),
        ('param', 'value'), ('const', 'us'), ('known', 'sc'), ('constobj', 'test')]
# where every operand must be an object
OBJECTS = [('param', 'value'), ('global', 'sc'), ('reg', 'test'), ('global', 'value'), ('param', 'us')]


def row(name, where, rule, valid, exprs, types, combos=None, parts=1, plain=False, sample=None):
    """A row; parts: the number of programs it is run in (its expressions
    in turn), so that none records more words than the simulator's run
    prints; plain: expressions of pointers and arrays that cvalue.py does
    not read, an int for every operand value; sample: the operand types
    the sample takes where an expression has them (a fault found there)."""
    return {'name': name, 'where': where, 'rule': rule, 'valid': valid, 'exprs': exprs, 'types': types,
            'combos': combos or STD, 'parts': parts, 'plain': plain, 'sample': sample}


ROWS = [
    # ---- parser/simplify.cpp: operands that are not all constant
    row('complement', 'parser/simplify.cpp:rewritecomplements',
        'x & ~x and ~x & x are 0; x | ~x and ~x | x are -1 (all ones of x\'s promoted type)',
        'integers, every value', ['A & ~A', '~A & A', 'A | ~A', '~A | A'], {'A': INT + ['b9']}),
    row('demorgan', 'parser/simplify.cpp:rewritebefore', '~x & ~y is ~(x | y); ~x | ~y is ~(x & y)',
        'integers, every value', ['~A & ~B', '~A | ~B', '~A & ~B & 255'], {'A': INT, 'B': INT}),
    row('negsum', 'parser/simplify.cpp:rewritebefore', '-x + -y is -(x + y); -x - -y is -(x - y)',
        'both operands integers (floating: -1 + 1 is +0, -(1 + -1) is -0)', ['-A + -B', '-A - -B'],
        {'A': ARITH, 'B': ARITH}),
    row('negmul', 'parser/simplify.cpp:rewritebefore', '-x * -y is x * y; -x / -y is x / y',
        'product: both negations integers or both floating (an integer negated beside a floating operand '
        'wraps first: -0u, -1u, INT_MIN, and has no -0); quotient: both floating',
        ['-A * -B', '-A / -B', '(-A * -B) * 0.5'], {'A': ARITH, 'B': ARITH}, sample={'A': 'd', 'B': 'u'}),
    row('onebit', 'parser/simplify.cpp:rewritebefore', '1 - b is b ^ 1 for a one-bit field b',
        'one-bit fields (0 and 1)', ['1 - A', '1u - A', '1 - A + 7'], {'A': ['b1', 'b9', 'uc']}),
    row('factor', 'parser/simplify.cpp:factor',
        'a*b + a*c is a * (b + c) (each operand order, and -); (a&b) | (a&c) is a & (b | c), ^ likewise; '
        '(a|b) & (a|c) is a | (b & c)',
        'products and bitwise pairs of 32-bit integer types (wrap-around alike); not floating, not narrowed',
        ['A * B + A * C', 'B * A - C * A', '(A & B) | (A & C)', '(B & A) ^ (C & A)', '(A | B) & (A | C)',
         '(char)(A * B) + (char)(A * C)'], {'A': ARITH, 'B': ARITH, 'C': ['i', 'u', 'c', 'd']}, parts=6),
    row('shiftpair', 'parser/simplify.cpp:rewritebefore', '(a << k) op (b << k) is (a op b) << k for & | ^, and >>',
        'the same 32-bit integer type on both sides', ['(A << 3) & (B << 3)', '(A >> 3) | (B >> 3)',
                                                        '(A >> 31) ^ (B >> 31)', '(A << 8) | (B << 8)'],
        {'A': INT, 'B': INT}),
    row('commute', 'parser/simplify.cpp:rewriteafter', 'constants and leaves of + * & ^ | go to the right',
        'every type and value (the operations commute)', ['3 + A', '0.5f * A', '(A + B) * A', '255 & A', '7 ^ (A | B)'],
        {'A': ARITH, 'B': ARITH}),
    row('zeroleft', 'parser/simplify.cpp:rewriteafter', '0 / x and 0 % x are 0; 0 - x is -x',
        'integer results (a floating 0 / x is NaN for x 0 or NaN, 0 - x is +0 for x +0)',
        # (0.0 - A of an integer A is left out: the reference compiler
        # computes it as -(double)A, -0.0 where A is 0)
        ['0 / A', '0 % A', '0 - A', '0u - A', ('0.0 - A', {'A': FLT})], {'A': ARITH}),
    row('self', 'parser/simplify.cpp:rewriteafter',
        'x / x is 1; x % x, x ^ x, x - x are 0; x | x, x & x are x; x + x is x << 1 (x seen through a cast '
        'that keeps its value)',
        'integer results (floating: inf - inf and 0 / 0 are NaN)',
        ['A / A', 'A % A', 'A ^ A', 'A - A', 'A | A', 'A & A', 'A + A', '(int)A - A', '(unsigned)A ^ A',
         '(double)A - A'], {'A': ARITH + ['b9']}),
    row('kminusy', 'parser/simplify.cpp:rewriteafter', '(k - y) + c is (k + c) - y; (k - y) - c is (k - c) - y',
        'integer results (wrap-around alike)', ['(5 - A) + 3', '(5 - A) - 5', '(2147483647 - A) + 1', '(5.0 - A) + 3'],
        {'A': ARITH}),
    row('one', 'parser/simplify.cpp:rewriteafter', 'x / 1 and x * 1 are x; x % 1 is 0',
        'every type and value', ['A / 1', 'A * 1', 'A % 1', 'A * 1u', 'A / 1u'], {'A': ARITH}),
    row('minusone', 'parser/simplify.cpp:rewriteafter',
        'x / -1 is -x (signed result); x * -1 is -x; x ^ -1 is ~x; x | -1 is -1; x & -1 is x',
        'an integer result, or a signed constant beside a floating x (0xFFFFFFFFu beside it is 4294967295.0)',
        ['A / -1', 'A * -1', 'A ^ -1', 'A | -1', 'A & -1', 'A * 0xFFFFFFFFu', 'A / 0xFFFFFFFFu', 'A * (char)-1'],
        {'A': ARITH}),
    row('zero', 'parser/simplify.cpp:rewriteafter',
        'x - 0 is x; x + 0, x << 0, x >> 0, x ^ 0, x | 0 are x; x * 0 and x & 0 are 0',
        'x - 0 every type; the others integer results (floating -0.0 + 0 is +0, inf * 0 NaN)',
        ['A - 0', 'A + 0', 'A << 0', 'A >> 0', 'A ^ 0', 'A | 0', 'A * 0', 'A & 0', 'A + 0.0f', 'A - 0u'],
        {'A': ARITH}),
    row('pow2', 'parser/simplify.cpp:rewriteafter',
        'x / 2^k is x >> k and x % 2^k is x & (2^k - 1) where x or the result is unsigned (0 where x unsigned '
        'and k >= its width); x * 2^k is x << k',
        'integers: the division and remainder only where no negative value divides',
        ['A / 4', 'A / 4u', 'A / 256', 'A / 65536u', 'A % 8', 'A % 8u', 'A % 256u', 'A * 8', 'A * 0x80000000u',
         'A / 2.0'], {'A': ARITH + ['b9']}),
    row('bigshift', 'parser/simplify.cpp:rewriteafter',
        'x >> c of an unsigned x with c at least its width is 0', 'unsigned narrow x (promoted to int)',
        ['A >> 8', 'A >> 16', 'A >> 9', 'A << 24'], {'A': INT + ['b9']}),
    row('mask', 'parser/simplify.cpp:rewriteafter',
        'x | c and x & c where c covers every bit x can have: the constant, and x; x & (2^n - 1) of a wider '
        'field is a narrower field',
        'unsigned narrow x and fields (a signed char or short has bits above its width once promoted)',
        ['A | 0xFF', 'A & 0xFF', 'A | 0xFFFF', 'A & 0xFFFF', 'A & 0x1FF', 'A | 0x1FF', 'A & 3', 'A & 0x7F',
         '(X = B) & 0x3F', '(X += B) & 0xFF'],
        {'A': INT + ['b9', 'b32'], 'B': ['i', 'u']}),
    row('fieldnarrow', 'parser/simplify.cpp:rewriteafter',
        'a field read masked by 2^n - 1 below its width is read as a field of n bits at its place',
        'reads of the field only: the value of an assignment to it (a 32-bit field keeps the field\'s type) is '
        'the value stored',
        ['A & 255', 'A & 0x7F', '(X = -X) & 255', '(X = ~X) & 0xFFFF', '(X = B) & 0x7FFFFFFF', '(X = B) & 15',
         '(X += B) & 0xFF', '(X = B + 1) & 3'], {'A': ['b9', 'b31', 'b32'], 'B': ['i', 'u', 'c']},
        sample={'A': 'b32'}),
    row('muldiv', 'parser/simplify.cpp:reassociate', '(x * c1) / c2 is x * (c1 / c2) where c2 divides c1',
        'signed results where x * c1 cannot wrap around: x of a type whose range times c1 lies in int',
        ['(A * 4) / 2', '(A * 6) / 3', '(A * -4) / 2', '(A * 6) / 4', '(A * 65536) / 2'], {'A': INT},
        sample={'A': 'i'}),
    row('shiftshift', 'parser/simplify.cpp:reassociate',
        '(x << c1) << c2 and (x >> c1) >> c2 are one shift by c1 + c2 (0, or >> 31 of a signed x, from 32 on)',
        'integers', ['(A << 3) << 30', '(A >> 3) >> 30', '(A >> 20) >> 20', '(A << 20) << 20', '(A >> 1) >> 2'],
        {'A': INT}),
    row('addshift', 'parser/simplify.cpp:reassociate', '(x + c1) << c2 is (x << c2) + (c1 << c2)',
        'integers (wrap-around alike)', ['(A + 3) << 4', '(A - 3) << 30', '(A + 0x10000) << 16'], {'A': INT}),
    row('addadd', 'parser/simplify.cpp:reassociate', '(x + c1) + c2 and the - forms: the constants combine',
        'integer results of one type', ['(A + 3) + 5', '(A - 3) + 2', '(A + 2147483647) + 2', '(A - 5) - 3',
                                        '(A + 3u) - 5', '(A + 0.5f) + 1'], {'A': ARITH}),
    row('mulmul', 'parser/simplify.cpp:reassociate', '(x * c1) * c2 is x * (c1 * c2)',
        'integer results (floating: rounding at each step)', ['(A * 3) * 5', '(A * 65536) * 65536', '(A * 3.0f) * 5'],
        {'A': ARITH}),
    row('divdiv', 'parser/simplify.cpp:reassociate', '(x / c1) / c2 is x / (c1 * c2) where the product fits',
        'integers (truncating division)', ['(A / 3) / 5', '(A / 65536) / 65536', '(A / -2) / 3', '(A / 3u) / 5'],
        {'A': ARITH}),
    row('addmul', 'parser/simplify.cpp:reassociate', '(x + c1) * c2 is (x * c2) + (c1 * c2) for c2 >= 1',
        'integer results', ['(A + 3) * 5', '(A - 7) * 3', '(A + 1) * 65536'], {'A': ARITH}),
    row('shiftmask', 'parser/simplify.cpp:reassociate',
        '(x >> c1) & c2: 0 where c2 has no bit that the shift leaves (x unsigned); a logical shift of x where '
        'c2 keeps only those bits, without the & where c2 is all of them',
        'integers and fields', ['(A >> 4) & 0x0FFFFFFF', '(A >> 28) & 15', '(A >> 4) & 0xF0000000',
                                '(A >> 3) & 31', '(A >> 3) & 0x100', '(A >> 1) & 0x7F'], {'A': INT + ['b9']}),
    row('kminus', 'parser/simplify.cpp:reassociate',
        'k1 - (y + k2) is (k1 - k2) - y; k1 - (k2 - y) is y + (k1 - k2); k1 - (y - k2) is (k1 + k2) - y',
        'integer results', ['5 - (A + 2)', '5 - (2 - A)', '5 - (A - 2)', '5 - (A + 5)', '5u - (A - 2)'],
        {'A': ARITH}),
    row('constout', 'parser/simplify.cpp:reassociate', '(x + k) + y is (x + y) + k',
        'integer results', ['(A + 3) + B', '(A + 2147483647) + B', '(A + 3u) + B'], {'A': ARITH, 'B': ARITH}),
    # ---- parser/binop.cpp: constants and comparisons
    row('foldint', 'parser/binop.cpp:foldint',
        'operations of integer constants computed in the result type (a shift count as unsigned char)',
        'integers, but for C\'s undefined divisions and shifts',
        ['A + B', 'A - B', 'A * B', 'A / B', 'A % B', 'A << (B & 31)', 'A >> (B & 15)', 'A & B', 'A | B', 'A ^ B'],
        {'A': INT, 'B': INT}, FOLD, parts=10),
    row('foldfloat', 'parser/binop.cpp:arithmetic',
        'operations with a floating constant: each converted to the operation\'s type first (single precision '
        'where that is float), the result rounded to it',
        'every type and value (IEEE: infinities and NaNs folded as they compute)',
        ['A + B', 'A - B', 'A * B', 'A / B'], {'A': ARITH, 'B': FLT}, FOLD),
    row('foldcond', 'parser/binop.cpp:arithmetic', '(c ? k1 : k2) op k is c ? k1 op k : k2 op k',
        'integer constants', ['(A ? 200 : -3) + 100', '(A ? 7 : 9) / 2', '(A ? 1u : 2u) - 3', '(A ? 3 : 5) * 0.5'],
        {'A': ARITH}),
    row('compare', 'parser/binop.cpp:compare',
        'comparisons of constants decided; a constant on the left mirrored; a floating 0.0 compared as int 0; '
        'x >= 1 is x > 0; x < 1 is x == 0 (x unsigned); x <= -1 is x < 0 (x signed); equality as a value '
        '(generator/conds.cpp: cntlzw of the difference)',
        'every type and value (NaN compares unequal and unordered)',
        ['A < B', 'A <= B', 'A == B', 'A != B', 'A > B', 'A >= B'], {'A': ARITH, 'B': ARITH},
        [('param', 'value'), ('const', 'value'), ('known', 'test'), ('global', 'test'), ('param', 'sc'),
         ('reg', 'value')], parts=6),
    row('compareconst', 'parser/binop.cpp:compare', 'comparisons with 0, 0.0, -0.0, 1 and -1 rewritten',
        'x >= 1 and x < 1 of integers; x <= -1 of signed promoted x', [
            'A < 0.0', 'A == -0.0f', 'A >= 1', 'A < 1', 'A <= -1', 'A > -1', 'A < 1u', '1 > A', '0 == A',
            'A < (signed char)-1', 'A != (short)-1', 'A == (unsigned char)255', '(char)-128 >= A'],
        {'A': ARITH}),
    row('range', 'parser/binop.cpp:rangedecision',
        'a comparison with a constant that every value of x\'s type falls on one side of is decided',
        'in the common type of both sides (a signed x beside an unsigned constant wraps around)',
        ['A < 256', 'A > 127', 'A <= 255', 'A >= -128', 'A == 300', 'A != -1', 'A < 0', 'A >= 0u', 'A < 65536',
         'A > -32769', 'A == 255', 'A < 0x80000000u', 'A > 0xFFFFFFFFu', 'A >= -1'], {'A': ARITH + ['b9']}),
    row('comparecompare', 'parser/binop.cpp:compare', 'a comparison compared with 0 or 1 is itself or its negation',
        'every type (a floating comparison negated stays unordered)',
        ['(A < B) < 1', '(A < B) == 0', '(A == B) >= 1', '(A != B) > 0', '(A <= B) != 1', '(A > B) <= 0'],
        {'A': ARITH, 'B': ARITH}, parts=2),
    row('fieldcompare', 'parser/binop.cpp:compare', 'a one-bit field compared with 1 is compared with 0',
        'one-bit fields', ['A < 1', 'A >= 1', 'A > 1', 'A <= 1', 'A == 1', 'A != 1'], {'A': ['b1', 'b9']}),
    row('fieldops', 'parser/binop.cpp:fieldtoint and assign.cpp:fieldvalue',
        'a field narrower than its int unit is converted to int in the tree where the signedness of a division, '
        'remainder or comparison counts; an assignment to a field has the field\'s value',
        'fields of every width below 32', ['A - B < 0', 'A / B', 'A % B', 'A < B', '(A - 300) / 7', '(A - 300) >> 1',
                                           '(X = B) + 1', '(X += B) - 1000'], {'A': ['b9', 'b1'], 'B': ARITH}),
    row('selfcompare', 'parser/binop.cpp:compare', 'x == x and the like decided', 'integers (not NaN)',
        ['A == A', 'A != A', 'A <= A', 'A < A', 'A >= A'], {'A': ARITH}),
    row('condcompare', 'parser/binop.cpp:compare', '(c ? k1 : k2) == k decided, or c, or !c',
        'integer constants', ['(A ? 3 : 4) == 3', '(A ? 5 : 5) != 5', '(A ? 3 : 4) != 4'], {'A': ARITH}),
    row('logical', 'parser/binop.cpp:logical',
        'two comparisons of the same operands joined by && (any type) or || (not floating) become one, or a '
        'constant; && and || with a constant operand',
        '&& every type; || integers (a NaN is neither < nor >=)',
        ['A < B && A > B', 'A < B && A <= B', 'A >= B && A <= B', 'A != B && A < B', 'A < B || A == B',
         'A < B || A >= B', 'A == B || A != B', 'A <= B || A >= B', 'A && 0', 'A || 1', 'A && A'],
        {'A': ARITH, 'B': ARITH}, parts=3),
    row('condconst', 'parser/binop.cpp:condop', 'c ? x : y with a constant c is x or y in the common type',
        'every type and value', ['1 ? A : B', '0 ? A : B', '(1 ? A : B) / 2'], {'A': ARITH, 'B': ARITH}),
    row('pointer', 'parser/binop.cpp:scale, foldaddress, pointerop and simplify.cpp:rewriteafter',
        'a constant index (or the constant part of one, scaled) joins the address; (T)&a + c joins the address; '
        'p - p of one object is a constant', 'indexes within the object',
        ['GA[(A & 3) + 1]', 'GA[((A & 3) + 1) * 1]', '*(GA + 2 + (A & 1))', '&GA[(A & 3) + 2] - &GA[1]',
         '(GA + (A & 3)) - GA', '*(int *)((unsigned)&GA[1] + 4) + (A & 1)', 'GA[(unsigned char)A & 3]',
         '((signed char *)GA)[(A & 7) + 3]', 'GA[(A & 3) - 1 + 2]', '*(int *)((unsigned)GA + 8 + (A & 4))'],
        {'A': INT}, OBJECTS, plain=True),
    row('chainzero', 'parser/binop.cpp:chainedzero', 'x = (y = 0) is (y = 0, x = 0)', 'every type',
        ['X = B = 0', '(X = B = 0) + 1'], {'A': ARITH, 'B': ARITH}, OBJECTS, plain=True),
    row('test', 'parser/constexpr.cpp:testexpr',
        'c ? 1 : 0 is c, c ? 0 : 1 is !c; a & b of two comparisons is a && b; ((x & m) >> k) == 0 or 1 is a test '
        'of x & m', 'integers (the shift\'s sign where m has the top bit)',
        ['(A < B) & (B < 7)', '((A & 0x30) >> 4) == 1', '((A & 16) >> 4) == 0', '((A & 0x80000000) >> 31) == 1',
         '((A & 0x80000000u) >> 31) != 1', 'A < B ? 1 : 0', 'A < B ? 0 : 1'], {'A': INT, 'B': ARITH},
        [('param', 'test'), ('global', 'value'), ('reg', 'test'), ('known', 'test')]),
    # ---- parser/expr.cpp: unary operators
    row('unary', 'parser/expr.cpp:unaryop',
        '-(-x) is x, ~~x is x (converted to the promoted type); -(a - b) is b - a; -k and ~k folded; !(a < b) '
        'is a >= b (floating: !(a < b) kept as a test)',
        '-(a - b) integers; the rest every type', ['-(-A)', '~~A', '-(A - B)', '-(-A + B)', '!(A < B)',
                                                  '!(A >= B)', '!!A', '!(A && B)', '-A'],
        {'A': ARITH, 'B': ARITH}, parts=2),
    # ---- parser/assign.cpp: assignments
    row('compound', 'parser/assign.cpp:assignbody',
        'x = x op y is x op= y (also x = y op x for the commutative ones) where the compound form computes '
        'what C computes in the common type',
        'every type: division, remainder and >> of a narrow signed x only where the signedness holds; '
        'floating only in x\'s own type',
        ['X = X + B', 'X = X - B', 'X = X * B', 'X = X / B', 'X = X % B', 'X = X << (B & 7)', 'X = X >> (B & 7)',
         'X = B & X', 'X = B | X', 'X = B ^ X', 'X = B * X'], {'A': ARITH, 'B': ARITH}, parts=3),
    row('compoundwiden', 'parser/assign.cpp:widencompound',
        'x op= y whose own form computes in another type than C\'s becomes x = x op y',
        'every type', ['X /= B', 'X %= B', 'X >>= (B & 7)', 'X *= B', 'X -= B', 'X += B'],
        {'A': ARITH + ['b9'], 'B': ARITH}, parts=2),
    row('assignself', 'parser/assign.cpp:arithmetictarget',
        'x -= x, x ^= x, x %= x are 0; x /= x is 1; x += x is x <<= 1; x |= x, x &= x, x = x are x',
        'integers (floating x -= x is NaN for infinities)',
        ['X -= X', 'X ^= X', 'X %= X', 'X /= X', 'X += X', 'X |= X', 'X &= X', 'X = X'], {'A': ARITH + ['b9']}),
    row('assignconst', 'parser/assign.cpp:arithmetictarget',
        'x += 0, x |= 0 ... are x; x *= 0, x &= 0 store 0; x *= 1, x /= 1 are x; x %= 1 stores 0; x *= -1, '
        'x /= -1 (signed) store -x; x ^= -1 is x; x |= -1 stores -1; x *= 2^k is x <<= k; x /= 2^k is x >>= k '
        'and x %= 2^k is x &= 2^k - 1 (unsigned)',
        'integer targets', ['X += 0', 'X *= 0', 'X /= 1', 'X %= 1', 'X *= -1', 'X /= -1', 'X ^= -1', 'X |= -1',
                            'X &= 0', 'X *= 8', 'X /= 8', 'X %= 8', 'X /= 8u', 'X %= 8u', 'X <<= 0', 'X -= 0.0'],
        {'A': ARITH + ['b9']}),
    row('fieldmask', 'parser/assign.cpp:dropfieldmask',
        'f = y & c, where c holds every bit of the field, stores y', 'fields, every value',
        ['X = B & 0x1FF', 'X = B & 0xFFFF', 'X = (unsigned char)(B & 0x3FF)', 'X = B & 0xFF'],
        {'A': ['b9', 'b1'], 'B': INT}),
    # ---- parser/convert.cpp and constexpr.cpp: conversions and casts
    row('castconst', 'parser/convert.cpp:castexpr',
        'a cast of a constant is a constant of the new type (an integer narrowed, a floating value truncated '
        'toward zero or rounded to float)', 'every value the new type holds',
        ['(char)A', '(unsigned char)A', '(short)A', '(unsigned short)A', '(int)A', '(unsigned)A', '(float)A',
         '(double)A', '(long long)A'], {'A': ARITH}, FOLD),
    row('castnarrow', 'parser/convert.cpp:castinteger',
        'a narrowing cast of an operation computes it in the narrow type ((char)(a + b)); not of a division, '
        'remainder, >>, nor a floating operand',
        'integers (the low bits of + - * & | ^ << do not depend on the type)',
        ['(char)(A + B)', '(unsigned char)(A * B)', '(short)(A - B)', '(unsigned short)(A << 3)', '(char)(A & B)',
         '(signed char)(A / B)', '(char)(-A)', '(short)(A >> 4)', '(char)(A * B) * 0.5f'],
        {'A': ARITH, 'B': INT}),
    row('castmask', 'parser/convert.cpp:castinteger',
        '(unsigned char)(x & k) masks k to its low byte, and is 0 where that is 0', 'integers',
        ['(unsigned char)(A & 0x1FF)', '(unsigned char)(A & 0x300)', '(unsigned char)(A & 0x80)'], {'A': INT}),
    row('castcast', 'parser/convert.cpp:castexpr and constexpr.cpp:castdone',
        'a cast of a cast: the inner operand takes the type where the class is the same', 'every value each type holds',
        ['(int)(unsigned char)A', '(double)(float)A', '(float)(double)A', '(int)(short)A', '(unsigned)(char)A',
         '(char)(unsigned short)A', '(short)(unsigned)A', '(unsigned char)(char)A', '(int)(float)A'],
        {'A': ARITH}),
    row('narrowread', 'parser/constexpr.cpp:narrowshift',
        '(char)(x >> 24), (char)(x >> 8), (short)(x >> 16) ... of a word in memory read as the byte or halfword '
        'that holds the result (big-endian); x >> 8 of a short as its first byte',
        'integers in memory (not register variables)',
        ['(char)(A >> 24)', '(char)(A >> 8)', '(unsigned char)(A >> 16)', '(short)(A >> 16)', '(short)(A >> 20)',
         '(char)(A << 8)', '(signed char)(A >> 8)', '(unsigned short)(A >> 8)'], {'A': INT},
        [('global', 'value'), ('global', 'sc'), ('param', 'value'), ('global', 'us'), ('known', 'value')]),
    row('castshift', 'parser/constexpr.cpp:visit',
        'a cast to the shift\'s own type over a leaf of the same signedness is dropped', 'integers',
        ['(int)A << 3', '(int)A >> 3', '(unsigned)A >> 3', '(long long)A >> 1'], {'A': INT}),
    # ---- generator/tree.cpp, support.cpp, conds.cpp, handlers.cpp
    row('gcast', 'generator/tree.cpp:foldcast',
        'a cast between types of one class (int and unsigned, pointers) disappears, not over >>, / or %; a '
        'constant takes the value it has in the new type',
        'integers', ['(unsigned)(A / B) >> 1', '(int)(A >> 2) / 3', '(unsigned)(A % B) % 7', '(int)(unsigned)A / 2',
                     '(unsigned)(A - B) < 5', '(int)(A + B) >> 1'], {'A': INT, 'B': INT}),
    row('gadd', 'generator/tree.cpp:foldadd',
        'a + (b + c) is (a + b) + c for integers of one class; constants move outward; leaves go right',
        'integers (a floating sum keeps its grouping)',
        ['A + (B + C)', '(A + 5) + (B + 7)', 'A + (B + 3)', 'C + (A + B)', '(A + B) + (C + 1)'],
        {'A': ARITH, 'B': ARITH, 'C': ['i', 'uc', 'u', 'f', 'd']}, parts=5),
    row('gregassign', 'generator/tree.cpp:foldregassign',
        'r = r op y is r op= y, r = a op y is r = a, r op= y, r = -r and r = ~r in place, for a register '
        'variable r', 'the classes of r and the operation agree; / % >> the signedness too',
        ['X = X - B', 'X = B - X', 'X = (B + 1) * X', 'X = X / B', 'X = (B + 2) / X', 'X = X >> (B & 7)',
         'X = -X', 'X = ~X', 'X = (B - 1) % X', 'X = X * 0.5f'], {'A': ARITH, 'B': ARITH},
        [('reg', 'value'), ('reg', 'sc'), ('reg', 'test'), ('reg', 'us')], parts=2),
    row('gnarrowbytes', 'generator/support.cpp:narrowbytes',
        'below an assignment to a byte (or a narrowing cast to one), a signed char read where only the low '
        'byte of the result matters (+ - * & | ^ <<, ?: and comma) is read as unsigned char',
        'integer operations only: not below a floating one (d * c: every bit of c counts)',
        ['A * B', 'A + B', 'B - A', 'A << (B & 7)', '(char)(A * B)', '(signed char)A * B', 'A ? B : A * B',
         '(A, B * A)', '-(A * B)', '(A | B) * 0.5f'], {'A': ['c', 'uc', 's', 'i', 'f', 'd'], 'B': ARITH},
        [('global', 'sc'), ('param', 'sc'), ('global', 'value'), ('reg', 'sc'), ('global', 'us')],
        sample={'A': 'c', 'B': 'd'}),
    row('gconst', 'generator/handlers.cpp:fieldop, narrowconst and loadconst',
        'a constant operand of a char or short operation taken in the operand\'s width (sign-extended for the '
        'signed ones), the result extended to the node\'s type',
        'integers', ['A & 0x80', 'A | 0x80', 'A ^ 0x80', 'A ^ 0xFF80', 'A | 0x8000', 'A & 0x7FFF', 'A ^ -1',
                     'A & 0xFFFFFF80'], {'A': INT + ['b9']}),
    row('gcse', 'generator/cse.cpp:genbind',
        'a subexpression written twice in one statement is computed once, into a register that holds it until '
        'its last reader; an operator whose left operand is that last reader computes in its register',
        'every value; the operator converts its left operand first where the types differ (float to double, '
        'char to int): the register is the value\'s until every other reader has read it',
        ['(float)A - (float)A / B', '(float)A + ((float)A + B)', '(int)A - (int)A / B', '(char)A + (char)A * B',
         '(short)A * ((short)A - B)', '(A + 1) - (A + 1) / B', '(double)A - (double)A * B',
         '(unsigned char)A - ((unsigned char)A + B)'], {'A': ARITH, 'B': ARITH},
        [('global', 'sc'), ('param', 'us'), ('reg', 'sc'), ('param', 'value'), ('global', 'value'),
         ('reg', 'test'), ('known', 'value')], parts=4,
        sample={'A': 'd', 'B': 'd'}),
    # ---- optimizer/: the -O builds' rewrites of instructions
    row('oadd', 'optimizer/arith.cpp:addchain, adddisp, addlater',
        'additions of constants in one register combined, folded into an address or a displacement',
        'every value (32-bit wrap-around)', ['(A + 4) - (B + 8)', 'A + 100000 + B', '(A - 32768) + (B + 32767)',
                                             '(X += 4, X += 8)', '(X = X + 4, X + 8) + B'],
        {'A': INT, 'B': INT}),
    row('ologic', 'optimizer/arith.cpp:logicimm, andconstants, bitsets, onebit',
        'and, or, xor of constants combined; single bits set, cleared and tested with bseti, bclri, btsti',
        'every value', ['(A & 0xF0) & 0x3C', '(A | 0x100) | 3', '(A ^ 5) ^ 3', 'A | 0x40 | 1', 'A & ~0x10',
                        '(A & 8) != 0', '(A & 0x10000) == 0', '(A | 0x10000) | 0x20000', '(A & 0x7F0F1) & 0x3FFF3',
                        '(A & 0x7F0F1) & -0x3FFF3', '(X |= 0x40, X ^= 0x100, X |= 2)'], {'A': INT}),
    row('ofield', 'optimizer/arith.cpp:insertagain', 'an insertion into a field that the next one overwrites goes',
        'every value', ['(X = B, X = B + 1)', '(X = B, X = 3)', '(X = B ^ 5, X = X + B)'], {'A': ['b9', 'b1'], 'B': INT}),
    row('onot', 'optimizer/arith.cpp:notfold', 'not followed by and or or is andc or orc; and or or then not is '
        'nand or nor', 'every value', ['A & ~B', 'A | ~B', '~(A & B)', '~(A | B)', '~A & B & 0xFF'],
        {'A': INT, 'B': INT}),
    row('oshift', 'optimizer/arith.cpp:shiftfield and extensions.cpp',
        'a zero extension and a shift are one rlwinm or extrwi; extensions the value already has are dropped',
        'every value', ['(unsigned char)A << 2', '(unsigned char)(A >> 3)', '(unsigned short)A & 0xFF',
                        '((unsigned char)A) >> 2', '(A & 0xFF) << 4', '(signed char)A + 1', '(short)A * 3',
                        '(unsigned char)((A >> 4) & 0xF)', '(A >> 3) & 1'], {'A': INT}),
]
BYNAME = {r['name']: r for r in ROWS}

# the operand values of each type: the special ones that tell a rewrite
# from the written expression, and the type's extremes
IMIN = -2147483648
VALUES = {
    'c': [0, -1, -128, 1, 7, 127],
    'uc': [0, 255, 1, 7, 128],
    's': [0, -1, -128, 255, 1, 7, -32768],
    'us': [0, 255, 1, 7, 65535],
    'i': [0, -1, IMIN, -128, 255, 1, 7, 2147483647, 1073741824],
    'u': [0, 4294967295, 2147483648, 255, 1, 7, 1073741824],
    'f': [0.0, -0.0, cvalue.NAN, cvalue.INF, -cvalue.INF, -2147483648.0, -1.0, 4294967296.0, -128.0, 255.0, 1.0,
          7.0, 0.5],
    'd': [0.0, -0.0, cvalue.NAN, cvalue.INF, -cvalue.INF, -2147483648.0, -1.0, 4294967295.0, -128.0, 255.0, 1.0,
          7.0, 0.5],
    'b1': [0, 1],
    'b9': [0, 1, 255, 256, 511, 7],
    'b31': [0, 1, 255, 0x7FFFFFFF, 0x40000000],
    'b32': [0, 1, 255, 0xFFFFFFFF, 0x80000000, 0xFFFFFF80],
}
VALUES['ll'] = VALUES['i']
VALUES['ull'] = VALUES['u']
# the third operand's values: a few, in turn
THIRD = 3

CNAME = {'c': 'signed char', 'uc': 'unsigned char', 's': 'short', 'us': 'unsigned short', 'i': 'int',
         'u': 'unsigned', 'll': 'long long', 'ull': 'unsigned long long', 'f': 'float', 'd': 'double',
         'b1': 'unsigned', 'b9': 'unsigned', 'b31': 'unsigned', 'b32': 'unsigned'}
OPERAND = re.compile(r'\b([ABCX])\b')


def isfield(t):
    return t.startswith('b')


def literal(t, v):
    """C text of v as a value of type t ('@text' where it is made at run
    time: infinities and NaNs)."""
    if t in FLT:
        return folds.literal(t, v)
    if v == IMIN:
        return '(-2147483647 - 1)'
    if v < 0:
        return '(%d)' % v
    return '%du' % v if v > 2147483647 or t in ('u', 'ull') else '%d' % v


def constant(t, v):
    """A literal that may stand where a constant does."""
    return folds.constlit(t, v) if t in FLT else literal(t, v)


class RewriteProgram(folds.FoldProgram):
    source = 'tests/exprshape/rewrites.py'

    def typename(self, t):
        return 'unsigned' if isfield(t) else CNAME[t]

    def valuetext(self, t, v):
        return literal(t, v)

    def __init__(self, name):
        super().__init__(name)
        self.globals = ['signed char gsc; unsigned short gus;', 'int GA[8] = {10, 20, 30, 40, 50, 60, 70, 80};']

    def add(self, r, expr, types, tuples, place, context):
        """One function: expr with operands of types (letter -> type) at
        place, its value going to context, run with each of tuples (the
        ones C gives a value for)."""
        assign = 'X' in OPERAND.findall(expr)
        if r['plain']:
            # an int, or X's type, for every value
            rt = 'i' if not assign or isfield(types['A']) else types['A']
            kept, words = list(tuples), [[0] * (2 if rt == 'd' and context == 'value' else 1)] * len(tuples)
        else:
            tree = cvalue.Parser(expr).parse()
            kept, words = [], []
            for tup in tuples:
                w = cvalue.record(tree, types, tup, context)
                if w is not None:
                    kept.append(tup)
                    words.append(w)
            rt = cvalue.resulttype(tree, types)
        if not kept:
            return
        k = len(self.funcs)
        letters = sorted(types)
        # (check.py reads a case's description up to the first ' | ')
        desc = '%s %s [%s] %s %s' % (r['name'], expr.replace(' | ', '|'), ' '.join('%s %s' % (x, CNAME[types[x]] if not isfield(
            types[x]) else 'field:%s' % types[x][1:]) for x in letters), place, context)

        def stmt(text):
            if context == 'value':
                return floats.put(rt, text)[0]
            if context == 'sc':
                return 'gsc = %s; put((unsigned)(int)gsc);' % text
            if context == 'us':
                return 'gus = %s; put((unsigned)gus);' % text
            return 'if (%s) put(1u); else put(0u);' % text

        def operandtext(x, t, prefix):
            """Declarations and the operand's text for a run-time operand (a
            field is a member of a global structure, wherever the others
            are)."""
            name = '%s%d%s' % (prefix, k, x)
            if isfield(t):
                self.globals.append('struct { unsigned pad : 5; unsigned f : %s; } %s;' % (t[1:], name))
                return [], ['%s.f = p%s;' % (name, x)], name + '.f'
            if place == 'global':
                self.globals.append('%s %s;' % (CNAME[t], name))
                return [], ['%s = p%s;' % (name, x)], name
            if place == 'reg':
                return ['register %s %s = p%s;' % (CNAME[t], name, x)], [], name
            return [], [], 'p%s' % x

        if place in ('const', 'known', 'constobj'):
            # one statement per operand value, with no block of its own (a
            # debug unit gives every block labels): the known locals are
            # assigned before it
            body, decls = [], []
            for x in letters:
                t = types[x]
                if isfield(t):
                    self.globals.append('struct { unsigned pad : 5; unsigned f : %s; } gk%d%s;' % (t[1:], k, x))
                elif place == 'known' or (assign and x == 'A'):
                    decls.append('%s k%s;' % (CNAME[t], x))
            for ti, tup in enumerate(kept):
                sets, texts = [], {}
                for x in letters:
                    t = types[x]
                    # a field is a member of a structure, a constant has no field type
                    if isfield(t):
                        sets.append('gk%d%s.f = %s;' % (k, x, constant(t, tup[x])))
                        texts[x] = 'gk%d%s.f' % (k, x)
                    elif place == 'known' or (assign and x == 'A'):
                        sets.append('k%s = %s;' % (x, constant(t, tup[x])))
                        texts[x] = 'k%s' % x
                    elif place == 'constobj':
                        # a const object of the file, whose uses the parser
                        # replaces by its value
                        name = 'c%d_%d%s' % (k, ti, x)
                        self.globals.append('static const %s %s = %s;' % (CNAME[t], name, constant(t, tup[x])))
                        texts[x] = name
                    else:
                        texts[x] = constant(t, tup[x])
                if assign:
                    texts['X'] = texts['A']
                e = OPERAND.sub(lambda m: texts[m.group(1)], expr)
                body.append(' '.join(sets + [stmt(e)]))
            self.funcs.append('static void r%d(void)\n{\n    %s\n}' % (k, '\n    '.join([' '.join(decls)] + body)))
            self.runners.append('    r%d();' % k)
        else:
            params, decls, sets, texts, args = [], [], [], {}, []
            for x in letters:
                t = types[x]
                params.append('%s p%s' % ('unsigned' if isfield(t) else CNAME[t], x))
                args.append('%s[y]' % self.table(t, [tup[x] for tup in kept]))
                if assign and x == 'A':
                    # X holds A's value: where the operands live
                    d, s, text = operandtext('X', t, {'global': 'g', 'reg': 'r'}.get(place, 'l'))
                    if place == 'param' and not isfield(t):
                        d, text = ['%s l%dX = pA;' % (CNAME[t], k)], 'l%dX' % k
                    d = [x.replace('pX', 'pA') for x in d]
                    s = [x.replace('pX', 'pA') for x in s]
                    decls += d
                    sets += s
                    texts['X'] = text
                    continue
                d, s, text = operandtext(x, t, {'global': 'g', 'reg': 'r'}.get(place, 'p'))
                decls += d
                sets += s
                texts[x] = text
            e = OPERAND.sub(lambda m: texts[m.group(1)], expr)
            self.funcs.append('static void r%d(%s)\n{\n    %s\n}' % (k, ', '.join(params), ' '.join(
                decls + sets + [stmt(e)])))
            self.runners.append('    for (y = 0; y < %d; y++) r%d(%s);' % (len(kept), k, ', '.join(args)))
        count = sum(len(w) for w in words)
        self.cases.append((self.nwords, count, desc, self.funcs[-1].replace('\n', ' ')))
        for tup, w in zip(kept, words):
            label = '%s with %s' % (desc, ', '.join('%s = %s' % (x, literal(types[x], tup[x]).lstrip('@'))
                                                     for x in letters))
            self.labels.extend([label] * len(w))
        self.nwords += count


def typetuples(r, expr, own):
    """The operand types of expr: every pair of A's and B's types (a
    third operand's in turn), and for an assignment X of A's; own: the
    expression's own types, where it has them."""
    letters = sorted(set(OPERAND.findall(expr)) - {'X'} | ({'A'} if 'X' in expr else set()))
    types = dict(r['types'], **own)
    out = [{}]
    for x in letters:
        if x == 'C':
            out = [dict(t, C=gen.rotate(types['C'], j)) for j, t in enumerate(out)]
            continue
        out = [dict(t, **{x: v}) for t in out for v in types[x]]
    if r['plain']:
        return out
    return [t for t in out if cvalue.resulttype(cvalue.Parser(expr).parse(), t) is not None]


def valuetuples(types, j):
    out = [{}]
    for x in sorted(types):
        vals = VALUES[types[x]]
        if x == 'C':
            vals = [gen.rotate(vals, j + m) for m in range(THIRD)]
        out = [dict(t, **{x: v}) for t in out for v in vals]
    return out


def addrow(p, r, sample, k, part=None):
    """The functions of row r: each expression at every type tuple in the
    row's first place and context, and in one of the others in turn; for
    the sample at one type tuple and in one place and context, each in
    turn (k counts the sample's expressions)."""
    j = 0
    combos = r['combos']
    for ei, item in enumerate(r['exprs']):
        if part is not None and ei % r['parts'] != part:
            continue
        expr, own = item if isinstance(item, tuple) else (item, {})
        tuples = typetuples(r, expr, own)
        for ti, types in enumerate(tuples):
            if sample:
                chosen = [t for t in tuples if r['sample'] and all(t.get(x) == v for x, v in r['sample'].items())]
                if types != (chosen[0] if chosen else tuples[(k * 7) % len(tuples)]):
                    continue
                # (where the fault was found: in the row's first place and context)
                todo = [combos[0] if chosen else gen.rotate(combos, k)]
            else:
                todo = [combos[0]] + ([combos[1 + (ti + ei) % (len(combos) - 1)]] if len(combos) > 1 else [])
            for place, context in todo:
                p.add(r, expr, types, valuetuples(types, j), place, context)
                j += 1
        k += 1
    return k


def tables():
    """ROW, or ROW.N for the N-th program of a row run in parts; sample."""
    names = []
    for r in ROWS:
        names += [r['name']] if r['parts'] == 1 else ['%s.%d' % (r['name'], k) for k in range(1, r['parts'] + 1)]
    return names + ['sample']


def generate(which):
    p = RewriteProgram('rewrite.' + which)
    name, _, part = which.partition('.')
    k = 0
    for r in ROWS:
        if which == 'sample':
            k = addrow(p, r, True, k)
        elif name == r['name']:
            addrow(p, r, False, 0, int(part or 1) - 1)
    return p
