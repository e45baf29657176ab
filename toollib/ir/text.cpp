// The text form of the intermediate file (described in ir.h): a printer that
// writes one record per line and a parser that reads the same text back, both
// walking the layout table, so that printing and parsing any decodable file
// gives the same bytes again.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "toollib/ir/ir.h"

namespace ir {

namespace {

// Pairs an operator code with its text name; opname scans by code and parseop scans by name, both
// linearly, so the first matching entry wins.
struct OpName {
    uint8_t op;
    const char* name;
};

// Operator names of the text form; codes without a name print as numbers.
constexpr OpName kOpNames[] = {
    {O_LEAF, "leaf"},      {O_ADD, "+"},          {O_SUB, "-"},         {O_MUL, "*"},
    {O_DIV, "/"},          {O_MOD, "%"},          {O_SHL, "<<"},        {O_SHR, ">>"},
    {O_AND, "&"},          {O_XOR, "^"},          {O_OR, "|"},          {O_LT, "<"},
    {O_GE, ">="},          {O_GT, ">"},           {O_LE, "<="},         {O_EQ, "=="},
    {O_NE, "!="},          {O_ADDASG, "+="},      {O_SUBASG, "-="},     {O_MULASG, "*="},
    {O_DIVASG, "/="},      {O_MODASG, "%="},      {O_SHLASG, "<<="},    {O_SHRASG, ">>="},
    {O_ANDASG, "&="},      {O_XORASG, "^="},      {O_ORASG, "|="},      {O_ANDAND, "&&"},
    {O_OROR, "||"},        {O_ASSIGN, "="},       {O_COMMA, ","},       {O_COND, "?:"},
    {O_POSTINC, "post++"}, {O_POSTDEC, "post--"}, {O_NEG, "neg"},       {O_IND, "ind"},
    {O_ADDR, "addr"},      {O_NOT, "!"},          {O_COMPL, "~"},       {O_CAST, "cast"},
    {O_CALL, "call"},      {O_CALLARGS, "callargs"}, {O_ARG, "arg"},    {O_ASM, "asm"},
    {O_ASMARGS, "asmargs"}, {O_NEGSELF, "negself"}, {O_COMPLSELF, "complself"},
};

// Indexed by type code 0 to 15; a null entry has no name, so printtype writes it as "t" plus the
// number and parsetype reads that form back.
constexpr const char* kTypeNames[16] = {
    nullptr, "char", "uchar", "short", "sbits", "ushort", "int", "ibits",
    "uint", "float", "double", "ptr", "real", "cbits", "struct", nullptr,
};

// Uppercase hex with a 0x prefix and no padding, e.g. 255 gives "0xFF"; parseint accepts either
// letter case, so this reads back unchanged.
std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%" PRIX64, v);
    return buf;
}

// memcpy copies the raw bytes, so the double holds exactly these 64 bits, NaN payloads included.
double bitsdouble(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint64_t doublebits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// The shortest decimal text that reads back as the same bits; NaNs keep
// their payload as hex bits.
std::string printdouble(uint64_t bits) {
    // Decimal text cannot carry a NaN payload, so a NaN prints as 16 hex digits, which floating()
    // reads back as raw bits.
    double d = bitsdouble(bits);
    if (std::isnan(d)) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "0x%016" PRIX64, bits);
        return buf;
    }
    char buf[40];
    // Tries 1 to 17 significant digits and stops at the first text whose strtod value has the same
    // bits; 17 digits are enough for any finite double. For example, 0.1 stops at precision 1 as
    // "0.1", -0.0 gives "-0", and an infinity gives "inf", which strtod also reads.
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (doublebits(std::strtod(buf, nullptr)) == bits) break;
    }
    return buf;
}

// Appends one field's text with no leading space; an absent MARK appends nothing, which printtext
// checks so that it adds no separator either.
void printfield(std::string& out, Field f, const FieldValue& v) {
    switch (f) {
        case Field::U8:
        case Field::U16:
        case Field::U32: out += std::to_string(v.num); break;
        // Only the low 32 bits are printed, as a signed value, so a num of 0xFFFFFFFF prints as
        // -1; the parser reads it back as the same 32 bits.
        case Field::S32: out += std::to_string(static_cast<int32_t>(static_cast<uint32_t>(v.num))); break;
        case Field::HEX16:
        case Field::HEX32: out += hex(v.num); break;
        case Field::F64: out += printdouble(v.num); break;
        case Field::NAME: out += printname(v.name); break;
        case Field::TYPE: out += printtype(v.type); break;
        case Field::TEXT8:
        case Field::TEXT16: out += printquoted(v.text); break;
        case Field::TREE: out += printtree(*v.tree); break;
        case Field::MARK:
            if (!v.present) return;
            out += std::to_string(v.num);
            break;
        // The tree is printed only when one is attached; the parser reads a tree only when the
        // leading number is nonzero, so the two must agree.
        case Field::LOOPTREE:
            out += std::to_string(v.num);
            if (v.tree) out += " " + printtree(*v.tree);
            break;
        // The list is flat and carries no count: on parsing, the record's first field gives the
        // number of labels, or the number of value and label pairs for CASES.
        case Field::LABELS:
        case Field::CASES: {
            const char* sep = "";
            for (size_t k = 0; k < v.list.size(); ++k) {
                out += sep;
                sep = " ";
                // In CASES the even positions hold case values and print signed, e.g. 0xFFFFFFFE
                // as -2; labels print unsigned.
                bool value = f == Field::CASES && k % 2 == 0;
                out += value ? std::to_string(static_cast<int32_t>(v.list[k])) : std::to_string(v.list[k]);
            }
            break;
        }
    }
}

}  // namespace

// Returns nullptr for codes that have no name; printtree then writes the code as a decimal number.
const char* opname(uint8_t op) {
    for (const OpName& o : kOpNames)
        if (o.op == op) return o.name;
    return nullptr;
}

// Codes of 16 or more have no name, and neither do the null table entries.
const char* typecodename(uint8_t typecode) { return typecode < 16 ? kTypeNames[typecode] : nullptr; }

// Each escape here has an inverse in LineParser::quoted. Bytes outside 0x20 to 0x7E become \xHH,
// e.g. 0xE9 gives "\xE9". '#' and brackets are kept raw, because the tokenizer reads the whole
// quoted run at once.
std::string printquoted(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += ch;
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                }
        }
    }
    return out + "\"";
}

// Prints "[number]" when no name is present, or "[number kind \"name\"]" when one is, e.g. [7 0x2
// "x"]; LineParser::name tells the two forms apart by whether a ']' follows the number.
std::string printname(const NameBlock& n) {
    std::string out = "[" + std::to_string(n.number);
    if (n.present) out += " " + hex(n.kind) + " " + printquoted(n.name);
    return out + "]";
}

// Prints the name, then suffixes in a fixed order: /attr, >ptrattr, :bitpos:bitwidth, =size, and
// +extra for the code's 0x70 bits. parsetype accepts the suffixes in any order, but it requires
// that >, : and = appear exactly when the code needs them.
std::string printtype(const TypeDescriptor& t) {
    uint8_t c = t.typecode();
    std::string out = typecodename(c) ? typecodename(c) : "t" + std::to_string(c);
    if (t.hasattr()) out += "/" + hex(t.attr);
    if (c == T_POINTER) out += ">" + hex(t.ptrattr);
    if (isbitfieldcode(c)) out += ":" + std::to_string(t.bitpos) + ":" + std::to_string(t.bitwidth);
    if (c == T_STRUCT) out += "=" + std::to_string(t.size);
    // The bits are printed as hex, e.g. 0x20 gives "+0x20"; parsetype ORs them back into the code.
    if (t.code & 0x70) out += "+" + hex(t.code & 0x70u);
    return out;
}

// Prefix form in the same order as LineParser::tree reads it. A leaf is "(leaf type [name] value
// storage flag)". Any other node is the operator, its type and the left subtree, followed by the
// middle subtree for ?:, the text when hastext holds, and the right subtree when hasright holds.
std::string printtree(const Tree& t) {
    std::string out = "(";
    const char* name = opname(t.op);
    out += name ? name : std::to_string(t.op);
    out += " " + printtype(t.type);
    if (t.op == O_LEAF) {
        out += " " + printname(t.name) + " " + std::to_string(t.value) + " " + std::to_string(t.storage) + " " +
               std::to_string(t.flag);
    } else {
        out += " " + printtree(*t.left);
        if (t.op == O_COND) out += " " + printtree(*t.middle);
        if (hastext(t.op)) out += " " + printquoted(t.text);
        if (hasright(t.op)) out += " " + printtree(*t.right);
    }
    return out + ")";
}

// The first line is the header, with its bytes and then its quoted strings; each record follows on
// its own line as its code and then its fields in layout order. The optional "%08zx: " offset
// prefix is dropped again by parsetext through isoffset.
std::string printtext(const File& f, const TextOptions& opt) {
    std::string out = opt.offsets ? "00000000: header" : "header";
    for (uint8_t b : f.header.bytes) {
        char buf[8];
        std::snprintf(buf, sizeof buf, " 0x%02X", b);
        out += buf;
    }
    for (const std::string& s : f.header.strings) out += " " + printquoted(s);
    out += "\n";
    for (const Record& r : f.records) {
        if (opt.offsets) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08zx: ", r.offset);
            out += buf;
        }
        out += std::to_string(r.code);
        const Layout* layout = recordlayout(r.code);
        // Stops at the shorter of the layout and the record's field list; a code without a layout
        // prints only the code, and parsetext rejects such a line.
        for (size_t i = 0; layout && i < layout->fields.size() && i < r.fields.size(); ++i) {
            std::string field;
            printfield(field, layout->fields[i], r.fields[i]);
            // An absent MARK yields an empty string, so no separator is added for it.
            if (!field.empty()) out += " " + field;
        }
        out += "\n";
    }
    return out;
}

// ---- parser ----

namespace {

// One of the characters of a set; a NUL byte is none of them (strchr alone
// would find the set's terminator).
bool oneof(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Word is any run of characters without delimiters; Str holds the already decoded contents of a
// quoted text. Open and Close delimit trees, and OpenB and CloseB delimit name blocks.
enum class Tok { Word, Str, Open, Close, OpenB, CloseB };

struct Token {
    Tok kind;
    std::string text;
};

// Splits one line into tokens on construction; the methods then consume them through pos_ in the
// order the layout demands. Every failure throws a TextError that carries the line number.
class LineParser {
public:
    LineParser(std::string_view line, int number) : lineno_(number) { tokenize(line); }

    [[noreturn]] void error(const std::string& msg) const { throw TextError{lineno_, msg}; }
    bool atend() const { return pos_ >= toks_.size(); }
    bool empty() const { return toks_.empty(); }
    // Reading past the last token throws, so callers never need to check atend before a token the
    // syntax requires.
    const Token& peek() const {
        if (atend()) error("the line ends too early");
        return toks_[pos_];
    }
    Token take() {
        Token t = peek();
        ++pos_;
        return t;
    }
    void expect(Tok kind, const char* what) {
        if (take().kind != kind) error(std::string("expected ") + what);
    }

    // A number between lo and hi, decimal or 0x hex, with an optional '-'.
    int64_t number(int64_t lo, int64_t hi, const char* what) {
        // parseint caps magnitudes at 40 bits, so the lo and hi check runs in int64 without
        // overflow. For example, "-1" fails with lo 0, while "0xFFFFFFFF" passes with hi
        // UINT32_MAX.
        Token t = take();
        if (t.kind != Tok::Word) error(std::string("expected ") + what);
        int64_t v = 0;
        if (!parseint(t.text, v) || v < lo || v > hi) error("bad " + std::string(what) + ": " + t.text);
        return v;
    }

    std::string text(size_t max) {
        Token t = take();
        if (t.kind != Tok::Str) error("expected a quoted text");
        if (t.text.size() > max) error("text longer than " + std::to_string(max) + " bytes");
        return t.text;
    }

    // A ']' right after the number means no name is present; otherwise a kind and a quoted name of
    // at most kMaxName bytes must follow.
    NameBlock name() {
        NameBlock n;
        expect(Tok::OpenB, "a name block");
        n.number = static_cast<uint16_t>(number(0, 0xFFFF, "label number"));
        if (peek().kind != Tok::CloseB) {
            n.present = true;
            n.kind = static_cast<uint8_t>(number(0, 0xFF, "name kind"));
            n.name = text(kMaxName);
        }
        expect(Tok::CloseB, "']'");
        return n;
    }

    TypeDescriptor type() {
        Token t = take();
        if (t.kind != Tok::Word) error("expected a type");
        return parsetype(t.text);
    }

    // depth grows with each nested subtree, so input nested deeper than kMaxTreeDepth is rejected
    // before the recursion goes further.
    std::unique_ptr<Tree> tree(int depth) {
        if (depth > kMaxTreeDepth) error("expression tree too deep");
        expect(Tok::Open, "'(' of a tree");
        auto t = std::make_unique<Tree>();
        Token op = take();
        if (op.kind != Tok::Word) error("expected an operator");
        t->op = parseop(op.text);
        t->type = type();
        if (t->op == O_LEAF) {
            t->name = name();
            // Both signed and unsigned spellings are accepted; the conversion keeps the low 32
            // bits, so 4294967295 and -1 give the same value, and the printer writes it as -1.
            t->value = static_cast<int32_t>(number(INT32_MIN, UINT32_MAX, "value"));
            t->storage = static_cast<uint8_t>(number(0, 0xFF, "storage"));
            t->flag = static_cast<uint8_t>(number(0, 0xFF, "flag"));
        } else {
            t->left = tree(depth + 1);
            if (t->op == O_COND) t->middle = tree(depth + 1);
            if (hastext(t->op)) t->text = text(255);
            if (hasright(t->op)) t->right = tree(depth + 1);
        }
        expect(Tok::Close, "')' after the tree");
        return t;
    }

    // Appends the field to r.fields. The order matters: MARK looks at the field just before it,
    // and LABELS and CASES look at the record's first field.
    void field(Field f, Record& r) {
        FieldValue v;
        switch (f) {
            case Field::U8: v.num = static_cast<uint64_t>(number(0, 0xFF, "byte")); break;
            case Field::U16:
            case Field::HEX16: v.num = static_cast<uint64_t>(number(0, 0xFFFF, "16-bit number")); break;
            case Field::U32:
            case Field::HEX32: v.num = static_cast<uint64_t>(number(0, UINT32_MAX, "32-bit number")); break;
            case Field::S32:
                // The cast keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF, which is what
                // printfield expects.
                v.num = static_cast<uint32_t>(number(INT32_MIN, UINT32_MAX, "32-bit number"));
                break;
            case Field::F64: v.num = floating(); break;
            case Field::NAME: v.name = name(); break;
            case Field::TYPE: v.type = type(); break;
            case Field::TEXT8: v.text = text(255); break;
            case Field::TEXT16: v.text = text(0xFFFF); break;
            case Field::TREE: v.tree = tree(0); break;
            case Field::MARK:
                // Presence is decided by the previous field being nonzero, not by the text, just
                // as printfield writes nothing for an absent mark.
                v.present = r.fields.back().num != 0;
                if (v.present) v.num = static_cast<uint64_t>(number(0, 0xFF, "mark"));
                break;
            case Field::LOOPTREE:
                v.num = static_cast<uint64_t>(number(0, 0xFF, "loop flag"));
                if (v.num) v.tree = tree(0);
                break;
            case Field::LABELS:
                // The count comes from the first field: a count of 3 reads three labels, while for
                // CASES it reads three pairs, six numbers in all.
                for (uint64_t i = 0, n = r.fields.front().num; i < n; ++i)
                    v.list.push_back(static_cast<uint32_t>(number(0, 0xFFFF, "label")));
                break;
            case Field::CASES:
                for (uint64_t i = 0, n = r.fields.front().num; i < n; ++i) {
                    v.list.push_back(static_cast<uint32_t>(number(INT32_MIN, UINT32_MAX, "case value")));
                    v.list.push_back(static_cast<uint32_t>(number(0, 0xFFFF, "label")));
                }
                break;
        }
        r.fields.push_back(std::move(v));
    }

    // Index of the next token to be consumed; only take advances it.
    size_t pos_ = 0;

private:
    // Accepts an optional '-', an optional 0x or 0X prefix and at least one digit, and rejects any
    // other character. For example, "-0x10" gives -16, while "0x" and "12z" fail.
    static bool parseint(const std::string& s, int64_t& v) {
        size_t i = 0;
        bool neg = false;
        if (i < s.size() && s[i] == '-') {
            neg = true;
            ++i;
        }
        int base = 10;
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
        if (i >= s.size()) return false;
        uint64_t acc = 0;
        for (; i < s.size(); ++i) {
            int d;
            char c = s[i];
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            // Checking after every digit keeps acc at most 0xFFFFFFFFFF before the next multiply,
            // so the uint64 never overflows and the negation below always fits.
            if (acc > 0xFFFFFFFFFFull) return false;
        }
        v = neg ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
        return true;
    }

    // A token with a "0x" prefix is raw bits of at most 16 hex digits, as printdouble writes for
    // NaNs; any other token goes through strtod.
    uint64_t floating() {
        Token t = take();
        if (t.kind != Tok::Word) error("expected a floating value");
        const std::string& s = t.text;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            if (s.size() > 18) error("bad floating bits: " + s);
            uint64_t bits = 0;
            for (size_t i = 2; i < s.size(); ++i) {
                char c = s[i];
                int d;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
                else error("bad floating bits: " + s);
                bits = bits << 4 | static_cast<uint64_t>(d);
            }
            return bits;
        }
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // strtod must consume the whole token, so "1.5x" or an empty conversion is rejected.
        if (end == s.c_str() || *end) error("bad floating value: " + s);
        return doublebits(d);
    }

    // Names are tried first, then a plain number from 0 to 255 for codes without a name; error
    // never returns, so no return is needed after it.
    uint8_t parseop(const std::string& s) const {
        for (const OpName& o : kOpNames)
            if (s == o.name) return o.op;
        int64_t v;
        if (parseint(s, v) && v >= 0 && v <= 255) return static_cast<uint8_t>(v);
        error("unknown operator: " + s);
    }

    // The base name runs up to the first suffix character and is either a table name or "t"
    // followed by a number below 16. Each suffix is then one character followed by a number that
    // runs up to the next suffix character.
    TypeDescriptor parsetype(const std::string& s) const {
        size_t i = 0;
        while (i < s.size() && !oneof("/>:=+", s[i])) ++i;
        std::string name = s.substr(0, i);
        int code = -1;
        for (int c = 0; c < 16; ++c)
            if (kTypeNames[c] && name == kTypeNames[c]) code = c;
        int64_t v;
        if (code < 0 && name.size() > 1 && name[0] == 't' && parseint(name.substr(1), v) && v >= 0 && v < 16)
            code = static_cast<int>(v);
        if (code < 0) error("unknown type: " + s);
        TypeDescriptor t;
        t.code = static_cast<uint8_t>(code);
        bool ptr = false, bits = false, size = false;
        // The ++i steps over the suffix character; the number ends at the next suffix character or
        // at the end of s, and is checked against 0..hi.
        auto part = [&](int64_t hi) {
            size_t start = ++i;
            while (i < s.size() && !oneof("/>:=+", s[i])) ++i;
            int64_t n;
            if (!parseint(s.substr(start, i - start), n) || n < 0 || n > hi) error("bad type: " + s);
            return n;
        };
        while (i < s.size()) {
            switch (s[i]) {
                case '/':
                    // A '/' suffix both sets kTypeHasAttr and stores the attribute, so the type
                    // prints its '/' part again.
                    t.code |= kTypeHasAttr;
                    t.attr = static_cast<uint16_t>(part(0xFFFF));
                    break;
                case '>':
                    ptr = true;
                    t.ptrattr = static_cast<uint16_t>(part(0xFFFF));
                    break;
                case ':':
                    bits = true;
                    t.bitpos = static_cast<uint8_t>(part(0xFF));
                    // A bit-field needs two numbers, as in "ibits:3:5"; the first part() must stop
                    // on a second ':'.
                    if (i >= s.size() || s[i] != ':') error("bad bit-field type: " + s);
                    t.bitwidth = static_cast<uint8_t>(part(0xFF));
                    break;
                case '=':
                    size = true;
                    t.size = static_cast<uint32_t>(part(UINT32_MAX));
                    break;
                default: {
                    // Only '+' can reach here, because the scan stops only on the five suffix
                    // characters. The range check allows 0 to 0x70, and the mask then rejects
                    // stray bits: 0x15 is in range but fails because of 0x05. Repeated '+'
                    // suffixes are ORed together.
                    int64_t extra = part(0x70);
                    if (extra & ~0x70) error("bad type: " + s);
                    t.code |= static_cast<uint8_t>(extra);
                    break;
                }
            }
        }
        // Each of '>', ':' and '=' is required exactly when the code is a pointer, a bit-field or
        // a struct, so "int>0x1" and a bare "struct" are both rejected.
        if (ptr != (code == T_POINTER) || bits != isbitfieldcode(static_cast<uint8_t>(code)) ||
            size != (code == T_STRUCT))
            error("type fields do not fit its code: " + s);
        return t;
    }

    // Spaces, tabs and CRs separate tokens. A '#' outside quotes ends the line, brackets are
    // single tokens and '"' starts a quoted text; anything else is a word that runs up to the next
    // delimiter.
    void tokenize(std::string_view line) {
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '(' || c == ')' || c == '[' || c == ']') {
                Tok k = c == '(' ? Tok::Open : c == ')' ? Tok::Close : c == '[' ? Tok::OpenB : Tok::CloseB;
                toks_.push_back({k, std::string(1, c)});
                ++i;
            } else if (c == '"') {
                toks_.push_back({Tok::Str, quoted(line, i)});
            } else {
                size_t start = i;
                while (i < line.size() && !oneof(" \t\r#()[]\"", line[i])) ++i;
                toks_.push_back({Tok::Word, std::string(line.substr(start, i - start))});
            }
        }
    }

    // Entered with i on the opening quote and leaves i just past the closing one, decoding the
    // escapes that printquoted writes; \x takes exactly two hex digits.
    std::string quoted(std::string_view line, size_t& i) const {
        std::string out;
        ++i;
        for (;;) {
            if (i >= line.size()) error("unterminated text");
            char c = line[i++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= line.size()) error("unterminated text");
            char e = line[i++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case '0': out += '\0'; break;
                case 'x': {
                    int v = 0;
                    for (int k = 0; k < 2; ++k) {
                        // At the end of the line a NUL is used instead of a character, so it falls
                        // into the error branch rather than reading past the line.
                        char h = i < line.size() ? line[i++] : '\0';
                        int d;
                        if (h >= '0' && h <= '9') d = h - '0';
                        else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
                        else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
                        else error("bad \\x escape");
                        v = v * 16 + d;
                    }
                    out += static_cast<char>(v);
                    break;
                }
                default: error(std::string("unknown escape \\") + e);
            }
        }
    }

    std::vector<Token> toks_;
    int lineno_;
};

// Matches one or more hex digits followed by ':', the offset prefix that printtext writes; no
// record code or header word ends in ':'.
bool isoffset(const Token& t) {
    if (t.kind != Tok::Word || t.text.size() < 2 || t.text.back() != ':') return false;
    for (size_t i = 0; i + 1 < t.text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(t.text[i]))) return false;
    return true;
}

}  // namespace

// Splits the text on '\n' and tokenizes each line. Lines that are blank, or hold only a comment or
// an offset, are skipped. The first remaining line must be the header; every later line is one
// record whose fields follow its code's layout and must use up the line.
File parsetext(std::string_view text) {
    File f;
    bool header = false;
    int lineno = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // A last line without '\n' sets pos to size + 1, which ends the loop.
        pos = end + 1;
        ++lineno;
        LineParser p(line, lineno);
        if (p.empty()) continue;
        if (isoffset(p.peek())) p.take();
        if (p.atend()) continue;
        if (!header) {
            Token t = p.take();
            if (t.kind != Tok::Word || t.text != "header") p.error("the first line must be the header");
            // Header bytes are words up to the first quoted text; after that only quoted strings
            // may follow, because text() rejects any word.
            while (!p.atend() && p.peek().kind == Tok::Word)
                f.header.bytes.push_back(static_cast<uint8_t>(p.number(0, 0xFF, "header byte")));
            while (!p.atend()) {
                std::string s = p.text(255);
                if (s.empty()) p.error("a header string cannot be empty");
                f.header.strings.push_back(std::move(s));
            }
            // A header whose first byte is kAnalyserMagic must have exactly 2 bytes; any other
            // header must have 5. So a 2-byte header is always an analyser header, and it may
            // carry no strings.
            bool analyser = !f.header.bytes.empty() && f.header.bytes[0] == kAnalyserMagic;
            if (f.header.bytes.size() != (analyser ? 2u : 5u))
                p.error(analyser ? "an analyser header has 2 bytes" : "the header has 5 bytes");
            if (f.header.bytes.size() == 2 && !f.header.strings.empty()) p.error("a 2-byte header has no strings");
            header = true;
            continue;
        }
        Record r;
        r.code = static_cast<uint8_t>(p.number(0, 0xFF, "record code"));
        const Layout* layout = recordlayout(r.code);
        if (!layout) p.error("unknown record code " + std::to_string(r.code));
        // The fields are read strictly in layout order, because later fields depend on earlier
        // ones through r.fields.
        for (Field fld : layout->fields) p.field(fld, r);
        // Every token must belong to the record; a leftover token means the line does not match
        // the layout.
        if (!p.atend()) p.error("unexpected text after the record: " + p.peek().text);
        f.records.push_back(std::move(r));
    }
    // Empty text, or text with only blank and comment lines, has no header; the error then reports
    // the last line number read, which is 0 for empty text.
    if (!header) throw TextError{lineno, "no header line"};
    return f;
}

}  // namespace ir
