// The source search path, finding a file along it, and one line of a source
// file as text.
#include "vek/command/control/srcpath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/files.h"
#include "vek/core/debuginfo/debuginfo.h"
#include "vek/core/support/output.h"

namespace vek {

// ---- path -------------------------------------------------------------

std::string combinepath(const std::string& old, std::string_view text) {
    // Text starting with '|' adds its directories after the old path and text ending with '|' adds
    // them before it; any other text replaces it. For example, old "a|b" with "|c" gives "a|b|c",
    // and with "c|" gives "c|a|b".
    if (!text.empty() && text.front() == '|') return old + std::string(text);
    if (!text.empty() && text.back() == '|') return std::string(text) + old;
    return std::string(text);
}

std::vector<std::string> pathdirs(std::string_view path) {
    std::vector<std::string> dirs;
    size_t from = 0;
    // The loop also runs once when from equals the size, so the piece after the last '|' is taken.
    // Empty pieces are dropped, so "a||b|" gives {"a", "b"}.
    while (from <= path.size()) {
        size_t bar = path.find('|', from);
        if (bar == std::string_view::npos) bar = path.size();
        if (bar > from) dirs.emplace_back(path.substr(from, bar - from));
        from = bar + 1;
    }
    return dirs;
}

bool isabsolute(std::string_view name) {
    // A name counts as absolute if it starts with either slash, or if a ':' is its second
    // character, as in a drive letter.
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

static std::string slashes(std::string_view name) {
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

static bool isfile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isdirectory(const std::string& text) {
    struct stat st;
    return !text.empty() && ::stat(slashes(text).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static std::string joindir(std::string dir, std::string_view name) {
    dir = slashes(dir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Trailing slashes are trimmed first, but a lone "/" is kept. So "src//" with "x\\y.c" gives
    // "src/x/y.c".
    return dir + "/" + slashes(name);
}

static std::string alongpath(std::string_view path, std::string_view name) {
    // Directories are tried in path order, and the first one holding a regular file of that name
    // wins.
    for (auto& d : pathdirs(path)) {
        std::string p = joindir(d, name);
        if (isfile(p)) return p;
    }
    return {};
}

std::string findsource(std::string_view path, std::string_view name) {
    if (name.empty()) return {};
    std::string p = alongpath(path, name);
    if (!p.empty()) return p;
    // After the path, the name is tried as given. A relative name is tried from the current
    // directory.
    p = isabsolute(name) ? slashes(name) : "./" + slashes(name);
    if (isfile(p)) return p;
    // The name's last component, after a '/', '\' or ':', is tried along the path and then in the
    // current directory. This step is skipped when nothing follows the cut.
    size_t cut = name.find_last_of("/\\:");
    if (cut != std::string_view::npos && cut + 1 < name.size()) {
        std::string_view last = name.substr(cut + 1);
        p = alongpath(path, last);
        if (!p.empty()) return p;
        if (isfile("./" + std::string(last))) return "./" + std::string(last);
    }
    return {};
}

std::string sourcesearchpath(const std::string& path, const DebugInfo& di) {
    if (di.programdir.empty()) return path;
    // The program's directory is searched after every directory of the path.
    return path.empty() ? di.programdir : path + "|" + di.programdir;
}

bool readfile(const std::string& path, std::string& out) {
    // a FIFO or a device named as a source would hold or fill the reader
    std::optional<std::string> text = platform::readregular(path);
    if (!text) return false;
    out = std::move(*text);
    return true;
}

// ---- trace lines ------------------------------------------------------

std::string srcline(SrcLineCache& cache, const std::string& path, const std::string& name, uint32_t line,
                    bool flag) {
    // A new path clears the set of reported names, so a missing file is said again. Clearing the
    // name forces a retry below.
    if (cache.reportedpath != path) {
        cache.reported.clear();
        cache.reportedpath = path;
        if (!cache.loaded) cache.name.clear();   // try missing files again
    }
    if (name != cache.name) {
        cache.name = name;
        cache.text.clear();
        cache.loaded = false;
        std::string found = findsource(path, name);
        if (!found.empty() && readfile(found, cache.text)) {
            cache.loaded = true;
        } else if (cache.reported.insert(name).second) {
            puterror({"Can't open ", name, "\n"});
        }
    }
    std::string head = name + ":" + std::to_string(line);
    std::string result = head;
    if (!cache.loaded) return result;
    // With flag set the result is "name:line | " followed by the text; without it, only the line's
    // text is returned.
    if (flag)
        result += " | ";
    else
        result.clear();
    const std::string& t = cache.text;
    size_t pos = 0;
    for (uint32_t k = 1; k < line; ++k) {
        pos = t.find('\n', pos);
        if (pos == std::string::npos) return flag ? head : head;
        ++pos;
    }
    if (line == 0 || pos >= t.size()) return head;
    size_t start = result.size();
    for (; pos < t.size() && t[pos] != '\n' && result.size() < 511; ++pos) {
        char c = t[pos];
        if (c == '\r') continue;
        if (c == '\t') {
            size_t col = result.size() - start;
            // A tab pads to the next multiple of 8, counted from the start of the line's text. For
            // example, column 3 gets 5 spaces. The padding still respects the 511-character cap.
            size_t to = (col / 8 + 1) * 8;
            result.append(std::min(to - col, 511 - result.size()), ' ');
        } else {
            result.push_back(c);
        }
    }
    return result;
}

}  // namespace vek
