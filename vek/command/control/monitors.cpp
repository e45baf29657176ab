// Monitors, the data refresh, zero and the reload that keeps the user's
// events and monitors as texts and makes them again on the new build.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "vek/command/control/control.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/output.h"

namespace vek {

namespace {

// Where a record with the smallest free number goes.
size_t freeslot(const std::vector<MonitorRecord>& list, int32_t& number) {
    number = 1;
    size_t i = 0;
    while (i < list.size() && list[i].number == number) ++i, ++number;
    return i;
}


// Output and errors of the reload's re-creations go nowhere.
struct Silence {
    OutputState& o = outstate();
    bool cmdfile = o.cmdfile, on = o.value.on;
    size_t pos = o.value.pos;
    uint32_t errors = o.errors;
    Silence() {
        o.cmdfile = true;
        o.value.on = true;
    }
    ~Silence() {
        o.value.pos = pos;
        o.value.text[pos] = 0;
        o.value.on = on;
        o.cmdfile = cmdfile;
        o.errors = errors;
    }
};

// A monitor's format as its record keeps it: the string and character
// formats in capitals, as the Monitors window chooses them.
char monitorformat(char letter) {
    return letter == 's' || letter == 'c' ? char(std::toupper(uint8_t(letter))) : letter;
}

}  // namespace

void Debugger::addmonit(const std::string& text, char letter) {
    letter = monitorformat(letter);
    // either way the Monitors window shows it (opened when closed)
    auto show = [this] {
        if (windowcmd) windowcmd("monitors", "");
    };
    for (MonitorRecord& m : monitors)
        if (m.text == text) {
            m.format = letter;
            show();
            return;
        }
    MonitorRecord m;
    const size_t at = freeslot(monitors, m.number);
    m.format = letter;
    m.text = text;
    monitors.insert(monitors.begin() + long(at), std::move(m));
    show();
}

void Debugger::addmemmonit(const std::string& name, uint32_t address, int id) {
    MonitorRecord m;
    m.size = id == 927 ? 'b' : id == 928 ? 'w' : 'l';
    m.text = "[" + name + "]." + m.size;
    // as addmonit: one monitor of a text, and the Monitors window shows it
    // (opened when closed), so that the popup's choice is seen
    if (std::none_of(monitors.begin(), monitors.end(), [&](const MonitorRecord& r) { return r.text == m.text; })) {
        const size_t at = freeslot(monitors, m.number);
        m.format = 'x';
        m.address = address;
        monitors.insert(monitors.begin() + long(at), std::move(m));
    }
    if (windowcmd) windowcmd("monitors", "");
    refreshdata();
}

namespace {

// A monitor's expression up to the end of its statement or the ',' that
// ends it in a list (none inside brackets), trailing blanks dropped.
void keptexpression(MonitorAt& m) {
    Cursor e = m.start;
    for (int depth = 0; *e && *e != ';' && *e != '}' && !(depth == 0 && *e == ','); ++e)
        depth += (*e == '(' || *e == '[') - (*e == ')' || *e == ']');
    m.end = e;
    while (e > m.start && uint8_t(e[-1]) <= ' ') --e;
    m.text.assign(m.start, size_t(e - m.start));
}

// Whether the name an evaluation stopped at (the last one of the text it
// read) is a variable of the program, of any function or file.
bool namesvariable(const DebugInfo& di, const std::string& read) {
    auto isname = [](char c) { return std::isalnum(uint8_t(c)) || c == '_'; };
    size_t begin = read.size();
    while (begin > 0 && isname(read[begin - 1])) --begin;
    const std::string name = read.substr(begin);
    if (name.empty()) return false;
    for (const auto& f : di.files)
        for (const auto& fn : f->funcs)
            for (const VarRecord& v : fn->vars)
                if (v.name == name) return true;
    return false;
}

}  // namespace

MonitorAt monitorat(Cursor text, bool kept) {
    MonitorAt m = monitorat(text);
    // the evaluation ended at the name it could not find: the monitor is
    // the whole expression
    if (kept && !m.size && m.expr.error && !m.text.empty()) keptexpression(m);
    return m;
}

MonitorAt monitorat(Cursor text) {
    MonitorAt m;
    Cursor p = skipblanks(text);
    if (*p == '[') {
        const char* close = std::strchr(p, ']');
        const char size = close && close[1] == '.' ? char(std::tolower(uint8_t(close[2]))) : 0;
        if (close && close > p + 1 && (size == 'b' || size == 'w' || size == 'l') &&
            !(std::isalnum(uint8_t(close[3])) || close[3] == '_')) {
            m.name.assign(p + 1, size_t(close - p - 1));
            m.size = size;
            m.start = p;
            m.end = close + 3;
            m.text.assign(p, size_t(m.end - p));
            return m;
        }
    }
    m.expr = evalat(p, 0);
    m.text = m.expr.text;
    m.start = m.expr.start;
    m.end = m.expr.end;
    return m;
}

namespace {

// The address a memory monitor's name stands for: a program symbol of that
// name (the symbol popup's), else the name as an expression: a label (the
// label popup's), a symbol, a static or external variable.
std::optional<uint32_t> memaddress(Debugger& d, const std::string& name, int& error) {
    if (std::optional<uint32_t> at = d.s.symbolport.findsym(name)) return at;
    Cursor q = name.c_str();
    error = 0;
    ExprPtr x(xexpr(q, error, 1));
    if (!error && (!x || *skipblanks(q))) error = msgid::Syntax;
    if (error) return std::nullopt;
    if (x->kind == term::Symbol) {
        std::optional<uint32_t> at = d.s.symbolport.findsym(x->text.empty() ? name : x->text);
        if (!at) error = msgid::NoAddress;
        return at;
    }
    if (x->kind == sc::TLabel || x->kind == sc::TGLabel || x->kind == sc::Fix || x->kind == sc::FixExt)
        return x->address;
    error = msgid::NoAddress;
    return std::nullopt;
}

}  // namespace

bool Debugger::monitor(const MonitorAt& m, char letter, bool silent, bool kept) {
    auto fail = [&](int error) {
        if (!silent) puterror({msgtext(error), ": ", m.text, "\n"});
        return false;
    };
    if (!m.size) {
        // A register variable has no address, and is still a monitor.
        if (!m.expr.monitorable() && !(kept && m.expr.value && m.expr.error != msgid::Syntax))
            return fail(m.expr.error);
        addmonit(m.text, letter);
        return true;
    }
    bool there = false;
    for (const MonitorRecord& r : monitors) there = there || r.text == m.text;
    if (!there) {
        int error = 0;
        const std::optional<uint32_t> at = memaddress(*this, m.name, error);
        if (!at) return fail(error);
        addmemmonit(m.name, *at, m.size == 'b' ? 927 : m.size == 'w' ? 928 : 929);
    }
    // a format given for it (one chosen in the Monitors window, saved in a
    // session) stays with it
    if (letter && letter != ' ')
        for (MonitorRecord& r : monitors)
            if (r.text == m.text) r.format = monitorformat(letter);
    if (windowcmd) windowcmd("monitors", "");
    return true;
}

void Debugger::rmmonit(int number) {
    if (number == -1) {
        monitors.clear();
        return;
    }
    auto it = std::find_if(monitors.begin(), monitors.end(),
                           [&](const MonitorRecord& m) { return m.number == number; });
    if (it == monitors.end()) {
        puterror({msgtext(msgid::MonNotFound), "\n"});
        return;
    }
    monitors.erase(it);
}

bool Debugger::rmmonittext(const std::string& text) {
    for (const MonitorRecord& m : monitors)
        if (m.text == text) {
            rmmonit(m.number);
            return true;
        }
    return false;
}

std::string monitcommand(const MonitorRecord& m) {
    return m.format && m.format != ' ' ? std::string("monit /") + char(std::tolower(uint8_t(m.format))) + " " + m.text
                                       : "monit " + m.text;
}

void Debugger::writemonits(std::FILE* file) {
    for (const MonitorRecord& m : monitors) {
        std::string t = monitcommand(m) + "\n";
        std::fwrite(t.data(), 1, t.size(), file);
    }
}

void Debugger::refreshdata() {
    if (refreshheld > 0) {
        refreshdue = true;
        return;
    }
    refreshdue = false;
    if (monitorview) monitorview();
    fireupdatecbs(4);
}

RefreshHold::RefreshHold(Debugger& d) : d_(d) { ++d_.refreshheld; }

RefreshHold::~RefreshHold() {
    if (--d_.refreshheld == 0 && d_.refreshdue) d_.refreshdata();
}

// ---- zero

void Debugger::zero(bool events_, bool monitors_, bool reset) {
    mode.tracelines = mode.traceinsns = false;
    for (LineRecord* r : di().lines) r->hits = 0;
    for (auto& [f, st] : stats) st.total = 0;
    if (monitors_) rmmonit(-1);
    if (events_) rmevent(-1, 0);
    if (reset) simreset = true;
    if (s.entrychosen) s.target.regs.setpc(s.prog.entry);
    if (simreset) {
        simreset = false;
        s.target.regs.resetregs(s.target.mem);
    }
    clearframes();
    positionatpc();
    resetsteps();
    fireresetcbs();
}

// ---- the reload

void Debugger::saveevents() {
    keptevents.clear();
    for (auto& e : events) {
        if (e->removed || !e->user) continue;
        KeptEvent k;
        k.cls = e->cls;
        k.enabled = e->enabled;
        k.watch = e->watch;
        k.confined = e->confined;
        k.count = e->count;
        if (e->cls == 'D') k.access = e->kind;
        k.entry = e->entry;
        // as a session keeps it: the text that makes it again where no
        // call runs (an event that none makes is not kept)
        std::string why;
        if (!keptlocation(*e, k.text, why)) continue;
        k.text += ";";
        keptevents.push_back(std::move(k));
    }
}

void Debugger::savemonits() {
    keptmonitors.clear();
    for (const MonitorRecord& m : monitors) keptmonitors.push_back({m.active, m.format, m.text});
}

void Debugger::restoreevents() {
    const bool oldmute = mute;
    mute = true;
    Silence silence;
    for (const KeptEvent& k : keptevents) {
        const uint32_t count = k.count & 0xFFFF;
        Cursor p = k.text.c_str();
        Confinement confined(*this, k.confined);
        if (k.cls == 'D') {
            ExprAt x = evalat(p, 1);
            if (!x.value || x.error) continue;
            newdatabkpt(x.end, *x.value, count, k.access, k.watch, k.enabled);
            continue;
        }
        LocationSpec loc;
        Cursor after = parseloc(this->loc, p, loc);
        if (!loc.given || loc.refused) continue;
        const size_t before = events.size();
        if (iscodeloc(loc) && !di().lines.empty()) {
            locerror = 0;
            newlineevents(after, loc, count, 1, !k.entry, k.watch, k.enabled);
        } else if (loc.isaddress) {
            newaddrevent(after, loc.address, count, 1, k.watch, k.enabled);
        } else {
            exprevent(p, count, 1, k.watch, k.enabled, true);
        }
        if (events.size() > before) {
            EventRecord* made = findnumber(lastevent);
            if (made) made->enabled = k.enabled;
        }
    }
    mute = oldmute;
}

void Debugger::restoremonits() {
    {
    Silence silence;
    for (const KeptMonitor& k : keptmonitors) {
        // as a session keeps it, a monitor that cannot be evaluated yet (a
        // local of a function not entered) stays; one of a name the new
        // build lacks goes
        MonitorAt m = monitorat(k.text.c_str(), true);
        monitor(m, k.format, true, m.expr.error && namesvariable(di(), m.expr.text));
    }
    }
    refreshdata();
}

void Debugger::animate() {
    if (flags.running || mode.level > 0) return;
    mode.animate = true;
    docmd("step", 1);
    mode.animate = false;
}

bool Debugger::reload(const std::string& path) {
    if (flags.running || mode.level > 0 || path.empty()) return false;
    saveevents();
    savemonits();
    const std::string line = "load " + path;
    docmd(line.c_str(), 0);
    const bool ok = !di().empty() || !s.prog.segments.empty();
    restoreevents();
    restoremonits();
    return ok;
}

}  // namespace vek
