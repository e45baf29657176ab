// Profile files: lookup and in-place editing of "[section]" / "key=value"
// lines, with an atomic replacement of the file on every write.
#include "platform/profile.h"
#include "platform/output.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string_view trimblanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool sameword(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// One raw line (with its line ending) and what it says.
struct Line {
    std::string raw;
    enum Kind { Other, Section, Entry } kind = Other;
    std::string_view name;   // section or key name (into raw)
    std::string_view value;  // entry value (into raw)
};

// A raw line without its line end and the blanks round it.
std::string_view linetext(std::string_view raw) {
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.remove_suffix(1);
    return trimblanks(raw);
}

// Reads the file as raw lines; false when it exists but cannot be read.
bool readlines(const std::string& path, std::vector<Line>& lines, std::string& error) {
    // no file reads as an empty one
    if (pathkind(path) == PathKind::None) return true;
    // a FIFO or a device is no settings file: reading it might never end
    std::string why;
    std::optional<std::string> read = readregular(path, &why);
    if (!read) {
        error = "cannot read " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    const std::string& text = *read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        Line line;
        line.raw = text.substr(start, end - start);
        lines.push_back(std::move(line));
        start = end;
    }
    for (Line& line : lines) {
        std::string_view s = linetext(line.raw);
        if (s.empty() || s.front() == ';') continue;
        if (s.front() == '[') {
            size_t close = s.find(']');
            if (close == std::string_view::npos) continue;
            line.kind = Line::Section;
            line.name = trimblanks(s.substr(1, close - 1));
            continue;
        }
        size_t eq = s.find('=');
        if (eq == std::string_view::npos) continue;
        line.kind = Line::Entry;
        line.name = trimblanks(s.substr(0, eq));
        line.value = trimblanks(s.substr(eq + 1));
    }
    return true;
}

// Index of the first entry for key in a section named section, or -1; also
// the index after which a new entry of that section goes (-1: no section).
void findentry(const std::vector<Line>& lines, std::string_view section, std::string_view key, long& entry,
               long& after) {
    entry = after = -1;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Line::Section) {
            inside = sameword(line.name, section);
            if (inside && after < 0) after = static_cast<long>(i);
            continue;
        }
        if (!inside) continue;
        if (line.kind == Line::Entry) {
            if (sameword(line.name, key)) {
                entry = static_cast<long>(i);
                return;
            }
        }
    }
    // the end of the first matching section's entries
    if (after < 0) return;
    for (size_t i = static_cast<size_t>(after) + 1; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section) break;
        if (lines[i].kind == Line::Entry) after = static_cast<long>(i);
    }
}

bool makedirs(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !makedirs(dir.substr(0, slash))) return false;
    return ::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string cleanvalue(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}

// Why a section or key of that name would not read back as written ("" when
// it would): a line break starts a line of its own, ']' ends a section's
// name, '=' ends a key, a key's first ';' or '[' makes a comment or a
// section of its line, and the blanks round a name are not part of it.
std::string unreadablename(std::string_view section, std::string_view key) {
    auto blanksround = [](std::string_view s) { return !s.empty() && trimblanks(s).size() != s.size(); };
    auto linebreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    if (linebreak(section) || section.find(']') != std::string_view::npos || blanksround(section))
        return "the section name \"" + cleanvalue(section) + "\" holds a line break, a ']' or blanks round it";
    if (linebreak(key) || key.find('=') != std::string_view::npos || blanksround(key) ||
        (!key.empty() && (key.front() == ';' || key.front() == '[')))
        return "the key \"" + cleanvalue(key) +
               "\" holds a line break, a '=' or blanks round it, or begins with ';' or '['";
    return {};
}

}  // namespace

std::string configpath(std::string_view name) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/vek/" + std::string(name);
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/vek/" + std::string(name);
    return std::string(name);
}

void splitpath(std::string_view path, std::string& directory, std::string& name) {
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string_view::npos) {
        directory.clear();
        name = std::string(path);
        return;
    }
    directory = std::string(path.substr(0, cut + 1));
    name = std::string(path.substr(cut + 1));
}

namespace {

std::string keptname(std::string_view section, std::string_view key) {
    std::string k;
    k.reserve(section.size() + key.size() + 1);
    for (char c : section) k += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    k += '\n';
    for (char c : key) k += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return k;
}

}  // namespace

void Profile::keep() {
    auto kept = std::make_shared<std::unordered_map<std::string, std::string>>();
    std::vector<Line> lines;
    std::string error;
    if (readlines(path_, lines, error)) {
        std::string_view section;
        bool insection = false;
        for (const Line& line : lines) {
            if (line.kind == Line::Section) {
                section = line.name;
                insection = true;
            } else if (line.kind == Line::Entry && insection) {
                // the first match wins, as for a read of the file
                kept->emplace(keptname(section, line.name), std::string(line.value));
            }
        }
    }
    kept_ = std::move(kept);
}

std::string Profile::read(std::string_view section, std::string_view key, std::string_view fallback) const {
    if (kept_) {
        auto it = kept_->find(keptname(section, key));
        return it == kept_->end() ? std::string(fallback) : it->second;
    }
    std::vector<Line> lines;
    std::string error;
    if (!readlines(path_, lines, error)) return std::string(fallback);
    long entry, after;
    findentry(lines, section, key, entry, after);
    if (entry < 0) return std::string(fallback);
    return std::string(lines[static_cast<size_t>(entry)].value);
}

std::vector<Profile::SectionLine> Profile::sectionlines(std::string_view section) const {
    std::vector<SectionLine> out;
    std::vector<Line> lines;
    std::string error;
    if (!readlines(path_, lines, error)) return out;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Line::Section) {
            inside = sameword(line.name, section);
            continue;
        }
        const std::string_view text = linetext(line.raw);
        if (!inside || text.empty() || text.front() == ';') continue;
        SectionLine l;
        l.number = i + 1;
        l.text = std::string(text);
        l.entry = line.kind == Line::Entry;
        l.key = std::string(line.name);
        l.value = std::string(line.value);
        out.push_back(std::move(l));
    }
    return out;
}

bool Profile::write(std::string_view section, std::string_view key, std::string_view value) {
    kept_.reset();
    std::vector<Line> lines;
    error_ = unreadablename(section, key);
    if (!error_.empty()) return false;
    if (!readlines(path_, lines, error_)) return false;
    // new lines take the file's own line ending
    const char* eol = !lines.empty() && lines[0].raw.size() >= 2 &&
                              lines[0].raw.compare(lines[0].raw.size() - 2, 2, "\r\n") == 0
                          ? "\r\n"
                          : "\n";
    std::string entrytext = std::string(key) + "=" + cleanvalue(value) + eol;
    long entry, after;
    findentry(lines, section, key, entry, after);
    if (entry >= 0) {
        lines[static_cast<size_t>(entry)].raw = entrytext;
    } else if (after >= 0) {
        Line added;
        added.raw = entrytext;
        lines.insert(lines.begin() + after + 1, added);
    } else {
        if (!lines.empty() && lines.back().raw.back() != '\n') lines.back().raw += eol;
        Line header, added;
        header.raw = "[" + std::string(section) + "]" + eol;
        added.raw = entrytext;
        lines.push_back(header);
        lines.push_back(added);
    }
    std::string text;
    for (const Line& line : lines) text += line.raw;

    std::string directory, name;
    splitpath(path_, directory, name);
    if (!makedirs(directory.empty() ? std::string() : directory.substr(0, directory.size() - 1))) {
        error_ = "cannot make directory " + directory + ": " + std::strerror(errno);
        return false;
    }
    // whole or not at all, a link at the name replaced, a FIFO refused
    OutputFile out;
    bool ok = out.open(path_, OutputFile::Links::Replace) &&
              std::fwrite(text.data(), 1, text.size(), out.fp()) == text.size() && out.commit();
    if (!ok) error_ = out.why().empty() ? std::strerror(EIO) : out.why();
    return ok;
}

}  // namespace platform
