/*
 * Unit tests for the vek text and number helpers: integer and double parsing, escape decoding,
 * integer and real formatting, string and memory helpers, node-list freeing, bounded line reading
 * and power-of-two scaling. Most tests are table-driven, and each row gives an input with the
 * expected value and the count of characters read or written. Each parser is given an explicit
 * length, so the tests also pin how that bound limits every step. The double tests check results
 * against std::strtod. The fatal-error test runs its call through tl::runmain so the stop shows up
 * as a status, not a process exit.
 */
#include "vek/core/support/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toollib/quit.h"
#include "vek/core/support/messages.h"

namespace {

// One parselong row: the text, the base passed in, the expected value and the expected count of
// characters read.
struct ParseCase {
    const char* text;
    int base;
    int32_t value;
    int32_t used;
};

// With base 1 the prefix picks the radix ("0x1F" is 31, "0b101" is 5, "017" is 15), and "09" stops
// after the 0 because 9 is no octal digit. Values wrap modulo 2^32 ("4294967297" gives 1). A
// single l or L suffix is read, but "5ll" reads only 2. A sign followed by a space reads just the
// sign, giving 0. In base 16, "0b1" is the hex number 0xB1, not a binary prefix.
const ParseCase kParseLongCases[] = {ParseCase{"  -0x1Fl", 1, -31, 8},
                                     ParseCase{"0b101", 1, 5, 5},
                                     ParseCase{"017", 1, 15, 3},
                                     ParseCase{"09", 1, 0, 1},
                                     ParseCase{"0x", 1, 0, 2},
                                     ParseCase{"12abc", 10, 12, 2},
                                     ParseCase{"12L", 10, 12, 3},
                                     ParseCase{"0b1", 16, 0xB1, 3},
                                     ParseCase{"- 5", 1, 0, 1},
                                     ParseCase{"+42", 1, 42, 3},
                                     ParseCase{"\x7f\xff"
                                               "7",
                                               1, 7, 3},
                                     ParseCase{"ff", 16, 255, 2},
                                     ParseCase{"0x10", 16, 16, 4},
                                     ParseCase{"4294967297", 10, 1, 10},
                                     ParseCase{"", 1, 0, 0},
                                     ParseCase{"zz", 36, 35 * 36 + 35, 2},
                                     ParseCase{"5ll", 10, 5, 2},
                                     ParseCase{"12!", 100, 102, 2}};  // punctuation is never a digit

TEST(ParseLong, GivesValueAndCount) {
    for (const ParseCase& c : kParseLongCases) {
        // The value starts at 12345 so each row shows that parselong writes it even when no digit
        // is read (the empty text gives 0).
        int32_t value = 12345;
        // The bound is the full text length, so only the parser's own rules stop it.
        int32_t used = vek::parselong(c.text, static_cast<int32_t>(std::string(c.text).size()), &value, c.base);
        EXPECT_EQ(value, c.value) << '"' << c.text << "\" base " << c.base;
        EXPECT_EQ(used, c.used) << '"' << c.text << "\" base " << c.base;
    }
}

TEST(NumberSyntax, LengthBoundsEveryStep) {
    int32_t value = 0;
    // With a bound of 3, "123456" reads as 123 and the count is 3.
    EXPECT_EQ(vek::parselong("123456", 3, &value, 10), 3);
    EXPECT_EQ(value, 123);
    EXPECT_EQ(vek::parselong("12L", 2, &value, 10), 2);  // the suffix lies beyond the bound
    // With one character allowed, only the leading 0 of "0x1F" is read, and the prefix is never
    // seen.
    EXPECT_EQ(vek::parselong("0x1F", 1, &value, 1), 1);
    EXPECT_EQ(value, 0);
    int16_t s = 0;
    // parseshort keeps the low 16 bits, so 70000 wraps.
    EXPECT_EQ(vek::parseshort("70000", 5, &s, 10), 5);
    EXPECT_EQ(s, static_cast<int16_t>(70000 & 0xffff));
    uint32_t u = 0;
    // The string_view overload takes its length from the view, and negation wraps in unsigned
    // arithmetic, so "-1" becomes 0xffffffff.
    EXPECT_EQ(vek::parseulong(std::string_view("-1"), &u, 1), 2);
    EXPECT_EQ(u, 0xffffffffu);
}

// "0x" is used whole and reads as 0, but has no digit: no whole number.
TEST(NumberSyntax, APrefixWithoutDigitsIsNoNumber) {
    // One wholeulong row: whether the whole text is a number, and its value when it is.
    struct Whole {
        const char* text;
        bool number;
        uint32_t value;
    };
    const Whole cases[] = {{"0x", false, 0},  {"0X", false, 0},  {"0b", false, 0}, {"0B", false, 0},
                           {"-0x", false, 0}, {"0xL", false, 0}, {"0", true, 0},   {"0l", true, 0},
                           {"0x0", true, 0},  {"0b1", true, 1},  {"017", true, 15}, {"-0x1f", true, 0xFFFFFFE1u},
                           {"", false, 0},    {"0x1g", false, 0}};
    for (const Whole& c : cases) {
        uint32_t v = 12345;
        // wholeulong is true only if every character is used and at least one digit was read: "0x"
        // is used whole yet has no digit, and "0x1g" has digits but a stray g.
        EXPECT_EQ(vek::wholeulong(c.text, &v, 1), c.number) << '"' << c.text << '"';
        if (c.number) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
        // NumberRead records details of the last parse; its digits field shows whether any digit
        // was read.
        vek::NumberRead read;
        vek::parseulong(c.text, int32_t(std::strlen(c.text)), &v, 1, read);
        // Only "0x1g" has a digit among the rows that are not whole numbers.
        EXPECT_EQ(read.digits, c.number || std::string(c.text) == "0x1g") << '"' << c.text << '"';
    }
}

// One parsedouble row: the text, the expected value and the expected count of characters read.
struct DoubleCase {
    const char* text;
    double value;
    int32_t used;
};

// One, written with 400 fraction zeros; and 1e400 written out in digits.
const std::string kLongOne = "1." + std::string(400, '0');
const std::string kLongHuge = "1" + std::string(400, '0');

// A digit string too large for a double gives HUGE_VAL, and a tiny exponent gives 0, but all
// characters are still counted. An exponent marker with no digits still counts as read ("3e" reads
// 2 and gives 3). A space after the e is skipped ("2e -3l" reads 6 with the suffix), while a space
// after the exponent sign stops the exponent ("2e- 3" gives 2).
const DoubleCase kParseDoubleCases[] = {DoubleCase{kLongOne.c_str(), 1, 402}, DoubleCase{kLongHuge.c_str(), HUGE_VAL, 401},
                                        DoubleCase{"1.5e-2", 0.015, 6},   DoubleCase{"3e", 3, 2},
                                        DoubleCase{".5", 0.5, 2},         DoubleCase{"5.", 5, 2},
                                        DoubleCase{" -2.25x", -2.25, 6},  DoubleCase{"8.2", 8.2, 3},
                                        DoubleCase{"1e400", HUGE_VAL, 5}, DoubleCase{"abc", 0, 0},
                                        DoubleCase{"1e40000", HUGE_VAL, 7}, DoubleCase{"1e-40000", 0, 8},
                                        DoubleCase{"2e -3l", 0.002, 6}, DoubleCase{"2e- 3", 2, 3}};

TEST(ParseDouble, GivesValueAndCount) {
    for (const DoubleCase& c : kParseDoubleCases) {
        // The value starts at -99 so the "abc" row shows 0 is written when nothing parses.
        double value = -99;
        EXPECT_EQ(vek::parsedouble(c.text, static_cast<int32_t>(std::string(c.text).size()), &value), c.used) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

// The value is the correctly rounded one, to the last bit: the largest
// finite double, the denormals, a fraction with no exact binary form.
TEST(ParseDouble, RoundsCorrectly) {
    const char* const texts[] = {"1.7976931348623157e308", "0.1", "1e-310", "4.9e-324", "2.2250738585072011e-308",
                                 "123456789012345678901234567890", "0.3", "9007199254740993", "1e23"};
    for (const char* t : texts) {
        double value = -99;
        vek::parsedouble(t, static_cast<int32_t>(std::strlen(t)), &value);
        // Exact equality, not a near match: the parse must give the same bits as std::strtod.
        EXPECT_EQ(value, std::strtod(t, nullptr)) << t;
    }
    double value = 0;
    vek::parsedouble("2e-324", 6, &value);   // below half the least denormal
    EXPECT_EQ(value, 0.0);
}

// One escchar row: the text from the backslash, the expected character code and where the cursor
// ends.
struct EscapeCase {
    const char* text;
    uint16_t value;
    int cursor;  // where the cursor is left, from the backslash
};

// The cursor is left on the last character consumed, not past it. Letter escapes ignore case
// ("\\N" and "\\F"), an unknown letter stands for itself, and at most three digits are read
// ("\\0123" gives 10, leaving the cursor on the 2).
const EscapeCase kEscCharCases[] = {EscapeCase{"\\101", 65, 3}, EscapeCase{"\\N", 10, 1},   EscapeCase{"\\v", 11, 1},
                                    EscapeCase{"\\b", 8, 1},    EscapeCase{"\\F", 12, 1},   EscapeCase{"\\r", 13, 1},
                                    EscapeCase{"\\t", 9, 1},    EscapeCase{"\\q", 'q', 1},  EscapeCase{"\\", '\\', 0},
                                    EscapeCase{"\\19x", 17, 2}, EscapeCase{"\\0123", 10, 3}};

TEST(EscChar, GivesCodeAndCursor) {
    for (const EscapeCase& c : kEscCharCases) {
        const char* p = c.text;
        // escchar advances p, which is passed by reference, and returns the code.
        EXPECT_EQ(vek::escchar(p), c.value) << c.text;
        EXPECT_EQ(p - c.text, c.cursor) << c.text;
    }
}

// One numtext row: the value, the base and the expected text.
struct NumCase {
    uint32_t value;
    int base;
    const char* text;
};

// Base 0 and negative bases treat the value as signed (0xFFFFFFFF gives "-1"), and positive bases
// write it unsigned. 32 binary digits fit in the 40-byte buffer of the test.
const NumCase kNumTextCases[] = {NumCase{0xFFFFFFFF, -10, "-1"},
                                 NumCase{0xFFFFFFFF, 16, "ffffffff"},
                                 NumCase{0x80000000, 10, "2147483648"},
                                 NumCase{0x80000000, 0, "-2147483648"},
                                 NumCase{0, 2, "0"},
                                 NumCase{35, 36, "z"},
                                 NumCase{5, 2, "101"},
                                 NumCase{0xFFFFFFFF, INT32_MIN, "-1"},  // unsupported base: signed decimal
                                 NumCase{12, 37, "12"},
                                 NumCase{0xFFFFFFFF, 2, "11111111111111111111111111111111"}};

TEST(NumText, Writes) {
    for (const NumCase& c : kNumTextCases) {
        char buf[40];
        // numtext writes no terminator, so the returned length bounds the string.
        int32_t n = vek::numtext(buf, c.value, c.base);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.text) << c.value << " base " << c.base;
    }
}

// numtext16 treats only the low 16 bits as the value, so 0x8000 is -32768 when signed and 32768
// when unsigned.
TEST(NumText16, SignFromBit15) {
    char buf[20];
    EXPECT_EQ(std::string(buf, static_cast<size_t>(vek::numtext16(buf, 0x8000, 0))), "-32768");
    EXPECT_EQ(std::string(buf, static_cast<size_t>(vek::numtext16(buf, 0x8000, 10))), "32768");
    EXPECT_EQ(std::string(buf, static_cast<size_t>(vek::numtext16(buf, 0xffff, -16))), "-1");
}

// One row for exptext or fixedtext, with the digits kept before the point and after it.
struct RealCase {
    bool exponent;  // exptext, else fixedtext
    double value;
    int whole;     // m or a
    int fraction;  // n or b
    std::string text;
};

// Halves round to even on the exact binary value (2.5 gives "2", 0.125 gives "0.12", 0.375 gives
// "0.38"). Only the last whole digits are kept (12345.6 with 3 gives "345.6"). Past 17 significant
// digits the output is zeros ("0.1" to 20 places). In exptext the exponent has a sign and at least
// two digits, and a carry moves it (9.9996 becomes "1.000e+01").
const RealCase kRealTextCases[] = {RealCase{false, 12.0, 100, 0, "12"},
                                   RealCase{false, 0.05, 100, 3, "0.050"},
                                   RealCase{false, 8.2, 100, 6, "8.200000"},
                                   RealCase{false, 2.0, 100, 5, "2.00000"},
                                   RealCase{false, 2.75, 100, 0, "3"},
                                   RealCase{false, 2.5, 100, 0, "2"},
                                   RealCase{false, 0.125, 100, 2, "0.12"},
                                   RealCase{false, 0.375, 100, 2, "0.38"},
                                   RealCase{false, 0.0006, 100, 3, "0.001"},
                                   RealCase{false, 0.0004, 100, 3, "0.000"},
                                   RealCase{false, 9.9996, 100, 3, "10.000"},
                                   RealCase{false, -1.5, 100, 1, "-1.5"},
                                   RealCase{false, 12345.6, 3, 1, "345.6"},
                                   RealCase{false, 0.0, 100, 2, "0.00"},
                                   RealCase{false, 0.1, 100, 20, "0.10000000000000001000"},
                                   RealCase{false, 1e20, 100, 0, "100000000000000000000"},
                                   RealCase{false, 123456789012345678.0, 100, 2, "123456789012345680.00"},
                                   RealCase{false, 1e-300, 100, 300, "0." + std::string(299, '0') + "1"},
                                   RealCase{true, 1234.5, 1, 3, "1.234e+03"},
                                   RealCase{true, 0.0, 1, 3, "0.000e+00"},
                                   RealCase{true, 1e100, 1, 1, "1.0e+100"},
                                   RealCase{true, 8.2, 1, 6, "8.200000e+00"},
                                   RealCase{true, 9.9996, 1, 3, "1.000e+01"},
                                   RealCase{true, -0.00125, 1, 2, "-1.25e-03"},
                                   RealCase{true, 1e-300, 1, 0, "1e-300"},
                                   RealCase{true, 1234.5, 2, 1, "12.3e+02"},
                                   RealCase{true, 1.0 / 0.0, 1, 2, "inf"}};

TEST(RealText, Writes) {
    for (const RealCase& c : kRealTextCases) {
        // 400 bytes hold the longest row, 1e-300 written with 300 fraction digits.
        char buf[400];
        int32_t n = c.exponent ? vek::exptext(buf, c.value, c.whole, c.fraction)
                               : vek::fixedtext(buf, c.value, c.whole, c.fraction);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.text)
            << (c.exponent ? "exptext " : "fixedtext ") << c.value << ' ' << c.whole << ' ' << c.fraction;
    }
}

TEST(DecDigits, TruncatedDigitsAndExponent) {
    char buf[8];
    EXPECT_EQ(vek::decdigits(buf, 1234.5, 5), 4);
    EXPECT_EQ(std::string(buf, 5), "12345");
    EXPECT_EQ(vek::decdigits(buf, -0.05, 2), -1);
    EXPECT_EQ(std::string(buf, 2), "50");
    EXPECT_EQ(vek::decdigits(buf, 0.0, 3), 0);
    EXPECT_EQ(std::string(buf, 3), "000");
}

// scale10 multiplies by a power of ten. Exponents of 600 either way go to infinity or to zero.
TEST(Scale10, PowersBeyondTheTableOverflow) {
    EXPECT_DOUBLE_EQ(vek::scale10(1.5, 3), 1500);
    EXPECT_DOUBLE_EQ(vek::scale10(1500, -3), 1.5);
    EXPECT_TRUE(std::isinf(vek::scale10(1, 600)));
    EXPECT_EQ(vek::scale10(1, -600), 0.0);
}

TEST(TextHelpers, JoinSearchCompare) {
    char buf[8];
    // strjoin returns a pointer to the terminator it writes, which lets calls be chained.
    char* end = vek::strjoin(buf, sizeof buf, {"ab", "cd"});
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(end - buf, 4);
    // With 4 bytes left only "efg" and the terminator fit.
    end = vek::strjoin(end, static_cast<size_t>(buf + sizeof buf - end), {"efghij"});
    EXPECT_STREQ(buf, "abcdefg");  // bounded: the rest is dropped
    // strindex and strfindany give the index of the first match, or the string length when nothing
    // matches.
    EXPECT_EQ(vek::strindex("hello", 'l'), 2);
    EXPECT_EQ(vek::strindex("hello", 'z'), 5);
    EXPECT_EQ(vek::strfindany("hello", "ol"), 2);
    EXPECT_EQ(vek::strfindany("hello", "xyz"), 5);
    // streq and memeq return 1 or 0 and compare case-sensitively.
    EXPECT_EQ(vek::streq("Ab", "Ab"), 1);
    EXPECT_EQ(vek::streq("Ab", "ab"), 0);
    EXPECT_EQ(vek::memeq("abc", "abd", 2), 1);
    EXPECT_EQ(vek::memeq("abc", "abd", 3), 0);
    char fill[4] = {};
    // fillbytes and bytecopy return the byte count and add no terminator, so the third x stays
    // after "ab".
    EXPECT_EQ(vek::fillbytes(fill, 3, 'x'), 3u);
    EXPECT_STREQ(fill, "xxx");
    EXPECT_EQ(vek::bytecopy(fill, "ab", 2), 2u);
    EXPECT_STREQ(fill, "abx");
}

// allocnode takes a size and the next node, so c, b, a build the list a→b→c.
TEST(FreeListTo, StopsAtTheStopNode) {
    void* c = vek::allocnode(16, nullptr);
    void* b = vek::allocnode(16, c);
    void* a = vek::allocnode(16, b);
    EXPECT_EQ(vek::freelistto(a, c), c);
    // &c is never a node, so the walk frees c and reaches the list's end.
    EXPECT_EQ(vek::freelistto(c, reinterpret_cast<void*>(&c)), nullptr);  // list ends first
}

// getl reads up to the bound or through a newline, keeps the newline, returns the count and
// returns 0 at end of file.
TEST(Getl, ReadsLinesBounded) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("abcdef\nxy", f);
    std::rewind(f);
    char buf[8];
    // The bound of 4 stops the read before the newline.
    EXPECT_EQ(vek::getl(f, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(vek::getl(f, buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "ef\n");
    EXPECT_EQ(vek::getl(f, buf, 8), 2);
    EXPECT_EQ(vek::getl(f, buf, 8), 0);
    std::fclose(f);
}

// getl with a null stream reports "Vek: getl error" and ends with status 1.
TEST(Fatal, MissingStreamStopsWithStatus1) {
    testing::internal::CaptureStderr();
    // tl::runmain runs the lambda and returns the exit status, so the fatal stop is seen here
    // instead of ending the test.
    int status = tl::runmain([] {
        char buf[4];
        vek::getl(nullptr, buf, 4);
        return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vek: getl error\n");
}

// mulpow2(3, 4) is 3·2^4.
TEST(PowersOfTwo, ScaleAndNormalise) {
    EXPECT_EQ(vek::mulpow2(3, 4), 48);
    double x = 48;
    // normpow2 scales x into [0.5, 1) and returns the power of two: 48 = 0.75·2^6 and 0.1 =
    // 0.8·2^-3. Zero stays zero with exponent 0.
    EXPECT_EQ(vek::normpow2(&x), 6);
    EXPECT_EQ(x, 0.75);
    x = 0.1;
    EXPECT_EQ(vek::normpow2(&x), -3);
    EXPECT_EQ(x, 0.8);
    x = 0;
    EXPECT_EQ(vek::normpow2(&x), 0);
}

}  // namespace
