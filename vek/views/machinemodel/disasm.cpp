// The Disassembly pane without a screen.
#include "vek/views/machinemodel/disasm.h"

#include <algorithm>
#include <cstdio>

namespace vek::views {

namespace {

// With no decoder the step is 4 bytes. A decoder that returns 0 gives a step of 2, so the walk
// always moves forward.
unsigned decodeat(const MemEnv& env, uint32_t a, std::string& text) {
    const unsigned n = env.decode ? env.decode(a, text) : 4;
    return n ? n : 2;
}

bool sourceline(const MemEnv& env, uint32_t pc, uint32_t& start, uint32_t& next) {
    return env.linerange && env.linerange(pc, start, next);
}

}  // namespace

void builddisalines(DisasmPane& p, const MemEnv& env, uint32_t address, bool keepstart, uint32_t pc) {
    const int n = std::max(p.linecount, 1);
    p.table.clear();
    p.lines.clear();
    uint32_t s = address, e = address;
    // keepstart leaves the highlight as it was. Otherwise, when pc equals address and starts a
    // source line, the lines begin at that line's start and the line is highlighted. In every
    // other case the highlight is empty at address.
    if (keepstart) {
        p.start = address;
    } else if (pc == address && sourceline(env, pc, s, e)) {
        p.start = p.hlstart = s;
        p.hlnext = e;
    } else {
        p.start = p.hlstart = p.hlnext = address;
    }
    uint32_t a = p.start;
    for (int i = 0; i < n; ++i) {
        std::string text;
        const unsigned len = decodeat(env, a, text);
        // The colour escape goes after the first blank, so the mnemonic uses ColMnemonic and the
        // operands use the text colour. Text with no blank gets the escape at its end.
        const size_t blank = text.find(' ');
        if (blank == std::string::npos) text += std::string{Esc, ColDisasmText};
        else text.insert(blank + 1, std::string{Esc, ColDisasmText});
        char head[16];
        // Example: address 0x1000 gives "00001000 ", which is 9 columns. This is why disasmclick
        // treats columns 0 to 7 as the address, 8 as the blank and 9 onward as text.
        std::snprintf(head, sizeof head, "%08x ", unsigned(a));
        p.table.push_back(a);
        p.lines.push_back(head + std::string{Esc, ColMnemonic} + text + " ");
        // end holds the address of the last line, not the address just past it.
        p.end = a;
        a += len;
    }
}

bool refreshdisasm(DisasmPane& p, const MemEnv& env, uint32_t pc) {
    // The lines count as filled only when there are at least linecount of them.
    const bool filled = !p.table.empty() && int(p.table.size()) >= std::max(p.linecount, 1);
    uint32_t s = pc, e = pc;
    const bool line = sourceline(env, pc, s, e);
    // Because the test is pc < p.end, a pc on the last line counts as off screen and the lines are
    // rebuilt.
    bool visible = filled && pc >= p.start && pc < p.end;
    if (visible && line)
        visible = s >= p.start && e < p.end && std::find(p.table.begin(), p.table.end(), pc) != p.table.end();
    if (visible) {
        p.hlstart = line ? s : pc;
        p.hlnext = line ? e : pc;
        return false;
    }
    builddisalines(p, env, pc, false, pc);
    return true;
}

bool scrolldisasm(DisasmPane& p, const MemEnv& env, ScrollAction a, uint32_t pc) {
    if (env.running && env.running()) return false;
    std::string text;
    if (a == LineUp || a == PageUp) {
        // At address 0 the lines stay as they are, yet the call still counts as handled.
        if (p.start == 0) return true;
        uint32_t back = 8;
        // The loop looks for the smallest k, from 1 to 7, whose instruction decodes to exactly k
        // bytes and so ends at start; k equal to start stops at address 0. Example: start 0x1000,
        // where the decode at 0xFFF is not 1 byte and the decode at 0xFFE is 2 bytes, gives back
        // 2. If no k fits, the step back is 8.
        for (uint32_t k = 1; k <= 7; ++k)
            if (k == p.start || decodeat(env, p.start - k, text) == k) {
                back = k;
                break;
            }
        builddisalines(p, env, p.start - back, true, pc);
    } else {
        // Moving down starts from the second line's address. With fewer than two lines, it starts
        // at start plus the length of the first instruction.
        const uint32_t next = p.table.size() < 2 ? p.start + decodeat(env, p.start, text) : p.table[1];
        builddisalines(p, env, next, true, pc);
    }
    return true;
}

bool disasmkey(char c, std::string& command) {
    command.clear();
    switch (c) {
    case 'g': command = "go"; return true;
    case 'G': command = "tgo"; return true;
    case 'i': case 'I': case 's': case 'S': command = "istep"; return true;
    // These keys are accepted but produce no command.
    case 'a': case 'A': case 'b': case 'B': case 'r': case 'R': case 'w': case 'W': return true;
    default: return false;
    }
}

MemClick disasmclick(const DisasmPane& p, const MemEnv& env, int row, int col, bool right, unsigned keys) {
    MemClick r;
    // While the target runs, a click only beeps.
    if (env.running && env.running()) return r.what = MemClick::Beep, r;
    if (row < 0 || size_t(row) >= p.table.size() || col < 0) return r;
    const uint32_t a = p.table[size_t(row)];
    // A left double click on an address that carries an event does nothing.
    if (col <= 7) return addressclick(env, a, keys, right);
    if (col == 8) return r;
    // The line's text with the escapes taking no column.
    std::string text;
    const std::string& l = p.lines[size_t(row)];
    // Each escape and the byte after it are dropped, so a click's column lines up with the visible
    // text.
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i] == Esc) ++i;
        else text += l[i];
    return wordclick(text, size_t(col), 9);
}

}  // namespace vek::views
