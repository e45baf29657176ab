// Variable texts and trees (see vartree.h).
#include "vek/views/varmodel/vartree.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/exec/hooks.h"
#include "vek/core/support/format.h"
#include "vek/core/support/text.h"

namespace vek {

namespace {

// The three plain character codes only; CharBits and CharEnum are not among them, so an array of
// those is not shown as text.
bool ischarcode(uint8_t c) { return c == tc::SChar || c == tc::Char || c == tc::UChar; }

// Leading pointer steps of a type word.
int leadingptrs(uint32_t type) {
    // Each pass strips one outer step: a pointer to pointer to int counts 2, while an array step
    // ends the count, so an array of pointers counts 0.
    int n = 0;
    while (step::top(type) == step::Ptr) {
        ++n;
        type = step::drop(type);
    }
    return n;
}

// The first descriptor step holds the outer dimension's element count; a record with no steps
// counts 0 elements, so such an array expands to no rows.
uint32_t arraycount(const VarRecord& var) { return var.desc.steps.empty() ? 0 : var.desc.steps[0]; }

// The record of one element of an array record.
VarRecord elementrecord(const VarRecord& var, uint32_t index) {
    // A copy of the array record with the outer array step taken off both the type word and the
    // descriptor, so a two-dimensional array yields one-dimensional rows; the name gains the
    // index, as a[3].
    VarRecord e = var;
    e.type = step::drop(var.type);
    if (!e.desc.steps.empty()) e.desc.steps.erase(e.desc.steps.begin());
    e.name = var.name + "[" + std::to_string(index) + "]";
    return e;
}

uint32_t elementsize(const VarRecord& var) {
    // Element 0 stands for every element, since all share one type; its size is the stride that
    // places row n at address + n * size.
    VarRecord e = elementrecord(var, 0);
    return typesize(e);
}

std::string fmtone(const std::string& format, FmtArg arg) {
    // The one argument and an empty terminator, passed with a count of 1.
    const FmtArg list[] = {arg, FmtArg()};
    return fmttextv(format.c_str(), FmtArgs(list, 1));
}

// 64-bit values by the conversion of the format: h hex, o octal, z binary,
// u unsigned, otherwise decimal (signed for long long).
std::string lltext(const std::string& format, uint64_t v, bool issigned) {
    // Text before the % is kept as a prefix; a format without % yields only that prefix and no
    // value.
    size_t pct = format.find('%');
    std::string out = format.substr(0, pct);
    if (pct == std::string::npos) return out;
    std::string conversion = format.substr(pct + 1);
    char letter = 'd';
    // The first of h, o, z or u anywhere after the % picks the base; with none the value is
    // decimal.
    for (char c : conversion)
        if (c == 'h' || c == 'o' || c == 'z' || c == 'u') { letter = c; break; }
    char buf[80];
    if (letter == 'h') std::snprintf(buf, sizeof buf, "%llx", (unsigned long long)v);
    else if (letter == 'o') std::snprintf(buf, sizeof buf, "%llo", (unsigned long long)v);
    else if (letter == 'u') std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)v);
    else if (letter == 'z') {
        // Finds the highest set bit so binary has no leading zeros (5 gives 101); zero stops at
        // bit 0 and gives a single 0, and 64 digits plus the terminator fit in buf.
        int top = 63;
        while (top > 0 && !((v >> top) & 1)) --top;
        int k = 0;
        for (int b = top; b >= 0; --b) buf[k++] = char('0' + ((v >> b) & 1));
        buf[k] = 0;
    } else if (issigned) std::snprintf(buf, sizeof buf, "%lld", (long long)v);
    else std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)v);
    return out + buf;
}

}  // namespace

std::string floattext(double value, bool aggregate) {
    // NaN and infinity are named before formatting, because the exponent handling below expects
    // digits.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    // n is the length written, capped one below the buffer so the terminator always fits.
    int32_t n = fmtbuf(buf, int32_t(sizeof buf) - 1, "%.10d", value);
    buf[n] = 0;
    std::string t(buf);
    size_t e = t.find_first_of("eE");
    // A text with no exponent is returned as formatted.
    if (e == std::string::npos) return t;
    std::string mant = t.substr(0, e);
    int exp = std::atoi(t.c_str() + e + 1);
    bool neg = !mant.empty() && mant[0] == '-';
    std::string sign = neg ? "-" : "";
    if (neg) mant.erase(0, 1);
    // drop the tenth fraction digit, then trailing zeros (one stays)
    size_t point = mant.find('.');
    // A mantissa with no point gets ".0", so the steps below always find a point and at least one
    // fraction digit.
    if (point == std::string::npos) {
        mant += ".0";
        point = mant.size() - 2;
    }
    if (mant.size() > point + 10) mant.resize(point + 10);
    while (mant.size() > point + 2 && mant.back() == '0') mant.pop_back();
    // The mantissa digits without the point; with one digit before the point, exponent e puts the
    // point after digit e + 1.
    std::string digits = mant.substr(0, point) + mant.substr(point + 1);
    // Small negative exponents are written out in full: mantissa 1.5 with exponent -2 gives digits
    // 15, so the result is 0.015.
    if (exp >= -4 && exp <= -1) {
        if (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        return sign + "0." + std::string(size_t(-exp - 1), '0') + digits;
    }
    // Exponents up to 6 are written out as well: mantissa 1.5 with exponent 2 pads digits 15 to
    // 150, the fraction is then empty and becomes 0, giving 150.0.
    if (exp >= 0 && exp <= 6) {
        size_t whole = size_t(exp) + point;
        if (digits.size() < whole) digits.append(whole - digits.size(), '0');
        std::string frac = digits.substr(whole);
        if (frac.empty()) frac = "0";
        return sign + digits.substr(0, whole) + "." + frac;
    }
    // Other exponents keep the mantissa: 1.2345678 with exponent 7 gives 1.2345678e+07, or
    // 1.2345678e+7 in an aggregate window, which needs only one exponent digit.
    std::string ex = std::to_string(exp < 0 ? -exp : exp);
    size_t mindigits = aggregate ? 1 : 2;
    if (ex.size() < mindigits) ex.insert(0, mindigits - ex.size(), '0');
    return sign + mant + "e" + (exp < 0 ? "-" : "+") + ex;
}

// After the first %, a - or + is skipped together with the character after it; then digits and
// points are skipped, and the format counts only if p follows them. A later second % is not
// examined.
bool ispformat(const std::string& f) {
    size_t i = f.find('%');
    if (i == std::string::npos) return false;
    ++i;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) i += 2;
    while (i < f.size() && (std::isdigit(uint8_t(f[i])) || f[i] == '.')) ++i;
    return i < f.size() && f[i] == 'p';
}

bool hasarraytop(const VarRecord& var) { return step::top(var.type) == step::Arr; }

bool isstringtype(const VarRecord& var) {
    uint32_t t = var.type;
    int steps = 0;
    // Pointer and array steps in any mix and number count, as long as at least one is there and
    // the base is a plain code no higher than UChar.
    while (step::top(t) == step::Ptr || step::top(t) == step::Arr) {
        ++steps;
        t = step::drop(t);
    }
    return steps > 0 && step::top(t) == step::None && uint8_t(t) <= tc::UChar;
}

uint8_t displaycode(const VarRecord& var) {
    // Any leading pointer step wins, whatever it points to.
    if (leadingptrs(var.type) > 0) return tc::Pointer;
    if (step::top(var.type) == step::Arr) {
        uint32_t rest = step::drop(var.type);
        // Only an array whose element is a plain character is shown as text; an array of arrays or
        // of other types gets 0, like a structure.
        if (step::top(rest) == step::None && ischarcode(uint8_t(rest))) return tc::Array;
        return 0;
    }
    // A function type has no value to show.
    if (step::top(var.type) == step::Func) return 0;
    uint8_t c = uint8_t(var.type);
    return c == tc::Struct || c == tc::Union ? 0 : c;
}

std::string placetext(const VarRecord& var, uint32_t address, bool f, bool aggregate) {
    uint8_t cls = var.sclass;
    // Aggregate windows treat the frame as set up when testing for a register.
    if (aggregate) f = true;
    // address is the variable's place (varplace): a register number while
    // the variable is in a register
    if (livesinreg(cls, f)) return regvarname(sc::Reg, address, address, var.type);
    // A Bool location carries its bit number after the hex address, taken from the bit word's low
    // five bits or, without one, from value2's low three.
    if (uint8_t(var.type) == tc::Bool && var.type == tc::Bool)
        return hexdottext(address, int32_t(var.desc.bitword ? var.desc.bitword & 0x1F : var.value2 & 7));
    return hextext(address);
}

namespace {
// Character: a byte that is no text (a control character, or one above
// 126, which is no UTF-8) as the evaluator writes it, \310
std::string charcell(std::string out, const std::string& fmt) {
    // Only the %ac format with at most one byte of output is escaped; bytes 32 to 126 stay as they
    // are.
    if (fmt == "%ac" && out.size() <= 1) {
        const uint8_t c = out.empty() ? 0 : uint8_t(out[0]);
        if (c < 32 || c > 126) out = escapedchar(c, 0);
    }
    return out;
}
}  // namespace

std::string varvaluetext(const VarRecord& var, uint32_t address, const std::string& format,
                         bool f, const VarSource& src, uint64_t* last, bool aggregate, const LowWord& low) {
    // The display code picks the reading below, and inreg decides register or memory in each case.
    uint8_t code = displaycode(var);
    const uint8_t cls = var.sclass;
    const bool inreg = livesinreg(cls, f);
    // Without a reader every byte and register reads 0, so a pane with no target shows zeros
    // instead of failing.
    auto byte = [&](uint32_t a) -> uint32_t { return src.getbyte ? src.getbyte(a) : 0; };
    // Bytes combine most significant first: bytes 12 34 at a read as 0x1234.
    auto mem = [&](uint32_t a, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | byte(a + uint32_t(i));
        return v;
    };
    auto reg = [&](uint32_t r) -> uint32_t { return src.getreg ? src.getreg(r, cls) : 0; };
    // the words of an 8-byte value: a register pair (n, then n - 1) or
    // memory, the second where low puts it
    auto first = [&]() { return inreg ? reg(address) : mem(address, 4); };
    // For a register variable in register n the second word is register n - 1, and in memory it is
    // the next four bytes. When low says the word is apart, it is read from memory if saved, else
    // from its own register.
    auto second = [&]() {
        return low.apart ? (low.saved ? mem(low.where, 4) : reg(low.where)) : inreg ? reg(address - 1) : mem(address + 4, 4);
    };
    // The raw value read, handed back through last so the Update dialog can propose it.
    uint64_t store = 0;
    // enumerations: the name of the first matching enumerator (a format
    // chosen for it shows the number so)
    if (code >= tc::Enum && code <= tc::LongEnum && var.desc.agg) {
        uint32_t size = basetypesize(code);
        // A zero base size reads four bytes.
        uint32_t v = enumvalue(code, var.desc.agg, inreg ? reg(address) : mem(address, int(size ? size : 4)));
        if (last) *last = v;
        if (!format.empty()) return charcell(fmtone(format, v), format);
        // The first member with the value wins; with none, the number is shown signed or unsigned
        // as the enumeration is.
        for (const auto& m : var.desc.agg->members)
            if (m.value == v) return m.name;
        return fmtone(isenumsigned(code, var.desc.agg) ? "%l" : "%ul", v);
    }
    // An empty format takes the type's default, or stays empty when the type has none.
    std::string fmt = format.empty() ? std::string(typefmt(code, &var) ? typefmt(code, &var) : "") : format;
    std::string out;
    switch (code) {
    case tc::Bool: {
        uint32_t v;
        if (inreg) v = reg(address) & 0xFF;
        else {
            // A boolean in memory is one bit: its number comes from the bit word's low five bits,
            // else value2's low three, then is masked to a bit within the byte.
            uint32_t bit = var.desc.bitword ? var.desc.bitword & 0x1F : var.value2 & 7;
            v = (byte(address) >> (bit & 7)) & 1;
        }
        store = v;
        out = fmtone(fmt, v & 0xFFFF);
        break;
    }
    // the value as the evaluator reads it (signed chars and shorts
    // sign-extended), shown as it shows it
    case tc::SChar: case tc::Char: case tc::UChar: case tc::CharBits: case tc::CharEnum:
    case tc::Short: case tc::UShort: case tc::ShortBits: case tc::ShortEnum: {
        const bool ischar = basetypesize(code) == 1;
        // Enumeration members (EnumMem) take their value from the record, not from memory; the
        // mask keeps one or two bytes before intvalue applies the type's rules.
        uint32_t v = (inreg ? reg(address) : cls == sc::EnumMem ? var.value : mem(address, ischar ? 1 : 2)) &
                     (ischar ? 0xFFu : 0xFFFFu);
        v = intvalue(code, v, var.desc);
        store = v;
        out = inttext(code, v, fmt.c_str());
        break;
    }
    case tc::SFract: case tc::LFract: {
        bool s = code == tc::SFract;
        uint32_t v = inreg ? reg(address) : mem(address, s ? 2 : 4);
        if (s) v &= 0xFFFF;
        // Fractions scale by 2^15 or 2^31: a short fraction 0x4000 reads 0.5.
        double d = s ? v / 32768.0 : v / 2147483648.0;
        store = v;
        out = fmtone(fmt, d);
        break;
    }
    case tc::Int: case tc::IntBits: case tc::UInt: case tc::IntEnum:
    case tc::Long: case tc::ULong: case tc::LongBits: case tc::LongEnum: {
        bool isint = code == tc::Int || code == tc::IntBits || code == tc::UInt || code == tc::IntEnum;
        // When the target's int is below four bytes, int types read and keep only two bytes; long
        // types always read four.
        int n = isint && src.intsize < 4 ? 2 : 4;
        uint32_t v = inreg ? reg(address) : cls == sc::EnumMem ? var.value : mem(address, n);
        v = intvalue(code, v, var.desc);
        if (isint && src.intsize < 4) v &= 0xFFFF;
        store = v;
        // A p format on a long reads the target string at the value taken as an address.
        if (!isint && ispformat(fmt)) out = readtgtstr(src.getbyte, v);
        else out = inttext(code, v, fmt.c_str());
        break;
    }
    case tc::LLong: case tc::ULLong: {
        // The first word is the high half of the 64-bit value.
        uint64_t v = uint64_t(first()) << 32 | second();
        store = v;
        out = lltext(fmt, v, code == tc::LLong);
        break;
    }
    case tc::Float: case tc::Double: case tc::LDouble: {
        // a register pair: debug register n, then n - 1 (the next one)
        const bool asdouble = code == tc::Float && floatasdouble(var, f);
        // A float read as double takes both words; otherwise a float uses only the first word, and
        // the second word's bytes stay zero.
        const bool dbl = code != tc::Float || asdouble;
        uint8_t b[8] = {};
        const uint32_t w[2] = {first(), dbl ? second() : 0};
        // Words are laid out big-endian into b: the word 0x3F800000 gives bytes 3F 80 00 00.
        for (int i = 0; i < 8; ++i) b[i] = uint8_t(w[i / 4] >> (24 - 8 * (i % 4)));
        double d = fromtgtfloat(b, dbl);
        // Rounds back to float precision, so a float read as double shows only float digits.
        if (asdouble) d = double(float(d));
        // The double's bits go into store, so varupdatetext can take them back out for an exact
        // text.
        std::memcpy(&store, &d, 8);
        out = floattext(d, aggregate);
        break;
    }
    case tc::Pointer: {
        uint32_t v = inreg ? reg(address) : mem(address, 4);
        store = v;
        // A p format shows the string the pointer addresses; otherwise a zero pointer shows "
        // NULL" with its leading blank.
        if (ispformat(fmt)) out = readtgtstr(src.getbyte, v);
        else if (v == 0) out = " NULL";
        else out = fmtone(fmt, v);
        break;
    }
    case tc::Array:
        // A character array reads up to its element count of bytes from its address.
        out = readtgtstrn(src.getbyte, address, arraycount(var));
        break;
    default:
        // Types with no value text show the format itself, or (no format).
        out = fmt.empty() ? "(no format)" : fmt;
        break;
    }
    // last is set in every case, and is zero where nothing numeric was read.
    if (last) *last = store;
    return charcell(std::move(out), fmt);
}

std::string exacttext(double d, bool single) {
    // NaN keeps its sign in the text.
    if (std::isnan(d)) return std::signbit(d) ? "-nan" : "nan";
    // beyond every double: the evaluator reads an infinity
    if (std::isinf(d)) return d < 0 ? "-1e999" : "1e999";
    char buf[64];
    // to_chars without a format gives the shortest text that reads back as the same value; for
    // single the float overload is used, so 0.1f gives 0.1 instead of the double's many digits.
    const auto r = single ? std::to_chars(buf, buf + sizeof buf - 3, float(d))
                          : std::to_chars(buf, buf + sizeof buf - 3, d);
    std::string t(buf, r.ptr);
    // a floating constant, not an integer one
    if (t.find_first_of(".e") == std::string::npos) t += ".0";
    return t;
}

std::string varupdatetext(const VarRecord& var, uint64_t last) {
    char buf[64];
    uint8_t c = uint8_t(var.type);
    // Any type with steps above the low byte shows the low 32 bits of last in hex, as 0x1f.
    if (var.type >> 8) std::snprintf(buf, sizeof buf, "0x%x", uint32_t(last));
    else if (c == tc::Float || c == tc::Double || c == tc::LDouble) {
        double d;
        std::memcpy(&d, &last, 8);
        // The bits that varvaluetext stored become the double again; a float gets the float's
        // shortest text.
        return exacttext(d, c == tc::Float);
    } else if (c == tc::LLong) std::snprintf(buf, sizeof buf, "%lld", (long long)last);
    else if (c == tc::ULLong) std::snprintf(buf, sizeof buf, "%llu", (unsigned long long)last);
    else std::snprintf(buf, sizeof buf, "%i", int32_t(uint32_t(last)));
    return buf;
}

// ---- trees

VarTree::VarTree(TreeKind kind, VarSource src, FormatStore* formats)
    : kind_(kind), src_(std::move(src)), formats_(formats) {}

void VarTree::clear() { roots.clear(); }

VarTree::Node* VarTree::add(const VarRecord& var, uint32_t address, Node* parent) {
    // A root points at the program's record instead of copying it, so the record must outlive the
    // node.
    auto n = std::make_unique<Node>();
    n->source = &var;
    n->address = address;
    if (formats_) {
        // A format chosen earlier for the same record, found by the record's address, comes back.
        auto it = formats_->find(&var);
        if (it != formats_->end()) n->format = it->second;
    }
    return attach(std::move(n), parent);
}

VarTree::Node* VarTree::add(const VarRecord& var, const VarPlace& place, Node* parent) {
    // Keeps whether a register variable is read where a callee saved it, and where its second word
    // is.
    Node* n = add(var, place.where, parent);
    n->saved = place.saved;
    n->low = place.low;
    return n;
}

VarTree::Node* VarTree::addheading(const std::string& text, Node* parent) {
    auto n = std::make_unique<Node>();
    n->text = text;
    // Headings have fixed text, so they are never stale and always expanded.
    n->stale = false;
    n->expanded = true;
    return attach(std::move(n), parent);
}

VarTree::Node* VarTree::attach(std::unique_ptr<Node> n, Node* parent) {
    n->parent = parent;
    Node* me = n.get();
    if (parent) {
        // A node's row is its position when attached; a parent's children are keyed by that row.
        n->row = parent->count;
        parent->children[parent->count++] = std::move(n);
    } else {
        n->row = int(roots.size());
        roots.push_back(std::move(n));
    }
    return me;
}

bool VarTree::expandable(const Node* node) const {
    // A heading expands only when it has children.
    if (isheading(node)) return node->count != 0;
    const VarRecord& v = node->var();
    // A character array shown with a p format is one string, not a list of elements.
    if (hasarraytop(v)) return !(displaycode(v) == tc::Array && ispformat(node->format));
    if (step::top(v.type) != step::None) return false;
    uint8_t c = uint8_t(v.type);
    // Structures and unions expand only when they have a member list.
    return (c == tc::Struct || c == tc::Union) && v.desc.agg;
}

int VarTree::rowcount(const Node* parent) const {
    if (!parent) return int(roots.size());
    // A collapsed item that can expand reports one placeholder row, so the view offers an
    // expander.
    if (!parent->expanded) return expandable(parent) ? 1 : 0;   // the placeholder
    return parent->count;
}

VarTree::Node* VarTree::child(Node* parent, int row) {
    if (!parent) return row >= 0 && size_t(row) < roots.size() ? roots[size_t(row)].get() : nullptr;
    // Rows exist only while the parent is expanded and within its count.
    if (!parent->expanded || row < 0 || row >= parent->count) return nullptr;
    auto& slot = parent->children[row];
    if (!slot) {
        const VarRecord& pv = parent->var();
        auto n = std::make_unique<Node>();
        // Elements get a derived record at base + row * element size; members copy their record
        // and add their offset, the member's value, to the parent's address.
        if (hasarraytop(pv)) {
            n->rec = elementrecord(pv, uint32_t(row));
            n->address = parent->address + uint32_t(row) * typesize(n->rec);
        } else {
            const VarRecord& m = pv.desc.agg->members[size_t(row)];
            n->rec = m;
            // Members carry the parent's core, so they are read on the same core.
            n->rec.core = pv.core;
            n->address = parent->address + m.value;
        }
        // A new row takes the parent's current format.
        n->format = parent->format;
        n->parent = parent;
        n->row = row;
        slot = std::move(n);
    }
    return slot.get();
}

void VarTree::expand(Node* node) {
    if (node->expanded || !expandable(node)) return;
    const VarRecord& v = node->var();
    size_t count = 0;
    // An array shows every element; a structure counts its members up to the first one without a
    // name.
    if (hasarraytop(v)) count = arraycount(v);
    else
        for (const auto& m : v.desc.agg->members) {
            if (m.name.empty()) break;
            ++count;
        }
    // Old children are dropped; child builds rows again when they are asked for.
    node->children.clear();
    node->count = int(count);
    node->expanded = true;
}

void VarTree::collapse(Node* node) {
    // Headings never collapse.
    if (isheading(node)) return;   // headings
    node->children.clear();
    node->count = 0;
    node->expanded = false;
}

void VarTree::setformat(Node* node, const std::string& format) {
    // The format is saved under the record, so the variable keeps it when shown again.
    if (node->source && formats_) (*formats_)[node->source] = format;
    bool wasexpandable = expandable(node);
    node->format = format;
    node->stale = true;
    // A string format on a character array makes it unexpandable, so its rows are freed.
    if (wasexpandable && !expandable(node)) collapse(node);   // a char array shown as a string
    // Every built descendant takes the new format and is rebuilt on its next read.
    std::function<void(Node*)> down = [&](Node* n) {
        for (auto& [row, c] : n->children)
            if (c) {
                c->format = format;
                c->stale = true;
                down(c.get());
            }
    };
    down(node);
}

void VarTree::stalesubtree(Node* node) {
    // Headings keep their stale flag; every item with a record is marked stale.
    node->stale = node->source || node->rec.type || !node->rec.name.empty() ? true : node->stale;
    if (node->children.empty()) return;
    const VarRecord& pv = node->var();
    uint32_t esize = hasarraytop(pv) ? elementsize(pv) : 0;
    for (auto& [row, c] : node->children)
        if (c) {
            // Built rows under an expanded record get their address again from the parent, so
            // moving a parent moves its members and elements with it.
            if (!c->source && node->expanded && (c->rec.type || !c->rec.name.empty())) {
                if (hasarraytop(pv)) c->address = node->address + uint32_t(row) * esize;
                else if (pv.desc.agg && size_t(c->row) < pv.desc.agg->members.size())
                    c->address = node->address + pv.desc.agg->members[size_t(c->row)].value;
            }
            stalesubtree(c.get());
        }
}

void VarTree::refresh() {
    // Texts are only marked here; each is rebuilt when it is asked for.
    for (auto& r : roots) stalesubtree(r.get());
}

void VarTree::update(Node* node, uint32_t address) {
    // The new address reaches members and elements through stalesubtree.
    node->address = address;
    stalesubtree(node);
}

std::string VarTree::path(const Node* node) const {
    const VarRecord& v = node->var();
    const Node* up = node->parent;
    // At the top, and under a heading, the path starts with the name.
    if (!up || isheading(up)) {
        if (kind_ == TreeKind::Aggregate) return "(" + v.name + ")";
        // A heading ending in () is a function, whose variables are named alone; any other heading
        // is a file, giving file:name.
        const bool file = up && !up->text.ends_with("()");
        return file ? up->text + ":" + v.name : v.name;
    }
    // Under an array the row is the index, as in s.a[2].
    if (hasarraytop(up->var())) return path(up) + "[" + std::to_string(node->row) + "]";
    return path(up) + "." + v.name;
}

const VarRecord& VarTree::readas(const Node* node, VarRecord& inmemory) {
    // a register variable of an outer frame is read as the memory where a
    // callee saved it
    if (!node->saved) return node->var();
    // A copy read as a fixed-place variable, so its address counts as memory and not as a
    // register.
    inmemory = node->var();
    inmemory.sclass = sc::Fix;
    return inmemory;
}

std::string VarTree::updatetext(Node* node) {
    // the value there now: a window behind another has not drawn it
    VarRecord inmemory;
    // Reads the value fresh, which also refreshes last, the value the dialog proposes.
    const std::string value = varvaluetext(readas(node, inmemory), node->address, node->format, frameset, src_,
                                           &node->last, kind_ == TreeKind::Aggregate, node->low);
    // Marked stale so that the shown text catches up with what was just read.
    node->stale = true;
    // a string shown as one: the string, which a string typed replaces
    if (ispformat(node->format) && isstringtype(node->var())) return value;
    return varupdatetext(node->var(), node->last);
}

std::string VarTree::itemtext(Node* node) {
    VarRecord inmemory;
    const VarRecord& v = readas(node, inmemory);
    bool agg = kind_ == TreeKind::Aggregate;
    bool values = showvalues || agg, locations = showlocations || agg;
    bool namefirst = kind_ == TreeKind::Locals || kind_ == TreeKind::Globals;
    std::string decl;
    // A record without a name shows last in hex instead of a declaration.
    if (v.name.empty()) decl = hextext(node->last) + " ";
    // (declared as the program declares it, wherever it is read)
    else decl = namefirst ? v.name : decltext(node->var());
    std::string value;
    uint8_t code = displaycode(v);
    // Arrays other than character arrays, and structures and unions, show no value on their own
    // line.
    bool isagg = code == 0 && (hasarraytop(v) || uint8_t(v.type) == tc::Struct || uint8_t(v.type) == tc::Union);
    bool showit = values && (!isagg || false);
    // A character array shows its text only in a p format.
    if (code == tc::Array) showit = values && ispformat(node->format);
    if (showit) value = " = " + varvaluetext(v, node->address, node->format, frameset, src_, &node->last, agg, node->low);
    std::string place;
    if (locations) {
        // Enumeration members have no place; blanks keep the columns aligned.
        if (v.sclass == sc::EnumMem) place = std::string(14, ' ');
        else place = "     at " + placetext(v, node->address, frameset, agg) + " ";
    }
    // Locals and globals put the name first; other windows start with the place.
    return namefirst ? decl + value + place : place + decl + value;
}

const std::string& VarTree::text(Node* node) {
    // The text is rebuilt only when stale, and formatted counts each rebuild.
    if (node->stale) {
        node->text = itemtext(node);
        node->stale = false;
        ++formatted;
    }
    return node->text;
}

void VarTree::savenode(Node* node, int depth, std::string& out) {
    const std::string& t = text(node);
    out.append(size_t(depth), '\t');
    // Each line is cut at 511 characters.
    out.append(t, 0, 511);
    out += '\n';
    if (!node->expanded) return;
    // Saving an expanded item builds every row below it through child.
    for (int i = 0; i < node->count; ++i) savenode(child(node, i), depth + 1, out);
}

std::string VarTree::savetext() {
    std::string out;
    for (auto& r : roots) savenode(r.get(), 0, out);
    return out;
}

}  // namespace vek
