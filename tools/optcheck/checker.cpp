// The rewrite checker: see checker.h.
//
// Memory of a run (every address reachable with a 16-bit displacement from
// r0, so that the stubs need no base register):
//   0x0100  trace offset, 0x0104/0x010C spilled r11/r12, 0x0108 call count,
//           0x0110 a jump-table target
//   0x0200  the address table r2 points at (pointers)
//   0x0400  the data symbols, 0x80 bytes each
//   0x1800  more pointer targets
//   0x2800  the call trace, a ring of 0xF80 bytes
//   0x3800  the stack; r1 starts at 0x4000, what lies below it is the
//           function's own frame and is not compared
//   0x100000  the halt half-word (the return address), then the code: far
//           above the data, so that a loop that reads on past the data
//           reads nothing that differs between the two versions
#include "tools/optcheck/checker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "assembler/asm.h"
#include "optimizer/opt.h"
#include "toollib/options.h"
#include "toollib/quit.h"
#include "toollib/services.h"
#include "vek/core/exec/simtarget.h"

namespace optcheck {

namespace {

// Scratch words of the stubs: the trace ring's current byte offset, the saved r11 and r12, the
// number of calls so far, and the target a c_jrtab stub passes to its own return.
constexpr uint32_t kTraceOffset = 0x100, kSpill11 = 0x104, kCallCount = 0x108, kSpill12 = 0x10C,
                   kJumpTarget = 0x110;
// 128 words fill 0x200 to 0x400, where the data symbols start.
constexpr uint32_t kTable = 0x200, kTableWords = 128;
// 40 symbols of 0x80 bytes fill 0x400 to 0x1800, exactly up to the arena; compare refuses more.
constexpr uint32_t kData = 0x400, kDataSize = 0x80, kMaxSymbols = 40;
constexpr uint32_t kArena = 0x1800, kArenaSize = 0x1000;
// The ring uses 0xF80 bytes of the 0x1000 reserved. The offset stays a multiple of 4 below 0xF80,
// so an entry of the id and 32 registers (0x84 bytes) written at 0xF7C ends at 0x1000, inside the
// region.
constexpr uint32_t kTrace = 0x2800, kTraceRing = 0xF80;
// The caller's part of the stack, 0x4000 to 0x4800, is what difference compares. The randomstate
// fill covers the whole range from 0x3800 to 0x4800.
constexpr uint32_t kStackLow = 0x3800, kStackTop = 0x4800, kEntrySp = 0x4000;
constexpr uint32_t kHalt = 0x100000;

// Digits are word characters but can't start a name, so a number is never taken as one.
bool wordstart(char c) { return opt::iswordchar(c) && !(c >= '0' && c <= '9'); }

// A final newline gives no empty last line, and a '\r' before a newline is dropped: "a\r\nb\n"
// gives "a" and "b".
std::vector<std::string> splitlines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t e = text.find('\n');
        std::string line(text.substr(0, e));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (e == std::string_view::npos) break;
        text.remove_prefix(e + 1);
    }
    return lines;
}

std::string trim(std::string_view s) {
    s = opt::skipspace(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Name tokens of an operand text, without register names, numbers and
// relocation suffixes (x@ha gives x).
std::vector<std::string> names(std::string_view t) {
    // A token counts only where it starts a word: after a word character or '@' the scan moves on,
    // so in "0x10" the x is skipped and in "x@ha" only x is taken. Quoted text is skipped, and a
    // ';' outside quotes ends the scan. Leading dots are removed and register names are dropped.
    std::vector<std::string> out;
    bool quoted = false;
    for (size_t i = 0; i < t.size();) {
        char c = t[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == ';') break;
        if (quoted || !wordstart(c) || (i > 0 && (opt::iswordchar(t[i - 1]) || t[i - 1] == '@'))) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < t.size() && opt::iswordchar(t[e])) ++e;
        std::string name(t.substr(i, e - i));
        i = e;
        while (!name.empty() && name[0] == '.') name.erase(0, 1);
        if (name.empty() || opt::regclass(name)) continue;
        out.push_back(name);
    }
    return out;
}

// ---- one version of the function ----

struct Function {
    // entry is empty when no "name:" line stands before the first FL: marker; the wrapper then
    // supplies its own.
    std::string entry;
    std::vector<std::string> body;        // the lines the wrapper keeps
    std::set<std::string> labels;         // defined in the body
    std::set<std::string> defined;        // by equ and set lines
    // Targets of calls, and of branches to names the function does not define, as read by
    // targetof.
    std::set<std::string> callees;
    std::set<std::string> mentioned;      // every other name of an operand or data line
};

struct CallInfo {
    uint32_t returns = 0;                         // registers the function returns
    std::map<std::string, uint32_t> args;         // registers each called function takes
};

// The lines of the function: between the FL: markers when there are any,
// the entry label being the label before the first one.
std::vector<std::string> functionlines(std::string_view text, std::string& entry) {
    // With no FL: line, the whole text is the function and entry stays empty. Otherwise the lines
    // strictly between the first FL: and the next one (or the end) are kept. Going back from the
    // first marker, blank, ';' and '.' lines are passed over; the next line must be a lone "name:"
    // with no space to give the entry.
    std::vector<std::string> lines = splitlines(text);
    auto isfl = [](const std::string& l) { return trim(l).starts_with("FL:"); };
    auto first = std::find_if(lines.begin(), lines.end(), isfl);
    entry.clear();
    if (first == lines.end()) return lines;
    for (auto it = first; it != lines.begin();) {
        --it;
        std::string t = trim(*it);
        if (t.empty() || t[0] == ';' || t[0] == '.') continue;
        if (!t.empty() && t.back() == ':' && t.find(' ') == std::string::npos) entry = t.substr(0, t.size() - 1);
        break;
    }
    auto last = std::find_if(first + 1, lines.end(), isfl);
    return std::vector<std::string>(first + 1, last);
}

struct Parsed {
    std::unique_ptr<opt::InsnNode> node;
    std::string label;   // a label standing in front of it on the same line
};

// Splits a line into its label (if any) and a parsed node of the rest.
Parsed parseline(opt::Optimizer& o, const std::string& line) {
    // When the parser sees a label in front of text, the line is split at its first colon and the
    // rest is parsed again, so the label's colon must be the first colon on the line.
    Parsed p;
    p.node.reset(opt::parseinsn(o, line));
    if ((p.node->kind & opt::KLabelText) == opt::KLabelText) {
        size_t colon = line.find(':');
        p.label = trim(std::string_view(line).substr(0, colon));
        p.node.reset(opt::parseinsn(o, std::string_view(line).substr(colon + 1)));
    }
    return p;
}

bool ismnemonic(const opt::InsnNode* n, std::string_view m) {
    return n->isinsn() && std::string_view(opt::insnrow(n->kind).generic->mnemonic) == m;
}

// A branch or call that names its target: the target, else "".
std::string targetof(const opt::InsnNode* n) {
    // Only branches that write a label, and calls whose generic mnemonic begins with b, name a
    // target. Even then, the last operand must start a name and not be a register: "bl foo" gives
    // foo.
    if (!n->isinsn() || n->text.empty()) return "";
    std::string_view g = opt::insnrow(n->kind).generic->mnemonic;
    bool named = (n->crwrite & opt::Lbl) || ((n->crwrite & opt::Call) && g[0] == 'b');
    if (!named) return "";
    std::string t(opt::lastoperand(n->text));
    if (t.empty() || !wordstart(t[0]) || opt::regclass(t)) return "";
    return t;
}

// One pass keeps the lines the wrapper needs and sorts the names it meets into labels, equ/set
// names, callees and other mentions. initinsntab is called before any line is parsed.
Function readfunction(std::string_view text) {
    Function f;
    opt::Optimizer o;
    opt::initinsntab();
    std::vector<std::string> lines = functionlines(text, f.entry);
    for (const std::string& line : lines) {
        Parsed p = parseline(o, line);
        opt::InsnNode* n = p.node.get();
        std::string t = trim(line);
        if (n->islabel() && p.label.empty()) {
            std::string name(opt::labelname(n));
            // FL, VL and XL... labels are markers and stay out of the body.
            if (name == "FL" || name == "VL" || name.starts_with("XL")) continue;
            f.labels.insert(name);
            f.body.push_back(name + ":");
            continue;
        }
        // Tested after label lines, whose trimmed text is never empty.
        if (t.empty() || t[0] == ';' || t[0] == '/') continue;
        if (!p.label.empty()) f.labels.insert(p.label);
        if (n->isinsn()) {
            // Use lines leave the body, keeping only their label; readcalls reads them again from
            // the reference.
            if (n->crread & opt::Use) {
                if (!p.label.empty()) f.body.push_back(p.label + ":");
                continue;
            }
            std::string target = targetof(n);
            if (!target.empty()) f.callees.insert(target);
            // The target is left out of mentioned so that layoutof does not give it a data
            // address.
            for (std::string& name : names(n->text))
                if (name != target) f.mentioned.insert(name);
            f.body.push_back(line);
            continue;
        }
        // text: keep data and symbol lines, drop directives of our own layout
        std::string_view rest = opt::skipspace(n->text);
        if (rest.empty()) {
            if (!p.label.empty()) f.body.push_back(p.label + ":");
            continue;
        }
        if (rest[0] == '.') continue;
        std::string word;
        // The first word is taken in lower case: "XDEF" is compared as "xdef".
        for (char c : rest) {
            if (!opt::iswordchar(c)) break;
            word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        // The OFST: line is kept and OFST is marked defined, so wrapfunction adds no OFST equ of
        // its own.
        if (t.starts_with("OFST:")) {
            f.defined.insert("OFST");
            f.body.push_back(line);
            continue;
        }
        // Linking and layout directives are dropped, since the wrapper sets its own absolute
        // section and addresses. A label on such a line is kept on a line of its own.
        if (word == "xdef" || word == "xref" || word.starts_with("xref.") || word == "section" ||
            word == "switch" || word == "end" || word == "list" || word == "nolist") {
            if (!p.label.empty()) f.body.push_back(p.label + ":");
            continue;
        }
        if ((word == "equ" || word == "set") && !p.label.empty()) f.defined.insert(p.label);
        for (std::string& name : names(rest.substr(word.size()))) f.mentioned.insert(name);
        f.body.push_back(line);
    }
    // tail calls and calls of names that the function defines are no calls
    for (const std::string& l : f.labels) f.callees.erase(l);
    for (const std::string& d : f.defined) f.callees.erase(d);
    f.callees.erase(f.entry);
    return f;
}

// What the "use" lines of the reference say: the registers given to each
// call, and to each return.
CallInfo readcalls(std::string_view reference) {
    // The first pass gathers every label the reference defines, so any target outside them is
    // external. In the second pass, pending gathers the registers read by use lines since the last
    // label. A call of an external name takes pending, and across several calls only registers
    // named at every one survive: calls of foo with r3, r4 and then with r3 give r3. A blr adds
    // pending to returns; a label, a call or an exit clears it.
    CallInfo info;
    opt::Optimizer o;
    std::string entry;
    std::vector<std::string> lines = functionlines(reference, entry);
    std::set<std::string> labels;
    for (const std::string& line : lines) {
        Parsed p = parseline(o, line);
        if (p.node->islabel()) labels.insert(std::string(opt::labelname(p.node.get())));
        if (!p.label.empty()) labels.insert(p.label);
    }
    uint32_t pending = 0;
    std::map<std::string, std::optional<uint32_t>> args;
    for (const std::string& line : lines) {
        Parsed p = parseline(o, line);
        opt::InsnNode* n = p.node.get();
        if (n->islabel() || !p.label.empty()) pending = 0;
        if (!n->isinsn()) continue;
        if (n->crread & opt::Use) {
            pending |= n->gprread;
            continue;
        }
        std::string target = targetof(n);
        bool external = !target.empty() && !labels.count(target);
        // A branch to a name outside the function is a tail call and counts as a call.
        bool call = (n->crwrite & opt::Call) || (external && (n->crwrite & opt::Lbl));
        if (call && external) {
            auto& a = args[target];
            a = a ? (*a & pending) : pending;
            pending = 0;
        } else if (n->crwrite & opt::Exit) {
            // Exits other than blr clear pending without recording it.
            if (ismnemonic(n, "blr")) info.returns |= pending;
            pending = 0;
        }
    }
    for (auto& [name, mask] : args) info.args[name] = mask.value_or(0);
    return info;
}

// ---- the wrapper ----

struct Layout {
    // Both come from sorted sets, so the two versions give each symbol the same address and each
    // callee the same stub id.
    std::vector<std::string> symbols;   // data symbols in address order
    std::vector<std::string> callees;   // stubs in id order
};

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// What a call of name reads and writes, as the optimizer sees it.
struct CallEffect {
    uint32_t traced = 0;    // registers appended to the trace
    uint32_t written = 0;   // general registers the stub may change
    // ctr: the stub must set CTR. exit: the call does not return. jumptable: the call is c_jrtab.
    // restore: the stub leaves through the halt word instead of returning.
    bool ctr = false, exit = false, jumptable = false, restore = false;
};

// Parses "bl name" so that the optimizer's knowledge of the name gives the registers read and
// written. A c_ name is treated as a helper only when that parse reads a register or writes
// something other than regbit(0) | 0x7F8. A helper traces what it reads; any other callee traces
// the registers the reference's use lines give at each of its calls, or none.
CallEffect effectof(const std::string& name, const CallInfo& calls) {
    CallEffect e;
    opt::Optimizer o;
    std::unique_ptr<opt::InsnNode> n(opt::parseinsn(o, "\tbl\t" + name));
    e.written = n->gprwrite;
    bool helper = name.starts_with("c_") && (n->gprread || n->gprwrite != (opt::regbit(0) | 0x7F8u));
    if (helper) {
        e.traced = n->gprread;
        e.ctr = n->crwrite & opt::Ctr;
        e.exit = n->crwrite & opt::Exit;
        e.jumptable = name == "c_jrtab";
        e.restore = e.exit && !e.jumptable;
    } else {
        auto it = calls.args.find(name);
        e.traced = it == calls.args.end() ? 0 : it->second;
    }
    return e;
}

std::string reg(int r) { return "r" + std::to_string(r); }

void emit(std::string& out, std::string_view line) {
    out += '\t';
    out += line;
    out += '\n';
}

// A stub: trace [id, traced registers...], count the call, make the results
// from the traced values and the count, clobber what the call may clobber.
void writestub(std::string& out, const std::string& name, int id, const CallEffect& e) {
    // The stub spills r11 and r12, stores the id at the ring offset and then each traced register,
    // advances the offset by 4 × (traced + 1), wraps it to 0 once it reaches 0xF80, and counts the
    // call. Each general register below r11 that the call may write then becomes the hash plus
    // 0x101 × (r + 1). With id 2, the first call and a traced r3 of 5, the hash is (1 × 97 + 2) ×
    // 31 + 5 = 3074, and r3 leaves as 3074 + 0x404 = 4102.
    std::string local = "__chk_s" + std::to_string(id);
    out += name + ":\n";
    emit(out, "stw\tr11," + hex(kSpill11) + "(r0)");
    emit(out, "stw\tr12," + hex(kSpill12) + "(r0)");
    emit(out, "lwz\tr11," + hex(kTraceOffset) + "(r0)");
    emit(out, "li\tr12," + std::to_string(id));
    emit(out, "stw\tr12," + hex(kTrace) + "(r11)");
    std::vector<int> traced;
    for (int r = 0; r < 32; ++r)
        if (e.traced & opt::regbit(r)) traced.push_back(r);
    uint32_t slot = kTrace + 4;
    // r11 and r12 are busy in the stub, so their values at the call come from the spill words.
    // Each is loaded into whichever of the two is free: r12 while tracing, when r11 holds the
    // offset, and r11 while hashing, when r12 holds the hash.
    auto value = [&](int r, const std::string& into) {   // the value r had at the call
        if (r == 11 || r == 12) {
            emit(out, "lwz\t" + into + "," + hex(r == 11 ? kSpill11 : kSpill12) + "(r0)");
            return into;
        }
        return reg(r);
    };
    for (int r : traced) {
        std::string src = value(r, "r12");
        emit(out, "stw\t" + src + "," + hex(slot) + "(r11)");
        slot += 4;
    }
    emit(out, "addi\tr11,r11," + std::to_string(4 * (traced.size() + 1)));
    emit(out, "cmplwi\tr11," + hex(kTraceRing));
    emit(out, "blt\t" + local);
    emit(out, "li\tr11,0");
    out += local + ":\n";
    emit(out, "stw\tr11," + hex(kTraceOffset) + "(r0)");
    emit(out, "lwz\tr11," + hex(kCallCount) + "(r0)");
    emit(out, "addi\tr11,r11,1");
    emit(out, "stw\tr11," + hex(kCallCount) + "(r0)");
    // LR holds the address after the call, where the table of words starts. The index in r3, times
    // 4, picks the word, which is saved until the stub's end. r11 is reloaded with the count
    // because the index used it.
    if (e.jumptable) {
        // the word after the call that the index selects
        emit(out, "mflr\tr12");
        emit(out, "slwi\tr11,r3,2");
        emit(out, "add\tr12,r12,r11");
        emit(out, "lwz\tr12,0(r12)");
        emit(out, "stw\tr12," + hex(kJumpTarget) + "(r0)");
        emit(out, "lwz\tr11," + hex(kCallCount) + "(r0)");
    }
    // r12 = count * 97 + id, then * 31 + each traced value
    emit(out, "mulli\tr12,r11,97");
    emit(out, "addi\tr12,r12," + std::to_string(id));
    for (int r : traced) {
        std::string src = value(r, "r11");
        emit(out, "mulli\tr12,r12,31");
        emit(out, "add\tr12,r12," + src);
    }
    for (int r = 0; r < 11; ++r)
        if (e.written & opt::regbit(r)) emit(out, "addi\t" + reg(r) + ",r12," + std::to_string(0x101 * (r + 1)));
    // CR0 is set from the hash, so a branch after the call depends on the traced inputs and the
    // count.
    emit(out, "cmpwi\tr12,0");
    if (e.ctr) emit(out, "mtctr\tr12");
    if (e.jumptable) {
        emit(out, "lwz\tr11," + hex(kJumpTarget) + "(r0)");
        emit(out, "mtlr\tr11");
    }
    // r11 is set before r12 because its value is taken from r12's hash.
    emit(out, (e.written & opt::regbit(11)) ? "addi\tr11,r12,2827" : "lwz\tr11," + hex(kSpill11) + "(r0)");
    emit(out, (e.written & opt::regbit(12)) ? "addi\tr12,r12,3084" : "lwz\tr12," + hex(kSpill12) + "(r0)");
    // An exit helper gives up 68 bytes of stack on r1 and ends the run at the halt word, as a
    // return would.
    if (e.restore) {
        emit(out, "addi\tr1,r1,68");
        emit(out, "b\t__chk_halt");
    } else {
        emit(out, "blr");
    }
}

// The absolute section starts at kHalt with the zero half-word, then a branch to the entry. The
// run starts at kHalt + 2 with LR holding kHalt, and a run counts as returned when it stops with
// PC at kHalt. Symbol k of the layout is an equ of 0x400 + 0x80 × k, so the third is at 0x500.
// Stubs are written only for callees this version doesn't define, with ids k + 1 shared by both
// versions.
std::string wrapfunction(const Function& f, const Layout& layout, const CallInfo& calls) {
    std::string out = "; one version of a function, wrapped to run alone\n";
    out += "__chk_code:\tsection\t.text,abs\n";
    emit(out, "org\t" + hex(kHalt));
    out += "__chk_halt:\n";
    emit(out, "dc.w\t0");
    std::string entry = f.entry.empty() ? "__chk_entry" : f.entry;
    emit(out, "b\t" + entry);
    for (size_t k = 0; k < layout.symbols.size(); ++k)
        out += layout.symbols[k] + ":\tequ\t" + hex(kData + kDataSize * static_cast<uint32_t>(k)) + "\n";
    // OFST is given as 0 only when the body uses it without its own definition.
    if (!f.defined.count("OFST") && f.mentioned.count("OFST")) out += "OFST:\tequ\t0\n";
    out += entry + ":\n";
    for (const std::string& line : f.body) out += line + "\n";
    for (size_t k = 0; k < layout.callees.size(); ++k)
        if (!f.labels.count(layout.callees[k]))
            writestub(out, layout.callees[k], static_cast<int>(k + 1), effectof(layout.callees[k], calls));
    return out;
}

// Callees and symbols of both versions are merged so that both wrappers agree on ids and
// addresses. A symbol is a name mentioned in either version that the same version does not define
// as a label, equ or set, and that is not a callee, the entry or OFST.
Layout layoutof(const Function& a, const Function& b) {
    Layout l;
    std::set<std::string> callees(a.callees.begin(), a.callees.end());
    callees.insert(b.callees.begin(), b.callees.end());
    l.callees.assign(callees.begin(), callees.end());
    std::set<std::string> symbols;
    for (const Function* f : {&a, &b})
        for (const std::string& n : f->mentioned)
            if (!f->labels.count(n) && !f->defined.count(n) && !callees.count(n) && n != f->entry && n != "OFST")
                symbols.insert(n);
    l.symbols.assign(symbols.begin(), symbols.end());
    return l;
}

// ---- assembling ----

struct Image {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sections;   // origin, data
};

// mkdtemp fills in the X's; an empty path means it failed.
std::filesystem::path scratchdir() {
    std::string base = (std::filesystem::temp_directory_path() / "optcheck.XXXXXX").string();
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return {};
    return std::filesystem::path(name.data());
}

// Reads a big-endian word; the caller keeps at + 4 within b.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Assembles source with cappc in-process; the assembler's messages on
// failure.
std::optional<Image> assemble(const std::string& source, std::string& messages) {
    // The source goes to a fresh scratch directory, and the assembler's run entry is called
    // in-process with standard output and error sent to a log file. Both streams are flushed
    // before and after, so nothing buffered crosses into or out of the log. The tool context is
    // reset for the assembler and restored afterwards, and the directory is removed whatever the
    // outcome.
    std::filesystem::path dir = scratchdir();
    if (dir.empty()) {
        messages = "cannot make a scratch directory";
        return std::nullopt;
    }
    std::string src = (dir / "v.s").string(), obj = (dir / "v.o").string(), log = (dir / "v.log").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // assembler opens it.
    std::ofstream(src, std::ios::binary) << source;

    std::vector<std::string> words = {"cappc", "-si", "-o", obj, src};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    tl::ToolContext saved = tl::toolcontext();
    std::fflush(stdout);
    std::fflush(stderr);
    int logfd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out = ::dup(1), err = ::dup(2);
    // If the log can't be opened, the streams stay as they are, the messages stay empty, and a
    // failure is reported by its status.
    if (logfd >= 0) ::dup2(logfd, 1), ::dup2(logfd, 2);
    tl::resettoolcontext();
    int status = tl::runmain([&] { return as::run(static_cast<int>(words.size()), argv.data()); });
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out, 1), ::dup2(err, 2);
    ::close(out), ::close(err);
    if (logfd >= 0) ::close(logfd);
    tl::toolcontext() = saved;

    std::ifstream lf(log, std::ios::binary);
    std::stringstream ls;
    ls << lf.rdbuf();
    messages = ls.str();
    std::ifstream of(obj, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(of)), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // The object header is 28 bytes, and its fourth byte counts the sections. Each 40-byte section
    // record follows (the second at 68), giving the data offset at +16, size at +20, relocation
    // size at +28 and origin at +32. A section with the low bit of its first byte set is bss and
    // is skipped. Any relocation is refused because the sections are loaded at their origins as
    // they are.
    if (status != 0 || b.size() < 28) {
        if (messages.empty()) messages = "status " + std::to_string(status);
        return std::nullopt;
    }
    Image img;
    for (size_t k = 0; k < b[3]; ++k) {
        size_t r = 28 + 40 * k;
        if (r + 40 > b.size()) break;
        uint32_t off = u32(b, r + 16), size = u32(b, r + 20), relsize = u32(b, r + 28), origin = u32(b, r + 32);
        if (b[r] & 0x01) continue;   // bss
        // size is compared with b.size() - off so that off + size cannot overflow.
        if (relsize || off > b.size() || size > b.size() - off) {
            messages = "the wrapped source needs relocation";
            return std::nullopt;
        }
        img.sections.emplace_back(origin, std::vector<uint8_t>(b.begin() + off, b.begin() + off + size));
    }
    return img;
}

// ---- running ----

struct Rng {
    // A fixed function of the seed, so both versions and any rerun of a state number get the same
    // sequence. next returns bits 16 to 47 of the mixed value.
    uint64_t s;
    uint32_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
};

struct State {
    uint32_t regs[37] = {};                     // as the register file numbers them, minus one
    std::vector<std::pair<uint32_t, uint32_t>> words;   // memory fill
};

// The seed depends only on draw, so the state a message names can be rebuilt. Pointers come from a
// pool of arena addresses and the first eight data symbols (at +0 and +4). A value is a pointer
// three times in ten, 0 to 3 or 0 to 255 twice in ten each, 0 to -63 once in ten, and otherwise a
// random word times 65537.
State randomstate(uint32_t draw, size_t symbols) {
    Rng rng{draw * 0x1000193ull + 7};
    std::vector<uint32_t> pool = {kArena, kArena + 4, kArena + 0x40, kArena + 0x100, kArena + 0xFF0};
    for (size_t k = 0; k < std::min<size_t>(symbols, 8); ++k) {
        pool.push_back(kData + kDataSize * static_cast<uint32_t>(k));
        pool.push_back(kData + kDataSize * static_cast<uint32_t>(k) + 4);
    }
    auto pointer = [&] { return pool[rng.next() % pool.size()]; };
    // pointers, and numbers near what code compares with
    auto value = [&]() -> uint32_t {
        switch (rng.next() % 10) {
        case 0: case 1: case 2: return pointer();
        case 3: case 4: return rng.next() % 4;
        case 5: case 6: return rng.next() % 256;
        case 7: return static_cast<uint32_t>(-static_cast<int32_t>(rng.next() % 64));
        default: return rng.next() * 65537u;
        }
    };
    State s;
    for (int r = 0; r < 32; ++r) s.regs[r] = value();
    // Fixed registers after the random fill: the entry stack pointer, r2 at the address table, and
    // r13 zero. LR points at the halt word so a final blr ends the run there. CTR is between 1 and
    // 16, the carry is random, and PC is kHalt + 2, the branch to the entry.
    s.regs[1] = kEntrySp;
    s.regs[2] = kTable;
    s.regs[13] = 0;
    s.regs[vek::RegLr - 1] = kHalt;
    s.regs[vek::RegCtr - 1] = 1 + rng.next() % 16;
    s.regs[vek::RegCr - 1] = rng.next();
    s.regs[vek::RegXer - 1] = (rng.next() & 1) ? vek::XerCa : 0;
    s.regs[vek::RegPc - 1] = kHalt + 2;
    // The table holds only pointers; data, arena and the whole stack get mixed values.
    for (uint32_t k = 0; k < kTableWords; ++k) s.words.emplace_back(kTable + 4 * k, pointer());
    for (uint32_t a = kData; a < kArena + kArenaSize; a += 4) s.words.emplace_back(a, value());
    for (uint32_t a = kStackLow; a < kStackTop; a += 4) s.words.emplace_back(a, value());
    return s;
}

struct Outcome {
    bool returned = false;
    uint32_t pc = 0;
    uint64_t steps = 0;
    std::vector<uint32_t> regs;     // 37 words
    // low covers the scratch words, table, data, arena and trace; caller covers the caller's stack
    // above r1's entry value.
    std::vector<uint8_t> low;       // [0, kStackLow)
    std::vector<uint8_t> caller;    // [kEntrySp, kStackTop)
};

// Each run gets a new target, so nothing carries over between runs or versions. The code is
// loaded, then the memory fill and the registers are written, and the run is bounded by maxsteps.
// A run that does not stop at kHalt is not counted as returned.
Outcome execute(const Image& img, const State& s, uint64_t maxsteps) {
    auto t = std::make_unique<vek::SimTarget>();
    for (const auto& [origin, data] : img.sections) t->mem.putmem(origin, data.data(), data.size());
    for (const auto& [addr, word] : s.words) t->mem.putlong(addr, word);
    for (unsigned r = 0; r < vek::RegCount; ++r) t->regs.bank[0].word[r] = s.regs[r];
    t->exec.setvleboundary(0);
    Outcome out;
    out.steps = t->exec.run(maxsteps);
    out.pc = t->regs.getpc();
    out.returned = out.pc == kHalt;
    out.regs.assign(t->regs.bank[0].word, t->regs.bank[0].word + vek::RegCount);
    out.low.resize(kStackLow);
    t->mem.getmem(out.low.data(), 0, kStackLow);
    // the stubs' scratch words hold whatever r11 and r12 held at a call
    for (uint32_t a : {kSpill11, kSpill12, kJumpTarget}) std::fill_n(out.low.begin() + a, 4, 0);
    out.caller.resize(kStackTop - kEntrySp);
    t->mem.getmem(out.caller.data(), kEntrySp, kStackTop - kEntrySp);
    return out;
}

// The byte at addr, named by what lies there.
std::string where(uint32_t addr, const Layout& layout) {
    char b[96];
    if (addr >= kTrace && addr < kTrace + 0x1000)
        std::snprintf(b, sizeof b, "byte %u of the call trace", addr - kTrace);
    else if (addr >= kTraceOffset && addr < kTraceOffset + 16)
        std::snprintf(b, sizeof b, "a byte of the call count");
    else if (addr >= kData && addr < kData + kDataSize * layout.symbols.size())
        std::snprintf(b, sizeof b, "the byte at %s+%u", layout.symbols[(addr - kData) / kDataSize].c_str(),
                      (addr - kData) % kDataSize);
    else if (addr >= kEntrySp && addr < kStackTop)
        std::snprintf(b, sizeof b, "the byte at %u(r1) of the caller's stack", addr - kEntrySp);
    else
        std::snprintf(b, sizeof b, "the byte at 0x%X", addr);
    return b;
}

// The first difference of two outcomes, "" when they agree: the calls
// first, then the registers, then memory.
std::string difference(const Outcome& a, const Outcome& b, uint32_t returns, const Layout& layout) {
    // a is the run before the change and b the run after. The bookkeeping words and the trace are
    // compared first, so a differing call is reported before its effects. Then come r1, r2, r13
    // and r14 to r31, and of r3 to r12 only those the reference returns in. Then everything below
    // the stack, and last the caller's stack. The function's own frame below 0x4000 and the other
    // registers are never compared.
    char line[160];
    auto bytes = [&](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, uint32_t base, uint32_t from,
                     uint32_t to) -> std::string {
        for (uint32_t addr = from; addr < to; ++addr) {
            size_t i = addr - base;
            if (x[i] != y[i]) {
                std::snprintf(line, sizeof line, "%s is 0x%02X after the change, 0x%02X before",
                              where(addr, layout).c_str(), y[i], x[i]);
                return line;
            }
        }
        return "";
    };
    // Bytes 0x100 to 0x110, with the spill and jump-target words already zeroed by execute.
    std::string d = bytes(a.low, b.low, 0, kTraceOffset, kTraceOffset + 16);
    if (d.empty()) d = bytes(a.low, b.low, 0, kTrace, kTrace + 0x1000);
    if (!d.empty()) return d;
    std::vector<int> regs = {1, 2, 13};
    for (int r = 14; r < 32; ++r) regs.push_back(r);
    for (int r = 3; r < 13; ++r)
        if (returns & opt::regbit(r)) regs.push_back(r);
    std::sort(regs.begin(), regs.end());
    for (int r : regs)
        if (a.regs[static_cast<size_t>(r)] != b.regs[static_cast<size_t>(r)]) {
            std::snprintf(line, sizeof line, "r%d is 0x%X after the change, 0x%X before", r,
                          b.regs[static_cast<size_t>(r)], a.regs[static_cast<size_t>(r)]);
            return line;
        }
    d = bytes(a.low, b.low, 0, 0, kStackLow);
    if (d.empty()) d = bytes(a.caller, b.caller, kEntrySp, kEntrySp, kStackTop);
    return d;
}

}  // namespace

// One text is wrapped alone: its layout is made against itself, and its use lines come from
// reference, or from the text when reference is empty.
std::string wrap(std::string_view text, std::string_view reference) {
    Function f = readfunction(text);
    return wrapfunction(f, layoutof(f, f), readcalls(reference.empty() ? text : reference));
}

// Both versions share the layout and the call effects read from reference (or from before). For
// each state, the version before the change runs first; a state in which it does not return is
// skipped and not counted. The changed version must then return and agree; the first state that
// fails ends the check with its number.
Verdict compare(std::string_view before, std::string_view after, const Settings& settings,
                std::string_view reference) {
    Verdict v;
    Function fa = readfunction(before), fb = readfunction(after);
    CallInfo calls = readcalls(reference.empty() ? before : reference);
    Layout layout = layoutof(fa, fb);
    // More than 40 symbols would pass 0x1800 and overlap the arena.
    if (layout.symbols.size() > kMaxSymbols) {
        v.ok = false;
        v.message = "more than " + std::to_string(kMaxSymbols) + " data symbols";
        return v;
    }
    std::string messages;
    std::optional<Image> ia = assemble(wrapfunction(fa, layout, calls), messages);
    if (!ia) {
        v.ok = false;
        v.message = "the assembler rejects the text before the change: " + messages;
        return v;
    }
    // messages is reused, so only the failing run's text is reported.
    std::optional<Image> ib = assemble(wrapfunction(fb, layout, calls), messages);
    if (!ib) {
        v.ok = false;
        v.message = "the assembler rejects the changed text: " + messages;
        return v;
    }
    for (int k = 0; k < settings.states; ++k) {
        uint32_t draw = settings.firststate + static_cast<uint32_t>(k);
        State s = randomstate(draw, layout.symbols.size());
        Outcome a = execute(*ia, s, settings.maxsteps);
        if (!a.returned) continue;
        ++v.returned;
        Outcome b = execute(*ib, s, settings.maxsteps);
        std::string d;
        if (!b.returned) {
            char line[96];
            std::snprintf(line, sizeof line, "the changed function does not return (stopped at 0x%X)", b.pc);
            d = line;
        } else {
            d = difference(a, b, calls.returns, layout);
        }
        if (!d.empty()) {
            v.ok = false;
            v.message = "state " + std::to_string(draw) + ": " + d;
            return v;
        }
    }
    // Nothing is marked failed here; only the message tells that no state was compared.
    if (v.returned == 0) v.message = "no random state ran the function to its return";
    return v;
}

// Compares each change with the one before it, always using the first text as the reference for
// the use lines. Fewer than two changes compare nothing. The first failing pair's verdict is
// returned, prefixed with the later change's pass name or "?", and its returned count is that
// pair's alone. Otherwise the counts of all pairs are summed.
Verdict checkchanges(const std::vector<Change>& changes, const Settings& settings) {
    Verdict all;
    if (changes.empty()) return all;
    const std::string& reference = changes.front().text;
    for (size_t i = 1; i < changes.size(); ++i) {
        Verdict v = compare(changes[i - 1].text, changes[i].text, settings, reference);
        all.returned += v.returned;
        if (!v.ok) {
            v.message = "pass " + (changes[i].pass.empty() ? std::string("?") : changes[i].pass) + ": " + v.message;
            return v;
        }
    }
    return all;
}

}  // namespace optcheck
