// Handlers of sign and zero extensions: an extension the value already
// has, one nobody needs, one of a copy, one a following and makes moot.
//
// Every handler proves its condition on the masks of the nodes before it
// changes a line; where a proof would need more than the straight code
// around the instruction (a walk over a join, a value through memory that
// another access may touch), it changes nothing. Walks stay within the
// block unless they ask the liveness queries, which know the label graph.
#include <string>
#include <vector>

#include "optimizer/handlers.h"

namespace opt {

// ---- E2: an extension of a copy extends the register itself ----
int extcopy(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "E2")) return 0;
    InsnNode* n = place;
    if (operandcount(n->text) != 2) return 0;
    uint32_t x = firstreg(n), s = parsereg(restops(n));
    if (!x || !s || x == s || !shortreg(x)) return 0;
    InsnNode* p = previnblock(n);
    if (!p || !isrow(p, rowids().mr) || hasrec(p) || p->isvolatile() || operandcount(p->text) != 2) return 0;
    if (firstreg(p) != s || parsereg(restops(p)) != x) return 0;
    place = replaceinsn(o, n, std::string(mnemonicof(n)) + suffixes(n) + " " + gprname(x));
    ++o.modifications;
    if (deadregs(o, place->next, s)) {
        delinsn(o, p);
        ++o.destructions;
    }
    return 1;
}

namespace {

// ---- extensions: E0, E1, E5 ----
// Whether the value p writes into its first register already has the
// extension of width w (1 byte, 2 halfword), zero or sign.
bool alreadyextended(const InsnNode* p, int w, bool sign) {
    std::string_view m = genname(p);
    const RowIds& id = rowids();
    if (p->isvolatile() && !isload(p)) return false;
    if (isload(p)) {
        if (insnrow(p->kind).attr & Upd) return false;
        if (m == "lbz" || m == "lbzx") return sign ? w == 2 : true;
        if (m == "lhz" || m == "lhzx") return !sign && w == 2;
        if (m == "lha" || m == "lhax") return sign && w == 2;
        return false;
    }
    if (iszeroext(m) || issignext(m)) {
        int pw = m[4] == 'b' ? 1 : 2;
        if (sign != issignext(m)) return !issignext(m) && sign && pw < w;   // extzb then extsh
        return pw <= w;
    }
    int32_t v = 0;
    if (genrow(p) == id.li && numvalue(lastoperand(p->text), v)) {
        if (sign) return w == 1 ? v >= -128 && v <= 127 : v >= -0x8000 && v <= 0x7FFF;
        return w == 1 ? v >= 0 && v <= 0xFF : v >= 0 && v <= 0xFFFF;
    }
    if (!sign && genrow(p) == id.andi && !hasrec(p) && numvalue(lastoperand(p->text), v)) {
        uint32_t mask = w == 1 ? 0xFFu : 0xFFFFu;
        return (static_cast<uint32_t>(v) & ~mask) == 0;
    }
    if (!sign && genrow(p) == id.extrwi && operandcount(p->text) == 4) {
        int32_t bits = 0;
        std::string_view third = nextoperand(nextoperand(p->text, 1), 1);
        if (!numvalue(firstoperand(third), bits)) return false;
        return bits >= 1 && bits <= (w == 1 ? 8 : 16);
    }
    return false;
}

// Whether p, which writes its first register, changes only bits within
// the low w bytes of it: a bit cleared or set there, a field inserted
// there, or an or with an immediate that fits.
bool keepsupper(const InsnNode* p, int w) {
    if (p->isvolatile()) return false;
    const RowIds& id = rowids();
    int low = w == 1 ? 24 : 16;
    int32_t v = 0, pos = 0;
    if ((isrow(p, id.bclri) || isrow(p, id.bseti)) && operandcount(p->text) == 2)
        return numvalue(lastoperand(p->text), v) && v >= low && v <= 31;
    if (isrow(p, id.ori) && operandcount(p->text) == 2)
        return numvalue(lastoperand(p->text), v) && v >= 0 && v <= (w == 1 ? 0xFF : 0xFFFF);
    if (isrow(p, id.insrwi) && operandcount(p->text) == 4) {
        std::string_view third = nextoperand(nextoperand(p->text, 1), 1);
        return numvalue(firstoperand(third), v) && numvalue(nextoperand(third, 1), pos) && v >= 1 && pos >= low &&
               pos + v <= 32;
    }
    return false;
}

int extension(Optimizer& o, InsnNode*& place, const char* code, bool sign) {
    if (!enterpass(o, code)) return 0;
    InsnNode* n = place;
    std::string_view m = genname(n);
    int w = m[4] == 'b' ? 1 : 2;
    int ops = operandcount(n->text);
    uint32_t x = firstreg(n);
    if (!x) return 0;
    uint32_t s = ops == 2 ? parsereg(restops(n)) : x;
    if (!s) return 0;
    if (ops == 2 && s == x && shortreg(x)) {   // the one-operand form takes short registers only
        place = replaceinsn(o, n, std::string(mnemonicof(n)) + suffixes(n) + " " + reg(x));
        ++o.modifications;
        return 1;
    }
    if (hasrec(n)) return 0;
    bool readon = false, readx = false, through = false;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if ((p->crwrite & (Call | Lbl | Exit)) || bound.spent()) return 0;
        // A sign extension decides every bit above its width: an earlier
        // extension of the same operands that nothing read in between
        // (extzb r3 before extsb r3, extsh r3 before extsb r3) is not needed.
        if (sign && (p->gprwrite & x) && !readx && p->gprwrite == x && !p->isvolatile() && !hasrec(p) &&
            p->text == n->text) {
            std::string_view pm = genname(p);
            int pw = (iszeroext(pm) || issignext(pm)) ? (pm[4] == 'b' ? 1 : 2) : 0;
            if ((iszeroext(pm) && pw == w) || (issignext(pm) && pw > w && ops == 1)) {
                delinsn(o, p);
                ++o.destructions;
                return 1;
            }
        }
        if ((p->gprread | p->gprwrite) & x) readx = true;   // matches stop at any other use
        if (p->gprwrite & s) {
            if (p->gprwrite != s || firstreg(p) != s) return 0;
            if (!sign && keepsupper(p, w)) {   // the bits above the width are the earlier writer's
                readon = true;
                through = true;
                continue;
            }
            // the source is a copy: the extension reads what was copied
            // (the copy then goes when nothing else reads it)
            uint32_t ct = 0, cs = 0;
            if (!through && (sign || ops == 2) && moveregs(p, ct, cs) && !p->isvolatile() && cs != s) {
                bool kept = true;
                for (InsnNode* q = nextinblock(p); q && q != n; q = nextinblock(q))
                    if (q->gprwrite & cs) kept = false;
                if (kept) {
                    place = replaceinsn(o, n, std::string(mnemonicof(n)) + suffixes(n) + " " + reg(x) + "," + reg(cs));
                    ++o.modifications;
                    return 1;
                }
            }
            bool done = alreadyextended(p, w, sign);
            if (!done && sign && w == 2 && ops == 1 && !readon && !p->isvolatile() && isrow(p, "lhz")) {
                // lhz then extsh: the load can extend by itself
                replaceinsn(o, p, "lha " + p->text);
                ++o.modifications;
                return dropped(o, place, n);
            }
            if (!done) return 0;
            return copyonly(o, place, n, x, s);
        }
        if (p->gprread & s) readon = true;
    }
    return 0;
}

}  // namespace

int zeroext(Optimizer& o, InsnNode*& place, const InsnRow&) { return extension(o, place, "E0", false); }

int signext(Optimizer& o, InsnNode*& place, const InsnRow&) { return extension(o, place, "E1", true); }

// E5: an extension nobody needs: dead, or only stored with a width that
// does not reach the extended bits.
int unneededext(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "E5")) return 0;
    InsnNode* n = place;
    if (hasrec(n)) return 0;
    int w = genname(n)[4] == 'b' ? 1 : 2;
    int ops = operandcount(n->text);
    uint32_t x = firstreg(n);
    if (!x) return 0;
    if (deadregs(o, n->next, x)) {
        return dropped(o, place, n);
    }
    WalkBound bound;
    for (InsnNode* u = nextinblock(n); u; u = nextinblock(u)) {
        if (barrier(u) || bound.spent()) return 0;
        if (u->gprread & x) {
            std::string_view um = genname(u);
            bool narrow = um == "stb" || um == "stbx" || (w == 2 && (um == "sth" || um == "sthx"));
            if (!narrow || firstreg(u) != x || (addressregs(u) & x) || u->isvolatile()) return 0;
            if (!deadregs(o, u->next, x)) return 0;
            if (ops == 1) {
                dropinsn(o, place, n);
                ++o.destructions;
            } else {
                place = replaceinsn(o, n, "mr " + std::string(n->text));
                ++o.modifications;
            }
            return 1;
        }
        if (u->gprwrite & x) return 0;
    }
    return 0;
}

// ---- E4: a zero extension and a following and-immediate make one and ----
int extand(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "E4")) return 0;
    InsnNode* n = place;
    if (hasrec(n)) return 0;
    uint32_t x = firstreg(n);
    InsnNode* a = nextinblock(n);
    if (!x || !a || !isrow(a, rowids().andi) || a->isvolatile() || operandcount(a->text) != 2 || firstreg(a) != x)
        return 0;
    int32_t v = 0;
    if (!numvalue(lastoperand(a->text), v)) return 0;
    uint32_t mask = genname(n)[4] == 'b' ? 0xFFu : 0xFFFFu;
    uint32_t imm = static_cast<uint32_t>(v) & mask;
    if (!issci8(imm)) return 0;
    if (!armed(o)) return 0;
    putafter(o, a, "andi" + suffixes(a) + " " + std::string(n->text) + "," + std::to_string(imm), a);
    delinsn(o, a);
    ++o.modifications;
    return dropped(o, place, n);
}

// An extension that is not needed: ext X,S becomes mr X,S, ext X goes.
int extgoes(Optimizer& o, InsnNode* p) {
    if (operandcount(p->text) == 2) {
        replaceinsn(o, p, "mr " + std::string(p->text));
        ++o.modifications;
    } else {
        delinsn(o, p);
        ++o.destructions;
    }
    return 1;
}

// ---- E6: an extension of a source that the result's extension makes moot ----
// The low bytes of a sum, product, shift left or bit operation come from
// the low bytes of its sources alone. When the next line extends the
// result from w bytes (and nothing else reads the whole result), a source
// extended from at least w bytes just before needs no extension.
int extsource(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "E6")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    if (!x || n->gprwrite != x || n->isvolatile() || hasrec(n) || (n->crwrite & (OvForm | Ca | CrAll)) ||
        (n->crread & Ca))
        return 0;
    InsnNode* e = nextinblock(n);
    if (!e || e->isvolatile() || hasrec(e)) return 0;
    std::string_view em = genname(e);
    if (!iszeroext(em) && !issignext(em)) return 0;
    int w = em.back() == 'b' ? 1 : 2;
    uint32_t es = operandcount(e->text) == 2 ? parsereg(restops(e)) : firstreg(e);
    if (es != x || (firstreg(e) != x && !deadregs(o, e->next, x))) return 0;
    uint32_t regs = n->gprread, readon = 0;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p && regs; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        uint32_t hit = p->gprwrite & regs;
        if (hit) {
            std::string_view pm = genname(p);
            bool ext = (iszeroext(pm) || issignext(pm)) && !hasrec(p) && !p->isvolatile() && p->gprwrite == hit &&
                       (pm.back() == 'b' ? 1 : 2) >= w;
            if (ext && !(readon & hit) && ((n->gprwrite & hit) || deadregs(o, n->next, hit)))
                return extgoes(o, p);
            regs &= ~p->gprwrite;
        }
        readon |= p->gprread;
    }
    return 0;
}

}  // namespace opt
