// Template expansion: emittemplate prepares a row's operands and result
// (the result takes the left operand's place, pushed operands are popped, a
// special row's handler builds its text) and expandtemplate reads the
// template letter by letter, appending the instructions to the function's
// code text in the internal form of the assembly text: mnemonic stems as
// control bytes, ';' ending an instruction, labels as '>' and octal digits.
//
// The text of one expansion is collected first and appended only when the
// whole template succeeded, so that a failed helper move leaves nothing
// behind.
#include <algorithm>
#include <cstring>

#include "generator/gen.h"

namespace cg {

uint8_t plainreg(uint8_t code) {
    if (code == (kPushedBit | kPushedAddr)) return kPushedAddr;
    return static_cast<uint8_t>(code & 0x7F);
}

namespace {

// Control bytes for the mnemonic stems that the expansion writes itself. The 'D', 'F', 'N' and 'Z'
// letters instead compute their stem byte as a base plus a digit.
constexpr uint8_t kStemExt = 0x0A, kStemMr = 0x0B, kStemCmp = 0x0E, kStemNeg = 0x1E, kStemNot = 0x1F;


// General register codes run from 1 to 32. Code 0 is treated elsewhere as no register at all.
bool isgprcode(uint8_t c) { return c >= 1 && c <= 32; }

// The general registers a register code stands for.
int words(uint8_t code, uint8_t out[2]) {
    // The pushed bit is stripped first, so a pushed register still yields its words.
    code = plainreg(code);
    // A pair code stands for two consecutive registers, code minus 61 and then code minus 60. For
    // example, a pair code of 68 yields registers 7 and 8, first word first.
    if (ispair(code)) {
        out[0] = static_cast<uint8_t>(code - 61);
        out[1] = static_cast<uint8_t>(code - 60);
        return 2;
    }
    if (isgprcode(code)) {
        out[0] = code;
        return 1;
    }
    // Any other code stands for no general register, so callers get zero words and must treat the
    // operand as outside the registers.
    return 0;
}

bool holds(uint8_t code, uint8_t reg) {
    uint8_t w[2];
    int n = words(code, w);
    for (int i = 0; i < n; ++i)
        if (w[i] == reg) return true;
    return false;
}

// True only for an operand that is exactly a register's contents: not indirect, with no name, no
// offset and no index. A register pair also counts.
bool isregvalue(const GenNode* o) {
    const Location& l = o->loc;
    uint8_t r = plainreg(l.reg);
    return l.indir == 0 && (isgprcode(r) || ispair(r)) && l.name.empty() && l.offset == 0 && !l.index;
}

// Gives the type a register holds after a narrow value is loaded or computed. Chars, shorts and
// their bitfields become int; int bitfields, unsigned and pointers become unsigned.
uint8_t widen(uint8_t code) {
    switch (code) {
        case ir::T_CHAR: case ir::T_UCHAR: case ir::T_SHORT: case ir::T_USHORT:
        case ir::T_SHORTBITS: case ir::T_CHARBITS: return ir::T_INT;
        case ir::T_INTBITS: case ir::T_UINT: case ir::T_POINTER: return ir::T_UINT;
        default: return code;
    }
}

// The volatile bit of the access and the signedness of the low type bits are ignored here. Callers
// check volatility themselves when it matters.
bool samelocation(const Location& a, const Location& b) {
    return a.reg == b.reg && a.index == b.index && a.indir == b.indir &&
           (a.access & ~uint32_t{LF_VOLATILE}) == (b.access & ~uint32_t{LF_VOLATILE}) &&
           unsignedtype(a.type & 15) == unsignedtype(b.type & 15) && a.name == b.name && a.offset == b.offset;
}

// Moves between general registers in an order that never overwrites a
// source before it is read; r0 breaks a cycle.
struct Move {
    uint8_t dst, src;
};

// Each round emits the first move whose destination no remaining move still reads. When no such
// move exists, every remaining move lies on a cycle, so one destination is saved in r0 and its
// readers read r0 instead. Example: {r3←r4, r4←r3} gives r0←r3, r3←r4, r4←r0. r0 is overwritten
// whenever a cycle occurs.
std::vector<Move> ordermoves(std::vector<Move> moves) {
    std::vector<Move> out;
    // A move into its own source writes nothing and would never leave the list, since it always
    // reads its own destination.
    std::erase_if(moves, [](const Move& m) { return m.dst == m.src; });
    while (!moves.empty()) {
        bool done = false;
        for (size_t i = 0; i < moves.size(); ++i) {
            uint8_t d = moves[i].dst;
            bool read = std::any_of(moves.begin(), moves.end(), [&](const Move& m) { return m.src == d; });
            if (read) continue;
            out.push_back(moves[i]);
            moves.erase(moves.begin() + static_cast<long>(i));
            done = true;
            break;
        }
        if (done) continue;
        uint8_t d = moves[0].dst;
        out.push_back({gpr(0), d});
        for (Move& m : moves)
            if (m.src == d) m.src = gpr(0);
    }
    return out;
}

// The operators after which emittemplate appends an extension to a char or short result that a
// word row computed without one.
bool narrowsensitive(int op) {
    switch (op) {
        case ir::O_MUL: case ir::O_MULASG: case ir::O_ADD: case ir::O_ADDASG: case ir::O_POSTINC:
        case ir::O_SUB: case ir::O_SUBASG: case ir::O_POSTDEC: case ir::O_SHL: case ir::O_SHLASG:
        case ir::O_AND: case ir::O_ANDASG: case ir::O_XOR: case ir::O_XORASG: case ir::O_OR:
        case ir::O_ORASG: case ir::O_COMPL: case ir::O_COMPLSELF: case ir::O_NEG: case ir::O_NEGSELF: return true;
        default: return false;
    }
}

// The state of one template expansion over node n, whose left and right operands are L and R. free
// is the caller's set of registers that may be written.
struct Expansion {
    Gen& G;
    GenNode* n;
    GenNode* L;
    GenNode* R;
    RegSet& free;
    // Collected text, appended to the function's code only when run succeeds.
    std::string out{};
    // Instructions written, passed to countsize.
    int size = 0;
    // h is an offset applied to the next printed operand ('U' adds 2): it selects a pair's second
    // word, the high half of a constant, or is added to a memory displacement. It resets after
    // each print. p picks the printed part of a constant: 3 means whole, 1 the low 16 bits, 2 the
    // sign-extended low half, and -3 the signed high half.
    int h = 0, p = 3;
    const GenNode* masked = nullptr;  // 'G': the operand whose constant is a shift count
    // Created on the first 'T'. If the template never defines it with 'T:', it is defined at the
    // end of the text.
    LabelNo label = 0;
    bool labeldefined = false;
    // Set when an operand of the current instruction is a volatile memory access. endline then
    // adds the "VL:;" marker unless G.opt.no is set.
    bool volatilemark = false;
    // the instruction being written: its stem and its register operands
    uint8_t stem = 0;
    // Count of operands printed in the current line, and the last printed single register, both
    // read by endline.
    int operands = 0;
    uint8_t lastreg = 0;
    const GenNode* storedest = nullptr;  // 'C': the destination, its source still to print
    // After 'C', the next printed operand is the stored source, and its register is recorded in
    // the cache for the destination.
    bool storewatch = false;

    // Only 'L' and 'R' name operands. For any other letter the template character is written
    // literally.
    GenNode* operand(char c) { return c == 'L' ? L : c == 'R' ? R : nullptr; }

    // The first stem byte of a line identifies the instruction for endline.
    void stembyte(uint8_t b) {
        out += static_cast<char>(b);
        if (!stem) stem = b;
    }

    void print(const GenNode* o) {
        std::string t;
        // A shift count constant prints only its low 5 bits, so a count of 33 prints as 1. A copy
        // is used so that the node keeps its own value.
        if (o == masked && isplainconst(o)) {
            GenNode copy = *o;
            copy.loc.offset &= 31;
            t = opertext(G, &copy, h, p);
        } else {
            t = opertext(G, o, h, p);
        }
        out += t;
        ++operands;
        // A pair leaves lastreg at 0, so endline never adds a second operand for it.
        lastreg = isregvalue(o) && !ispair(plainreg(o->loc.reg)) ? plainreg(o->loc.reg) : 0;
        if (o->loc.indir && (o->loc.access & LF_VOLATILE)) volatilemark = true;
        // For a plain register source of a non-double store written without a word offset, the
        // cache learns that the destination holds that register's value. Otherwise the
        // destination's entries are dropped.
        if (storewatch) {
            storewatch = false;
            if (storedest && storedest != o && n->typecode() != ir::T_DOUBLE && h == 0 && isregvalue(o))
                cachestore(G, storedest, plainreg(o->loc.reg), static_cast<uint8_t>(o->loc.type & 15));
            else if (storedest)
                cachestore(G, storedest, 0, 0);
        }
        // The word offset applies to one operand only.
        h = 0;
    }

    // The end of an instruction: a one-operand extension, negation or
    // complement of r8-r23 takes the two-operand form, which has no 16-bit
    // encoding restriction.
    void endline() {
        // Example: a one-operand extension of r9 gets ",r9" appended. Registers outside r8–r23
        // keep the one-operand form.
        if ((stem == kStemExt || stem == kStemNeg || stem == kStemNot) && operands == 1 && lastreg >= gpr(8) &&
            lastreg <= gpr(23))
            out += "," + genregname(lastreg);
        out += ';';
        ++size;
        // The marker follows the instruction whose operand was a volatile access.
        if (volatilemark && !G.opt.no) out += "VL:;";
        volatilemark = false;
        // Per-instruction state starts over for the next line.
        stem = 0;
        operands = 0;
        lastreg = 0;
    }

    std::string labelref() {
        if (!label) label = genlabel(G);
        return labeltext(label);
    }

    // A helper argument register may be overwritten if it is free. It may also be overwritten if
    // one of the moved operands occupies it and that operand is the left one (whose place the
    // result takes) or owns its register or index.
    bool writable(uint8_t reg, const GenNode* moved1, const GenNode* moved2) {
        if (setin(free, reg)) return true;
        for (const GenNode* o : {moved1, moved2}) {
            if (!o || !holds(o->loc.reg, reg)) continue;
            if (o == L || (o->flags & (NF_OWNSREG | NF_OWNSINDEX))) return true;
        }
        return false;
    }

    // Each move becomes " mr dst,src;" in an order that reads every source before overwriting it.
    // The destination's cached contents are then forgotten.
    void writemoves(const std::vector<Move>& moves) {
        for (const Move& m : ordermoves(moves)) {
            out += " mr " + genregname(m.dst) + "," + genregname(m.src) + ";";
            ++size;
            cacheforget(G, m.dst);
        }
    }

    // A constant operand of a helper as the words it passes: an integer
    // constant beside a float or double operand is that value in the
    // operand's format (high word first).
    void constwords(uint8_t type, uint32_t w[2]) const {
        int32_t c = R->loc.offset;
        uint8_t own = R->typecode();
        bool uns = own == ir::T_UINT || own == ir::T_USHORT || own == ir::T_UCHAR;
        double v = uns ? double(uint32_t(c)) : double(c);
        if (own == ir::T_FLOAT) {
            // a floating constant carries its bits
            float f;
            uint32_t bits = uint32_t(R->fbits);
            std::memcpy(&f, &bits, sizeof f);
            v = f;
        } else if (own == ir::T_DOUBLE) {
            std::memcpy(&v, &R->fbits, sizeof v);
        }
        if (type == ir::T_DOUBLE) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            w[0] = uint32_t(bits >> 32);
            w[1] = uint32_t(bits);
        } else if (type == ir::T_FLOAT) {
            float f = float(v);
            std::memcpy(&w[0], &f, sizeof f);
        } else {
            w[0] = uint32_t(c);
        }
    }

    // Values within signed 16 bits take one li. Otherwise lis loads the high half and ori adds the
    // low half only when it is nonzero. Example: 0x12345678 gives lis 4660 and ori 22136, while
    // 0x00010000 gives lis 1 alone.
    void loadword(uint8_t reg, uint32_t w) {
        int32_t c = static_cast<int32_t>(w);
        std::string r = genregname(reg);
        if (c >= -32768 && c <= 32767) {
            out += " li " + r + "," + numtext32(c, -10) + ";";
        } else {
            out += " lis " + r + "," + numtext32(int32_t(w >> 16), -10) + ";";
            if (w & 0xFFFF) {
                out += " ori " + r + "," + numtext32(int32_t(w & 0xFFFF), -10) + ";";
                ++size;
            }
        }
        ++size;
    }

    // 'O': the left operand to the helper's first argument (r3, or r3:r4),
    // the right to the second (r4, or r5:r6); a commutative operator may
    // exchange them when that saves moves. A constant right operand (a
    // compare with 0) is loaded.
    bool twoargs() {
        // The operation is a double one when the left operand is a pair or has double type. In
        // that case arguments go to r3:r4 and r5:r6.
        bool dbl = ispair(plainreg(L->loc.reg)) || (L->loc.type & 15) == ir::T_DOUBLE;
        uint8_t a[2] = {gpr(3), gpr(4)}, b[2] = {dbl ? gpr(5) : gpr(4), gpr(6)};
        int nw = dbl ? 2 : 1;
        uint8_t lw[2] = {}, rw[2] = {};
        // A right operand with no register, no indirection and no name is an immediate.
        bool rconst = R->loc.reg == 0 && R->loc.indir == 0 && R->loc.name.empty();
        // Each operand must occupy exactly the expected number of general registers. Otherwise the
        // template fails and nothing of its text is kept.
        if (words(L->loc.reg, lw) != nw) return false;
        if (!rconst && words(R->loc.reg, rw) != nw) return false;
        auto plan = [&](const uint8_t* lt, const uint8_t* rt) {
            std::vector<Move> m;
            for (int i = 0; i < nw; ++i) m.push_back({lt[i], lw[i]});
            for (int i = 0; i < nw && !rconst; ++i) m.push_back({rt[i], rw[i]});
            return m;
        };
        // Moves into their own source cost nothing, since ordermoves drops them.
        auto cost = [](const std::vector<Move>& m) {
            return std::count_if(m.begin(), m.end(), [](const Move& x) { return x.dst != x.src; });
        };
        const uint8_t* lt = a;
        const uint8_t* rt = b;
        int op = n->op;
        // Example: left in r4 and right in r3 would need two moves. Exchanged, they need none, so
        // the targets are swapped.
        bool commut = op == ir::O_ADD || op == ir::O_MUL || op == ir::O_ADDASG || op == ir::O_MULASG;
        if (commut && !rconst && cost(plan(b, a)) < cost(plan(a, b))) std::swap(lt, rt);
        std::vector<Move> moves = plan(lt, rt);
        // Every target that a move really writes, and the register that receives a constant, must
        // be writable. Otherwise the expansion fails before any text is written.
        for (int i = 0; i < nw; ++i) {
            for (uint8_t t : {lt[i], rt[i]}) {
                bool needed = std::any_of(moves.begin(), moves.end(), [&](const Move& m) { return m.dst == t && m.src != t; });
                if ((needed || (rconst && t == rt[i])) && !writable(t, L, R)) return false;
            }
        }
        writemoves(moves);
        if (rconst) {
            uint32_t w[2] = {};
            // A constant beside a double is converted to a double's two words. Otherwise it takes
            // the left operand's type.
            constwords(dbl ? uint32_t{ir::T_DOUBLE} : L->loc.type & 15, w);
            for (int i = 0; i < nw; ++i) loadword(rt[i], w[i]);
        }
        // The argument registers are taken out of G.regs.scratch.
        for (int i = 0; i < nw; ++i) {
            setdel(G.regs.scratch, lt[i]);
            setdel(G.regs.scratch, rt[i]);
        }
        return true;
    }

    // '&': the operand to the helper's argument (r3, or r3:r4); the helpers
    // that return a double from a word write r4 too.
    bool oneargs(const GenNode* x, std::string_view helper) {
        uint8_t xw[2] = {};
        int nw = words(x->loc.reg, xw);
        if (nw == 0) return false;
        std::vector<Move> moves;
        moves.push_back({gpr(3), xw[0]});
        if (nw == 2) moves.push_back({gpr(4), xw[1]});
        std::vector<uint8_t> need = {gpr(3)};
        // ftod, ltod and ultod return a double from a word, so r4 must also be writable for them.
        if (nw == 2 || helper == "ftod" || helper == "ltod" || helper == "ultod") need.push_back(gpr(4));
        // For an assignment, registers held by the destination may be overwritten, because its old
        // value is replaced.
        const GenNode* dest = n->op == ir::O_ASSIGN ? L : nullptr;
        for (uint8_t t : need) {
            bool ok = setin(free, t) || holds(x->loc.reg, t) || (dest && holds(dest->loc.reg, t));
            if (!ok) return false;
        }
        writemoves(moves);
        for (uint8_t t : need) setdel(G.regs.scratch, t);
        return true;
    }

    // The call is a control byte plus "c~name" and counts as two instructions. It marks the frame
    // as making calls. The helper's result in r3, or r3:r4, is then moved into the left operand's
    // registers, and the result takes the left's place. The moves start with "; " so the call line
    // ends before them; the template's next ';' ends the last move.
    void helpercall(const std::string& name) {
        xrefhelper(G, name);
        out += "\x07" "c~" + name;
        size += 2;
        G.fn.frameflags |= FF_CALLS | FF_NOMOVE;
        regcache(G, nullptr, nullptr, 0);
        uint8_t lw[2] = {};
        int nw = words(L->loc.reg, lw);
        std::vector<Move> moves;  // a double's second word first
        // For a left pair r9:r10 this gives mr r10,r4 before mr r9,r3.
        if (nw == 2) moves.push_back({lw[1], gpr(4)});
        if (nw >= 1) moves.push_back({lw[0], gpr(3)});
        for (const Move& m : ordermoves(moves)) {
            out += "; mr " + genregname(m.dst) + "," + genregname(m.src);
            ++size;
        }
    }

    // Template conditions. '1' and '2' test whether one operand's pair begins with the other's
    // register. '5' tests whether R's register code is below L's. '6' and '7' test for an unsigned
    // char or short left operand or result.
    bool test(char c) {
        switch (c) {
            case '1': return ispair(plainreg(L->loc.reg)) && plainreg(L->loc.reg) - 61 == plainreg(R->loc.reg);
            case '2': return ispair(plainreg(R->loc.reg)) && plainreg(R->loc.reg) - 61 == plainreg(L->loc.reg);
            case '5': return plainreg(R->loc.reg) < plainreg(L->loc.reg);
            case '6': return L->typecode() == ir::T_UCHAR || L->typecode() == ir::T_USHORT;
            case '7': return n->typecode() == ir::T_UCHAR || n->typecode() == ir::T_USHORT;
            default: return false;
        }
    }

    // 'A': a base-plus-index address folded into one register.
    void fold(GenNode* o) {
        Location& l = o->loc;
        if (!l.index || !l.reg) return;
        if (o->flags & NF_OWNSREG) {
            out += " add " + genregname(l.reg) + "," + genregname(l.index) + ";";
            if (o->flags & NF_OWNSINDEX) setadd(free, l.index);
            o->flags &= ~uint32_t{NF_OWNSINDEX};
            cacheforget(G, l.reg);
        } else if (o->flags & NF_OWNSINDEX) {
            out += " add " + genregname(l.index) + "," + genregname(l.reg) + ";";
            l.reg = l.index;
            o->flags = (o->flags & ~uint32_t{NF_OWNSINDEX}) | NF_OWNSREG;
            cacheforget(G, l.reg);
        } else {
            return;
        }
        l.index = 0;
        ++size;
    }

    // PowerPC load widths: bytes and unsigned or bitfield halfwords load zero-extended, while
    // signed shorts load algebraically ("ha").
    static const char* loadsuffix(uint8_t code) {
        switch (code) {
            case ir::T_CHAR: case ir::T_UCHAR: case ir::T_CHARBITS: return "bz";
            case ir::T_SHORT: return "ha";
            case ir::T_SHORTBITS: case ir::T_USHORT: return "hz";
            default: return "wz";
        }
    }

    static const char* storesuffix(uint8_t code) {
        switch (code) {
            case ir::T_CHAR: case ir::T_UCHAR: case ir::T_CHARBITS: return "b";
            case ir::T_SHORT: case ir::T_SHORTBITS: case ir::T_USHORT: return "h";
            default: return "w";
        }
    }

    // A load or store of the operand's width; "x" for a base-plus-index address.
    void memstem(const char* op, const char* width, const GenNode* o) {
        out += std::string(op) + width + (o->loc.index && o->loc.indir ? "x" : "") + " ";
        if (!stem) stem = 1;
    }

    bool run(std::string_view t) {
        int cond = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            char c = t[i];
            char next = i + 1 < t.size() ? t[i + 1] : '\0';
            switch (c) {
                case ';': endline(); break;
                // Syntax "?c then ? else ?". With cond 0, a true test runs the then part (cond 1).
                // A false one jumps past the middle '?' and runs the else part (cond 2). At the
                // middle '?', cond 1 skips to the closing '?'. At the closing '?', cond 2 just
                // ends the condition. Example: "?5RL?LR?" writes "RL" when R's register code is
                // lower, else "LR".
                case '?':
                    if (cond == 0) {
                        bool yes = test(next);
                        ++i;
                        if (yes) {
                            cond = 1;
                        } else {
                            size_t q = t.find('?', i + 1);
                            i = q == std::string_view::npos ? t.size() : q;
                            cond = 2;
                        }
                    } else if (cond == 1) {
                        size_t q = t.find('?', i + 1);
                        i = q == std::string_view::npos ? t.size() : q;
                        cond = 0;
                    } else {
                        cond = 0;
                    }
                    break;
                case 'A':
                    if (GenNode* o = operand(next)) {
                        fold(o);
                        ++i;
                    } else {
                        out += c;
                    }
                    break;
                // V, W and S choose how the next constants print (see p).
                case 'V': p = 1; break;
                case 'W': p = 2; break;
                case 'S':
                    if (next == 'S') {
                        p = -3;
                        ++i;
                    } else {
                        p = 3;
                    }
                    break;
                case 'C':
                    if (GenNode* o = operand(next)) {
                        memstem(" st", storesuffix(o->loc.type & 15), o);
                        ++i;
                        storedest = o;
                        storewatch = true;
                        // When the letter after the destination names no operand, a literal
                        // register such as r0 is stored, so no source is watched.
                        if (i + 1 < t.size() && operand(t[i + 1]) == nullptr) {
                            // a literal register is stored (r0): the cell's entries go
                            storewatch = false;
                            cachestore(G, o, 0, 0);
                        }
                    } else {
                        out += c;
                    }
                    break;
                case 'D':
                case 'F':
                case 'N':
                case 'Z':
                    if (next >= '0' && next <= '9') {
                        // Each letter has its own range of stem bytes, indexed by the digit.
                        int base = c == 'D' ? 18 : c == 'F' ? 14 : c == 'N' ? 23 : 27;
                        stembyte(static_cast<uint8_t>(base + (next - '0')));
                        ++i;
                    } else {
                        out += c;
                    }
                    break;
                case 'E': stembyte(kStemExt); break;
                case 'X': stembyte(kStemCmp); break;
                case 'G':
                    if (GenNode* o = operand(next)) masked = o;
                    else out += c;
                    break;
                case 'K': {
                    size_t end = i + 1;
                    while (end < t.size() && t[end] != ';' && t[end] != '?') ++end;
                    // The helper name runs to the next ';' or '?'. i is left just before that
                    // character, so it is handled next.
                    helpercall(std::string(t.substr(i + 1, end - i - 1)));
                    if (!stem) stem = 1;
                    i = end - 1;
                    break;
                }
                case 'L':
                    // "LR" writes "L," for a two-operand form, but drops L when both are the same
                    // register. Example: with both in r5, it prints just r5, because R is printed
                    // by the following 'R'.
                    if (next == 'R') {
                        if (!(isregvalue(L) && isregvalue(R) && plainreg(L->loc.reg) == plainreg(R->loc.reg))) {
                            print(L);
                            out += ',';
                        }
                    } else {
                        print(L);
                    }
                    break;
                // 'M' before an operand is a load of that operand's width. On its own it is the
                // register-move stem.
                case 'M':
                    if (GenNode* o = operand(next)) {
                        memstem(" l", loadsuffix(o->loc.type & 15), o);
                        ++i;
                    } else {
                        stembyte(kStemMr);
                    }
                    break;
                case 'O':
                    if (!twoargs()) return false;
                    break;
                case '&':
                    if (GenNode* o = operand(next)) {
                        // The helper name after a later 'K' tells oneargs whether r4 must also be
                        // free.
                        size_t k = t.find('K', i);
                        std::string_view helper;
                        if (k != std::string_view::npos) {
                            size_t end = k + 1;
                            while (end < t.size() && t[end] != ';' && t[end] != '?') ++end;
                            helper = t.substr(k + 1, end - k - 1);
                        }
                        if (!oneargs(o, helper)) return false;
                        ++i;
                    } else {
                        out += c;
                    }
                    break;
                case 'R': print(R); break;
                case 'T':
                    // A reference counts one more in size. The definition 'T:' ends its own line
                    // and is not counted.
                    out += labelref();
                    if (next == ':') {
                        out += ":;";
                        labeldefined = true;
                        ++i;
                    } else {
                        ++size;
                    }
                    break;
                case 'U': h += 2; break;
                default:
                    out += c;
                    if (c != ' ' && !stem) stem = 1;
            }
        }
        // the last instruction ends here (a text that already ended one
        // line gets no empty line)
        if (!out.empty()) {
            // An unterminated last instruction is ended here, so endline's extra operand and
            // volatile marker still apply to it.
            if (out.back() != ';') endline();
            if (label && !labeldefined) out += labeltext(label) + ":;";
        }
        return true;
    }
};

}  // namespace

// Builds a leaf's location from its fields. A frame temporary becomes a frame slot, whose
// displacement opertext offsets by the frame base.
void treeloc(GenNode* n) {
    Location& l = n->loc;
    l = Location{};
    l.type = n->type;
    l.attr = n->attr;
    l.offset = n->value;
    l.name = n->name;
    l.reg = n->storage == kFrameTemp ? kFrameSlot : n->storage;
    l.index = n->indexstorage;
    l.indir = n->indir;
    l.access = n->leafflags;
}

// The inverse of treeloc for a place already computed, so the place can be used as a tree operand
// again.
GenNode* locleaf(Gen& G, const Location& loc, uint32_t flags) {
    GenNode* n = newnode(G);
    n->type = loc.type;
    n->attr = loc.attr;
    n->value = loc.offset;
    n->name = loc.name;
    n->storage = loc.reg;  // a pushed place stays pushed when the leaf is read again
    n->indexstorage = loc.index;
    n->indir = loc.indir;
    n->leafflags = loc.access;
    n->loc = loc;
    n->flags = flags;
    return n;
}

const char* extkind(uint8_t type) {
    switch (type) {
        case ir::T_CHAR: case ir::T_CHARBITS: return "sb";
        case ir::T_UCHAR: return "zb";
        case ir::T_SHORT: case ir::T_SHORTBITS: return "sh";
        case ir::T_USHORT: return "zh";
        default: return "";
    }
}

// Like endline, r8–r23 get the two-operand form, for example " extsb r9,r9".
std::string exttext(std::string_view kind, uint8_t reg) {
    std::string t = " ext" + std::string(kind) + " " + genregname(reg);
    if (reg >= gpr(8) && reg <= gpr(23)) t += "," + genregname(reg);
    return t;
}

std::string opertext(Gen& G, const GenNode* o, int h, int p) {
    const Location& l = o->loc;
    uint8_t reg = plainreg(l.reg);
    bool indirect = l.indir > 0;
    bool named = !l.name.empty();
    std::string regname;
    // A pair prints its first word, or its second when h is nonzero.
    if (reg) regname = ispair(reg) ? genregname(static_cast<uint8_t>(h ? reg - 60 : reg - 61)) : genregname(reg);
    if (reg && !indirect && l.offset == 0 && !named) return regname;
    // An indexed place prints "base,index" for the x form of load and store.
    if (indirect && l.index && reg) return regname + "," + genregname(l.index);
    uint32_t value = static_cast<uint32_t>(l.offset);
    // Frame slot displacements are relative to framebase, which emittemplate raises after each
    // push row.
    if (reg == kFrameSlot) value += static_cast<uint32_t>(G.ex.framebase);
    if (l.access & LF_BASEOFF) value += static_cast<uint32_t>(l.base[1]);
    // Example value 0x12348000: with h it prints 0x1234 (p=-3 keeps it, since it is positive).
    // With p=1 it prints 32768, and with p=2 it prints -32768.
    if (!indirect && !named) {
        if (h)
            value = p == -3 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value >> 16))) : value >> 16;
        else if (p == 1)
            value &= 0xFFFF;
        else if (p == 2)
            value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
    } else if (indirect) {
        value += static_cast<uint32_t>(h);
    }
    int32_t sv = static_cast<int32_t>(value);
    std::string s;
    // Frame operands print as "OFST±n", and the lowest and highest displacements are recorded for
    // the frame.
    bool frame = reg == kFrameSlot || (l.access & LF_BASEOFF);
    if (named) {
        if (indirect && (l.access & LF_INDIRECT)) s += ".";
        s += l.name;
        if (sv > 0) s += "+";
    } else if (frame) {
        s += "OFST";
        if (sv >= 0) s += "+";
        // the frame must keep it within 16 bits
        G.fn.highslot = std::max(G.fn.highslot, sv);
        G.fn.lowslot = std::min(G.fn.lowslot, sv);
    }
    // Zero is still printed where the operand would otherwise be empty or unreadable: a bare
    // constant, "0(r3)", or a frame slot.
    bool number = sv != 0 || (!named && (!reg || (indirect && reg) || frame));
    if (number) s += numtext32(sv, -10);
    if (reg) s += indirect ? "(" + regname + ")" : regname;
    return s;
}

// Text is appended only when the whole template succeeds, so a failed helper move leaves no
// partial code.
bool expandtemplate(Gen& G, GenNode* n, std::string_view text, RegSet& free) {
    Expansion x{G, n, n->left, n->right, free};
    if (!x.run(text)) return false;
    if (!x.out.empty()) G.store.addchars(x.out);
    countsize(G, x.size);
    return true;
}

RegSet emittemplate(Gen& G, GenNode* n, const Row* row, RegSet s) {
    GenNode* L = n->left;
    GenNode* R = n->right;
    // The result takes the left operand's place. The row computes into it, or the place is the
    // left operand itself for stores and copies.
    n->loc = L->loc;
    if (n->op == ir::O_ADD) n->loc.attr |= R->loc.attr & 0x4142;
    // a copy's value is its left's place, with the registers of its address
    n->flags = L->flags & (n->op == G_COPY ? NF_OWNSREG | NF_OWNSINDEX : NF_OWNSREG);
    uint8_t wide = widen(n->typecode());
    // Example: a char result in a place already typed as char records int, the type the register
    // really holds.
    if (unsignedtype(n->loc.type & 15) == unsignedtype(wide)) n->loc.type = wide;
    // When no value is wanted, or the left's registers are released after the row, the pushed bit
    // is cleared and the result owns nothing. A pushed address keeps its code so it is still
    // popped below.
    if ((row->flags & RF_NOVALUE) || (L->flags & NF_RELEASEAFTER)) {
        n->loc.reg = plainreg(n->loc.reg) == kPushedAddr ? n->loc.reg : static_cast<uint8_t>(n->loc.reg & 0x7F);
        L->flags |= NF_RELEASEAFTER;
        n->flags = 0;
    } else if ((n->loc.reg & kPushedBit) && n->loc.reg != (kPushedBit | kPushedAddr)) {
        n->loc.reg &= 0x7F;
        L->flags |= NF_RELEASED;
    }
    // A register that R occupies is taken out of s, so popping the pushed address cannot choose
    // it. R releases it after the row.
    if (L->loc.reg == (kPushedBit | kPushedAddr) && R->loc.reg && setin(s, R->loc.reg)) {
        setdel(s, R->loc.reg);
        R->flags |= NF_OWNSREG | NF_RELEASEAFTER;
    }
    if (L->loc.reg & kPushedBit) {
        // a pushed address comes off the stack here for good: the result is
        // the place it points to, in the register it is popped into, which
        // the result owns unless the value is not needed
        bool addr = L->loc.reg == (kPushedBit | kPushedAddr);
        bool release = L->flags & NF_RELEASEAFTER;
        // An address is always popped with its register owned. A value is popped as released only
        // if the left was marked so.
        s = popvalue(G, L, s, addr ? 1 : L->flags & (NF_RELEASEAFTER | NF_RELEASED), n);
        if (!setvalid(s)) return failset();
        if (addr && !release) {
            L->flags &= ~uint32_t{NF_RELEASEAFTER};
            n->flags |= NF_OWNSREG;
        }
        n->loc.reg = L->loc.reg;
        n->loc.indir = L->loc.indir;
        n->loc.offset = L->loc.offset;
    }
    if (R->loc.reg & kPushedBit) {
        s = popvalue(G, R, s, R->flags & NF_OWNSREG, n);
        if (!setvalid(s)) return failset();
    }
    // an assignment to its own place writes nothing, unless it is volatile
    if (n->op == ir::O_ASSIGN && samelocation(L->loc, R->loc) &&
        !((L->loc.indir && (L->loc.access & LF_VOLATILE)) || (R->loc.indir && (R->loc.access & LF_VOLATILE))) &&
        (!L->isleaf() || L->loc.indir || !L->loc.reg || L->typecode() > 5 ||
         containertype(L->typecode()) == containertype(R->typecode()))) {
        // A self-assignment emits nothing, but R's registers are still released.
        if (R->flags & NF_RELEASEAFTER) ownregs(R, &s, 1);
        return s;
    }
    if (row->flags & RF_SETCC) n->flags |= NF_SETCC;
    std::string text;
    if (row->special()) {
        // A special row's handler builds the template text that is then expanded.
        if (!runhandler(G, n, *row, s, text)) return failset();
    } else {
        text = row->text ? row->text : "";
    }
    if (!expandtemplate(G, n, text, s)) return failset();
    // a push row moved r1: frame operands are further away now
    if ((row->left >> 4) == 1) {
        static constexpr int kPushed[16] = {0, 1, 1, 2, 2, 2, 4, 4, 4, 4, 8, 4, 0, 1, 0, 0};
        // The push moved r1, so framebase grows by the table entry for the row's left-operand
        // code, keeping frame displacements correct.
        G.ex.framebase += kPushed[row->left & 15];
    }
    // a byte or halfword row extends its result to the node's type: the
    // register holds a value of that type, whatever the left was read as
    uint8_t nt = n->typecode();
    // After a byte or halfword row, a char or short result in a register records its exact narrow
    // type, so no extension is added later.
    bool narrowrow = row->left == 'B' || row->left == 'E';
    if (narrowrow && nt >= ir::T_CHAR && nt <= ir::T_USHORT && nt != ir::T_SHORTBITS && n->op != ir::O_ASSIGN &&
        !isasgn(n->op) && n->op != G_COMPARE && n->op != G_COPY && !(row->flags & RF_NOVALUE) && isregvalue(n) &&
        unsignedtype(n->loc.type & 15) == unsignedtype(nt))
        n->loc.type = (n->loc.type & ~15u) | nt;
    // a char or short result computed by a row without its own extension
    const char* kind = extkind(nt);
    bool wordrow = row->left >= 0x41 && row->left <= 0x48;
    // A template containing 'E' already extends, so no second extension is emitted. Example: an
    // ADD of chars in r9 by a word row appends " extsb r9,r9;".
    if (*kind && nt != ir::T_CHARBITS && nt != ir::T_SHORTBITS && narrowsensitive(n->op) && !row->special() &&
        !(row->flags & RF_NOVALUE) && wordrow && text.find('E') == std::string::npos && isregvalue(n) &&
        !ispair(plainreg(n->loc.reg))) {
        G.store.addchars(exttext(kind, plainreg(n->loc.reg)) + ";");
        countsize(G, 1);
    }
    // the result's register was written
    if (n->loc.indir == 0 && !(row->flags & RF_NOVALUE)) {
        // Every register the result occupies now holds a new value, so its cache entries are
        // dropped.
        uint8_t w[2];
        for (int i = 0, k = words(n->loc.reg, w); i < k; ++i) cacheforget(G, w[i]);
    }
    // Operands marked to be released after the row give up their registers here, after the text
    // that reads them.
    for (GenNode* o : {L, R})
        if (o->flags & NF_RELEASEAFTER) ownregs(o, &s, 1);
    return s;
}

}  // namespace cg
