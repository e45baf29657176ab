// Names, constants and the literal pool: number, character and string
// tables, float conversion against strtod, interned names and the pool.
#include <cstdlib>
#include <cstring>
#include <random>

#include "harness.h"
#include "parser/tokencodes.h"

namespace cpppctest {
namespace {

using cpppc::Parser;
using cpppc::Token;

// A parser whose diagnostics land in a buffer, with a file "open" so they
// carry a position.
struct LexFixture {
    // Diagnostics go to a memory stream, which updates buf and size only on a flush or a close.
    // That is why diags() flushes before it reads them.
    Parser P;
    char* buf = nullptr;
    size_t size = 0;
    LexFixture() {
        P.err = open_memstream(&buf, &size);
        P.errisfile = true;
        // Marks a source as opened and adds a file entry named t.c. Diagnostics written during a
        // test can then name that file and a position.
        P.src.anyopened = true;
        P.srcname = "t.c";
        P.src.files.emplace_back();
        P.src.files.back().name = "t.c";
        // last is taken after the emplace_back, so it points at the element just added.
        P.src.last = &P.src.files.back();
    }
    // The stream is closed before buf is freed, because closing writes the last state of the
    // buffer. P.err is then cleared so nothing goes on writing to the closed stream.
    ~LexFixture() {
        std::fclose(P.err);
        P.err = nullptr;
        std::free(buf);
    }
    std::string diags() {
        std::fflush(P.err);
        std::string s(buf, size);
        // keep only the message texts
        std::string out;
        // Splits the buffer at each newline. For each line it keeps the text after the first space
        // that follows the first colon, so a line such as "t.c:3:4: bad integer constant 08" gives
        // "bad integer constant 08". Messages are joined with '|', and no output gives "".
        for (size_t pos = 0; pos < s.size();) {
            size_t end = s.find('\n', pos);
            std::string line = s.substr(pos, end - pos);
            out += (out.empty() ? "" : "|") + line.substr(line.find(' ', line.find(':')) + 1);
            pos = end + 1;
        }
        return out;
    }
};

// One row of the integer and character table. code is the expected token code, value is the low 32
// bits of ival, diag is the joined messages ("" for none), and u turns on option u.
struct NumberCase {
    std::string text;
    uint16_t code;
    uint32_t value;
    std::string diag;
    bool u = false;
};

// Lets gtest name a failing row by its text, with " -u" added when the option is set.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text << (c.u ? " -u" : ""); }

class Numbers : public testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, Convert) {
    const NumberCase& c = GetParam();
    LexFixture f;
    f.P.opt.u = c.u;
    Token t;
    // Text that starts with a quote or an L prefix goes to the character-constant path; everything
    // else goes to the number path.
    if (c.text[0] == '\'' || c.text[0] == 'L')
        cpppc::charconst(f.P, t, c.text.data(), c.text.size());
    else
        cpppc::lexnumber(f.P, t, c.text.data(), c.text.size());
    EXPECT_EQ(t.code, c.code) << c.text;
    // ival is cut to 32 bits, so a sign-extended result reads as 0xFFFFFFFF. For example, '\377'
    // is 0xFFFFFFFF by default but 255 with -u.
    EXPECT_EQ(static_cast<uint32_t>(t.ival), c.value) << c.text;
    EXPECT_EQ(f.diags(), c.diag) << c.text;
}

// Worked rows: 5000000000 wraps to 5000000000 - 4294967296 = 705032704 and reports the overflow,
// and 4294967296 wraps to 0. 'ab' packs as ('a' << 8) | 'b' = 0x6162. '\q' keeps both characters,
// 0x5C71. '\x123456789' keeps its low byte 0x89, sign-extended to 0xFFFFFF89. 10lL mixes suffix
// cases and is rejected.
INSTANTIATE_TEST_SUITE_P(
    Table, Numbers,
    testing::Values(NumberCase{"0", 160, 0, ""}, NumberCase{"017", 160, 15, ""}, NumberCase{"0x1F", 160, 31, ""},
                    NumberCase{"0b101", 160, 5, ""}, NumberCase{"4294967295", 161, 0xFFFFFFFF, ""},
                    NumberCase{"4294967296", 160, 0, "integer constant too large"},
                    NumberCase{"5000000000", 160, 705032704, "integer constant too large"},
                    NumberCase{"2147483648", 162, 0x80000000, ""}, NumberCase{"2147483647u", 161, 0x7FFFFFFF, ""},
                    NumberCase{"2147483647", 160, 0x7FFFFFFF, ""}, NumberCase{"0x", 160, 0, "invalid hexadecimal number"},
                    NumberCase{"0b", 160, 0, "invalid binary number"},
                    NumberCase{"0x1G", 160, 1, "bad integer constant 0x1G"},
                    NumberCase{"08", 160, 0, "bad integer constant 08"}, NumberCase{"10l", 160, 10, ""},
                    NumberCase{"10ul", 161, 10, ""}, NumberCase{"10LLU", 161, 10, ""},
                    NumberCase{"10lL", 160, 10, "bad integer constant 10lL"},
                    NumberCase{"'a'", 160, 'a', ""}, NumberCase{"'\\377'", 160, 0xFFFFFFFF, ""},
                    NumberCase{"'\\377'", 160, 255, "", true}, NumberCase{"'ab'", 160, 0x6162, ""},
                    NumberCase{"'\\q'", 160, 0x5C71, ""}, NumberCase{"L'x'", 160, 'x', ""},
                    NumberCase{"'\\x41'", 160, 0x41, ""}, NumberCase{"'\\x'", 160, 0, "invalid hexadecimal character"},
                    NumberCase{"'\\x123456789'", 160, 0xFFFFFF89, "hexadecimal constant too large"},
                    NumberCase{"'\\n'", 160, 10, ""}, NumberCase{"'\\0'", 160, 0, ""}));

// One row of the real table: the text, its expected token code, the joined diagnostics, and
// whether option f is on.
struct RealCase {
    std::string text;
    uint16_t code;
    std::string diag;
    bool f = false;
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.text << (c.f ? " -f" : ""); }

class Reals : public testing::TestWithParam<RealCase> {};

TEST_P(Reals, Convert) {
    const RealCase& c = GetParam();
    LexFixture f;
    f.P.opt.f = c.f;
    Token t;
    cpppc::lexnumber(f.P, t, c.text.data(), c.text.size());
    EXPECT_EQ(t.code, c.code) << c.text;
    EXPECT_EQ(f.diags(), c.diag) << c.text;
    // Every row, the float-suffixed ones included, must leave a literal of 8 bytes.
    ASSERT_NE(t.lit, nullptr);
    EXPECT_EQ(t.lit->length, 8u);
}

// Out-of-range values give different messages depending on the exponent: 1e311 reports exponent
// overflow, while 1e309 reports that the constant is out of range. Underflow is silent: 1e-320 and
// 1e-400 give no diagnostic.
INSTANTIATE_TEST_SUITE_P(Table, Reals,
                         testing::Values(RealCase{"1.5", 167, ""}, RealCase{"1.5f", 166, ""}, RealCase{"1.5L", 167, ""},
                                         RealCase{"1.0", 166, "", true}, RealCase{".5e-3", 167, ""},
                                         RealCase{"1e311", 167, "exponent overflow in real"},
                                         RealCase{"1e309", 167, "real constant out of range"},
                                         RealCase{"1e", 167, "missing exponent in real"},
                                         RealCase{"1e+", 167, "missing exponent in real"},
                                         RealCase{"1ef", 166, "missing exponent in real"},
                                         RealCase{"1.5x", 167, "bad real constant 1.5x"},
                                         RealCase{"1.5fl", 166, "bad real constant 1.5fl"},
                                         // a tiny value is a denormal or 0, a float beyond its range infinite
                                         RealCase{"1e-320", 167, ""}, RealCase{"1e-400", 167, ""},
                                         RealCase{"3.5e38f", 166, ""}, RealCase{"1e309f", 166, "real constant out of range"}));

// A float constant is rounded once, from its text to single precision:
// through a double first, a value just above a halfway point between two
// floats would round to the double on the point, then to even.
TEST(Reals, FloatConstantsMatchStrtof) {
    LexFixture f;
    // 1.0000000596046447753906250001 lies just above 1 + 2^-24, the midpoint between 1 and 1 +
    // 2^-23. Rounded straight to float it gives 1 + 2^-23; rounded through a double it gives 1.0.
    // 3.5e38f exceeds the float range and must match strtof's infinity.
    for (std::string s : {"1.0000000596046447753906250001f", "0.1f", "16777217.0f", "1e-40f", "3.4e38f", "3.5e38f"}) {
        Token t;
        cpppc::lexnumber(f.P, t, s.data(), s.size());
        ASSERT_NE(t.lit, nullptr);
        double got;
        // The stored value is read as a double and compared bit for bit with strtof widened to
        // double. This also tells a signed zero from a plain zero.
        std::memcpy(&got, t.lit->bytes.data(), sizeof got);
        double want = std::strtof(s.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << s;
    }
    // None of these constants, not even the overflowing or tiny ones, may produce a diagnostic.
    EXPECT_EQ(f.diags(), "");
}

TEST(Reals, MatchStrtodBitForBit) {
    // The fixed seed makes the same 2000 random texts on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(12345);
    LexFixture f;
    const char* fixed[] = {"0.1", "2.2250738585072014e-308", "4.9e-324", "1.7976931348623157e308", "123456789012345678901234567890.0",
                           "9007199254740993.0", "0.30000000000000004", "1e-320", "3.14159265358979323846264338327950288"};
    std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
    for (int i = 0; i < 2000; ++i) {
        // Builds texts like "12345.<up to 10 digits>e-42": an integer part below 100000, a 32-bit
        // fraction and an exponent from -300 to 299.
        std::string s = std::to_string(rng() % 100000) + "." + std::to_string(rng());
        s += "e" + std::to_string(static_cast<int>(rng() % 600) - 300);
        texts.push_back(s);
    }
    for (const std::string& s : texts) {
        Token t;
        cpppc::lexnumber(f.P, t, s.data(), s.size());
        double want = std::strtod(s.c_str(), nullptr);
        double got;
        // ASSERT ends the whole test at the first text that yields no literal, rather than reading
        // a null pointer.
        ASSERT_NE(t.lit, nullptr);
        std::memcpy(&got, t.lit->bytes.data(), sizeof got);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << s;
    }
}

TEST(Strings, EscapesAndPool) {
    LexFixture f;
    Token a, b, c;
    std::string s1 = "\"\\x41\"";
    cpppc::stringliteral(f.P, a, s1.data(), s1.size());
    // The length counts only the decoded bytes, here the one from \x41, with no trailing NUL.
    ASSERT_EQ(a.lit->length, 1u);
    EXPECT_EQ(a.lit->bytes[0], 'A');
    std::string s2 = "L\"a\\0b\\101\"";
    cpppc::stringliteral(f.P, b, s2.data(), s2.size());
    // In this wide literal each character is still one byte. \0 stays embedded, and octal \101 is
    // 65, 'A'.
    EXPECT_EQ(std::string(b.lit->bytes.begin(), b.lit->bytes.end()), std::string("a\0bA", 4));
    // Two uses of the same literal share one entry with use count 1.
    std::string s3 = "\"A\"";
    cpppc::stringliteral(f.P, c, s3.data(), s3.size());
    // Literals are pooled by decoded content, not spelling: "A" reuses the entry made for "\x41".
    EXPECT_EQ(c.lit, a.lit);
    EXPECT_EQ(c.lit->uses, 1u);
    EXPECT_EQ(f.diags(), "");
}

TEST(Names, InternedOnceWithLengthAndMark) {
    // A bare Parser with no fixture; interning reports nothing, so no error stream is set up.
    Parser P;
    const unsigned char* a = cpppc::internname(P, "alpha", 5);
    const unsigned char* b = cpppc::internname(P, "alphabet", 8);
    EXPECT_EQ(cpppc::internname(P, "alpha", 5), a);
    EXPECT_NE(a, b);
    // The byte before the characters holds the length.
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(std::memcmp(a + 1, "alpha", 6), 0);  // characters and the NUL
    EXPECT_EQ(cpppc::namemark(a), 0);               // the mark byte of its own
    EXPECT_EQ(cpppc::namesyms(a), nullptr);         // and the head of its symbols
    std::string longname(300, 'n');
    const unsigned char* l = cpppc::internname(P, longname.data(), longname.size());
    // The length byte keeps only the length mod 256, so 300 is stored as 44. Names of 300 and 299
    // characters must still be told apart.
    EXPECT_EQ(l[0], 300 % 256);
    EXPECT_NE(cpppc::internname(P, longname.data(), 299), l);
}

TEST(Names, ScalePow10) {
    // Results are compared exactly, so each must equal the correctly rounded decimal, for example
    // 0.01 and 1e300. Zero stays zero.
    EXPECT_EQ(cpppc::scalepow10(1.0, 3), 1000.0);
    EXPECT_EQ(cpppc::scalepow10(1.0, -2), 0.01);
    EXPECT_EQ(cpppc::scalepow10(0.0, 300), 0.0);
    EXPECT_EQ(cpppc::scalepow10(1.0, 300), 1e300);
}

}  // namespace
}  // namespace cpppctest
