// The machine-level windows bound to a debugger.
#include "vek/views/machinemodel/bind.h"

#include "vek/command/control/control.h"
#include "vek/command/data/data.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/exec/hooks.h"
#include "vek/core/session/session.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/output.h"
#include "vek/core/support/symbols.h"
#include "vek/core/support/text.h"

namespace vek::views {

// Every callback holds references into d and its memory, so the MemEnv must not outlive the
// debugger.
MemEnv memenv(Debugger& d) {
    MemEnv e;
    Memory& mem = d.s.target.mem;
    e.peek = [&mem](uint32_t a) { return mem.peekbyte(a); };
    // Sizes 1 and 2 truncate v to a byte or a word. Any other size, 4 included, writes a long.
    e.put = [&mem](uint32_t a, uint32_t v, int size) {
        if (size == 1) mem.putbyte(a, uint8_t(v));
        else if (size == 2) mem.putword(a, uint16_t(v));
        else mem.putlong(a, v);
    };
    e.decode = [&d, &mem](uint32_t a, std::string& text) {
        // This is a copy of the session's decode setup with its readers bound to this memory, so
        // the session's own setup is left unchanged.
        DecodeEnv env = d.s.decode;
        env.gethalf = [&mem](uint32_t x) { return mem.peekword(x); };
        env.getword = [&mem](uint32_t x) { return mem.peeklong(x); };
        char buf[512] = {};
        Decoded out;
        // The instruction's length is returned. The disassembly treats a length of 0 as 2.
        const unsigned n = decodeinsn(env, a, DecodeText, buf, out);
        text = buf;
        return n;
    };
    // The result is 1 for an enabled event, 0 for a disabled one and -1 for none. The first live
    // 'a' or 's' event at the address decides.
    e.eventat = [&d](uint32_t a) {
        for (const auto& ev : d.events)
            if (ev && !ev->removed && (ev->kind == 'a' || ev->kind == 's') && ev->address == a) return ev->enabled ? 1 : 0;
        return -1;
    };
    e.running = [&d] { return d.flags.running.load() != 0; };
    e.pc = [&d] { return d.pc(); };
    // The result is false when pc does not start a source line. Otherwise start and next are set,
    // and each falls back to pc when its lookup finds no record.
    e.linerange = [&d](uint32_t pc, uint32_t& start, uint32_t& next) {
        if (!islinestart(d.di(), pc)) return false;
        const LineRecord* l = findlineat(d.di(), pc);
        const LineRecord* n = findnextline(d.di(), pc, 0);
        start = l ? l->address : pc;
        next = n ? n->address : pc;
        return true;
    };
    e.updated = [] { fireupdatecbs(2); };
    return e;
}

RegSource regsource(Debugger& d, int core) {
    RegSource r;
    RegisterFile& regs = d.s.target.regs;
    // Example: register 3 of core 1 is register 0x83 of the register file.
    const unsigned bank = core ? 0x80 : 0;
    r.getreg = [&regs, bank](unsigned n) { return regs.getreg(n + bank); };
    r.storereg = [&regs, bank](unsigned n, uint32_t v) { regs.storereg(n + bank, v); };
    const CounterBindings c = d.s.counters();
    // The counters are copied once, when the source is made; they do not follow later execution.
    r.instructions = insncount(c);
    r.cycles = d.now();
    // This is the number of cycles since the mode's startcycles.
    r.lastcycles = d.now() - d.mode.startcycles;
    // These setters write into the .nbins and .time symbols; when a symbol does not exist, nothing
    // happens.
    r.setinstructions = [](uint32_t v) {
        if (ProgramSymbol* s = rensym(".nbins")) s->value = v;
    };
    r.setcycles = [](uint32_t v) {
        if (ProgramSymbol* s = rensym(".time")) s->value = v;
    };
    return r;
}

std::vector<StackLine> stacklines(Debugger& d) {
    std::vector<StackLine> out;
    // A negative current means the walk starts at the last frame. Example: 3 frames with current
    // -1 gives indexes 2, 1, 0. Frames without a func are skipped.
    const int from = d.current >= 0 ? d.current : int(d.frames.size()) - 1;
    for (int i = from; i >= 0; --i) {
        if (!d.frames[size_t(i)].func) continue;
        const std::string& entry = d.frames[size_t(i)].entry;
        out.push_back({entry.empty() ? frametext(d, i) : entry, i});
    }
    return out;
}

bool readnumber(const std::string& text, uint32_t& value) {
    if (text.empty()) return false;
    uint32_t v = 0;
    // wholeulong must accept the whole text; v is copied out only on success.
    if (!wholeulong(text, &v, 1)) return false;
    value = v;
    return true;
}

bool knownaddress(Debugger& d, const std::string& text, uint32_t& address) {
    (void)d;
    if (text.empty()) return false;
    if (readnumber(text, address)) return true;
    const char* p = text.c_str();
    int error = 0;
    // The expression must parse with no error and use up all of the text (*p reaches the end).
    // Text with anything left after the expression falls through to the symbol lookup.
    ExprPtr v(xexpr(p, error, 1));
    if (v && !error && *p == 0) {
        address = v->u32();
        return true;
    }
    // The symbol lookup comes last and catches names the expression parser rejected.
    if (ProgramSymbol* s = rensym(text)) {
        address = s->value;
        return true;
    }
    return false;
}

bool readaddress(Debugger& d, const std::string& text, uint32_t& address) {
    if (text.empty()) return false;
    if (knownaddress(d, text, address)) return true;
    puterror({"Can't evaluate ", text.c_str()});
    return false;
}

bool filldialog(Debugger& d, const FillFields& f, FillDefaults* kept) {
    uint32_t from = 0, to = 0, value = 0;
    // numbers, or what the Memory dialog takes too (an expression such as
    // &buf, a program symbol)
    if (!knownaddress(d, f.from, from)) return puterror({"Wrong Start Address"}), false;
    if (!knownaddress(d, f.to, to)) return puterror({"Wrong End Address"}), false;
    if (!f.random && !knownaddress(d, f.value, value)) return puterror({"Wrong value"}), false;
    // All three fields have been read before any memory is written, so a bad field leaves memory
    // untouched.
    fillmem(d.s.target.mem, from, to, f.size, f.verify, value, f.random);
    fireupdatecbs(2);
    // The defaults are kept only after a successful fill.
    if (kept) {
        // (a random fill's value field may hold anything: the last value stays)
        if (f.random) value = kept->value;
        *kept = {f.size, f.verify, f.random, from, to, value};
    }
    return true;
}

}  // namespace vek::views
