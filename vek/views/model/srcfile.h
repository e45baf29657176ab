// Source files: the kind of a file, the path editor's list, and colouring a
// file into a `SourceText` (the file's bytes with list-text colour escapes
// around keywords, library calls, #define and typedef names, directives and
// comments).
//
// Colouring is one pass over the file; the names it looks up sit in hash sets
// built once per colouring, so its cost follows the file's length only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vek/command/control/srcpath.h"

namespace vek {
struct DebugInfo;
struct FileRecord;
}

namespace vek::views {

enum class SourceKind : uint16_t { C = 1, Asm = 2, Other = 4 };

// ---- the path editor (the path itself, finding and reading files:
// vek/command/control/srcpath.h)
// The path editor's list: adding a directory at a position (a text already
// listed only beeps, one that is no directory is refused), and the path the
// list makes.
enum class PathAdd { Added, Known, NotDirectory };
PathAdd addpathdir(std::vector<std::string>& list, const std::string& text, size_t at);
std::string joinpath(const std::vector<std::string>& list);

// ---- kinds and keyword tables
SourceKind sourcekind(const DebugInfo* di, std::string_view name);
int ckeyword(std::string_view word);          // help id, 0 when none
bool ppdirective(std::string_view word);      // with its '#'
struct LibFunc {
    int id;
    const char* name;
};
const LibFunc* clibfunc(std::string_view word);
bool asmdirective(std::string_view word);     // case-insensitive
bool asmmnemonic(std::string_view word);      // case-insensitive

// Names a file's colouring looks up.
struct ColorNames {
    std::unordered_set<std::string> defines;
    std::unordered_set<std::string> typedefs;
};
// The typedef names of every file's outermost scope, and the #define names
// of the named file.
ColorNames colornames(const DebugInfo& di, std::string_view file = {});

// ---- colouring
std::string colorc(std::string_view file, const ColorNames& names);
std::string colorasm(std::string_view file);
std::string colortext(std::string_view file, SourceKind kind, const ColorNames& names);

}  // namespace vek::views
