// Outside oracles: integer expressions compiled by the host C compiler on
// int32_t/uint32_t, and the text of doubles from the host's "%.10e" put
// through the display steps.
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "fixture.h"

namespace {

// One random integer expression as the evaluator and as C read it.
struct Text {
    // ours is the text the evaluator reads and c the text the host compiler reads. They differ
    // only where the register is spelled $r5 rather than r5, and where a cast is (int) or
    // (unsigned) rather than (int32_t) or (uint32_t).
    std::string ours, c;
};

class IntExprs {
public:
    explicit IntExprs(uint32_t draw) : rng_(draw) {}

    // At depth 0 this ends in an atom, and otherwise it does so one time in four. If not, pick(8)
    // gives a unary operator one time in eight, a cast one time in eight and a binary operator six
    // times in eight. Each operator recurses with depth - 1, so depth bounds the nesting.
    Text expr(int depth) {
        if (depth == 0 || pick(4) == 0) return atom(depth);
        switch (pick(8)) {
        case 0: return unary(depth);
        case 1: return cast(depth);
        default: return binary(depth);
        }
    }

private:
    std::mt19937 rng_;
    uint32_t pick(uint32_t n) { return uint32_t(rng_() % n); }

    // There are four kinds of atom with equal odds: a variable, a decimal from 0 to 39, a full
    // 32-bit hexadecimal constant, or a cast. At depth 0 a variable takes the cast's place, so the
    // recursion stops.
    Text atom(int depth) {
        static const Text vars[] = {{"gi", "gi"}, {"u", "u"}, {"i", "i"}, {"j", "j"}, {"r", "r"}, {"$r5", "r5"}};
        switch (pick(4)) {
        case 0: return vars[pick(6)];
        case 1: {
            uint32_t v = pick(40);
            return {std::to_string(v), std::to_string(v)};
        }
        case 2: {
            uint32_t v = uint32_t(rng_());
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%" PRIX32, v);
            // typed as C types it: int, or unsigned int above INT_MAX
            return {buf, buf};
        }
        default: return depth > 0 ? cast(depth) : vars[pick(6)];
        }
    }

    Text paren(const Text& t) { return {"(" + t.ours + ")", "(" + t.c + ")"}; }

    // The operand is always parenthesized, so - applied to -5 reads -(-5) and never --5, which C
    // would read as a decrement.
    Text unary(int depth) {
        static const char* ops[] = {"-", "~", "!"};
        const char* op = ops[pick(3)];
        Text t = paren(expr(depth - 1));
        return {op + t.ours, op + t.c};
    }

    Text cast(int depth) {
        Text t = paren(expr(depth - 1));
        if (pick(2)) return {"(int)" + t.ours, "(int32_t)" + t.c};
        return {"(unsigned)" + t.ours, "(uint32_t)" + t.c};
    }

    Text binary(int depth) {
        static const char* ops[] = {"+", "-", "*", "/", "%", "<<", ">>", "<", "<=", ">", ">=",
                                    "==", "!=", "&", "^", "|", "&&", "||"};
        std::string op = ops[pick(18)];
        Text l = expr(depth - 1), r = expr(depth - 1);
        // Divisors and shift counts stay where C defines them.
        if (op == "/" || op == "%") r = {"(" + r.ours + " & 15 | 1)", "(" + r.c + " & 15 | 1)"};
        // A count of 0 to 31 stays below the 32-bit width.
        if (op == "<<" || op == ">>") r = {"(" + r.ours + " & 31)", "(" + r.c + " & 31)"};
        Text t{l.ours + " " + op + " " + r.ours, l.c + " " + op + " " + r.c};
        // Two results in three are parenthesized; the bare third leaves the grouping to
        // precedence, which both readers must then resolve alike.
        return pick(3) ? paren(t) : t;
    }
};

bool havecc() { return std::system("cc --version >/dev/null 2>&1") == 0; }

std::string tempname(const std::string& name) {
    return ::testing::TempDir() + "vekexpr_" + std::to_string(getpid()) + "_" + name;
}

using Oracle = ExprFixture;

TEST_F(Oracle, IntegerExpressionsAgreeWithTheHostCompiler) {
    if (!havecc()) GTEST_SKIP() << "no host C compiler (cc)";
    session->target.regs.setreg(vek::RegR0 + 5, 0x80000001u);
    IntExprs gen(20240611);
    std::vector<Text> exprs;
    for (int k = 0; k < 300; ++k) {
        exprs.push_back(gen.expr(1 + k % 4));
        // A register alone shows in hexadecimal: make it a plain value.
        if (exprs.back().ours == "$r5") exprs.back() = {"$r5 + 0", "r5 + 0"};
    }

    std::string src = tempname("oracle.c"), bin = tempname("oracle");
    {
        std::ofstream out(src);
        // P prints by the C type of the expression. A uint32_t result prints as unsigned; anything
        // else, including the int that comparisons, && and || give, is converted to int32_t and
        // printed signed. The declared values must equal what the evaluator reads for the same
        // names, or every line using them disagrees.
        out << "#include <stdio.h>\n#include <stdint.h>\n"
               "#define P(e) _Generic((e), uint32_t: printf(\"%u\\n\", (uint32_t)(e)), default: printf(\"%d\\n\", "
               "(int32_t)(e)))\n"
               "int main(void) {\n"
               "    int32_t gi = -5, i = 20, r = 33;\n"
               "    uint32_t u = 0xFFFFFFFFu, j = 7, r5 = 0x80000001u;\n";
        for (const Text& t : exprs) out << "    P(" << t.c << ");\n";
        out << "    return 0;\n}\n";
    }
    std::string out = tempname("oracle.txt");
    // -fwrapv makes signed overflow wrap as a 32-bit word does, and -w silences warnings. The &&
    // runs the program only when the build succeeded, and the program writes one line per
    // expression.
    std::string cmd = "cc -fwrapv -w -O0 -o " + bin + " " + src + " && " + bin + " > " + out;
    int status = std::system(cmd.c_str());
    std::remove(src.c_str());
    std::remove(bin.c_str());
    ASSERT_EQ(status, 0) << cmd;
    std::ifstream in(out);
    std::string expected;
    for (const Text& t : exprs) {
        std::string line;
        std::getline(in, line);
        // Line k of the output belongs to expression k. The evaluator must print it as four
        // spaces, the text as typed, then " = " and the value. On a mismatch the C text is shown.
        EXPECT_EQ(run("x " + t.ours), "    " + t.ours + " = " + line + "\n") << t.c;
    }
    in.close();
    std::remove(out.c_str());
}

// The display steps of a double, written again from the host's text.
std::string display(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10e", d);
    std::string t = buf;
    // NaN and infinity return before the parsing below, since their text has no 'e' to split at;
    // the sign of a NaN comes from signbit.
    if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    std::string sign;
    if (t[0] == '-') {
        sign = "-";
        t.erase(0, 1);
    }
    size_t e = t.find('e');
    std::string mantissa = t.substr(0, e), exponent = t.substr(e);
    int x = std::atoi(exponent.c_str() + 1);
    mantissa.pop_back();   // the tenth fraction digit
    while (mantissa.size() > 3 && mantissa.back() == '0') mantissa.pop_back();
    // The tenth fraction digit is cut off, not rounded, and trailing zeros go only down to d.d.
    // digits is the mantissa without its point, so 1.5 becomes 15. For double(0.1f),
    // 1.0000000149e-01 becomes 1.000000014 and shows as 0.1000000014.
    std::string digits = mantissa.substr(0, 1) + mantissa.substr(2);
    // Exponents from -4 to -1 print as a fraction with -x - 1 leading zeros; 0.0015 has digits 15
    // and x = -3, which gives 0.0015.
    if (x >= -4 && x <= -1) {
        std::string s = "0." + std::string(size_t(-x - 1), '0') + digits;
        // Only a mantissa d.0 leaves a final zero here; 0.1 has digits 10 and would otherwise read
        // 0.10.
        if (s.back() == '0') s.pop_back();
        return sign + s;
    }
    // For exponents from 0 to 6, the first x + 1 digits, padded with zeros, form the whole part,
    // and the rest (or 0) form the fraction. 1500 gives 1500.0, and 123.456 gives 123 and 456.
    if (x >= 0 && x <= 6) {
        std::string whole;
        for (size_t k = 0; k <= size_t(x); ++k) whole += k < digits.size() ? digits[k] : '0';
        std::string frac = digits.size() > size_t(x) + 1 ? digits.substr(size_t(x) + 1) : "0";
        return sign + whole + "." + frac;
    }
    // Other exponents keep the host's scientific form, e.g. 1e7 as 1.0e+07 and 1e-310 as 1.0e-310.
    return sign + mantissa + exponent;
}

TEST(Doubles, DisplayAgreesWithTheHostText) {
    struct Row {
        double d;
        const char* text;
    };
    for (Row r : {Row{1500.0, "1500.0"}, Row{0.0015, "0.0015"}, Row{1.0e10, "1.0e+10"}, Row{1e-5, "1.0e-05"},
                  Row{1e7, "1.0e+07"}, Row{9999999.0, "9999999.0"}, Row{0.1 + 0.2, "0.3"}, Row{0.1, "0.1"},
                  Row{double(0.1f), "0.1000000014"}, Row{0.0, "0.0"}, Row{-2.5, "-2.5"}, Row{100.0, "100.0"},
                  Row{123.456, "123.456"}, Row{0.015, "0.015"}, Row{12345678.0, "1.2345678e+07"},
                  Row{-0.5, "-0.5"}, Row{1e300, "1.0e+300"}, Row{NAN, "nan"}, Row{-NAN, "-nan"}, Row{INFINITY, "inf"},
                  Row{-INFINITY, "-inf"}, Row{-0.0, "-0.0"}, Row{1e-310, "1.0e-310"}}) {
        EXPECT_EQ(vek::dbltext(r.d), r.text) << r.text;
        EXPECT_EQ(display(r.d), r.text) << r.text;
    }
    std::mt19937_64 rng(99);
    for (int k = 0; k < 2000; ++k) {
        double d;
        // Odd k uses raw 64-bit patterns, which reach NaNs, infinities and subnormals. Even k uses
        // integers from -1000000 to 1000000 scaled by 10 to the power -14 through 10.
        if (k % 2) {
            uint64_t bits = rng();
            std::memcpy(&d, &bits, sizeof d);
        } else {
            d = double(int64_t(rng() % 2000001) - 1000000) * std::pow(10.0, int(rng() % 25) - 14);
        }
        EXPECT_EQ(vek::dbltext(d), display(d)) << std::hexfloat << d;
    }
}

TEST(Doubles, ConversionsToIntegers) {
    EXPECT_EQ(vek::dbltoint(NAN, 24), 0u);
    EXPECT_EQ(vek::dbltoint(3.7, 24), 3u);
    EXPECT_EQ(vek::dbltoint(-3.7, 24), uint32_t(-3));
    // as the compiled code converts: 0xFFFFFFFF from 2^32 up for int too,
    // negative values to unsigned types as their word, a char keeping the
    // low bits of the word (cut by the type afterwards)
    EXPECT_EQ(vek::dbltoint(1e20, 24), 0xFFFFFFFFu);
    EXPECT_EQ(vek::dbltoint(3e9, 24), 3000000000u);
    EXPECT_EQ(vek::dbltoint(-1e20, 24), 0x80000000u);
    EXPECT_EQ(vek::dbltoint(1e20, 33), 0xFFFFFFFFu);
    EXPECT_EQ(vek::dbltoint(-1.0, 26), 0xFFFFFFFFu);
    EXPECT_EQ(vek::dbltoint(-200.0, 8), uint32_t(-200));
    EXPECT_EQ(vek::dbltoint(0.5, 1), 1u);
    EXPECT_EQ(vek::inttodbl(0xFFFFFFFF, 26), 4294967295.0);
    EXPECT_EQ(vek::inttodbl(0xFFFFFFFF, 24), -1.0);
}

}  // namespace
