// Stand-ins for the operating-system services the command-line programs use:
// text files whose lines end in LF or CR LF, the kind of a path, a directory
// search with wildcards in the last component, path joining, environment
// variables. '\' and '/' both separate path components in what is read;
// '/' joins.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class PathKind { None, File, Directory, Other };
PathKind pathkind(const std::string& path);
// Whether anything is named path: a symbolic link counts, whether or not
// what it names exists.
bool nameinuse(const std::string& path);
// Whether path is a symbolic link (what it names need not exist).
bool issymlink(const std::string& path);

// Reads a text file line by line. A line end is LF, CR LF, or the end of the
// file; the line end is not part of the line.
class TextReader {
public:
    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    bool open(const std::string& path);
    bool isopen() const { return fp_ != nullptr; }
    void close();
    // Reads the next line without its line end; false at the end of the file.
    bool getline(std::string& line);
    bool geterror() const;

private:
    std::FILE* fp_ = nullptr;
};

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> readfile(const std::string& path);

// Opens path for reading (binary) only when it is a regular file, links
// followed: a FIFO would hold the reader until some writer came, a device
// such as /dev/zero never ends, so they are refused at once, as are
// directories and sockets. Nothing when refused or not opened; why (when
// given) is then "not a regular file" for a refusal, else empty (errno
// says why the open failed).
std::FILE* openregular(const std::string& path, std::string* why = nullptr);
// The whole of a regular file, opened as openregular opens it.
std::optional<std::string> readregular(const std::string& path, std::string* why = nullptr);

// Replaces a file with text, whole or not at all (an OutputFile that
// replaces a symbolic link at the name); false when it cannot be created or
// written in full, why (when given) then says why.
bool writefile(const std::string& path, const std::string& text, std::string* why = nullptr);

// Names in the directory of pattern whose last component matches the
// wildcard pattern ('*', '?'), files and directories alike, never "." and
// "..", sorted by name. The names carry no directory part.
std::vector<std::string> findfiles(const std::string& pattern);

// The path with every '\' turned into '/', for opening.
std::string hostpath(const std::string& path);
// The path from the root with "." and ".." taken out (a relative path is
// taken from the current directory); the path itself when the current
// directory cannot be found.
std::string fullpath(const std::string& path);
// dir + '/' + name (no separator doubled; an empty dir gives name).
std::string joinpath(const std::string& dir, const std::string& name);

std::optional<std::string> envvar(const char* name);

}  // namespace platform
