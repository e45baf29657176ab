// The step engine: one executed instruction, source and instruction steps,
// positions and call frames, and the run loop of the go and step commands.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/interrupt.h"
#include "platform/window.h"
#include "vek/command/control/control.h"
#include "vek/command/expr/expr.h"
#include "vek/command/point/point.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/exec/insntable.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/output.h"
#include "vek/core/support/symbols.h"

namespace vek {

namespace {

// Instructions the executor runs between two looks at the stop request.
constexpr uint64_t Chunk = 1u << 20;

// The record profilestep charges for an address after `address` that holds
// no record and lies before the next record.
LineRecord* midslot(const DebugInfo& di, uint32_t address) {
    auto it = std::upper_bound(di.lines.begin(), di.lines.end(), address,
                               [](uint32_t x, const LineRecord* r) { return x < r->address; });
    size_t k = size_t(it - di.lines.begin());
    if (k == 0) return nullptr;
    LineRecord* r = di.lines[k - 1];
    if (r->kind & 0x43) return nullptr;
    if (k == di.lines.size() || (di.lines[k]->kind & 0x1C)) return r;
    return nullptr;
}

}  // namespace

Debugger::Debugger(Session& session) : s(session) {
    // The expression evaluator reaches the target, the frames and the
    // command table through its environment.
    resetexpr();
    bindexpr(s);
    ExprEnv& env = exprenv();
    env.frames.depth = [this](int core) { return core == 0 ? int(frames.size()) : 0; };
    env.frames.at = [this](int core, int index) {
        FrameView v;
        if (core != 0 || index < 0 || index >= int(frames.size())) return v;
        const CallFrame& f = frames[frames.size() - 1 - size_t(index)];
        v.func = f.func;
        v.line = f.linerec;
        v.curline = f.line;
        v.setup = f.setup;
        v.base = f.base;
        v.saved = savedslots(frames.size() - 1 - size_t(index));
        return v;
    };
    env.frames.current = [this](int core) { return core == 0 && current >= 0 ? int(frames.size()) - 1 - current : -1; };
    env.frames.select = [this](int core, int index) {
        if (core == 0 && index >= 0 && index < int(frames.size())) current = int(frames.size()) - 1 - index;
    };
    env.hooks.dispatch = [this](const char* text, int user) { return dispatchcmd(text, user); };
    // An interrupt ends a loop of the statement language as it ends a run
    // (and, with no run going on, vek in batch mode); in the windows the loop
    // lets them work and ends at a stop asked for there.
    env.hooks.stoprequested = [this] {
        pumpstop();
        return flags.stop != 0 || breakline || quitting || platform::interrupted();
    };
    env.hooks.refreshdata = [this] { refreshdata(); };
    env.hooks.listframesrc = [this] { listframesrc(); };
    // a pc assigned by a command or typed into the Registers window
    env.hooks.trackposition = [this](LineRecord* stmt, bool atline) { trackposition(stmt, atline); };
    addprogramcommands();
}

// The facts of one address, from rec (the statement there, or another
// record at it) on.
PointInfo Debugger::makeinfo(LineRecord* rec, uint32_t address) {
    DebugInfo& d = di();
    PointInfo p;
    p.address = address;
    p.own = rec;
    if (rec) {
        p.start = findkindat(d, rec, kind::Start);
        p.line = findkindat(d, rec, kind::Line);
        p.exit = findkindat(d, rec, kind::Exit);
        p.frame = findframerec(d, rec);
        if (p.start && !p.start->func.empty())
            p.mark = findtablesmark(d, p.start->file.c_str(), p.start->func);
    }
    // profilestep's choice for an instruction at the address.
    auto lo = std::lower_bound(d.lines.begin(), d.lines.end(), address,
                               [](const LineRecord* r, uint32_t x) { return r->address < x; });
    size_t j = size_t(lo - d.lines.begin());
    for (size_t i = j; i < d.lines.size() && d.lines[i]->address == address; ++i) {
        LineRecord* r = d.lines[i];
        if ((r->kind & 0x43) || !(r->kind & 0x28)) continue;
        if (r->kind == kind::Start && i + 2 < d.lines.size() && d.lines[i + 2]->address == address) {
            p.hit = d.lines[i + 2];
            p.hitalso = r;
        } else {
            p.hit = r;
        }
        break;
    }
    p.mid = midslot(d, address);
    p.hitcounts = p.hit != nullptr;
    if (!p.hit && (j == d.lines.size() || d.lines[j]->address != address)) p.hit = p.mid;
    return p;
}

const PointInfo& Debugger::info(uint32_t address) {
    constexpr size_t Slots = 4096;
    if (infocache.empty()) infocache.resize(Slots);
    PointInfo& slot = infocache[(address >> 1) & (Slots - 1)];
    if (slot.address != address) slot = makeinfo(findownstmtat(di(), address), address);
    return slot;
}

Debugger::~Debugger() {
    exprenv().frames = {};
    exprenv().hooks = {};
    s.target.exec.atpoint = nullptr;
    s.target.exec.clearpoints();
    if (journal) {
        releasefile(journal);
        std::fclose(journal);
    }
    if (src.file) std::fclose(src.file);
}

// ---- saved registers

const std::vector<Debugger::RegSave>& Debugger::prologuesaves(const FunctionRecord* f) {
    if (savesgeneration != di().generation) {
        saves.clear();
        savesgeneration = di().generation;
    }
    auto [it, fresh] = saves.try_emplace(f);
    if (!fresh || !f->start || !f->frame) return it->second;
    // "stmw rS,D(r1)" and "stw rS,D(r1)" of the registers a function must
    // keep (r14 and up), "subi r1,N" before them. The disassembler writes a
    // number decimal or, past some size, as 32-bit hex ("addi
    // r1,r1,0xfffff794"): %li reads both, and the sum wraps to 32 bits.
    int32_t delta = 0;
    const uint32_t end = f->frame->address;
    for (uint32_t a = f->start->address; a < end;) {
        const Insn in = s.target.exec.decode(a);
        if (!in.row || in.next <= a) break;
        const std::string text = s.disassemble(a);
        a = in.next;
        char op[16] = {};
        int r = 0, base = -1;
        long d = 0;
        const size_t blank = text.find("  ");
        if (blank == std::string::npos) continue;
        const char* t = text.c_str() + blank;
        // "subi r1,N" (short form) or "addi r1,r1,-N" (a frame too large for it)
        if ((std::sscanf(t, " %15s r1,%li", op, &d) == 2 || std::sscanf(t, " %15s r1,r1,%li", op, &d) == 2) &&
            (std::strcmp(op, "subi") == 0 || std::strcmp(op, "addi") == 0)) {
            delta = int32_t(uint32_t(delta) + uint32_t(op[0] == 's' ? -d : d));
            continue;
        }
        if (std::sscanf(t, " %15s r1,%li(r1)", op, &d) == 2 && std::strcmp(op, "stwu") == 0) {
            delta = int32_t(uint32_t(delta) + uint32_t(d));
            continue;
        }
        if (std::sscanf(t, " %15s r%d,%li(r%d)", op, &r, &d, &base) != 4 || base != 1 || r < 14 || r > 31) continue;
        const bool multiple = std::strcmp(op, "stmw") == 0;
        if (!multiple && std::strcmp(op, "stw") != 0) continue;
        for (int k = r; k <= (multiple ? 31 : r); ++k)
            it->second.push_back({uint8_t(k), int32_t(uint32_t(d) + uint32_t(delta) + 4u * uint32_t(k - r)),
                                  in.next - in.len});
    }
    return it->second;
}

std::array<uint32_t, 32> Debugger::savedslots(size_t frame) {
    const uint32_t at = pc();
    // The frame that has reached its exit is gone from the chain, but until
    // its return the registers it saved hold its own values, and the
    // innermost frame's are still in its save slots.
    const bool returning = stillleaving();
    const SlotKey key{frames.size(), frameserial, at, leaving.func, leaving.serial, returning,
                      !frames.empty() && frames.back().setup, di().generation};
    if (!(key == slotkey) || slotcache.size() != frames.size()) {
        // Every frame's slots in one pass from the innermost out: a
        // register's slot is the one of the nearest callee that saved it,
        // so each frame takes its callee's saves over what the callee
        // itself took (a stack of any depth costs one walk, not a walk per
        // frame).
        slotcache.assign(frames.size(), {});
        std::array<uint32_t, 32> slots{};
        for (size_t j = frames.size() + (returning ? 1 : 0); j-- > 1;) {
            const CallFrame& callee = j < frames.size() ? frames[j] : leaving;
            const FunctionRecord* f = callee.func;
            if (f && f->frame) {
                const bool innermost = j + 1 == frames.size();
                // the frame base is the entry stack pointer less (B - A)
                const uint32_t entrysp = callee.base + (uint32_t(f->frame->endline) - f->frame->line);
                uint32_t own = 0;   // registers this callee has given a slot
                for (const RegSave& r : prologuesaves(f)) {
                    if (own & (1u << r.reg)) continue;
                    // A frame that has called another has run its whole
                    // prologue; the innermost one has saved what lies
                    // before the pc.
                    if (!callee.setup && innermost && at <= r.at) continue;
                    own |= 1u << r.reg;
                    slots[r.reg] = entrysp + uint32_t(r.offset);
                }
            }
            if (j - 1 < slotcache.size()) slotcache[j - 1] = slots;
        }
        slotkey = key;
    }
    return frame < slotcache.size() ? slotcache[frame] : std::array<uint32_t, 32>{};
}

// True when at lies between an exit of f and the end of f, no line
// between: f's epilogue, which restores the saved registers and returns.
bool Debugger::inepilogue(const FunctionRecord* f, uint32_t at) {
    if (!f->start || !f->end || at < f->start->address || at >= f->end->address) return false;
    const std::vector<LineRecord*>& lines = di().lines;
    auto it = std::upper_bound(lines.begin(), lines.end(), at,
                               [](uint32_t a, const LineRecord* r) { return a < r->address; });
    while (it != lines.begin()) {
        const LineRecord* r = *--it;
        if (r->kind == kind::Exit) return true;
        if (r->kind == kind::Line || r->kind == kind::Start) return false;
    }
    return false;
}

// The epilogue runs straight on to its return, so the frame that left is
// in it only while the pc moves forward from where it was last seen. An
// address there seen again, with another stack pointer, is reached by an
// outer call of the same function (a recursion's caller) at its own exit,
// after a return that no statement marked (through a runtime routine).
bool Debugger::stillleaving() {
    if (!leaving.func) return false;
    const uint32_t at = pc();
    return inepilogue(leaving.func, at) && at >= leftat &&
           (at != leftat || FrameHooks().stackpointer(s.target.regs) == leftsp);
}

void Debugger::leftepilogue() {
    if (!stillleaving()) {
        leaving = CallFrame{};
        return;
    }
    leftat = pc();
    leftsp = FrameHooks().stackpointer(s.target.regs);
}

uint32_t Debugger::now() const { return countervalue(symtab().time); }

int Debugger::funcstate(const FunctionRecord* f) { return f->active ? 1 : f->activated ? 2 : 0; }

void Debugger::setfuncstate(FunctionRecord* f, int state) {
    if (funcstate(f) != state) ++funcstates;
    f->active = state == 1;
    f->activated = state == 2;
}

void Debugger::setrunstate(int running) {
    // the extensions hear of the change before the flag shows it
    firestatuscbs(running);
    flags.running = running;
    platform::windowhost().setcursor(running ? platform::Cursor::Wait : platform::Cursor::Arrow);
    platform::windowhost().setrunstate(running != 0);
}

// ---- frames

// The cycles of the innermost frame. Every frame's function's innermost
// open call also counts them as its own inclusive cycles, once per frame of
// the function: that is taken from the weighted counts where an open call
// begins, gives way to an inner one or ends, so that a call or return costs
// the same however deep the stack.
void Debugger::chargeframes(uint32_t cycles) {
    if (frames.empty() || cycles == 0) return;
    charged += cycles;
    FuncStats& in = *frames.back().stats;
    in.total = int32_t(uint32_t(in.total) + cycles);
    if (!in.open.empty()) in.open.back().own += cycles;
}

namespace {

// The weighted count of a function as of the cycles charged so far.
uint32_t weighted(FuncStats& st, uint32_t charged) {
    st.weighted += st.depth * (charged - st.since);
    st.since = charged;
    return st.weighted;
}

}  // namespace

void Debugger::opencall(FuncStats& st) {
    settle();
    const uint32_t w = weighted(st, charged);
    if (!st.open.empty()) st.open.back().incl += w - st.open.back().mark;
    st.open.push_back({});
    st.open.back().mark = w;
}

void Debugger::settle() {
    const uint32_t t = now();
    chargeframes(t - framemark);
    framemark = t;
}

void Debugger::settlestats(const FunctionRecord* f) {
    FuncStats* found = !frames.empty() && frames.back().func == f ? frames.back().stats : nullptr;
    if (!found) {
        auto it = stats.find(f);
        if (it == stats.end()) return;
        found = &it->second;
    }
    if (found->open.empty()) return;
    FuncStats& st = *found;
    settle();
    const uint32_t w = weighted(st, charged);
    FuncStats::Open node = st.open.back();
    node.incl += w - node.mark;
    if (st.minown == 0 || st.minown > node.own) st.minown = node.own;
    if (st.minincl == 0 || st.minincl > node.incl) st.minincl = node.incl;
    st.maxown = std::max(st.maxown, node.own);
    st.maxincl = std::max(st.maxincl, node.incl);
    st.open.pop_back();
    if (!st.open.empty()) st.open.back().mark = w;
}

void Debugger::setframebase(uint32_t base) {
    CallFrame* f = innermost();
    if (!f) {
        puterror({"Program EXECUTION PROBABLY BROKEN !LOCALS \n"});
        return;
    }
    if (!(f->locals & 1)) {
        f->locals |= 1;
        f->setup = true;
        f->base = base;
    }
}

// The frame record follows the prologue, but a branch of the code before it
// (a test of a parameter kept in its register) may pass it by: a line of
// the function after the record also shows the prologue done. The frame
// base stays the one of the entry, which is the same.
void Debugger::frameready(CallFrame& f, const LineRecord* at) {
    if (f.setup || !f.func->frame || (at && (at->owner != f.func || at->address <= f.func->frame->address))) return;
    f.setup = true;
    f.locals |= 1;
}

void Debugger::setframeline(LineRecord* rec) {
    CallFrame* f = innermost();
    if (!f || !rec) return;
    frameready(*f, rec);
    const uint32_t l = rec->line, k = rec->column;
    const uint32_t m = std::max<uint32_t>(l, rec->endline ? rec->endline - 1u : 0u);
    f->linerec = rec;
    if (rec->column || l != f->line) {
        if (!(entering && f->line < l)) {
            f->line = l;
            f->column = k;
            // (a record's end line is the statement's own last line: one
            // that ends on a later line runs to the end of this one)
            f->endcolumn = std::max<uint32_t>(l, rec->endline) == l ? rec->endcolumn : 1024;
        }
        f->lastline = m;
    } else if (f->lastline == 0) {
        f->lastline = m;
    }
}

int Debugger::pushframe(LineRecord* key, LineRecord* rec) {
    FunctionRecord* f = rec ? rec->owner : nullptr;
    if (!f && key) f = findfunc(di(), key->func, key->file.c_str());
    if (!f) return 0;
    RegisterFile& regs = s.target.regs;
    FrameHooks hooks;
    const bool atstart = !rec || rec->kind == kind::Start || findkindat(di(), rec, kind::Start);
    uint32_t base;
    const uint32_t sp = hooks.stackpointer(regs);
    if (atstart) {
        base = hooks.framebase(regs, f);
        if (CallFrame* in = innermost(); in && in->func == f && in->sp == sp) return 0;
    } else {
        base = hooks.framebaseatpc(regs, rec);
    }
    if (mode.over && f->name != ".") ++mode.depth;
    // the frame making the call has run its prologue
    if (CallFrame* caller = innermost(); caller && atstart) frameready(*caller, nullptr);
    settle();
    if (chronology)
        if (CallFrame* caller = innermost()) caller->func->stampexit(now());
    CallFrame fr;
    fr.func = f;
    fr.line = f->firstline;
    fr.setup = rec && !atstart;
    fr.base = base;
    fr.sp = sp;
    fr.serial = ++frameserial;
    fr.stats = &stats[f];
    weighted(*fr.stats, charged);
    ++fr.stats->depth;
    frames.push_back(fr);
    current = int(frames.size()) - 1;
    if (chronology) f->stampentry(now());
    if (rec) {
        LineRecord* at = rec->kind == kind::Start ? rec : findkindat(di(), rec, kind::Start);
        if (!at) at = findkindat(di(), rec, kind::Line);
        setframeline(at ? at : rec);
    }
    if (callentered && !f->name.empty() && f->name[0] != '.') callentered(current);
    return 1;
}

int Debugger::popframe() {
    if (frames.empty()) {
        puterror({" EXITING non called function -> ", "Code Probably BROKEN", "\n", "TARGET = ", "0", "\n"});
        puterror({msgtext(msgid::Broken), "\n"});
        mode.over = false;
        mode.instrstep = true;
        mode.stepsleft = 1;
        mode.stepping = true;
        flags.stop = 1;
        return 0;
    }
    FunctionRecord* f = frames.back().func;
    if (mode.over && f->name != "." && mode.depth > 0) --mode.depth;
    settle();
    weighted(*frames.back().stats, charged);
    --frames.back().stats->depth;
    if (chronology) f->stampexit(now());
    frames.pop_back();
    current = int(frames.size()) - 1;
    if (chronology && !frames.empty()) frames.back().func->stampentry(now());
    return 1;
}

bool Debugger::frameless(const FunctionRecord* f) {
    // A function that calls keeps its return address in its frame: one
    // without a frame is a leaf.
    return f->frame && f->frame->line == 0 && f->frame->endline == 0 && !(f->frame->flags2 & 1);
}

void Debugger::dropinnermost() {
    // a pending return or a reached exit is the innermost frame's
    returnpending = false;
    exitreached = nullptr;
    settlestats(frames.back().func);
    popframe();
}

void Debugger::leftleaf() {
    const uint32_t at = pc();
    while (CallFrame* in = innermost()) {
        const FunctionRecord* f = in->func;
        if (!frameless(f) || !f->start || !f->end || (at >= f->start->address && at < f->end->address)) return;
        dropinnermost();
    }
}

void Debugger::dropreturned(const FunctionRecord* g, bool start) {
    auto drop = [&] { dropinnermost(); };
    if (start) {
        // A leaf cannot be the caller: it has returned.
        while (!frames.empty() && frames.back().func != g && frameless(frames.back().func)) drop();
        return;
    }
    // A position in a function of an outer frame: the frames above it
    // returned without passing their exit (a leaf's early return).
    auto it = std::find_if(frames.rbegin(), frames.rend(), [&](const CallFrame& f) { return f.func == g; });
    if (it == frames.rend()) return;
    while (frames.back().func != g) drop();
}

int Debugger::popwhenpending() {
    returnpending = false;
    exitreached = nullptr;
    leaving = frames.empty() ? CallFrame{} : frames.back();
    leftat = pc();
    leftsp = FrameHooks().stackpointer(s.target.regs);
    leftepilogue();   // (a frame seen first past its return is gone)
    return popframe();
}

void Debugger::clearframes() {
    for (CallFrame& f : frames)
        if (f.func->name == ".") setfuncstate(f.func, 0);
    frames.clear();
    current = -1;
    exitreached = nullptr;
    leaving = CallFrame{};
    returnpending = false;
    entering = false;
    mode.instrstep = false;
    mode.enteredpending = nullptr;
    simreset = false;
    stats.clear();
    for (const auto& file : di().files)
        for (const auto& fn : file->funcs) fn->clearchrono();
    dropgoneevents();
}

void Debugger::resetsteps() {
    mode.stepsleft = 0;
    mode.level = 0;
    mode.stepping = true;
}

int Debugger::setposition(LineRecord* rec) {
    if (!rec) return 0;
    const PointInfo& cached = info(rec->address);
    if (cached.own == rec && rec->address == pc()) return setposition(rec, cached);
    return setposition(rec, makeinfo(rec, rec->address));
}

int Debugger::setposition(LineRecord* rec, const PointInfo& pi) {
    entering = false;
    if (!pi.exit && exitreached) popwhenpending();
    if (rec->owner) dropreturned(rec->owner, pi.start != nullptr);
    if (rec->owner && funcstate(rec->owner) == 0) {
        pushframe(nullptr, rec);
        return 1;
    }
    int e = 0;
    LineRecord* start = pi.start;
    if (start && !start->func.empty() && start->owner) {
        FuncStats& st = stats[start->owner];
        opencall(st);
        st.calls++;
        if (!pi.mark) {
            // Report, end the run, go on.
            puterror({"can't locate debug tables for: ", start->file, " ", start->func, "\n"});
            puterror({msgtext(msgid::Broken), "\n"});
            runstop = true;
        } else if (pushframe(pi.mark, start)) {
            setframeline(start);
            entering = true;
            e = 1;
        }
    }
    if (pi.frame) {
        // the frame record follows the prologue: r1 has moved by its end line
        FrameHooks hooks;
        setframebase(hooks.framebaseatpc(s.target.regs, pi.frame));
    }
    if (LineRecord* line = pi.line) {
        mode.enteredpending = entering ? line : nullptr;
        setframeline(line);
        ++e;
    }
    LineRecord* ex = rec->address == pc() ? pi.exit : findexitrec(di(), rec, pc());
    if (ex) {
        settlestats(ex->owner);
        if (e == 0) {
            if (!popwhenpending()) ++e;
        } else {
            returnpending = true;
        }
    }
    entering = false;
    return e;
}

void Debugger::positionatpc() { trackposition(findstmtat(di(), pc()), islinestart(di(), pc())); }

void Debugger::trackposition(LineRecord* stmt, bool atline) {
    notatline = !atline;
    // Inside a function where no statement begins (its prologue, the middle
    // of a line) or at its very start: the function's line there, as a C
    // debugger shows it (the last line at or before the pc, else the
    // function's opening line); in the function of the innermost frame
    // that frame only moves to it.
    LineRecord* line = atline && (!stmt || stmt->kind == kind::Start) ? findlineat(di(), pc()) : nullptr;
    if (line && !line->owner) line = nullptr;
    if (CallFrame* f = innermost(); line && f && f->func == line->owner)
        setframeline(line);
    else if (LineRecord* at = stmt ? stmt : line)
        setposition(at);
    mode.enteredpending = nullptr;
    current = int(frames.size()) - 1;
}

// ---- one instruction, the literal way

void Debugger::stepinstruction() {
    Executor& x = s.target.exec;
    const uint32_t at = pc();
    clearhit();
    if (chkpoints(at, PointExec)) {
        runstop = true;  // the time point: the run ends at its address
        illegal = true;
        timepointstop(at);
        return;
    }
    std::string text;
    if (mode.traceinsns) {
        text = s.regdump();
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += "    " + s.disassemble(at) + "\n";
    }
    const uint32_t before = now();
    insidestep = true;
    const uint64_t ran = x.run(1, nullptr);
    insidestep = false;
    if (x.ended == RunEnd::Hook && takedatahits()) flags.stop = 1;
    if (x.ended == RunEnd::Stopped) flags.stop = 1;   // memory at its bound (reported)
    if (!text.empty()) puttext({text});
    if (ran == 0) {
        illegal = true;
        return;
    }
    firecyclecbs();
    const uint32_t after = now();
    profilestep(di(), at, before, after);
    chargeframes(after - framemark);
    framemark = after;
}

// The time point stops the run as a breakpoint does, and says so; a run
// that it stops before anything ran (the counter is still at or past the
// limit) says how to go on: the counter set back, or a limit of 0 (which
// every time reaches) raised.
void Debugger::timepointstop(uint32_t at) {
    const uint32_t limit = countervalue(symtab().btime);
    const std::string counts = " (time " + std::to_string(now()) + ", limit .btime " + std::to_string(limit) + ")";
    if (now() != mode.startcycles) {
        puttext({"***** time point at absolute address: ", hextextb(at), counts, "\n"});
        return;
    }
    puterror({"the time point holds the run at ", hextextb(at), counts,
              limit == 0 ? ": every time reaches a limit of 0; u .btime = n, a limit above the time, runs on\n"
                         : ": u $time = 0 runs on\n"});
}

// ---- the decisions after an instruction

// After an instruction (the literal path) or when a run reaches a point (the
// fast path): 1 when the source step ends here, with its position in pos.
int Debugger::afterinsn(uint32_t at, LineRecord*& pos) {
    pos = nullptr;
    stopinline = false;
    if (leaving.func) leftepilogue();
    EventRecord* ev = hasaddrevent(at) ? chkevents(nullptr, nullptr, false) : nullptr;
    if (ev || flags.stop) {
        if (islinestart(di(), at)) pos = findstopline(di(), at);
        stopinline = pos && pos->address != at;
        if (pos)
            setposition(pos);
        else
            mode.instrstep = flags.stop ? true : !ev->watch;
        return 1;
    }
    const PointInfo& pi = info(at);
    LineRecord* rec = pi.own;
    if (!rec) return 0;
    if (setposition(rec, pi)) {
        pos = rec;
        return 1;
    }
    return runstop ? 1 : 0;
}

// After a step: the events, the nesting level, the count. True when the
// run ends.
bool Debugger::stepend(LineRecord* pos) {
    current = int(frames.size()) - 1;
    notatline = !pos;
    if (pos && mode.tracelines) {
        // the statement at the position: a function's first one shares its
        // address with the function's frame record, where the step stops
        LineRecord* at = pos;
        if (pos->kind != kind::Line && pos->kind != kind::Start) {
            const PointInfo& pi = info(pos->address);
            at = pi.line ? pi.line : pi.start;
        }
        if (at) {
            const char* line = readsrcline(at->file.c_str(), at->line);
            puttext({"    ", line ? line : "", "\n"});
        }
    }
    EventRecord* ev = chkevents(innermost(), pos);
    stopinline = false;
    // (a breakpoint whose body said go is passed)
    const bool stops = ev && !ev->watch && !ev->resumed;
    purgeevents();
    if (stops) return true;
    if ((mode.over && mode.depth > 0) || (pos && pos->owner && funcstate(pos->owner) == 0)) {
        if (!mode.countfree) ++mode.stepsleft;
    }
    return runstop || illegal;
}

// Before a step: the count, the frames of deactivated functions, a
// pending return. True when the run ends.
bool Debugger::passstart() {
    if (flags.stop || runstop) return true;
    if (!mode.countfree && !mode.animate) {
        if (mode.stepsleft == 0) return countended = true;
        --mode.stepsleft;
    }
    if (mode.stepping && viewrefresh) {
        int64_t at = clockms();
        bool show = mode.stepnumber > 0;
        if (!show) {
            stepshown = at;   // the run's start
        } else if (mode.animate) {
            // the step's time: the windows work while the run waits for it
            while (at - stepshown < AnimateStepMs) {
                pumpstop();
                if (flags.stop) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                at = clockms();
            }
        } else {
            show = at - stepshown >= FrameMs;
        }
        if (show) {
            // the position between two steps, shown as at a stop
            stepshown = at;
            const int running = flags.running.load();
            flags.running = 0;
            viewrefresh();
            refreshdata();
            flags.running = running;
            pumpstop();
            if (flags.stop) return true;
        }
    }
    if (!mode.stepping) {
        // A free run shows no frame of a function that a step entered while
        // it was deactivated. The function is deactivated again: it is still
        // running, and its return, had it kept the state a step gave it,
        // would pop its caller's frame in place of the one gone here.
        FunctionRecord* was = nullptr;
        while (CallFrame* f = innermost()) {
            if (funcstate(f->func) != 2 && f->func != was) break;
            was = f->func;
            setfuncstate(was, 0);
            dropinnermost();   // with its pending return
        }
    }
    if (!mode.countfree) {
        ++mode.stepnumber;
        std::string text = mode.animate ? " Animate (" + std::to_string(mode.stepnumber) + ")"
                                        : " Stepping: " + std::to_string(mode.stepnumber);
        if (mode.initialcount != StepLimit && !mode.over && !mode.animate)
            text += " out of " + std::to_string(mode.initialcount) + " ";
        platform::windowhost().setstatus(0, text);
    }
    // The extension buffer is emptied between steps, but never under a
    // capture that is on: the command that runs (ExecVekCommand's go, an
    // extension's own capture) keeps all it printed.
    if (!outstate().ext.on) WinSetFakeIo();
    if (CallFrame* f = innermost(); f && funcstate(f->func) == 0) popframe();
    if (returnpending && !popwhenpending()) return true;
    if (simreset) {
        simreset = false;
        s.target.regs.resetregs(s.target.mem);
    }
    return false;
}

// ---- the fast path

bool Debugger::fastok() const {
    return !literal && !mode.instrstep && !mode.tracelines && !mode.traceinsns && !symtab().btime &&
           !cblists().cycle && !s.target.exec.reference();
}

// The addresses a fast run stops to look at: the statements, and the
// addresses of events. A plain line in a free run, when nothing is pending
// that its position would settle and no event would take it, is only
// marked: all its step would do is move the innermost frame to it.
void Debugger::setpoints() {
    if (pointsdirty || pointstates != funcstates) {
        infocache.clear();
        statementpoints.clear();
        plainlines.clear();
        const std::vector<LineRecord*>& lines = di().lines;
        for (size_t k = 0; k < lines.size(); ++k) {
            const uint32_t a = lines[k]->address;
            if (k && lines[k - 1]->address == a) continue;
            const PointInfo& pi = info(a);
            if (!pi.own) continue;
            const bool plain = pi.line && pi.own == pi.line && !pi.start && !pi.exit && !pi.frame &&
                               !(pi.line->owner && funcstate(pi.line->owner) == 0);
            (plain ? plainlines : statementpoints).push_back(a);
        }
        pointsdirty = false;
        pointstates = funcstates;
        eventschanged = true;
    }
    const bool lazy =
        mode.countfree && !mode.stepping && !hasdataevents() && !exitreached && !returnpending && !simreset;
    if (!eventschanged && lazy == lazylines) return;
    std::vector<uint32_t> all = statementpoints;
    std::vector<uint32_t> marks;
    std::vector<uint32_t> events = eventaddresses();
    std::sort(events.begin(), events.end());
    if (lazy) {
        for (uint32_t a : plainlines) {
            if (std::binary_search(events.begin(), events.end(), a) || haslineevent(*info(a).line))
                all.push_back(a);
            else
                marks.push_back(a);
        }
    } else {
        all.insert(all.end(), plainlines.begin(), plainlines.end());
    }
    all.insert(all.end(), events.begin(), events.end());
    Executor& x = s.target.exec;
    x.setmarks(marks);
    x.setpoints(all);
    lazylines = lazy;
    eventschanged = false;
}

void Debugger::takeprofile() {
    Executor& x = s.target.exec;
    if (!x.counting()) return;
    const bool timed = symtab().time != nullptr;  // else no cycles, as the literal path counts them
    x.takecounts([&](uint32_t at, uint64_t times, uint64_t cycles) {
        const PointInfo& p = info(at);
        if (!p.hit) return;
        if (timed) p.hit->cycles = int32_t(uint32_t(p.hit->cycles) + uint32_t(cycles));
        if (!p.hitcounts) return;
        p.hit->hits += uint32_t(times);
        if (p.hitalso) p.hitalso->hits += uint32_t(times);
    });
}

void Debugger::takemark() {
    Executor& x = s.target.exec;
    if (x.lastmark == Executor::NoMark) return;
    const uint32_t at = uint32_t(x.lastmark);
    x.lastmark = Executor::NoMark;
    LineRecord* line = info(at).line;
    if (line && line->owner) dropreturned(line->owner, false);
    setframeline(line);
}

bool Debugger::onpoint(uint32_t at) {
    if (leaving.func) leftepilogue();
    takemark();
    const PointInfo& pi = info(at);
    if (plainrun && !hasaddrevent(at)) {
        // No statement here, or a line inside the running function, which
        // only moves the frame.
        if (!pi.own) return false;
        CallFrame* f = innermost();
        if (pi.line && pi.own == pi.line && !pi.start && !pi.exit && !pi.frame && f && f->func == pi.line->owner &&
            f->func->active && !exitreached && !returnpending && !simreset) {
            setframeline(pi.line);
            return false;
        }
    }
    if (platform::interrupted()) {
        platform::resetinterrupt();
        flags.stop = 1;
    }
    LineRecord* pos = nullptr;
    bool end = false;
    if (afterinsn(at, pos)) {
        end = stepend(pos) || passstart();
        while (!end && mode.enteredpending) {
            LineRecord* p = mode.enteredpending;
            mode.enteredpending = nullptr;
            setframeline(p);
            end = stepend(p) || passstart();
        }
    }
    // A body made or removed events, a step left something pending or
    // changed a function's state: the run must see what changed.
    if (eventschanged) plainrun = mode.countfree && !mode.stepping && !hasstepevents();
    setpoints();
    return end;
}

// ---- the run loop

// An interrupt, or a stop asked for in the windows (looked at after every
// chunk, and every few hundred instructions on the literal paths).
static void pollstop(Debugger& d, bool chunk) {
    if (platform::interrupted()) {
        platform::resetinterrupt();
        d.flags.stop = 1;
    }
    if (chunk || (++d.polltick & 255) == 0) d.pumpstop();
}

int64_t Debugger::clockms() const {
    if (runclock) return runclock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Debugger::pumpstop() {
    if ((lines > 0 || cmdfiles > 0) && !stoppable) {
        stoppable = true;
        platform::windowhost().setstoppable(true);
    }
    if (!platform::windowhost().pumpmsgs()) return false;
    flags.stop = 1;
    breakline = true;
    return true;
}

void Debugger::endstoppable() {
    if (lines > 0 || cmdfiles > 0 || !stoppable) return;
    stoppable = false;
    platform::windowhost().setstoppable(false);
}

static void runfast(Debugger& d) {
    Executor& x = d.s.target.exec;
    d.plainrun = d.mode.countfree && !d.mode.stepping && !d.hasstepevents();
    x.setcounting(!d.di().lines.empty());  // (no line to charge without debug information)
    d.setpoints();
    x.lastmark = Executor::NoMark;
    x.skipstartmark = true;  // as the point there is not asked about
    x.atpoint = [&d](uint32_t at) { return d.onpoint(at); };
    for (;;) {
        x.run(Chunk, &d.s.stop);
        if (x.ended == RunEnd::Stopped) d.flags.stop = 1;   // memory at its bound (reported)
        if (x.ended == RunEnd::Hook) {
            // the bodies of the data breakpoints see the run as it is
            d.takemark();
            d.takeprofile();
            if (d.takedatahits()) d.flags.stop = 1;
            // the events their bodies made (the place of a go) are looked
            // at from here on: the instruction at pc has not run, so a
            // statement starting there is the next arrival at it, as on
            // the literal path
            if (d.eventschanged) {
                d.plainrun = d.mode.countfree && !d.mode.stepping && !d.hasstepevents();
                d.setpoints();
            }
        }
        if (x.ended == RunEnd::Point || x.ended == RunEnd::Illegal) break;
        if (d.viewrefresh) {  // the windows may show the frames and the profile
            d.takemark();
            d.takeprofile();
        }
        pollstop(d, true);
        if (d.flags.stop) {
            d.takemark();
            LineRecord* pos = nullptr;
            d.afterinsn(d.pc(), pos);
            d.stepend(pos);
            break;
        }
        // A point where the chunk ended has not been asked about.
        if (x.haspoint(d.pc()) && d.onpoint(d.pc())) break;
    }
    x.atpoint = nullptr;
    d.takemark();
    d.takeprofile();
    x.setcounting(false);  // the literal path's instructions are charged one by one
    d.plainrun = false;
}

static void runliteral(Debugger& d) {
    for (;;) {
        pollstop(d, false);
        if (!d.flags.stop) {
            d.stepinstruction();
            if (d.illegal) break;
        }
        LineRecord* pos = nullptr;
        if (!d.afterinsn(d.pc(), pos)) continue;
        if (d.stepend(pos) || d.passstart()) break;
        bool end = false;
        while (LineRecord* p = d.mode.enteredpending) {
            d.mode.enteredpending = nullptr;
            d.setframeline(p);
            if ((end = d.stepend(p) || d.passstart())) break;
        }
        if (end) break;
    }
}

LineRecord* Debugger::stepsrc() {
    LineRecord* pos = nullptr;
    for (;;) {
        stepinstruction();
        if (illegal) break;
        if (afterinsn(pc(), pos)) break;
    }
    current = int(frames.size()) - 1;
    notatline = !pos;
    return pos;
}

LineRecord* Debugger::stepinsn() {
    DebugInfo& d = di();
    stepinstruction();
    if (illegal) return nullptr;
    const uint32_t at = pc();
    leftepilogue();
    leftleaf();
    notatline = !islinestart(d, at);
    if (notatline && exitreached) popwhenpending();
    LineRecord* rec = findstmtat(d, at);
    if (!rec) {
        if (exitreached) {
            popwhenpending();
            // the line of the caller that the return went back into; not
            // the line before the callee's own exit, where a recursive call
            // is still returning
            LineRecord* l = findlineat(d, at);
            CallFrame* in = innermost();
            if (l && in && in->linerec && l->owner == in->linerec->owner && l != in->linerec &&
                !inepilogue(l->owner, at))
                setposition(l);
            exitreached = nullptr;
        }
    } else if (LineRecord* at0 = findkindat(d, rec, kind::Start) ? findkindat(d, rec, kind::Start)
                                                                     : findkindat(d, rec, kind::Line)) {
        if (mode.tracelines) {
            const char* line = readsrcline(at0->file.c_str(), at0->line);
            puttext({"    ", line ? line : "", "\n"});
        }
        setposition(at0);
    } else if (LineRecord* ex = findkindat(d, rec, kind::Exit)) {
        settlestats(ex->owner);
        if (exitreached) popwhenpending();
        exitreached = ex;
    } else {
        setposition(rec);
        if (rec->owner && funcstate(rec->owner) == 0) setfuncstate(rec->owner, 2);
    }
    current = int(frames.size()) - 1;
    return rec;
}

static void runinsns(Debugger& d) {
    for (;;) {
        pollstop(d, false);
        if (d.passstart()) break;
        LineRecord* pos;
        if ((pos = d.mode.enteredpending)) {
            d.mode.enteredpending = nullptr;
            d.setframeline(pos);
            d.stepinsn();
        } else {
            pos = d.stepinsn();
        }
        if (d.illegal) break;
        // an address event here counts its pass, as on the other paths:
        // the step's end takes it when its count is down
        if (d.hasaddrevent(d.pc())) d.chkevents(nullptr, nullptr, false);
        if (d.stepend(pos)) break;
    }
}

// Internal stop point for a location after go or step; false when the
// location failed (reported). The count of an outermost run: one step, or
// a free run, without a location; the number given; up to the location
// (as many steps as a free run's count) with one.
static bool internalevent(Debugger& d, Cursor& text, bool idle) {
    LocationSpec loc;
    Cursor after = parseloc(d.loc, text, loc);
    if (loc.refused) {
        puterror({d.loc.lasttext, ": ", loc.refused, "\n"});
        return false;
    }
    Cursor rest = skipblanks(after);
    // text that is no location ("-1", "*p") is an expression: refused, or
    // made an event, before anything runs
    const bool given = loc.given || (*rest && *rest != ';' && *rest != '}');
    if (idle) d.mode.stepsleft = d.mode.stepping && !given ? 1 : StepLimit;
    if (!given) return true;
    if (!loc.given) {
        if (!(rest = d.exprevent(text, 1, 0, false, true))) return false;
        rest = skipblanks(rest);
    } else if (isnumloc(loc)) {
        // a count beyond 32 bits is refused, not run as what is left of it
        Cursor start = skipblanks(text);
        size_t n = size_t(after - start);
        while (n && uint8_t(start[n - 1]) <= ' ') --n;
        if (isbignumber(start, n)) {
            puterror({msgtext(32), ": ", std::string(start, n), "\n"});   // bad argument
            return false;
        }
        d.mode.stepsleft = loc.line;
        d.mode.countfree = false;
    } else if (isbadaddress(d.loc, loc)) {
        puterror({msgtext(32), ": ", d.loc.lasttext, "\n"});   // bad argument
        return false;
    } else if (loc.isaddress) {
        d.newaddrevent("", loc.address, 1, 0, false, true);
    } else if (iscodeloc(loc)) {
        d.locerror = 0;
        d.newlineevents("", loc, 1, 0, true, false, true);
        if (d.locerror) return false;
    } else {
        // An expression, read from the location's start.
        Cursor after2 = d.exprevent(text, 1, 0, false, true);
        if (!after2) return false;
        rest = skipblanks(after2);
    }
    // text after the location is refused before anything runs
    if (*rest && *rest != ';' && *rest != '}') {
        puterror({msgtext(68), "';': ", rest, "\n"});   // missing
        return false;
    }
    text = rest;
    return true;
}

// Whether the count a run command leaves is the step limit, and the place
// it goes to (the text from..to, which made an internal event; a text that
// made none is a count): taken when the command set the count, or named a
// place.
void Debugger::notelimit(Cursor from, Cursor to, bool counted) {
    std::string place(from, size_t(to - from));
    while (!place.empty() && uint8_t(place.back()) <= ' ') place.pop_back();
    if (!counted && place.empty()) return;
    const bool made = std::any_of(events.begin(), events.end(), [](const auto& e) { return e->user == 0 && !e->removed; });
    mode.steplimit = !mode.countfree && mode.stepsleft == StepLimit && (place.empty() || made);
    mode.place = made ? place : "";
}

Cursor Debugger::runloop(Cursor text, int user) {
    (void)user;
    text = skipblanks(text);
    const bool idle = mode.level == 0;
    const Cursor from = text;
    const uint32_t before = mode.stepsleft;
    // a place that has no code is reported before the target is marked
    // running: nothing runs
    if (!internalevent(*this, text, idle)) return "";
    notelimit(from, text, idle || mode.stepsleft != before);
    // A stop asked for before the outermost run is marked running is spent;
    // one asked for from then on (by a status callback, or a thread of an
    // extension that sees the run begin) ends it. A body's go or step leaves
    // the flag as it is: a stop already decided at this point (a data
    // breakpoint's, an interrupt) is passed no more than the fast path lets
    // it be.
    if (idle) flags.stop = 0;
    if (idle) setrunstate(1);
    if (mode.stepping)
        if (CallFrame* f = innermost(); f && funcstate(f->func) == 0) setfuncstate(f->func, 2);
    if (++mode.level > 1) return text;  // a body's go or step: the outer run goes on
    s.stop = 0;
    runstop = false;
    illegal = false;
    countended = false;
    platform::windowhost().setstatus(0, mode.stepping ? " Stepping " : " Running ");
    if (!mode.stepping) mode.enteredpending = nullptr;
    mode.startcycles = now();
    mode.stepnumber = 0;
    mode.initialcount = mode.stepsleft;
    framemark = now();
    if (symtab().onbind) symtab().onbind(symtab());
    struct Armed {
        Debugger& d;
        ~Armed() { d.disarmdata(); }
    } armedguard{*this};
    armdata();
    if (mode.instrstep)
        runinsns(*this);
    else if (!passstart()) {
        bool end = false;
        while (LineRecord* p = mode.enteredpending) {
            mode.enteredpending = nullptr;
            setframeline(p);
            if ((end = stepend(p) || passstart())) break;
        }
        if (!end) {
            if (fastok())
                runfast(*this);
            else
                runliteral(*this);
        }
    }
    settle();
    // a step that its limit ended, short of its place, says so
    if (countended && mode.steplimit) {
        std::string text = "step limit: stopped after " + std::to_string(StepLimit) + " steps";
        if (!mode.place.empty()) text += ", " + mode.place + " not reached";
        puttext({text, "\n"});
    }
    // main returned into the start-up's stop: the program has ended
    if ((illegal || s.target.exec.ended == RunEnd::Illegal) && s.atprogramend())
        puttext({s.programendtext(), "\n"});
    // a variable's event whose call ended with no stop after it (main's,
    // at the program's end) goes now, not at the next run's first stop
    dropgoneevents();
    current = int(frames.size()) - 1;
    platform::windowhost().setstatus(0, "Command");
    mode.over = false;
    mode.level = 0;
    flags.stop = 0;
    setrunstate(0);
    refreshdata();
    // a quit from a body: vek ends as a typed quit ends it
    if (quitting) platform::windowhost().closemain();
    return text;
}

}  // namespace vek
