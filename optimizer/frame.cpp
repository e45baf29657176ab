// Handlers of stores and the frame: stores nobody reads, a register
// restored from the slot it was saved to unchanged, the last call of a
// function turned into a jump.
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

// A store into the frame that nothing reads before the function pops the
// frame and returns: straight on (labels passed, any branch or call stops),
// no load that may touch the slot and no other use of r1, then addi r1,k
// and blr with the slot inside the k bytes released.
bool deadframestore(Optimizer& o, InsnNode* n) {
    int32_t off = 0;
    uint32_t size = 0;
    const uint32_t r1 = regbit(1);
    if (addressregs(n) != r1 || !frameslot(o, n, off, size) || off < 0) return false;
    uint32_t between = n->gprwrite;   // written since n; every register once a label is passed
    WalkBound bound;
    for (InsnNode* p = n->next; p; p = p->next) {
        if (p->istext()) continue;
        if (p->islabel()) {
            if ((p->kind & KLabelText) == KLabelText) return false;
            between = ~0u;
            continue;
        }
        if (bound.spent()) return false;
        uint32_t before = between;
        between |= p->gprwrite;
        if ((p->crread & Use) && !p->isvolatile() && !(p->gprread & r1)) continue;   // "use" only reads registers
        if (p->isvolatile() || (p->crwrite & (Call | Br | Lbl | Exit)) || (p->crread & (Br | Use))) return false;
        if (p->gprwrite & r1) {
            int32_t k = 0;
            if (!isrow(p, rowids().addi) || operandcount(p->text) != 2 || !numvalue(lastoperand(p->text), k)) return false;
            InsnNode* e = p->next;
            while (e && e->istext()) e = e->next;
            if (!e || !e->isinsn() || genname(e) != "blr" || e->isvolatile() || iscondbranch(e)) return false;
            return static_cast<int64_t>(off) + size <= k && !takesframeaddress(o.unit);
        }
        if (p->crread & Mem) {
            if (mayalias(o, n, p, before)) return false;
        } else if ((p->gprread & r1) && !(p->crwrite & Mem)) {
            return false;   // the frame's address is used
        }
    }
    return false;
}

}  // namespace

// ---- S3: a store that another store overwrites before anything reads it ----
int deadstore(Optimizer& o, InsnNode*& place, const InsnRow& row) {
    if (!enterpass(o, "S3")) return 0;
    InsnNode* n = place;
    if (!isstore(n) || n->isvolatile() || (row.attr & Upd)) return 0;
    if (deadframestore(o, n)) {
        if (!armed(o)) return 0;
        InsnNode* before = previnblock(n);
        dropped(o, place, n);
        if (before) deadchain(o, before);
        return 1;
    }
    uint32_t areg = addressregs(n);
    std::string_view addr = addressop(n);
    uint32_t between = n->gprwrite;   // written since n
    WalkBound bound;
    for (InsnNode* p = nextinblock(n); p; p = nextinblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        if (p->gprwrite & areg) return 0;
        if (isstore(p)) {
            if (genrow(p) == genrow(n) && addressop(p) == addr && !(insnrow(p->kind).attr & Upd)) {
                return dropped(o, place, n);
            }
            if (mayalias(o, n, p, between)) return 0;
        } else if (p->crread & Mem) {
            if (!isload(p) || mayalias(o, n, p, between)) return 0;
        } else if (p->crwrite & Mem) {
            return 0;
        }
        between |= p->gprwrite;
    }
    return 0;
}

// ---- M6: the last call of a function becomes a jump ----
//     mflr r0; stwu r0,-n(r1); ... bl g; lwz r0,0(r1); mtlr r0; addi r1,n; blr
// becomes ... b g, when the code between the frame push and the call uses
// neither r1, r0 nor LR, holds no label, branch or other call, and nothing
// follows the blr: g then returns straight to our caller.
int tailcall(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "M6")) return 0;
    InsnNode* n = place;
    const uint32_t r0 = regbit(0), r1 = regbit(1);
    if (n->isvolatile() || n->text != "r0") return 0;
    InsnNode* pop = nextinblock(n);
    int32_t size = 0;
    if (!pop || !isrow(pop, rowids().addi) || pop->isvolatile() || hasrec(pop) || operandcount(pop->text) != 2 ||
        firstreg(pop) != r1 || !numvalue(lastoperand(pop->text), size) || size <= 0)
        return 0;
    InsnNode* ret = pop->next;
    while (ret && ret->istext()) ret = ret->next;
    if (!ret || !ret->isinsn() || genname(ret) != "blr" || ret->isvolatile() || iscondbranch(ret)) return 0;
    for (InsnNode* q = ret->next; q; q = q->next)
        if (!q->istext() || (q->kind & KLabelText) == KLabelText) return 0;
    InsnNode* load = previnblock(n);
    if (!load || !isload(load) || genname(load) != "lwz" || load->isvolatile() || load->text != "r0,0(r1)") return 0;
    InsnNode* call = previnblock(load);
    std::vector<InsnNode*> uses;   // "use" lines after the call: the callee's result, now returned by it
    while (call && (call->crread & Use) && !call->isvolatile() && !(call->gprread & (r0 | r1))) {
        uses.push_back(call);
        call = previnblock(call);
    }
    if (!call || !iscall(call) || call->isvolatile() || iscondbranch(call) || operandcount(call->text) != 1) return 0;
    std::string_view cm = genname(call);
    if ((cm != "bl" && cm != "bla") || (call->gprread & (r0 | r1)) || (call->crread & (Lr | Ctr))) return 0;
    std::string_view target = skipspace(call->text);
    if (target.empty() || target.starts_with("c_")) return 0;   // run-time helpers keep their calls
    InsnNode* push = nullptr;
    WalkBound bound;
    for (InsnNode* p = previnblock(call); p; p = previnblock(p)) {
        if (bound.spent()) return 0;
        if (p->gprwrite & r1) {
            push = p;
            break;
        }
        if ((p->crread & Use) && !p->isvolatile() && !(p->gprread & (r0 | r1))) continue;
        if (barrier(p) || p->isvolatile() || ((p->gprread | p->gprwrite) & (r0 | r1)) || ((p->crread | p->crwrite) & Lr))
            return 0;
    }
    if (!push || genname(push) != "stwu" || push->isvolatile() || push->text != "r0," + num(-static_cast<int64_t>(size)) + "(r1)")
        return 0;
    InsnNode* save = previnblock(push);
    if (!save || !isrow(save, rowids().mflr) || save->isvolatile() || save->text != "r0") return 0;
    InsnNode* jump = putafter(o, call, std::string(cm == "bla" ? "ba " : "b ") + std::string(target));
    jump->gprread |= call->gprread;
    jump->fprread |= call->fprread;
    if (jump->link) {   // a call of this unit's own label: leave it
        delinsn(o, jump);
        return 0;
    }
    jump->crwrite = (jump->crwrite & ~Lbl) | Exit;
    for (InsnNode* d : uses) delinsn(o, d);
    for (InsnNode* d : {save, push, call, load, pop, ret}) delinsn(o, d);
    place = delinsn(o, n);
    o.destructions += 6;
    ++o.modifications;
    return 1;
}

// P4: examines stores and changes nothing.
int storepass(Optimizer& o, InsnNode*&, const InsnRow&) {
    enterpass(o, "P4");
    return 0;
}

// ---- L4: a register restored from the slot it was saved to, unchanged ----
// Every way into the restore passes the one save, nothing on the way writes
// the register or r1, and no other access in the unit may touch the slot.
int unchangedsave(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "L4")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    const uint32_t r1 = regbit(1);
    if (genname(n) != "lwz" || n->isvolatile() || n->gprread != r1 || !x || n->gprwrite != x || x == r1) return 0;
    std::string_view addr = addressop(n);
    size_t open = addr.find('(');
    int32_t d = 0;
    if (open == std::string_view::npos || addr.substr(open) != "(r1)" || !numvalue(addr.substr(0, open), d)) return 0;
    if (takesframeaddress(o.unit)) return 0;
    InsnNode* save = nullptr;
    bool ok = everywayback(n, [&](InsnNode* p) {
        if (genname(p) == "stw" && p->text == n->text && !p->isvolatile()) {
            if (save && save != p) return -1;
            save = p;
            return 1;
        }
        if (p->gprwrite & (x | r1)) return -1;
        return 0;
    });
    if (!ok || !save) return 0;
    auto mayhit = [&](InsnNode* q, InsnNode* earlier, InsnNode* later, uint32_t between) {
        if (q == save || iscall(q)) return false;
        // a frame push writes the old r1 to the word the new r1 points at:
        // below the frame in it, or the first word of the frame it makes
        if (genname(q) == "stwu" && q->gprread == r1 && firstreg(q) == r1 && d >= 4 &&
            addressop(q).starts_with("-") && addressop(q).ends_with("(r1)"))
            return false;
        return ((q->crread | q->crwrite) & Mem) && mayalias(o, earlier, later, between);
    };
    // the unit's other accesses, walked out from n both ways, each with
    // what is written between it and n (everything, past a label)
    WalkBound bound;
    uint32_t between = 0;
    for (InsnNode* q = n->prev; q; q = q->prev) {
        if (q->islabel()) between = ~0u;
        if (!q->isinsn()) continue;
        if (bound.spent()) return 0;
        between |= q->gprwrite;
        if (mayhit(q, q, n, between)) return 0;
    }
    between = n->gprwrite;
    for (InsnNode* q = n->next; q; q = q->next) {
        if (q->islabel()) between = ~0u;
        if (!q->isinsn()) continue;
        if (bound.spent() || mayhit(q, n, q, between)) return 0;
        between |= q->gprwrite;
    }
    delinsn(o, save);
    place = delinsn(o, n);
    o.destructions += 2;
    return 1;
}

}  // namespace opt
