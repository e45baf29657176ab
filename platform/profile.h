// Profile files: the "[section]" and "key=value" settings files the debugger
// keeps its options, colours, fonts, window rectangles and key bindings in.
//
// The one idea: the file is a list of raw lines that is only ever edited in
// place. A read looks up one key; a write replaces the first matching line
// or adds one, keeps every other line byte for byte (comments, blank lines,
// CR LF endings, sections of other programs) and replaces the whole file
// atomically, so a crash never leaves half a file behind.
//
// Names are not case sensitive ("[Options]" and "[OPTIONS]" are one
// section); the first match wins; blanks round names and values are
// trimmed; a missing file or key gives the default. A value cannot hold a
// line break: CR and LF are written as blanks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// $XDG_CONFIG_HOME/vek/<name>, else $HOME/.config/vek/<name>, else <name>.
std::string configpath(std::string_view name);

class Profile {
public:
    explicit Profile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // The value of key in section, or fallback when either is missing.
    std::string read(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Stores the value (a line break in it as a blank). Returns false, with
    // the reason in lasterror(), when the file (or its directory) cannot be
    // written, or when the section or the key could not be read back by its
    // name (a line break, ']' in a section, '=' in a key, ...); the file is
    // then unchanged.
    bool write(std::string_view section, std::string_view key, std::string_view value);

    const std::string& lasterror() const { return error_; }

    // Every line of the sections of that name in file order, blank lines
    // and comments left out: its line number (from 1), the line without
    // its line end and blanks round it, and for an entry its key and value.
    struct SectionLine {
        size_t number = 0;
        std::string text;
        bool entry = false;
        std::string key, value;
    };
    std::vector<SectionLine> sectionlines(std::string_view section) const;

    // Reads the file once: the reads that follow answer from what was read
    // until the next write. A file read key after key (a session with
    // thousands of numbered entries) is then read once, not once a key.
    void keep();

private:
    std::string path_;
    std::string error_;
    // section and key, both lower-cased, joined by a line feed -> value
    std::shared_ptr<const std::unordered_map<std::string, std::string>> kept_;
};

// Splits a path at its last '/' or '\': directory (with the separator) and
// name.
void splitpath(std::string_view path, std::string& directory, std::string& name);

}  // namespace platform
