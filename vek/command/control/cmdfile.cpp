// Command files (*.in): running them line by line, writing the state that
// commands can rebuild, and reading source lines for listings.
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/output.h"
#include "vek/command/control/control.h"
#include "vek/command/control/srcpath.h"
#include "vek/core/support/openfiles.h"
#include "vek/core/support/output.h"

namespace vek {

namespace {

constexpr int MaxNested = 64;

std::string native(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// A regular file for reading, by its name, else in the directories of the
// path. A directory would read as nothing, a FIFO hold the reader until a
// writer came, a device never end: why then says "not a regular file"
// (when the name was found as such and nothing better was).
std::FILE* openalong(const std::string& path, const std::string& name, std::string* found = nullptr,
                     std::string* why = nullptr) {
    std::string at = native(name);
    std::string refused;
    std::FILE* f = platform::openregular(at, &refused);
    for (const std::string& dir : pathdirs(path)) {
        if (f) break;
        at = native(dir + "/" + name);
        std::string also;
        f = platform::openregular(at, &also);
        if (refused.empty()) refused = also;
    }
    if (f && found) *found = at;
    if (why) *why = f ? std::string() : refused;
    return f;
}

}  // namespace

bool cmdfilereadable(const std::string& path, const std::string& name) {
    std::FILE* f = openalong(path, name);
    if (f) std::fclose(f);
    return f != nullptr;
}

bool readwholeline(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += char(c);
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

int Debugger::runcmdfile(const char* path) {
    if (!path) return 1;
    if (cmdfiles >= MaxNested) {
        puterror({path, ": more than 64 nested command files\n"});
        return 0;
    }
    // where the user means it: the current folder, then the user's paths
    // (not those a session file set)
    std::string found, why;
    std::FILE* f = openalong(srcpath.user, path, &found, &why);
    if (!f) {
        puterror({path, ": ", msgtext(msgid::Redirect), why.empty() ? "" : ": ", why, "\n"});
        return 0;
    }
    // A file that output, the journal or a channel writes would grow as it
    // is read, and one already being read would run itself again and again.
    if (const std::string held = heldreason(found); !held.empty()) {
        std::fclose(f);
        puterror({path, ": ", msgtext(msgid::Redirect), ": ", held, "\n"});
        return 0;
    }
    holdfile(f, f, FileUse::Reading);
    ++cmdfiles;
    const NestedCmdFile nested;
    const bool outer = outstate().cmdfile;
    // A stop asked for in the windows while a line runs (Escape, Stop, a
    // close of the main window) may be taken by the line itself (a pause, a
    // loop, a run): it ends the file all the same. The file starts without
    // one the line that runs it took, and hands on its own to that line.
    const bool stopbefore = breakline;
    breakline = false;
    std::string line;
    for (unsigned number = 1; !quitting && readwholeline(f, line); ++number) {
        outstate().cmdfile = true;
        if (!quiet) writeout(line + "\n");
        // a command line ends at a NUL: what follows it would be lost
        // without a word, so the line is not run at all
        if (line.find('\0') != std::string::npos)
            puterror({path, ":", std::to_string(number), ": a NUL byte in the line; the line is not run\n"});
        else
            docmd(line.c_str(), 1);
        // the windows work between the lines; a stop asked for there (Escape,
        // Stop, a close of the main window) ends the file, as an interrupt does
        if (breakline && !flags.running) break;
        if (pumpstop() && !flags.running) break;
        if (platform::interrupted() && !flags.running) break;
    }
    breakline = breakline || stopbefore;
    const bool failed = std::ferror(f) != 0;
    releasefile(f);
    std::fclose(f);
    --cmdfiles;
    endstoppable();
    outstate().cmdfile = outer;
    if (failed) {
        puterror({path, ": ", msgtext(msgid::Read), "\n"});
        return 0;
    }
    return 1;
}

int Debugger::runendfile(const char* path) {
    const bool quit = quitting;
    quitting = false;
    const int ran = runcmdfile(path);
    quitting = quitting || quit;
    return ran;
}

void Debugger::writecmds(const char* letters, const char* path) {
    bool events_ = false, monitors = false, functions = false;
    for (const char* p = letters; *p; ++p) {
        if (*p == ' ' || *p == '\t') continue;
        if (*p == 'b')
            events_ = true;
        else if (*p == 'm')
            monitors = true;
        else if (*p == 'f')
            functions = true;
        else {
            puterror({msgtext(msgid::Argument), p, "\n"});
            return;
        }
    }
    // a file that the output, the journal or a channel writes (or one being
    // read) is not replaced under them
    if (const std::string held = heldreason(native(path)); !held.empty()) {
        puterror({msgtext(msgid::Create), " ", path, ": ", held, "\n"});
        return;
    }
    // whole or not at all, as sessions are written
    platform::OutputFile out;
    if (!out.open(native(path), platform::OutputFile::Links::Replace)) {
        puterror({msgtext(msgid::Create), " ", path, ": ", out.why(), "\n"});
        return;
    }
    if (!events_ && !monitors && !functions) events_ = monitors = functions = true;
    if (events_) writeevents(out.fp());
    if (monitors) writemonits(out.fp());
    if (!out.commit()) puterror({"Can't write ", path, "\n"});
}

const char* Debugger::readsrcline(const char* name, uint32_t n) {
    SrcReader& r = src;
    if (!name) {
        if (r.file) std::fclose(r.file);
        r = SrcReader{};
        return nullptr;
    }
    if (r.name != name || (n != 0 && n < r.line)) {
        if (r.file) std::fclose(r.file);
        r.file = nullptr;
        r.name = name;
        r.line = 1;
        r.failed = false;
        r.file = openalong(sourcesearchpath(srcpath.text, di()), name);
        if (!r.file) {
            r.failed = true;
            r.text = std::string(msgtext(msgid::NoFile)) + ": " + name;
            return r.text.c_str();
        }
    }
    if (!r.file) return nullptr;
    int c = 0;
    if (n != 0)
        while (r.line < n && (c = std::fgetc(r.file)) != EOF)
            if (c == '\n') ++r.line;
    r.text.clear();
    bool any = false;
    while ((c = std::fgetc(r.file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c == '\t') {
            do r.text += ' ';
            while (r.text.size() % 4);
        } else if (c != '\r') {
            r.text += char(c);
        }
    }
    if (std::ferror(r.file)) puterror({msgtext(msgid::Read), "\n"});
    if (!any) {
        std::fclose(r.file);
        r.file = nullptr;
        r.name.clear();
        return nullptr;
    }
    ++r.line;
    return r.text.c_str();
}

}  // namespace vek
