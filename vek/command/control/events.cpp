// Events: breakpoints, watchpoints and the internal stop points of go and
// step, in one list ordered by number. A removal during a walk of the list
// (a body deleting its own event, a load) only marks the event; the walk
// frees it when it is done.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/window.h"
#include "vek/command/control/control.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/output.h"

namespace vek {

namespace {

std::string hex(uint32_t v) { return hextextb(v); }

// The body after a location: blanks skipped, then a braced text.
Cursor takebody(Cursor text, std::string& body) {
    body.clear();
    const char* p = skipblanks(text);
    if (*p != '{' || !readbracebody(p, body)) return text;
    return p;
}

}  // namespace

EventRecord* Debugger::findnumber(int number) {
    for (auto& e : events)
        if (!e->removed && e->number == number) return e.get();
    return nullptr;
}

EventRecord* Debugger::newevent(int user, bool watch, bool enabled, uint32_t count, char k) {
    auto e = std::make_unique<EventRecord>();
    uint16_t n = 1;
    size_t i = 0;
    while (i < events.size() && events[i]->number == n) ++i, ++n;
    e->number = n;
    e->user = user;
    e->watch = watch;
    e->enabled = enabled;
    e->count = e->countdown = count ? count : 1;
    e->kind = k;
    e->confined = confined > 0;
    e->made = ++eventsmade;
    lastevent = n;
    EventRecord* raw = e.get();
    events.insert(events.begin() + long(i), std::move(e));
    eventchange();
    return raw;
}

static void echo(Debugger& d, const EventRecord& e) {
    if (!e.user || d.quiet || d.mute) return;
    puttext({"(", std::to_string(e.number), ")  ", d.eventline(e)});
}

// An existing event with a new count or body.
static void update(Debugger& d, EventRecord& e, uint32_t count, const std::string& body, bool hadbody) {
    if (count) e.count = e.countdown = count;
    if (hadbody) {
        e.body = body;
        e.confined = d.confined > 0;
    }
    puttext({d.eventline(e)});
}

// Whether an event of kind k stands where a new one of the same key is
// asked for. A user's event is updated by the user's: a breakpoint by a
// breakpoint, a watchpoint by a watchpoint (a break where a watchpoint
// stands is a second event, which stops there). A stop point of go and step
// serves for another to the same place (a body's go at every pass), and is
// never a user's: it stops there whatever the user's event there is
// (switched off, a watchpoint, a count), and leaves it as it was.
static bool samekey(const EventRecord& e, char k, int user, bool watch) {
    return !e.removed && e.kind == k && (e.user != 0) == (user != 0) && e.watch == watch;
}

// The creators' common part: an event of the same key is updated, else a
// new one is made and given its body.
template <class Same>
static Cursor makeevent(Debugger& d, Cursor text, char k, Same same, uint32_t count, int user, bool watch,
                        bool enabled, EventRecord*& made) {
    std::string body;
    Cursor after = takebody(text, body);
    made = nullptr;
    for (auto& e : d.events)
        if (samekey(*e, k, user, watch) && same(*e)) {
            if (user) update(d, *e, count, body, after != text);
            return after;
        }
    made = d.newevent(user, watch, enabled, count, k);
    made->body = body;
    return after;
}

Cursor Debugger::newaddrevent(Cursor text, uint32_t address, uint32_t count, int user, bool watch, bool enabled) {
    EventRecord* e;
    Cursor after = makeevent(
        *this, text, 'a', [&](const EventRecord& o) { return o.address == address; }, count, user, watch, enabled, e);
    if (e) {
        e->address = address;
        echo(*this, *e);
    }
    return after;
}

Cursor Debugger::newsevent(Cursor text, const std::string& name, uint32_t address, uint32_t count, int user,
                           bool watch, bool enabled) {
    EventRecord* e;
    Cursor after = makeevent(
        *this, text, 's', [&](const EventRecord& o) { return o.text == name; }, count, user, watch, enabled, e);
    if (e) {
        e->address = address;
        e->text = name;
        echo(*this, *e);
    }
    return after;
}

Cursor Debugger::newdataevent(Cursor text, const ExprValue& value, uint32_t count, int user, bool watch,
                               bool enabled) {
    EventRecord* e;
    Cursor after = makeevent(
        *this, text, 'd',
        // (one that the program's values place, fa[i], *p, is another event
        // than one its text alone places on the same bytes now, fa[1], ps:
        // that one is kept by a session, and does not move)
        [&](const EventRecord& o) { return o.placedbyprogram == value.placedbyprogram && watchesvalue(o, value); },
        count, user, watch, enabled, e);
    if (e) {
        e->text = value.text;
        e->address = value.address;
        e->named = value.var;
        e->placedbyprogram = value.placedbyprogram;
        scopeto(*e, value);
        if (value.kind == term::Register || value.kind == term::Counter || value.kind == term::DotVar) {
            // no memory: its number is no address to watch
            e->byvalue = true;
            e->watched.assign(reinterpret_cast<const uint8_t*>(&value.bits),
                              reinterpret_cast<const uint8_t*>(&value.bits + 1));
        } else if (const VarRecord* var = framevarterm(value)) {
            // A variable in a register: its value, not the bytes at an
            // address, read in the frame it was found in.
            e->var = var;
            e->frameserial = frames[frames.size() - 1 - size_t(value.frame)].serial;
            uint64_t bits = 0;
            framevarvalue(*e, bits);
            e->watched.assign(reinterpret_cast<const uint8_t*>(&bits), reinterpret_cast<const uint8_t*>(&bits + 1));
        } else {
            uint32_t size = typesizeof(value);
            if (size == 0 || size > 0x10000) size = 4;
            e->watched.resize(size);
            for (uint32_t k = 0; k < size; ++k) e->watched[k] = s.target.mem.getbyte(value.address + k);
            if (size > 4 || !valuefield(value, e->fieldshift, e->fieldmask)) e->fieldshift = e->fieldmask = 0;
        }
        if (user && !mute) puttext({eventline(*e)});
    }
    return after;
}

bool Debugger::watchesvalue(const EventRecord& e, const ExprValue& value) const {
    // What is no memory (a machine register, a counter, a debugger
    // variable) is the same by its text.
    const bool novalue = value.kind == term::Register || value.kind == term::Counter || value.kind == term::DotVar;
    if (e.byvalue || novalue) return e.byvalue && novalue && e.text == value.text;
    // A call's variable kept in a register: that variable of that call.
    const VarRecord* var = framevarterm(value);
    if (e.var || var)
        return e.var == var && value.frame >= 0 && value.frame < int(frames.size()) &&
               e.frameserial == frames[frames.size() - 1 - size_t(value.frame)].serial;
    // Memory: the same bytes (the same bits of a bit-field's word), and of
    // a call's variable the same call.
    uint32_t size = typesizeof(value);
    if (size == 0 || size > 0x10000) size = 4;
    if (e.cls == 'D') {
        if (e.address != value.address || e.length != size) return false;
    } else {
        uint32_t shift = 0, mask = 0;
        if (size > 4 || !valuefield(value, shift, mask)) shift = mask = 0;
        if (e.address != value.address || e.watched.size() != size || e.fieldshift != shift || e.fieldmask != mask)
            return false;
    }
    EventRecord scope;
    scopeto(scope, value);
    return e.scope == scope.scope && (!e.scope || e.frameserial == scope.frameserial);
}

const VarRecord* Debugger::framevarterm(const ExprValue& value) const {
    const VarRecord* var = value.var;
    if (!var || value.frame < 0 || value.frame >= int(frames.size()) ||
        !(livesinreg(var->sclass, false) || livesinreg(var->sclass, true)))
        return nullptr;
    // the variable itself, not what a pointer in a register points to
    // (*p, p[i], p->f keep the pointer's record)
    ExprValue own;
    fromvar(own, *var);
    placevar(own, *var, FrameRefIx{0, value.frame});
    return own.kind == value.kind && own.address == value.address && own.type == value.type ? var : nullptr;
}

void Debugger::scopeto(EventRecord& e, const ExprValue& value) const {
    // the variable it starts from, or a call's variable that gives its
    // index (arr[k]): of the two, the one whose call ends first
    const VarRecord* var = value.ofcall ? value.var : nullptr;
    int frame = value.frame;
    if (value.indexvar && (!var || frame < 0 || value.indexframe < frame)) {
        var = value.indexvar;
        frame = value.indexframe;
    }
    if (var && frame >= 0 && frame < int(frames.size())) {
        e.scope = var;
        e.frameserial = frames[frames.size() - 1 - size_t(frame)].serial;
    }
}

bool Debugger::steptested(const EventRecord& e) { return e.kind == 'd' || (e.cls == 'D' && e.scope); }

const char* Debugger::scopegone(const EventRecord& e) const {
    if (!e.scope) return nullptr;
    for (size_t k = frames.size(); k-- > 0;)
        if (frames[k].serial == e.frameserial)
            return inblock(*e.scope, frames[k].linerec) ? nullptr : "its block has ended";
    return "its function has returned";
}

bool Debugger::dropgoneevents(uint32_t returned) {
    // a walk: each removal only marks its event, freed once the walk is done
    bool breakpoint = false;
    ++walking;
    for (auto& e : events)
        if (!e->removed && steptested(*e))
            if (const char* why = returned && e->scope && e->frameserial == returned ? "its function has returned"
                                                                                      : scopegone(*e)) {
                puttext({e->text, ": ", why, e->user ? "; event " + std::to_string(e->number) + " removed\n" : "\n"});
                breakpoint = breakpoint || !e->watch;
                rmevent(e->number, 1);
            }
    --walking;
    purgeevents();
    return breakpoint;
}

bool Debugger::framevarvalue(const EventRecord& e, uint64_t& bits) {
    for (size_t k = frames.size(); k-- > 0;)
        if (frames[k].serial == e.frameserial) {
            ExprValue v;
            fromvar(v, *e.var);
            placevar(v, *e.var, FrameRefIx{0, int(frames.size() - 1 - k)});
            loadvalue(v);
            bits = v.bits;
            return true;
        }
    return false;
}

Cursor Debugger::newlevent(Cursor text, const ExprValue& value, uint32_t count, int user, bool watch,
                           bool enabled) {
    EventRecord* e;
    Cursor after = makeevent(
        *this, text, 'l', [&](const EventRecord& o) { return o.address == value.address; }, count, user, watch,
        enabled, e);
    if (e) {
        e->text = value.text;
        e->address = value.address;
        e->named = value.var;
        if (user && !mute) puttext({eventline(*e)});
    }
    return after;
}

Cursor Debugger::newdatabkpt(Cursor text, const ExprValue& value, uint32_t count, char access, bool watch,
                             bool enabled) {
    std::string body;
    Cursor after = takebody(text, body);
    EventRecord* e = newevent(1, watch, enabled, count, access == 'R' || access == 'W' ? access : 'A');
    e->cls = 'D';
    e->body = body;
    e->text = value.text;
    e->address = value.address;
    e->named = value.var;
    e->placedbyprogram = value.placedbyprogram;
    scopeto(*e, value);
    e->length = typesizeof(value);
    if (e->length == 0 || e->length > 0x10000) e->length = 4;
    echo(*this, *e);
    return after;
}

ExprAt evalat(Cursor text, int mode) {
    ExprAt r;
    r.start = r.end = skipblanks(text);
    r.value.reset(xexpr(r.end, r.error, mode));
    r.text.assign(r.start, size_t(r.end - r.start));
    while (!r.text.empty() && uint8_t(r.text.back()) <= ' ') r.text.pop_back();
    if (r.value && r.value->text.empty()) r.value->text = r.text;
    return r;
}

Cursor Debugger::exprevent(Cursor text, uint32_t count, int user, bool watch, bool enabled, bool silent) {
    ExprAt x = evalat(text, 1);
    Cursor p = x.start, cursor = x.end;
    int error = x.error;
    ExprValue* v = x.value.get();
    const std::string& what = x.text;
    if (!v || what.empty()) error = error ? error : msgid::BadBreak;
    // a value, or a constant of an enum, never changes
    if (!error && (v->kind == term::Value || v->kind == sc::EnumMem)) error = msgid::BadBreak;
    std::optional<uint32_t> at;
    if (!error && v->kind == term::Symbol && !(at = s.symbolport.findsym(v->text.empty() ? what : v->text)))
        error = msgid::BadBreak;
    if (error) {
        if (!silent) puterror({msgtext(error), ": ", what.empty() ? std::string(p) : what, "\n"});
        return nullptr;
    }
    const bool oldmute = mute;
    if (silent) mute = true;
    Cursor after;
    if (v->kind == term::Symbol)
        after = newsevent(cursor, v->text, *at, count, user, watch, enabled);
    else if (v->kind == sc::TLabel || v->kind == sc::TGLabel)
        after = newlevent(cursor, *v, count, user, watch, enabled);
    else
        after = newdataevent(cursor, *v, count, user, watch, enabled);
    mute = oldmute;
    return after;
}

Cursor Debugger::newlineevents(Cursor text, const LocationSpec& loc, uint32_t count, int user, bool whole,
                               bool watch, bool enabled) {
    DebugInfo& d = di();
    auto fail = [&](char letter) {
        locerror = letter;
        return text + std::strlen(text);
    };
    FileRecord* file = nullptr;
    FunctionRecord* func = nullptr;
    uint32_t first = loc.line, last = loc.endline > 0 ? uint32_t(loc.endline) : loc.line;
    if (loc.file) {
        file = findfile(d, loc.file);
        if (!file) {
            puterror({loc.file, ": ", msgtext(msgid::NoFile), "\n"});
            return fail('K');
        }
        if (!loc.line) first = file->firstline, last = file->lastline;
    }
    if (loc.function) {
        func = locfunction(loc);
        if (!func) return fail('L');
        if (!loc.line) {
            first = func->firstline;
            last = whole ? func->lastline : func->firstline;
        } else if (first < func->firstline || first > func->lastline || last < func->firstline ||
                   last > func->lastline) {
            puterror({func->name, "():", std::to_string(first), ": ", msgtext(msgid::NoLine), "\n"});
            return fail('M');
        }
        if (!file) file = func->file;
    }
    if (!file)
        if (CallFrame* f = currentframe()) file = f->func->file;
    if (!file) {
        puterror({"Missing file or function for ", watch ? "WatchPoint\n" : "Breakpoint\n"});
        return fail('K');
    }
    if (loc.line && (first < file->firstline || first > file->lastline || last > file->lastline)) {
        puterror({file->name, ":", std::to_string(first), ": ", msgtext(msgid::NoLine), "\n"});
        return fail('M');
    }
    const bool entry = func && !loc.line && !whole;
    for (auto& e : events)
        if (samekey(*e, 't', user, watch) && e->file == file && e->func == func && e->first == first &&
            e->entry == entry) {
            std::string body;
            Cursor after = takebody(text, body);
            if (user) update(*this, *e, count, body, after != text);
            return after;
        }
    if (loc.line) {
        bool found = false;
        for (LineRecord* r : d.lines) {
            if (r->file != file->name) continue;
            if (r->kind != kind::Exit && r->kind != kind::Line && r->kind != kind::Start) continue;
            if (r->line == first || (r->line > first && r->line <= last)) {
                found = true;
                break;
            }
        }
        if (!found) {
            puterror({file->name, ":", std::to_string(first), ": ", msgtext(msgid::NoCode), "\n"});
            return fail('U');
        }
    }
    EventRecord* e;
    Cursor after = makeevent(
        *this, text, 't', [](const EventRecord&) { return false; }, count, user, watch, enabled, e);
    e->file = file;
    e->func = func;
    e->first = first;
    e->last = last < first ? first : last;
    e->entry = entry;
    echo(*this, *e);
    return after;
}

bool Debugger::hasdataevents() const {
    for (auto& e : events)
        if (!e->removed && steptested(*e)) return true;
    return false;
}

bool Debugger::linematches(const EventRecord& e, const LineRecord& line, uint32_t n) const {
    if (e.entry) return line.kind == kind::Start && line.owner == e.func;
    bool match = e.first == 0 || (n >= e.first && n <= e.last);
    if (match && line.owner) {
        if (e.file && line.owner->file != e.file) match = false;
        if (e.func && line.owner != e.func) match = false;
    }
    return match;
}

bool Debugger::haslineevent(const LineRecord& line) const {
    for (auto& e : events)
        if (!e->removed && e->kind == 't' && linematches(*e, line, line.line)) return true;
    return false;
}

bool Debugger::hasstepevents() const {
    for (auto& e : events)
        if (!e->removed && (e->kind == 't' || steptested(*e))) return true;
    return false;
}

std::vector<uint32_t> Debugger::eventaddresses() const {
    std::vector<uint32_t> out;
    for (auto& e : events)
        if (!e->removed && (e->kind == 'a' || e->kind == 's' || e->kind == 'l')) out.push_back(e->address);
    return out;
}

bool Debugger::hasaddrevent(uint32_t address) {
    if (addrdirty) {
        addrindex = eventaddresses();
        std::sort(addrindex.begin(), addrindex.end());
        addrdirty = false;
    }
    return !addrindex.empty() && std::binary_search(addrindex.begin(), addrindex.end(), address);
}

EventRecord* Debugger::chkevents(CallFrame* frame, LineRecord* line, bool afterstep) {
    if (aggregatewins && afterstep && dropaggregates) dropaggregates();
    if (events.empty()) return nullptr;
    const uint32_t at = pc();
    const bool perinsn = !afterstep;
    EventRecord* stopper = nullptr;
    EventRecord* watcher = nullptr;
    const uint64_t madebefore = eventsmade;
    std::vector<std::string> told;  // the data changes said in this walk
    ++walking;
    // The events the bodies make are tested from the next stop on, but for
    // the stop points of their go and step commands: where the run stands
    // at such a place, before its instruction runs, that is its next
    // arrival there, and a second pass over them takes it.
    uint64_t madeby = madebefore;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (perinsn || eventsmade == madebefore) break;
            madeby = eventsmade;
        }
        for (size_t i = 0; i < events.size(); ++i) {
            EventRecord* e = events[i].get();
            if (e->removed || !e->enabled) continue;
            if (pass == 0 ? e->made > madebefore : e->made <= madebefore || e->made > madeby || e->user) continue;
            bool match = false, gone = false;
            switch (e->kind) {
            case 'a':
            case 's':
            case 'l': match = e->address == at; break;
            case 't':
                // Code outside any C function (an assembler source's lines)
                // runs without a frame: its position alone decides.
                if (line && !(afterstep && stopinline) && (frame || line->kind != kind::Frame)) {
                    match = linematches(*e, *line, line->kind == kind::Frame ? frame->line : line->line);
                    if (match && frame && line->kind != kind::Frame) {
                        frame->line = line->line;
                        frame->column = line->column;
                        frame->endcolumn = line->endcolumn;
                    }
                }
                break;
            case 'd':
                if (frame && (gone = scopegone(*e) != nullptr)) {
                    match = true;
                } else if (frame && e->byvalue) {
                    ExprAt x = evalat(e->text.c_str(), 1);
                    const uint64_t bits = x.value && !x.error ? x.value->bits : 0;
                    if (std::memcmp(&bits, e->watched.data(), sizeof bits) != 0) {
                        std::memcpy(e->watched.data(), &bits, sizeof bits);
                        match = true;
                    }
                } else if (frame && e->var) {
                    uint64_t bits = 0;
                    if (!framevarvalue(*e, bits)) {
                        gone = match = true;
                    } else if (std::memcmp(&bits, e->watched.data(), sizeof bits) != 0) {
                        std::memcpy(e->watched.data(), &bits, sizeof bits);
                        match = true;
                    }
                } else if (frame) {
                    // the container as the target holds it (most significant
                    // byte first), for a bit-field's value
                    uint32_t was = 0, now = 0;
                    for (size_t k = 0; k < e->watched.size(); ++k) {
                        uint8_t b = s.target.mem.getbyte(e->address + uint32_t(k));
                        if (b != e->watched[k]) match = true;
                        was = was << 8 | e->watched[k];
                        now = now << 8 | b;
                        e->watched[k] = b;
                    }
                    if (e->fieldmask) match = (((was ^ now) >> e->fieldshift) & e->fieldmask) != 0;
                }
                break;
            default:
                // a data breakpoint on a term of a call's variable ends with it
                if (e->cls == 'D' && frame && e->scope) gone = match = scopegone(*e) != nullptr;
                break;
            }
            if (!match) continue;
            if (gone) {
                // The call (or block) whose variable it watched has ended:
                // nothing is left to change. Said and removed; a breakpoint
                // stops there.
                const char* why = scopegone(*e);
                if (mode.level <= 1)
                    puttext({e->text, ": ", why ? why : "its function has returned",
                             e->user ? "; event " + std::to_string(e->number) + " removed\n" : std::string("\n")});
                rmevent(e->number, 1);
                if (!e->watch && !stopper) stopper = e;
                if (!watcher) watcher = e;
                continue;
            }
            const bool addr = e->kind == 'a' || e->kind == 's' || e->kind == 'l';
            if (perinsn) {
                // Counted here, once per pass; the step's end takes it at 0.
                if (!addr) continue;
                if (e->countdown > 0 && --e->countdown > 0) continue;
                if (!e->watch && !stopper) stopper = e;
                if (!watcher) watcher = e;
                continue;
            }
            if (addr) {
                // (a place made here was not counted after the instruction)
                if (pass == 1 && e->countdown > 0) --e->countdown;
                if (e->countdown != 0) continue;
            } else if (e->countdown > 1) {
                --e->countdown;
                continue;
            }
            // Triggered: what the body and the callbacks see of the profile
            // is up to date.
            takeprofile();
            // A data change is told for the stop points of go and step too,
            // once for the user's event and a go's stop point on one text.
            if (mode.level <= 1 && (e->user || e->kind == 'd')) {
                if (e->kind == 'd') {
                    if (std::find(told.begin(), told.end(), e->text) == told.end()) {
                        told.push_back(e->text);
                        std::string where = line && line->owner
                                                ? " " + line->owner->name + "():" + std::to_string(line->line)
                                                : std::string(" ????");
                        puttext({e->text, msgtext(msgid::Modified), where, "\n"});
                    }
                } else if (!e->watch) {
                    std::string part = eventline(*e);
                    part = part.substr(0, part.find("  {"));
                    puttext({msgtext(msgid::Breakpoint), part, "\n"});
                }
            }
            runbody(e);
            if (e->watch) ++e->hits;
            e->countdown = e->count;
            fireeventcbs(e->number);
            // an event the body (or a callback) made under a lower number
            // stands before this one now: the walk goes on after this one
            while (i < events.size() && events[i].get() != e) ++i;
            if (!e->user) rmevent(e->number, 1);
            if (!e->watch && !e->resumed && !stopper) stopper = e;
            if (!watcher) watcher = e;
        }
    }
    --walking;
    // Removed events (internal ones that triggered, those a body deleted)
    // are freed by the caller once it has looked at the result.
    return stopper ? stopper : watcher;
}

void Debugger::runbody(EventRecord* e) {
    e->resumed = false;
    if (e->body.empty()) return;
    const std::string body = e->body;  // the body may delete its event
    const bool oldclean = cleanup;
    const int level = mode.level;
    Confinement confinedbody(*this, e->confined);
    replaying = true;
    refreshing = 0;
    cleanup = false;
    doblock(body.c_str(), e->user);
    cleanup = oldclean;
    if (refreshing == 0) norefresh = false;
    replaying = false;
    // A go or step of the body raised the run's level: it answers for this
    // event only, so the next event (a watchpoint's too) and the stop point
    // the go named stop the run as they would without it.
    if (mode.level > level) {
        e->resumed = true;
        mode.level = level;
        platform::windowhost().setstatus(0, mode.stepping ? "Stepping" : "Running");
    }
}

void Debugger::purgeevents() {
    if (walking || events.empty()) return;
    std::erase_if(events, [](const std::unique_ptr<EventRecord>& e) { return e->removed; });
}

int Debugger::rmevent(int number, int user) {
    bool any = false;
    for (auto& e : events) {
        if (e->removed) continue;
        if (number == -1 || e->number == number) {
            e->removed = true;
            any = true;
        }
    }
    if (!any) {
        if (number == -1) {
            if (user) puterror({msgtext(msgid::NoneSet), "\n"});
        } else {
            puterror({msgtext(msgid::NotFound), "\n"});
        }
    }
    eventchange();
    purgeevents();
    return 1;
}

void Debugger::setevents(char letter, int number) {
    // A data-change event switched on watches from now: what changed while
    // it was off is no change it reports at the next step.
    auto set = [&](EventRecord& e) {
        const bool on = letter == 'a';
        if (on && !e.enabled && e.kind == 'd') {
            uint64_t bits = 0;
            if (!e.var)
                for (size_t k = 0; k < e.watched.size(); ++k)
                    e.watched[k] = s.target.mem.getbyte(e.address + uint32_t(k));
            else if (framevarvalue(e, bits))
                std::memcpy(e.watched.data(), &bits, sizeof bits);
        }
        e.enabled = on;
    };
    if (number == -1) {
        for (auto& e : events)
            if (!e->removed && e->user) set(*e);
        return;
    }
    if (EventRecord* e = findnumber(number))
        set(*e);
    else
        puterror({msgtext(msgid::NotFound), "\n"});
}

std::string Debugger::eventline(const EventRecord& e) const {
    std::string t;
    switch (e.kind) {
    case 't':
        t = " " + (e.file ? e.file->name : std::string());
        if (e.func) t += " " + e.func->name + "()";
        if (e.first == 0)
            t += ":anyline";
        else {
            t += ":" + std::to_string(e.first);
            if (e.last != e.first) t += ":" + std::to_string(e.last);
        }
        break;
    case 'l': t = " " + e.text + " (" + hex(e.address) + ")"; break;
    case 'a': t = " at absolute address: " + hex(e.address); break;
    case 's': t = " at: " + e.text + " (" + hex(e.address) + ")"; break;
    case 'd': t = e.text + " "; break;
    default:
        t = " " + e.text + (e.kind == 'W' ? " (write) " : e.kind == 'R' ? " (read) " : " (access) ");
        break;
    }
    t += "  {" + e.body + "} ";
    t += e.user ? "(user)" : "(internal)";
    t += " (count = " + std::to_string(e.count) + ", left = " + std::to_string(e.countdown) + ") ";
    t += e.enabled ? "(on)\n" : "(off)\n";
    return t;
}

void Debugger::listevents(bool watch, bool dataonly) {
    auto listed = [&](const EventRecord& e) { return !e.removed && (!dataonly || e.cls == 'D'); };
    bool any = false;
    for (auto& e : events)
        if (listed(*e)) any = true;
    if (!any) {
        puterror({msgtext(msgid::NoneSet), "\n"});
        return;
    }
    for (auto& e : events)
        if (listed(*e) && e->watch == watch) puttext({"(", std::to_string(e->number), ")   ", eventline(*e)});
}

std::string Debugger::eventoptions(const EventRecord& e) {
    std::string t;
    if (e.cls == 'D' && e.kind != 'A') t += std::string("/T:") + e.kind + " ";
    if (e.count > 1) t += "/C:" + std::to_string(e.count) + " ";
    if (e.entry) t += "/E ";
    return t;
}

std::string Debugger::eventcommand(const EventRecord& e) const {
    std::string t = e.cls == 'D' ? "d" : "";
    t += e.watch ? "watch " : "break ";
    return t + eventoptions(e) + eventlocation(e);
}

namespace {

// A line range after a function or file: ":first", ":first:last", or ":"
// for any line.
std::string linespart(const EventRecord& e) {
    if (e.first == 0) return ":";
    return ":" + std::to_string(e.first) + (e.last != e.first ? ":" + std::to_string(e.last) : std::string());
}

size_t functionsnamed(const DebugInfo& di, const std::string& name) {
    size_t n = 0;
    for (const auto& f : di.files)
        for (const auto& fn : f->funcs) n += fn->name == name;
    return n;
}

// Another file than `file` has the name at its file scope (a variable or
// a function), which its frames see before `file`'s.
bool elsewhere(const DebugInfo& di, const FileRecord& file, const std::string& name) {
    for (const auto& f : di.files) {
        if (f.get() == &file) continue;
        if (const FunctionRecord* scope = filescope(*f))
            for (const VarRecord& v : scope->vars)
                if (v.name == name) return true;
        for (const auto& fn : f->funcs)
            if (fn->name == name) return true;
    }
    return false;
}

// Variables that live in a call (locals, parameters, register variables).
bool ofacall(uint8_t cls) {
    return cls != sc::Fix && cls != sc::FixExt && cls != sc::Absolu && cls != sc::EnumMem && cls != sc::TLabel &&
           cls != sc::TGLabel;
}

}  // namespace

std::string Debugger::eventlocation(const EventRecord& e) const {
    std::string t;
    switch (e.kind) {
    case 't':
        t += e.func ? e.func->name + "()" : (e.file ? e.file->name : std::string());
        if (!e.entry) t += linespart(e);
        break;
    case 'a': t += "@" + hex(e.address); break;
    default: t += e.text; break;
    }
    if (!e.body.empty()) t += " {" + e.body + "}";
    return t;
}

bool Debugger::keptlocation(const EventRecord& e, std::string& text, std::string& why) {
    text.clear();
    why.clear();
    const DebugInfo& d = di();
    auto byprogram = [&] {
        why = e.text + ": its address comes from the program's values (a pointer or an index)";
        return false;
    };
    if (e.kind == 't') {
        if (e.func && functionsnamed(d, e.func->name) > 1) {
            // the name alone would mean the first file's function: its
            // file names it (a range by its lines, since no location names
            // a file, a function and a line at once)
            const std::string file = e.func->file ? e.func->file->name : e.file ? e.file->name : std::string();
            text = e.entry ? file + ":" + e.func->name + "()" : file + linespart(e);
            // by its file and line it is the event of the file's line: one
            // already there takes it over (its count, its body) on loading
            if (!e.entry)
                for (const auto& o : events)
                    if (o.get() != &e && !o->removed && o->user && o->kind == 't' && !o->func && !o->entry &&
                        o->file == e.file && o->first == e.first) {
                        why = "no location names " + file + "'s " + e.func->name + "() and a line, and " + text +
                              " is event " + std::to_string(o->number) + "'s";
                        return false;
                    }
        } else {
            text = eventlocation(e);
            text = text.substr(0, text.size() - (e.body.empty() ? 0 : e.body.size() + 3));
        }
    } else if (e.kind == 'a' || e.kind == 's' || !e.named) {
        if (e.placedbyprogram) return byprogram();
        text = e.kind == 'a' ? "@" + hex(e.address) : e.text;
    } else {
        const VarRecord& v = *e.named;
        const FunctionRecord* owner = v.owner;
        const bool atfilescope = owner && owner->file && filescope(*owner->file) == owner;
        // an element a call's variable indexes lives as long as that call
        if (const VarRecord* c = ofacall(v.sclass) ? &v : e.scope && ofacall(e.scope->sclass) ? e.scope : nullptr) {
            why = c->name + " is a variable of a call" + (c->owner ? " of " + c->owner->name + "()" : std::string()) +
                  ": it lives only while that call runs";
            return false;
        }
        if (e.placedbyprogram) return byprogram();
        text = e.text;
        std::string qualifier;
        if (atfilescope && (globalname(v.name) != &v || elsewhere(d, *owner->file, v.name)))
            qualifier = owner->file ? owner->file->name + ":" : std::string();
        else if (!atfilescope && owner && functionsnamed(d, owner->name) == 1)
            qualifier = owner->name + "():";
        else if (!atfilescope) {
            why = v.name + " belongs to " + (owner ? owner->name : std::string("?")) +
                  "(), a name that functions of other files have too";
            return false;
        }
        // a text that already starts with its qualifier (b.c:cnt as typed)
        // is kept as it is
        if (!qualifier.empty() && text.compare(0, qualifier.size(), qualifier) != 0) {
            const bool leading = text.compare(0, v.name.size(), v.name) == 0 &&
                                 (text.size() == v.name.size() || !isidchar(text[v.name.size()]));
            if (!leading) {
                why = e.text + " names " + v.name + ", which the text alone does not give back";
                return false;
            }
            text = qualifier + text;
        }
        // A data event watches the address its text gave when it was made
        // (a pointer or an index the program holds chose none, above):
        // where no call runs, the text must give that address again.
        if (e.cls == 'D' || (e.kind == 'd' && !e.byvalue && !e.var)) {
            const int oldcurrent = current;
            current = -1;
            ExprAt x = evalat(text.c_str(), 0);
            current = oldcurrent;
            if (x.error || !x.value || x.value->address != e.address || *skipblanks(x.end)) {
                why = e.text + ": its address comes from the program's values (a pointer or an index)";
                return false;
            }
        }
    }
    if (!e.body.empty()) text += " {" + e.body + "}";
    return true;
}

bool Debugger::keptcommand(const EventRecord& e, std::string& text, std::string& why, KeptForm form) {
    std::string where;
    if (!keptlocation(e, where, why)) return false;
    const bool session = form == KeptForm::Session;
    text = e.cls == 'D' ? "d" : "";
    text += e.watch ? "watch " : "break ";
    if (e.cls == 'D' && (session || e.kind != 'A')) text += std::string("/T:") + e.kind + " ";
    // switched off it comes back switched off
    if (!e.enabled) text += "/i ";
    if (e.entry) text += "/E ";
    // a session's line has a blank of its own before the location, after
    // the count or after the switches' blanks ("break  main.c:12",
    // "break /C:3 main.c:12")
    if (e.count > 1) text += "/C:" + std::to_string(e.count) + (session ? "" : " ");
    if (session) text += ' ';
    text += where;
    return true;
}

std::vector<std::string> Debugger::keptcommands(std::string& lost, KeptForm form) {
    std::vector<std::string> out;
    for (auto& e : events) {
        if (e->removed || !e->user) continue;
        std::string text, why;
        if (keptcommand(*e, text, why, form))
            out.push_back(text);
        else
            lost += "event " + std::to_string(e->number) + " (" + eventcommand(*e) + "): " + why + "\n";
    }
    return out;
}

void Debugger::writeevents(std::FILE* file) {
    std::string lost;
    for (const std::string& line : keptcommands(lost, KeptForm::Write)) {
        const std::string t = line + "\n";
        std::fwrite(t.data(), 1, t.size(), file);
    }
    if (!lost.empty()) puterror({"not written, as no command makes it again:\n", lost});
}

void Debugger::dropinternalevents() {
    bool any = false;
    for (auto& e : events)
        if (!e->removed && !e->user) e->removed = any = true;
    if (any) {
        eventchange();
        purgeevents();
    }
}

}  // namespace vek
