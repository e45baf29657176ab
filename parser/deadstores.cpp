// Stores that nothing reads, taken out of a function's trees before the
// liveness of the data flow runs (and again with what the liveness finds).
//
// A local, a scalar or an array, that no expression reads and whose
// address goes nowhere is only ever stored to: every store to it whose
// value is not used can go, leaving the side effects of the stored value
// and of the element's index. Taking them out can leave other locals in
// the same state (the dropped value was another local's only read or its
// only address taken), so the search repeats, within a bound, while it
// finds more. A local whose address no tree holds any longer is no longer
// address-taken: the liveness tracks it and it may take a register.
//
// What counts as a read errs on the safe side: every leaf that names the
// local outside the target of a store, an address anywhere but at the base
// of the stored element, and the target of a compound assignment whose
// value is used.
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "parser/exprtree.h"
#include "parser/tokencodes.h"

namespace cpppc {

namespace {

constexpr int kMaxSearches = 16;  // searches for stores to unread locals, one after another
constexpr int kMaxRounds = 4;     // runs of the liveness that may free an address

// The locals whose stores the rule may take out.
bool considered(const Symbol* s) { return isplainlocal(s) && !(s->flags & sf::AddrRegister); }

// A float parameter that arrives as a double keeps its own reason to stay
// in memory.
bool convertedparam(const Symbol* s) {
    return (s->sclass == sc::Param || s->sclass == sc::RegParam) && (s->flags & sf::Promoted) &&
           codeof(s->type) == ty::Float;
}

struct Census {
    uint32_t reads = 0;      // leaves that read it or let its address go
    uint32_t leaves = 0;     // every leaf that names it
    uint32_t addresses = 0;  // leaves of its address
};

class Stores {
public:
    Stores(Parser& P, StmtNode* body) : P(P), body(body) {
        for (Symbol* p : P.fn.params)
            if (considered(p)) census[p];
        for (StmtNode* c = P.fn.compounds; c; c = c->aux)
            for (Symbol* s = c->locals; s; s = s->next)
                if (considered(s)) census[s];
    }

    // false when the function holds inline assembly, which may name any local
    bool usable() {
        take();
        return !asmlines;
    }

    // Takes out stores to locals that nothing reads; true when any went.
    bool dropunread() {
        bool any = false;
        for (int k = 0; k < kMaxSearches; ++k) {
            unread.clear();
            for (auto& [s, c] : census)
                if (c.reads == 0 && c.leaves != 0) unread.insert(s);
            if (unread.empty()) break;
            dropped = false;
            stripstmt(body, 1);
            take();
            if (!dropped) break;
            any = true;
        }
        unread.clear();
        return any;
    }

    // Takes out the given stores (whose values the liveness found unread);
    // a store that sits where its value is used loses only its store.
    void dropdead(const std::vector<ExprNode*>& stores) {
        if (stores.empty()) return;
        dead.insert(stores.begin(), stores.end());
        stripstmt(body, 1);
        for (ExprNode* e : dead) setnode(e, e->right);
        dead.clear();
        take();
    }

    // Locals whose address no tree holds any more lose the mark that kept
    // them in memory; true when any did. The weights follow the leaves,
    // and with references a local that no tree names is no longer
    // referenced (a parameter keeps its place).
    bool settle(bool references) {
        bool freed = false;
        for (auto& [s, c] : census) {
            Symbol* sym = const_cast<Symbol*>(s);
            if (c.leaves == 0 && references) {
                sym->weight = 0;
                if (!isparam(sym)) sym->flags &= ~sf::Referenced;
            } else if (c.leaves != 0 && sym->weight == 0) {
                sym->weight = 1;
                noteweight(P, sym);
            }
            if ((sym->flags & sf::AddrTaken) && c.addresses == 0 && !convertedparam(sym)) {
                sym->flags &= ~(sf::AddrTaken | sf::Untracked);
                freed = true;
            }
        }
        return freed;
    }

    bool anyaddrtaken() const {
        for (auto& [s, c] : census)
            if ((s->flags & sf::AddrTaken) && !convertedparam(s)) return true;
        return false;
    }

private:
    Parser& P;
    StmtNode* body;
    struct Pointer {
        const Symbol* source = nullptr;
        uint32_t settings = 0;  // stores of the source's address into it
        uint32_t throughs = 0;  // stores through it
        bool bad = false;       // it may hold any other value
        bool counted = false;   // its throughs count as reads
    };

    std::unordered_map<const Symbol*, Census> census;
    std::unordered_map<const Symbol*, Pointer> pointers;
    std::unordered_set<const Symbol*> unread;
    std::unordered_set<ExprNode*> dead;
    bool asmlines = false;
    bool dropped = false;

    static bool isparam(const Symbol* s) { return s->sclass == sc::Param || s->sclass == sc::RegParam; }

    Census* of(const ExprNode* e) {
        if (!isnamed(e)) return nullptr;
        auto it = census.find(e->sym);
        return it == census.end() ? nullptr : &it->second;
    }

    // What a store's target reaches when it reaches nothing but one local:
    // the local's contents, or an element reached from the local's address
    // through additions (whose other operands, the index, go to index); or,
    // through, an element reached from a pointer local's value in the same
    // way.
    struct Target {
        ExprNode* base = nullptr;  // the leaf of the local
        bool through = false;      // base is a pointer whose value is the address
    };

    static ExprNode* addrbase(ExprNode* a, std::vector<ExprNode*>* index) {
        while (a && a->op == tok::Plus && codeof(a->type) == ty::Pointer) {
            if (index) index->push_back(a->right);
            a = a->left;
        }
        return a;
    }

    Target stored(ExprNode* t, std::vector<ExprNode*>* index) {
        if (isnamedcontents(t)) return Target{census.count(t->sym) ? t : nullptr, false};
        if (!t || t->op != opc::Ind) return {};
        std::vector<ExprNode*> parts;
        ExprNode* a = addrbase(t->left, &parts);
        if (!isnamed(a) || !census.count(a->sym)) return {};
        bool through = (a->leafbits & leaf::Contents) != 0;
        if (through && !pointerlocal(a->sym)) return {};
        if (index) index->insert(index->end(), parts.begin(), parts.end());
        return Target{a, through};
    }

    // An auto pointer local: its value comes only from the function's own
    // stores.
    static bool pointerlocal(const Symbol* s) {
        return (s->sclass == sc::Auto || s->sclass == sc::Register) && codeof(s->type) == ty::Pointer;
    }

    // A pointer local that only ever holds an address within one local (its
    // source): every store to it is that local's address (plus an index),
    // or a step by += or -=, and its value is only the base of elements
    // stored to. Its stores and those through it reach only its source.
    const Symbol* sourceof(const Symbol* s) const {
        auto it = pointers.find(s);
        if (it == pointers.end()) return nullptr;
        const Pointer& p = it->second;
        return p.bad ? nullptr : p.source;
    }

    // ---- the census ----

    void take() {
        for (auto& [s, c] : census) c = Census{};
        pointers.clear();
        asmlines = false;
        countstmt(body);
        // a pointer that only holds its source's address does not read it
        for (auto& [s, p] : pointers) {
            if (census[s].reads != 0 || !p.source || p.source == s) p.bad = true;
            if (!p.bad) census[p.source].reads -= p.settings;
        }
        // the stores through it read it unless its source is read nowhere
        // (a source may be such a pointer itself: until nothing changes)
        for (bool more = true; more;) {
            more = false;
            for (auto& [s, p] : pointers)
                if (!p.counted && (p.bad || census[p.source].reads != 0)) {
                    census[s].reads += p.throughs;
                    p.counted = true;
                    more = more || p.throughs != 0;
                }
        }
    }

    void countleaf(const ExprNode* e, bool read) {
        if (Census* c = of(e)) {
            ++c->leaves;
            if (read) ++c->reads;
            if (!(e->leafbits & leaf::Contents)) ++c->addresses;
        }
    }

    // A store to a pointer local: whether it keeps the pointer within one
    // local.
    void notepointer(const ExprNode* e, const Symbol* s, bool used) {
        Pointer& p = pointers[s];
        if (used || (e->op != tok::Assign && e->op != 81 && e->op != 82)) {
            p.bad = true;
            return;
        }
        if (e->op != tok::Assign) return;
        ExprNode* a = addrbase(e->right, nullptr);
        if (!isaddrleaf(a) || !isnamed(a) || !census.count(a->sym) || (p.source && p.source != a->sym)) {
            p.bad = true;
            return;
        }
        p.source = a->sym;
        ++p.settings;
    }

    void countexpr(ExprNode* e, bool used) {
        while (e) {
            if (e->op == opc::Leaf) {
                countleaf(e, true);
                return;
            }
            if (e->op == opc::Sequence) {
                for (StmtNode* s = e->stmts; s; s = s->next) countstmt(s);
                countexpr(e->left, true);
                e = e->right;
                used = true;
                continue;
            }
            if (e->op == opc::Comma) {
                countexpr(e->left, false);
                e = e->right;
                continue;
            }
            if (isassignop(e->op)) {
                std::vector<ExprNode*> index;
                Target t = (e->op == tok::Assign || !used) ? stored(e->left, &index) : Target{};
                if (t.through && used) {
                    // a store that stays (its value is used) needs the pointer
                    t = Target{};
                    index.clear();
                }
                if (t.through) {
                    countleaf(t.base, false);
                    ++pointers[t.base->sym].throughs;
                } else if (t.base) {
                    countleaf(t.base, false);  // a store, not a read
                    if (pointerlocal(t.base->sym)) {
                        // only a store of the whole pointer keeps it known
                        bool whole = isnamedcontents(t.base) && t.base->value == 0 &&
                                     codeof(t.base->type) == ty::Pointer;
                        if (whole)
                            notepointer(e, t.base->sym, used);
                        else
                            pointers[t.base->sym].bad = true;
                    }
                } else {
                    countexpr(e->left, true);
                }
                for (ExprNode* x : index) countexpr(x, true);
                e = e->right;
                used = true;
                continue;
            }
            countexpr(e->left, true);
            countexpr(e->middle, true);
            e = e->right;
            used = true;
        }
    }

    void countstmt(StmtNode* st) {
        for (; st; st = elsepart(st)) countarm(st);
    }

    void countarm(StmtNode* st) {
        switch (st->kind) {
        case sk::Compound:
            for (StmtNode* s = st->body; s; s = s->next) countstmt(s);
            return;
        case sk::Break:
        case sk::Continue: return;  // their body is the loop they leave
        case sk::AsmLine: asmlines = true; return;
        case sk::Expr:
        case sk::DeferredInit:
        case sk::Block: countexpr(st->expr, false); break;
        case sk::For:
        case sk::CountedLoop:
            countexpr(st->init, false);
            countexpr(st->expr, true);
            countexpr(st->incr, false);
            break;
        default: countexpr(st->expr, true); break;
        }
        if (st->kind != sk::Goto) countstmt(st->body);
    }

    // ---- taking stores out ----

    // Every named leaf of a tree that goes loses the weight of one use.
    void lighten(ExprNode* e, uint32_t cost) {
        while (e) {
            if (e->op == opc::Leaf) {
                if (isnamed(e)) {
                    Symbol* s = e->sym;
                    s->weight = static_cast<uint16_t>(s->weight > cost ? s->weight - cost : 0);
                }
                return;
            }
            lighten(e->left, cost);
            lighten(e->middle, cost);
            e = e->right;
        }
    }

    // What stays of a tree that goes: its side effects, or nothing.
    ExprNode* effects(ExprNode* e, uint32_t cost) {
        if (!e) return nullptr;
        if (isfree(P, e)) {
            lighten(e, cost);
            dropexpr(P, e);
            return nullptr;
        }
        return strip(e, false, cost);
    }

    ExprNode* joined(ExprNode* a, ExprNode* b) {
        if (!a || !b) return a ? a : b;
        ExprNode* c = mknode(P, opc::Comma, b->type, a, b);
        c->nflags |= nf::NotLvalue;
        return c;
    }

    // The store goes: the effects of its index and of its value stay.
    ExprNode* dropstore(ExprNode* e, ExprNode* base, const std::vector<ExprNode*>& index, uint32_t cost) {
        lighten(base, cost);
        ExprNode* kept = nullptr;
        for (ExprNode* x : index) kept = joined(kept, effects(x, cost));
        kept = joined(kept, effects(e->right, cost));
        dropped = true;
        return kept;
    }

    // The tree in a slot, with the stores that go taken out; null when
    // nothing of it stays (only where its value is not used).
    ExprNode* strip(ExprNode* e, bool used, uint32_t cost) {
        if (!e) return nullptr;
        switch (e->op) {
        case opc::Leaf: return e;
        case opc::Sequence:
            for (StmtNode* s = e->stmts; s; s = s->next) stripstmt(s, cost);
            e->right = strip(e->right, true, cost);
            return e;
        case opc::Comma:
            e->left = strip(e->left, false, cost);
            e->right = strip(e->right, used, cost);
            if (!e->left) return e->right;
            if (!e->right) return e->left;
            return e;
        default: break;
        }
        if (!used && isassignop(e->op)) {
            std::vector<ExprNode*> index;
            Target t = stored(e->left, &index);
            const Symbol* reached = t.through ? sourceof(t.base->sym) : t.base ? t.base->sym : nullptr;
            if (reached && (dead.erase(e) || unread.count(reached))) return dropstore(e, t.base, index, cost);
        }
        e->left = strip(e->left, true, cost);
        e->middle = strip(e->middle, true, cost);
        e->right = strip(e->right, true, cost);
        return e;
    }

    void stripstmt(StmtNode* st, uint32_t cost) {
        for (; st; st = elsepart(st)) striparm(st, cost);
    }

    void striparm(StmtNode* st, uint32_t cost) {
        uint32_t inner = cost + 2;
        switch (st->kind) {
        case sk::Compound:
            for (StmtNode* s = st->body; s; s = s->next) stripstmt(s, cost);
            return;
        case sk::Break:
        case sk::Continue:
        case sk::AsmLine: return;
        case sk::Expr:
        case sk::DeferredInit:
        case sk::Block: st->expr = strip(st->expr, false, cost); break;
        case sk::For:
        case sk::CountedLoop:
            st->init = strip(st->init, false, cost);
            st->expr = strip(st->expr, true, inner);
            st->incr = strip(st->incr, false, inner);
            stripstmt(st->body, inner);
            return;
        case sk::While:
        case sk::Do:
            st->expr = strip(st->expr, true, inner);
            stripstmt(st->body, inner);
            return;
        default: st->expr = strip(st->expr, true, cost); break;
        }
        if (st->kind != sk::Goto) stripstmt(st->body, cost);
    }
};

}  // namespace

void sweepstores(Parser& P, StmtNode* body, bool keepvalues, const std::function<std::vector<ExprNode*>(bool)>& liveness) {
    Stores stores(P, body);
    if (keepvalues) {
        liveness(true);
        return;
    }
    if (!stores.usable()) {
        for (ExprNode* e : liveness(true)) setnode(e, e->right);
        return;
    }
    stores.dropunread();
    stores.settle(true);
    // what the liveness drops may hold the last address of a local
    for (int round = 0; round < kMaxRounds && stores.anyaddrtaken(); ++round) {
        std::vector<ExprNode*> dead = liveness(false);
        if (dead.empty()) break;
        stores.dropdead(dead);
        stores.dropunread();
        if (!stores.settle(true)) break;
    }
    stores.dropdead(liveness(true));
    // the liveness has shared slots: every local keeps its references
    stores.settle(false);
}

}  // namespace cpppc
