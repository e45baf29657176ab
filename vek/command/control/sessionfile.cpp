// Session and layout files.
#include "vek/command/control/sessionfile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>

#include "platform/files.h"
#include "platform/window.h"
#include "vek/command/control/control.h"
#include "vek/command/control/srcpath.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/messages.h"
#include "vek/core/support/openfiles.h"
#include "vek/core/support/output.h"

namespace vek {

namespace {

// A value that no file holds: the end of a numbered section.
constexpr const char* kMissing = "\x01";

struct WaitCursor {
    WaitCursor() { platform::windowhost().setcursor(platform::Cursor::Wait); }
    ~WaitCursor() { platform::windowhost().setcursor(platform::Cursor::Arrow); }
};

// The entries as a file, sections in the order they first appear. A value
// ending in a line feed keeps it (the monitors' empty lines).
std::string compose(const std::vector<SessionEntry>& entries) {
    std::vector<std::string> order;
    for (const SessionEntry& e : entries) {
        bool seen = false;
        for (const std::string& s : order) seen = seen || s == e.section;
        if (!seen) order.push_back(e.section);
    }
    std::string text;
    for (const std::string& section : order) {
        text += "[" + section + "]\n";
        for (const SessionEntry& e : entries)
            if (e.section == section) text += e.key + "=" + e.value + "\n";
    }
    return text;
}

// The settings file remembers the last file for the next dialog; a settings
// file that cannot be written is said, the file itself is saved.
bool remember(const SessionWindows& w, const std::string& path, int kind) {
    if (w.settings.empty()) return true;
    std::string directory, name;
    splitsessionpath(path, directory, name);
    platform::Profile settings(w.settings);
    const char* section = kind ? "Session" : "Layout";
    if (settings.write(section, "File", name) && settings.write(section, "Directory", directory)) return true;
    puterror({"Can't write ", w.settings, ": ", settings.lasterror(), " (", path, " is not remembered)\n"});
    return false;
}

// The command words that a session's numbered entries may hold: [Events]
// makes events (with their bodies, which run only when the event does),
// [Monitors] monitors. A session file is data that users pass around:
// loading one runs nothing else.
struct ReplaySection {
    const char* name;
    int user;
    const char* what;
    std::initializer_list<const char*> words;
};
const ReplaySection kReplayed[] = {
    {"Events", 1, "an event", {"b", "break", "w", "watch", "db", "dbreak", "dw", "dwatch"}},
    {"Monitors", 0, "a monitor", {"m", "monit"}},
};

// The entry as the check for host commands reads it: a memory monitor's
// size letter ("[name].l", as the popups make them) is no statement (the
// check would take "l" for the load command). What runs is the entry as
// written, confined.
std::string checkedtext(const std::string& value) {
    std::string t = value;
    for (size_t at = 0; (at = t.find("].", at)) != std::string::npos; at += 2)
        if (at + 2 < t.size() && (t[at + 2] == 'l' || t[at + 2] == 'L') &&
            !(std::isalnum(uint8_t(t[at + 3])) || t[at + 3] == '_'))
            t[at + 2] = 'b';
    return t;
}

// What loading refuses an entry for without running it: a command in it
// that reaches the host; empty when there is none.
std::string hostreach(const Debugger& d, const std::string& value) {
    const CommandEntry* host = d.hostcommand(skipblanks(checkedtext(value).c_str()));
    return host ? std::string("\"") + host->word + "\" reaches the host" : std::string();
}

// The entries of a section that loading would give back; each one that it
// would refuse, or that a line of the file cannot hold (a line break in an
// event's body), is left out and said in refused, a line each.
std::vector<std::string> givenback(const Debugger& d, std::vector<std::string> values, std::string& refused) {
    std::erase_if(values, [&](const std::string& v) {
        const size_t end = v.find_last_not_of('\n') + 1;
        std::string why = hostreach(d, v);
        if (why.empty() && v.find_first_of("\r\n") < end) why = "a line break, which no line of the file holds";
        if (!why.empty()) refused += v.substr(0, end) + ": " + why + "\n";
        return !why.empty();
    });
    return values;
}

void skipped(const std::string& path, const char* section, const std::string& key, const std::string& value,
             const std::string& why) {
    puterror({"File: ", path, " [", section, "] ", key, "=", value, ": ", why, ", skipped\n"});
}

// One numbered entry: a single command of the section's words and nothing
// after it but blanks and ';'. No command of the entry, of an event's body
// or of what that body holds may reach the host: an entry that names one
// anywhere is skipped, and the entry and every body it makes run confined,
// so that the interpreter itself refuses what a reading of the text here
// might have missed.
void replay(Debugger& d, const std::string& path, const ReplaySection& r, const std::string& key,
            const std::string& value) {
    Cursor p = skipblanks(value.c_str());
    if (const std::string why = hostreach(d, value); !why.empty()) {
        skipped(path, r.name, key, value, why);
        return;
    }
    const CommandEntry* c = d.findcmd(p);
    bool allowed = false;
    for (const char* w : r.words) allowed = allowed || (c && std::strcmp(c->word, w) == 0);
    if (!allowed) {
        skipped(path, r.name, key, value, std::string("not ") + r.what);
        return;
    }
    Confinement confined(d, true);
    Cursor rest = d.dispatchcmd(p, r.user);
    if (!rest) return;
    while (*rest == ' ' || *rest == '\t' || *rest == ';') ++rest;
    if (*rest) skipped(path, r.name, key, value, "\"" + std::string(rest) + "\" after " + r.what);
}

// The lines of a numbered section that the replay, which reads the keys
// 1, 2, ... up to the first missing one (missing), did not reach: each is
// said with its line number and skipped.
void unreplayed(const platform::Profile& file, const std::string& path, const char* section, int missing) {
    std::map<std::string, size_t> replayed;   // key -> its line
    for (const platform::Profile::SectionLine& l : file.sectionlines(section)) {
        std::string why = "not a numbered entry (n=command)";
        if (l.entry && !l.key.empty() && l.key.find_first_not_of("0123456789") == std::string::npos &&
            l.key[0] != '0') {
            const bool inrange = l.key.size() < 10 && std::stoi(l.key) < missing;
            auto [at, first] = inrange ? replayed.emplace(l.key, l.number) : std::pair(replayed.end(), false);
            if (first) continue;
            why = inrange ? "entry " + l.key + " is on line " + std::to_string(at->second)
                          : "entry " + std::to_string(missing) + " is missing";
        }
        puterror({"File: ", path, " [", section, "] line ", std::to_string(l.number), ": ", l.text, ": ", why,
                  ", skipped\n"});
    }
}

// A session names its program as the load command was given it, from the
// folder vek ran in, mostly the session file's own: a relative name that
// does not open from here is looked for beside the session file.
std::string besidesession(const std::string& session, const std::string& program) {
    std::string directory, name;
    splitsessionpath(session, directory, name);
    if (directory.empty() || isabsolute(program)) return program;
    if (std::FILE* f = platform::openregular(program)) {
        std::fclose(f);
        return program;
    }
    const std::string beside = platform::joinpath(directory, program);
    std::FILE* f = platform::openregular(beside);
    if (!f) return program;
    std::fclose(f);
    return beside;
}

void numbered(std::vector<SessionEntry>& out, const char* section, const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) out.push_back({section, std::to_string(i + 1), values[i]});
}

}  // namespace

void splitsessionpath(const std::string& path, std::string& directory, std::string& name) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, cut);
    name = path.substr(cut + 1);
}

std::vector<std::string> sessionevents(Debugger& d, std::string& lost) {
    // In number order, so that a fresh debugger numbers them alike; the
    // data breakpoints with their access kinds. Internal events are not
    // kept; each as its text means it from anywhere (a fresh vek, no call).
    return d.keptcommands(lost, Debugger::KeptForm::Session);
}

std::vector<std::string> sessionmonitors(const Debugger& d) {
    std::vector<std::string> out;
    for (const MonitorRecord& m : d.monitors) out.push_back(monitcommand(m) + "\n");
    return out;
}

bool savesession(Debugger& d, const std::string& path, int kind, const SessionWindows& w) {
    WaitCursor wait;
    std::vector<SessionEntry> entries;
    if (kind) {
        if (!d.s.prog.path.empty()) {
            entries.push_back({"Load", "File", d.s.prog.path});
            // the file's name is what a session keeps of the load
            if (!d.loadoptions.empty())
                puterror({"Session File: ", path, ": [Load] File=", d.s.prog.path, ": not kept: load's ", d.loadoptions,
                          "(loading the session loads the file whole, at its own entry point)\n"});
        }
        if (!d.srcpath.text.empty()) entries.push_back({"Options", "Path", d.srcpath.text});
        const std::string ext = w.extenpath ? w.extenpath() : std::string();
        if (!ext.empty()) entries.push_back({"Options", "ExtenPath", ext});
    }
    if (w.save) w.save(entries, kind);
    if (kind) {
        std::string lost, refused;
        numbered(entries, "Events", givenback(d, sessionevents(d, lost), refused));
        if (!lost.empty()) puterror({"Session File: ", path, ": not kept, as no command makes it again:\n", lost});
        numbered(entries, "Monitors", givenback(d, sessionmonitors(d), refused));
        // loading would skip them: said now, when the events are still there
        if (!refused.empty())
            puterror({"Session File: ", path, ": not kept, as loading the session would not make it:\n", refused});
    }
    // whole or not at all: a failed write leaves the old file as it was, a
    // link at the name is replaced (never what it names), and what is not a
    // regular file is never removed
    // a file that the output, the journal or a channel writes (or one being
    // read) is not replaced under them
    std::string why = heldreason(path);
    if (!why.empty() || !platform::writefile(path, compose(entries), &why)) {
        puterror({"Can't Write ", kind ? "Session" : "Layout", " File: ", path, ": ", why, "\n"});
        return false;
    }
    if (kind) firesessioncbs(path.c_str(), 0);
    return remember(w, path, kind);
}

bool loadsession(Debugger& d, const std::string& path, int kind, const SessionWindows& w) {
    platform::Profile file(path);
    file.keep();
    if (file.read("Windows", "Vek", "").empty()) {
        puterror({"File: ", path, " Not a Session file\n"});
        return false;
    }
    WaitCursor wait;
    struct Held {
        const void* owner;
        ~Held() { releasefile(owner); }
    } held{&file};
    holdpath(&file, path, FileUse::Reading);
    // the events and monitors are the program's: made in no other
    bool loaded = true;
    if (kind) {
        std::string program = file.read("Load", "File", "");
        if (!program.empty() && !(d.keepprogram && !d.s.prog.path.empty())) {
            // The frames go only when a program replaces them.
            d.clearframes();
            loaded = d.loadcommand(besidesession(path, program), nullptr, false);
            if (!loaded)
                puterror({"File: ", path, " [Load] File=", program,
                          ": not loaded, so the session's events and monitors are not made\n"});
        }
        const std::string srcpath = file.read("Options", "Path", "");
        if (srcpath.find('"') != std::string::npos)
            skipped(path, "Options", "Path", srcpath, std::string(msgtext(msgid::Syntax)) + ": a path holds no '\"'");
        else if (!srcpath.empty()) {
            // the sources' path: no command file is looked for along it
            Confinement confined(d, true);
            d.dispatchcmd(("path \"" + srcpath + "\"").c_str(), 0);
        }
    }
    if (kind && loaded) {
        // the data views refreshed once for all the session's monitors
        // (each monit asks for it), not once per monitor over all of them
        RefreshHold hold(d);
        for (const ReplaySection& r : kReplayed) {
            int n = 1;
            for (;; ++n) {
                const std::string key = std::to_string(n);
                const std::string line = file.read(r.name, key, kMissing);
                if (line == kMissing || d.quitting) break;
                replay(d, path, r, key, line);
            }
            if (!d.quitting) unreplayed(file, path, r.name, n);
        }
    }
    // The windows last: a monitor made opens the Monitors window, which
    // stays as the file says.
    if (w.load) w.load(file, kind);
    if (kind) firesessioncbs(path.c_str(), 1);
    return true;
}

SessionWindows headlesswindows(const std::string& settings) {
    SessionWindows w;
    w.settings = settings;
    w.save = [settings](std::vector<SessionEntry>& out, int) {
        platform::Profile s(settings);
        std::string vek = "YES";
        for (const char* side : {"Left", "Top", "Right", "Bottom"}) {
            const std::string v = s.read("VekWindow", side, "0");
            vek += "," + std::to_string(uint32_t(std::strtoul(v.c_str(), nullptr, 10)));
        }
        out.push_back({"Options", "Tile", "CASCADE"});
        out.push_back({"Windows", "Vek", vek});
        for (const char* name : {"Source", "Disassembly", "Command", "Stack", "Monitors", "Registers"})
            out.push_back({"Windows", name, "NO"});
    };
    return w;
}

void usesessionfiles(Debugger& d, SessionWindows w) {
    d.sessionio = [&d, w](const std::string& name, int kind, bool load) {
        if (load)
            loadsession(d, name, kind, w);
        else
            savesession(d, name, kind, w);
    };
}

}  // namespace vek
