/*
 * Tests the vek formatter, which expands a format string against a list of FmtArg values. A table
 * of format cases goes through fmtbufv into a fixed buffer. Further tests check that fmtbuf never
 * stores past its size and that fixed and exponent fields of extreme doubles stay inside the
 * conversion area. They also check that fmttextv returns the whole text however wide the field,
 * and that fmtsink hands each piece to a callback.
 */
#include "vek/core/support/format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using vek::FmtArg;

// One table entry holds a format, its arguments in order and the exact text the expansion must
// give. Every expected text must fit the 300-byte buffer that Expands uses.
struct FormatCase {
    const char* format;
    std::vector<FmtArg> args;
    std::string expected;
};

const char kAbc[] = "abcdef";

// Each case's expected text shows the conversion. For example, "%hl" of -1 gives the 32-bit hex
// ffffffff, "%zl" of 5 gives 101 and "%ol" of 8 gives 10. "%-*6l|" of 42 pads on the right with
// '*' to six places. "%l" of 2.9 gives 2, and a missing text argument reads as empty.
const FormatCase kFormatterCases[] = {
    // pad and sign
    FormatCase{"%+08l", {-5}, "000000-5"}, FormatCase{"%+08hl", {0x1F}, "0000001f"},
    FormatCase{"%hl", {-1}, "ffffffff"}, FormatCase{"%l", {-1}, "-1"}, FormatCase{"%ul", {-1}, "4294967295"},
    FormatCase{"%zl", {5}, "101"}, FormatCase{"%ol", {8}, "10"}, FormatCase{"%i", {-7}, "-7"},
    FormatCase{"%-*6l|", {42}, "42****|"}, FormatCase{"%+010ul", {123}, "0000000123"},
    // 8- and 16-bit conversions
    FormatCase{"%c", {0x1FF}, "511"}, FormatCase{"%uc", {0x1FF}, "255"}, FormatCase{"%hc", {0x1FF}, "ff"},
    FormatCase{"%ac", {65}, "A"}, FormatCase{"%s", {0x8000}, "-32768"}, FormatCase{"%us", {0x8000}, "32768"},
    FormatCase{"%as", {0x4142}, "AB"}, FormatCase{"%al", {0x41424344}, "ABCD"},
    // texts and bytes
    FormatCase{"%- 6p|", {"ab"}, "ab    |"}, FormatCase{"%.2p", {kAbc}, "ab"}, FormatCase{"%4p", {"ab"}, "  ab"},
    FormatCase{"%b", {kAbc, 3}, "abc"}, FormatCase{"%.2b", {kAbc, 3}, "ab"}, FormatCase{"%+ np", {5, "ab"}, "   ab"},
    FormatCase{"%p:%i | %b", {"x", 3, kAbc, 2}, "x:3 | ab"}, FormatCase{"%+0nhl", {8, 0x1234}, "00001234"},
    // doubles
    FormatCase{"%1.5f", {2.0}, "2.00000"}, FormatCase{"%f", {2.75}, "3"}, FormatCase{"%.6f", {8.2}, "8.200000"},
    FormatCase{"%.3d", {1234.5}, "1.234e+03"}, FormatCase{"%8.1f|", {-1.25}, "    -1.2|"},
    // size letters as conversions, other characters
    FormatCase{"%h ", {255}, "ff "}, FormatCase{"0x%hL", {0xAB}, "0xabL"}, FormatCase{"%a!", {0x41424344}, "ABCD!"},
    FormatCase{"%q", {}, "q"}, FormatCase{"%5%", {}, "    %"}, FormatCase{"%10x|", {}, "          |"},
    FormatCase{"%-.4x|", {}, "....|"}, FormatCase{"end%", {}, "end"}, FormatCase{"flag%-", {}, "flag"},
    // arguments of the wrong kind or missing read as nothing
    FormatCase{"[%p][%l][%f]", {}, "[][0][0]"}, FormatCase{"[%p]", {7}, "[]"}, FormatCase{"%l", {2.9}, "2"},
    FormatCase{"%.1f", {3}, "3.0"},
    // 64-bit host values: only the low 32 bits are a target value
    FormatCase{"%hl", {0x123456789LL}, "23456789"}};

TEST(Formatter, Expands) {
    for (const FormatCase& c : kFormatterCases) {
        char buf[300];
        // fmtbufv returns the count of characters stored, and only that many are compared, so the
        // check does not depend on a terminating NUL.
        int32_t n = vek::fmtbufv(buf, sizeof buf, c.format, c.args);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.expected) << "format \"" << c.format << '"';
    }
}

// Size 4 with "%10l" stores only the first four pad blanks and returns 4, not the full width of
// 10. The dots at offsets 4 and 5 stay untouched. Size 0 stores nothing. "abc" then "defg" in size
// 5 stop after "abcde".
TEST(FmtBuf, StoresAtMostItsSize) {
    char buf[16] = "..............";
    EXPECT_EQ(vek::fmtbuf(buf, 4, "%10l", 7), 4);
    EXPECT_EQ(std::string(buf, 6), "    ..");
    EXPECT_EQ(vek::fmtbuf(buf, 0, "abc"), 0);
    EXPECT_EQ(vek::fmtbuf(buf, 5, "%p%p", "abc", "defg"), 5);
    EXPECT_EQ(std::string(buf, 6), "abcde.");
}

TEST(FmtBuf, FieldsStayInsideTheConversionArea) {
    // The widest fixed and exponent fields the language allows: every
    // integer digit of the largest doubles, none dropped in front.
    static char big[600];
    int32_t n = vek::fmtbuf(big, sizeof big, "%.200f", -1e300);
    // Only 125 fraction digits come out although 200 were asked: 1 + 301 + 1 + 125 = 428.
    EXPECT_EQ(n, 1 + 301 + 1 + 125);  // sign, integer digits, point, fraction
    EXPECT_EQ(std::string(big, 3), "-10");
    n = vek::fmtbuf(big, sizeof big, "%f", 1e200);   // the double nearest 1e200, to 17 digits
    EXPECT_EQ(std::string(big, static_cast<size_t>(n)), "99999999999999997" + std::string(183, '0'));
    n = vek::fmtbuf(big, sizeof big, "%f", -1.7976931348623157e308);
    EXPECT_EQ(std::string(big, static_cast<size_t>(n)), "-17976931348623157" + std::string(292, '0'));
    n = vek::fmtbuf(big, sizeof big, "%2.1f", 3.4028234663852886e38);
    EXPECT_EQ(std::string(big, static_cast<size_t>(n)), "340282346638528860" + std::string(21, '0') + ".0");
    // The 119 zeros, then 1 and five zeros, make up the 125 fraction digits asked for.
    n = vek::fmtbuf(big, sizeof big, "%.125f", 1e-120);  // fraction digits right of 17 significant ones
    EXPECT_EQ(std::string(big, static_cast<size_t>(n)), "0." + std::string(119, '0') + "100000");
    n = vek::fmtbuf(big, sizeof big, "%.200d", -1.5e-300);
    EXPECT_EQ(std::string(big + n - 5, 5), "e-300");
    // Here the fraction stops at 121 digits, so the count is 1 + 1 + 1 + 121 + 5 = 129.
    EXPECT_EQ(n, 1 + 1 + 1 + 121 + 5);  // sign, digit, point, fraction, exponent
}

// Unlike fmtbuf, fmttextv returns a std::string, so a 500-wide field gives all 499 pad blanks and
// the digit.
TEST(FmtText, HoldsTheWholeTextOfAnyField) {
    const FmtArg wide[] = {FmtArg(7)};
    EXPECT_EQ(vek::fmttextv("[%500l]", wide), "[" + std::string(499, ' ') + "7]");
    const FmtArg big[] = {FmtArg(-1.7976931348623157e308)};
    EXPECT_EQ(vek::fmttextv("%.2f", big), "-17976931348623157" + std::string(292, '0') + ".00");
    const FmtArg f[] = {FmtArg(double(3.4028234663852886e38f))};
    // With no precision, the d conversion keeps no fraction digits, as f does ("%f" of 2.75 gives
    // 3 above).
    EXPECT_EQ(vek::fmttextv("%d", f), "3e+38");
}

// The sink gets ctx back unchanged as its first argument. "v=%3l;" with 12 arrives as four calls:
// the literal "v=", one pad blank, the digits "12" and the literal ";".
TEST(FmtSink, OneCallPerRunPadAndField) {
    std::vector<std::string> pieces;
    auto sink = [](void* ctx, const char* text, int32_t len) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(text, static_cast<size_t>(len));
    };
    const FmtArg args[] = {FmtArg(12)};
    vek::fmtsink(sink, &pieces, "v=%3l;", args);
    EXPECT_EQ(pieces, (std::vector<std::string>{"v=", " ", "12", ";"}));
}

}  // namespace
