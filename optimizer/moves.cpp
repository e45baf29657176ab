// Handlers of moves and forwarding: definitions nobody reads, values a
// register already holds, copies propagated into their readers, an la
// folded into its access, an exchange through r0, a value kept in r0.
//
// Every handler proves its condition on the masks of the nodes before it
// changes a line; where a proof would need more than the straight code
// around the instruction (a walk over a join, a value through memory that
// another access may touch), it changes nothing. Walks stay within the
// block unless they ask the liveness queries, which know the label graph.
#include <algorithm>
#include <string>
#include <vector>

#include "optimizer/handlers.h"

namespace opt {

// n only copies s into x: it goes when they are one register, else it
// becomes mr x,s.
int copyonly(Optimizer& o, InsnNode*& place, InsnNode* n, uint32_t x, uint32_t s) {
    if (x == s) return dropped(o, place, n);
    place = replaceinsn(o, n, "mr " + reg(x) + "," + reg(s));
    ++o.modifications;
    return 1;
}

// ---- M0: a definition nobody reads ----
int deaddef(Optimizer& o, InsnNode*& place, const InsnRow& row) {
    if (!enterpass(o, "M0")) return 0;
    InsnNode* n = place;
    if (!removable(o, n) || !n->gprwrite || (row.attr & Upd)) return 0;
    if (n->gprwrite & regbit(1)) return 0;
    if (!writesdead(o, n)) return 0;
    return dropped(o, place, n);
}

namespace {

// ---- M2: a load whose value a register already holds ----
// The walk back passes a store that provably touches other bytes than the
// load, but only so many of them: beyond that it ends as at any other
// store. Without a bound a long straight run of stores (a table filled in
// code) cost a walk over the whole run for every load in it.
constexpr int kPassedStores = 256;

// The store that matches a load, by generic mnemonic.
const char* storeof(std::string_view load) {
    if (load == "lwz") return "stw";
    if (load == "lwzx") return "stwx";
    if (load == "lbz") return "stb";
    if (load == "lbzx") return "stbx";
    if (load == "lhz" || load == "lha") return "sth";
    if (load == "lhzx" || load == "lhax") return "sthx";
    return nullptr;
}

// The stored register S changed between the store P and the load N of
// the same place: when the line right before P made S for P alone (an la,
// an mr or a load), it makes a free register F instead and P stores F, so
// that a later round can copy F in place of the load.
int keepstored(Optimizer& o, InsnNode* p, InsnNode* n, uint32_t s) {
    InsnNode* w = previnblock(p);
    const RowIds& id = rowids();
    if (!w || w->isvolatile() || w->gprwrite != s || firstreg(w) != s || (insnrow(w->kind).attr & (Upd | Eff)) ||
        hasrec(w) || (addressregs(p) & s) || (!isrow(w, id.la) && !isrow(w, id.mr) && !isload(w)))
        return 0;
    if (!deadregs(o, p->next, s | n->gprwrite)) return 0;
    uint32_t used = n->gprread | w->gprread;
    for (InsnNode* q = w; q && q != n; q = q->next)
        if (q->isinsn()) used |= q->gprread | q->gprwrite;
    uint32_t f = 0;
    for (int r = 3; r <= 7 && !f; ++r)
        if (!(used & regbit(r)) && deadregs(o, p->next, regbit(r))) f = regbit(r);
    if (!f || (o.opt.x && (o.unit.keepmask & f)) || !armed(o)) return 0;
    replaceinsn(o, w, std::string(mnemonicof(w)) + suffixes(w) + " " + reg(f) + "," + std::string(restops(w)));
    replaceinsn(o, p, std::string(mnemonicof(p)) + suffixes(p) + " " + reg(f) + "," + std::string(restops(p)));
    o.modifications += 2;
    return 1;
}

// What a load of a place that a register was just stored to becomes: a
// copy of the register with the load's extension (lha and lhax extend the
// sign, lhz, lhzx, lbz and lbzx clear the high bits).
std::string loadedcopy(std::string_view load) {
    if (load[1] == 'w') return "mr ";
    if (load[1] == 'b') return "extzb ";
    return load[2] == 'a' ? "extsh " : "extzh ";
}

// N loads through B, which the move W (mr B,S) copied from S. A load P of
// N's row from the same place through S, after W and before S changes,
// holds N's value already: N becomes a copy of P's register, taken right
// after P (nothing between P and N may store, or read or write N's
// register).
int throughcopy(Optimizer& o, InsnNode*& place, InsnNode* n, InsnNode* w, uint32_t b, uint32_t s) {
    uint32_t x = firstreg(n);
    std::string_view addr = addressop(n);
    std::string base = "(" + reg(b) + ")";
    if (!x || !addr.ends_with(base) || (insnrow(n->kind).attr & Upd) || w->isvolatile()) return 0;
    std::string there = std::string(addr.substr(0, addr.size() - base.size())) + "(" + reg(s) + ")";
    InsnNode* p = nullptr;
    for (InsnNode* q = nextinblock(w); q != n; q = nextinblock(q)) {
        if (!q || barrier(q) || isstore(q) || (q->crwrite & Mem)) return 0;
        if (!p) {
            if (isload(q) && genrow(q) == genrow(n) && !q->isvolatile() && !(insnrow(q->kind).attr & Upd) &&
                addressop(q) == there) {
                p = q;
                continue;
            }
            if (q->gprwrite & s) return 0;
            continue;
        }
        if ((q->gprread | q->gprwrite) & x) return 0;
    }
    uint32_t y = p ? firstreg(p) : 0;
    if (!y || p->gprwrite != y) return 0;
    if (!armed(o)) return 0;
    if (y == x) return dropped(o, place, n);
    InsnNode* copy = putafter(o, p, "mr " + reg(x) + "," + reg(y));
    delinsn(o, n);
    place = copy;
    ++o.modifications;
    return 1;
}

}  // namespace

int forward(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "M2")) return 0;
    InsnNode* n = place;
    std::string_view lm = genname(n);
    const char* sm = storeof(lm);
    if (!sm || !isload(n) || n->isvolatile()) return 0;
    uint32_t x = firstreg(n);
    if (!x || n->gprwrite != x) return 0;
    bool self = n->gprread & x;   // such a load is only followed through a copy of its base
    std::string_view addr = addressop(n);
    std::string_view store(sm);
    int row = genrow(n);
    uint32_t written = 0, read = 0;   // registers written and read between the candidate and n
    int passed = 0;                   // stores passed
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        if (p->gprwrite & n->gprread) {   // the address changes
            uint32_t t = 0, from = 0;
            if (moveregs(p, t, from) && t == n->gprread && from != t) return throughcopy(o, place, n, p, t, from);
            return 0;
        }
        if (self) continue;
        if (isstore(p)) {
            if (genname(p) == store && addressop(p) == addr && !(insnrow(p->kind).attr & Upd)) {
                uint32_t s = firstreg(p);
                if (s && (written & s)) return keepstored(o, p, n, s);
                if (!s) return 0;
                std::string mv = loadedcopy(lm);
                place = replaceinsn(o, n, mv + reg(x) + "," + reg(s));
                ++o.modifications;
                return 1;
            }
            if (++passed > kPassedStores || mayalias(o, p, n, written | p->gprwrite)) return 0;
            written |= p->gprwrite;
            read |= p->gprread;
            continue;
        }
        if (isload(p) && genrow(p) == row && addressop(p) == addr && !(p->gprread & p->gprwrite)) {
            uint32_t y = firstreg(p);
            if (!y) return 0;
            if (written & y) {
                // P's register changed since: the copy is taken right
                // after P, where nothing between reads or writes n's
                // register yet
                if ((written | read) & x) return 0;
                if (!armed(o)) return 0;
                InsnNode* copy = putafter(o, p, "mr " + reg(x) + "," + reg(y));
                delinsn(o, n);
                place = copy;
                ++o.modifications;
                return 1;
            }
            if (y != x && !armed(o)) return 0;   // a copy only in the deferred phase
            return copyonly(o, place, n, x, y);
        }
        if (p->crwrite & Mem) return 0;
        written |= p->gprwrite;
        read |= p->gprread;
    }
    return 0;
}

// ---- M3: a later load of the place a store or load just used ----
// Walks forward past conditional branches (their fall-through side) up to
// the next label; the load Y of the same place becomes a copy (or the
// extension a narrow store needs). Nothing on the way may write what N
// reads or writes, or store where it may touch the place.
int laterload(Optimizer& o, InsnNode*& place, const InsnRow& row) {
    if (!enterpass(o, "M3")) return 0;
    InsnNode* n = place;
    if (n->isvolatile() || (row.attr & (Upd | Eff)) || hasrec(n)) return 0;
    bool store = isstore(n);
    if (!store && !isload(n)) return 0;
    uint32_t r = firstreg(n);
    if (!r || (n->gprwrite & ~r) || (store ? n->gprwrite != 0 : (n->gprread & r) != 0)) return 0;
    if (store && (addressregs(n) & r)) return 0;
    std::string_view addr = addressop(n);
    std::string_view nm = genname(n);
    uint32_t between = n->gprwrite;   // written since n
    WalkBound bound;
    for (InsnNode* u = n->next; u; u = u->next) {
        if (u->islabel() || (u->kind & KLabelText) == KLabelText) return 0;
        if (!u->isinsn()) continue;
        if (bound.spent()) return 0;
        bool cond = islabelbranch(u) && iscondbranch(u) && !(u->crwrite & (Lr | Ctr | Call));
        if (!cond && barrier(u)) return 0;
        if (isload(u) && addressop(u) == addr) {
            if (u->isvolatile() || (insnrow(u->kind).attr & Upd)) return 0;
            std::string_view um = genname(u);
            uint32_t y = firstreg(u);
            std::string mv;
            if (store) {
                const char* want = storeof(um);
                if (!want || nm != want || u->gprwrite != y) return 0;
                mv = loadedcopy(um);
            } else {
                if (genrow(u) != genrow(n) || u->gprwrite != y || (u->gprread & y)) return 0;
                mv = "mr ";
            }
            if (!armed(o)) return 0;
            replaceinsn(o, u, mv + reg(y) + "," + reg(r));
            ++o.modifications;
            return 1;
        }
        if (u->gprwrite & (n->gprread | r)) return 0;
        if ((u->crwrite & Mem) && mayalias(o, n, u, between)) return 0;
        between |= u->gprwrite;
    }
    return 0;
}

// ---- M4: mr T,S ----
// A plain move mr T,S: its two registers. Any other two-operand form
// (add T,S, or T,S, ...) is no move.
bool moveregs(const InsnNode* n, uint32_t& t, uint32_t& s) {
    if (!isrow(n, rowids().mr) || hasrec(n) || operandcount(n->text) != 2) return false;
    t = firstreg(n), s = parsereg(restops(n));
    return t && s;
}

namespace {

// n's line with every operand t (or, with firstonly, the first operand
// alone) written s, when the new line reads s in place of t and writes
// what n writes; empty otherwise.
std::string readingsource(Optimizer& o, const InsnNode* n, uint32_t t, uint32_t s, bool firstonly) {
    std::string line;
    if (firstonly) {
        line.assign(mnemonicof(n));
        line += suffixes(n);
        line += " " + reg(s);
        if (operandcount(n->text) > 1) line += "," + std::string(restops(n));
    } else {
        if (!replaceop(o, n, reg(t), reg(s))) return {};
        line = o.line;
    }
    InsnNode* trial = parseinsn(o, line);
    bool ok = trial->isinsn() && !(trial->gprread & t) && (trial->gprread & s) && trial->gprwrite == n->gprwrite &&
              trial->crwrite == n->crwrite && genrow(trial) == genrow(n);
    delete trial;
    return ok ? line : std::string();
}

// The readers of mr T,S that can read S instead (while neither changes):
// a memory access that uses T for its address, a line whose first operand
// is T that only reads it (a store of T, a compare), and a move of T. The
// walk passes a conditional branch only where T is dead at its target. 1
// after a change (N goes when T is then dead), 0 when the walk found a
// reader it could not change, -1 when it found none.
int readsource(Optimizer& o, InsnNode*& place, InsnNode* n, uint32_t t, uint32_t s) {
    WalkBound bound;
    for (InsnNode* u = nextinblock(n); u; u = nextinblock(u)) {
        if (bound.spent()) return 0;
        if (islabelbranch(u) && fallsthrough(u)) {
            if (!u->link || !deadregs(o, u->link, t)) return -1;
            continue;
        }
        if (barrier(u) || (u->crwrite & Call)) return -1;
        if (u->gprwrite & s) return -1;
        if (!(u->gprread & t)) {
            if (u->gprwrite & t) return -1;
            continue;
        }
        if (u->isvolatile()) return 0;
        std::string line;
        bool memory = (u->crread & Mem) || (u->crwrite & Mem);
        // A load through T into T (lwz T,d(T)) ends T's value: it can load
        // through S, and the move has nobody left to read it.
        if (isload(u) && u->gprwrite == t && firstreg(u) == t && (addressregs(u) & t) &&
            !(insnrow(u->kind).attr & (Upd | Eff))) {
            line.assign(mnemonicof(u));
            line += suffixes(u);
            line += " " + reg(t) + "," + renameop(restops(u), reg(t), reg(s));
            InsnNode* trial = parseinsn(o, line);
            bool ok = trial->isinsn() && !(trial->gprread & t) && (trial->gprread & s) && trial->gprwrite == t &&
                      genrow(trial) == genrow(u);
            delete trial;
            if (!ok || (o.opt.x && (o.unit.keepmask & t))) return 0;
            replaceinsn(o, u, line);
            ++o.modifications;
            return dropped(o, place, n);
        }
        uint32_t m = 0, ms = 0;
        if (moveregs(u, m, ms) && ms == t && !hasrec(u)) {
            line = "mr " + reg(m) + "," + reg(s);
        } else if (memory && !(insnrow(u->kind).attr & Upd) && !(isstore(u) && firstreg(u) == t)) {
            line = readingsource(o, u, t, s, false);
        } else if (firstreg(u) == t && !(u->gprwrite & t) && !memory) {
            if ((insnrow(u->kind).attr & ShortRegs) && !shortreg(s)) return 0;
            line = readingsource(o, u, t, s, true);
        } else if (isstore(u) && firstreg(u) == t && !(addressregs(u) & t)) {
            line = readingsource(o, u, t, s, true);
        }
        if (line.empty()) return 0;
        if (!armed(o)) return 0;
        InsnNode* after = replaceinsn(o, u, line);
        ++o.modifications;
        if (!(o.opt.x && (o.unit.keepmask & t)) && deadregs(o, n->next, t)) dropinsn(o, place, n);
        (void)after;
        return 1;
    }
    return -1;
}

}  // namespace

static int movemrrest(Optimizer& o, InsnNode*& place, InsnNode* n, uint32_t t, uint32_t s);

int movemr(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "M4")) return 0;
    InsnNode* n = place;
    uint32_t t = 0, s = 0;
    if (!moveregs(n, t, s)) return 0;
    bool keep = o.opt.x && (o.unit.keepmask & t);
    if (t == s || (!keep && deadregs(o, n->next, t))) {
        return dropped(o, place, n);
    }
    // A move back (mr S,T) while both still hold the value copies nothing.
    // The walk follows the list: a branch taken while both hold the value
    // is remembered, and a label is entered only when every branch to it
    // is such a one and the line before it does not fall in with another
    // value: then every way there comes from N.
    std::vector<const InsnNode*> passed;
    enum { Held, Lost, Unreached } state = Held;
    WalkBound bound;
    for (InsnNode* u = n->next; u; u = u->next) {
        if (bound.spent()) break;
        if (u->istext() && (u->kind & KLabelText) != KLabelText) continue;
        if (u->islabel()) {
            if (state == Lost || (u->kind & KLabelText) == KLabelText || !u->rec || u->isvolatile()) break;
            for (const InsnNode* r : u->rec->refs)
                if (std::find(passed.begin(), passed.end(), r) == passed.end()) return movemrrest(o, place, n, t, s);
            state = Held;
            continue;
        }
        if (!u->isinsn()) break;
        if (state == Unreached) continue;
        bool labelbranch = islabelbranch(u) && !u->gprwrite && !(u->crwrite & (Call | Lr)) && !u->isvolatile();
        if (state == Lost) {
            if (!fallsthrough(u)) state = Unreached;
            continue;
        }
        if (labelbranch) {
            passed.push_back(u);
            if (!fallsthrough(u)) state = Unreached;
            continue;
        }
        if (!fallsthrough(u) && !(u->crwrite & Call) && !u->isvolatile()) {   // a return
            state = Unreached;
            continue;
        }
        if (barrier(u)) break;
        if (u->gprwrite & s) {
            if (isrow(u, rowids().mr) && !hasrec(u) && firstreg(u) == s && parsereg(restops(u)) == t &&
                operandcount(u->text) == 2) {
                return dropped(o, place, u);
            }
        }
        if (u->gprwrite & (s | t)) state = fallsthrough(u) ? Lost : Unreached;
        else if (!fallsthrough(u)) state = Unreached;
    }
    return movemrrest(o, place, n, t, s);
}

// The rest of M4 once no move back was found.
static int movemrrest(Optimizer& o, InsnNode*& place, InsnNode* n, uint32_t t, uint32_t s) {
    if (s == regbit(0) || (o.opt.x && (o.unit.keepmask & s))) return 0;
    if (s & (regbit(1) | regbit(2) | regbit(13))) return 0;
    if (int r = readsource(o, place, n, t, s); r >= 0) return r;
    // The writer of S, just before, can write T instead when S dies here.
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if (barrier(p) || isstore(p) || bound.spent()) return 0;
        if (p->gprwrite & s) {
            if (p->gprwrite != s || (p->gprread & s) || !removable(o, p)) return 0;
            if (insnrow(p->kind).attr & Upd) return 0;
            bool ok = isload(p) || isrow(p, rowids().la) || operandcount(p->text) == 3;
            if (!ok || !(firstreg(p) == s)) return 0;
            if (p->crwrite & (Ca | Lr | Ctr)) return 0;
            if (!deadregs(o, n->next, s)) return 0;
            std::string line(mnemonicof(p));
            line += suffixes(p);
            line += " " + reg(t) + "," + std::string(restops(p));
            replaceinsn(o, p, line);
            return dropped(o, place, n);
        }
        if ((p->gprread | p->gprwrite) & (s | t)) return 0;
    }
    return 0;
}

// ---- M5: the reader of a move reads its source instead ----
int propagate(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "M5")) return 0;
    InsnNode* n = place;
    uint32_t t = 0, s = 0;
    if (!moveregs(n, t, s) || t == s || s == regbit(0)) return 0;
    bool liveout = false, passed = false;   // T is live where a passed branch goes
    WalkBound bound;
    for (InsnNode* u = nextinblock(n); u; u = nextinblock(u)) {
        if (bound.spent()) return 0;
        // the way on past a conditional branch is still N's alone
        if (islabelbranch(u) && fallsthrough(u) && !u->gprwrite && !u->gprread && !(u->crwrite & (Call | Lr)) &&
            !u->isvolatile() && u->link) {
            if (!deadregs(o, u->link, t)) liveout = true;
            passed = true;
            continue;
        }
        if (barrier(u)) return 0;
        if (!(u->gprread & t)) {
            if (u->gprwrite & (s | t)) return 0;
            continue;
        }
        if ((u->crread & Mem) || (u->crwrite & Mem) || (insnrow(u->kind).attr & (Eff | Upd))) return 0;
        if ((insnrow(u->kind).attr & ShortRegs) && !shortreg(s)) return 0;
        if (isrow(u, rowids().mr)) return 0;   // M4 follows moves
        if (liveout && (u->gprwrite & t)) return 0;
        // past a branch, only where S ends there: S's life grows no longer
        if (passed && !(u->gprwrite & s) && !deadregs(o, u->next, s)) return 0;
        std::string tn = gprname(t), sn = gprname(s);
        std::string line(mnemonicof(u));
        line += suffixes(u);
        line += ' ';
        bool writesfirst = (u->gprwrite & t) && firstreg(u) == t;
        if (writesfirst) {
            if (operandcount(u->text) < 2) return 0;
            line += std::string(firstoperand(u->text)) + "," + renameop(restops(u), tn, sn);
        } else {
            line += renameop(u->text, tn, sn);
        }
        InsnNode* trial = parseinsn(o, line);
        bool ok = trial->isinsn() && !(trial->gprread & t) && trial->gprwrite == u->gprwrite &&
                  trial->crwrite == u->crwrite;
        delete trial;
        if (!ok) return 0;
        if (!armed(o)) return 0;
        replaceinsn(o, u, line);
        return 1;
    }
    return 0;
}

// ---- M7: an la folded into the access that uses it ----
// Only an address with a base register: a bare symbol of a long section
// has no displacement form.
int lafold(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "M7")) return 0;
    InsnNode* n = place;
    if (!isrow(n, rowids().la) || operandcount(n->text) != 2) return 0;
    std::string_view addr = skipspace(restops(n));
    if (addr.find('(') == std::string_view::npos || addr.back() != ')') return 0;
    uint32_t x = firstreg(n);
    if (!x) return 0;
    std::string zero = "0(" + gprname(x) + ")";
    WalkBound bound;
    for (InsnNode* y = nextinblock(n); y; y = nextinblock(y)) {
        if ((y->crwrite & (Lbl | Call | Exit | Br)) || bound.spent()) return 0;
        if (y->gprread & x) {
            if (!(y->crread & Mem) && !(y->crwrite & Mem)) return 0;
            if (insnrow(y->kind).attr & (Upd | Eff)) return 0;
            if (operandcount(y->text) != 2 || skipspace(addressop(y)) != zero || firstreg(y) == x) {
                if (!(isload(y) && firstreg(y) == x && skipspace(addressop(y)) == zero)) return 0;
            }
            if (!(y->gprwrite & x) && !deadregs(o, y->next, x)) return 0;
            replaceinsn(o, y, std::string(mnemonicof(y)) + suffixes(y) + " " + std::string(firstoperand(y->text)) + "," +
                                  std::string(addr));
            ++o.modifications;
            return dropped(o, place, n);
        }
        if (y->gprwrite & (n->gprread | x)) return 0;
    }
    return 0;
}

// ---- E7: an exchange of two registers through r0 ----
// mr r0,C; mr C,T; mr T,r0 swaps C and T: the last writer Q of one of them
// writes the other instead, and a move copies the other's value.
int exchange(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "E7")) return 0;
    InsnNode* n = place;
    uint32_t t = 0, r0 = 0, c = 0, t2 = 0, z = 0, c2 = 0;
    if (!moveregs(n, t, r0) || r0 != regbit(0) || n->isvolatile()) return 0;
    InsnNode* m2 = previnblock(n);
    if (!m2 || !isrow(m2, rowids().mr) || m2->isvolatile() || !moveregs(m2, c, t2) || t2 != t) return 0;
    InsnNode* m1 = previnblock(m2);
    if (!m1 || !isrow(m1, rowids().mr) || m1->isvolatile() || !moveregs(m1, z, c2) || z != r0 || c2 != c) return 0;
    if (c == t || c == r0 || t == r0 || !deadregs(o, n->next, r0)) return 0;
    WalkBound bound;
    for (InsnNode* q = previnblock(m1); q; q = previnblock(q)) {
        if (barrier(q) || bound.spent()) return 0;
        if (q->gprread & (c | t)) return 0;
        if (!(q->gprwrite & (c | t))) continue;
        uint32_t w = q->gprwrite;
        if ((w != c && w != t) || firstreg(q) != w || hasrec(q) || isstore(q) || removable(o, q) == false) return 0;
        uint32_t other = w == c ? t : c;
        std::string line(mnemonicof(q));
        line += suffixes(q);
        line += " " + reg(other);
        std::string_view rest = nextoperand(q->text, 0);
        line += rest;
        if (!q->prev) return 0;
        putafter(o, q->prev, "mr " + reg(w) + "," + reg(other));
        replaceinsn(o, q, line);
        delinsn(o, m1);
        delinsn(o, m2);
        place = delinsn(o, n);
        o.destructions += 2;
        return 1;
    }
    return 0;
}

bool valueheld(Optimizer& o, InsnNode* from, const InsnNode* n) {
    uint32_t x = firstreg(n);
    bool load = isload(n);
    bool word = genname(n) == "lwz";
    return everywayback(from, [&](InsnNode* p) {
        if (p->isvolatile() || (p->crwrite & Call)) return -1;
        if (load && (p->crwrite & Mem)) {
            if (word && genname(p) == "stw" && p->text == n->text && !(p->gprwrite & x)) return 1;
            // every way back ends at a write of what n reads: nothing
            // between p and n changes n's address registers
            if (mayalias(o, p, n, p->gprwrite)) return -1;
        }
        if (p->gprwrite & x) return genrow(p) == genrow(n) && p->text == n->text && p->gprwrite == x ? 1 : -1;
        if (p->gprwrite & n->gprread) return -1;
        return 0;
    });
}

bool valueline(const InsnNode* n) {
    uint32_t x = firstreg(n);
    return x && !n->isvolatile() && n->gprwrite == x && !(n->gprread & x) &&
           !(insnrow(n->kind).attr & (Upd | Eff)) && !hasrec(n) && !(n->crwrite & ~(Mem | RecForm)) && !n->fprwrite &&
           operandcount(n->text) == 2;
}

// ---- M1: a value every way into the line already leaves in its register ----
// Each way back meets the same line (or, for lwz, a stw of the register to
// the same place) before anything writes the register or what the line
// reads; for a load nothing on the way may store where it loads from.
int valuethere(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "M1")) return 0;
    InsnNode* n = place;
    if (!valueline(n) || !armed(o)) return 0;   // the walk is costly: only in the deferred phase
    if (!valueheld(o, n, n)) return 0;
    return dropped(o, place, n);
}

// ---- A5: an address built twice is built once into the later register ----
//     la Y,a ... la X,a    becomes    la X,a; mr Y,X ...
// when nothing between reads or writes X or writes what the la reads, and X
// is free where the first la stands.
int laagain(Optimizer& o, InsnNode*& place, const InsnRow&) {
    if (!enterpass(o, "A5")) return 0;
    InsnNode* n = place;
    uint32_t x = firstreg(n);
    if (!isrow(n, rowids().la) || n->isvolatile() || !x || n->gprwrite != x || (n->gprread & x) ||
        operandcount(n->text) != 2 || (x & regbit(0)))
        return 0;
    std::string_view addr = restops(n);
    WalkBound bound;
    for (InsnNode* p = previnblock(n); p; p = previnblock(p)) {
        if (barrier(p) || bound.spent()) return 0;
        uint32_t y = firstreg(p);
        if (isrow(p, rowids().la) && !p->isvolatile() && operandcount(p->text) == 2 && restops(p) == addr && y &&
            p->gprwrite == y && y != x && !(p->gprread & y) && deadregs(o, p, x)) {
            InsnNode* made = putafter(o, p, "la " + reg(x) + "," + std::string(addr));
            putafter(o, made, "mr " + reg(y) + "," + reg(x));
            delinsn(o, p);
            ++o.modifications;
            dropinsn(o, place, n);
            return 1;
        }
        if (((p->gprread | p->gprwrite) & x) || (p->gprwrite & n->gprread)) return 0;
    }
    return 0;
}

// ---- I1: a value read once can live in r0 ----
//     lwz R,x; ... stw R,y    becomes    lwz r0,x; ... stw r0,y
// (or any other reader that names R first: cmpwi R,0, mtctr R) when R and
// r0 are dead after the reader and nothing between uses r0 or writes R.
// Only for volatile loads, which no other handler touches: on other lines
// r0 would hide the value from the handlers that reuse it, for no gain.
// Volatile lines keep their marks.
int inr0(Optimizer& o, InsnNode*& place, const InsnRow& row) {
    if (!enterpass(o, "I1")) return 0;
    InsnNode* n = place;
    if (!n->isvolatile() || !isload(n)) return 0;
    const uint32_t r0 = regbit(0);
    uint32_t x = firstreg(n);
    if (!x || (x & (r0 | regbit(1) | regbit(2) | regbit(13))) || n->gprwrite != x || (n->gprread & (x | r0)) ||
        (row.attr & Upd) || hasrec(n) || operandcount(n->text) < 2 || (o.opt.x && (o.unit.keepmask & x)))
        return 0;
    WalkBound bound;
    for (InsnNode* u = nextinblock(n); u; u = nextinblock(u)) {
        if ((barrier(u) && !(u->isvolatile() && isstore(u))) || bound.spent()) return 0;
        if ((u->gprread | u->gprwrite) & r0) return 0;
        if (u->gprread & x) {
            if (firstreg(u) != x || (insnrow(u->kind).attr & (Upd | Eff)) || (u->crwrite & (Call | Exit))) return 0;
            std::string line = std::string(mnemonicof(u)) + suffixes(u) + " r0";
            if (operandcount(u->text) > 1) line += "," + std::string(restops(u));
            InsnNode* trial = parseinsn(o, line);
            bool ok = trial->isinsn() && !(trial->gprread & x) && (trial->gprread & r0) &&
                      trial->gprwrite == ((u->gprwrite & ~x) | ((u->gprwrite & x) ? r0 : 0));
            delete trial;
            if (!ok || !deadregs(o, u->next, x | r0)) return 0;
            if (!armed(o)) return 0;
            replaceinsn(o, u, line);
            place = replaceinsn(o, n, std::string(mnemonicof(n)) + suffixes(n) + " r0," + std::string(restops(n)));
            o.modifications += 2;
            return 1;
        }
        if (u->gprwrite & x) return 0;
    }
    return 0;
}

}  // namespace opt
