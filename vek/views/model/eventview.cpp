// Events browser lines and event editor commands (see eventview.h).
#include "vek/views/model/eventview.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "vek/command/control/control.h"
#include "vek/views/model/listtext.h"

namespace vek::views {

static std::string hexaddress(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
}

// The line reads: state mark, "(number)", W or B, the place, the body in braces, the counts, then
// "(on) " or "(off)", both five characters wide.
std::string eventbrowserline(const EventRecord& e) {
    std::string s;
    s.push_back(e.enabled ? mk::Active : mk::Suspended);
    s += "(" + std::to_string(e.number) + ") ";
    s += e.watch ? " W " : " B ";
    if (e.cls == 'D') {
        s += " " + e.text;
        // Data events show their text and access kind: 'W' write, 'R' read, anything else access.
        s += e.kind == 'W' ? " (write) " : e.kind == 'R' ? " (read) " : " (access) ";
    } else if (e.kind == 't') {
        s += " ";
        s += e.file ? e.file->name : std::string();
        if (e.func) s += " " + e.func->name + "()";
        // A first line of 0 means any line; a range shows both ends, e.g. first 10 and last 12
        // give ":10:12", and equal ends give ":10" only.
        if (e.first) {
            s += ":" + std::to_string(e.first);
            if (e.last != e.first) s += ":" + std::to_string(e.last);
        } else {
            s += ":anyline";
        }
    } else if (e.kind == 's') {
        s += "at: " + e.text + " (" + hexaddress(e.address) + ")";
    } else if (e.kind == 'a') {
        s += "at Absolute address: " + hexaddress(e.address);
    } else {
        // Any other kind shows only its text.
        s += e.text + " ";
    }
    s += "  {" + e.body + "} ";
    s += "(user)";
    s += " (count = " + std::to_string(e.count) + ", left = " + std::to_string(e.countdown) + ") ";
    s += e.enabled ? "(on) " : "(off)";
    s += "\n";
    return s;
}

// Only user events not marked removed, in list order.
std::vector<const EventRecord*> userevents(const Debugger& d) {
    std::vector<const EventRecord*> list;
    for (auto& e : d.events)
        if (e->user && !e->removed) list.push_back(e.get());
    return list;
}

std::string eventbrowsertext(const Debugger& d) {
    std::string t;
    for (auto* e : userevents(d)) t += eventbrowserline(*e);
    return t;
}

std::string eventlistfile(const std::string& text) {
    std::string out = "\n\tEvents\n\n";
    size_t from = 0;
    // Each line goes through plaintext and gets a newline, including a last line that had none;
    // empty text leaves just the heading.
    while (from < text.size()) {
        size_t lf = text.find('\n', from);
        if (lf == std::string::npos) lf = text.size();
        out += plaintext(std::string_view(text).substr(from, lf - from)) + "\n";
        from = lf + 1;
    }
    return out;
}

std::string onoffcommand(const EventRecord& e) {
    // The command flips the state: an enabled event gets /s, a suspended one /a.
    return (e.enabled ? "break /s " : "break /a ") + std::to_string(e.number);
}
std::string deletecommand(const EventRecord& e) { return "del /e " + std::to_string(e.number); }

// A number as the command language reads it: decimal, or 0x / trailing h hex.
static bool isnumbertext(const std::string& t) {
    uint32_t v;
    // Empty text is rejected before isnumber is asked.
    return !t.empty() && isnumber(t.c_str(), t.size(), v);
}

// The checks run in a fixed order and the first failing one puts its message in out and returns
// false; a file of "*.*" counts as no file, and on success out holds the command.
bool buildcodeevent(const CodeEventFields& f, bool (*issymbol)(const std::string&, void*), void* ctx,
                    std::string& out) {
    auto fail = [&](const char* m) {
        out = m;
        return false;
    };
    bool fn = !f.function.empty(), file = !f.file.empty() && f.file != "*.*", addr = !f.address.empty();
    bool start = !f.start.empty(), end = !f.end.empty();
    if (!fn && !file && !addr) return fail(codeeventerror::kNothing);
    if (addr && (file || fn)) return fail(codeeventerror::kAddressAndPlace);
    if (addr && (start || end)) return fail(codeeventerror::kAddressAndLines);
    if (end && !start) return fail(codeeventerror::kEndWithoutStart);
    if (start && !file && !fn) return fail(codeeventerror::kStartWithoutPlace);
    std::string c = f.watch ? "watch" : "break";
    if (!f.count.empty()) c += " /C:" + f.count;
    c += " ";
    if (addr) {
        // A number is written after "@"; a name the issymbol callback accepts follows an extra
        // space; with no callback only numbers pass.
        if (isnumbertext(f.address))
            c += "@" + f.address;
        else if (issymbol && issymbol(f.address, ctx))
            c += " " + f.address;
        else
            return fail(codeeventerror::kBadAddress);
    } else {
        // A function wins over a file when both are given, e.g. break on "main" with start 10 and
        // end 12 and action a gives "break main():10:12 {a}".
        c += fn ? f.function + "()" : f.file;
        c += ":";
        if (start) c += f.start;
        if (end) c += ":" + f.end;
    }
    c += " {" + f.action + "}";
    // The length limit is checked after the action is appended, so a long action alone can fail
    // it.
    if (c.size() > MaxEventCommand) return fail("Command too long");
    out = c;
    return true;
}

// No field is checked; e.g. watch, 'W', count "3", variable x, action y give "dwatch /T:W /C:3 x
// {y}".
std::string builddataevent(bool watch, char kind, const std::string& count, const std::string& variable,
                           const std::string& action) {
    std::string c = watch ? "dwatch " : "dbreak ";
    c += std::string("/T:") + kind + " ";
    if (!count.empty()) c += "/C:" + count;
    c += " " + variable + " {" + action + "}";
    return c;
}

// Success is judged by d.lastevent turning nonzero after run, so it is reset to 0 first; a failing
// replacement leaves the old event as it was and returns false.
bool replaceevent(Debugger& d, int number, const std::string& command, bool suspended, const char* suspendword,
                  const std::function<void(const std::string&, int)>& run) {
    // The old event leaves the list while the new command runs (so that one
    // on the same place is not refused as set already) and comes back as it
    // was (number, state, counts, body) when the new command fails.
    std::unique_ptr<EventRecord> old;
    if (!d.walking) {
        auto at = std::find_if(d.events.begin(), d.events.end(),
                               [&](const auto& e) { return !e->removed && e->number == number; });
        if (at != d.events.end()) {
            old = std::move(*at);
            d.events.erase(at);
            d.eventchange();
        }
    }
    // (while the events are walked none leaves the list: it is marked
    // removed, and made again from its own command when the new one fails)
    std::string again;
    bool enabled = true;
    // Only when no old record was taken out: the marked event's command and enabled state are
    // saved before it is removed, so it can be rebuilt.
    if (EventRecord* marked = old ? nullptr : d.findnumber(number)) {
        again = d.eventcommand(*marked);
        enabled = marked->enabled;
        d.rmevent(number, 0);
    }
    d.lastevent = 0;
    run(command, 1);
    if (d.lastevent != 0) {
        // The new event is suspended through a second command on its fresh number.
        if (suspended) run(std::string(suspendword) + " /s " + std::to_string(d.lastevent), 0);
        return true;
    }
    if (old) {
        // Reinserted before the first higher number, keeping the list in number order.
        auto at = std::find_if(d.events.begin(), d.events.end(),
                               [&](const auto& e) { return e->number > old->number; });
        d.events.insert(at, std::move(old));
        d.eventchange();
    } else if (!again.empty()) {
        // The rebuilt event gets a new number, so it takes back the old number and state, and the
        // list is sorted by number again.
        run(again, 1);
        if (EventRecord* e = d.lastevent ? d.findnumber(d.lastevent) : nullptr) {
            e->number = uint16_t(number);
            e->enabled = enabled;
            std::stable_sort(d.events.begin(), d.events.end(),
                             [](const auto& a, const auto& b) { return a->number < b->number; });
            d.eventchange();
        }
    }
    return false;
}

}  // namespace vek::views
