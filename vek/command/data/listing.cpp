// The line language (its code listing "e"), the line-language input, and
// source listings with execution counts and the code of each line.
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/window.h"
#include "vek/command/data/data.h"
#include "vek/command/point/point.h"
#include "vek/core/debuginfo/linecounts.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/decode/decode.h"
#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"
#include "vek/core/support/symbols.h"

namespace vek {

namespace {

using namespace datacmd;
constexpr int MsgNoLine = 41;

bool stopped(Debugger& d) { return d.stopasked(); }

// One instruction line (after its label line): false at a wrap.
bool listinsn(Debugger& d, uint32_t& address, std::string& out) {
    char text[512] = {};
    Decoded dec;
    // decodeinsn returning 4 means a 4-byte instruction; any other result is taken as 2 bytes, so
    // the byte column and the step to the next address both follow this length.
    const unsigned length = decodeinsn(d.s.decode, address, DecodeText, text, dec) == 4 ? 4 : 2;
    char head[40];
    std::snprintf(head, sizeof head, "    0x%08x ", unsigned(address));
    out += head;
    // Nine two-character slots are always filled, bytes up to the length and blanks after, so the
    // decoded text starts at one column: a 2-byte instruction prints 4 hex digits and 14 spaces.
    for (unsigned k = 0; k < 9; ++k) {
        if (k < length) {
            char b[4];
            std::snprintf(b, sizeof b, "%02x", unsigned(d.s.target.mem.getbyte(address + k)));
            out += b;
        } else {
            out += "  ";
        }
    }
    out += " ";
    out += text;
    out += "\n";
    // The line is already printed; only the step is refused when it would wrap. At 0xFFFFFFFE with
    // length 2, 0xFFFFFFFE > 0xFFFFFFFD, so address stays and false ends the listing.
    if (address > 0xFFFFFFFFu - length) return false;
    address += length;
    return true;
}

// "e" [first] ["," ['#'] end]
const char* listcmd(Debugger& d, const char* p) {
    // A first address, when given, replaces listcursor; without one the listing continues where
    // the previous one stopped, since listinsn advances the cursor itself.
    DataState& s = datastate();
    p = skipblanks(p);
    if (*p && *p != ';' && *p != '}' && *p != ',') s.listcursor = uint32_t(lineexpr(p));
    p = skipblanks(p);
    bool counted = false;
    uint32_t end = 0;
    if (*p == ',') p = skipblanks(p + 1);
    if (*p == '#') {
        counted = true;
        p = skipblanks(p + 1);
    }
    if (*p && *p != ';' && *p != '}') end = uint32_t(lineexpr(p));
    uint32_t lines = 0;
    // No end (or an end of 0) lists listcount lines; "#n" lists n lines and keeps n as the new
    // default; a plain end lists while the cursor is below it, so "e 0x100,0x108" stops before
    // 0x108.
    if (end == 0) {
        lines = s.listcount;
        counted = true;
    } else if (counted) {
        lines = s.listcount = end;
    }
    std::string out;
    for (;;) {
        if (counted ? lines == 0 : s.listcursor >= end) break;
        if (stopped(d)) break;
        clearhit();
        const uint32_t a = s.listcursor;
        // A symbol exactly at the address gets its own label line, which counts against the line
        // budget; if it uses the last one the instruction itself is not listed.
        if (ProgramSymbol* sym = symbelow(a); sym && sym->value == a) {
            char head[40];
            std::snprintf(head, sizeof head, "    0x%08x %17s", unsigned(a), "");
            (out += head).append(sym->name()) += ":\n";
            if (counted && --lines == 0) break;
        }
        const bool more = listinsn(d, s.listcursor, out);
        if (counted) --lines;
        if (!more) break;
    }
    // Everything is collected first and written once, also when the loop ended on a stop or a
    // wrap.
    writeout(out);
    return p;
}

}  // namespace

// In a block, statements are split by ';' and end at the closing '}'; a lone statement ends at its
// first ';'. Only the letter 'e' is known: any other statement is reported as unknown with its
// text and skipped to its end.
void runline(Debugger& d, const char* text, bool exec) {
    const char* p = skipblanks(text);
    const bool block = *p == '{';
    if (block) ++p;
    for (;;) {
        p = skipblanks(p);
        if (!*p) break;
        // Outside a block a stray '}' is only passed over; it is the ';' that ends a single
        // statement.
        if (*p == '}') {
            ++p;
            if (block) break;
            continue;
        }
        if (*p == ';') {
            ++p;
            if (!block) break;
            continue;
        }
        // The stop request is checked only when executing, so skipping a block always reaches its
        // end.
        if (exec && stopped(d)) break;
        const char* start = p;
        const char letter = *p++;
        if (!exec) {
            while (*p && *p != ';' && *p != '}') ++p;
        } else if (letter == 'e') {
            p = listcmd(d, p);
        } else {
            const char* end = start;
            while (*end && *end != ';' && *end != '}') ++end;
            puterror({msgtext(MsgUnknown), ": ", std::string_view(start, size_t(end - start)), "\n"});
            p = end;
        }
        if (!block) break;
    }
}

std::string lineinput(size_t size) {
    DataState& s = datastate();
    std::string line;
    bool got;
    // An installed reader takes precedence over standard input; at the end of input the line is
    // empty and the result is just "\n".
    if (s.input) {
        got = s.input(line);
    } else {
        got = bool(std::getline(std::cin, line));
    }
    if (!got) line.clear();
    // Cut to size - 2 characters so that with the added line end the result holds at most size -
    // 1: the default 81 gives 79 characters and the newline.
    if (size > 1 && line.size() > size - 2) line.resize(size - 2);
    return line + "\n";
}

std::string percenttext(uint64_t count, uint64_t total) {
    if (total == 0) return "  0.00";
    // Hundredths of a percent, truncated: count 1 of total 3 gives 3333, printed as " 33.33".
    const uint64_t p = count * 10000 / total;
    char t[32];
    std::snprintf(t, sizeof t, "%3llu.%02llu", (unsigned long long)(p / 100), (unsigned long long)(p % 100));
    return t;
}

void printsource(Debugger& d, bool showcode, const LocationSpec& loc, bool counts, bool clear) {
    DebugInfo& di = d.di();
    const FileRecord* file = nullptr;
    // With no end line the range is the single given line.
    uint32_t first = loc.line, last = loc.endline > 0 ? uint32_t(loc.endline) : loc.line;
    // no line at all: the whole function or file (a range from line 0
    // starts at the first line)
    const bool whole = !loc.line && loc.endline <= 0;
    // A function that cannot be found lists nothing and reports nothing here.
    if (loc.function) {
        const FunctionRecord* f = locfunction(loc);
        if (!f) return;
        file = f->file;
        if (whole) {
            first = f->firstline;
            last = f->lastline;
        }
    } else if (loc.file) {
        file = findfile(di, loc.file);
        if (!file) {
            puterror({msgtext(75), ": ", loc.file, "\n"});
            return;
        }
        if (whole) {
            first = file->firstline;
            last = file->lastline;
        }
    } else {
        // Without a file or function, a given line is taken in the current frame's function's
        // file; no line or no such frame is reported with a hint to name the file.
        const CallFrame* f = d.currentframe();
        if (!loc.line || !f || !f->func) {
            // a line without a file is the current function's file
            std::string lines = std::to_string(loc.line);
            if (loc.endline > 0) lines += ":" + std::to_string(loc.endline);
            puterror({msgtext(MsgArgument), ": ", lines, " (no current function: name the file, file:", lines, ")\n"});
            return;
        }
        file = f->func->file;
    }
    if (!file) return;
    // both ends are clamped to the file's lines: a range past the end lists
    // the last line
    auto clamp = [&](uint32_t& n) {
        if (file->firstline && n < file->firstline) n = file->firstline;
        if (file->lastline && n > file->lastline) n = file->lastline;
    };
    clamp(first);
    clamp(last);
    if (last < first) return;

    // The line and function-start records of the file in the range, by line.
    std::map<uint32_t, std::vector<LineRecord*>> records;
    // Only records that countsline accepts, of this file and range, grouped by line for the counts
    // and code below.
    for (LineRecord* r : di.lines)
        if (countsline(*r) && r->line >= first && r->line <= last && r->file == file->name)
            records[r->line].push_back(r);
    uint64_t total = 0;
    // With clear the hits of every record in the range are reset and nothing is listed.
    if (counts) {
        for (auto& [line, list] : records) {
            if (clear)
                for (LineRecord* r : list) r->hits = 0;
            total += linehits(list);
        }
        if (clear) return;
    }
    // The count column is as wide as the total's digits, so with total 1234 every count pads to 4
    // characters.
    const int width = int(std::to_string(total).size());
    const std::string totaltext = padnum(uint32_t(total), width, ' ');
    std::string out;
    for (uint32_t n = first; n <= last; ++n) {
        if (stopped(d)) break;
        const char* line = d.readsrcline(file->name.c_str(), n);
        if (!line) break;
        static const std::vector<LineRecord*> none;
        auto at = records.find(n);
        const std::vector<LineRecord*>& list = at == records.end() ? none : at->second;
        if (counts) {
            std::string column;
            const uint64_t count = linehits(list);
            column = padnum(uint32_t(count), width, ' ');
            if (total) column += " / " + totaltext + " = " + percenttext(count, total) + "%";
            // A line without records shows blanks of the same width, keeping the source text
            // aligned.
            if (list.empty()) column.assign(column.size(), ' ');
            out += column + " | ";
        }
        out += std::to_string(n) + "  " + line + "\n";
        // Pending output is written before each code listing so that the code appears under its
        // source line; the code runs up to the next record at a higher address through the line
        // language's "e start , end".
        if (showcode)
            for (LineRecord* r : list) {
                // the code up to the next record at a later address: an
                // exit record at the line's own address (a closing brace's
                // line before its epilogue) leaves the code to the line
                const LineRecord* next = di.next(r);
                while (next && next->address == r->address) next = di.next(next);
                if (!next) continue;
                writeout(out);
                out.clear();
                char cmd[64];
                std::snprintf(cmd, sizeof cmd, "e 0x%x , 0x%x", unsigned(r->address), unsigned(next->address));
                runline(d, cmd, true);
            }
        // Ending here rather than in the loop condition keeps n from wrapping when last is
        // 0xFFFFFFFF.
        if (n == last) break;
    }
    writeout(out);
    d.readsrcline(nullptr, 0);
}

// A null file takes the file of the last line record at pc; when none is found, or the line has no
// code, message 41 is reported and address is left unchanged.
bool lineaddress(Debugger& d, const char* file, uint32_t line, int32_t column, uint32_t& address) {
    DebugInfo& di = d.di();
    std::string name;
    if (file) {
        name = file;
    } else if (LineRecord* r = findlastat(di, d.pc())) {
        name = r->file;
    }
    LineRecord* r = name.empty() ? nullptr : vek::lineaddr(di, name, line, column);
    if (!r) {
        puterror({msgtext(MsgNoLine), "\n"});
        return false;
    }
    address = r->address;
    return true;
}

void showlineaddr(Debugger& d, const FileRecord& file, uint32_t line) {
    // Column -1 is passed for any column; the address is shown in a message box captioned "Address
    // of".
    LineRecord* r = vek::lineaddr(d.di(), file.name, line, -1);
    if (!r) {
        puterror({" No code at that location", "\n"});
        return;
    }
    platform::BoxRequest box;
    box.caption = "Address of";
    box.text = hextextb(r->address);
    platform::windowhost().messagebox(box);
}

}  // namespace vek
