// The line language's integer expressions: lineexpr is a recursive descent
// over five binding levels; all arithmetic wraps in 32 bits.
#include "vek/command/point/point.h"

#include "vek/core/support/messages.h"
#include "vek/core/support/text.h"

namespace vek {

namespace {

// The expression grammar, loosest level first:
//   logical    := compare { ("&&" | "||") compare }
//   compare    := additive { ("<" | ">" | "<=" | ">=" | "==" | "!=") additive }
//   additive   := ["+" | "-"] term { ("+" | "-" | "^" | "|") term }
//   term       := operand { ("*" | "/" | "%" | "&" | "<<" | ">>") operand }
//   operand    := number | 'chars' | "(" logical ")" | "!" operand | "~" operand
struct LineParser {
    // A reference to the caller's cursor, so every advance made here also moves lineexpr's
    // argument, which is how cursor ends up just after the expression.
    const char*& p;
    // Nesting of operands ('(', '!', '~'); beyond the bound the expression
    // is a syntax error, reported once, and the rest reads as 0 so the stack
    // stays bounded whatever the text.
    static constexpr int kMaxDepth = 256;
    int depth = 0;
    // Once set, operand returns 0 without reading any text, so each loop above it finds no
    // operator and returns.
    bool abandoned = false;

    // After abandonment no further messages are raised, so a too-deep expression gets a single
    // message 13.
    void report(int32_t id) {
        if (!abandoned) errmsg(id);
    }

    void blanks() {
        while (*p == ' ' || *p == '\t') ++p;
    }
    // Matches op as a prefix at p and moves past it only on a full match, so a failed try leaves p
    // unchanged; a NUL in the text differs from every op character and stops the scan.
    bool take(const char* op) {
        size_t n = 0;
        while (op[n] && p[n] == op[n]) ++n;
        if (op[n] != '\0') return false;
        p += n;
        return true;
    }
    // Arithmetic goes through uint32_t so that overflow wraps modulo 2^32 instead of being signed
    // overflow.
    static int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
    static uint32_t bits(int32_t v) { return static_cast<uint32_t>(v); }

    int32_t logical() {
        int32_t left = compare();
        for (;;) {
            blanks();
            if (take("&&")) {
                int32_t right = compare();
                // Both sides are always evaluated, with no short-circuit, and the result is 0 or
                // 1.
                left = left != 0 && right != 0;
            } else if (take("||")) {
                int32_t right = compare();
                left = left != 0 || right != 0;
            } else {
                return left;
            }
        }
    }

    int32_t compare() {
        int32_t left = additive();
        for (;;) {
            blanks();
            // The two-character operators are tried first so that "<=" is not read as "<" followed
            // by "=".
            if (take("<=")) left = left <= additive();
            else if (take(">=")) left = left >= additive();
            else if (take("==")) left = left == additive();
            else if (take("!=")) left = left != additive();
            else if (p[0] == '<' && p[1] != '<' && take("<")) left = left < additive();
            else if (p[0] == '>' && p[1] != '>' && take(">")) left = left > additive();
            else return left;
        }
    }

    int32_t additive() {
        blanks();
        int32_t left;
        // A leading sign applies to the first term only: "-2*3" gives -6 and "-2+3" gives 1; the
        // wrapped negation leaves INT32_MIN as INT32_MIN.
        if (take("-")) left = wrap(0u - bits(term()));
        else if (take("+")) left = term();
        else left = term();
        for (;;) {
            blanks();
            if (take("+")) left = wrap(bits(left) + bits(term()));
            else if (take("-")) left = wrap(bits(left) - bits(term()));
            else if (take("^")) left ^= term();
            else if (p[0] == '|' && p[1] != '|' && take("|")) left |= term();
            else return left;
        }
    }

    int32_t term() {
        int32_t left = operand();
        for (;;) {
            blanks();
            if (take("*")) {
                left = wrap(bits(left) * bits(operand()));
            } else if (take("/") || (p[0] == '%' && take("%"))) {
                // After take, p[-1] is the character just consumed, which tells "/" from "%".
                bool divide = p[-1] == '/';
                int32_t right = operand();
                // On a zero divisor left keeps its value and evaluation goes on.
                if (right == 0) {
                    report(12);
                } else if (right == -1) {
                    // -1 is handled separately because INT32_MIN / -1 overflows: the quotient is
                    // the wrapped negation (INT32_MIN stays INT32_MIN) and the remainder is 0.
                    left = divide ? wrap(0u - bits(left)) : 0;
                } else {
                    left = divide ? left / right : left % right;
                }
            } else if (p[0] == '&' && p[1] != '&' && take("&")) {
                left &= operand();
            } else if (take("<<")) {
                // The count is masked to 0..31, so 1<<33 gives 2.
                left = wrap(bits(left) << (bits(operand()) & 31));
            } else if (take(">>")) {
                left >>= bits(operand()) & 31;
            } else {
                return left;
            }
        }
    }

    int32_t operand() {
        if (abandoned) return 0;
        // Each '(', '!' and '~' recurses through here, so depth bounds the recursion.
        if (depth >= kMaxDepth) {
            report(13);
            abandoned = true;
            return 0;
        }
        ++depth;
        int32_t value = nested();
        --depth;
        return value;
    }

    int32_t nested() {
        blanks();
        if (take("(")) {
            int32_t value = logical();
            blanks();
            if (!take(")")) report(13);
            return value;
        }
        if (take("!")) return operand() == 0;
        if (take("~")) return ~operand();
        if (*p == '\'') {
            uint32_t value = 0;
            // Characters are packed base 256 with the first one highest: 'ab' is 0x6162. Beyond
            // four characters only the last four survive, and an unclosed quote stops at the NUL.
            for (++p; *p != '\0' && *p != '\''; ++p) value = value * 256 + static_cast<unsigned char>(*p);
            if (*p == '\'') ++p;
            return wrap(value);
        }
        // The text is NUL-ended; the number grammar stops at the NUL.
        int32_t value = 0;
        // p advances by the count parselong returns; value stays 0 when nothing is taken.
        p += parselong(p, INT32_MAX, &value, 1);
        return value;
    }
};

}  // namespace

int32_t lineexpr(const char*& cursor) {
    // Each call gets a fresh parser, so depth and the abandoned state start over.
    LineParser parser{cursor};
    return parser.logical();
}

}  // namespace vek
