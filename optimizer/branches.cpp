// Handlers of compares, selects and branches: compares already made or
// never read, record forms, branches to branches, unreachable code,
// diamonds that become isel, bit tests.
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

// ---- C0: a compare whose result is already there or never read ----
int comparedone(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "C0")) return 0;
    InsnNode* n = place;
    uint32_t fields = n->crwrite & CrAll;
    if (!fields) return 0;
    // every way in made the same compare, and nothing changed its
    // registers or its fields since
    bool made = everywayback(n, [&](InsnNode* p) {
        if (genrow(p) == genrow(n) && p->text == n->text && !p->isvolatile()) return 1;
        if (p->crwrite & (Call | Exit)) return -1;
        if ((p->gprwrite & n->gprread) || (p->crwrite & fields) || (p->crwrite & RecForm) || p->isvolatile()) return -1;
        return 0;
    });
    if (made) return dropped(o, place, n);
    if (deadregscr(o, n->next, 0, fields)) {
        return dropped(o, place, n);
    }
    return 0;
}

// ---- C1: a compare with 0 that the computing instruction can make ----
// Signed word compares only: a record form compares the whole word with 0
// as a signed number.
int recordform(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "C1")) return 0;
    InsnNode* n = place;
    if (!isrow(n, "cmpwi") && !isrow(n, "cmpi")) return 0;
    if (operandcount(n->text) != 2 || n->crwrite != Cr0) return 0;
    int32_t v = 0;
    if (!numvalue(lastoperand(n->text), v) || v != 0) return 0;
    uint32_t x = firstreg(n);
    if (!x) return 0;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        if (p->crwrite & (CrAll | RecForm)) return 0;
        if (p->crread & CrAll) return 0;   // the compare's result would reach it
        if (!(p->gprwrite & x)) {
            // a copy of the compared register can compare it on the way
            if (isrow(p, rowids().mr) && !hasrec(p) && !p->isvolatile() && operandcount(p->text) == 2 &&
                parsereg(restops(p)) == x) {
                if (!armed(o)) return 0;
                std::string xn = gprname(x);
                replaceinsn(o, p, "or. " + std::string(firstoperand(p->text)) + "," + xn + "," + xn);
                ++o.modifications;
                return dropped(o, place, n);
            }
            continue;
        }
        if (p->gprwrite != x || firstreg(p) != x || p->isvolatile() || (insnrow(p->kind).attr & (Upd | Eff))) return 0;
        if (isload(p) || isstore(p)) return 0;
        const RowIds& id = rowids();
        std::string line;
        if (isrow(p, id.mr)) {
            if (operandcount(p->text) != 2) return 0;
            std::string src = gprname(parsereg(restops(p)));
            if (src.empty()) return 0;
            line = "or. " + gprname(x) + "," + src + "," + src;
            ++o.modifications;
        } else if (isrow(p, id.addi) || isrow(p, id.subi)) {
            int32_t imm = 0;
            if (p->crwrite & OvForm) return 0;
            if (operandcount(p->text) == 3 &&
                (!numvalue(lastoperand(p->text), imm) || !issci8(static_cast<uint32_t>(isrow(p, id.subi) ? 0 - imm : imm))))
                return 0;
            if (isrow(p, id.subi) && operandcount(p->text) == 3) {
                // there is no three-operand subi.: add the negated value
                const std::string ops(p->text);
                line = "addi. " + ops.substr(0, ops.rfind(',') + 1) + std::to_string(-static_cast<int64_t>(imm));
            } else {
                line = std::string(mnemonicof(p)) + ". " + p->text;
            }
        } else if (insnrow(p->kind).attr & Rec) {
            // the short form "neg rD" has no record form: write "neg. rD,rD"
            std::string ops(p->text);
            if ((insnrow(p->kind).attr & One) && operandcount(p->text) == 1) ops += "," + ops;
            line = std::string(mnemonicof(p)) + ((p->crwrite & OvForm) ? "o" : "") + ". " + ops;
        } else {
            return 0;
        }
        if (!armed(o)) return 0;
        replaceinsn(o, p, line);
        return dropped(o, place, n);
    }
    return 0;
}

// ---- B4: a conditional branch over one move becomes an isel ----
int branchovermove(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "B4")) return 0;
    InsnNode* n = place;
    if (!islabelbranch(n) || !n->link || n->isvolatile() || operandcount(n->text) != 1) return 0;
    if ((n->crwrite & (Lr | Ctr)) || (n->crread & (Lr | Ctr)) || n->crread != (Cr0 | Br)) return 0;
    int code = branchcode(n->kind);
    if (code < 0 || code > BC_NE || (code & BC_ABS)) return 0;
    InsnNode* m = nextinblock(n);
    if (!m || !isrow(m, rowids().mr) || hasrec(m) || m->isvolatile() || operandcount(m->text) != 2) return 0;
    InsnNode* after = m->next;
    while (after && after->istext()) after = after->next;
    if (after != n->link) return 0;
    std::string d = gprname(firstreg(m)), src = gprname(parsereg(restops(m)));
    if (d.empty() || src.empty()) return 0;
    // (mnemonic, keep D when taken: D first)
    const char* mn = nullptr;
    bool dfirst = true;
    switch (code / 2) {
        case 0: mn = "iseleq"; break;                    // beq
        case 5: mn = "iseleq", dfirst = false; break;    // bne
        case 2: mn = "iselgt"; break;                    // bgt
        case 3: mn = "iselgt", dfirst = false; break;    // ble
        case 4: mn = "isellt"; break;                    // blt
        case 1: mn = "isellt", dfirst = false; break;    // bge
        default: return 0;
    }
    std::string first = dfirst ? d : src, second = dfirst ? src : d;
    if (first == "r0") return 0;   // r0 in the first place reads as 0
    replaceinsn(o, m, std::string(mn) + " " + d + "," + first + "," + second);
    ++o.modifications;
    return dropped(o, place, n);
}

// ---- B1: code after an unconditional branch that no label reaches ----
int unreachable(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "B1")) return 0;
    InsnNode* n = place;
    if (fallsthrough(n) || (n->crwrite & Call)) return 0;
    for (InsnNode* p = n->next; p; p = p->next) {
        if (p->islabel() || (p->kind & KLabelText) == KLabelText) return 0;
        if (p->istext()) {
            std::string_view t = skipspace(p->text);
            if (!t.empty() && t[0] != ';' && !t.starts_with(".d")) return 0;
            continue;
        }
        if (p->isvolatile()) return 0;
        return dropped(o, place, p);
    }
    return 0;
}

namespace {

// ---- B0: branches to branches and over branches ----
bool plainbranch(const InsnNode* n) {
    return islabelbranch(n) && n->link && !(n->crwrite & (Lr | Ctr)) && !(n->crread & (Lr | Ctr)) &&
           !n->isvolatile();
}

InsnNode* firstat(InsnNode* label) {
    for (InsnNode* p = label; p; p = p->next)
        if (p->isinsn()) return p;
    return nullptr;
}

std::string withtarget(const InsnNode* n, std::string_view target) {
    std::string_view last = lastoperand(n->text);
    std::string line(mnemonicof(n));
    line += suffixes(n);
    line += ' ';
    line += std::string_view(n->text).substr(0, static_cast<size_t>(last.data() - n->text.data()));
    line += target;
    return line;
}

std::string prefixof(const InsnNode* n) {
    std::string_view last = lastoperand(n->text);
    return std::string(std::string_view(n->text).substr(0, static_cast<size_t>(last.data() - n->text.data())));
}

}  // namespace

// ---- I0: a diamond of two li becomes an isel ----
//     bcc L2; li X,a; b L3; L2: li X,b; L3:
int liisel(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "I0")) return 0;
    InsnNode* n = place;
    const RowIds& id = rowids();
    if (!isrow(n, id.li) || operandcount(n->text) != 2) return 0;
    uint32_t x = firstreg(n);
    int32_t a = 0, b = 0;
    if (!x || x == regbit(0) || !numvalue(lastoperand(n->text), a)) return 0;
    InsnNode* jb = nextinblock(n);
    InsnNode* c = previnblock(n);
    if (!jb || !c || !plainbranch(jb) || branchcode(jb->kind) != BC_B) return 0;
    if (!plainbranch(c) || c->crread != (Cr0 | Br) || operandcount(c->text) != 1) return 0;
    int code = branchcode(c->kind);
    if (code < 0 || code > BC_NE || (code & BC_ABS)) return 0;
    InsnNode* l2 = jb->next;
    while (l2 && l2->istext()) l2 = l2->next;
    if (l2 != c->link || !l2->rec || l2->rec->refs.size() != 1 || l2->isvolatile()) return 0;
    InsnNode* other = l2->next;
    while (other && other->istext()) other = other->next;
    if (!other || !isrow(other, id.li) || other->isvolatile() || firstreg(other) != x ||
        operandcount(other->text) != 2 || !numvalue(lastoperand(other->text), b))
        return 0;
    InsnNode* l3 = other->next;
    while (l3 && l3->istext()) l3 = l3->next;
    if (l3 != jb->link) return 0;
    const char* mn = nullptr;
    bool zerofromb = false;
    switch (code / 2) {
        case 0: mn = b == 0 ? "iseleq" : nullptr, zerofromb = true; break;   // beq
        case 1: mn = a == 0 ? "isellt" : nullptr; break;                       // bge
        case 2: mn = b == 0 ? "iselgt" : nullptr, zerofromb = true; break;   // bgt
        case 3: mn = a == 0 ? "iselgt" : nullptr; break;                       // ble
        case 4: mn = b == 0 ? "isellt" : nullptr, zerofromb = true; break;   // blt
        case 5: mn = a == 0 ? "iseleq" : nullptr; break;                       // bne
        default: break;
    }
    if (!mn) return 0;
    std::string xn = gprname(x);
    putafter(o, other, std::string(mn) + " " + xn + ",r0," + xn);
    delinsn(o, jb);
    delinsn(o, c);
    if (zerofromb) {
        delinsn(o, other);
    } else {
        dropinsn(o, place, n);
    }
    o.destructions += 2;
    return 1;
}

int branchchain(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "B0")) return 0;
    InsnNode* n = place;
    if (!plainbranch(n)) return 0;
    int code = branchcode(n->kind);
    if (code < 0 || (code & BC_ABS)) return 0;
    // 1. to a branch that goes on
    InsnNode* q = firstat(n->link);
    if (q && q != n && plainbranch(q) && q->link != n->link) {
        int qc = branchcode(q->kind);
        bool follows = qc == BC_B || (qc == code && prefixof(q) == prefixof(n));
        // the chain must not come back here
        InsnNode* t = q->link;
        for (int k = 0; k < 32 && follows; ++k) {
            InsnNode* r = firstat(t);
            if (!r || !plainbranch(r) || branchcode(r->kind) != BC_B) break;
            if (r->link == n->link || r == n) follows = false;
            t = r->link;
        }
        if (follows) {
            place = replaceinsn(o, n, withtarget(n, labelname(q->link)));
            ++o.modifications;
            return 1;
        }
    }
    // a jump to a bare return returns itself, with the return's debug lines;
    // not where a line starts at the return (a closing brace, with debug
    // output): a step out of the jump's line ends there
    if (code == BC_B && q && isrow(q, "blr") && skipspace(q->text).empty() && !q->isvolatile() && !n->gprread) {
        for (InsnNode* p = q->prev; p && !p->islabel() && (p->kind & KLabelText) != KLabelText; p = p->prev) {
            if (p->istext() && skipspace(p->text).starts_with(".dline")) return 0;
            if (p->isinsn() && !(p->crread & Use)) break;
        }
        if (!armed(o)) return 0;
        InsnNode* first = q;
        while (first->prev && first->prev->istext() && (first->prev->kind & KLabelText) != KLabelText) first = first->prev;
        InsnNode* after = n;
        for (InsnNode* t = first; t != q; t = t->next) {
            if (!skipspace(t->text).starts_with(".dquit")) continue;
            InsnNode* copy = parseinsn(o, t->text);
            insinsn(o.unit, after, copy);
            after = copy;
        }
        InsnNode* ret = putafter(o, after, "blr", n);
        ret->gprread = q->gprread;
        ret->crread = q->crread;
        place = delinsn(o, n);
        ++o.modifications;
        return 1;
    }
    // 2. a conditional branch over a jump
    if (code >= BC_CONDEND) return 0;
    InsnNode* j = nextinblock(n);
    if (!j || !plainbranch(j) || branchcode(j->kind) != BC_B) return 0;
    if (j->link == n->link) {
        return dropped(o, place, n);
    }
    InsnNode* after = j->next;
    while (after && after->istext()) after = after->next;
    if (after != n->link) return 0;
    int inv = invertcode(code);
    if (inv < 0) return 0;
    std::string line = condmnemonic(inv);
    line += " " + prefixof(n) + std::string(labelname(j->link));
    InsnNode* keep = n->prev;
    putafter(o, j, line, n);
    delinsn(o, j);
    delinsn(o, n);
    place = keep ? keep->next : o.unit.head;
    ++o.destructions;
    return 1;
}

// ---- C2: an unsigned compare with 0 whose readers test only equality ----
// Every reader of the cr0 it sets, up to the next writer, must test eq or
// ne, and cr0 must be dead wherever the block is left.
int unsignedzero(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "C2")) return 0;
    InsnNode* n = place;
    bool word = isrow(n, "cmplwi");
    if ((!word && !isrow(n, "cmpli")) || n->isvolatile() || operandcount(n->text) != 2 || n->crwrite != Cr0) return 0;
    int32_t v = 0;
    if (!numvalue(lastoperand(n->text), v) || v != 0 || !shortreg(firstreg(n))) return 0;
    InsnNode* y = n;
    WalkBound bound;
    for (;;) {
        if (bound.spent()) return 0;
        InsnNode* next = nextinblock(y);
        if (!next) {
            if (!deadregscr(o, y->next, 0, Cr0)) return 0;
            break;
        }
        y = next;
        if (y->crread & Cr0) {
            int code = branchcode(y->kind);
            bool eq = isrow(y, "iseleq") || ((y->crread & CrAll) == Cr0 && islabelbranch(y) && iscondbranch(y) &&
                                             iseqne(code));
            if (!eq) return 0;
            if (islabelbranch(y) && !(y->crread & Ctr) && !deadregscr(o, y->link, 0, Cr0)) return 0;
        }
        if (y->crwrite & (Cr0 | Call)) break;
        if (barrier(y) && !(islabelbranch(y) && iscondbranch(y))) {
            if (!deadregscr(o, y, 0, Cr0)) return 0;
            break;
        }
    }
    place = replaceinsn(o, n, std::string(word ? "cmpwi " : "cmpi ") + n->text);
    ++o.modifications;
    return 1;
}

namespace {

// ---- B3: a bit test of the part of a register an extension kept ----
// extrwi X,S,n,b: a dead result goes; one bit of a short register moves
// straight into the register a move copies it to, or, compared with 0 for
// a branch on equality, is tested where it stands.
int extractbit(Optimizer& o, InsnNode*& place) {
    InsnNode* n = place;
    if (n->isvolatile() || hasrec(n) || operandcount(n->text) != 4) return 0;
    if (removable(o, n) && writesdead(o, n)) return dropped(o, place, n);
    uint32_t x = firstreg(n), src = parsereg(restops(n));
    std::string_view third = nextoperand(nextoperand(n->text, 1), 1);
    int32_t bits = 0, pos = 0;
    if (!x || !shortreg(src) || !numvalue(firstoperand(third), bits) || !numvalue(nextoperand(third, 1), pos) ||
        bits != 1 || pos < 0 || pos > 31)
        return 0;
    InsnNode* y = nextinblock(n);
    if (!y || y->isvolatile() || hasrec(y)) return 0;
    uint32_t t = 0, from = 0;
    if (moveregs(y, t, from) && from == x && t != x && deadregs(o, y->next, x)) {
        replaceinsn(o, y, "extrwi " + reg(t) + "," + reg(src) + ",1," + num(pos));
        return dropped(o, place, n);
    }
    int32_t v = 0;
    if ((isrow(y, "cmpwi") || isrow(y, "cmpi")) && y->crwrite == Cr0 && operandcount(y->text) == 2 && firstreg(y) == x &&
        numvalue(lastoperand(y->text), v) && v == 0 && deadregs(o, y->next, x)) {
        InsnNode* br = nextinblock(y);
        if (!br || !islabelbranch(br) || !iscondbranch(br) || br->isvolatile() || (br->crread & CrAll) != Cr0 ||
            (br->crread & Ctr) || (br->crwrite & (Lr | Ctr)) || !br->link)
            return 0;
        int code = branchcode(br->kind);
        if (!iseqne(code)) return 0;
        if (!deadregscr(o, br->next, 0, Cr0) || !deadregscr(o, br->link, 0, Cr0)) return 0;
        replaceinsn(o, y, "btsti " + reg(src) + "," + num(pos));
        ++o.modifications;
        return dropped(o, place, n);
    }
    return 0;
}

}  // namespace

int bittestext(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "B3")) return 0;
    InsnNode* n = place;
    if (isrow(n, rowids().extrwi)) return extractbit(o, place);
    if (!isrow(n, "btsti") || n->isvolatile() || operandcount(n->text) != 2) return 0;
    uint32_t x = firstreg(n);
    int32_t bit = 0;
    if (!x || !numvalue(lastoperand(n->text), bit) || bit < 16 || bit > 31) return 0;
    uint32_t written = 0;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        if (!(p->gprwrite & x)) {
            if (p->gprread & x) return 0;
            written |= p->gprwrite;
            continue;
        }
        std::string_view m = genname(p);
        if ((!iszeroext(m) && !issignext(m)) || hasrec(p) || p->isvolatile() || p->gprwrite != x) return 0;
        if (bit < (m.back() == 'b' ? 24 : 16)) return 0;
        if (operandcount(p->text) == 2) {
            uint32_t src = parsereg(restops(p));
            if (src && shortreg(src) && !(written & src)) {
                place = replaceinsn(o, n, "btsti " + reg(src) + "," + num(bit));
                ++o.modifications;
                if (deadregs(o, place->next, x)) {
                    delinsn(o, p);
                    ++o.destructions;
                }
                return 1;
            }
        }
        if (!deadregs(o, n->next, x)) return 0;
        return extgoes(o, p);
    }
    return 0;
}

namespace {

// ---- C3: a single-bit and-immediate compared with its own bit ----
// andi X,b; cmpwi X,b; beq L is andi. X,b; bne L when cr0 is dead on both
// ways out of the branch.
// The isel form: andi X,b; cmpwi X,b; ... iseleq T,A,B with A and B the
// values 0 and 1 gives the bit itself (extrwi T,X,1,pos) or its inverse
// (and xori T,1). X must be read by nobody on the way and be dead after
// the isel (or be T); one li into X on the way goes with the andi.
int bitselect(Optimizer& o, InsnNode*& place, InsnNode* p, int32_t b) {
    InsnNode* n = place;
    uint32_t x = firstreg(p);
    InsnNode* wx = nullptr;
    InsnNode* y = nextinblock(n);
    WalkBound bound;
    for (; y; y = nextinblock(y)) {
        if (bound.spent()) return 0;
        if (y->crread & CrAll) break;
        if (barrier(y) || (y->crwrite & (CrAll | RecForm)) || (y->gprread & x)) return 0;
        if (y->gprwrite & x) {
            if (wx || !isrow(y, rowids().li) || y->isvolatile() || y->gprwrite != x) return 0;
            wx = y;
        }
    }
    if (!y || !isrow(y, rowids().iseleq) || y->isvolatile() || (y->crread & CrAll) != Cr0 || operandcount(y->text) != 3)
        return 0;
    uint32_t t = firstreg(y);
    std::string_view rest = restops(y);
    std::string_view ops[2] = {skipspace(firstoperand(rest)), skipspace(nextoperand(rest, 1))};
    int32_t val[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        uint32_t r = parsereg(ops[k]);
        if (!r) return 0;
        if (k == 0 && r == regbit(0)) continue;   // r0 in the first place reads as 0
        InsnNode* q = previnblock(y);
        WalkBound back;
        while (q && !(q->gprwrite & r) && !back.spent()) q = previnblock(q);
        if (q && !(q->gprwrite & r)) return 0;
        if (!q || !isrow(q, rowids().li) || q->isvolatile() || q->gprwrite != r || !numvalue(lastoperand(q->text), val[k]) ||
            val[k] < 0 || val[k] > 1)
            return 0;
    }
    if (val[0] == val[1] || !t) return 0;
    if (t != x && !deadregs(o, y->next, x)) return 0;
    if (!deadregscr(o, y->next, 0, Cr0)) return 0;
    int pos = 31;
    while (pos > 0 && b != (int32_t{1} << (31 - pos))) --pos;
    InsnNode* made = putafter(o, y, "extrwi " + reg(t) + "," + reg(x) + ",1," + num(pos));
    if (val[0] == 0) putafter(o, made, "xori " + reg(t) + ",1");
    delinsn(o, y);
    if (wx) {
        delinsn(o, wx);
        ++o.destructions;
    }
    delinsn(o, p);
    o.destructions += 2;
    ++o.modifications;
    dropinsn(o, place, n);
    return 1;
}

}  // namespace

int bitcompare(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "C3")) return 0;
    InsnNode* n = place;
    if ((!isrow(n, "cmpwi") && !isrow(n, "cmpi")) || n->isvolatile() || operandcount(n->text) != 2 ||
        n->crwrite != Cr0)
        return 0;
    int32_t b = 0;
    if (!numvalue(lastoperand(n->text), b) || b <= 0 || (b & (b - 1))) return 0;
    InsnNode* p = previnblock(n);
    if (!p || !isrow(p, rowids().andi) || hasrec(p) || p->isvolatile() || p->text != n->text) return 0;
    InsnNode* y = nextinblock(n);
    if (y && !islabelbranch(y)) return bitselect(o, place, p, b);
    if (!y || !islabelbranch(y) || !iscondbranch(y) || y->isvolatile() || (y->crread & CrAll) != Cr0 ||
        (y->crread & Ctr) || (y->crwrite & (Lr | Ctr)))
        return 0;
    int code = branchcode(y->kind);
    if (!iseqne(code)) return 0;
    if (!deadregscr(o, y->next, 0, Cr0) || !deadregscr(o, y->link, 0, Cr0)) return 0;
    replaceinsn(o, p, std::string(mnemonicof(p)) + ". " + p->text);
    replaceinsn(o, y, std::string(condmnemonic(invertcode(code))) + " " + prefixof(y) + std::string(labelname(y->link)));
    return dropped(o, place, n);
}

}  // namespace opt
