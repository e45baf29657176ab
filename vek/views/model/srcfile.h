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
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vek/command/control/srcpath.h"

namespace vek {
struct DebugInfo;
struct FileRecord;
struct VarRecord;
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
// One table per kind of word serves both the colouring and the explanation
// a right click on the word shows.
SourceKind sourcekind(const DebugInfo* di, std::string_view name);
struct KeywordRow {
    int id;             // help context id
    const char* word;
    const char* text;   // what the keyword is
};
const KeywordRow* ckeyword(std::string_view word);
bool ppdirective(std::string_view word);      // with its '#'
struct LibRow {
    const char* name;
    const char* ret;    // the return type, ending in a blank or '*' ("" for none)
    const char* args;   // "int i, char *s"
    const char* text;   // what the function does
};
struct LibFunc {
    int id;             // help context id
    const LibRow* row;
};
const LibFunc* clibfunc(std::string_view word);
struct DirectiveRow {
    const char* name;
    const char* text;   // what the directive does ("" for some)
};
const DirectiveRow* asmdirective(std::string_view word);   // case-insensitive
bool asmmnemonic(std::string_view word);      // case-insensitive

// Names a file's colouring looks up.
struct ColorNames {
    std::unordered_set<std::string> defines;
    std::unordered_set<std::string> typedefs;
};
// The typedef names of every file's outermost scope, and the #define names
// of the named file.
ColorNames colornames(const DebugInfo& di, std::string_view file = {});

// The definition text of a #define name of the file, null when none.
const std::string* filedefine(const FileRecord& file, std::string_view word);
// The typedef of that name in the file's outermost scope, else in the
// outermost scope of any file; null when none.
const VarRecord* filetypedef(const DebugInfo& di, const FileRecord* file, std::string_view word);

// ---- colouring
std::string colorc(std::string_view file, const ColorNames& names);
std::string colorasm(std::string_view file);
std::string colortext(std::string_view file, SourceKind kind, const ColorNames& names);

// ---- explanations of a word under the mouse: the caption and the text
// (with colour escapes) of a box.
struct Explanation {
    std::string caption, text;   // no caption: the word is taken, nothing shown
    bool library = false;        // a library function: its help on a second button
};
// A C keyword, a C library function, else a #define or typedef name of the
// file (a typedef also of any other file); none when the word is neither.
std::optional<Explanation> explainc(const DebugInfo* di, std::string_view file, std::string_view word);
// An assembler mnemonic (taken, nothing shown) or directive.
std::optional<Explanation> explainasm(std::string_view word);
// A library function's argument text in colour: "(" each parameter's type
// in colour 5, its name in the text colour ")".
std::string libargs(std::string_view args);

}  // namespace vek::views
