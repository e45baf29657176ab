// Handlers of immediate arithmetic and logical instructions: chains of
// constant additions, additions folded into displacements, unused results
// and the two- and three-operand forms, logical immediates, shifts of
// fields, bit sets and insertions.
//
// Every handler proves its condition on the masks of the nodes before it
// changes a line; where a proof would need more than the straight code
// around the instruction (a walk over a join, a value through memory that
// another access may touch), it changes nothing. Walks stay within the
// block unless they ask the liveness queries, which know the label graph.
#include <bit>
#include <string>
#include <vector>

#include "optimizer/handlers.h"

namespace opt {

// ---- N0: not and a following and/or make andc/orc ----
int notfold(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "N0")) return 0;
    InsnNode* n = place;
    if (hasrec(n)) return 0;   // its cr0 would come from another value
    int nops = operandcount(n->text);
    uint32_t x = firstreg(n);
    uint32_t src = nops == 2 ? parsereg(restops(n)) : x;
    if (!x || !src || nops > 2) return 0;
    const RowIds& id = rowids();
    WalkBound bound;
    for (InsnNode* u = nextinblock(n); u; u = nextinblock(u)) {
        if (barrier(u) || bound.spent()) return 0;
        if (!(u->gprread & x)) {
            if (u->gprwrite & (x | src)) return 0;
            continue;
        }
        bool isand = isrow(u, id.and_), isor = isrow(u, id.or_);
        if ((!isand && !isor) || (u->crwrite & OvForm) || u->isvolatile()) return 0;
        std::string mn = std::string(isand ? "andc" : "orc") + suffixes(u) + " ";
        std::string xn = gprname(x), sn = gprname(src);
        int uops = operandcount(u->text);
        uint32_t d = firstreg(u);
        std::string line;
        if (uops == 2) {
            uint32_t other = parsereg(restops(u));
            if (d == x && other && other != x) {
                line = mn + xn + "," + gprname(other) + "," + sn;   // x = other & ~src
            } else if (d != x && other == x && deadregs(o, u->next, x)) {
                line = mn + gprname(d) + "," + gprname(d) + "," + sn;
            } else {
                return 0;
            }
        } else if (uops == 3) {
            std::string_view rest = restops(u);
            uint32_t a = parsereg(rest), b = parsereg(nextoperand(rest, 1));
            if (!a || !b || (a == x) == (b == x)) return 0;
            if (d != x && !deadregs(o, u->next, x)) return 0;
            line = mn + gprname(d) + "," + gprname(a == x ? b : a) + "," + sn;
        } else {
            return 0;
        }
        replaceinsn(o, u, line);
        ++o.modifications;
        return dropped(o, place, n);
    }
    return 0;
}

namespace {

// la X,address followed (X unread between) by an addition of a constant to
// X: the constant goes into the address's number, a "+" or "-" number
// (sym+8, OFST-268(r1)) or a number right after the comma (8(r4)); a sum
// of 0 drops the number, and la X,0(Y) becomes mr X,Y. An address without
// a number, or one the small-data and table rebasing writes (".name"),
// stays.
int intoaddress(Optimizer& o, InsnNode*& place, InsnNode* n, InsnNode* p, int64_t add) {
    if (p->isvolatile() || hasrec(p) || p->gprwrite != firstreg(n) || operandcount(p->text) != 2) return 0;
    std::string_view a = skipspace(addressop(p));
    while (!a.empty() && isblankchar(a.back())) a.remove_suffix(1);
    if (a.empty() || a[0] == '.') return 0;
    size_t open = a.find('(');
    std::string_view head = a.substr(0, open), rest = open == std::string_view::npos ? "" : a.substr(open);
    size_t sign = head.find_last_of("+-");
    bool lead = false;   // the number stands right after the comma
    std::string_view number;
    if (sign != std::string_view::npos && sign > 0) {
        number = head.substr(sign);
    } else if (!head.empty() && ((head[0] >= '0' && head[0] <= '9') || head[0] == '-') && !rest.empty()) {
        number = head;
        lead = true;
        sign = 0;
    } else {
        return 0;
    }
    int32_t w = 0;
    if (!numvalue(number, w)) return 0;
    int64_t sum = w + add;
    if (sum < -0x8000 || sum > 0x7FFF) return 0;
    std::string line;
    if (sum == 0 && lead) {
        uint32_t y = parsereg(rest.substr(1));
        if (!y) return 0;
        line = "mr " + reg(firstreg(n)) + "," + reg(y);
    } else {
        line = "la " + reg(firstreg(n)) + "," + std::string(head.substr(0, sign));
        if (sum != 0) line += (sum > 0 && !lead ? "+" : "") + num(sum);
        line += std::string(rest);
    }
    replaceinsn(o, p, line);
    dropinsn(o, place, n);
    ++o.destructions;
    return 1;
}

}  // namespace

// ---- A1: chains of additions of constants ----
int addchain(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "A1")) return 0;
    InsnNode* n = place;
    if (hasrec(n) || (n->crwrite & OvForm)) return 0;
    bool sub = genname(n) == "subi";
    int ops = operandcount(n->text);
    std::string_view last = lastoperand(n->text);
    int32_t v = 0;
    if (skipspace(last).starts_with("OFST-")) {
        int32_t f = 0;
        if (!numvalue(skipspace(last).substr(5), f) || f != o.framevalue) return 0;
        v = 0;
    } else if (!numvalue(last, v)) {
        return 0;
    }
    uint32_t x = firstreg(n);
    if (!x) return 0;
    if (v == 0) {
        uint32_t y = ops == 2 ? x : parsereg(restops(n));
        if (!y) return 0;
        return copyonly(o, place, n, x, y);
    }
    if (ops != 2) return 0;
    int64_t mine = sub ? -static_cast<int64_t>(v) : v;
    uint32_t written = 0;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) break;
        if (p->gprwrite & x) {
            bool padd = isrow(p, rowids().addi), psub = isrow(p, rowids().subi);
            if (isrow(p, rowids().la)) return intoaddress(o, place, n, p, mine);
            int32_t w = 0;
            if ((!padd && !psub) || hasrec(p) || (p->crwrite & OvForm) || p->isvolatile()) break;
            if (!numvalue(lastoperand(p->text), w)) break;
            int pops = operandcount(p->text);
            uint32_t y = pops == 3 ? parsereg(restops(p)) : x;
            if (!y || (y & regbit(0)) || (written & y)) break;
            int64_t sum = mine + (psub ? -static_cast<int64_t>(w) : w);
            std::string src = pops == 3 ? reg(y) + "," : "";
            if (sum == 0) {
                if (y != x) putafter(o, n, "mr " + reg(x) + "," + reg(y));
            } else {
                if (sum < -0x7FFF || sum > 0x7FFF) break;
                std::string line = sum > 0 ? "addi " : "subi ";
                line += reg(x) + "," + src + num(sum > 0 ? sum : -sum);
                putafter(o, n, line);
            }
            delinsn(o, p);
            dropinsn(o, place, n);
            ++o.destructions;
            if (sum != 0 || y != x)
                ++o.modifications;
            else
                ++o.destructions;
            return 1;
        }
        if (p->gprread & x) break;
        written |= p->gprwrite;
    }
    if (v < 0 && v >= -0x7FFF) {
        place = replaceinsn(o, n, std::string(sub ? "addi " : "subi ") + reg(x) + "," + num(-static_cast<int64_t>(v)));
        return 1;
    }
    return 0;
}

// ---- P1: an addition folded into the displacement of the next access ----
int adddisp(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "P1")) return 0;
    InsnNode* n = place;
    if (hasrec(n) || (n->crwrite & OvForm) || operandcount(n->text) != 2) return 0;
    int32_t v = 0;
    if (!numvalue(lastoperand(n->text), v)) return 0;
    int64_t add = genname(n) == "subi" ? -static_cast<int64_t>(v) : v;
    uint32_t x = firstreg(n);
    if (!x || (x & regbit(0))) return 0;
    WalkBound bound;
    for (InsnNode* m = nextinblock(n); m; m = nextinblock(m)) {
        if (barrier(m) || (m->gprwrite & x) || bound.spent()) return 0;
        if (!(m->gprread & x)) continue;
        if (!(m->crread & Mem) && !(m->crwrite & Mem)) return 0;
        if (insnrow(m->kind).attr & (Upd | Eff)) return 0;
        if ((m->gprread & m->gprwrite) || firstreg(m) == x || operandcount(m->text) != 2) return 0;
        std::string_view a = skipspace(addressop(m));
        size_t open = a.find('(');
        if (open == std::string_view::npos || a.substr(open) != "(" + reg(x) + ")") return 0;
        int32_t d = 0;
        if (!numvalue(a.substr(0, open), d)) return 0;
        int64_t nd = d + add;
        if (nd < -0x8000 || nd > 0x7FFF) return 0;
        int shift = m->width == 1 ? 0 : m->width == 2 ? 1 : 2;
        std::string upd = std::string(mnemonicof(m)) + "u";
        if (d == 0 && add >= -128 && add <= 127 && (add <= 0 || (add >> shift) >= 16) && findinsn(upd) >= 0 &&
            !hasrec(m)) {
            // the update form, unless the next change of X is another addition
            bool addnext = false;
            WalkBound further;
            for (InsnNode* q = nextinblock(m); q; q = nextinblock(q)) {
                if (barrier(q) || (q->gprread & x)) break;
                if (further.spent()) {
                    addnext = true;   // not known: the displacement form stays
                    break;
                }
                if (q->gprwrite & x) {
                    addnext = (isrow(q, rowids().addi) || isrow(q, rowids().subi)) && operandcount(q->text) == 2;
                    break;
                }
            }
            if (!addnext) {
                replaceinsn(o, m, upd + " " + std::string(firstoperand(m->text)) + "," + num(add) + "(" + reg(x) + ")");
                return dropped(o, place, n);
            }
        }
        if (x == regbit(1) && nd < 0) return 0;   // never below the stack pointer
        std::string line(mnemonicof(m));
        line += suffixes(m);
        line += " " + std::string(firstoperand(m->text)) + "," + num(nd) + "(" + reg(x) + ")";
        InsnNode* nm = replaceinsn(o, m, line);
        InsnNode* next = n->next;
        moveinsn(o.unit, n, nm);
        place = next;
        return 1;
    }
    return 0;
}

namespace {

// ---- T0: unused results, and the two- and three-operand forms ----
// Whether the two-operand N (op X,v) has a three-operand form op Y,S,v that
// the assembler takes: an immediate only where the form encodes it (the
// eight-bit scaled immediates of the arithmetic and logical rows, any count
// of the shifts and rotates); oris, xoris, addis, andis and subis have no
// such form.
// The copy rule (step 2) leaves add alone: mr and add are two short lines
// where add X,S,Y is one long one.
bool threeformok(const InsnNode* n, int32_t& imm, bool& numeric, bool copyrule) {
    const RowIds& id = rowids();
    int r = genrow(n);
    if (insnrow(n->kind).attr & NoT0) return false;
    if (r == id.andis || r == id.subis || r == id.addis || r == id.oris || (copyrule && r == id.add)) return false;
    if (r == id.subi && hasrec(n)) return false;
    numeric = numvalue(lastoperand(n->text), imm);
    if (!numeric) return !isnumber(lastoperand(n->text)) && parsereg(restops(n));
    std::string_view m = genname(n);
    if (m == "slwi" || m == "srwi" || m == "srawi" || m == "rotlwi" || m == "rotrwi") return true;
    if (r == id.mulli || r == id.ori || r == id.andi || r == id.addi || r == id.subi || m == "xori" ||
        m == "addic" || m == "subic" || m == "subfic") {
        if (!issci8(static_cast<uint32_t>(imm))) return false;
        if ((r == id.subi || m == "subic") && !issci8(0u - static_cast<uint32_t>(imm))) return false;
        return !(r == id.ori && imm < 0);
    }
    return false;   // other immediate rows keep their own form
}

// The new text of n written to register y instead of its own: op Y,<n's
// whole operands> for a two-operand short form (op X,v is op X,X,v), else
// op Y,<n's operands after the first>.
std::string writeinto(const InsnNode* n, uint32_t y) {
    std::string line(mnemonicof(n));
    line += suffixes(n);
    bool shortform = (insnrow(n->kind).attr & Two) && operandcount(n->text) == 2;
    line += " " + reg(y) + "," + std::string(shortform ? std::string_view(n->text) : restops(n));
    return line;
}

// Where a walk back from an instruction goes on at a label on the single
// way into it: before a label that no branch names and code falls into, at
// the one branch that enters a label that code does not fall into; none
// otherwise (a label that nothing in the unit reaches may be reached from
// outside it), or at a label already entered (a loop).
InsnNode* singlewayback(InsnNode* label, std::unordered_set<const InsnNode*>& entered) {
    if (!label->rec || !entered.insert(label).second) return nullptr;
    const std::vector<InsnNode*>& refs = label->rec->refs;
    InsnNode* before = label->prev;
    while (before && before->istext() && (before->kind & KLabelText) != KLabelText) before = before->prev;
    bool fallsin = !before || !before->isinsn() || fallsthrough(before);
    if (refs.empty()) return fallsin ? label->prev : nullptr;
    if (fallsin || refs.size() != 1 || !islabelbranch(refs[0])) return nullptr;
    return refs[0];
}

// Step 2: mr X,S before op X,v (each way back to it passing no reader of X,
// no writer of S and only branches at whose targets X is dead) makes
// op X,S,v. The walk follows the one way into a label that only its one
// branch enters.
int threeform(Optimizer& o, InsnNode*& place, InsnNode* n) {
    uint32_t x = firstreg(n);
    if (!x || n->gprwrite != x || (o.opt.x && (o.unit.keepmask & x))) return 0;
    int32_t imm = 0;
    bool numeric = false;
    if (!threeformok(n, imm, numeric, true)) return 0;
    if (!numeric && (parsereg(restops(n)) & x)) return 0;   // op X,X reads X twice
    uint32_t written = 0;
    std::unordered_set<const InsnNode*> entered;
    WalkBound bound;
    InsnNode* p = n->prev;
    while (p) {
        if ((p->kind & KLabelText) == KLabelText || bound.spent()) return 0;
        if (p->islabel()) {
            bool branched = p->rec && !p->rec->refs.empty();
            InsnNode* r = singlewayback(p, entered);
            if (!r) return 0;
            if (!branched) {
                p = r;
                continue;
            }
            // the branch's other way goes on after it
            if (fallsthrough(r) && !deadregs(o, r->next, x)) return 0;
            if ((r->gprread & x) || (r->gprwrite & (x | written))) return 0;
            p = r->prev;
            continue;
        }
        if (!p->isinsn()) {
            p = p->prev;
            continue;
        }
        if (p == n || (p->gprread & x)) return 0;
        if (p->gprwrite & x) break;
        if (islabelbranch(p)) {
            if (!fallsthrough(p) || !p->link || !deadregs(o, p->link, x)) return 0;
        } else if (barrier(p)) {
            return 0;
        }
        written |= p->gprwrite;
        p = p->prev;
    }
    if (!p || !isrow(p, rowids().mr) || hasrec(p) || p->isvolatile() || p->gprwrite != x) return 0;
    if (operandcount(p->text) != 2) return 0;
    uint32_t s = parsereg(restops(p));
    if (!s || s == x || (written & s)) return 0;
    std::string line(mnemonicof(n));
    line += suffixes(n);
    line += " " + reg(x) + "," + reg(s) + "," + std::string(restops(n));
    place = replaceinsn(o, n, line);
    delinsn(o, p);
    ++o.destructions;
    return 1;
}

// Step 3: op X,X,Y is op X,Y; with commutative sources op X,Y,X too.
int twoform(Optimizer& o, InsnNode*& place, InsnNode* n, const InsnRow& row) {
    if (!(row.attr & Two) || operandcount(n->text) != 3) return 0;
    uint32_t x = firstreg(n);
    if (!x || !(n->gprread & x) || n->gprwrite != x) return 0;
    std::string_view second = nextoperand(n->text, 1);
    std::string_view a = firstoperand(second), b = nextoperand(second, 1);
    std::string_view keep;
    if (parsereg(a) == x && !isnumber(a) && a.find('(') == std::string_view::npos) keep = b;
    else if ((row.attr & Comm) && parsereg(b) == x && !isnumber(b)) keep = a;
    else return 0;
    std::string line(mnemonicof(n));
    line += suffixes(n);
    line += " " + reg(x) + "," + std::string(keep);
    place = replaceinsn(o, n, line);
    return 1;
}

// Step 4: op X,A,B after the same line on the single way back to it,
// with nothing between that writes A, B, X or what the line sets besides,
// computes nothing new. The way back passes a label that nothing falls
// into and that one branch enters, and goes on before that branch.
int sameagain(Optimizer& o, InsnNode*& place, InsnNode* n) {
    if (operandcount(n->text) != 3 || hasrec(n) || n->isvolatile() || (n->crread & Cr0)) return 0;
    uint32_t x = n->gprwrite;
    if (!x || (n->gprread & x) || n->fprwrite || !removable(o, n)) return 0;
    uint32_t cr = n->crwrite & (CrAll | Ca | Lr | Ctr);
    uint32_t crin = n->crread & (CrAll | Ca | Lr | Ctr);
    std::unordered_set<const InsnNode*> entered;
    WalkBound bound;
    InsnNode* p = n->prev;
    while (p) {
        if ((p->kind & KLabelText) == KLabelText || bound.spent()) return 0;
        if (p->islabel()) {
            // the branch that enters the label is on the way: it is examined next
            p = singlewayback(p, entered);
            if (!p) return 0;
            continue;
        }
        if (!p->isinsn()) {
            p = p->prev;
            continue;
        }
        if (p == n) return 0;
        if (p->gprwrite & x) {
            if (genrow(p) != genrow(n) || p->text != n->text || p->isvolatile() || hasrec(p)) return 0;
            if (p->gprwrite != x || (p->crwrite & (CrAll | Ca | Lr | Ctr)) != cr) return 0;
            return dropped(o, place, n);
        }
        if (!islabelbranch(p) && barrier(p)) return 0;
        if ((p->gprwrite & n->gprread) || (p->crwrite & (cr | crin))) return 0;
        p = p->prev;
    }
    return 0;
}

// Step 5: op X,... whose one reader is mr Y,X, after which X is dead,
// writes Y itself.
int intomove(Optimizer& o, InsnNode*& place, InsnNode* n) {
    uint32_t x = firstreg(n);
    if (!x || n->gprwrite != x || n->isvolatile() || (o.opt.x && (o.unit.keepmask & x))) return 0;
    if (insnrow(n->kind).attr & (Upd | Eff)) return 0;
    bool shortform = (insnrow(n->kind).attr & Two) && operandcount(n->text) == 2;
    if (shortform) {
        int32_t imm = 0;
        bool numeric = false;
        if (!threeformok(n, imm, numeric, false)) return 0;
    } else if (operandcount(n->text) < 2) {
        return 0;
    }
    uint32_t between = 0;   // what the lines between N and the move read or write
    WalkBound bound;
    for (InsnNode* m = nextinblock(n); m; m = nextinblock(m)) {
        if (islabelbranch(m) || (m->crwrite & Call) || bound.spent()) return 0;
        if (m->gprread & x) {
            uint32_t y = 0, src = 0;
            if (!moveregs(m, y, src) || src != x || y == x || hasrec(m) || m->isvolatile()) return 0;
            if ((between & y) || (y & (regbit(1) | regbit(2) | regbit(13)))) return 0;
            if (!deadregs(o, m->next, x)) return 0;
            if (o.opt.x && (o.unit.keepmask & x)) return 0;
            InsnNode* trial = parseinsn(o, writeinto(n, y));
            bool ok = trial->isinsn() && trial->gprwrite == y && trial->crwrite == n->crwrite &&
                      (trial->gprread & ~x) == (n->gprread & ~x);
            delete trial;
            if (!ok) return 0;
            place = replaceinsn(o, n, writeinto(n, y));
            delinsn(o, m);
            ++o.destructions;
            return 1;
        }
        if (m->gprwrite & x) return 0;
        between |= m->gprread | m->gprwrite;
    }
    return 0;
}

}  // namespace

int unusedresult(Optimizer& o, InsnNode*& place, const InsnRow& row) {
    if (!enterpass(o, "T0")) return 0;
    InsnNode* n = place;
    if (!hasrec(n) && removable(o, n) && !(n->gprwrite & regbit(1)) && writesdead(o, n)) {
        if (!armed(o)) return 0;
        return dropped(o, place, n);
    }
    if (n->isvolatile()) return 0;
    if ((row.attr & Two) && operandcount(n->text) == 2 && threeform(o, place, n)) return 1;
    if (twoform(o, place, n, row)) return 1;
    if (sameagain(o, place, n)) return 1;
    return intomove(o, place, n);
}

namespace {

// ---- logical immediates: A0, O0, X0 ----
// Two-operand immediate forms of one row on one register, next to each
// other, are combined.
InsnNode* samerownext(InsnNode* n) {
    InsnNode* y = nextinblock(n);
    if (!y || genrow(y) != genrow(n) || hasrec(y) || y->isvolatile() || operandcount(y->text) != 2) return nullptr;
    if (y->gprwrite != n->gprwrite || firstreg(y) != firstreg(n)) return nullptr;
    return y;
}

// andi. whose result nobody reads tests a bit: one bit of a short register
// becomes btsti (the highest bit stays: btsti sets gt where andi. sets lt);
// another mask on another register writes r0 instead, when r0 is free.
int bittest(Optimizer& o, InsnNode*& place) {
    InsnNode* n = place;
    if (!isrow(n, rowids().andi) || n->isvolatile() || (n->crwrite & OvForm)) return 0;
    int ops = operandcount(n->text);
    uint32_t x = firstreg(n);
    int32_t v = 0;
    if (!x || (ops != 2 && ops != 3) || !numvalue(lastoperand(n->text), v)) return 0;
    uint32_t src = ops == 3 ? parsereg(restops(n)) : x;
    if (!src || !deadregs(o, n->next, x)) return 0;
    uint32_t u = static_cast<uint32_t>(v);
    bool onebit = u && !(u & (u - 1)) && u < 0x80000000u;
    if (onebit && shortreg(src)) {
        place = replaceinsn(o, n, "btsti " + reg(src) + "," + num(31 - std::countr_zero(u)));
        ++o.modifications;
        return 1;
    }
    if (ops != 2 || x == regbit(0) || !issci8(u) || !deadregs(o, n->next, regbit(0))) return 0;
    place = replaceinsn(o, n, "andi. r0," + reg(x) + "," + num(v));
    ++o.destructions;
    return 1;
}

// A two-operand ori or andi of a short register that sets or clears one bit
// becomes bseti or bclri. (A mask within the low half has no two-operand
// form in VLE: it never reaches here.)
int onebit(Optimizer& o, InsnNode*& place, char op, uint32_t u) {
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    if (op == '^' || n->isvolatile() || !shortreg(x)) return 0;
    uint32_t c = op == '|' ? u : ~u;
    if (!c || (c & (c - 1)) || (op == '&' && u <= 0xFFFF)) return 0;
    if (!armed(o)) return 0;
    place = replaceinsn(o, n, std::string(op == '|' ? "bseti " : "bclri ") + reg(x) + "," + num(31 - std::countr_zero(c)));
    ++o.modifications;
    return 1;
}

int logicimm(Optimizer& o, InsnNode*& place, const char* code, char op) {
    if (!enterpass(o, code)) return 0;
    InsnNode* n = place;
    if (hasrec(n)) return op == '&' ? bittest(o, place) : 0;
    const RowIds& id = rowids();
    int r = genrow(n);
    int ops = operandcount(n->text);
    uint32_t x = firstreg(n);
    if (!x) return 0;
    bool immrow = r == id.andi || r == id.ori || isrow(n, "xori");
    if (!immrow) {
        // and, or: an identical next line computes the same again
        if (op == '^') return 0;
        InsnNode* y = nextinblock(n);
        if (y && genrow(y) == r && y->text == n->text && !hasrec(y) && !y->isvolatile() && !(y->crwrite & OvForm)) {
            return dropped(o, place, y);
        }
        return 0;
    }
    int32_t v = 0;
    if (!numvalue(lastoperand(n->text), v)) return 0;
    uint32_t u = static_cast<uint32_t>(v);
    uint32_t src = ops == 3 ? parsereg(restops(n)) : x;
    if (!src) return 0;
    bool identity = op == '&' ? u == 0xFFFFFFFFu : u == 0;
    if (identity) {
        return copyonly(o, place, n, x, ops == 2 ? x : src);
    }
    if (op == '&' && u == 0) {
        place = replaceinsn(o, n, "li " + reg(x) + ",0");
        ++o.modifications;
        return 1;
    }
    if (op == '&' && (u == 0xFF || u == 0xFFFF) && shortreg(x) && shortreg(src)) {
        if (!armed(o)) return 0;
        std::string line = u == 0xFF ? "extzb " : "extzh ";
        line += reg(x);
        if (ops == 3) line += "," + reg(src);
        place = replaceinsn(o, n, line);
        ++o.modifications;
        return 1;
    }
    if (ops != 2) return 0;
    InsnNode* y = v < 0 ? nullptr : samerownext(n);
    if (!y) return onebit(o, place, op, u);
    int32_t w = 0;
    if (!numvalue(lastoperand(y->text), w) || w < 0) return 0;
    uint32_t c = op == '&' ? (u & static_cast<uint32_t>(w)) : op == '|' ? (u | static_cast<uint32_t>(w)) : (u ^ static_cast<uint32_t>(w));
    // a two-operand ori takes any 16-bit immediate; andi and xori (without
    // a record form) only the short ones
    if ((op != '|' || c > 0xFFFF) && !issci8(c)) return 0;
    std::string line(mnemonicof(n));
    line += " " + reg(x) + "," + num(c);
    putafter(o, y, line, n);
    delinsn(o, y);
    return dropped(o, place, n);
}

}  // namespace

int andhandler(Optimizer& o, InsnNode*& place, const InsnRow&) { return logicimm(o, place, "A0", '&'); }

int orhandler(Optimizer& o, InsnNode*& place, const InsnRow&) { return logicimm(o, place, "O0", '|'); }

int xorhandler(Optimizer& o, InsnNode*& place, const InsnRow&) { return logicimm(o, place, "X0", '^'); }

// ---- S0: shifts of extracted fields ----
int shiftfield(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "S0")) return 0;
    InsnNode* n = place;
    if (hasrec(n) || n->isvolatile()) return 0;
    std::string_view m = genname(n);
    bool left = m == "slwi";
    int ops = operandcount(n->text);
    int32_t sh = 0;
    if (!numvalue(lastoperand(n->text), sh) || sh < 0 || sh > 31) return 0;
    uint32_t x = firstreg(n);
    if (!x) return 0;
    if ((n->crwrite & Ca) && !deadregscr(o, n->next, 0, Ca)) return 0;
    std::string xn = gprname(x);
    InsnNode* p = previnblock(n);
    if (ops == 2 && p && firstreg(p) == x && p->gprwrite == x && !hasrec(p) && !p->isvolatile()) {
        std::string_view pm = genname(p);
        int32_t bits = 0, pos = 0;
        std::string src;
        int pops = operandcount(p->text);
        if (iszeroext(pm)) {
            bits = pm[4] == 'b' ? 8 : 16;
            pos = 32 - bits;
            src = pops == 2 ? gprname(parsereg(restops(p))) : xn;
        } else if (isrow(p, rowids().extrwi) && pops == 4) {
            std::string_view rest = restops(p);
            src = gprname(parsereg(rest));
            std::string_view third = nextoperand(rest, 1);
            if (!numvalue(firstoperand(third), bits) || !numvalue(nextoperand(third, 1), pos)) return 0;
            if (bits < 1 || pos < 0 || bits + pos > 32) return 0;
        } else {
            src.clear();
        }
        if (!src.empty()) {
            if (!armed(o)) return 0;
            std::string line;
            if (left) {
                int32_t rot = sh + pos + bits - 32;
                if (rot < 0) rot += 32;
                int32_t mb = 32 - bits - sh < 0 ? 0 : 32 - bits - sh;
                line = "rlwinm " + xn + "," + src + "," + std::to_string(rot) + "," + std::to_string(mb) + "," +
                       std::to_string(31 - sh);
            } else if (bits - sh <= 0) {
                line = "li " + xn + ",0";
            } else {
                line = "extrwi " + xn + "," + src + "," + std::to_string(bits - sh) + "," + std::to_string(pos);
            }
            putafter(o, n, line);
            delinsn(o, p);
            ++o.modifications;
            return dropped(o, place, n);
        }
    }
    if (left) return 0;
    InsnNode* e = nextinblock(n);
    if (!e || !iszeroext(genname(e)) || operandcount(e->text) != 1 || firstreg(e) != x || hasrec(e) || e->isvolatile())
        return 0;
    int32_t w = genname(e)[4] == 'b' ? 8 : 16;
    if (32 - w - sh < 0) return 0;
    std::string src = ops == 3 ? gprname(parsereg(restops(n))) : xn;
    if (src.empty()) return 0;
    if (!armed(o)) return 0;
    putafter(o, e, "extrwi " + xn + "," + src + "," + std::to_string(w) + "," + std::to_string(32 - w - sh));
    delinsn(o, e);
    ++o.modifications;
    return dropped(o, place, n);
}

// ---- B5: two bit sets make one or-immediate ----
int bitsets(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "B5")) return 0;
    InsnNode* n = place;
    if (hasrec(n) || operandcount(n->text) != 2) return 0;
    uint32_t x = firstreg(n);
    int32_t q = 0;
    if (!x || !numvalue(lastoperand(n->text), q) || q < 0 || q > 31) return 0;
    InsnNode* p = previnblock(n);
    if (!p || hasrec(p) || p->isvolatile() || operandcount(p->text) != 2 || firstreg(p) != x || p->gprwrite != x) return 0;
    int32_t v = 0;
    if (!numvalue(lastoperand(p->text), v)) return 0;
    uint32_t bit = 1u << (31 - q);
    std::string line;
    const RowIds& id = rowids();
    if (isrow(p, id.bseti)) {
        if (v < 0 || v > 31) return 0;
        uint32_t both = bit | (1u << (31 - v));
        if (q >= 16 && v >= 16)
            line = "ori " + gprname(x) + "," + std::to_string(both);
        else if (q < 16 && v < 16)
            line = "oris " + gprname(x) + "," + std::to_string(both >> 16);
        else
            return 0;
    } else if (isrow(p, id.ori) && q >= 16 && v >= 0 && v <= 0xFFFF) {
        line = "ori " + gprname(x) + "," + std::to_string(static_cast<uint32_t>(v) | bit);
    } else if (isrow(p, id.oris) && q < 16 && v >= 0 && v <= 0xFFFF) {
        line = "oris " + gprname(x) + "," + std::to_string(static_cast<uint32_t>(v) | (bit >> 16));
    } else {
        return 0;
    }
    putafter(o, n, line);
    delinsn(o, p);
    dropinsn(o, place, n);
    ++o.modifications;
    return 1;
}

// ---- I2: an insertion into the field the next insertion overwrites ----
int insertagain(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "I2")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    if (!x || n->isvolatile() || operandcount(n->text) != 4 || !(n->gprread & ~x)) return 0;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        if (genrow(p) == genrow(n) && firstreg(p) == x && !hasrec(p) && !p->isvolatile() &&
            operandcount(p->text) == 4 && nextoperand(nextoperand(p->text, 1), 1) == nextoperand(nextoperand(n->text, 1), 1)) {
            delinsn(o, p);
            ++o.destructions;
            return 1;
        }
        if ((p->gprread | p->gprwrite) & x) return 0;
    }
    return 0;
}

// ---- P0: an addition waits behind the access that uses the line before it ----
//     lwz r5,0(r3); addi r3,4; lwz r6,0(r5)    becomes    lwz r5,0(r3); lwz r6,0(r5); addi r3,4
int addlater(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "P0")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    if (!x || n->isvolatile() || hasrec(n) || (n->crwrite & (OvForm | Ca))) return 0;
    InsnNode* y = nextinblock(n);
    if (!y || y->isvolatile() || !(isload(y) || isstore(y)) || (insnrow(y->kind).attr & (Upd | Eff))) return 0;
    if (((y->gprread | y->gprwrite) & n->gprwrite) || (y->gprwrite & n->gprread)) return 0;
    if ((y->gprread & y->gprwrite) && !(isload(y) && (y->gprread & firstreg(y)))) return 0;
    InsnNode* p = previnblock(n);
    if (!p || !(p->gprread & x) || !(p->gprwrite & y->gprread)) return 0;
    InsnNode* next = n->next;
    moveinsn(o.unit, n, y);
    place = next;
    return 1;
}

// ---- A4: two ands with constants in one register make one ----
//     li Y,c2; and X,Y; li Y,c1; and X,Y    becomes    li Y,c1; li Y,c1&c2; and X,Y
// when Y is dead after the last and and nothing between reads or writes X
// or Y (the first li Y,c1 is then dead and left to M0).
int andconstants(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "A4")) return 0;
    InsnNode* n = place;
    if (!isrow(n, rowids().and_) || n->isvolatile() || hasrec(n) || operandcount(n->text) != 2) return 0;
    uint32_t x = firstreg(n), y = parsereg(restops(n));
    if (!x || !y || x == y || !deadregs(o, n->next, y)) return 0;
    InsnNode* found[3] = {nullptr, nullptr, nullptr};   // li Y,c1; the earlier and; li Y,c2
    int32_t c[2] = {0, 0};
    int k = 0;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p && k < 3; p = previnblock(p)) {
        if (barrier(p) || p->isvolatile() || bound.spent()) return 0;
        bool want = k == 1 ? genrow(p) == genrow(n) && p->text == n->text && !hasrec(p)
                           : isrow(p, rowids().li) && p->gprwrite == y && operandcount(p->text) == 2 &&
                                 numvalue(lastoperand(p->text), c[k / 2]);
        if (want) {
            found[k++] = p;
            continue;
        }
        if ((p->gprread | p->gprwrite) & (x | y)) return 0;
    }
    if (k < 3) return 0;
    int64_t v = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(c[0]) & static_cast<uint32_t>(c[1])));
    if (v < -0x80000 || v > 0x7FFFF) return 0;
    putafter(o, found[0], "li " + reg(y) + "," + num(v));
    delinsn(o, found[1]);
    delinsn(o, found[2]);
    return 1;
}

// ---- A3: an and of two zero-extended values needs only the narrower ----
int andext(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "A3")) return 0;
    InsnNode* n = place;
    if (!isrow(n, rowids().and_) || n->isvolatile()) return 0;
    uint32_t regs = n->gprread;
    if (!regs || (regs & (regs - 1)) == 0) return 0;   // two registers
    InsnNode* w[2] = {nullptr, nullptr};   // the writers, the nearer first
    uint32_t wreg[2] = {0, 0};
    uint32_t readon[2] = {0, 0};           // registers read between each writer and n
    uint32_t left = regs, read = 0;
    int found = 0;
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p && left; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        if (p->gprwrite & left) {
            if (found == 2 || (p->gprwrite & left & ((p->gprwrite & left) - 1))) return 0;
            w[found] = p;
            wreg[found] = p->gprwrite & left;
            readon[found] = read;
            left &= ~p->gprwrite;
            ++found;
        }
        read |= p->gprread;
    }
    if (found != 2 || left) return 0;
    // the width a writer keeps its value within: 1 byte, 2 halfword, 0 none;
    // ext tells whether the writer is an extension
    auto width = [](const InsnNode* p, bool& ext) {
        std::string_view m = genname(p);
        ext = iszeroext(m);
        if (ext) return m.back() == 'b' ? 1 : 2;
        if (m == "lbz" || m == "lbzx") return 1;
        if (m == "lhz" || m == "lhzx") return 2;
        return 0;
    };
    auto cango = [&](int k) {
        const InsnNode* p = w[k];
        return !hasrec(p) && !p->isvolatile() && p->gprwrite == wreg[k] && !(readon[k] & wreg[k]) &&
               ((n->gprwrite & wreg[k]) || deadregs(o, n->next, wreg[k]));
    };
    bool e0 = false, e1 = false;
    int a = width(w[0], e0), b = width(w[1], e1);
    if (!a || !b || (!e0 && !e1)) return 0;
    int go = -1;
    if (e0 && e1) {
        if (a != b) go = a > b ? 0 : 1;
        else go = cango(0) ? 0 : 1;
    } else {
        go = e0 ? (b <= a ? 0 : -1) : (a <= b ? 1 : -1);
    }
    if (go < 0 || !cango(go)) return 0;
    return extgoes(o, w[go]);
}

}  // namespace opt
