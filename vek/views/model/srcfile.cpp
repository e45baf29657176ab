// Source files: path editor list, kinds, keyword tables, colouring.
#include "vek/views/model/srcfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "toollib/isa/isa.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/debuginfo/texts.h"

namespace vek::views {

// ---- the path editor's list --------------------------------------

PathAdd addpathdir(std::vector<std::string>& list, const std::string& text, size_t at) {
    // A text already in the list returns Known before the directory test runs, so a duplicate is
    // never inserted and the directory test is made only for new texts.
    if (std::find(list.begin(), list.end(), text) != list.end()) return PathAdd::Known;
    if (!isdirectory(text)) return PathAdd::NotDirectory;
    // The position is clamped to the list size, so any `at` past the end appends: with three
    // entries and `at` 10, the text goes in at index 3.
    list.insert(list.begin() + long(std::min(at, list.size())), text);
    return PathAdd::Added;
}

// Joins the entries with '|' between them, with none before the first or after the last: {"a",
// "b"} gives "a|b", and an empty list gives an empty string. The separator is chosen by whether
// `p` is still empty, so a leading empty entry adds nothing: {"", "b"} gives "b".
std::string joinpath(const std::vector<std::string>& list) {
    std::string p;
    for (auto& d : list) p += (p.empty() ? "" : "|") + d;
    return p;
}


// ---- tables -----------------------------------------------------------

namespace {
// C keywords: help context id, word, what the word's explanation says.
constexpr KeywordRow ckeywords[] = {
    {14, "auto", "Automatic Storage Class"},
    {8, "break", "Leave the Innermost Loop or Switch"},
    {3, "case", "Label of a Switch Case"},
    {18, "char", "Character Type"},
    {28, "const", "Read-only Type Qualifier"},
    {9, "continue", "Next Iteration of the Innermost Loop"},
    {4, "default", "Label of the Default Switch Case"},
    {6, "do", "Loop Tested after its Body"},
    {23, "double", "Double Precision Floating Type"},
    {1, "else", "Alternative of an If Statement"},
    {26, "enum", "Enumeration Type"},
    {12, "extern", "External Storage Class"},
    {22, "float", "Single Precision Floating Type"},
    {7, "for", "Loop with Initialization, Test and Step"},
    {10, "goto", "Jump to a Label"},
    {1, "if", "Conditional Statement"},
    {20, "int", "Integer Type"},
    {21, "long", "Long Integer Type"},
    {15, "register", "Register Storage Class"},
    {11, "return", "Return from a Function"},
    {19, "short", "Short Integer Type"},
    {29, "signed", "Signed Integer Type"},
    {31, "sizeof", "Size of an Object or a Type"},
    {13, "static", "Static Storage Class"},
    {24, "struct", "Structure Type"},
    {2, "switch", "Multiway Branch"},
    {16, "typedef", "Type Definition"},
    {25, "union", "Union Type"},
    {30, "unsigned", "Unsigned Integer Type"},
    {17, "void", "Empty Type"},
    {32, "volatile", "Volatile Type Qualifier"},
    {5, "while", "Loop Tested before its Body"},
};
// Each entry includes the '#', because colorc looks up the whole word from '#' onward. The match
// is exact and case sensitive, so "# define" (with a space) yields the word "#" and stays plain.
constexpr const char* ppdirectives[] = {"#define", "#elif",    "#else",  "#endif", "#if",   "#ifdef",
                                        "#ifndef", "#include", "#line", "#pragma", "#undef"};
// C library functions (help context ids run from 2 in this order): name,
// return type, arguments, what the function does.
constexpr LibRow libfuncs[] = {
    {"_asm", "", "<string constant>", "Generate Inline Assembly Code"},
    {"abort", "void ", "void", "Abort the Program"},
    {"abs", "int ", "int i", "Find Absolute Value"},
    {"acos", "double ", "double x", "Arc Cosine"},
    {"asin", "double ", "double x", "Arc Sine"},
    {"atan", "double ", "double x", "Arc Tangent"},
    {"atan2", "double ", "double y, double x", "Arc Tangent of y/x"},
    {"atof", "double ", "const char *s", "Convert a String to a Double"},
    {"atoi", "int ", "const char *s", "Convert a String to an Int"},
    {"atol", "long ", "const char *s", "Convert a String to a Long"},
    {"calloc", "void *", "size_t n, size_t size", "Allocate Cleared Memory"},
    {"ceil", "double ", "double x", "Round Up to an Integer"},
    {"cos", "double ", "double x", "Cosine"},
    {"cosh", "double ", "double x", "Hyperbolic Cosine"},
    {"div", "div_t ", "int num, int den", "Quotient and Remainder"},
    {"exit", "void ", "int status", "End the Program"},
    {"exp", "double ", "double x", "Exponential"},
    {"fabs", "double ", "double x", "Absolute Value of a Double"},
    {"floor", "double ", "double x", "Round Down to an Integer"},
    {"fmod", "double ", "double x, double y", "Floating Point Remainder"},
    {"free", "void ", "void *p", "Release Allocated Memory"},
    {"frexp", "double ", "double x, int *exp", "Split into Fraction and Exponent"},
    {"getchar", "int ", "void", "Read a Character"},
    {"gets", "char *", "char *s", "Read a Line"},
    {"isalnum", "int ", "int c", "Test for a Letter or a Digit"},
    {"isalpha", "int ", "int c", "Test for a Letter"},
    {"iscntrl", "int ", "int c", "Test for a Control Character"},
    {"isdigit", "int ", "int c", "Test for a Decimal Digit"},
    {"isgraph", "int ", "int c", "Test for a Printing Character other than Space"},
    {"islower", "int ", "int c", "Test for a Lower Case Letter"},
    {"isprint", "int ", "int c", "Test for a Printing Character"},
    {"ispunct", "int ", "int c", "Test for a Punctuation Character"},
    {"isspace", "int ", "int c", "Test for White Space"},
    {"isupper", "int ", "int c", "Test for an Upper Case Letter"},
    {"isxdigit", "int ", "int c", "Test for a Hexadecimal Digit"},
    {"labs", "long ", "long l", "Find Absolute Value of a Long"},
    {"ldexp", "double ", "double x, int exp", "Multiply by a Power of Two"},
    {"ldiv", "ldiv_t ", "long num, long den", "Quotient and Remainder of Longs"},
    {"log", "double ", "double x", "Natural Logarithm"},
    {"log10", "double ", "double x", "Decimal Logarithm"},
    {"longjmp", "void ", "jmp_buf env, int val", "Return to a Saved Context"},
    {"malloc", "void *", "size_t size", "Allocate Memory"},
    {"max", "", "a, b", "Larger of Two Values"},
    {"memchr", "void *", "const void *s, int c, size_t n", "Find a Byte in Memory"},
    {"memcmp", "int ", "const void *s1, const void *s2, size_t n", "Compare Memory"},
    {"memcpy", "void *", "void *dst, const void *src, size_t n", "Copy Memory"},
    {"memmove", "void *", "void *dst, const void *src, size_t n", "Copy Overlapping Memory"},
    {"memset", "void *", "void *s, int c, size_t n", "Fill Memory"},
    {"min", "", "a, b", "Smaller of Two Values"},
    {"modf", "double ", "double x, double *ip", "Split into Integer and Fraction"},
    {"pow", "double ", "double x, double y", "Raise to a Power"},
    {"printf", "int ", "const char *format, ...", "Formatted Output"},
    {"putchar", "int ", "int c", "Write a Character"},
    {"puts", "int ", "const char *s", "Write a Line"},
    {"rand", "int ", "void", "Pseudo-Random Number"},
    {"realloc", "void *", "void *p, size_t size", "Change the Size of Allocated Memory"},
    {"sbreak", "void *", "int size", "Extend the Heap"},
    {"scanf", "int ", "const char *format, ...", "Formatted Input"},
    {"setjmp", "int ", "jmp_buf env", "Save the Context"},
    {"sin", "double ", "double x", "Sine"},
    {"sinh", "double ", "double x", "Hyperbolic Sine"},
    {"sprintf", "int ", "char *s, const char *format, ...", "Formatted Output to a String"},
    {"sqrt", "double ", "double x", "Square Root"},
    {"srand", "void ", "unsigned int start", "Start the Pseudo-Random Numbers Anew"},
    {"sscanf", "int ", "const char *s, const char *format, ...", "Formatted Input from a String"},
    {"strcat", "char *", "char *dst, const char *src", "Append a String"},
    {"strchr", "char *", "const char *s, int c", "Find a Character in a String"},
    {"strcmp", "int ", "const char *s1, const char *s2", "Compare Strings"},
    {"strcpy", "char *", "char *dst, const char *src", "Copy a String"},
    {"strcspn", "size_t ", "const char *s, const char *set", "Length of a Prefix without Characters of a Set"},
    {"strlen", "size_t ", "const char *s", "Length of a String"},
    {"strncat", "char *", "char *dst, const char *src, size_t n", "Append Part of a String"},
    {"strncmp", "int ", "const char *s1, const char *s2, size_t n", "Compare Parts of Strings"},
    {"strncpy", "char *", "char *dst, const char *src, size_t n", "Copy Part of a String"},
    {"strpbrk", "char *", "const char *s, const char *set", "Find a Character of a Set"},
    {"strrchr", "char *", "const char *s, int c", "Find the Last of a Character"},
    {"strspn", "size_t ", "const char *s, const char *set", "Length of a Prefix of Characters of a Set"},
    {"strstr", "char *", "const char *s, const char *sub", "Find a String in a String"},
    {"strtod", "double ", "const char *s, char **end", "Convert a String to a Double"},
    {"strtol", "long ", "const char *s, char **end, int base", "Convert a String to a Long"},
    {"strtoul", "unsigned long ", "const char *s, char **end, int base", "Convert a String to an Unsigned Long"},
    {"tan", "double ", "double x", "Tangent"},
    {"tanh", "double ", "double x", "Hyperbolic Tangent"},
    {"tolower", "int ", "int c", "Convert to Lower Case"},
    {"toupper", "int ", "int c", "Convert to Upper Case"},
    {"va_arg", "", "va_list ap, type", "Next Variable Argument"},
    {"va_end", "void ", "va_list ap", "End the Variable Arguments"},
    {"va_start", "void ", "va_list ap, last", "Start the Variable Arguments"},
};
// Pins the library table at 88 rows, so adding or dropping a row fails the build. Tables() numbers
// the rows from 2 in this order, so the ids run from 2 to 89.
static_assert(std::size(libfuncs) == 88);
// Assembler directives in ascending order: name, what the directive does.
constexpr DirectiveRow asmdirectives[] = {
    {"abs", "Absolute Section"},
    {"align", "Align next instruction"},
    {"base", "Default Base of Numbers"},
    {"bsct", "Switch to the Zero Page Section"},
    {"bss", "Switch to the Uninitialized Data Section"},
    {"clist", "List the Lines of False Conditions"},
    {"dc", "Define Constants"},
    {"dc.b", "Define Byte Constants"},
    {"dc.l", "Define Long Constants"},
    {"dc.w", "Define Word Constants"},
    {"dcb", "Define a Block of Constants"},
    {"dcb.b", "Define a Block of Byte Constants"},
    {"dcb.l", "Define a Block of Long Constants"},
    {"dcb.w", "Define a Block of Word Constants"},
    {"dlist", "List the Debug Directives"},
    {"ds.b", "Reserve Bytes"},
    {"ds.l", "Reserve Longs"},
    {"ds.w", "Reserve Words"},
    {"else", "Start the Alternative of a Condition"},
    {"elsec", "Start the Alternative of a Condition"},
    {"end", "End of the Source"},
    {"endc", "End of a Condition"},
    {"endif", "End of a Condition"},
    {"endm", "End of a Macro Definition"},
    {"equ", "Give permanent value to a symbol"},
    {"even", "Align to an Even Address"},
    {"fail", "Report an Error"},
    {"fcb", ""},
    {"fcc", ""},
    {"fdb", ""},
    {"hilo", ""},
    {"if", "Assemble when the Expression is not Zero"},
    {"ifc", "Assemble when the Strings are Equal"},
    {"ifeq", "Assemble when the Expression is Zero"},
    {"ifge", "Assemble when the Expression is not Negative"},
    {"ifgt", "Assemble when the Expression is Positive"},
    {"ifle", "Assemble when the Expression is not Positive"},
    {"iflt", "Assemble when the Expression is Negative"},
    {"ifnc", "Assemble when the Strings Differ"},
    {"ifne", "Assemble when the Expression is not Zero"},
    {"include", "Assemble Another Source File"},
    {"list", "Turn the Listing On"},
    {"macro", "Start a Macro Definition"},
    {"mexit", "Leave a Macro Expansion"},
    {"mlist", "List Macro Expansions"},
    {"nol", ""},
    {"nolist", "Turn the Listing Off"},
    {"nopage", "No Page Breaks in the Listing"},
    {"offset", "Start an Offset Section"},
    {"org", "Set the Location Counter"},
    {"page", "Start a New Listing Page"},
    {"plen", "Length of a Listing Page"},
    {"rmb", ""},
    {"section", "Define a new section"},
    {"set", "Give a changeable value to a symbol"},
    {"spc", "Blank Lines in the Listing"},
    {"switch", "Switch to Another Section"},
    {"tabs", "Tab Stops of the Listing"},
    {"title", "Title of the Listing"},
    {"ttl", ""},
    {"xdef", "Declare a variable"},
    {"xref", "Declare an External Symbol"},
    {"xrefb", "Declare an External Symbol in the Zero Page"},
    {"xref.b", "Declare an External Symbol in the Zero Page"},
    {"xref.l", "Declare an External Symbol Reached by a Long Address"},
    {"xref.w", "Declare an External Symbol Reached by a Word Address"},
    {"zpage", "Switch to the Zero Page Section"},
};
// asmdirective looks up a lower-cased copy of the word, so only lower-case names in this table can
// ever match.
static_assert(std::size(asmdirectives) == 67);

// Casts each byte to unsigned char before calling tolower, because a negative char value is not a
// valid argument to it. Works on a copy; the input view is left as is.
std::string lower(std::string_view w) {
    std::string s(w);
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The string_view keys point into the constexpr tables' string literals, which live for the whole
// program. The mnemonics hold their own strings, because they are lower-cased and trimmed copies
// and no literal holds that text.
struct Tables {
    std::unordered_map<std::string_view, const KeywordRow*> keywords;
    std::unordered_map<std::string_view, LibFunc> lib;
    std::unordered_map<std::string_view, const DirectiveRow*> directives;
    std::unordered_set<std::string> mnemonics;   // lower case
    Tables() {
        for (auto& k : ckeywords) keywords.emplace(k.word, &k);
        // Library help ids follow the table order from 2: "_asm" gets 2, "abort" 3, and so on.
        int id = 2;
        for (auto& f : libfuncs) lib.emplace(f.name, LibFunc{id++, &f});
        for (auto& d : asmdirectives) directives.emplace(d.name, &d);
        for (auto& in : isa::insns()) {
            // Each instruction offers up to three spellings. A null pointer or an empty string is
            // skipped, so an instruction may add one, two or three entries.
            for (const char* n : {in.name, in.also, in.dis})
                if (n && *n) {
                    std::string s = lower(n);
                    // A trailing dot is dropped from any name longer than one character, so "add."
                    // is stored as "add"; a lone "." is kept.
                    if (s.size() > 1 && s.back() == '.') s.pop_back();
                    mnemonics.insert(s);
                }
        }
    }
};
// A function-local static, built on the first call and then shared by every lookup. C++ makes its
// initialisation run once, even when threads race to the first call.
const Tables& tables() {
    static const Tables t;
    return t;
}
}  // namespace

// The match is exact and case sensitive: "if" is found, "IF" returns null.
const KeywordRow* ckeyword(std::string_view word) {
    auto& k = tables().keywords;
    auto it = k.find(word);
    return it == k.end() ? nullptr : it->second;
}
// A linear scan over the eleven directives with an exact, case-sensitive comparison.
bool ppdirective(std::string_view word) {
    for (auto* d : ppdirectives)
        if (word == d) return true;
    return false;
}
// Returns a pointer into the map's value. The map is never changed after Tables() builds it, so
// the pointer stays valid.
const LibFunc* clibfunc(std::string_view word) {
    auto& l = tables().lib;
    auto it = l.find(word);
    return it == l.end() ? nullptr : &it->second;
}
// Words over 511 characters are turned down before the lower-cased copy is made. The lookup
// ignores case, so "DC.B" finds "dc.b".
const DirectiveRow* asmdirective(std::string_view word) {
    if (word.size() > 511) return nullptr;
    std::string s = lower(word);
    auto& d = tables().directives;
    auto it = d.find(std::string_view(s));
    return it == d.end() ? nullptr : it->second;
}
// Has the same length cap and ignores case in the same way as asmdirective, so "LDA" matches a
// stored "lda".
bool asmmnemonic(std::string_view word) {
    if (word.size() > 511) return false;
    return tables().mnemonics.count(lower(word)) != 0;
}

namespace {
// The name of a #define record: the identifier from its third character.
std::string_view definename(const LineRecord& r) {
    // The identifier is read from offset 2 of the record text. If the text from its third
    // character is "BUF_SIZE 64", the name is "BUF_SIZE". Text of two characters or fewer, or a
    // non-identifier character at offset 2, yields an empty view. The result points into r.text,
    // so it lives only as long as the record does.
    size_t k = 2;
    while (k < r.text.size() && (std::isalnum(static_cast<unsigned char>(r.text[k])) || r.text[k] == '_')) ++k;
    return k > 2 ? std::string_view(r.text).substr(2, k - 2) : std::string_view();
}
}  // namespace

// Defines come only from the named file; an empty name or an unknown file adds none. Typedefs are
// gathered from every file, from the variables of storage class TType in each function record
// named ".".
ColorNames colornames(const DebugInfo& di, std::string_view file) {
    ColorNames names;
    if (FileRecord* f = file.empty() ? nullptr : findfile(di, file))
        for (const LineRecord* r : f->defines)
            if (std::string_view name = definename(*r); !name.empty()) names.defines.emplace(name);
    for (auto& f : di.files)
        for (auto& fn : f->funcs)
            if (fn->name == ".")
                for (auto& v : fn->vars)
                    if (v.sclass == sc::TType) names.typedefs.insert(v.name);
    return names;
}

// `defines` and `definetexts` are paired by index, and the loop stops at the shorter of the two.
// The first record whose name equals the word wins. The result points into the file record.
const std::string* filedefine(const FileRecord& file, std::string_view word) {
    for (size_t i = 0; i < file.defines.size() && i < file.definetexts.size(); ++i)
        if (definename(*file.defines[i]) == word) return &file.definetexts[i];
    return nullptr;
}

// A typedef in the given file comes first. After that, every file is searched in order and the
// first hit is returned. A null file skips straight to that full search.
const VarRecord* filetypedef(const DebugInfo& di, const FileRecord* file, std::string_view word) {
    if (const VarRecord* v = file ? findfilevar(di, word, file->name, sc::TType) : nullptr) return v;
    for (auto& f : di.files)
        if (const VarRecord* v = findfilevar(di, word, f->name, sc::TType)) return v;
    return nullptr;
}

// A file known to the debug info is never Other. It is C when it has more than one function record
// and the first record's name is non-empty and does not start with '.'; otherwise it is Asm. Only
// unknown names fall through to the suffix tests.
SourceKind sourcekind(const DebugInfo* di, std::string_view name) {
    if (di)
        if (FileRecord* f = findfile(*di, name)) {
            bool named = f->funcs.size() > 1 && !f->funcs[0]->name.empty() && f->funcs[0]->name[0] != '.';
            return named ? SourceKind::C : SourceKind::Asm;
        }
    // An exact, case-sensitive suffix test, so "main.Asm" matches neither ".asm" nor ".ASM" and
    // comes out as Other.
    auto ends = [&](const char* s) {
        size_t n = std::strlen(s);
        return name.size() >= n && name.substr(name.size() - n) == s;
    };
    if (name.size() >= 5 && (ends(".asm") || ends(".ASM"))) return SourceKind::Asm;
    // Runs after the ".asm" test, so any name of two characters or fewer, such as ".c", is Other.
    if (name.size() <= 2) return SourceKind::Other;
    if (ends(".H") || ends(".h") || ends(".C") || ends(".c")) return SourceKind::C;
    if (ends(".S") || ends(".s")) return SourceKind::Asm;
    return SourceKind::Other;
}

// ---- colouring --------------------------------------------------------

namespace {
// '$' counts as an identifier character here, so "a$b" is taken as one word.
bool idchar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$'; }
// A colour switch is two bytes: 0x01 and then the colour number. Colour 1 is written after each
// coloured span to go back to plain text.
void esc(std::string& out, int color) {
    out.push_back(0x01);
    out.push_back(char(color));
}
// A comment to the line end, its line feed included; returns where the
// text goes on.
size_t linecomment(std::string& out, std::string_view t, size_t i) {
    // Comments are drawn in colour 7.
    esc(out, 7);
    size_t end = t.find('\n', i);
    // A comment in the text's last line, with no line feed after it, runs to the end of the text.
    end = end == std::string_view::npos ? t.size() : end + 1;
    out.append(t.substr(i, end - i));
    // The reset follows the copied line feed, so the comment's colour covers its whole line.
    esc(out, 1);
    return end;
}
// A word in its colour (0: plain).
void colourword(std::string& out, std::string_view w, int color) {
    // Colour 0 writes no escape bytes at all, so plain words come out unchanged.
    if (color) esc(out, color);
    out.append(w);
    if (color) esc(out, 1);
}
}  // namespace

// Makes a single pass in which the only carried state is `instring`. String contents are copied
// without colour, and a block comment is consumed in one step, so no comment state has to be kept
// between steps.
std::string colorc(std::string_view t, const ColorNames& names) {
    std::string out;
    // Reserves a quarter extra for the two-byte colour escapes. This is only a reservation: the
    // string still grows if more escapes are needed.
    out.reserve(t.size() + t.size() / 4 + 1);
    bool instring = false;
    const size_t n = t.size();
    size_t i = 0;
    while (i < n) {
        auto c = static_cast<unsigned char>(t[i]);
        if (instring) {
            out.push_back(char(c));
            // Counts the backslashes just before the quote. "\\" followed by a quote (two
            // backslashes) ends the string, while \" (one backslash) does not.
            if (c == '"') {
                // Only an odd run of backslashes escapes the quote.
                size_t k = i, run = 0;
                while (k > 0 && t[k - 1] == '\\') --k, ++run;
                if (run % 2 == 0) instring = false;
            } else if (c == '\n') {
                // A line feed inside a string ends it, unless the line ends in a backslash splice.
                // A carriage return before the line feed is stepped over, so a backslash followed
                // by "\r\n" still continues the string.
                size_t k = i;
                if (k > 0 && t[k - 1] == '\r') --k;
                if (k == 0 || t[k - 1] != '\\') instring = false;   // unended string
            }
            ++i;
            continue;
        }
        // An unended block comment runs to the end of the text. Colour 7 is written again after
        // every line feed inside the comment, so each following line opens with its own colour
        // escape.
        if (c == '/' && i + 1 < n && t[i + 1] == '*') {
            esc(out, 7);
            size_t end = t.find("*/", i + 2);
            end = end == std::string_view::npos ? n : end + 2;
            for (; i < end; ++i) {
                out.push_back(t[i]);
                if (t[i] == '\n') esc(out, 7);
            }
            esc(out, 1);
            continue;
        }
        if (c == '/' && i + 1 < n && t[i + 1] == '/') {
            i = linecomment(out, t, i);
            continue;
        }
        if (c == '"') {
            // A double quote with a single quote on each side, as in '"', is a character constant
            // and does not start a string.
            bool charconst = i > 0 && t[i - 1] == '\'' && i + 1 < n && t[i + 1] == '\'';
            if (!charconst) instring = true;
            out.push_back('"');
            ++i;
            continue;
        }
        if (c == '\'') {
            // A character constant is copied whole so that '"' or '\'' never
            // changes the string state.
            size_t k = i + 1;
            while (k < n && t[k] != '\'' && t[k] != '\n') k += t[k] == '\\' ? 2 : 1;
            if (k < n && t[k] == '\'') {
                out.append(t.substr(i, k + 1 - i));
                i = k + 1;
                continue;
            }
            out.push_back('\'');
            ++i;
            continue;
        }
        // The word is taken from '#' through the identifier characters that follow. It gets colour
        // 14 only if it is listed in ppdirectives; otherwise it stays plain.
        if (c == '#') {
            size_t k = i + 1;
            while (k < n && idchar(static_cast<unsigned char>(t[k]))) ++k;
            std::string_view w = t.substr(i, k - i);
            colourword(out, w, ppdirective(w) ? 14 : 0);
            i = k;
            continue;
        }
        // A word starts only where the previous character is not an identifier character. Digits
        // count as identifier characters, so numbers are taken as words too, but they match no
        // table.
        if (idchar(c) && !(i > 0 && idchar(static_cast<unsigned char>(t[i - 1])))) {
            size_t k = i;
            while (k < n && idchar(static_cast<unsigned char>(t[k]))) ++k;
            std::string_view w = t.substr(i, k - i);
            int color = 0;
            // The colour is chosen in this order: keyword 5; library function 6, only when the
            // next character after spaces or tabs is '('; define 16; typedef 17. For example, "abs
            // (x)" gets 6, while "abs = 1" can only be a define or a typedef.
            if (ckeyword(w)) {
                color = 5;
            } else {
                size_t b = k;
                while (b < n && (t[b] == ' ' || t[b] == '\t')) ++b;
                if (b < n && t[b] == '(' && clibfunc(w))
                    color = 6;
                else if (names.defines.count(std::string(w)))
                    color = 16;
                else if (names.typedefs.count(std::string(w)))
                    color = 17;
            }
            colourword(out, w, color);
            i = k;
            continue;
        }
        out.push_back(char(c));
        ++i;
    }
    return out;
}

// Has no string state, so a ';' starts a comment anywhere in the text. A word is a run of
// printable, non-space characters other than ',' and ':', so "label:" yields "label" and then ':'.
// A mnemonic's colour 11 takes precedence over a directive's 5.
std::string colorasm(std::string_view t) {
    std::string out;
    out.reserve(t.size() + t.size() / 4 + 1);
    const size_t n = t.size();
    size_t i = 0;
    // Excludes the space, control characters, and every byte from 0x7F upward.
    auto printable = [](unsigned char c) { return c > ' ' && c < 0x7F; };
    while (i < n) {
        auto c = static_cast<unsigned char>(t[i]);
        if (c == ';') {
            i = linecomment(out, t, i);
            continue;
        }
        if (printable(c) && c != ',' && c != ':') {
            size_t k = i;
            while (k < n && printable(static_cast<unsigned char>(t[k])) && t[k] != ',' && t[k] != ':') ++k;
            std::string_view w = t.substr(i, k - i);
            int color = asmmnemonic(w) ? 11 : asmdirective(w) ? 5 : 0;
            colourword(out, w, color);
            i = k;
            continue;
        }
        out.push_back(char(c));
        ++i;
    }
    return out;
}

// A kind other than C or Asm comes back unchanged, with no escapes added.
std::string colortext(std::string_view file, SourceKind kind, const ColorNames& names) {
    switch (kind) {
    case SourceKind::C: return colorc(file, names);
    case SourceKind::Asm: return colorasm(file);
    default: return std::string(file);
    }
}

// ---- explanations ---------------------------------------------------------

std::string libargs(std::string_view args) {
    // For "double x, int *exp", each type is wrapped in colour 5, giving "(" [5]"double"[1]" x," "
    // " [5]"int"[1]" *exp" ")". The spaces and '*' between a type and its name stay outside the
    // colour.
    std::string out = "(";
    // Loops while `i` is at most the size, so empty arguments still pass through once and give
    // "()".
    for (size_t i = 0; i <= args.size();) {
        size_t comma = std::min(args.find(',', i), args.size());
        std::string_view p = args.substr(i, comma - i);
        const size_t lead = std::min(p.find_first_not_of(' '), p.size());
        out.append(p.substr(0, lead));
        p.remove_prefix(lead);
        // the parameter's name: its last word, when a type stands before it
        size_t n = p.size();
        while (n > 0 && idchar(static_cast<unsigned char>(p[n - 1]))) --n;
        size_t type = n;
        while (type > 0 && (p[type - 1] == ' ' || p[type - 1] == '*')) --type;
        // "void" alone has no name before the end, so it is coloured whole only because it is a C
        // keyword. "a" in "a, b" is not a keyword and stays plain.
        if (type == 0 && ckeyword(p)) type = p.size();   // a type alone: (void)
        // "...", or a description of the argument
        if (p.empty() || !idchar(static_cast<unsigned char>(p[0]))) type = 0;
        if (type) {
            esc(out, 5);
            out.append(p.substr(0, type));
            esc(out, 1);
        }
        out.append(p.substr(type));
        if (comma < args.size()) out.push_back(',');
        i = comma + 1;
    }
    out.push_back(')');
    return out;
}

namespace {
// A word in colour 5 above what it is.
Explanation headed(const char* caption, const char* word, const char* text) {
    // The word comes in colour 5, then the two line feeds, and only after them the reset to colour
    // 1, ahead of the text.
    Explanation e;
    e.caption = caption;
    esc(e.text, 5);
    e.text.append(word).append("\n\n");
    esc(e.text, 1);
    e.text.append(text);
    return e;
}
}  // namespace

// The lookups run in order: keyword, library function, #define in the file, typedef. The first two
// need no debug info. For "strlen", the text is [5]"size_t "[6]"strlen"[1]"(" [5]"const char"[1]"
// *s)" and two line feeds, then [2]"Length of a String".
std::optional<Explanation> explainc(const DebugInfo* di, std::string_view file, std::string_view word) {
    if (const KeywordRow* k = ckeyword(word)) return headed("C Keyword", k->word, k->text);
    Explanation e;
    if (const LibFunc* f = clibfunc(word)) {
        e.caption = "Library Function";
        e.library = true;
        esc(e.text, 5);
        e.text.append(f->row->ret);
        esc(e.text, 6);
        e.text.append(f->row->name);
        esc(e.text, 1);
        e.text.append(libargs(f->row->args)).append("\n\n");
        esc(e.text, 2);
        e.text.append(f->row->text);
        return e;
    }
    // Defines and typedefs need both debug info and a known file. Without them, anything that is
    // not a keyword or library function gets no explanation.
    const FileRecord* f = di && !file.empty() ? findfile(*di, file) : nullptr;
    if (!f) return std::nullopt;
    // The caption keeps its trailing space. The text shows the name in colour 16, followed by a
    // space and the define's value text.
    if (const std::string* value = filedefine(*f, word)) {
        e.caption = "#define ";
        esc(e.text, 16);
        e.text.append(word);
        esc(e.text, 1);
        e.text.append(" ").append(*value);
        return e;
    }
    // The caption is the word itself. The text starts with a colour 1 escape and a space, followed
    // by decltree's text for the typedef.
    if (const VarRecord* v = filetypedef(*di, f, word)) {
        e.caption = std::string(word);
        esc(e.text, 1);
        e.text.append(" ").append(decltree(*v, 0));
        return e;
    }
    return std::nullopt;
}

// A mnemonic yields an explanation with empty caption and text, and the directive lookup is
// skipped. A present but empty result marks a known word, while nullopt marks an unknown one.
std::optional<Explanation> explainasm(std::string_view word) {
    if (asmmnemonic(word)) return Explanation{};
    if (const DirectiveRow* d = asmdirective(word)) return headed("Assembler Directive", d->name, d->text);
    return std::nullopt;
}

}  // namespace vek::views
