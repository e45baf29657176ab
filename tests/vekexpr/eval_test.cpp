// The eval command over constants, registers, debugger variables and the
// fixture's globals: operators, letters, failures and their messages.
#include <algorithm>

#include "fixture.h"

namespace {

using Eval = ExprFixture;

TEST_F(Eval, ConstantsAndOperators) {
    // Worked values: 'ab' is 97*256+98 = 24930; -8>>1 shifts arithmetically to -4; 1<<33 gives 2,
    // as a shift count of 1 would; 010 is octal 8.
    EXPECT_EQ(run("x 1+2*3, 8/2/2, 010, 0x1fL, 'ab', -8>>1, 1<<33, 1.5&&0"),
              "    1+2*3 = 7\n    8/2/2 = 2\n    010 = 8\n    0x1fL = 31\n    'ab' = 24930\n"
              "    -8>>1 = -4\n    1<<33 = 2\n    1.5&&0 = 0\n");
    // The echoed text loses the spaces around the expression but keeps the inner ones, and a
    // floating result always shows a fraction, as in 1000.0.
    EXPECT_EQ(run("x   1 + 2  , 0xFFFFFFFF, 1e3, 1.5 * 2"), "    1 + 2 = 3\n    0xFFFFFFFF = 4294967295\n    1e3 = 1000.0\n"
                                                           "    1.5 * 2 = 3.0\n");
    // a constant that int cannot hold is unsigned, as the compiled code has
    // it (it was an int: 3000000000 / 2 was negative)
    EXPECT_EQ(run("x 3000000000 / 2, 0x80000000 > 0, -1 < 0xFFFFFFFF, 2147483647 + 1, '\\377' < 0"),
              "    3000000000 / 2 = 1500000000\n    0x80000000 > 0 = 1\n    -1 < 0xFFFFFFFF = 0\n"
              "    2147483647 + 1 = -2147483648\n    '\\377' < 0 = 1\n");
    // a number is read whole, however long; a character as C escapes it
    EXPECT_EQ(run("x 0b00000000000000000000000000110111, 00000000000000000000017, '\\n', '\\'', '\\\\', '\\351'"),
              "    0b00000000000000000000000000110111 = 55\n    00000000000000000000017 = 15\n    '\\n' = 10\n"
              "    '\\'' = 39\n    '\\\\' = 92\n    '\\351' = -23\n");
}

// Each failure prints the message and the expression and ends the list.
INSTANTIATE_TEST_SUITE_P(
    Failures, Lines,
    ::testing::Values(LineCase{"x 7/0, 1", "#error: zero divide: 7/0, 1\n"},
                      LineCase{"x 1, 7%0", "    1 = 1\n#error: zero divide: 7%0\n"},
                      LineCase{"x 7 % 2.0", "#error: illegal operator: 7 % 2.0\n"},
                      LineCase{"x (const int)gi", "#error: syntax error: (const int)gi\n"},
                      LineCase{"x 1.5e", "#error: syntax error: 1.5e\n"},
                      LineCase{"x 2E+", "#error: syntax error: 2E+\n"},
                      LineCase{"x 2e -3", "#error: syntax error: 2e -3\n"},
                      LineCase{"x gi = u = l", "#error: expression not updatable: gi = u = l\n"},
                      LineCase{"x $foo", "#error: variable can't be accessed: $foo\n"},
                      LineCase{"x pt.q", "#error: unknown field: pt.q\n"},
                      LineCase{"x gi.x", "#error: illegal type: gi.x\n"},
                      LineCase{"x 'ab", "#error: syntax error: 'ab\n"},
                      LineCase{"x 12ab", "#error: syntax error: 12ab\n"},
                      LineCase{"x 1 + 0x1fg", "#error: syntax error: 1 + 0x1fg\n"},
                      LineCase{"x 1.5e3x", "#error: syntax error: 1.5e3x\n"},
                      LineCase{"x 0x100000000", "#error: value too large: 0x100000000\n"},
                      // a base with no digit after it is no number
                      LineCase{"x 0x", "#error: syntax error: 0x\n"},
                      LineCase{"x 1 + 0b", "#error: syntax error: 1 + 0b\n"},
                      LineCase{"x 0X + 1", "#error: syntax error: 0X + 1\n"},
                      LineCase{"x 0xL", "#error: syntax error: 0xL\n"},
                      LineCase{"x gi = 0B", "#error: syntax error: gi = 0B\n"},
                      LineCase{"x sizeof gi", "#error: syntax error: sizeof gi\n"},
                      LineCase{"x p[#]", "#error: illegal type: p[#]\n"},
                      LineCase{"x p - cp", "#error: illegal type: p - cp\n"},
                      LineCase{"x p = 5", "#error: illegal type: p = 5\n"},
                      LineCase{"x p + p", "#error: illegal type: p + p\n"},
                      LineCase{"x vp + 1", "#error: illegal type: vp + 1\n"},
                      LineCase{"x vp - vp", "#error: illegal type: vp - vp\n"},
                      LineCase{"x ll + 1", "#error: illegal type: ll + 1\n"},
                      LineCase{"x &$r3", "#error: not an addressable variable: &$r3\n"},
                      LineCase{"x *main", "#error: illegal type: *main\n"},
                      LineCase{"x RED = 1", "#error: expression not updatable: RED = 1\n"},
                      LineCase{"x nosuch", "#error: variable can't be accessed: nosuch\n"},
                      LineCase{"x .", "#error: incorrect variable: .\n"},
                      LineCase{"x &.v", "#error: not an addressable variable: &.v\n"},
                      LineCase{"x ./nofile.c:gi", "#error: ./nofile.c: file not found\n"
                                              "#error: incorrect variable: ./nofile.c:gi\n"},
                      LineCase{"x /K 1", "#error: Unknown Option K 1\n"}));

// A 200-character name, with or without the leading dot, is refused, and the message repeats the
// name whole.
TEST_F(Eval, NamesOverTheBufferAreIncorrectVariables) {
    std::string name(200, 'n');
    EXPECT_EQ(run("x " + name), "#error: incorrect variable: " + name + "\n");
    EXPECT_EQ(run("x ." + name), "#error: incorrect variable: ." + name + "\n");
}

TEST_F(Eval, ExpressionExport) {
    int isfloat = -1;
    uint32_t integer = 0;
    double real = 0;
    // Expression returns 0 on success and a code otherwise: the test expects 58 for text left
    // after a whole expression and 12 for a zero divide.
    EXPECT_EQ(vek::Expression(1, "1+2 x", &isfloat, &integer, &real), 58);
    // gi is -5, so gi * 2 is -10; integer holds the 32-bit pattern, hence the int32_t cast before
    // comparing.
    EXPECT_EQ(vek::Expression(1, "gi * 2 ", &isfloat, &integer, &real), 0);
    EXPECT_EQ(isfloat, 0);
    EXPECT_EQ(int32_t(integer), -10);
    // d is 1500.0, so d / 3 comes back in real as 500.0, with isfloat set to 1.
    EXPECT_EQ(vek::Expression(1, "d / 3", &isfloat, &integer, &real), 0);
    EXPECT_EQ(isfloat, 1);
    EXPECT_DOUBLE_EQ(real, 500.0);
    EXPECT_EQ(vek::Expression(1, "7/0", &isfloat, &integer, &real), 12);
}

TEST_F(Eval, RegistersCountersAndDotVariables) {
    // An assignment echoes its text and then the stored value (0x10 shows as 16); /x prints a
    // register as eight hex digits.
    EXPECT_EQ(run("x $r3 = 0x10; x /x $r3"), "    $r3 = 0x10 = 16\n    $r3 = 0x00000010\n");
    EXPECT_EQ(session->target.regs.getreg(vek::RegR0 + 3), 0x10u);
    // A dot variable comes into being when assigned, and one never assigned, such as .w, reads as
    // 0.
    EXPECT_EQ(run("x .v = 5; x .v, .v * 2"), "    .v = 5 = 5\n    .v = 5\n    .v * 2 = 10\n");
    EXPECT_EQ(run("x .w"), "    .w = 0\n");

    uint32_t start = 0;
    // The hook catches the start time that a $time assignment sets, and the session's cycle count
    // must match it too.
    vek::exprenv().hooks.settimestart = [&](uint32_t v) { start = v; };
    EXPECT_EQ(run("x $time = 1234; x $time"), "    $time = 1234 = 1234\n    $time = 1234\n");
    EXPECT_EQ(start, 1234u);
    EXPECT_EQ(session->cycles(), 1234u);
}

TEST_F(Eval, ProgramCounterAssignmentFollowsThePosition) {
    const vek::LineRecord* stmt = nullptr;
    bool atline = false;
    int shown = 0, updates = 0;
    // The update callback is a lambda with no capture, so the count is reached through a static
    // pointer.
    static int* counter;
    counter = &updates;
    vek::RegisterUpdateFunction([](int32_t what) { *counter += what; });
    vek::exprenv().hooks.trackposition = [&](const vek::LineRecord* s, bool at) {
        stmt = s;
        atline = at;
    };
    vek::exprenv().hooks.showlocation = [&] { ++shown; };
    EXPECT_EQ(run("x $pc = 0x112"), "    $pc = 0x112 = 274\n");
    EXPECT_EQ(session->target.regs.getpc(), 0x112u);
    ASSERT_TRUE(stmt);
    EXPECT_EQ(stmt->line, 12);
    EXPECT_TRUE(atline);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(updates, 1);
    run("x $r4 = 1");   // pc unchanged: no new position
    EXPECT_EQ(shown, 1);
    // The register write still calls the update callback, so the count reaches 2 while the
    // location shown stays at 1.
    EXPECT_EQ(updates, 2);
}

// Every base type of the fixture with each display letter.
struct Shown {
    const char* expr;
    const char* letter;
    const char* value;
};

// Runs one expression with one display letter per parameter.
class Letters : public ExprFixture, public ::testing::WithParamInterface<Shown> {};

TEST_P(Letters, PrintTheValue) {
    const Shown& s = GetParam();
    // An empty letter adds no option: {"c", "x", "0xff"} runs "x /x c" and expects "    c = 0xff".
    std::string opt = *s.letter ? std::string("/") + s.letter + " " : "";
    EXPECT_EQ(run("x " + opt + s.expr), std::string("    ") + s.expr + " = " + s.value + "\n");
}

// Traced cases: c is -1, so /x shows 0xff at char width and /o shows 0377; ul /d reads 3000000000
// as signed, 3000000000 - 4294967296 = -1294967296; -65.7 becomes -65, whose low byte 0xbf prints
// as '\277'; fl * 700 is 70, 'F'.
INSTANTIATE_TEST_SUITE_P(
    Eval, Letters,
    ::testing::Values(
        Shown{"c", "", "-1"}, Shown{"c", "x", "0xff"}, Shown{"c", "h", "ff"}, Shown{"c", "u", "255"},
        Shown{"c", "d", "-1"}, Shown{"c", "o", "0377"}, Shown{"c", "b", "0b11111111"},
        Shown{"sc", "", "-128"}, Shown{"uc", "", "200"}, Shown{"uc", "C", "'\\310'"},
        Shown{"s", "", "-2"}, Shown{"s", "x", "0xfffe"}, Shown{"us", "", "65535"},
        Shown{"us", "d", "65535"}, Shown{"gi", "", "-5"}, Shown{"gi", "x", "0xfffffffb"},
        Shown{"gi", "u", "4294967291"}, Shown{"u", "", "4294967295"}, Shown{"l", "", "100000"},
        Shown{"ul", "", "3000000000"}, Shown{"ul", "d", "-1294967296"},
        Shown{"fl", "", "0.1000000014"}, Shown{"d", "", "1500.0"}, Shown{"ld", "", "0.0015"},
        // a floating value's character is its number's, as /x shows it
        Shown{"65.7", "C", "'A'"}, Shown{"65.7", "x", "0x41"}, Shown{"-65.7", "C", "'\\277'"},
        Shown{"-65.7", "x", "0xffffffbf"}, Shown{"1e10", "C", "'\\377'"}, Shown{"1e10", "x", "0xffffffff"},
        Shown{"d", "C", "'\\334'"}, Shown{"d", "x", "0x5dc"}, Shown{"ld", "C", "'\\0'"},
        Shown{"fl * 700", "C", "'F'"}, Shown{"(float)66.5", "C", "'B'"}, Shown{"fl", "C", "'\\0'"},
        Shown{"b", "", "1"}, Shown{"sf", "", "0.50000"}, Shown{"lf", "", "0.250000000"},
        Shown{"ll", "", "81985529216486895"}, Shown{"ll", "x", "0x0123456789abcdef"},
        Shown{"ll", "h", "0123456789abcdef"}, Shown{"ull", "", "18446744073709551615"},
        Shown{"ull", "d", "-1"}, Shown{"e", "", "BLUE"}, Shown{"e2", "", "9 (unknown enum value)"},
        Shown{"RED", "", "RED"}, Shown{"bf", "", "7"}, Shown{"p", "", "0x40000058"},
        Shown{"vp", "x", "0x40000058"}, Shown{"cp", "S", "\"ab\\n\""}, Shown{"cp", "s", "\"ab\\n\""},
        Shown{"*cp", "C", "'a'"}, Shown{"cp[2]", "C", "'\\n'"},
        Shown{"pp->y", "", "2"}, Shown{"(*pp).x", "", "1"}, Shown{"pt.y * 10", "", "20"},
        Shown{"main", "", "(main)"}, Shown{"g", "x", "0x00000120"}, Shown{"marker", "", "16962"},
        Shown{"counter", "", "305419896"}, Shown{"$r3", "", "0x21"}, Shown{"grid[1][2]", "", "50"},
        Shown{"sizeof(grid[1])", "", "12"}));

// A whole aggregate prints on one line without the "    name = " prefix that scalars get.
TEST_F(Eval, AggregatesPrintInline) {
    EXPECT_EQ(run("x pt"), "{x=1, y=2}\n");
    EXPECT_EQ(run("x /x *pp"), "{x=0x00000001, y=0x00000002}\n");
    // an array shows its elements where no window shows them, as gdb does
    EXPECT_EQ(run("x arr"), "{1, 2, 3, 4, 5}\n");
    // /x widens every element to eight hex digits, the same as scalars.
    EXPECT_EQ(run("x /x arr"), "{0x00000001, 0x00000002, 0x00000003, 0x00000004, 0x00000005}\n");
    EXPECT_EQ(run("x grid"), "{{0, 10, 20}, {30, 40, 50}}\n");
    // an array of char as its text, as gdb shows one (it showed numbers);
    // with /c its characters (it showed a byte of the array's address)
    EXPECT_EQ(run("x grid[1], msg"), "{30, 40, 50}\n\"hello\"\n");
    // msg has six chars, so /c lists the terminating '\0' as well.
    EXPECT_EQ(run("x /c msg"), "{'h', 'e', 'l', 'l', 'o', '\\0'}\n");
    EXPECT_EQ(run("x /d msg"), "{104, 101, 108, 108, 111, 0}\n");
    // A range such as grid[0#2] keeps the "    name = " prefix that a whole aggregate drops.
    EXPECT_EQ(run("x grid[0#2]"), "    grid[0#2] = {{0, 10, 20}, {30, 40, 50}}\n");
    EXPECT_EQ(run("x /S msg"), "\"hello\"\n");
}

TEST_F(Eval, ElementsAndPointerArithmetic) {
    // p points at arr, 0x40000058, with 4-byte elements, so &arr[1] and p + 1 are 0x4000005c; q -
    // p = 2 counts elements, not bytes.
    EXPECT_EQ(run("x arr[2#3], arr[#], &arr[1], p + 1, q - p, p - q, arr + 1 == &arr[1], *(p + 4)"),
              "    arr[2#3] = {3, 4, 5}\n    arr[#] = {1, 2, 3, 4, 5}\n    &arr[1] = 0x4000005c\n"
              "    p + 1 = 0x4000005c\n    q - p = 2\n    p - q = -2\n    arr + 1 == &arr[1] = 1\n"
              "    *(p + 4) = 5\n");
    EXPECT_EQ(run("x /x arr[0#2], p[1], 1 + p"), "    arr[0#2] = {0x00000001, 0x00000002}\n"
                                                 "    p[1] = 0x00000002\n    1 + p = 0x4000005c\n");
    // plain char is signed, as the compiler's is
    EXPECT_EQ(run("x (char)257, (char)-1, (char)200, (unsigned char)200, (signed char)-1, (short)70000, "
                  "(unsigned short)-1, (float)0.1"),
              "    (char)257 = 1\n    (char)-1 = -1\n    (char)200 = -56\n    (unsigned char)200 = 200\n"
              "    (signed char)-1 = -1\n    (short)70000 = 4464\n"
              "    (unsigned short)-1 = 65535\n    (float)0.1 = 0.1000000014\n");
    // The target's pointers are 4 bytes, and long double is 8 bytes, the same as double.
    EXPECT_EQ(run("x sizeof(long*), sizeof(struct pt), sizeof(char), sizeof(arr), sizeof(BYTE), sizeof(long double)"),
              "    sizeof(long*) = 4\n    sizeof(struct pt) = 8\n    sizeof(char) = 1\n    sizeof(arr) = 20\n"
              "    sizeof(BYTE) = 1\n    sizeof(long double) = 8\n");
    // (BYTE)300 keeps 300 - 256 = 44; 0x40000060 is arr + 8, which holds arr[2] = 3; float to int
    // truncates toward zero.
    EXPECT_EQ(run("x ((struct pt *)p)->y, (BYTE)300, *(int *)0x40000060, (int)3.99, (int)-3.99, (unsigned)-1.0"),
              "    ((struct pt *)p)->y = 2\n    (BYTE)300 = 44\n    *(int *)0x40000060 = 3\n"
              "    (int)3.99 = 3\n    (int)-3.99 = -3\n    (unsigned)-1.0 = 4294967295\n");
    // an enumeration type names its values as a variable of it shows them
    EXPECT_EQ(run("x (enum color)1, (enum color)9, (enum color)e, *(enum color *)&e, sizeof(enum color), "
                  "sizeof((enum color)1)"),
              "    (enum color)1 = GREEN\n    (enum color)9 = 9 (unknown enum value)\n    (enum color)e = BLUE\n"
              "    *(enum color *)&e = BLUE\n    sizeof(enum color) = 4\n    sizeof((enum color)1) = 4\n");
}

TEST_F(Eval, ArithmeticIsCOnThirtyTwoBits) {
    // u is 0xFFFFFFFF, so u / 2 is 2147483647; INT_MIN / -1 yields INT_MIN and INT_MIN % -1 yields
    // 0 instead of stopping.
    EXPECT_EQ(run("x (unsigned)0xFFFFFFFF / 2, (int)0x80000000 / -1, (int)0x80000000 % -1, u > 1, u / 2"),
              "    (unsigned)0xFFFFFFFF / 2 = 2147483647\n    (int)0x80000000 / -1 = -2147483648\n"
              "    (int)0x80000000 % -1 = 0\n    u > 1 = 1\n    u / 2 = 2147483647\n");
    // Usual C promotions: uc + 1 = 201 as int; -u wraps to 1; ~200 is -201; 3 - 0xFFFFFFFF wraps
    // to 4.
    EXPECT_EQ(run("x c < 4, uc + 1, us * 2, u + 0.5, -u, ~uc, 3 - u"),
              "    c < 4 = 1\n    uc + 1 = 201\n    us * 2 = 131070\n    u + 0.5 = 4.294967295e+09\n"
              "    -u = 1\n    ~uc = -201\n    3 - u = 4\n");
    // u >> 28 shifts in zeros to give 15, while gi >> 1 takes -5 to -3; u << 31 stays unsigned,
    // but 1 << 31 is a negative int.
    EXPECT_EQ(run("x u >> 28, gi >> 1, u << 31, 1 << 31, !gi, !0, 2.5 > 2, 2.5 == 2.5"),
              "    u >> 28 = 15\n    gi >> 1 = -3\n    u << 31 = 2147483648\n    1 << 31 = -2147483648\n"
              "    !gi = 0\n    !0 = 1\n    2.5 > 2 = 1\n    2.5 == 2.5 = 1\n");
    // Enumerators and bitfields take part as ints: BLUE is 2, e holds BLUE and bf holds 7.
    EXPECT_EQ(run("x -BLUE, ~e, +e, -bf, !BLUE"),
              "    -BLUE = -2\n    ~e = -3\n    +e = 2\n    -bf = -7\n    !BLUE = 0\n");
}

TEST_F(Eval, AssignmentWritesTheObjectsOwnType) {
    // The assignment converts the value to the object's type and echoes what was stored: 3.7
    // written to an int is 3.
    EXPECT_EQ(run("x gi = 3.7; x gi"), "    gi = 3.7 = 3\n    gi = 3\n");
    EXPECT_EQ(get(fx::GI), 3u);
    // Traced: 300.0 into uc keeps 300 - 256 = 44, and -2.0 into unsigned is 2^32 - 2 = 4294967294.
    EXPECT_EQ(run("x uc = 300.0, c = -1e10, u = -2.0"),
              "    uc = 300.0 = 44\n    c = -1e10 = 0\n    u = -2.0 = 4294967294\n");
    EXPECT_EQ(run("x d = 2, fl = d / 3, s = 70000"), "    d = 2 = 2.0\n    fl = d / 3 = 0.6666666865\n"
                                                    "    s = 70000 = 4464\n");
    // The word at d's address is 0x40000000, the high half of 2.0's bits, whose low half is zero.
    EXPECT_EQ(get(fx::D), 0x40000000u);
    EXPECT_EQ(get(fx::F), 0x3F2AAAABu);
    // 70000 into a short keeps 70000 - 65536 = 4464.
    EXPECT_EQ(session->target.mem.getword(fx::S), 4464);
    EXPECT_EQ(run("x bf = 0; x bf"), "    bf = 0 = 0\n    bf = 0\n");
    // A bitfield write keeps the other bits of its byte: bf = 0 leaves 0x80 set.
    EXPECT_EQ(session->target.mem.getbyte(fx::BF), 0x80);
    EXPECT_EQ(run("x bf = 5; x bf"), "    bf = 5 = 5\n    bf = 5\n");
    // 5 is placed as 0x50 (5 << 4) next to the kept 0x80, giving 0xD0.
    EXPECT_EQ(session->target.mem.getbyte(fx::BF), 0xD0);
    EXPECT_EQ(run("x b = 0; x b"), "    b = 0 = 0\n    b = 0\n");
    EXPECT_EQ(session->target.mem.getbyte(fx::B), 0x00);
    // A null pointer shows as NULL and an enum as its enumerator's name, both in the echo and when
    // read again.
    EXPECT_EQ(run("x p = 0, e = 1, arr[4] = -1; x p, e, arr[4]"),
              "    p = 0 = NULL\n    e = 1 = GREEN\n    arr[4] = -1 = -1\n    p = NULL\n    e = GREEN\n"
              "    arr[4] = -1\n");
    EXPECT_EQ(run("x q = &arr[1]; x *q"), "    q = &arr[1] = 0x4000005c\n    *q = 2\n");
    // The target's float is IEEE, as the run-time library's: too large a
    // value is an infinity, and the line shows what the object holds.
    EXPECT_EQ(run("x fl = 1e300; x fl"), "    fl = 1e300 = inf\n    fl = inf\n");
    // a floating division by zero is an infinity or a NaN, as the
    // program's; the largest finite double read whole is no infinity
    EXPECT_EQ(run("x 1.0/0, -1/0.0, 0.0/0, d = 1.7976931348623157e308"),
              "    1.0/0 = inf\n    -1/0.0 = -inf\n    0.0/0 = nan\n"
              "    d = 1.7976931348623157e308 = 1.797693134e+308\n");
    // a NaN shows its sign, kept through the target's float and double
    EXPECT_EQ(run("x -(0.0/0), 1 + -(0.0/0), fl = -(0.0/0), d = fl; x fl, d"),
              "    -(0.0/0) = -nan\n    1 + -(0.0/0) = -nan\n    fl = -(0.0/0) = -nan\n    d = fl = -nan\n"
              "    fl = -nan\n    d = -nan\n");
}

// An expression refused after an assignment inside it ran leaves every
// object, register and counter as it was; one that goes right keeps all
// its assignments.
TEST_F(Eval, ARefusedExpressionWritesNothing) {
    // The display of every object that the refused lines try to write, taken before any of them
    // runs.
    const std::string before = run("x gi, u, bf, fl, $r3, .time");
    const std::pair<const char*, const char*> refused[] = {
        {"x (gi = 7) = 2", "#error: expression not updatable: (gi = 7) = 2\n"},
        {"x gi = u = l", "#error: expression not updatable: gi = u = l\n"},
        {"x (u = 9) + 7/0", "#error: zero divide: (u = 9) + 7/0\n"},
        {"x (bf = 3) + (fl = 2.5) + ($r3 = 11) + (.time = 5) + nosuch",
         "#error: variable can't be accessed: (bf = 3) + (fl = 2.5) + ($r3 = 11) + (.time = 5) + nosuch\n"},
    };
    // Each refused line must print its error and leave the snapshot unchanged; the line is
    // attached to name the failing case.
    for (const auto& [line, error] : refused) {
        EXPECT_EQ(run(line), error);
        EXPECT_EQ(run("x gi, u, bf, fl, $r3, .time"), before) << line;
    }
    // A whole expression keeps both assignments: 7 + 9 = 16, and gi and u still hold them
    // afterwards.
    EXPECT_EQ(run("x (gi = 7) + (u = 9)"), "    (gi = 7) + (u = 9) = 16\n");
    EXPECT_EQ(run("x gi, u"), "    gi = 7\n    u = 9\n");
}

TEST_F(Eval, ResolvingModeNeitherReadsNorWrites) {
    const char* text = "gi = 5";
    int error = 0;
    // With a third argument of 0, xexpr only resolves; the assignment is refused with code 61 and
    // gi stays -5.
    vek::ExprPtr v(vek::xexpr(text, error, 0));
    EXPECT_EQ(error, 61);
    EXPECT_EQ(get(fx::GI), uint32_t(-5));
    text = "pt.y";
    v.reset(vek::xexpr(text, error, 0));
    EXPECT_EQ(error, 0);
    // pt.y resolves to a 4-byte memory term at 4 bytes past pt, and its value stays 0 because it
    // is never read.
    EXPECT_EQ(v->address, fx::PT + 4);
    EXPECT_EQ(v->kind, vek::term::Mem);
    EXPECT_EQ(v->size, 4u);
    EXPECT_EQ(v->u32(), 0u);   // names are not read
    // Leading and trailing spaces, and a leading ':', are dropped from the resolved text.
    for (const char* t : {"  x  ", ":x"}) {
        text = t;
        v.reset(vek::xexpr(text, error, 0));
        EXPECT_EQ(v->text, "x") << t;
    }
    text = ":gi";
    v.reset(vek::xexpr(text, error, 0));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(v->address, fx::GI);
    text = "i";   // g's local, with its address from g's frame
    v.reset(vek::xexpr(text, error, 0));
    EXPECT_EQ(error, 0);
    // i lives 4 bytes below g's frame base.
    EXPECT_EQ(v->address, fx::GBase - 4);
    EXPECT_EQ(v->textkind(), 3);
}

TEST_F(Eval, AssignmentContextEndsAtTheEqualsSign) {
    // In assignment context the parse stops before '=', leaving text at "= 5" with gi unwritten;
    // the context is turned off straight after so later calls evaluate in full.
    vek::setassigncontext(true);
    const char* text = "gi = 5";
    int error = 0;
    vek::ExprPtr v(vek::xexpr(text, error, 1));
    vek::setassigncontext(false);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(text, "= 5");
    EXPECT_EQ(v->text, "gi");
    EXPECT_EQ(get(fx::GI), uint32_t(-5));
    text = "gi == 5";
    // With the context off, "==" is a comparison, and gi, still -5, is not 5.
    v.reset(vek::xexpr(text, error, 1));
    EXPECT_EQ(v->u32(), 0u);
}

TEST_F(Eval, VariablesThroughTheCallFrames) {
    // Plain names come from the current frame (g's i = 20); f():i and main():k reach into the
    // frames of those functions.
    EXPECT_EQ(run("x i, j, r, f():i, f():a, main():k, gi"),
              "    i = 20\n    j = 7\n    r = 33\n    f():i = 10\n    f():a = 3\n    main():k = 1\n"
              "    gi = -5\n");
    // An unknown function or file gives two error lines, the lookup's and then the variable's.
    EXPECT_EQ(run("x nof():i"), "#error: nof(): function not found\n#error: incorrect variable: nof():i\n");
    EXPECT_EQ(run("x fx.c:gi, nofile.c:gi"), "    fx.c:gi = -5\n#error: nofile.c: file not found\n#error: incorrect variable: nofile.c:gi\n");
    EXPECT_EQ(run("x &r"), "#error: not an addressable variable: &r\n");   // a register variable has no address
    frames.cur[0] = 1;   // f's frame is current: its i
    EXPECT_EQ(run("x i, a"), "    i = 10\n    a = 3\n");
    frames.list[0].clear();   // no frames: autos cannot be read
    frames.cur[0] = -1;
    EXPECT_EQ(run("x f():i"), "#error: variable can't be accessed: f():i\n");
    EXPECT_EQ(run("x i"), "#error: variable can't be accessed: i\n");
}

// Two variables of one name, the second declared in a block of g (lines
// 24.5 to 28.5): the name means the one that C sees where the frame
// stopped, for reading and for writing. Where the records mark no block,
// or the place of the stop is not known, the name is ambiguous.
TEST_F(Eval, ANameMeansTheVariableOfTheBlockAroundTheStop) {
    // The test adds to g's records a second i that lives in a block.
    vek::FunctionRecord* g = vek::findfunc(session->prog.debug, "g", nullptr);
    ASSERT_NE(g, nullptr);
    auto outer = std::find_if(g->vars.begin(), g->vars.end(), [](const vek::VarRecord& v) { return v.name == "i"; });
    ASSERT_NE(outer, g->vars.end());
    vek::VarRecord inner = *outer;
    inner.value += 4;   // at base - 8, where j is (7)
    inner.blockfirst = 24 << 16 | 5;
    inner.blocklast = 28 << 16 | 5;
    g->vars.push_back(inner);
    vek::LineRecord at;
    at.kind = vek::kind::Line;
    at.file = "fx.c";
    at.owner = g;
    // The innermost frame now points at this record, so stopat moves the stop without changing
    // frames.
    frames.list[0][0].line = &at;
    auto stopat = [&](uint16_t line, uint16_t column) { at.line = line, at.column = column; };
    stopat(26, 9);
    EXPECT_EQ(run("x i"), "    i = 7\n");
    // Writing goes to the same variable as reading: the block's slot changes and the function's i
    // keeps 20.
    run("x i = 9");
    EXPECT_EQ(get(fx::GBase - 8), 9u) << "the block's i written";
    EXPECT_EQ(get(fx::GBase - 4), 20u) << "the function's i kept";
    stopat(24, 5);
    // The block's first column itself counts as inside.
    EXPECT_EQ(run("x i"), "    i = 9\n") << "the block's '{'";
    stopat(24, 1);
    EXPECT_EQ(run("x i"), "    i = 20\n") << "before the block, on its line";
    stopat(29, 1);
    EXPECT_EQ(run("x i"), "    i = 20\n") << "after the block";
    frames.list[0][0].line = nullptr;
    EXPECT_EQ(run("x i"), "#error: ambiguous variable name: i\n") << "no place known";
    frames.list[0][0].line = &at;
    g->vars.back().blockfirst = g->vars.back().blocklast = 0;   // records that mark no block
    EXPECT_EQ(run("x i"), "#error: ambiguous variable name: i\n");
}

TEST_F(Eval, DisplayRadixAppliesToPlainIntegers) {
    // Plain integers follow the radix: 2 gives hex, 1 octal and 4 binary, each at the value's own
    // width, so s shows 0xfffe.
    vek::setradix(2);
    EXPECT_EQ(run("x gi, uc, s, 12"), "    gi = 0xfffffffb\n    uc = 0xc8\n    s = 0xfffe\n    12 = 0xc\n");
    vek::setradix(1);
    EXPECT_EQ(run("x uc"), "    uc = 0310\n");
    vek::setradix(4);
    EXPECT_EQ(run("x uc"), "    uc = 0b11001000\n");
    // Back to 0 so that later tests see the default display.
    vek::setradix(0);
}

}  // namespace

namespace {

using Values = ExprFixture;

TEST_F(Values, StringsAreEscapedAndCut) {
    const uint8_t odd[] = {1, 7, 9, 27, 127, 200, '"', 0};
    // The bytes end in a 0, which ends the string.
    session->target.mem.putmem(0x40003000, odd, sizeof odd);
    // (the enclosing quote and a backslash escaped too, and a byte above
    // 126 as in a character: the text reads back as the same string)
    EXPECT_EQ(run("x /S (char *)0x40003000; x /C 27"),
              "    (char *)0x40003000 = \"\\1\\a\\t\\33\\177\\310\\\"\"\n    27 = '\\33'\n");
    std::vector<uint8_t> longtext(3000, 'z');
    session->target.mem.putmem(0x40004000, longtext.data(), longtext.size());
    std::string shown = run("x /S (char *)0x40004000");
    // 3000 'z' bytes are cut after 1277 characters, and "..." marks the cut inside the quotes.
    EXPECT_EQ(shown, "    (char *)0x40004000 = \"" + std::string(1277, 'z') + "...\"\n");
    // A null char pointer shows as NULL, and the list goes on.
    EXPECT_EQ(run("x /S (char *)0, gi"), "    (char *)0 = NULL\n    gi = -5\n");
}

TEST_F(Values, StackWindowForm) {
    const vek::FunctionRecord* scope = vek::filescope(*session->prog.debug.files[0]);
    auto shown = [&](const char* name) {
        // putvar writes to host.text, so it is cleared first to hold only this variable.
        host.text.clear();
        vek::putvar(*vek::onvarlist(scope, name, true));
        return host.text;
    };
    // The stack window form differs from eval's: no spaces after commas in a structure, arrays
    // separated by spaces, and a space before NULL.
    EXPECT_EQ(shown("pt"), "pt= {x=1,y=2}");
    EXPECT_EQ(shown("arr"), "arr= 1 2 3 4 5");
    EXPECT_EQ(shown("e"), "e=BLUE");
    EXPECT_EQ(shown("p"), "p=0x40000058");
    EXPECT_EQ(shown("c"), "c=-1");
    EXPECT_EQ(shown("d"), "d=1500.0");
    put(fx::P, 0);
    EXPECT_EQ(shown("p"), "p= NULL");
    const vek::FunctionRecord* g = vek::findfunc(session->prog.debug, "g", nullptr);
    host.text.clear();
    vek::putvar(*vek::onvarlist(g, "i", true));
    EXPECT_EQ(host.text, "i=20");
}

// A variable held in a register: debug register number n (30 is r6, 33 r3).
vek::ExprValue regvar(uint32_t type, uint8_t kind, uint32_t n, uint8_t core = 0) {
    vek::ExprValue v;
    v.type = type;
    v.kind = kind;
    // A register variable keeps its debug register number where a memory variable keeps its
    // address.
    v.address = n;
    v.core = core;
    return v;
}

TEST_F(Values, TypedReadsAndWritesOfRegisters) {
    vek::RegisterFile& regs = session->target.regs;
    // A double in a register pair: high word in the named register.
    vek::ExprValue v = regvar(vek::tc::Double, 4, 30);
    vek::ExprValue d;
    d.setdbl(2.5);
    vek::writeval(v, d.bits);
    // 2.5 is 0x4004000000000000: the high word goes to r6 and the low word, 0, to r7.
    EXPECT_EQ(regs.getreg(vek::RegR0 + 6), 0x40040000u);
    EXPECT_EQ(regs.getreg(vek::RegR0 + 7), 0u);
    vek::ExprValue back;
    back.bits = vek::readval(v, vek::tc::Double);
    EXPECT_EQ(back.dbl(), 2.5);
    v.type = vek::tc::Char;   // a char in a register is its low byte
    regs.setreg(vek::RegR0 + 6, 0x123456F0);
    // The low byte 0xF0 is read as a signed char, which extends to 0xFFFFFFF0.
    EXPECT_EQ(uint32_t(vek::readval(v, vek::tc::Char)), 0xFFFFFFF0u);

    // A _Bool's bit may lie anywhere in its register.
    v = regvar(vek::tc::Bool, 5, 30);
    // Bit 12 is mask 0x1000; reading and writing touch that bit.
    v.boolbit = 12;
    regs.setreg(vek::RegR0 + 6, 0x1000);
    EXPECT_EQ(vek::readval(v, vek::tc::Bool), 1u);
    vek::writeval(v, 0);
    EXPECT_EQ(regs.getreg(vek::RegR0 + 6), 0u);
    vek::writeval(v, 1);
    EXPECT_EQ(regs.getreg(vek::RegR0 + 6), 0x1000u);

    // The second core's variables live in its own registers.
    v = regvar(vek::tc::Int, 4, 33, 1);
    // A core 1 register is addressed by adding RegBank1 to its number.
    regs.storereg((vek::RegR0 + 3) | vek::RegBank1, 77);
    EXPECT_EQ(vek::readval(v, vek::tc::Int), 77u);
    vek::writeval(v, 78);
    EXPECT_EQ(regs.getreg((vek::RegR0 + 3) | vek::RegBank1), 78u);
    // 33 is the fixture's r3 (0x21), untouched by the core 1 write.
    EXPECT_EQ(regs.getreg(vek::RegR0 + 3), 33u);   // core 0's r3 as it was
    v.type = 0x40000018;   // a pointer, through the same registers
    EXPECT_EQ(vek::readval(v, vek::tc::Pointer), 78u);
}

TEST_F(Values, AStructureThatHoldsItselfPrintsToABoundedDepth) {
    // Damaged debug information: a member of the structure's own type.
    vek::AggregateDescriptor agg;
    agg.size = 4;
    vek::VarRecord self;
    self.name = "self";
    self.type = vek::tc::Struct;
    self.desc.agg = &agg;
    agg.members.push_back(self);
    vek::ExprValue v;
    v.type = vek::tc::Struct;
    // The descriptor of the member that holds itself, so valuetext recurses into the same
    // aggregate.
    v.desc = &agg.members[0].desc;
    v.address = fx::PT;
    std::string text = vek::valuetext(v, 0);
    EXPECT_NE(text.find("{...}"), std::string::npos);
    // The recursion stops at a depth, marking it with "{...}" and keeping the text under 400
    // characters.
    EXPECT_LT(text.size(), 400u);
    host.text.clear();
    vek::putvar(agg.members[0]);
    EXPECT_NE(host.text.find("{...}"), std::string::npos);
    // Many members of its own type: the text stays bounded.
    for (int k = 0; k < 40; ++k) agg.members.push_back(self);
    // push_back can reallocate members, so the pointer into members[0] is taken again.
    v.desc = &agg.members[0].desc;
    text = vek::valuetext(v, 0);
    // 41 members that each recurse would grow the text without limit; the cut keeps it under
    // 4000000 characters and marks it with "...".
    EXPECT_LT(text.size(), 4000000u);
    EXPECT_NE(text.find("..."), std::string::npos);
}

}  // namespace
