// Target hooks for variables, registers, frames, floats, cores and the
// target symbols. Most are fixed answers of this single-core-at-a-time
// PowerPC target; the variable addresses follow the storage classes of the
// debug information.
#include "vek/core/exec/hooks.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vek {

uint32_t dbgreg(RegisterFile& regs, uint32_t n) { return regs.getreg(37 - n); }
void setdbgreg(RegisterFile& regs, uint32_t n, uint32_t value) { regs.storereg(37 - n, value); }

bool inregister(uint8_t sclass)
{
    return sclass == sc::Reg || sclass == sc::RegArg || sclass == sc::FirstArg || sclass == sc::StatFArg ||
           sclass == sc::RFArg;
}

uint32_t readvarval(RegisterFile& regs, Memory& mem, uint8_t sclass, uint32_t where)
{
    return inregister(sclass) ? dbgreg(regs, where) : mem.getlong(where);
}

void writevarval(RegisterFile& regs, Memory& mem, uint8_t sclass, uint32_t where, uint32_t value)
{
    if (inregister(sclass))
        setdbgreg(regs, where, value);
    else
        mem.putlong(where, value);
}

std::string regvarname(uint8_t sclass, uint32_t first, uint32_t second, uint32_t type)
{
    uint32_t n = (sclass == sc::Reg || sclass == sc::RegArg || sclass == sc::RFArg) ? first : second;
    uint8_t base = uint8_t(type & 0xFF);
    bool isdouble = (type >> 8) == 0 && (base == 41 || base == 42);
    std::string text = "reg. R";
    text += std::to_string(int32_t(36 - n));
    if (isdouble) {
        text += ",R";
        text += std::to_string(int32_t(37 - n));
    }
    return text;
}

void putmembytes(Memory& mem, uint32_t address, const uint8_t* bytes, bool eight)
{
    mem.putmem(address, bytes, eight ? 8 : 4);
}

void ptrdeclarator(char* buffer) { std::strcpy(buffer, "*"); }
std::string ptrprefix(std::string_view text)
{
    std::string out = "*";
    out += text;
    return out;
}

bool onvarlist(const FunctionRecord* func, std::string_view name)
{
    if (!func) return false;
    for (const VarRecord& v : func->vars)
        if (v.name == name) return true;
    return false;
}

namespace {

// B - A of the function's frame record: the size of its frame.
uint32_t framesize(const FunctionRecord* func)
{
    if (!func || !func->frame) return 0;
    return uint32_t(func->frame->endline) - func->frame->line;
}

}  // namespace

bool livesinreg(uint8_t sclass, bool setup)
{
    switch (sclass) {
    case sc::Reg:
    case sc::RFArg:
    case sc::RMArg:
    case sc::FirstReg:
    case sc::IntrArg: return true;
    case sc::RegArg: return setup;   // loaded from its slot by the prologue
    case sc::FirstArg:
    case sc::StatFArg: return !setup;  // stored into its slot by the prologue
    default: return false;
    }
}

bool floatasdouble(const VarRecord& var, bool setup)
{
    constexpr uint32_t floattype = 40;   // a float, not derived
    if (setup || var.type != floattype) return false;
    switch (var.sclass) {
    case sc::Arg:        // its stack slot
    case sc::RegArg:     // its stack slot, loaded into its register by the prologue
    case sc::FirstArg:   // a register pair, stored into its slot by the prologue
    case sc::StatFArg: break;
    default: return false;
    }
    return !(var.owner && var.owner->file && var.owner->file->singlefloat);
}

VarPlace varplace(const VarRecord& var, const FrameRef* frame)
{
    VarPlace p;
    switch (var.sclass) {
    case sc::Fix:
    case sc::FixExt:
    case sc::Absolu:
    case sc::EnumMem:
    case sc::TLabel:    // a statement label: its code address
    case sc::TGLabel: p.where = var.value; return p;
    default: break;
    }
    if (!frame) return p;
    const bool setup = frame->midentry;
    p.inreg = livesinreg(var.sclass, setup);
    p.asdouble = floatasdouble(var, setup);
    switch (var.sclass) {
    case sc::Reg: p.where = var.value; break;
    case sc::RFArg: p.where = setup ? var.value : var.value2; break;
    case sc::RegArg: p.where = setup ? var.value2 : frame->base + var.value; break;
    case sc::FirstArg: p.where = setup ? frame->base + var.value : var.value2; break;
    case sc::StatFArg: p.where = setup ? frame->base : var.value2; break;
    case sc::Arg: p.where = frame->base + var.value; break;
    case sc::Aut: p.where = frame->base - var.value; break;
    default: p.where = frame->base; break;
    }
    // An outer frame's register holds what the calls inside it put there:
    // its own value is where the first of them saved it. Each register of
    // a pair on its own: a callee may save the second and not the first.
    if (p.inreg && frame->saved) {
        const auto slot = [&](uint32_t debugreg) {
            const uint32_t r = 36 - debugreg;
            return r < 32 ? (*frame->saved)[r] : 0;
        };
        const uint32_t size = (var.type >> 8) ? 4 : basetypesize(uint8_t(var.type));
        const uint32_t first = slot(p.where);
        if (size == 8) {
            const uint32_t second = slot(p.where - 1);
            if (second != (first ? first + 4 : 0)) p.low = {true, second != 0, second ? second : p.where - 1};
        }
        if (first) {
            p.inreg = false;
            p.saved = true;
            p.asdouble = false;
            // a narrow value is the low end of the saved word
            p.where = first + (size && size < 4 ? 4 - size : 0);
        }
    }
    return p;
}

uint32_t varaddr(const VarRecord& var, std::span<const FrameRef> chain)
{
    const FrameRef* frame = nullptr;
    for (const FrameRef& f : chain)
        if (onvarlist(f.func, var.name)) {
            frame = &f;
            break;
        }
    return varplace(var, frame).where;
}

uint32_t FrameHooks::framebase(RegisterFile& regs, const FunctionRecord* func)
{
    last = stackpointer(regs) - framesize(func);
    return last;
}

uint32_t FrameHooks::framebaseatpc(RegisterFile& regs, const LineRecord* at)
{
    const FunctionRecord* func = at ? at->owner : nullptr;
    uint32_t base = stackpointer(regs) - framesize(func);
    if (at && at->kind != kind::Start && func && func->frame && !(func->name.size() && func->name[0] == '.'))
        base += func->frame->endline;
    last = base;
    return base;
}


double fromtgtfloat(const uint8_t* b, bool isdouble)
{
    // IEEE as it is: denormals, signed zeros, infinities and NaNs too
    if (!isdouble) {
        uint32_t bits = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        // an infinity is one, as the run-time library's arithmetic makes it
        if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu))
            return std::copysign(std::nan(""), bits >> 31 ? -1.0 : 1.0);
        return std::bit_cast<float>(bits);
    }
    uint64_t bits = 0;
    for (int k = 0; k < 8; k++) bits = bits << 8 | b[k];
    return std::bit_cast<double>(bits);  // NaN stays NaN
}

void totgtfloat(double value, uint8_t* dest, bool isdouble)
{
    // IEEE, as the run-time library's conversions: to nearest even, a
    // value beyond the largest finite one (an infinity too) an infinity
    if (!isdouble) {
        // a NaN as the quiet one the run-time library makes, its sign kept
        const uint32_t sign = std::signbit(value) ? 0x80000000u : 0;
        const uint32_t bits = std::isnan(value) ? 0x7FC00000u | sign : std::bit_cast<uint32_t>(float(value));
        for (int k = 0; k < 4; k++) dest[k] = uint8_t(bits >> (24 - 8 * k));
        return;
    }
    const uint64_t sign = std::signbit(value) ? 1ull << 63 : 0;
    uint64_t bits = std::isnan(value) ? 0x7FF8000000000000ull | sign : std::bit_cast<uint64_t>(value);
    for (int k = 0; k < 8; k++) dest[k] = uint8_t(bits >> (56 - 8 * k));
}

const char* coretag(int flag) { return flag ? " [z0] " : " [z1] "; }
const char* corename(int flag) { return flag ? " z0 " : " z1 "; }

uint32_t corecycles(const CounterBindings& c, uint32_t splitmask, int core)
{
    const uint32_t* counter = (core == 0 || splitmask == 0) ? c.time : core == 1 ? c.xtime : nullptr;
    return counter ? *counter : 0;
}

uint32_t insncount(const CounterBindings& c) { return c.nbins ? *c.nbins : 0; }

void bindtgtsyms(bool loaded, const std::function<std::optional<uint32_t>(std::string_view)>& findsym,
                 Executor& x, uint32_t& splitmask)
{
    x.setvleboundary(0);
    if (!loaded) return;
    if (auto vle = findsym("__vle__")) x.setvleboundary(*vle);
    if (findsym("__stext0")) splitmask = 0xFFFFFF75u;
}

}  // namespace vek
