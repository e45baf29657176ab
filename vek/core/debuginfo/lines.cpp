// Address lookups over the address-ordered debug records. Records sharing an
// address keep the order the reader gave them (a function end before the
// next file's start), so each lookup finds the first record at or above an
// address by binary search and then looks only at the records around it.
#include <algorithm>

#include "vek/core/debuginfo/lookup.h"
#include "vek/core/support/text.h"

namespace vek {

namespace {

// Gives the index of the first record at or above the address, or di.lines.size() when there is
// none. The binary search relies on di.lines being in address order, as finishdebugrecords leaves
// it.
size_t lowerat(const DebugInfo& di, uint32_t a) {
    return size_t(std::lower_bound(di.lines.begin(), di.lines.end(), a,
                                   [](const LineRecord* r, uint32_t x) { return r->address < x; }) -
                  di.lines.begin());
}
// Gives the index one past the last record at the address, so [lowerat, upperat) holds exactly the
// records there; the range is empty when no record is at the address.
size_t upperat(const DebugInfo& di, uint32_t a) {
    return size_t(std::upper_bound(di.lines.begin(), di.lines.end(), a,
                                   [](uint32_t x, const LineRecord* r) { return x < r->address; }) -
                  di.lines.begin());
}

bool ofkind(const LineRecord* r, std::initializer_list<uint8_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), r->kind) != kinds.end();
}

// The first record of the kinds at the address, else the last one below it.
LineRecord* lastbelow(const DebugInfo& di, uint32_t address, std::initializer_list<uint8_t> kinds) {
    // Records at the address are tried first, in stored order, and then those below it from the
    // nearest down. With Lines at 0x100 and 0x104, address 0x104 finds its own Line, while 0x102
    // falls back to the one at 0x100.
    size_t j = lowerat(di, address), k = upperat(di, address);
    for (size_t i = j; i < k; ++i)
        if (ofkind(di.lines[i], kinds)) return di.lines[i];
    for (size_t i = j; i-- > 0;)
        if (ofkind(di.lines[i], kinds)) return di.lines[i];
    return nullptr;
}

LineRecord* stmtat(const DebugInfo& di, uint32_t address, bool ownonly) {
    // Only records at exactly this address are looked at; the loop ends at the first record past
    // it.
    for (size_t i = lowerat(di, address); i < di.lines.size() && di.lines[i]->address == address; ++i) {
        LineRecord* r = di.lines[i];
        if (ownonly && !r->owner) continue;
        // Tables, End and Module records never count as the statement themselves.
        if (r->kind != kind::Tables && r->kind != kind::End && r->kind != kind::Module) return r;
        LineRecord* n = di.next(r);
        // An End followed at its own address by another record (owned, when ownonly asks) yields
        // that follower, whatever its kind.
        if (r->kind == kind::End && n && n->address == address && (!ownonly || n->owner)) return n;
    }
    return nullptr;
}

}  // namespace

LineRecord* findlineat(const DebugInfo& di, uint32_t address) {
    return lastbelow(di, address, {kind::Line, kind::Start});
}

LineRecord* findstopline(const DebugInfo& di, uint32_t address) {
    return lastbelow(di, address, {kind::Frame, kind::Exit, kind::Line, kind::Start});
}

LineRecord* findlastat(const DebugInfo& di, uint32_t address) {
    // Unlike findlineat, this scans down from the last record at the address, so of several Frame,
    // Line or Start records there the last stored one is returned.
    for (size_t i = upperat(di, address); i-- > 0;)
        if (ofkind(di.lines[i], {kind::Frame, kind::Line, kind::Start})) return di.lines[i];
    return nullptr;
}

LineRecord* findnextline(const DebugInfo& di, uint32_t address, int flag) {
    // The search starts strictly above the address; a flag of 0 also lets an End stop it.
    for (size_t i = upperat(di, address); i < di.lines.size(); ++i) {
        LineRecord* r = di.lines[i];
        if (r->kind == kind::Line || r->kind == kind::Start || (!flag && r->kind == kind::End)) return r;
    }
    return nullptr;
}

LineRecord* findkindat(const DebugInfo& di, LineRecord* rec, uint8_t k) {
    LineRecord* found = nullptr;
    for (LineRecord* r = rec; r && r->address == rec->address; r = di.next(r)) {
        if (r->kind != k) continue;
        found = r;
        // For Line the scan runs through every record at rec's address and keeps the last Line;
        // any other kind returns the first match. A null rec gives null.
        if (k != kind::Line) break;
    }
    return found;
}

LineRecord* findstmtat(const DebugInfo& di, uint32_t address) { return stmtat(di, address, false); }
LineRecord* findownstmtat(const DebugInfo& di, uint32_t address) { return stmtat(di, address, true); }

LineRecord* findframerec(const DebugInfo& di, LineRecord* rec) {
    // Only a record with an owner has a frame, and that frame is the Frame at the same address
    // with the same owner.
    if (!rec || !rec->owner) return nullptr;
    for (size_t i = lowerat(di, rec->address); i < di.lines.size() && di.lines[i]->address == rec->address; ++i)
        if (di.lines[i]->kind == kind::Frame && di.lines[i]->owner == rec->owner) return di.lines[i];
    return nullptr;
}

LineRecord* findexitrec(const DebugInfo& di, LineRecord* rec, uint32_t pc) {
    if (!rec) return nullptr;
    // At the record's own address only an Exit there counts; otherwise the first Exit from rec up
    // to and including pc is taken, in record order.
    if (pc == rec->address) return findkindat(di, rec, kind::Exit);
    for (LineRecord* r = rec; r && r->address <= pc; r = di.next(r))
        if (r->kind == kind::Exit) return r;
    return nullptr;
}

std::string_view cname(std::string_view label) {
    // A '$' suffix is stripped only when one or more digits follow it: "_main$2" becomes "_main",
    // while "x$" and "a$b" stay as they are.
    if (size_t d = label.rfind('$'); d != std::string_view::npos && d + 1 < label.size() &&
                                      label.find_first_not_of("0123456789", d + 1) == std::string_view::npos)
        label = label.substr(0, d);
    if (label.size() > 1 && label[0] == 'L') {
        size_t k = 1;
        while (k < label.size() && label[k] >= '0' && label[k] <= '7') ++k;
        // "L17_foo" gives "foo". An 'L' name of any other shape, such as "L_x", "L8_y" or "Loop",
        // comes back whole, without any '_' stripping.
        if (k > 1 && k < label.size() && label[k] == '_') return label.substr(k + 1);
        return label;
    }
    // "_main" gives "main"; a lone "_" is kept.
    if (label.size() > 1 && label[0] == '_') return label.substr(1);
    return label;
}

LineRecord* findtablesmark(const DebugInfo& di, const char* file, std::string_view func) {
    // A null file accepts any file. The exact name is tried over all records before the C name is
    // tried.
    for (LineRecord* r : di.lines)
        if (r->kind == kind::Tables && r->func == func && (!file || r->file == file)) return r;
    // The compiler names a function's tables by its C name, its code by its label.
    std::string_view plain = cname(func);
    if (plain != func)
        for (LineRecord* r : di.lines)
            if (r->kind == kind::Tables && r->func == plain && (!file || r->file == file)) return r;
    return nullptr;
}

LineRecord* findlinebyname(const DebugInfo& di, LineRecord* start, std::string_view file, uint32_t line,
                           uint32_t column, bool exact) {
    // A null start begins at the first record; records that are not Line, End or Start, and
    // records of other files, are passed over.
    for (LineRecord* r = start ? start : di.first(); r; r = di.next(r)) {
        if (r->kind != kind::Line && r->kind != kind::End && r->kind != kind::Start) continue;
        if (r->file != file) continue;
        if (exact) {
            if (r->line == line && r->column == column) return r;
        } else if (line >= r->line && (r->endline == r->line ? line < uint32_t(r->endline) + 1 : line < r->endline)) {
            return r;
        }
    }
    return nullptr;
}

void profilestep(DebugInfo& di, uint32_t address, uint32_t before, uint32_t now) {
    // The difference is taken unsigned, so a counter that wrapped between the two reads still
    // gives the right count: before 0xFFFFFFF0 and now 0x10 give 0x20.
    int32_t spent = int32_t(now - before);
    size_t j = lowerat(di, address), k = upperat(di, address);
    // Only the first record at the address that has none of the 0x43 kind bits and at least one of
    // the 0x28 bits is charged; the function then returns.
    for (size_t i = j; i < k; ++i) {
        LineRecord* r = di.lines[i];
        if (r->kind & 0x43) continue;
        if (!(r->kind & 0x28)) continue;
        // A Start whose record two places on lies at the same address passes the cycles and a hit
        // to that record, and keeps only a hit itself.
        if (r->kind == kind::Start && i + 2 < di.lines.size() && di.lines[i + 2]->address == address) {
            LineRecord* first = di.lines[i + 2];
            // The sum is formed unsigned, so going past INT32_MAX wraps instead of overflowing a
            // signed int.
            first->cycles = int32_t(uint32_t(first->cycles) + uint32_t(spent));
            first->hits++;
            r->hits++;
        } else {
            r->cycles = int32_t(uint32_t(r->cycles) + uint32_t(spent));
            r->hits++;
        }
        return;
    }
    // Nothing is counted when records lie at the address but none was chargeable, or when no
    // record lies at or below the address.
    if (j != k || k == 0) return;
    LineRecord* r = di.lines[k - 1];
    if (r->kind & 0x43) return;
    // An instruction without a record of its own adds its cycles, but no hit, to the nearest
    // record below. That record must lack the 0x43 bits and be either the last record or followed
    // by one with a 0x1C bit.
    if (k == di.lines.size() || (di.lines[k]->kind & 0x1C))
        r->cycles = int32_t(uint32_t(r->cycles) + uint32_t(spent));
}

std::string readtgtstrn(const std::function<uint8_t(uint32_t)>& getbyte, uint32_t address, uint32_t n) {
    std::string text = "\"";
    for (uint32_t kept = 0;; ++kept, ++address) {
        uint8_t c = getbyte(address);
        // The NUL and n checks come before the 250 limit, so a string ending at exactly 250
        // characters shows without "...", while a 251st character adds "..." instead.
        if (c == 0 || kept >= n) break;
        if (kept == 250) {
            text += "...";
            break;
        }
        // (as the evaluator shows a string: a byte above 126 is no text)
        text += escapedchar(c, '"');
    }
    text += '"';
    return text;
}

std::string readtgtstr(const std::function<uint8_t(uint32_t)>& getbyte, uint32_t address) {
    // Passing UINT32_MAX as n leaves only the NUL and the 250-character limit to end the text.
    return readtgtstrn(getbyte, address, UINT32_MAX);
}

int islinestart(const DebugInfo& di, uint32_t address) {
    size_t j = lowerat(di, address);
    // Below the address only a nameless start right before a line at the
    // address can settle the question.
    if (j > 0 && j < di.lines.size()) {
        const LineRecord* r = di.lines[j - 1];
        const LineRecord* n = di.lines[j];
        if (r->kind == kind::Start && r->func.empty() && n->kind == kind::Line && n->address == address) return 1;
    }
    // The scan runs upward from the first record at the address, and a Line exactly there answers
    // 1.
    for (size_t i = j; i < di.lines.size(); ++i) {
        const LineRecord* r = di.lines[i];
        if (r->kind == kind::Line && r->address == address) return 1;
        // A named Start above the address ends the search with 0. A nameless Start answers 1 when
        // the record after it is a Line at the address, and 0 when the Start lies at or above the
        // address.
        if (r->kind == kind::Start) {
            if (!r->func.empty()) {
                if (r->address > address) return 0;
            } else {
                const LineRecord* n = di.next(r);
                if (n && n->kind == kind::Line && n->address == address) return 1;
                if (r->address >= address) return 0;
            }
        }
        if (r->kind == kind::End && r->address > address) return 1;
    }
    return 0;
}

LineRecord* lineaddr(const DebugInfo& di, std::string_view file, uint32_t line, int32_t column) {
    // Records are met in address order, so the match at the lowest address is returned.
    for (LineRecord* r : di.lines) {
        if (r->kind != kind::Line && r->kind != kind::Start && r->kind != kind::End) continue;
        if (r->file == file && r->line == line && (column < 0 || r->column == uint32_t(column))) return r;
    }
    return nullptr;
}

}  // namespace vek
