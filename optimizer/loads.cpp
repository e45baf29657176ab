// Handlers of loads and repeated computations: a pointer and the value
// through it loaded again, a value or constant computed again, an indexed
// load whose address registers are added next, an la added to a register.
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

namespace {

// Whether the two lines first; second (next to each other) stand before
// first already, with nothing between that writes regs (a call or branch,
// and with stores set any store, ends the walk).
bool pairbefore(InsnNode* first, InsnNode* second, uint32_t regs, bool stores) {
    WalkBound bound;
    for (InsnNode* e = previnblock(first); e; e = previnblock(e)) {
        if (barrier(e) || (stores && (e->crwrite & Mem)) || bound.spent()) return false;
        if (!(e->gprwrite & regs)) continue;
        InsnNode* f = previnblock(e);
        return genrow(e) == genrow(second) && e->text == second->text && f && genrow(f) == genrow(first) &&
               f->text == first->text && !e->isvolatile() && !f->isvolatile();
    }
    return false;
}

}  // namespace

// ---- L0: a pointer and the value through it loaded again ----
//     P: lwz X,_p(r13); N: lwz X,0(X) ... P; N    (the second pair goes)
// Any store on the way, or a call, keeps the pair: either may change what
// is loaded.
int pointerload(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "L0")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    if (!isload(n) || !x || n->gprwrite != x || !(n->gprread & x) || (insnrow(n->kind).attr & (Upd | Eff))) return 0;
    InsnNode* p = previnblock(n);
    if (!p || p->gprwrite != x || firstreg(p) != x || (p->gprread & x) || isstore(p) || p->isvolatile() ||
        (insnrow(p->kind).attr & (Upd | Eff)) || barrier(p) || hasrec(p) || (p->crwrite & Ca))
        return 0;
    if (!pairbefore(p, n, n->gprread | p->gprread, true)) return 0;
    delinsn(o, p);
    ++o.destructions;
    return dropped(o, place, n);
}

// ---- S2: a value computed again by the same two lines ----
//     P: lwz X,8(r8); N: slwi X,3 ... P; N    (the second pair goes)
// N works on the value P made; nothing between the pairs writes X or what
// either reads, and when either reads memory no store stands between.
int computedagain(Optimizer& o, InsnNode*& place, const InsnRow& row) {
    if (!enterpass(o, "S2")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    const uint32_t flags = Ca | CrAll | OvForm | RecForm;
    if (!x || n->gprwrite != x || !(n->gprread & x) || n->isvolatile() || (row.attr & (Upd | Eff)) ||
        (n->crwrite & flags) || barrier(n))
        return 0;
    InsnNode* p = previnblock(n);
    if (!p || p->gprwrite != x || firstreg(p) != x || (p->gprread & x) || isstore(p) || p->isvolatile() ||
        (insnrow(p->kind).attr & (Upd | Eff)) || barrier(p) || (p->crwrite & flags))
        return 0;
    if (!pairbefore(p, n, n->gprread | p->gprread, isload(n) || isload(p))) return 0;
    delinsn(o, p);
    ++o.destructions;
    return dropped(o, place, n);
}

// ---- L5: a constant built again by the same two lines ----
//     lis X,h; ori X,X,l ... lis X,h; ori X,X,l    (X unchanged between)
int constagain(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "L5")) return 0;
    InsnNode* n = place;
    const RowIds& id = rowids();
    if (!isrow(n, id.lis) || n->isvolatile()) return 0;
    uint32_t x = firstreg(n);
    InsnNode* p = nextinblock(n);
    if (!x || !p || p->isvolatile() || hasrec(p) || p->gprwrite != x || !(p->gprread & x)) return 0;
    if (!isrow(p, id.ori) && !isrow(p, id.addi)) return 0;
    if (!pairbefore(n, p, x, false)) return 0;
    delinsn(o, p);
    ++o.destructions;
    return dropped(o, place, n);
}

// ---- L6: an address added to a register ----
//     la X,n; add Y,X,Z    becomes    la Y,n(Z)
// when the add writes X or X is dead after it. Only a number that fits the
// sixteen-bit displacement of la with a base: a symbol's address has no
// displacement form with a base other than the small-data ones, which an
// la of its own names.
int addressadd(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "L6")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    if (!isrow(n, rowids().la) || n->isvolatile() || !x || n->gprwrite != x || n->gprread) return 0;
    std::string_view address = restops(n);
    int32_t v = 0;
    if (!numvalue(address, v) || v < -0x8000 || v > 0x7FFF) return 0;
    InsnNode* y = nextinblock(n);
    if (!y || !isrow(y, rowids().add) || hasrec(y) || y->isvolatile() || !(y->gprread & x)) return 0;
    if (std::string_view(suffixes(y)).find('o') != std::string_view::npos) return 0;
    uint32_t target = firstreg(y);
    uint32_t other = 0;
    if (operandcount(y->text) == 2) {
        other = parsereg(restops(y));   // add X,Z: X is both a source and the target
        if (target != x) return 0;
    } else if (operandcount(y->text) == 3) {
        std::string_view srcs = restops(y);
        uint32_t a = parsereg(firstoperand(srcs)), b = parsereg(nextoperand(srcs, 1));
        if (a == x && b != x) other = b;
        else if (b == x && a != x) other = a;
    }
    if (!target || !other || other == x || other == regbit(0)) return 0;
    if (!(y->gprwrite & x) && !deadregs(o, y->next, x)) return 0;
    if (o.opt.x && (o.unit.keepmask & x) && target != x) return 0;
    replaceinsn(o, y, "la " + reg(target) + "," + num(v) + "(" + reg(other) + ")");
    ++o.modifications;
    return dropped(o, place, n);
}

// ---- L7: an indexed load whose address registers are added next ----
// lwzx X,A,B ... add A,B becomes add A,B; lwz X,0(A): the add moves up to
// the load, so nothing between them may see A.
int indexedadd(Optimizer& o, InsnNode*& place, const InsnRow& row) {
    if (!enterpass(o, "L7")) return 0;
    InsnNode* n = place;
    std::string_view lm = genname(n);
    if (!isload(n) || n->isvolatile() || (row.attr & Upd) || lm.size() != 4 || lm[3] != 'x') return 0;
    uint32_t src = n->gprread;
    if (!src || (src & regbit(0)) || (n->gprwrite & src) || operandcount(n->text) != 3) return 0;
    uint32_t seen = 0;   // registers read or written between the load and the add
    WalkBound bound;
    for (InsnNode* y = nextinblock(n); y; y = nextinblock(y)) {
        if (barrier(y) || bound.spent()) return 0;
        if (!(y->gprwrite & src)) {
            seen |= y->gprread | y->gprwrite;
            continue;
        }
        if (!isrow(y, rowids().add) || hasrec(y) || (y->crwrite & (OvForm | Ca)) || operandcount(y->text) != 2) return 0;
        uint32_t a = firstreg(y);
        if (y->gprread != src || y->gprwrite != a || (seen & a)) return 0;
        if (!n->prev) return 0;
        putafter(o, n->prev, std::string(mnemonicof(y)) + " " + y->text, y);
        delinsn(o, y);
        place = replaceinsn(o, n, std::string(lm.substr(0, 3)) + " " + reg(firstreg(n)) + ",0(" + reg(a) + ")");
        ++o.modifications;
        return 1;
    }
    return 0;
}

}  // namespace opt
