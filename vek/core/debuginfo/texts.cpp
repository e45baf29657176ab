// Small text helpers shared by the commands and views: number texts in the
// debugger's fixed layouts, blanks and statement ends of command lines, and
// the "files"/"funcs" listings and variable lookups by name.
#include <cstdio>
#include <cstring>

#include "vek/core/debuginfo/lookup.h"
#include "vek/core/debuginfo/texts.h"

namespace vek {

// Every byte at or below the space and every byte of 127 or above counts as a blank, so control
// characters, DEL and non-ASCII bytes are skipped too. An all-blank text yields its end.
const char* skipblanks(const char* text) {
    while (*text && (static_cast<unsigned char>(*text) <= ' ' || static_cast<unsigned char>(*text) >= 127)) ++text;
    return text;
}

bool isidchar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

const char* quotedend(const char* text) {
    if (*text != '"' && *text != '\'') return text;
    for (const char* q = text + 1; *q; ++q) {
        // A backslash passes over the character after it, so an escaped quote does not close the
        // text.
        if (*q == '\\' && q[1])
            ++q;
        else if (*q == *text)
            return q;
    }
    return text;
}

// The count rises at each '{', and the first '}' that brings it to zero or below returns. A '}'
// met before any '{' therefore returns at once. Braces inside quotes are passed because quotedend
// moves p onto the closing quote.
const char* closingbrace(const char* text) {
    int level = 0;
    const char* p = text;
    for (; *p; ++p) {
        p = quotedend(p);
        if (*p == '{') ++level;
        if (*p == '}' && --level <= 0) return p;
    }
    return p;
}

const char* nextsemicolon(const char* text) {
    const char* p = text;
    while (*p && *(p = quotedend(p)) != ';') ++p;
    return p;
}

// For "a; {b}" the ';' comes first and is returned. For "x {y;} z" the brace comes first, so its
// inner ';' is passed and the result is just after '}'. An unclosed '{' yields the text's end.
const char* stmtend(const char* text) {
    for (const char* p = text; *p; ++p) {
        p = quotedend(p);
        if (*p == '{') {
            const char* close = closingbrace(p);
            return *close ? close + 1 : close;
        }
        if (*p == ';') return p;
    }
    return text + std::strlen(text);
}

std::string sdectext(int32_t v) { return std::to_string(v); }
std::string dectext(uint32_t v) { return std::to_string(v); }

std::string hextext(uint32_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%-9x", v);
    return buf;
}

std::string hextextb(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

std::string hexdottext(uint32_t address, int32_t number) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "0x%x.%d", address, number);
    std::string s = buf;
    // resize pads a shorter text with blanks and also cuts a longer one to 14 characters.
    s.resize(14, ' ');
    return s;
}

std::string padnum(uint32_t value, int width, char fill) {
    // Width is held to 0..15. A number with more digits than the width becomes that many '*': 1234
    // at width 3 gives "***", while 7 at width 3 with fill '0' gives "007".
    if (width > 15) width = 15;
    std::string digits = std::to_string(value);
    if (width < 0) width = 0;
    if (int(digits.size()) > width) return std::string(size_t(width), '*');
    return std::string(size_t(width) - digits.size(), fill) + digits;
}

const FunctionRecord* filescope(const FileRecord& file) {
    // A file with no functions gives null.
    return file.funcs.empty() ? nullptr : file.funcs.back().get();
}

// A negative sclass matches any storage class. The first variable in list order wins.
const VarRecord* findvarin(const FunctionRecord* f, std::string_view name, int sclass) {
    if (!f) return nullptr;
    for (const VarRecord& v : f->vars)
        if (v.name == name && (sclass < 0 || v.sclass == sclass)) return &v;
    return nullptr;
}

const VarRecord* findfilevar(const DebugInfo& di, std::string_view name, std::string_view file, int sclass) {
    const FileRecord* f = findfile(di, file);
    return f ? findvarin(filescope(*f), name, sclass) : nullptr;
}

bool funchasvar(const FunctionRecord* f, std::string_view name) { return findvarin(f, name, -1) != nullptr; }

bool filehasvar(const FileRecord* file, std::string_view name) {
    return file && findvarin(filescope(*file), name, -1) != nullptr;
}

std::string listfuncs(const DebugInfo& di, const char* file, bool witharguments) {
    std::string out;
    for (const auto& f : di.files) {
        // With no file named, every file except those flagged Duplicate is listed. With one named,
        // only files whose name equals it exactly are listed.
        if (file ? f->name != file : (f->flags & fileflag::Duplicate) != 0) continue;
        out += "Functions in file: " + f->name + "\n";
        for (const auto& fn : f->funcs) {
            if (fn.get() == filescope(*f) || (!fn->name.empty() && fn->name[0] == '.')) continue;
            // A named function without a start record is skipped, while an unnamed one without it
            // is listed at address 0.
            if (!fn->start && !fn->name.empty()) continue;
            // Active and activated shows "(act)", active alone "(on)", anything else "(off)".
            out += fn->active ? (fn->activated ? " (act)  " : " (on)   ") : " (off)  ";
            out += witharguments ? fn->rettext + fn->name + "(" + fn->argtext + ")" : fn->name + "()";
            out += " at " + hextext(fn->start ? fn->start->address : 0) + "\n";
        }
        out += "\n";
    }
    return out;
}

}  // namespace vek
