// The source search path ('|'-separated directories), finding a source file
// along it, and one line of a source file as text: what the `path` command
// keeps, what the source windows open and what traces and extensions print.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

struct DebugInfo;

// The path after `path text`: "|dir" appends, "dir|" puts in front, anything
// else replaces.
std::string combinepath(const std::string& old, std::string_view text);
// The one source search path of a run: the `path` command, -p, sessions,
// the extensions' exports, the path editor and the settings file read and
// set this one, and every change is announced.
//
// The sources are looked for along text. What a session file set (its
// path, or a `path` its events' bodies run) reaches the sources only: user
// is the path as the user set it (the settings file, -p, a typed `path`,
// the path editor, the extensions), along which the command files the user
// names are looked for after the current folder, and which the settings
// file keeps.
struct SourcePath {
    std::string text;
    std::string user;
    // After each change (the windows: source windows with no text try to
    // find their file again).
    std::function<void()> changed;
    // Both paths by f; the user's not when a session file asked.
    void change(const std::function<std::string(const std::string&)>& f, bool bysession = false) {
        if (!bysession) user = f(user);
        text = f(text);
        if (changed) changed();
    }
    // `setpath`: "|dir" appends, "dir|" puts in front, anything else replaces.
    void set(std::string_view t, bool bysession = false) {
        change([t](const std::string& old) { return combinepath(old, t); }, bysession);
    }
    void replace(const std::string& t) {
        change([&t](const std::string&) { return t; });
    }
};
// The directories of a path; empty elements are skipped.
std::vector<std::string> pathdirs(std::string_view path);
// Whether a name is absolute: a leading '/' or '\', or ':' as its second character.
bool isabsolute(std::string_view name);
// The file found for a name along the path, or "" when none opens: each
// directory joined with the name, then the name itself (relative names from
// "."), then, for a name with directories, its last component along the path.
std::string findsource(std::string_view path, std::string_view name);
// The search path followed by the loaded program's directory, where the
// debug records' names were compiled.
std::string sourcesearchpath(const std::string& path, const DebugInfo& di);
// Whether the text names an existing directory.
bool isdirectory(const std::string& text);
// Reads a whole file; false when it cannot be read.
bool readfile(const std::string& path, std::string& out);

// `GetSrcLine`'s reader: one cached file, and one "Can't open " report per
// name until the path changes (traces ask per line; they must never stop to
// ask a question).
struct SrcLineCache {
    std::string name, text;
    bool loaded = false;
    std::set<std::string> reported;   // names reported missing on this path
    std::string reportedpath;
};
// name ':' line, and with flag " | " and the line; with the flag clear only
// the line's text (or name:line when the line is missing). At most 511 bytes.
std::string srcline(SrcLineCache& cache, const std::string& path, const std::string& name, uint32_t line,
                    bool flag);

}  // namespace vek
