// Source window logic (see srcview.h).
#include "vek/views/model/srcview.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vek::views {

void columncommand(SourceColumns& c, int32_t id) {
    if (id >= 10010 && id <= 10013) {
        // Coverage's enumerators carry their strip ids, so 10010 to 10012 cast straight to Iconic,
        // Timing and Executions; 10013 has no enumerator and maps to None. Choosing any of these
        // turns the address column off.
        c.coverage = id == 10013 ? Coverage::None : Coverage(id);
        c.address = false;
    } else if (id == 10014) {
        c.coverage = Coverage::None;
        // The address column and a coverage mode are never on together: toggling the address
        // column always drops the coverage mode.
        c.address = !c.address;
    }
}

bool columnchecked(const SourceColumns& c, int32_t id) {
    if (id == 10014) return c.address;
    if (id == 10013) return c.coverage == Coverage::None;
    if (id >= 10010 && id <= 10012) return c.coverage == Coverage(id);
    // Every id not handled above is unchecked, except the Code Coverage popup, which is checked
    // while any mode, Iconic included, is on.
    return id == CoveragePopup && c.coverage != Coverage::None;
}

// Counts decimal digits by repeated division: 12345 gives 5. Any n below 10, zero and negatives
// included, gives 1.
int digits(int n) {
    int d = 1;
    while (n >= 10) n /= 10, ++d;
    return d;
}

// Counts hex digits rather than decimal ones, at most 8 and at least 5. For 0x123456 the shifts by
// 4, 8, … 20 are nonzero and the shift by 24 is zero, so n stops at 6. For 0x10, n is 2 and the
// result is raised to 5.
int countdigits(uint32_t largest) {
    int n = 1;
    while (n < 8 && largest >> (4 * n)) ++n;
    return std::max(n, 5);
}

// Each branch's width matches SourceColumns::extra(). "%08x " is 9 characters, and a count cell is
// countwidth digits plus a blank. Lines without code get the same width in blanks. Iconic coverage
// and no coverage give an empty cell.
std::string extracell(const SourceColumns& c, bool hascode, uint32_t address, uint32_t hits, int32_t cycles) {
    char b[32];
    if (c.address) {
        if (!hascode) return std::string(9, ' ');
        std::snprintf(b, sizeof b, "%08x ", address);
        return b;
    }
    if (c.coverage == Coverage::Timing || c.coverage == Coverage::Executions) {
        if (!hascode) return std::string(size_t(c.countwidth + 1), ' ');
        // Cycles are shown as their unsigned bit pattern, so a negative count prints as a large
        // hex number.
        uint32_t v = c.coverage == Coverage::Executions ? hits : uint32_t(cycles);
        // "%0*x" zero-pads to countwidth hex digits. A value with more digits than that widens the
        // cell. countdigits sized from the file's largest count keeps every value within the
        // width.
        std::snprintf(b, sizeof b, "%0*x ", c.countwidth, v);
        return b;
    }
    return {};
}

bool statementrange(std::string_view v, uint32_t column, uint32_t endcolumn, int& from, int& to) {
    const int last = int(v.size()) - 1;
    // Given an end column, the range is explicit. An end of 1024 or more means to the line's end,
    // and any end is clipped to the last visible column.
    if (endcolumn != 0) {
        from = int(column);
        to = endcolumn >= 1024 ? last : std::min(int(endcolumn), last);
        return from <= to;
    }
    // Without an end column, column counts semicolons: the statement is the stretch after the
    // column-th ';' up to and including the next one. For "a=1; b=2; c=3;" with column 1, the scan
    // passes the ';' at index 3 and stops at 4. The next ';' is at 8, so columns 4 to 8 (" b=2;")
    // are highlighted.
    size_t n = column, semis = 0;
    for (char c : v) semis += c == ';';
    // Column 0 or a line without ';' highlights the whole line; an empty line highlights nothing.
    if (n == 0 || semis == 0) {
        from = 0, to = last;
        return last >= 0;
    }
    size_t pos = 0, seen = 0;
    for (; pos < v.size() && seen < n; ++pos)
        if (v[pos] == ';') ++seen;
    // The line has fewer semicolons than the column asks for, so nothing is highlighted.
    if (seen < n) return false;
    size_t end = v.find(';', pos);
    from = int(pos);
    to = end == std::string_view::npos ? last : int(end);
    return from <= to;
}

std::string numberclick(const std::string& file, int line, const Keys& keys, int eventnumber, bool eventon) {
    // An existing event is switched rather than a new one made: an event that is on gets "break /s
    // n", one that is off gets "break /a n".
    if (eventnumber > 0) return (eventon ? "break /s " : "break /a ") + std::to_string(eventnumber);
    if (keys.shift) return {};
    std::string where = file + ":" + std::to_string(line);
    // Ctrl runs to the line, W sets a watchpoint there, and a plain click sets a breakpoint, all
    // named "file:line".
    if (keys.ctrl) return "go " + where;
    return (keys.w ? "watch " : "break ") + where;
}

std::string keycommand(char c, bool running) {
    switch (c) {
    case 'g': case 'G': return "go";
    // The stepping keys beep while the program runs; 'g' gives "go" whether it runs or not.
    case 's': case 'S': return running ? "\a" : "step";
    case 'i': case 'I': return running ? "\a" : "istep";
    case 'o': case 'O': return running ? "\a" : "ostep";
    // These letters return "" (nothing to run, but no beep either); every other character beeps.
    case 'a': case 'A': case 'd': case 'D': case 'r': case 'R': case 'w': case 'W': return {};
    default: return "\a";
    }
}

std::string countmessage(uint32_t hits, int32_t cycles) {
    return std::string("\x01\x02") + std::to_string(hits) + "\x01\x01 Execution(s) \x01\x03" +
           std::to_string(uint32_t(cycles)) + "\x01\x01 Cycle(s)";
}

namespace {

// The uint8_t cast keeps bytes above 127 from reaching isalnum as negative values.
bool namechar(char c) { return std::isalnum(uint8_t(c)) || c == '_' || c == '$'; }

// Words that can stand before a name or '*' without declaring it, so "return a[1]" and "sizeof
// a[0]" are not taken as declarations.
const char* const statementwords[] = {"return", "else", "case", "goto", "do", "sizeof"};

bool tagword(const std::string& w) { return w == "struct" || w == "union" || w == "enum"; }

// Whether the brace body closed at close is a struct, union or enum's
// ("struct S { float f; } a[2]": a's brackets hold its bound).
bool typebody(const std::string& line, size_t close) {
    size_t p = close;
    // Scans back from just before the '}' to its matching '{', counting nested pairs. When the
    // loop breaks, line[p - 1] is that '{'.
    for (int depth = 0; p > 0; --p) {
        const char c = line[p - 1];
        if (c == '}') ++depth;
        if (c == '{' && depth-- == 0) break;
    }
    // No matching '{' on this line.
    if (p == 0) return false;
    --p;
    auto word = [&] {
        while (p > 0 && (line[p - 1] == ' ' || line[p - 1] == '\t')) --p;
        const size_t end = p;
        while (p > 0 && namechar(line[p - 1])) --p;
        return line.substr(p, end - p);
    };
    const std::string w = word();
    // The tag may stand right before the brace ("struct {") or one name earlier ("struct S {"). In
    // "struct S { float f; } a[2]" the first word is "S" and the second is "struct", so the result
    // is true.
    return tagword(w) || (!w.empty() && tagword(word()));
}

// Whether the comma at comma separates declarators: outside every
// bracket, parenthesis and brace, after a statement that begins with a
// type's words and a name ("static char *a", not "x = f(a" nor "{1").
bool declaredbefore(const std::string& line, size_t comma) {
    size_t q = comma;
    // Walks back to the statement's start, skipping literals and balanced pairs. An unmatched '('
    // or '[' means the comma sits inside arguments or an index. An unmatched '{' or a ';' at depth
    // 0 ends the walk.
    for (int depth = 0; q > 0; --q) {
        const char c = line[q - 1];
        if (c == '"' || c == '\'') {
            // back over a literal to its opening quote
            size_t r = q - 1;
            while (r > 0 && !(line[r - 1] == c && (r < 2 || line[r - 2] != '\\'))) --r;
            if (r == 0) return false;
            q = r;
            continue;
        }
        if (c == ')' || c == ']' || c == '}') {
            ++depth;
        } else if (c == '(' || c == '[' || c == '{') {
            if (depth == 0) {
                if (c != '{') return false;   // an argument or an index
                break;
            }
            --depth;
        } else if (c == ';' && depth == 0) {
            break;
        }
    }
    size_t p = q;
    auto name = [&] {
        while (p < comma && (line[p] == ' ' || line[p] == '\t')) ++p;
        const size_t from = p;
        while (p < comma && namechar(line[p])) ++p;
        return from == p || std::isdigit(uint8_t(line[from])) ? std::string() : line.substr(from, p - from);
    };
    // The statement's first word must be a name, not a number and not a statement word; "x = 1, y"
    // fails at the loop's next name, since '=' follows "x".
    const std::string first = name();
    if (first.empty()) return false;
    for (const char* w : statementwords)
        if (first == w) return false;
    // Reads type words and '*'s until a name is followed by the comma, '=' or '['. For "static
    // char *a, b", the first word is "static", then "char" is read, then '*' is skipped, and "a"
    // reaches the comma, so the result is true.
    for (;;) {
        while (p < comma && (line[p] == ' ' || line[p] == '\t' || line[p] == '*')) ++p;
        if (p < comma && line[p] == '{' && tagword(first)) {
            // a struct, union or enum's body: its declarator follows it
            for (int depth = 0; p < comma; ++p)
                if (line[p] == '{') ++depth;
                else if (line[p] == '}' && --depth == 0) break;
            ++p;
            continue;
        }
        // Each pass must read one more name; a stray operator or digit ends the test with false.
        if (name().empty()) return false;
        // a declarator follows its type's words: what comes next ends it
        while (p < comma && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (p == comma || line[p] == '=' || line[p] == '[') return true;
        // A name followed by another name, '*' or '{' is still a type word; anything else means
        // this is not a declaration.
        if (!namechar(line[p]) && line[p] != '*' && line[p] != '{') return false;
    }
}

// "name[b]..." declared on its line: the bracketed texts are names or
// numbers, and the word before the name is a type's (not a statement
// word), perhaps with '*'s between that follow no operator.
bool declarator(const std::string& line, size_t start, const std::string& word, size_t bracket) {
    // The word must be a name followed only by bracketed names or numbers: "farr[4]" or "m[N][2]",
    // not "a[i+1]".
    for (size_t i = 0; i < bracket; ++i)
        if (!namechar(word[i])) return false;
    for (size_t i = bracket; i < word.size();) {
        if (word[i] != '[') return false;
        size_t j = i + 1;
        while (j < word.size() && namechar(word[j])) ++j;
        if (j == i + 1 || j == word.size() || word[j] != ']') return false;
        i = j + 1;
    }
    size_t p = start;
    auto blanks = [&] {
        while (p > 0 && (line[p - 1] == ' ' || line[p - 1] == '\t')) --p;
    };
    blanks();
    bool star = false;
    while (p > 0 && line[p - 1] == '*') {
        --p;
        star = true;
        blanks();
    }
    // a later declarator of a declaration list: "char a[4] = "x", b[4];"
    if (p > 0 && line[p - 1] == ',') return declaredbefore(line, p - 1);
    if (p > 0 && line[p - 1] == '}') return typebody(line, p - 1);
    const size_t end = p;
    while (p > 0 && namechar(line[p - 1])) --p;
    // No word before the name (an operator, or the line's start) means it is not declared here.
    if (p == end || std::isdigit(uint8_t(line[p]))) return false;
    const std::string before = line.substr(p, end - p);
    for (const char* w : statementwords)
        if (before == w) return false;
    // With '*'s between, the word before must itself follow a name, '(', ',', ';', '{' or the
    // line's start. In "x = y * arr[2]", '=' precedes "y", so the '*' is taken as a
    // multiplication.
    if (!star) return true;
    blanks();
    return p == 0 || namechar(line[p - 1]) || line[p - 1] == '(' || line[p - 1] == ',' || line[p - 1] == ';' ||
           line[p - 1] == '{';
}

}  // namespace

std::string sourceword(const std::string& line, int col) {
    // Out-of-range positions read as '\0', so the expansion stops at both ends of the line.
    auto at = [&](int i) { return i >= 0 && i < int(line.size()) ? line[size_t(i)] : '\0'; };
    auto inword = [&](int i) {
        const char c = at(i);
        // Both characters of "->" count as word characters, but a lone '-' or '>' does not.
        return namechar(c) || c == '.' || c == '[' || c == ']' || (c == '-' && at(i + 1) == '>') ||
               (c == '>' && at(i - 1) == '-');
    };
    if (!inword(col)) return {};
    int a = col, b = col;
    while (inword(a - 1)) --a;
    while (inword(b + 1)) ++b;
    // A word starting with a digit is a number, not a name.
    if (std::isdigit(uint8_t(line[size_t(a)]))) return {};
    std::string word = line.substr(size_t(a), size_t(b - a + 1));
    // a declarator's bound is not an index: the word is the name declared
    const size_t bracket = word.find('[');
    // In "float farr[4] = {0};", clicking farr first gives "farr[4]". declarator accepts it, so
    // the word is cut to "farr".
    if (bracket != std::string::npos && bracket > 0 && declarator(line, size_t(a), word, bracket))
        word.resize(bracket);
    return word;
}

std::string leadingname(const std::string& text) {
    size_t n = 0;
    while (n < text.size() && namechar(text[n])) ++n;
    // Empty when the text starts with neither a letter, '_' nor '$', or starts with a digit.
    if (n == 0 || std::isdigit(uint8_t(text[0]))) return {};
    // The rest may hold only names, '.', brackets and "->"; "a+b" gives "".
    for (size_t i = n; i < text.size(); ++i) {
        const char c = text[i];
        if (!namechar(c) && c != '.' && c != '[' && c != ']' && !(c == '-' && i + 1 < text.size() && text[i + 1] == '>') &&
            !(c == '>' && text[i - 1] == '-'))
            return {};
    }
    // The name must end at a member or element start: '.', '[' or the '-' of "->".
    if (n < text.size() && text[n] != '.' && text[n] != '[' && text[n] != '-') return {};
    return text.substr(0, n);
}

std::string selectionexpr(const std::string& text, const std::string& func, bool funchasvar,
                          const std::string& file, bool filehasvar, bool mainwindow) {
    // A function's own variable takes precedence and is named "func():text"; next comes a file's
    // variable, qualified "file:text" only outside the main window.
    if (!func.empty() && funchasvar) return func + "():" + text;
    if (filehasvar && !mainwindow) return file + ":" + text;
    return text;
}

}  // namespace vek::views
