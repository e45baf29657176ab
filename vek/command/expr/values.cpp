// Typed values of the target: reading and writing an object by its type
// and storage class (registers or big-endian memory), and the texts that
// show a value in a display format chosen by a letter.
//
// The one idea: a value is reached by (address, storage class, type), the
// same three things an ExprValue carries, so the evaluator, the eval
// command and the windows all read, write and print through here.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vek/command/expr/internal.h"
#include "vek/core/support/format.h"
#include "vek/core/support/output.h"
#include "vek/core/support/symbols.h"
#include "vek/core/support/text.h"
#include "vek/core/target/memory.h"
#include "vek/core/target/registers.h"

namespace vek {

using namespace exprimpl;

namespace exprimpl {

// Gives the step word at the value's cursor, which arraytext and chararraytext use as an array's
// element count. It is 0 once the cursor has run past the descriptor's steps, so a value with no
// steps gives 0.
uint32_t stepword(const ExprValue& v) {
    const TypeDesc& d = descof(v);
    return v.cursor < d.steps.size() ? d.steps[v.cursor] : 0;
}

// Drops the outermost step from the type code and moves the cursor on by one, so the descriptor is
// still shared and stepword then reads the next step's word. The type code and the cursor must
// always move together.
void dropstep(ExprValue& v) {
    v.type = step::drop(v.type);
    ++v.cursor;
}

void addstep(ExprValue& v, uint32_t s, uint32_t word) {
    const TypeDesc& old = descof(v);
    auto d = std::make_shared<TypeDesc>();
    d->attr = old.attr;
    d->bitword = old.bitword;
    d->agg = old.agg;
    d->steps.push_back(word);
    if (v.cursor < old.steps.size()) d->steps.insert(d->steps.end(), old.steps.begin() + long(v.cursor), old.steps.end());
    v.owned = d;
    v.desc = d.get();
    v.cursor = 0;
    v.type = step::add(v.type, s);
}

// Memory reads go through the environment's memory. With none attached every read gives 0, so
// evaluation can go on without a target.
uint8_t getbyte(uint32_t a) { return exprenv().mem ? exprenv().mem->getbyte(a) : 0; }
uint16_t getword(uint32_t a) { return exprenv().mem ? exprenv().mem->getword(a) : 0; }
uint32_t getlong(uint32_t a) { return exprenv().mem ? exprenv().mem->getlong(a) : 0; }
// A stop counts as requested only when a hook is installed and it answers true. Without the hook,
// loops never end this way.
bool stoprequested() { return exprenv().hooks.stoprequested && exprenv().hooks.stoprequested(); }

}  // namespace exprimpl

namespace {

// Classes read and written as registers (the address holds the register's
// debug number).
bool inreg(uint8_t kind, uint8_t code) {
    // The kinds listed here are read and written as registers whatever their type. Kind 5 counts
    // as a register only for _Bool and the floating codes, and every other kind is read from
    // memory.
    switch (kind) {
    case 4: case 7: case 15: case 20: case 21: case 22: case 23: case 24: return true;
    case 5: return code == tc::Bool || code == tc::Float || code == tc::Double || code == tc::LDouble;
    default: return false;
    }
}

// Debug register n of the value's core: the second core's registers are
// the second bank.
uint32_t bankreg(const ExprValue& v, uint32_t n) { return (37 - n) | (v.core == 1 ? uint32_t(RegBank1) : 0u); }
// With no register set attached a read gives 0. Core 1 reads its bank through bankreg, and any
// other core goes through dbgreg's mapping of debug numbers.
uint32_t reg(const ExprValue& v, uint32_t n) {
    if (!exprenv().regs) return 0;
    return v.core == 1 ? exprenv().regs->getreg(bankreg(v, n)) : dbgreg(*exprenv().regs, n);
}
// A write is dropped when no register set is attached. It uses the same split by core as reg, so a
// value written here reads back through reg.
void setreg(const ExprValue& v, uint32_t n, uint32_t x) {
    if (!exprenv().regs) return;
    if (v.core == 1) exprenv().regs->storereg(bankreg(v, n), x);
    else setdbgreg(*exprenv().regs, n, x);
}

// Bytes of an object: 1, 2, 4 or 8; 0 for the others.
int objbytes(uint8_t code) {
    // This width picks the container that getraw and putraw use and the padding that letterfmt
    // uses. A width of 0 means writeval's default case writes nothing.
    switch (code) {
    case tc::Bool: case tc::SChar: case tc::Char: case tc::UChar: case tc::CharBits: case tc::CharEnum: return 1;
    case tc::Short: case tc::UShort: case tc::ShortBits: case tc::ShortEnum: case tc::SFract: return 2;
    case tc::Int: case tc::IntBits: case tc::UInt: case tc::Long: case tc::ULong: case tc::LongBits:
    case tc::Enum: case tc::IntEnum: case tc::LongEnum: case tc::LFract: case tc::Float: return 4;
    case tc::Double: case tc::LDouble: case tc::LLong: case tc::ULLong: return 8;
    default: return 0;
    }
}

// The container of an object of 1, 2 or 4 bytes, from memory or a register.
uint32_t getraw(const ExprValue& v, int n, bool r) {
    // A register is read whole whatever n is, and callers shift and mask it. In memory, n picks a
    // byte or word read, and any other n reads four bytes.
    if (r) return reg(v, v.address);
    return n == 1 ? getbyte(v.address) : n == 2 ? getword(v.address) : getlong(v.address);
}

// A register takes the whole 32-bit word. Memory takes only n bytes, with any n but 1 or 2 written
// as four, and the write is dropped when there is no memory.
void putraw(const ExprValue& v, int n, bool r, uint32_t x) {
    if (r) {
        setreg(v, v.address, x);
        return;
    }
    Memory* m = exprenv().mem;
    if (!m) return;
    if (n == 1) m->putbyte(v.address, uint8_t(x));
    else if (n == 2) m->putword(v.address, uint16_t(x));
    else m->putlong(v.address, x);
}

// The two words of an 8-byte value: a register pair (debug registers n and
// n - 1) or memory, the second word where v.low puts it.
uint64_t get8(const ExprValue& v, bool r) {
    // The first word read is the high one. The second comes from v.low when the value is split
    // (memory if saved, else a register); otherwise it is the next lower register or the next four
    // bytes. For example, a double at 0x100 takes its high word from 0x100 and its low word from
    // 0x104.
    const uint32_t first = r ? reg(v, v.address) : getlong(v.address);
    const uint32_t second = v.low.apart ? (v.low.saved ? getlong(v.low.where) : reg(v, v.low.where))
                            : r ? reg(v, v.address - 1) : getlong(v.address + 4);
    return uint64_t(first) << 32 | second;
}

// Mirrors get8 word for word, so a value read with get8 and written back lands in the same
// registers or memory words. A split value's low word goes to memory exactly when v.low.saved is
// set.
void put8(const ExprValue& v, bool r, uint64_t x) {
    const auto put = [&](bool inreg, uint32_t where, uint32_t word) {
        if (inreg) setreg(v, where, word);
        else if (Memory* m = exprenv().mem) m->putlong(where, word);
    };
    put(r, v.address, uint32_t(x >> 32));
    if (v.low.apart) put(!v.low.saved, v.low.where, uint32_t(x));
    else put(r, r ? v.address - 1 : v.address + 4, uint32_t(x));
}

// A host double (its bits) as the target's 8 bytes.
void putdouble(const ExprValue& v, bool r, uint64_t bits) {
    // The host double held in bits is turned into the target's 8-byte layout. Then b[0] is packed
    // as the highest byte and the result stored through put8, so memory holds it big-endian.
    ExprValue t;
    t.bits = bits;
    uint8_t b[8];
    totgtfloat(t.dbl(), b, true);
    uint64_t y = 0;
    for (int i = 0; i < 8; ++i) y = y << 8 | b[i];
    put8(v, r, y);
}

// The bit of a _Bool: in a byte of memory, or anywhere in a register.
uint32_t boolshift(const ExprValue& v, bool r) { return v.boolbit & (r ? 31 : 7); }

// Any width of 32 or more gives all ones, since shifting 1u by 32 is undefined. A width of 5 gives
// 0x1F.
uint32_t bitmask(uint32_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// Both arguments always go to the format engine, and ones not passed are default FmtArg values.
std::string fmt(const char* format, FmtArg a = FmtArg(), FmtArg b = FmtArg()) {
    const FmtArg list[] = {a, b};
    return fmttextv(format, FmtArgs(list, 2));
}

}  // namespace

// The size is measured from the cursor, so a value whose outer steps were dropped has the size of
// what remains.
uint32_t typesizeof(const ExprValue& v) { return typesizeat(v.type, descof(v), v.cursor); }

// For a pointer or array this is the size one step down, read at the next cursor position. For a
// plain base value it is 0.
uint32_t elementsize(const ExprValue& v) {
    if (!v.derived()) return 0;
    return typesizeat(step::drop(v.type), descof(v), v.cursor + 1);
}

// True only for a single pointer or array step over a base code no higher than tc::UChar. The
// check drop(type) <= 0xFF rules out a second step, such as a pointer to a pointer.
bool isstrtype(const ExprValue& v) {
    uint32_t t = step::top(v.type);
    return (t == step::Ptr || t == step::Arr) && step::drop(v.type) <= 0xFF && v.base() <= tc::UChar;
}

// v points at the variable's own descriptor, not a copy, so the record must outlive v. owned is
// cleared and the cursor reset so that the steps are read from the first one.
void fromvar(ExprValue& v, const VarRecord& var) {
    v.owner = var.owner;
    v.attr = int16_t(var.attr);
    v.type = var.type;
    v.value2 = var.value2;
    v.desc = &var.desc;
    v.owned.reset();
    v.cursor = 0;
    v.boolbit = 0;
    // A _Bool's bit comes from the low five bits of its bit word when it has one. A register
    // argument uses bit 0, and otherwise the low three bits of value2 give the bit in its byte:
    // value2 0x13 gives bit 3.
    if (var.type == tc::Bool) {
        bool regarg = var.sclass == sc::RegArg || var.sclass == sc::RRArg || var.sclass == sc::RFArg;
        v.boolbit = uint8_t(var.desc.bitword ? var.desc.bitword & 0x1F : regarg ? 0 : var.value2 & 7);
    }
}

// Where a value of code lies in the container getraw reads: the shift and
// the mask of a bit-field or of a _Bool's bit; false for whole bytes.
static bool fieldat(const ExprValue& v, uint8_t code, bool r, uint32_t& shift, uint32_t& mask) {
    // A bit word holds the shift in bits 8 to 12 and the width in its low byte. For example, bit
    // word 0x0305 gives shift 3 and mask 0x1F.
    if (isbitscode(code)) {
        const uint32_t w = descof(v).bitword;
        shift = (w >> 8) & 0x1F;
        mask = bitmask(w & 0xFF);
        return true;
    }
    if (code != tc::Bool) return false;
    shift = boolshift(v, r);
    mask = 1;
    return true;
}

// Only a plain base value has a field. A pointer or array reports false and leaves shift and mask
// unchanged.
bool valuefield(const ExprValue& v, uint32_t& shift, uint32_t& mask) {
    return !v.derived() && fieldat(v, v.base(), valueinreg(v), shift, mask);
}

// Signed char and short containers are sign-extended to 32 bits and the unsigned ones
// zero-extended, so raw 0xFF gives 0xFFFFFFFF as Char and 0xFF as UChar. Bit-fields come out
// unsigned, using fieldat's shift and width layout.
uint32_t intvalue(uint8_t code, uint32_t raw, const TypeDesc& desc) {
    switch (code) {
    case tc::SChar: case tc::Char: return uint32_t(int32_t(int8_t(raw)));
    case tc::CharEnum: case tc::ShortEnum: return enumvalue(code, desc.agg, raw);
    case tc::UChar: return raw & 0xFF;
    case tc::Short: return uint32_t(int32_t(int16_t(raw)));
    case tc::UShort: return raw & 0xFFFF;
    case tc::CharBits: case tc::ShortBits: case tc::IntBits: case tc::LongBits:
        return (raw >> ((desc.bitword >> 8) & 0x1F)) & bitmask(desc.bitword & 0xFF);
    default: return raw;
    }
}

// A format that begins with '0', or whose second character is 'u', has its value masked to the
// type's width. An empty format is never read past its terminator.
bool masksvalue(const char* format) { return format[0] == '0' || (format[0] && format[1] == 'u'); }

// Returns 64 raw bits: an integer as its 32-bit value, a floating type as the host double's bits,
// and a long long as both words. A pointer is read by its kind alone, before any type code is
// checked.
uint64_t readval(const ExprValue& v, uint8_t code) {
    if (code == tc::Pointer)
        return inregister(v.kind) ? reg(v, v.address) : getlong(v.address);
    // An enumerator keeps its value in the address field, so nothing is read from the target.
    if (v.kind == sc::EnumMem) return v.address;
    bool r = inreg(v.kind, code);
    int n = objbytes(code);
    switch (code) {
    case tc::SChar: case tc::Char: case tc::CharEnum: case tc::UChar: case tc::Short: case tc::UShort:
    case tc::ShortEnum: case tc::CharBits: case tc::ShortBits: case tc::IntBits: case tc::LongBits:
        return intvalue(code, getraw(v, n, r), descof(v));
    case tc::SFract: return uint32_t(int32_t(int16_t(getraw(v, 2, r))));
    case tc::Int: case tc::UInt: case tc::Long: case tc::ULong: case tc::Enum: case tc::IntEnum:
    case tc::LongEnum: case tc::LFract:
        return getraw(v, 4, r);
    case tc::Bool: {
        uint32_t shift = 0, mask = 0;
        fieldat(v, code, r, shift, mask);
        return (getraw(v, n, r) >> shift) & mask;
    }
    case tc::Float: {
        // A float stored as a double is read as eight bytes and rounded through float, so it shows
        // float precision.
        if (v.asdouble) {
            ExprValue t;
            t.bits = readval(v, tc::Double);
            t.setdbl(double(float(t.dbl())));
            return t.bits;
        }
        uint32_t x = getraw(v, 4, r);
        // The 32-bit container is split into big-endian bytes, most significant first, as
        // fromtgtfloat expects.
        const uint8_t b[4] = {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)};
        ExprValue t;
        t.setdbl(fromtgtfloat(b, false));
        return t.bits;
    }
    case tc::Double: case tc::LDouble: {
        uint64_t x = get8(v, r);
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = uint8_t(x >> (56 - 8 * i));
        ExprValue t;
        t.setdbl(fromtgtfloat(b, true));
        return t.bits;
    }
    case tc::LLong: case tc::ULLong: return get8(v, r);
    default: return 0;
    }
}

// A pointer or array is in a register by its kind alone, while a base value also depends on its
// code, as inreg decides.
bool valueinreg(const ExprValue& v) { return v.derived() ? inregister(v.kind) : inreg(v.kind, v.base()); }

// A pointer or array is written as one 32-bit word. A base value is written by its code: a field
// by read-modify-write, floating types in the target's layout, and other widths raw.
void writeval(const ExprValue& v, uint64_t bits) {
    ExprEnv& env = exprenv();
    if (v.derived()) {
        if (inregister(v.kind)) setreg(v, v.address, uint32_t(bits));
        else if (env.mem) env.mem->putlong(v.address, uint32_t(bits));
        return;
    }
    uint8_t code = v.base();
    bool r = inreg(v.kind, code);
    int n = objbytes(code);
    uint32_t x = uint32_t(bits);
    uint32_t shift = 0, mask = 0;
    // Writing a bit-field keeps the neighbouring bits. With shift 3 and mask 0x1F the mask becomes
    // 0xF8, and writing 0x25 stores only 0x05 in bits 3 to 7.
    if (isbitscode(code) && fieldat(v, code, r, shift, mask)) {
        mask <<= shift;
        putraw(v, n, r, (getraw(v, n, r) & ~mask) | ((x << shift) & mask));
        return;
    }
    switch (code) {
    case tc::Bool: {
        // Any nonzero value sets the _Bool's bit and zero clears it. The rest of the byte (or the
        // register) keeps its contents.
        uint32_t bit = 1u << boolshift(v, r);
        uint32_t old = getraw(v, 1, r);
        putraw(v, 1, r, x ? old | bit : old & ~bit);
        return;
    }
    case tc::Float: {
        // The value is rounded to float precision, then stored as eight bytes wherever a double of
        // this kind would go.
        if (v.asdouble) {
            ExprValue t;
            t.bits = bits;
            t.setdbl(double(float(t.dbl())));
            putdouble(v, inreg(v.kind, tc::Double), t.bits);
            return;
        }
        ExprValue t;
        t.bits = bits;
        uint8_t b[4];
        totgtfloat(t.dbl(), b, false);
        putraw(v, 4, r, uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
        return;
    }
    case tc::Double: case tc::LDouble: putdouble(v, r, bits); return;
    case tc::LLong: case tc::ULLong: put8(v, r, bits); return;
    default:
        // Only widths 1, 2 and 4 are written. Codes of width 0, or 8-byte codes not handled above,
        // write nothing.
        if (n == 1 || n == 2 || n == 4) putraw(v, n, r, x);
        return;
    }
}

// Only memory values are checked. When the object would reach past the top of memory, the
// evaluator's error is set and true is returned.
bool pastthetop(const ExprValue& v) {
    if (valueinreg(v) || !Memory::pastthetop(v.address, typesizeof(v))) return false;
    seterror(31);
    return true;
}

// A scalar read from memory that would pass the top (an enumerator is no
// object); sizeof's operand is not read for its value, so it may lie there.
static bool unreadable(ExprValue& v) {
    // While sizeof is being evaluated nothing is read, so its operand may lie past the top. A
    // scalar that would pass the top is zeroed instead of being read.
    if (v.kind == sc::EnumMem || st().sizing || !pastthetop(v)) return false;
    v.bits = 0;
    return true;
}

// Arrays, functions, labels, structures and unions take their address as their value. Pointers and
// scalars read their contents through readval.
void loadvalue(ExprValue& v) {
    uint32_t top = step::top(v.type);
    // an address is the program's as far as the place was
    v.fromprogram = v.placedbyprogram;
    if (top == step::Arr || top == step::Func) {
        v.setint(v.address);
    } else if (top == step::Ptr) {
        v.fromprogram = true;
        if (!unreadable(v)) v.bits = readval(v, tc::Pointer);
    } else if (v.kind == sc::TLabel || v.kind == sc::TGLabel || v.base() == tc::Struct || v.base() == tc::Union) {
        v.setint(v.address);
    } else {
        v.fromprogram = true;
        if (!unreadable(v)) v.bits = readval(v, v.base());
    }
}

// ---- display

const char* typefmt(uint8_t code, const VarRecord* var) {
    // The rows are for radix 1, 2 and 4, with prefixes 0, 0x and 0b, and the columns are object
    // bytes minus one. Only columns 0, 1 and 3 are filled, which are the widths the integer codes
    // here have. Any other radix uses the decimal formats below.
    static const char* const radixfmt[3][5] = {
        {"0%oc", "0%os", "", "0%ol", ""}, {"0x%hc", "0x%hs", "", "0x%hl", ""}, {"0b%zc", "0b%zs", "", "0b%zl", ""}};
    int radix = exprenv().radix;
    int row = radix == 1 ? 0 : radix == 2 ? 1 : radix == 4 ? 2 : -1;
    switch (code) {
    case tc::Char: case tc::SChar: case tc::Short: case tc::Int: case tc::Long: case tc::UChar:
    case tc::UShort: case tc::UInt: case tc::ULong:
        if (row >= 0) return radixfmt[row][objbytes(code) - 1];
        break;
    default: break;
    }
    switch (code) {
    case tc::Char: case tc::SChar: case tc::CharEnum: return "%c";
    case tc::Short: case tc::Bool: case tc::ShortEnum: return "%s";
    case tc::Int: case tc::Long: case tc::Enum: case tc::IntEnum: case tc::LongEnum: return "%l";
    // a bit-field's value is read unsigned, as the compiler's fields are
    case tc::UChar: case tc::CharBits: return "%uc";
    case tc::UShort: case tc::ShortBits: return "%us";
    case tc::UInt: case tc::ULong: case tc::IntBits: case tc::LongBits: return "%ul";
    case tc::Float: case tc::Double: case tc::LDouble: return "%d";
    case tc::SFract: return "%1.5f";
    case tc::LFract: return "%1.9f";
    case tc::Pointer: {
        // A pointer with no variable is shown as 32-bit hex. With a variable, its first step word
        // (or, with attributes, its 0x40 bit) picks char, short or long width.
        if (!var) return "0x%hl";
        uint32_t word = var->desc.steps.empty() ? 0 : var->desc.steps[0];
        uint32_t cls = word & 0x3000;
        if (var->attr) cls = (word & 0x40) ? 0x3000 : 0x2000;
        return cls == 0x1000 ? "0x%hc" : cls == 0x2000 ? "0x%hs" : "0x%hl";
    }
    default: return nullptr;
    }
}

// Formats to an exponent form and rewrites it: the last mantissa digit is dropped and trailing
// zeros trimmed down to at least "d.d". For example, 1.2500000000e+02 gives digits 125 and
// exponent 2, which becomes 125.0, and 2.5000000000e-02 becomes 0.025.
std::string dbltext(double d) {
    char buf[64];
    int32_t n = fmtbuf(buf, sizeof buf, "%.10d", d);
    std::string t(buf, size_t(n));
    size_t e = t.find('e');
    if (e == std::string::npos) return t;   // nan, inf, -inf
    std::string sign = t[0] == '-' ? "-" : "";
    std::string mant = t.substr(sign.size(), e - sign.size());
    std::string exptext = t.substr(e);
    int exponent = std::atoi(exptext.c_str() + 1);
    mant.pop_back();
    while (mant.size() > 3 && mant.back() == '0') mant.pop_back();
    std::string digits = mant.substr(0, 1) + mant.substr(2);
    if (exponent <= -1 && exponent >= -4) {
        std::string out = sign + "0." + std::string(size_t(-exponent - 1), '0') + digits;
        // At exponent -1, digits "10" would give 0.10, and this trims it to 0.1.
        if (out.back() == '0') out.pop_back();
        return out;
    }
    if (exponent >= 0 && exponent <= 6) {
        std::string whole = digits.substr(0, std::min(digits.size(), size_t(exponent) + 1));
        whole.resize(size_t(exponent) + 1, '0');
        std::string frac = digits.size() > size_t(exponent) + 1 ? digits.substr(size_t(exponent) + 1) : "0";
        return sign + whole + "." + frac;
    }
    return sign + mant + exptext;
}

namespace {

// An array's bytes start at its address, and a pointer's at its value. Reading stops at a NUL or
// once the next piece would pass 1280 characters, counting escapes, and a cut text ends in "...".
std::string stringtext(const ExprValue& v, bool quoted) {
    uint32_t a = step::top(v.type) == step::Arr ? v.address : v.u32();
    if (a == 0) return "NULL";
    constexpr size_t Limit = 1280;
    std::string out;
    bool cut = false;
    for (uint32_t i = 0;; ++i) {
        uint8_t c = getbyte(a + i);
        if (c == 0) break;
        std::string piece = quoted ? escapedchar(c, '"') : std::string(1, char(c));
        if (out.size() + piece.size() > Limit) {
            cut = true;
            break;
        }
        out += piece;
    }
    if (cut) out.replace(out.size() - 3, 3, "...");
    return quoted ? "\"" + out + "\"" : out;
}

// 64-bit numbers for long long, which the format language does not hold.
std::string lltext(uint64_t x, char letter, bool issigned) {
    // x gives 0x and 16 hex digits, h the same digits without a prefix, o octal with a leading 0,
    // u unsigned, d signed and b 64 binary digits. Any other letter follows the type's sign.
    char buf[80];
    switch (letter) {
    case 'x': std::snprintf(buf, sizeof buf, "0x%016" PRIx64, x); break;
    case 'h': std::snprintf(buf, sizeof buf, "%016" PRIx64, x); break;
    case 'o': std::snprintf(buf, sizeof buf, "0%" PRIo64, x); break;
    case 'u': std::snprintf(buf, sizeof buf, "%" PRIu64, x); break;
    case 'd': std::snprintf(buf, sizeof buf, "%" PRId64, int64_t(x)); break;
    case 'b': {
        std::string s = "0b";
        for (int i = 63; i >= 0; --i) s += char('0' + ((x >> i) & 1));
        return s;
    }
    default:
        if (issigned) std::snprintf(buf, sizeof buf, "%" PRId64, int64_t(x));
        else std::snprintf(buf, sizeof buf, "%" PRIu64, x);
    }
    return buf;
}

// A linear search over every file's functions returns the first whose start line has this address.
// Unnamed functions and ones named "." are skipped.
const FunctionRecord* functionat(uint32_t address) {
    if (!exprenv().debug) return nullptr;
    for (auto& f : exprenv().debug->files)
        for (auto& fn : f->funcs)
            if (fn->start && fn->start->address == address && !fn->name.empty() && fn->name != ".") return fn.get();
    return nullptr;
}

// The first member whose value matches gives the name. With no match, the number is shown signed
// or unsigned as the enumeration is, with a note.
std::string enumtext(const ExprValue& v) {
    if (const AggregateDescriptor* agg = descof(v).agg)
        for (const VarRecord& m : agg->members)
            if (m.value == v.u32()) return m.name;
    return fmt(isenumsigned(v.base(), descof(v).agg) ? "%l (unknown enum value)" : "%ul (unknown enum value)", v.u32());
}

bool isaggregate(const ExprValue& v) {
    return step::top(v.type) == step::Arr || (!v.derived() && (v.base() == tc::Struct || v.base() == tc::Union));
}

// While any output capture is on, aggregates are written as text instead of going to a window.
bool capturing() {
    OutputState& o = outstate();
    return o.value.on || o.stack.on || o.ext.on;
}

// Aggregates nest at most this deep in a value's text, and one text shows
// at most so many members and elements: damaged debug information can make
// a structure its own member, many times over.
constexpr int MaxNest = 16;
// One budget for the whole text, shared through TextWalk.room, so nested aggregates draw on the
// same count.
constexpr size_t MaxParts = 50000;
// An array's text shows at most so many of its elements, then "...".
constexpr uint32_t MaxShownElements = 200;

// One value's text as it is put together: the parts it may still show,
// and whether an array shows its elements (a command's output, where no
// window shows them) or its address (a window's line).
struct TextWalk {
    size_t room = MaxParts;
    bool elements = false;
};

// Declared ahead because structtext and arraytext call it, and it calls them.
std::string valuetextat(const ExprValue& v, char letter, int depth, TextWalk& w);

// Each named member is shown in order, stopping at the first one without a name, and each uses one
// part of room. A member's address is the structure's plus its value field: members a and b at 0
// and 4 of a structure at 0x100 are read at 0x100 and 0x104.
std::string structtext(const ExprValue& v, char letter, int depth, TextWalk& w) {
    size_t& room = w.room;
    if (depth >= MaxNest) return "{...}";
    std::string out = "{";
    const AggregateDescriptor* agg = descof(v).agg;
    bool first = true;
    if (agg)
        for (const VarRecord& m : agg->members) {
            if (m.name.empty()) break;
            if (room == 0) {
                out += first ? "..." : ", ...";
                break;
            }
            --room;
            ExprValue e;
            fromvar(e, m);
            // The core is passed on so that nested reads use the same core's registers.
            e.core = v.core;
            e.address = v.address + m.value;
            e.kind = term::Mem;
            loadvalue(e);
            if (!first) out += ", ";
            first = false;
            out += m.name + "=" + valuetextat(e, letter, depth + 1, w);
        }
    return out + "}";
}

// An array's elements, each in the letter's format, as gdb shows them.
std::string arraytext(const ExprValue& v, char letter, int depth, TextWalk& w) {
    // The step word gives the element count, and element i lies at the address plus i times the
    // element size. For example, int[3] at 0x200 is read at 0x200, 0x204 and 0x208. The text stops
    // with "..." after 200 elements or when room runs out.
    if (depth >= MaxNest) return "{...}";
    ExprValue e = v;
    const uint32_t dim = stepword(v);
    dropstep(e);
    // The count is cleared so an element is not taken for a repeated result.
    e.count = 0;
    e.kind = term::Mem;
    const uint32_t size = typesizeof(e);
    std::string out = "{";
    for (uint32_t i = 0; i < dim; ++i) {
        if (w.room == 0 || i == MaxShownElements) {
            out += i ? ", ..." : "...";
            break;
        }
        --w.room;
        e.address = v.address + i * size;
        loadvalue(e);
        if (i) out += ", ";
        out += valuetextat(e, letter, depth + 1, w);
    }
    return out + "}";
}

// An array of char shown as gdb shows one: a quoted text of its bytes, the
// last one left out when it is a NUL; a run of more than 10 of one byte as
// 'c' <repeats n times> beside the quoted parts; after 200 bytes, once the
// run under way is shown, "...".
std::string chararraytext(const ExprValue& v) {
    // For example, the bytes "aaaaaaaaaaaaab" followed by a NUL give length 14, a run of 13 'a'
    // shown as 'a' <repeats 13 times>, then "b" in quotes. Runs of 10 or fewer are written inline.
    constexpr uint32_t Threshold = 10, Shown = MaxShownElements;
    uint32_t length = stepword(v);
    auto byte = [&](uint32_t i) { return getbyte(v.address + i); };
    if (length > 0 && byte(length - 1) == 0) --length;
    if (length == 0) return "\"\"";
    enum { Start, Single, Repeat } last = Start;
    std::string out;
    auto single = [&] {
        if (last != Single) out += last == Start ? "\"" : ", \"";
        last = Single;
    };
    uint32_t i = 0;
    // shown counts whole runs, so a run that begins before 200 is shown complete even if it passes
    // the limit.
    for (uint32_t shown = 0; i < length && shown < Shown;) {
        const uint8_t c = byte(i);
        uint32_t n = 1;
        while (i + n < length && byte(i + n) == c) ++n;
        if (n > Threshold) {
            if (last == Single) out += "\"";
            if (last != Start) out += ", ";
            out += "'" + escapedchar(c, '"', true) + "' <repeats " + std::to_string(n) + " times>";
            last = Repeat;
        } else {
            single();
            for (uint32_t k = 0; k < n; ++k) out += escapedchar(c, '"', true);
        }
        shown += n;
        i += n;
    }
    if (last == Single) out += "\"";
    // The trailing "..." appears only when bytes are left unshown.
    return i < length ? out + "..." : out;
}

// The format a letter asks for, by the width of the type; nullptr for the
// type's default.
const char* letterfmt(const ExprValue& v, char letter) {
    // A pointer or array counts as 4 bytes and a floating value as 0, so x, h and b pad to the
    // type's width. A short under /x gets "0x%+04h", and a floating value gets the unpadded long
    // format.
    int n = v.derived() ? 4 : objbytes(v.base());
    if (v.isfloat()) n = 0;
    switch (letter) {
    case 'c': return "%ac";
    case 'd': return "%l";
    case 'u': return "%ul";
    case 'o': return "0%ol";
    case 'x': return n == 1 ? "0x%+02h" : n == 2 ? "0x%+04h" : n == 4 ? "0x%+08hl" : "0x%hl";
    case 'h': return n == 1 ? "%+02h" : n == 2 ? "%+04h" : n == 4 ? "%+08hl" : "%hl";
    case 'b': return n == 1 ? "0b%+08z" : n == 2 ? "0b%+016z" : n == 4 ? "0b%+032z" : "0b%z";
    default: return nullptr;
    }
}

// Masks a value to the width of a char or short type.
uint32_t masked(uint8_t code, uint32_t v) {
    switch (code) {
    case tc::SChar: case tc::Char: case tc::UChar: case tc::CharBits: case tc::CharEnum: return v & 0xFF;
    case tc::Short: case tc::UShort: case tc::ShortBits: case tc::ShortEnum: return v & 0xFFFF;
    default: return v;
    }
}

// A floating value formats its double. An integer is masked to char or short width only when mask
// asks for it and the value is a plain base value.
std::string numbertext(const ExprValue& v, const char* format, bool mask) {
    if (v.isfloat()) return fmt(format, v.dbl());
    return fmt(format, mask && !v.derived() ? masked(v.base(), v.u32()) : v.u32());
}

}  // namespace

// Masks only when the format asks for it, as masksvalue decides.
std::string inttext(uint8_t code, uint32_t value, const char* format) {
    return fmt(format, masksvalue(format) ? masked(code, value) : value);
}

// Used for a window's line: elements stays false, so an array shows its address.
std::string valuetext(const ExprValue& v, char letter) {
    TextWalk w;
    return valuetextat(v, letter, 0, w);
}

namespace {

// A value's text as a command prints it: an array with its elements.
std::string commandtext(const ExprValue& v, char letter) {
    TextWalk w;
    w.elements = true;
    return valuetextat(v, letter, 0, w);
}

// The order of the tests matters. s and S first give strings, a long long takes every letter but c
// and C, structures come next, then arrays with elements. Character and letter formats follow,
// then the defaults for pointers, arrays, functions, fractions, floats, enumerations, registers
// and counters, and last the type's own format.
std::string valuetextat(const ExprValue& v, char letter, int depth, TextWalk& w) {
    uint32_t top = step::top(v.type);
    uint8_t base = v.base();
    bool ll = !v.derived() && (base == tc::LLong || base == tc::ULLong);
    if ((letter == 'S' || letter == 's') && isstrtype(v)) return stringtext(v, letter == 'S');
    if (ll && letter != 'c' && letter != 'C') return lltext(v.bits, letter, base == tc::LLong);
    if (!v.derived() && (base == tc::Struct || base == tc::Union)) return structtext(v, letter, depth, w);
    // (an array of unknown size shows its address); an array of char in
    // no format of its own as a text, as gdb shows it; with /c each element
    // as a character
    if (top == step::Arr && w.elements && stepword(v) != 0) {
        if ((letter == 0 || letter == ' ') && isstrtype(v)) return chararraytext(v);
        return arraytext(v, letter, depth, w);
    }
    // a floating value's character is that of its number, as /x shows it
    if (letter == 'C') return "'" + escapedchar(uint8_t(v.isfloat() ? dblfield(v.dbl()) : v.u32()), '\'') + "'";
    // h also masks, so a char shown in hex keeps only its byte.
    if (const char* f = letterfmt(v, letter)) {
        return numbertext(v, f, masksvalue(f) || letter == 'h');
    }
    if (top == step::Ptr) {
        // A function pointer is named by its debug record when there is one. Otherwise it uses a
        // symbol in code, with the leading underscore removed, and failing both it is shown in
        // hex.
        if (step::top(step::drop(v.type)) == step::Func) {
            if (const FunctionRecord* f = functionat(v.u32())) return "(" + f->name + ")";
            // one without debug information, by its C name
            if (const ProgramSymbol* s = symat(v.u32(), "_"); s && incode(v.u32())) return "(" + std::string(s->name().substr(1)) + ")";
        }
        return v.u32() ? fmt("0x%hl", v.u32()) : "NULL";
    }
    if (top == step::Arr) return fmt("@0x%hl", v.address);
    if (top == step::Func) return fmt("0x%hl", v.address);
    // An SFract is divided by 32768, so 0x4000 shows as 0.50000; an LFract is divided by 2 to the
    // 31st.
    if (base == tc::SFract) return fmt("%1.5f", double(v.i32()) / 32768.0);
    if (base == tc::LFract) return fmt("%1.9f", double(v.i32()) / 2147483648.0);
    if (v.isfloat()) return dbltext(v.dbl());
    if (isenumcode(base)) return enumtext(v);
    // Registers and labels are always shown in 32-bit hex, whatever their type.
    if (v.kind == term::Register || v.kind == sc::TLabel || v.kind == sc::TGLabel) return fmt("0x%hl", v.u32());
    if (v.kind == term::Counter) return fmt("%ul", v.u32());
    const char* f = typefmt(base, nullptr);
    if (!f) return fmt("%l", v.u32());
    return numbertext(v, f, masksvalue(f));
}

}  // namespace

// An aggregate goes to a window only when no capture is on and the hook accepts it. Otherwise its
// text is written with the elements shown.
void printvalue(const ExprValue& v, char letter) {
    if (isaggregate(v) && !capturing() && exprenv().hooks.aggregatewindow && exprenv().hooks.aggregatewindow(v, letter))
        return;
    writeout(commandtext(v, letter));
}

// A count means v and the objects of the same type that follow it, laid out one after another. The
// first uses v's loaded value, and each later one advances by the type size and loads. A stop
// closes the brace and returns false.
bool putresult(const ExprValue& v, char letter) {
    if (v.count == 0) {
        printvalue(v, letter);
        return true;
    }
    writeout("{");
    ExprValue e = v;
    e.count = 0;
    uint32_t size = typesizeof(e);
    for (uint32_t i = 0; i < v.count; ++i) {
        if (stoprequested()) {
            writeout("}");
            return false;
        }
        if (i > 0) {
            writeout(", ");
            e.address += size;
            loadvalue(e);
        }
        writeout(commandtext(e, letter));
    }
    writeout("}");
    return true;
}

// An aggregate with no count is printed bare, or sent to a window. Anything else is printed as an
// indented "text = value" line.
bool putvalueline(const ExprValue& v, char letter) {
    if (isaggregate(v) && v.count == 0) {
        if (!capturing() && exprenv().hooks.aggregatewindow && exprenv().hooks.aggregatewindow(v, letter))
            return true;
        writeout(commandtext(v, letter));
        writeout("\n");
        return true;
    }
    writeout("    ");
    writeout(v.text);
    writeout(" = ");
    bool done = putresult(v, letter);
    writeout("\n");
    return done;
}

namespace {

// Each part begins with a space, and members are joined by commas with no spaces. An array shows
// at most 4096 elements, and room is shared across the whole walk. A base code outside 1 to 78
// shows its address.
std::string vartext(const ExprValue& v, int depth, size_t& room) {
    uint32_t top = step::top(v.type);
    uint8_t base = v.base();
    if (depth >= MaxNest && (top == step::Arr || (!v.derived() && (base == tc::Struct || base == tc::Union))))
        return " {...}";
    if (top == step::Arr) {
        std::string out;
        ExprValue e = v;
        uint32_t dim = stepword(v);
        dropstep(e);
        uint32_t size = typesizeof(e);
        for (uint32_t i = 0; i < dim && i < 4096; ++i, e.address += size) {
            if (room == 0) return out + " ...";
            --room;
            loadvalue(e);
            out += " " + vartext(e, depth + 1, room);
        }
        return out;
    }
    if (top == step::Ptr) {
        if (v.u32() == 0) return " NULL";
        return fmt("0x%hl", v.u32());
    }
    if (top == step::Func) return fmt("0x%hl", v.address);
    if (base == tc::Struct || base == tc::Union) {
        std::string out = " {";
        bool first = true;
        if (const AggregateDescriptor* agg = descof(v).agg)
            for (const VarRecord& m : agg->members) {
                if (m.name.empty()) break;
                if (room == 0) {
                    out += first ? "..." : ",...";
                    break;
                }
                --room;
                ExprValue e;
                fromvar(e, m);
                e.address = v.address + m.value;
                e.kind = term::Mem;
                loadvalue(e);
                if (!first) out += ",";
                first = false;
                out += m.name + "=" + vartext(e, depth + 1, room);
            }
        return out + "}";
    }
    if (isenumcode(base)) return enumtext(v);
    if (base < 1 || base > 78) return fmt("0x%hl", v.address);
    if (v.isfloat()) return dbltext(v.dbl());
    const char* f = typefmt(base, nullptr);
    if (!f) return "(no format)";
    return numbertext(v, f, masksvalue(f));
}

}  // namespace

// When a frame hook is present, the variable is placed in its core's current frame; otherwise the
// default frame is used. It is then loaded and written as "name=" followed by its text.
void putvar(const VarRecord& var) {
    ExprValue v;
    fromvar(v, var);
    v.core = var.core;
    FrameRefIx frame;
    FrameAccess& fr = exprenv().frames;
    if (fr.current) frame = {var.core, fr.current(var.core)};
    placevar(v, var, frame);
    loadvalue(v);
    size_t room = MaxParts;
    writeout(var.name + "=" + vartext(v, 0, room));
}

}  // namespace vek
