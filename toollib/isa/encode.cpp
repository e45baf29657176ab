// The encoder: form choice, operand fitting and field placement for the
// assembler. The one idea: the entries of a mnemonic are the table rows that
// carry the name (or have it as their generic name) in table order, 16-bit
// rows first; the first VLE row whose operands all fit wins, so a line
// shrinks to the shortest form its values allow.
#include "toollib/isa/encode.h"
#include "toollib/strings.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace isa {

namespace {

// Names of instructions this target never executes (floating point, 64-bit,
// segment and other server-only forms). They are known, so that a line using
// one gets an error naming it rather than an unknown-mnemonic error.
const char* const kNotVle[] = {
    "extsw", "fabs", "fadd", "fadds", "fcfid", "fcmpo", "fcmpu", "fctid", "fctidz", "fctiw",
    "fctiwz", "fdiv", "fdivs", "fmadd", "fmadds", "fmr", "fmsub", "fmsubs", "fmul", "fmuls",
    "fnabs", "fneg", "fnmadd", "fnmadds", "fnmsub", "fnmsubs", "fres", "frsp", "frsqrte", "fsel",
    "fsqrt", "fsqrts", "fsub", "fsubs", "ld", "ldarx", "ldu", "ldux", "ldx", "lfd", "lfdu",
    "lfdux", "lfdx", "lfs", "lfsu", "lfsux", "lfsx", "lwa", "lwaux", "lwax", "mcrfs", "mffs",
    "mfsr", "mfsrin", "mtfsb0", "mtfsb1", "mtfsf", "mtfsfi", "mtmsrd", "mtsr", "mtsrd",
    "mtsrdin", "mtsrin", "mulhd", "mulhdu", "mulld", "rldcl", "rldcr", "rldic", "rldicl",
    "rldicr", "rldimi", "slbia", "slbie", "sldi", "srad", "sradi", "srd", "std", "stdcx.",
    "stdu", "stdux", "stdx", "stfd", "stfdu", "stfdux", "stfdx", "stfiwx", "stfs", "stfsu",
    "stfsux", "stfsx",
};


// Maps each name to the table rows reachable by it, in table order. The transparent comparator
// lets rowsof find a string_view key without building a std::string.
struct NameIndex {
    std::unordered_map<std::string, std::vector<const Insn*>, tl::NameHash, std::equal_to<>> rows;
};

const NameIndex& nameindex() {
    // The index is built once, on first use, and is read-only afterwards. Pointers into its
    // vectors, as handed out by rowsof and held in NameRows, therefore stay valid for the life of
    // the program.
    static const NameIndex index = [] {
        NameIndex ix;
        for (const Insn& in : insns()) {
            // A row is listed under its own name and again under its generic name, when it has
            // one. A lookup by the generic name therefore reaches the rows that carry it as well.
            ix.rows[in.name].push_back(&in);
            if (in.also) ix.rows[in.also].push_back(&in);
        }
        // This creates an empty entry only when the name is absent. Such a name is then known, but
        // has no rows to try, so encodeinsn reports it as "not a VLE instruction" rather than as
        // an unknown mnemonic.
        for (const char* n : kNotVle) ix.rows[n];
        return ix;
    }();
    return index;
}

// Returns nullptr for a name that is not in the index. It returns a pointer to a possibly empty
// vector for a known name, such as one from kNotVle.
const std::vector<const Insn*>* rowsof(std::string_view name) {
    const auto& rows = nameindex().rows;
    auto it = rows.find(name);
    return it == rows.end() ? nullptr : &it->second;
}

// These are the immediate kinds that hold exactly one 16-bit half. A suffixed operand (@h, @ha,
// @l) always fits them, and only they, besides LI20, accept a relocatable value.
bool isimm16(Opd k) {
    return k == Opd::SIMM || k == Opd::UIMM || k == Opd::SI16A || k == Opd::UI16A ||
           k == Opd::UI16L;
}

// The lis, addis and oris families take the high-adjusted half for ".".
bool highfamily(const Insn& in) {
    std::string_view n = in.name;
    return n == "e_lis" || n == "lis" || n == "e_add2is" || n == "addis" || n == "e_or2is" ||
           n == "oris" || n == "e_sub2is" || n == "subis";
}

// The plain "." suffix is resolved first: to @ha for the high family and to @l otherwise. Example:
// for 0x12348000, @h gives 0x1234, @ha gives (0x12348000+0x8000)>>16 = 0x1235, and @l gives
// 0x8000. An operand without a suffix passes through unmasked.
int64_t applysuffix(const Insn& in, const Operand& op) {
    int64_t v = op.value;
    Suffix s = op.suffix;
    if (s == Suffix::Dot) s = highfamily(in) ? Suffix::HighAdjust : Suffix::Low;
    uint32_t u = static_cast<uint32_t>(v);
    switch (s) {
    case Suffix::High: return (u >> 16) & 0xFFFF;
    case Suffix::HighAdjust: return ((u + 0x8000u) >> 16) & 0xFFFF;
    case Suffix::Low: return u & 0xFFFF;
    default: return v;
    }
}

bool isreg(const Operand& op) { return op.cls == ClsAltReg || op.cls == ClsReg; }

// The value an immediate field of kind receives from op.
int64_t immvalue(const Insn& in, const Operand& op, Opd kind) {
    int64_t v = applysuffix(in, op);
    // e_li's field is wider than a half: the half is signed, so that e_li X@l
    // and then e_add2is X@ha give X
    if (kind == Opd::LI20 && op.suffix != Suffix::None) v = static_cast<int16_t>(v);
    // Rows flagged FNeg store the negated value in signed 16-bit fields. For SCI8, the negation
    // wraps in 32 bits, so 5 becomes 0xFFFFFFFB and not -5.
    if ((in.flags & FNeg) && (kind == Opd::SIMM || kind == Opd::SI16A)) v = -v;
    if ((in.flags & FNeg) && kind == Opd::SCI8)
        v = static_cast<uint32_t>(0u - static_cast<uint32_t>(v));
    return v;
}

// Keeps only the first reason met across all the rows tried, so that later rows cannot overwrite
// it. It always returns false, which lets callers write "fits || fail(...)".
bool fail(std::string* why, const char* text) {
    if (why && why->empty()) *why = text;
    return false;
}

// Displacement of a branch target from the instruction, when it has one.
std::optional<int64_t> branchdisp(const Operand& op, const EncodeContext& ctx) {
    // A distance is known only for a relocatable target in the line's own section, or for an
    // absolute target when absolute branch targets are allowed. Example: a target of 0x1040 from
    // address 0x1000 gives 0x40. Undefined symbols (section -1) never qualify.
    if (op.cls == ClsReloc && op.section >= 0 && op.section == ctx.section)
        return op.value - static_cast<int64_t>(ctx.address);
    if (op.cls == ClsAbs && ctx.absolute_section)
        return op.value - static_cast<int64_t>(ctx.address);
    return std::nullopt;
}


}  // namespace

std::vector<uint8_t> EncodeResult::bytes() const {
    std::vector<uint8_t> b;
    // Example: a 16-bit form with bits 0x1234 gives {0x12, 0x34}. A size other than 2 or 4, such
    // as the 0 of a failed result, gives no bytes.
    if (size == 2) b = {uint8_t(bits >> 8), uint8_t(bits)};
    else if (size == 4) b = {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
    return b;
}

std::optional<Mnemonic> lookupmnemonic(std::string_view written) {
    // The record-marked spelling is tried first as its base name plus the mark. A whole dotted
    // name such as e_add2i. is kept only when its undotted form has no rows.
    if (written.ends_with('.') && rowsof(written.substr(0, written.size() - 1)))
        return Mnemonic{std::string(written.substr(0, written.size() - 1)), true, false};
    // A name found as written wins over the overflow reading. So a table name ending in "o" is
    // never split.
    if (rowsof(written)) return Mnemonic{std::string(written), false, false};
    bool record = false;
    std::string_view base = written;
    if (base.ends_with('.')) base.remove_suffix(1), record = true;
    // Example: "addo." drops "." (record), then drops "o" to find "add", and so returns add with
    // both marks set.
    if (base.ends_with('o') && rowsof(base.substr(0, base.size() - 1)))
        return Mnemonic{std::string(base.substr(0, base.size() - 1)), record, true};
    return std::nullopt;
}

bool matchoperand(const Operand& op, Opd kind, const Insn& in, const EncodeContext& ctx,
                  const Operand* previous, std::string* why) {
    const OpdInfo& info = opdinfo(kind);
    switch (info.cls) {
    case OpdClass::Gpr: return isreg(op) && op.value >= 0 && op.value <= 31;
    // A short register must be a register operand in the set that the 16-bit forms can name. The
    // alternate class alone is not enough for this.
    case OpdClass::Short: return isreg(op) && isshortreg(static_cast<unsigned>(op.value));
    case OpdClass::Alt: return op.cls == ClsAltReg;
    // A Same operand must repeat the register of the operand just before it. For the first operand
    // (no previous one) it never matches.
    case OpdClass::Same: return isreg(op) && previous && isreg(*previous) && previous->value == op.value;
    case OpdClass::Crf:
        if (op.cls != ClsCrField) return false;
        // A field number above the kind's limit is a real error. A negative number is only a
        // mismatch and leaves why unset.
        if (op.value > info.hi) return fail(why, "bad register");
        return op.value >= 0;
    case OpdClass::Imm: {
        if (op.cls == ClsReloc)
            return isimm16(kind) || kind == Opd::LI20;
        if (op.cls != ClsAbs) return false;
        // a negated 16-bit immediate is checked as written
        int64_t v = kind == Opd::SCI8 || kind == Opd::SIMM ? immvalue(in, op, kind)
                                                           : applysuffix(in, op);
        if (op.suffix != Suffix::None && isimm16(kind)) return true;
        if (kind == Opd::WE && !opdfits(kind, v)) return fail(why, "value too large");
        return opdfits(kind, v) || fail(why, "value too large");
    }
    case OpdClass::Rot:
        return op.cls == ClsAbs && (opdfits(kind, op.value) || fail(why, "value too large"));
    case OpdClass::Disp: {
        if (op.cls != ClsDisp) return false;
        // A relocatable or suffixed displacement is accepted only by the DRA form, whose field
        // takes a full 16-bit half.
        if (op.reloc || op.suffix != Suffix::None) return kind == Opd::DRA;
        const OpdInfo& d = info;
        if (op.value < d.lo || op.value > d.hi) return fail(why, "value too large");
        if (!dispfits(kind, op.value, op.base)) {
            // A misaligned short displacement is a silent mismatch, so a wider form with a byte
            // displacement can still be tried. For the other kinds it is an error.
            if (kind == Opd::SD4W || kind == Opd::SD4H || kind == Opd::SD4B) return false;
            return fail(why, "bad address alignment");
        }
        return true;
    }
    case OpdClass::Branch: {
        if (auto disp = branchdisp(op, ctx))
            return opdfits(kind, *disp) || fail(why, "value too large");
        // other sections and undefined targets: only the long forms, by record
        return op.cls == ClsReloc && (kind == Opd::BD24 || kind == Opd::LI24);
    }
    case OpdClass::AbsBranch:
        if (op.cls != ClsAbs) return false;
        // An absolute branch target must be a multiple of 4. For example, 0x1002 gives "bad
        // address alignment".
        if (op.value % 4) return fail(why, "bad address alignment");
        return opdfits(kind, op.value) || fail(why, "value too large");
    case OpdClass::None: return false;
    }
    return false;
}

bool encodefield(unsigned index, const Operand& op, Opd kind, const Insn& in,
                 const EncodeContext& ctx, uint32_t& bits, std::optional<RelocRequest>& reloc,
                 std::string* why) {
    const OpdInfo& info = opdinfo(kind);
    switch (info.cls) {
    case OpdClass::Imm:
        if (op.cls == ClsReloc) {
            RelocRequest r;
            r.operand = index;
            r.addend = op.value;
            Suffix s = op.suffix;
            if (s == Suffix::Dot) s = highfamily(in) ? Suffix::HighAdjust : Suffix::Low;
            // The split kinds are the 16-bit halves of the two-halfword immediate forms. For them,
            // an @l or a plain value is handled apart from the single-field forms.
            bool split = kind == Opd::SI16A || kind == Opd::UI16A || kind == Opd::UI16L;
            std::string_view n = in.name;
            if (kind == Opd::LI20) {
                // a half of the value lies in e_li's field where e_lis keeps its
                // 16 bits
                if (s == Suffix::None) r.descriptor = 0x18;
                else if (s == Suffix::Low) r.descriptor = 0x17;
                else r.descriptor = s == Suffix::High ? 0x1A : 0x16;
            } else if (n == "e_lis") {
                if (s == Suffix::HighAdjust) r.descriptor = 0x16;
                else if (s == Suffix::High) r.descriptor = 0x1A;
                else return fail(why, "bad relocatable expression");
            } else if (highfamily(in)) {
                if (s == Suffix::HighAdjust) r.descriptor = 0x1B;
                else return fail(why, "bad relocatable expression");
            } else if (s == Suffix::Low && split) {
                r.descriptor = 0x17;
            } else if (s == Suffix::Low) {
                // In a single-field form, @l uses a low-half record (code 11) unless the symbol
                // lies in a long section, which needs a descriptor record.
                if (op.longsection) r.descriptor = 0x17;
                else r.code = 11, r.second_half = true;
            } else if (s == Suffix::None && !split && !op.longsection) {
                // A bare relocatable value fits a 16-bit field only outside long sections. It then
                // takes a code 1 record placed before the second halfword.
                r.code = 1;
                r.second_half = true;
            } else {
                return fail(why, "bad relocatable expression");
            }
            reloc = r;
            // The field still receives the value's half, masked to 16 bits, as its initial
            // contents beside the relocation record.
            if (kind != Opd::LI20) bits |= opdinsert(kind, applysuffix(in, op) & 0xFFFF);
            else if (s != Suffix::None) bits |= opdinsert(kind, immvalue(in, op, kind));
            return true;
        }
        bits |= opdinsert(kind, immvalue(in, op, kind));
        return true;
    case OpdClass::Disp:
        if (op.reloc) {
            RelocRequest r;
            r.operand = index;
            r.addend = op.value;
            // A plain "." on a displacement always means @l here. Only a bare value in a short
            // section, or an @l value, can be relocated; @h and @ha are refused.
            Suffix s = op.suffix == Suffix::Dot ? Suffix::Low : op.suffix;
            if (s == Suffix::None && !op.longsection) r.code = 1;
            else if (s == Suffix::Low) r.code = 11;
            else return fail(why, "bad relocatable expression");
            r.second_half = true;
            reloc = r;
        }
        // A relocatable displacement is cut to its low 16 bits. An absolute one goes in as
        // written, having been range-checked in matchoperand.
        bits |= dispinsert(kind, op.reloc ? applysuffix(in, op) & 0xFFFF : applysuffix(in, op), op.base);
        return true;
    case OpdClass::Branch:
        if (auto disp = branchdisp(op, ctx)) {
            // The distance is placed directly. matchoperand already checked that it fits this
            // kind.
            bits |= opdinsert(kind, *disp);
        } else {
            RelocRequest r;
            r.code = 31;
            r.descriptor = kind == Opd::BD24 ? 0x14 : 0x13;
            // The addend is the target less the instruction's address. Example: a target of 0x40
            // at address 0x100 gives an addend of -0xC0.
            r.addend = op.value - static_cast<int64_t>(ctx.address);
            r.operand = index;
            reloc = r;
        }
        return true;
    case OpdClass::Rot:
    // Rot operands are gathered by encoderow and placed after the loop. Same was checked equal to
    // the previous operand, so it places no bits of its own.
    case OpdClass::Same:
        return true;
    default:
        bits |= opdinsert(kind, op.value);
        return true;
    }
}

EncodeResult encoderow(const Insn& row, bool record, bool overflow, std::span<const Operand> ops,
                       const EncodeContext& ctx, std::string* why) {
    EncodeResult res;
    const Insn* in = &row;
    // A row that lacks the record or overflow ability, or has another operand count, gives an
    // empty result with no error. The caller then goes on to the next row.
    if ((record && !(in->flags & FRc)) || (overflow && !(in->flags & FOe)) ||
        in->opcount() != ops.size())
        return res;
    for (size_t i = 0; i < ops.size(); ++i)
        if (!matchoperand(ops[i], in->ops[i], *in, ctx, i ? &ops[i - 1] : nullptr, why)) return res;
    // indexed update forms: rA = 0, or rA = rD for loads, are invalid forms
    if (in->form == Form::X && (in->dflags & DUpd) && ops.size() == 3 &&
        (ops[1].value == 0 || (in->exec == Exec::Load && ops[1].value == ops[0].value))) {
        res.error = "bad register";
        return res;
    }
    uint32_t bits = in->opcode;
    std::optional<RelocRequest> reloc;
    int64_t rotn = 0, rotb = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (in->ops[i] == Opd::RotN) rotn = ops[i].value;
        if (in->ops[i] == Opd::RotB) rotb = ops[i].value;
        // Errors from encodefield go into res.error and not into why. A relocatable value that no
        // field can carry therefore ends the search with that error instead of trying further
        // rows.
        if (!encodefield(static_cast<unsigned>(i), ops[i], in->ops[i], *in, ctx, bits, reloc,
                         &res.error))
            return res;
    }
    if (in->rot != Rot::None) {
        unsigned sh = 0, mb = 0, me = 0;
        if (!rotfields(in->rot, rotn, rotb, sh, mb, me)) {
            fail(why, "value too large");
            return res;
        }
        // This replaces bits 1 to 15 with the shift, begin and end fields derived from the rotate
        // operands. The upper half and bit 0 are kept.
        bits = (bits & ~0xFFFEu) | (sh << 11) | (mb << 6) | (me << 1);
    }
    // The record and overflow bits are added after the fields, at the place the row's form
    // defines.
    if (record) bits |= formrcbit(in->form);
    if (overflow) bits |= formoebit(in->form);
    res.insn = in;
    res.bits = bits;
    res.size = in->size();
    res.reloc = reloc;
    return res;
}

// mayencode for a row that does not carry the written name itself.
static bool maygeneric(const Insn& row, std::span<const Operand> ops) {
    for (size_t i = 0; i < ops.size() && i < row.ops.size(); ++i) {
        Opd k = row.ops[i];
        // A d(r0) operand written with a generic name means the absolute address d. It must not
        // reach a short-displacement form, whose base field would add r0's contents.
        if ((k == Opd::SD4W || k == Opd::SD4H || k == Opd::SD4B) && ops[i].cls == ClsDisp && ops[i].base == 0)
            return false;
    }
    return true;
}

bool mayencode(const Insn& row, std::string_view written, std::span<const Operand> ops) {
    // A row that carries the written name itself is always allowed. Only rows reached by their
    // generic name are checked for a zero base.
    if (row.name == written) return true;
    for (size_t i = 0; i < ops.size() && i < row.ops.size(); ++i) {
        Opd k = row.ops[i];
        if ((k == Opd::SD4W || k == Opd::SD4H || k == Opd::SD4B) && ops[i].cls == ClsDisp && ops[i].base == 0)
            return false;
    }
    return true;
}

NameRows namerows(std::string_view name) {
    NameRows r;
    r.rows = rowsof(name);
    std::string dotted = std::string(name) + ".";
    r.dotrows = rowsof(dotted);
    // Bit i is set when row i carries the name itself. Rows past the first 64 get no bit, and
    // encodeinsn compares their names instead.
    auto same = [](const std::vector<const Insn*>* rows, std::string_view n) {
        uint64_t bits = 0;
        if (rows)
            for (size_t i = 0; i < rows->size() && i < 64; i++)
                if ((*rows)[i]->name == n) bits |= uint64_t{1} << i;
        return bits;
    };
    r.samename = same(r.rows, name);
    r.dotsame = same(r.dotrows, name);
    return r;
}

EncodeResult encodeinsn(std::string_view name, bool record, bool overflow,
                        std::span<const Operand> ops, const EncodeContext& ctx) {
    return encodeinsn(name, namerows(name), record, overflow, ops, ctx);
}

EncodeResult encodeinsn(std::string_view name, const NameRows& nr, bool record, bool overflow,
                        std::span<const Operand> ops, const EncodeContext& ctx) {
    EncodeResult res;
    // A name whose record form is built in (e_add2i.) is reached as its base
    // name with the record mark; its base name alone is no instruction.
    const auto* rows = nr.rows;
    // The built-in record rows are tried only for a line written with the record mark. They are
    // tried with record cleared, since their own opcode already carries it.
    const auto* dotrows = record ? nr.dotrows : nullptr;
    // the rows of the name with the record mark as written, then the rows
    // of its built-in record form; f(row, record, written as named)
    auto eachtry = [&](auto&& f) {
        if (rows)
            for (size_t i = 0; i < rows->size(); i++)
                if (f((*rows)[i], record, i < 64 ? ((nr.samename >> i) & 1) != 0 : (*rows)[i]->name == name))
                    return true;
        if (dotrows)
            for (size_t i = 0; i < dotrows->size(); i++)
                if (f((*dotrows)[i], false, i < 64 ? ((nr.dotsame >> i) & 1) != 0 : (*dotrows)[i]->name == name))
                    return true;
        return false;
    };
    // Example: with neither set of rows, "bad addressing mode" is given. With only record rows,
    // the line needs the mark, as in e_add2i needing to be written e_add2i.. With a known name but
    // no rows, as in fadd, the name is not VLE.
    if ((!rows || rows->empty()) && (!dotrows || dotrows->empty())) {
        std::string dotted = std::string(name) + ".";
        dotrows = nr.dotrows;
        if (!rows && !dotrows) res.error = "bad addressing mode";
        else if (dotrows) res.error = std::string(name) + " must be written " + dotted;
        else res.error = std::string(name) + " is not a VLE instruction";
        return res;
    }
    // This pass only checks that at least one reachable row is VLE, so that a name with only
    // server rows gets its own message.
    if (!eachtry([](const Insn* in, bool, bool) { return (in->flags & FVle) != 0; })) {
        res.error = std::string(name) + " is not a VLE instruction";
        return res;
    }
    if (ops.size() > 5) {
        res.error = "bad addressing mode";
        return res;
    }
    std::string why;
    EncodeResult found;
    auto choose = [&](bool wide) {
        return eachtry([&](const Insn* in, bool rec, bool named) {
            if (!(in->flags & FVle)) return false;
            // The wide pass considers only rows flagged FBookE or FE32, so that a 32-bit form is
            // preferred when the context asks for one.
            if (wide && !(in->flags & (FBookE | FE32))) return false;
            if (!named && !maygeneric(*in, ops)) return false;
            EncodeResult r = encoderow(*in, rec, overflow, ops, ctx, &why);
            // The first row that either encodes or gives a definite error ends the search. An
            // empty result moves on to the next row.
            if (r.insn || !r.error.empty()) {
                found = std::move(r);
                return true;
            }
            return false;
        });
    };
    // A name with no 32-bit form that fits keeps its 16-bit one.
    if (ctx.wide && choose(true) && found.insn) return found;
    found = EncodeResult();
    why.clear();
    if (choose(false)) return found;
    // When no row fit, the first reason any row recorded is given, for example "value too large".
    // If no row recorded one, the line gets "bad addressing mode".
    res.error = why.empty() ? "bad addressing mode" : why;
    return res;
}

std::optional<FarBranch> farbranch(std::string_view name, const NameRows& nr, bool record,
                                   std::span<const Operand> ops, const EncodeContext& ctx) {
    if (ops.empty() || ops.size() > 5) return std::nullopt;
    const Operand& target = ops.back();
    // Only a branch whose distance is known can be rewritten. An undefined or foreign target gives
    // nothing.
    if (!branchdisp(target, ctx)) return std::nullopt;
    // the same line with its target 8 bytes on gives the 32-bit form and
    // tells whether the line is a plain conditional branch at all
    std::array<Operand, 5> near{};
    std::copy(ops.begin(), ops.end(), near.begin());
    // The target is moved to address + 8, which is the word just after the e_b. The skip branch
    // therefore jumps over the jump.
    near[ops.size() - 1].value = static_cast<int64_t>(ctx.address) + 8;
    EncodeContext wide = ctx;
    wide.wide = true;
    EncodeResult skip = encodeinsn(name, nr, record, false, std::span(near.data(), ops.size()), wide);
    // The rewrite is accepted only when the 8-byte skip encodes as a 4-byte conditional branch of
    // form E_BD15 with bit 0 clear. Any other result means the line is not such a branch.
    if (!skip.insn || skip.size != 4 || skip.insn->form != Form::E_BD15 || (skip.bits & 1)) return std::nullopt;
    // BO32: 0 branch if false, 1 if true, 2 count down and branch unless
    // zero, 3 count down and branch if zero: flipping its low bit inverts
    // each (bdnz skips as bdz, the count going down once either way)
    EncodeContext after = ctx;
    // e_b sits in the second word, so its distance is measured from address + 4. Example: at
    // 0x1000 with a target of 0x30000, the distance is 0x2EFFC.
    after.address = ctx.address + 4;
    static const NameRows jumprows = namerows("e_b");
    EncodeResult jump = encodeinsn("e_b", jumprows, false, false, std::span(&target, 1), after);
    // A relocation here would mean the target is not reachable as a resolved distance. Then there
    // is no far form.
    if (!jump.insn || jump.size != 4 || jump.reloc) return std::nullopt;
    // Bit 20 is the low bit of BO32, so flipping it inverts the condition of the skip branch.
    return FarBranch{skip.bits ^ (1u << 20), jump.bits};
}

std::span<const RegisterName> registernames() {
    static const std::vector<RegisterName> names = [] {
        // Reserving 160 places for the 148 strings (74 names in two cases) means the vector never
        // reallocates. The c_str pointers stored in the entries therefore stay valid.
        static std::vector<std::string> text;
        text.reserve(160);
        std::vector<std::pair<std::string, int>> list;
        for (int i = 0; i < 32; ++i) list.push_back({"r" + std::to_string(i), 1 + i});
        for (int i = 0; i < 8; ++i) list.push_back({"cr" + std::to_string(i), 33 + i});
        for (int i = 0; i < 32; ++i) list.push_back({"fr" + std::to_string(i), 41 + i});
        list.push_back({"pc", 73});
        // sp is an alias with code 2, which is the code of r1.
        list.push_back({"sp", 2});
        std::vector<RegisterName> out;
        for (auto& [n, code] : list) {
            std::string up = n;
            for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            text.push_back(n);
            out.push_back({text.back().c_str(), code});
            text.push_back(up);
            out.push_back({text.back().c_str(), code});
        }
        return out;
    }();
    return names;
}

const std::vector<std::string>& mnemonics() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> names;
        names.reserve(2 * nameindex().rows.size());
        for (auto& [n, rows] : nameindex().rows) {
            names.push_back(n);
            // e_add2i. is written as e_add2i with the record mark
            if (n.size() > 1 && n.back() == '.') names.push_back(n.substr(0, n.size() - 1));
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }();
    return names;
}

uint8_t patterncode(Opd k) {
    switch (k) {
    case Opd::RX: case Opd::RY: return 101;
    case Opd::CRD: case Opd::CRS: case Opd::CRD32: case Opd::CRSEL: case Opd::CRB:
    case Opd::CRB32: return 102;
    case Opd::SIMM: case Opd::SI16A: return 110;
    case Opd::UIMM: case Opd::UI16A: case Opd::UI16L: return 111;
    case Opd::OIM5: return 113;
    case Opd::SI5A: return 114;
    case Opd::UI7: return 115;
    case Opd::FXM: return 116;
    case Opd::SPR: case Opd::DCR: case Opd::PMR: return 117;
    case Opd::LI20: return 118;
    case Opd::SCI8: return 119;
    case Opd::LI24A: case Opd::BD14A: return 120;
    case Opd::LI24: return 130;
    case Opd::BD24: return 131;
    case Opd::BD14: case Opd::BD15: return 132;
    case Opd::BD8: return 133;
    case Opd::DRA: return 140;
    case Opd::D8RA: return 141;
    case Opd::SD4W: case Opd::SD4H: case Opd::SD4B: return 142;
    case Opd::EVD8: case Opd::EVD4: case Opd::EVD2: return 143;
    case Opd::None: return 0;
    default: break;
    }
    // Kinds not listed fall back by class: register-like classes give 100, and every other class
    // gives 112.
    OpdClass c = opdinfo(k).cls;
    if (c == OpdClass::Gpr || c == OpdClass::Alt || c == OpdClass::Same) return 100;
    return 112;
}

const AsmTables& asmtables() {
    static const AsmTables tables = [] {
        AsmTables t;
        const auto& names = mnemonics();
        for (size_t i = 0; i < names.size(); ++i) {
            // first is filled for every name, even one without rows, such as the undotted e_add2i.
            // Such a name's range is then empty, because the next name starts at the same entry.
            t.first.push_back(static_cast<uint32_t>(t.entries.size()));
            const auto* rows = rowsof(names[i]);
            if (!rows) continue;
            for (const Insn* in : *rows) {
                // The name index counts from 1, matching a name's position in mnemonics().
                AsmEntry e{static_cast<uint16_t>(i + 1), in->flags, in->opcode, 0, {}, in};
                std::array<LayoutPair, 5> layout{};
                for (unsigned j = 0; j < in->opcount(); ++j) {
                    Opd k = in->ops[j];
                    e.patterns[j] = patterncode(k);
                    // The layout kind marks a repeated register field (1), the split immediates (2
                    // and 3), or a rotate operand (4). Every other operand is a plain placement
                    // (0).
                    uint8_t kind = (k == Opd::RDA || k == Opd::RSB || k == Opd::RAB) ? 1
                                 : (k == Opd::SI16A || k == Opd::UI16A) ? 2
                                 : k == Opd::UI16L ? 3
                                 : (k == Opd::RotN || k == Opd::RotB) ? 4 : 0;
                    layout[j] = {kind, static_cast<uint8_t>(opdinfo(k).bit)};
                }
                // Identical layout rows are shared. An entry gets the index of the first equal
                // row, or of the row about to be appended, since that index equals the old size.
                auto it = std::find_if(t.layouts.begin(), t.layouts.end(), [&](const auto& l) {
                    for (unsigned j = 0; j < 5; ++j)
                        if (l[j].kind != layout[j].kind || l[j].bit != layout[j].bit) return false;
                    return true;
                });
                e.layout = static_cast<uint8_t>(it - t.layouts.begin());
                if (it == t.layouts.end()) t.layouts.push_back(layout);
                t.entries.push_back(e);
            }
        }
        return t;
    }();
    return tables;
}

}  // namespace isa
