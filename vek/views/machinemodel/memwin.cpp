// Memory windows without a screen: lines, scrolling, clicks, editing, dumps.
#include "vek/views/machinemodel/memwin.h"
#include "vek/views/model/savefile.h"

#include <algorithm>
#include <cstdio>

namespace vek::views {

namespace {

// Eight zero-padded lowercase hex digits. Every line starts with this address and one space, so
// columns 0-7 are the address, column 8 is a blank and the values start at column 9; the clicks
// and the edit below count from these offsets.
std::string hex8(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", unsigned(v));
    return b;
}

// Reads size bytes with the first byte as the most significant, e.g. bytes 12 34 at a with size 2
// give 0x1234. Without a peek hook every byte reads as 0.
uint32_t peekvalue(const MemEnv& env, uint32_t a, int size) {
    uint32_t v = 0;
    for (int k = 0; k < size; ++k) v = v << 8 | (env.peek ? env.peek(a + uint32_t(k)) : 0);
    return v;
}

// The length and the text come from the decode hook. With no hook the length is 4 and the text is
// empty. A zero length is taken as 2, so callers that step by it always move on.
unsigned insnlength(const MemEnv& env, uint32_t a, std::string* text = nullptr) {
    std::string t;
    const unsigned n = env.decode ? env.decode(a, t) : 4;
    if (text) *text = t;
    return n ? n : 2;
}

// Any format other than the three named ones reads as base 16.
int base(int format) { return format == FmtBinary ? 2 : format == FmtOctal ? 8 : format == FmtDecimal ? 10 : 16; }

// Hex letters are accepted in either case; edittype folds the case when it reads the digits back.
bool isdigitof(char c, int format) {
    switch (format) {
    case FmtBinary: return c == '0' || c == '1';
    case FmtOctal: return c >= '0' && c <= '7';
    case FmtDecimal: return c >= '0' && c <= '9';
    default: return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
}

// The top bit is dropped before the test, so 0xC1 shows as 'A'. Control codes and 127 show as '.'.
char asciiof(uint8_t b) {
    const uint8_t c = b & 0x7F;
    return c < 32 || c == 127 ? '.' : char(c);
}

// The text of one data line: values from memory (the edited element with
// digits pending from the baseline), changed values marked against the
// baseline; with store the values become the baseline.
std::string dataline(MemoryWindow& w, const MemEnv& env, int row, bool store) {
    // Row address, e.g. start 0x1000 with 8 bytes per line gives 0x1010 for row 2.
    const uint32_t a = w.start + uint32_t(row * w.bytesperline);
    const int per = w.bytesperline / w.size;
    std::string t = hex8(a) + " ";
    std::vector<uint8_t> bytes;
    for (int j = 0; j < per; ++j) {
        // Table index of the element. Rows follow one another, so with 4 elements per row the
        // third element of row 1 is index 6.
        const size_t idx = size_t(row * per + j);
        uint32_t v = peekvalue(env, a + uint32_t(j * w.size), w.size);
        // While digits are pending, the table holds the typed value, so the row shows it before it
        // reaches memory.
        if (w.edit == ValueEdit && w.typed && int(idx) == w.editindex && idx < w.table.size()) v = w.table[idx];
        // Bytes go out most significant first, the order peekvalue read them in, so the ASCII
        // column keeps memory order.
        for (int k = w.size - 1; k >= 0; --k) bytes.push_back(uint8_t(v >> (8 * k)));
        // With store, the value becomes the baseline and nothing is marked; later builds without
        // store compare against it.
        if (store) {
            if (idx < w.table.size()) w.table[idx] = v;
            t += elementtext(v, w.format, w.size) + " ";
        } else if (idx < w.table.size() && w.table[idx] != v) {
            // The escape pairs switch colour and take no column when drawn.
            t += std::string{Esc, ColChanged} + elementtext(v, w.format, w.size) + std::string{Esc, ColText} + " ";
        } else {
            t += elementtext(v, w.format, w.size) + " ";
        }
    }
    if (w.ascii)
        for (uint8_t b : bytes) t += asciiof(b);
    return t;
}

void redrawrow(MemoryWindow& w, const MemEnv& env, int row) {
    // Rows outside the built lines are ignored. The row is built without store, so its changed
    // marks stay.
    if (row >= 0 && size_t(row) < w.lines.size()) w.lines[size_t(row)] = dataline(w, env, row, false);
}

void writepending(MemoryWindow& w, const MemEnv& env) {
    if (w.edit != ValueEdit || !w.typed) return;
    // The count is cleared before the write, so a second call writes nothing. updated is called
    // even when there is no put hook.
    w.typed = 0;
    // The element's address is start plus editindex times size, because the table index runs
    // through the rows in memory order.
    if (size_t(w.editindex) < w.table.size() && env.put)
        env.put(w.start + uint32_t(w.editindex * w.size), w.table[size_t(w.editindex)], w.size);
    if (env.updated) env.updated();
}

}  // namespace

// The row is picked by format 1-4, and any other format uses the fourth row. The column is picked
// by size 1, size 2, or anything else as 4.
int elementdigits(int format, int size) {
    static const int digits[4][3] = {{8, 16, 32}, {3, 6, 12}, {3, 5, 12}, {2, 4, 8}};
    const int s = size == 1 ? 0 : size == 2 ? 1 : 2;
    return digits[(format >= 1 && format <= 4 ? format : 4) - 1][s];
}

// Digits come from repeated division and are left-padded with zeros to the width. Only 4-byte
// decimal values with the top bit set are shown as negative, and the minus takes one place of the
// width: 0xFFFFFFFF becomes 1, padded to one digit fewer, with "-" in front. Longer digit strings
// are not cut.
std::string elementtext(uint32_t v, int format, int size) {
    const int n = elementdigits(format, size);
    const bool negative = format == FmtDecimal && size == 4 && (v & 0x80000000u);
    if (negative) v = 0u - v;
    std::string t;
    const unsigned b = unsigned(base(format));
    do {
        t.insert(t.begin(), "0123456789abcdef"[v % b]);
        v /= b;
    } while (v);
    const size_t want = size_t(negative ? n - 1 : n);
    if (t.size() < want) t.insert(0, want - t.size(), '0');
    return negative ? "-" + t : t;
}

// Unknown sizes become 2 and unknown formats become hex. lineChars is the width of the value area,
// e.g. 8 bytes per line of size 2 give 4 elements of elemChars each. Setting rebuild makes the
// next buildmemlines take a fresh baseline.
void MemoryWindow::setformat(int s, int f, bool a, int bpl) {
    size = s == 1 || s == 4 ? s : 2;
    format = f >= 1 && f <= 4 ? f : FmtHex;
    ascii = a;
    bytesperline = bpl;
    elemChars = elementchars(format, size);
    lineChars = bytesperline / size * elemChars;
    widest = datawidth();
    rebuild = true;
}

MemoryWindow datawindow(uint32_t start, int size, int format, bool ascii) {
    MemoryWindow w;
    w.kind = DataWindow;
    w.start = start;
    // Binary lines hold 4 bytes; the other formats hold 8.
    w.setformat(size, format, ascii, format == FmtBinary ? 4 : 8);
    return w;
}

MemoryWindow codewindow(uint32_t start) {
    MemoryWindow w;
    w.kind = CodeWindow;
    w.start = start;
    return w;
}

void buildmemlines(MemoryWindow& w, const MemEnv& env) {
    // At least one line is built even when nothing is visible.
    const int n = std::max(w.visiblelines, 1);
    w.lines.clear();
    if (w.kind == DataWindow) {
        // One past the last shown byte, e.g. start 0x2000 with 5 lines of 8 bytes ends at 0x2028;
        // nextrow ends an edit when it reaches it.
        w.end = w.start + uint32_t(n * w.bytesperline);
        const size_t count = size_t(n * (w.bytesperline / w.size));
        // The baseline is reset on request or when the element count changed, as after a resize,
        // so changed marks restart from current memory.
        const bool store = w.rebuild || w.table.size() != count;
        if (store) w.table.assign(count, 0);
        for (int row = 0; row < n; ++row) w.lines.push_back(dataline(w, env, row, store));
        w.widest = w.datawidth();
    } else {
        // The pc and the line range are kept for the views' pc and range colouring.
        w.pc = env.pc ? env.pc() : 0;
        w.haverange = env.linerange && env.linerange(w.pc, w.linestart, w.linenext);
        // The table holds each row's address plus one more entry for the address after the last
        // row.
        w.table.assign(size_t(n) + 1, 0);
        uint32_t a = w.start;
        for (int row = 0; row < n; ++row) {
            std::string text;
            const unsigned len = insnlength(env, a, &text);
            const size_t blank = text.find(' ');
            // The text colour starts at the first blank, so only the mnemonic takes the mnemonic
            // colour; text with no blank is all mnemonic.
            if (blank == std::string::npos) text += std::string{Esc, ColText};
            else text.insert(blank, std::string{Esc, ColText});
            std::string line = hex8(a) + " " + std::string{Esc, ColMnemonic} + text;
            // In code windows widest only grows, keeping the widest line seen.
            w.widest = std::max(w.widest, int(line.size()));
            w.lines.push_back(std::move(line));
            w.table[size_t(row)] = a;
            a += len;
            w.table[size_t(row) + 1] = a;
        }
        w.end = a;
    }
    w.rebuild = false;
    // The first column is cut back so the last columns still fill the view, e.g. widest 70 with 50
    // visible allows at most 20.
    if (w.widest <= w.visiblecols) w.firstcol = 0;
    else w.firstcol = std::min(w.firstcol, w.widest - w.visiblecols);
}

bool scrollmem(MemoryWindow& w, const MemEnv& env, ScrollAction a) {
    // Refused while the target runs; the caller beeps on false.
    if (env.running && env.running()) return false;
    w.edit = NoEdit;   // a scroll drops an edit and what was typed
    w.typed = 0;
    if (w.kind == DataWindow) {
        // Data windows move in 8-byte steps and pages of 8 bytes per visible line, with the
        // address wrapping around 0.
        const uint32_t page = uint32_t(8 * std::max(w.visiblelines, 1));
        switch (a) {
        case LineUp: w.start -= 8; break;
        case LineDown: w.start += 8; break;
        case PageUp: w.start -= page; break;
        case PageDown: w.start += page; break;
        }
        w.rebuild = true;
    } else if (a == LineUp || a == PageUp) {
        // At address 0 a line up does nothing, but it is not refused and the lines are not
        // rebuilt.
        if (a == LineUp && w.start == 0) return true;
        uint32_t back = 8;
        // Takes the first k from 1 to 7 whose instruction at start-k is exactly k long, i.e. one
        // that ends at the current start; failing that, the step is 8. A line up never goes below
        // address 0, and a page up moves back the same single step.
        for (uint32_t k = 1; k <= 7; ++k) {
            if (a == LineUp && k == w.start) { back = k; break; }
            if (insnlength(env, w.start - k) == k) { back = k; break; }
        }
        w.start -= back;
    } else {
        // Line down and page down both move on by one instruction.
        w.start += insnlength(env, w.start);
    }
    buildmemlines(w, env);
    return true;
}

MemClick memclick(MemoryWindow& w, const MemEnv& env, int row, int col, unsigned keys) {
    MemClick r;
    if (env.running && env.running()) { r.what = MemClick::Beep; return r; }
    // Rows outside the built lines and negative columns do nothing.
    if (row < 0 || row >= int(w.lines.size()) || col < 0) return r;
    if (w.kind == DataWindow) {
        // In a data window, columns 0-8 (the address and its blank) take no click.
        if (col >= 9) {
            editstart(w, row, col);
            if (w.edit != NoEdit) r.what = MemClick::Edit;
        }
        return r;
    }
    // In a code window the column picks the address (0-7), the blank (8) or the decoded text,
    // whose offset is col-9.
    const uint32_t a = w.table[size_t(row)];
    if (col <= 7) return addressclick(env, a, keys);
    if (col == 8) return r;
    std::string text;
    insnlength(env, a, &text);
    return wordclick(text, size_t(col - 9));
}

MemClick addressclick(const MemEnv& env, uint32_t a, unsigned keys, bool withevent) {
    MemClick r;
    r.address = a;
    // A negative eventat result, or no hook, means there is no event at the address.
    const int ev = env.eventat ? env.eventat(a) : -1;
    if (ev >= 0) {
        // Without withevent, a click on an event returns only the address, with what left as
        // Nothing.
        if (!withevent) return r;
        const bool shift = keys & KeyShift, ctrl = keys & KeyCtrl;
        // Shift, Ctrl or both pick one of three command numbers; with neither, a popup is asked
        // for.
        r.eventcmd = shift && ctrl ? 803 : shift ? 801 : ctrl ? 802 : 0;
        r.what = r.eventcmd ? MemClick::EventCommand : MemClick::EventPopup;
        return r;
    }
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", unsigned(a));
    r.what = MemClick::Command;
    // E.g. a plain click at 0x1f00 gives "break @0x1f00", and with KeyW it gives "watch @0x1f00".
    r.text = std::string(keys & KeyW ? "watch @" : "break @") + b;
    return r;
}

MemClick wordclick(const std::string& text, size_t at, size_t first) {
    MemClick r;
    auto inword = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '.';
    };
    // Clicks beyond the text, before first, or on a non-word character give nothing.
    if (at >= text.size() || at < first || !inword(text[at])) return r;
    // The word grows both ways from the clicked character but not before first, e.g. "bl foo.bar"
    // clicked at 5 gives "foo.bar".
    size_t b = at, e = at;
    while (b > first && inword(text[b - 1])) --b;
    while (e < text.size() && inword(text[e])) ++e;
    r.what = MemClick::Symbol;
    r.text = text.substr(b, e - b);
    return r;
}

void editstart(MemoryWindow& w, int row, int col) {
    // A new click drops the old edit and its typed digits without writing them.
    if (w.edit != NoEdit) w.edit = NoEdit, w.typed = 0;
    if (w.kind != DataWindow || row < 0 || row >= std::max(w.visiblelines, 1) || col < 9) return;
    if (col - 9 < w.lineChars) {
        // caretpos is col-8, so each element's first digit is position 1. Multiples of elemChars
        // are the blanks between elements and start no edit: with elemChars 5, columns 9-12 are
        // positions 1-4 and column 13 is refused.
        if ((col - 8) % w.elemChars == 0) return;
        // editaddr is the row's first address in both fields; the caret position gives the place
        // within the row.
        w.editaddr = w.start + uint32_t(row * w.bytesperline);
        w.caretpos = col - 8;
        w.edit = ValueEdit;
    } else if (w.ascii && col - 9 - w.lineChars < w.bytesperline) {
        // The ASCII field starts at column lineChars+9, which is byte 0 of the row; caretpos is
        // the byte offset.
        w.editaddr = w.start + uint32_t(row * w.bytesperline);
        w.caretpos = col - w.lineChars - 9;
        w.edit = AsciiEdit;
    } else {
        return;
    }
    w.caretcol = col;
    w.caretrow = row;
    w.typed = 0;
}

namespace {

// Moves the caret to the next row's first cell of its field; false when
// that leaves the shown range (the edit ends).
bool nextrow(MemoryWindow& w, bool ascii) {
    w.editaddr += uint32_t(w.bytesperline);
    w.caretrow += 1;
    // The value field restarts at position 1 (the first digit), the ASCII field at 0.
    w.caretpos = ascii ? 0 : 1;
    w.caretcol = ascii ? w.lineChars + 9 : 9;
    // The edit ends at the end of the shown range or past the last visible row.
    if (w.editaddr == w.end || w.caretrow >= std::max(w.visiblelines, 1)) {
        w.edit = NoEdit;
        return false;
    }
    return true;
}

}  // namespace

bool edittype(MemoryWindow& w, const MemEnv& env, char c) {
    if (w.edit == NoEdit) return false;
    // Enter writes what is pending and ends the edit.
    if (c == '\r' || c == '\n') {
        editend(w, env);
        return true;
    }
    const int row = w.caretrow;
    const int per = w.bytesperline / w.size;
    if (w.edit == AsciiEdit) {
        // Only printable ASCII is taken; false is a beep.
        if (c < 32 || c > 126) return false;
        const uint32_t a = w.editaddr + uint32_t(w.caretpos);
        // The byte is written at once, and the element holding it is read back into the baseline
        // so it is not marked as changed.
        if (env.put) env.put(a, uint8_t(c), 1);
        const int idx = row * per + w.caretpos / w.size;
        if (size_t(idx) < w.table.size())
            w.table[size_t(idx)] = peekvalue(env, w.editaddr + uint32_t(w.caretpos / w.size * w.size), w.size);
        if (env.updated) env.updated();
        redrawrow(w, env, row);
        w.caretpos += 1;
        w.caretcol += 1;
        if (w.caretpos >= w.bytesperline) nextrow(w, true);
        return true;
    }
    if (!isdigitof(c, w.format)) return true;   // not a digit of this base: ignored
    // The element within the row comes from the caret, plus row*per from the row's offset, e.g.
    // position 7 with elemChars 5 in row 1 of 4 elements gives 1+4=5.
    const int idx = (w.caretpos - 1) / w.elemChars + int(w.editaddr - w.start) / w.size;
    if (size_t(idx) >= w.table.size()) return false;
    // Moving to another element first writes the one with pending digits.
    if (w.typed && idx != w.editindex) writepending(w, env);
    std::string text = elementtext(w.table[size_t(idx)], w.format, w.size);
    // The digit goes into the element's current text, pending or baseline, at the caret's place; a
    // minus sign cannot be overtyped.
    const size_t at = size_t((w.caretpos - 1) % w.elemChars);
    if (at >= text.size() || text[at] == '-') return false;
    text[at] = c;
    // Read back in the base; a value beyond the element is refused.
    const bool negative = text[0] == '-';
    uint64_t v = 0;
    for (size_t k = negative ? 1 : 0; k < text.size(); ++k) {
        const char d = text[k];
        // Or-ing 0x20 folds upper-case hex letters to lower case.
        const int dv = d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10;
        v = v * uint64_t(base(w.format)) + uint64_t(dv);
    }
    // A negative 4-byte decimal may reach 0x80000000 (-2147483648). Larger magnitudes, or values
    // beyond the element size, are a beep.
    const uint64_t limit = w.size == 1 ? 0xFF : w.size == 2 ? 0xFFFF : negative ? 0x80000000u : 0xFFFFFFFFu;
    if (v > limit) return false;
    w.table[size_t(idx)] = negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
    w.editindex = idx;
    w.typed += 1;
    // The value is written when the caret is on the element's last digit (e.g. position 4 with
    // elemChars 5) or once 2*size digits have been typed.
    if ((w.caretpos + 1) % w.elemChars == 0 || w.typed >= 2 * w.size) writepending(w, env);
    redrawrow(w, env, row);
    w.caretpos += 1;
    w.caretcol += 1;
    // The caret skips the blank after an element. At the line end it moves to the next row, or the
    // edit ends.
    if (w.caretpos >= w.lineChars) nextrow(w, false);
    else if (w.caretpos % w.elemChars == 0) w.caretpos += 1, w.caretcol += 1;
    return true;
}

bool editarrow(MemoryWindow& w, const MemEnv& env, int key) {
    if (w.edit == NoEdit) return false;
    // Pending digits are written before the caret moves.
    writepending(w, env);
    int row = w.caretrow, col = w.caretcol;
    // The field's first and last cells: digits run from column 9 to lineChars+7, leaving the final
    // blank; ASCII runs from lineChars+9 for bytesperline cells.
    const int first = w.edit == AsciiEdit ? w.lineChars + 9 : 9;
    const int last = w.edit == AsciiEdit ? w.lineChars + 8 + w.bytesperline : w.lineChars + 7;
    const bool value = w.edit == ValueEdit;
    switch (key) {
    case KeyLeft:
        // Left and right wrap to the far end of the previous or next row and jump over blanks; up
        // and down keep the column.
        if (col <= first) row -= 1, col = last;
        else if (--col, value && (col - 8) % w.elemChars == 0) --col;
        break;
    case KeyRight:
        if (col >= last) row += 1, col = first;
        else if (++col, value && (col - 8) % w.elemChars == 0) ++col;
        break;
    case KeyUp: row -= 1; break;
    case KeyDown: row += 1; break;
    default: return false;
    }
    // Moving off the visible rows is refused, and the edit stays where it was.
    if (row < 0 || row >= std::max(w.visiblelines, 1)) return false;
    // editstart re-checks the new cell and clears typed.
    editstart(w, row, col);
    return true;
}

void editend(MemoryWindow& w, const MemEnv& env) {
    if (w.edit == NoEdit) return;
    writepending(w, env);
    // The row is rebuilt so that the written value shows as memory.
    redrawrow(w, env, w.caretrow);
    w.edit = NoEdit;
}

std::string codedump(const MemEnv& env, uint32_t from, uint32_t to) {
    std::string out;
    // Both from and to are included; the 64-bit counter lets to be 0xFFFFFFFF without wrapping.
    for (uint64_t a = from; a <= to;) {
        std::string text;
        const unsigned len = insnlength(env, uint32_t(a), &text);
        std::string line = hex8(uint32_t(a)) + "  ";
        // Shows up to 9 instruction bytes in hex, with two blanks for each missing one so the text
        // lines up; longer instructions show only their first 9.
        for (unsigned k = 0; k < 9; ++k) {
            if (k < len) {
                char b[4];
                std::snprintf(b, sizeof b, "%02x", unsigned(env.peek ? env.peek(uint32_t(a) + k) : 0));
                line += b;
            } else {
                line += "  ";
            }
        }
        out += line + text + "\n";
        a += len;
    }
    return out;
}

std::string datadump(const MemoryWindow& w, const MemEnv& env, uint32_t from, uint32_t to) {
    std::string out;
    // Here to is excluded; each line shows bytesperline bytes in the window's format and size.
    for (uint64_t l = from; l < to; l += uint64_t(w.bytesperline)) {
        std::string line = hex8(uint32_t(l)) + " ";
        std::string chars;
        for (int k = 0; k < w.bytesperline; k += w.size) {
            line += elementtext(peekvalue(env, uint32_t(l) + uint32_t(k), w.size), w.format, w.size) + " ";
        }
        if (w.ascii)
            for (int k = 0; k < w.bytesperline; ++k) line += asciiof(env.peek ? env.peek(uint32_t(l) + uint32_t(k)) : 0);
        out += line + "\n";
    }
    return out;
}

std::string srecdump(const MemEnv& env, uint32_t from, uint32_t to) {
    // Chooses S1, S2 or S3 records by whether both ends fit in 16 or 24 bits; abytes is the
    // address width of 2, 3 or 4.
    const int type = from <= 0xFFFF && to <= 0xFFFF ? 1 : from > 0xFFFFFF || to > 0xFFFFFF ? 3 : 2;
    const int abytes = type + 1;
    std::string out;
    char b[8];
    for (uint64_t a = from; a <= to;) {
        // At most 32 data bytes per record. The count is taken in 64 bits so that to = 0xFFFFFFFF
        // still ends the loop.
        const unsigned n = unsigned(std::min<uint64_t>(32, uint64_t(to) - a + 1));
        // The count covers address, data and the checksum byte, e.g. 32 bytes with a 2-byte
        // address give 0x23.
        const unsigned count = n + unsigned(abytes) + 1;
        unsigned sum = count;
        std::snprintf(b, sizeof b, "S%d%02X", type, count);
        out += b;
        for (int k = abytes - 1; k >= 0; --k) {
            const unsigned byte = unsigned(a >> (8 * k)) & 0xFF;
            sum += byte;
            std::snprintf(b, sizeof b, "%02X", byte);
            out += b;
        }
        for (unsigned k = 0; k < n; ++k) {
            const unsigned byte = env.peek ? env.peek(uint32_t(a + k)) : 0;
            sum += byte;
            std::snprintf(b, sizeof b, "%02X", byte);
            out += b;
        }
        // The checksum is the ones' complement of the low byte of the sum of count, address and
        // data bytes.
        std::snprintf(b, sizeof b, "%02X\n", ~sum & 0xFF);
        out += b;
        a += n;
    }
    // The closing record matches the type of the data records.
    out += type == 1 ? "S903FFFFFE\n" : type == 2 ? "S804FFFFFFFE\n" : "S705FFFFFFFFFE\n";
    return out;
}

bool writedump(const std::string& path, const std::string& text,
               const std::function<void(const std::string&)>& error) {
    std::string why;
    // On failure the reason goes to the error callback and false is returned.
    if (!savewindowfile(path, text, why)) {
        if (error) error(why);
        return false;
    }
    return true;
}

std::string maincaption(bool cancelled, const std::string& path, const std::string& function,
                        const std::string& file, uint32_t line) {
    // A cancel shows the bare name; with no path, the name and a space.
    if (cancelled) return "Vek";
    std::string t = "Vek ";
    if (path.empty()) return t;
    t += "(" + path + ")";
    if (function.empty()) return t;
    t += "  ";
    // A function of "." adds no function name, only file and line; otherwise e.g. "Vek (p)
    // main():a.c:12 ".
    if (function != ".") t += function + "():";
    // Only the low 16 bits of the line are shown.
    t += file + ":" + std::to_string(line & 0xFFFF) + " ";
    return t;
}

std::string maptext(const std::vector<MapSection>& sections) {
    std::string t;
    for (const MapSection& s : sections) {
        char line[96];
        // Names are cut or padded to 16 columns so the addresses line up.
        std::string name = s.name.substr(0, 16);
        name.resize(16, ' ');
        // the size in 64 bits: a section over all 4 GiB has 2^32 bytes
        const uint64_t size = s.last >= s.start ? uint64_t(s.last) - s.start + 1 : 0;
        std::snprintf(line, sizeof line, "0x%08x  0x%08x (", unsigned(s.start), unsigned(s.last));
        // colour escapes are two bytes, 0x01 and the palette entry
        t += "  \x01\x03" + name + " \x01\x01" + line + "\x01\x02" + std::to_string(size) + "\x01\x01 bytes) \n";
    }
    return t;
}

}  // namespace vek::views
