// Common subexpressions of one statement: every node gets a value number
// (equal numbers, equal computations), the repeated ones are ranked by cost
// times count, and the best are bound: a binding node (182) above the
// lowest node that holds every occurrence computes the value once into a
// register, and each occurrence becomes a reference (118) to it.
//
// Volatile leaves and indirections are never numbered alike: each read of a
// volatile object happens as written.
#include <algorithm>
#include <unordered_map>

#include "generator/gen.h"

namespace cg {

bool isvolatile(const GenNode* n) { return (n->leafflags & LF_VOLATILE) || (n->attr & GF_VOLATILE); }

namespace {

struct Entry {
    uint32_t number = 0;
    uint32_t count = 0;
    int32_t cost = 0;
    GenNode* node = nullptr;
};

// What makes two computations the same: the operator, the full type and
// the numbers of the operands (commutative operands in order of number);
// for a leaf, its place.
struct Key {
    int16_t op = 0;
    uint32_t type = 0, left = 0, right = 0, middle = 0;
    uint8_t storage = 0, indexstorage = 0, indir = 0;
    uint32_t leafflags = 0;
    int32_t value = 0;
    uint64_t fbits = 0;
    std::string name;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const {
        size_t h = std::hash<std::string>()(k.name);
        for (uint64_t v : {uint64_t(uint16_t(k.op)), uint64_t(k.type), uint64_t(k.left), uint64_t(k.right),
                           uint64_t(k.middle), uint64_t(k.storage) << 16 | k.indexstorage << 8 | k.indir,
                           uint64_t(k.leafflags), uint64_t(uint32_t(k.value)), k.fbits})
            h = h * 1000003u ^ std::hash<uint64_t>()(v);
        return h;
    }
};

// The numbering of one statement; every lookup is a hash, so that the pass
// takes time in proportion to the statement's size.
struct Numbering {
    std::vector<Entry> list;   // newest last; entry n is list[n - 1]
    std::unordered_map<const GenNode*, std::pair<uint32_t, int32_t>> nodes;  // number, cost
    std::unordered_map<Key, uint32_t, KeyHash> known;

    uint32_t num(const GenNode* n) const {
        auto it = nodes.find(n);
        return it == nodes.end() ? 0 : it->second.first;
    }
    int32_t cost(const GenNode* n) const {
        auto it = nodes.find(n);
        return it == nodes.end() ? 0 : it->second.second;
    }
    Entry* entry(uint32_t number) { return number >= 1 && number <= list.size() ? &list[number - 1] : nullptr; }
    // A new entry of its own (count: 1, or 0 when it is never to be bound).
    uint32_t fresh(GenNode* n, uint32_t count) {
        list.push_back({static_cast<uint32_t>(list.size() + 1), count, 0, n});
        return list.back().number;
    }
};

bool hasright(const GenNode* n) { return (n->op & 0x80) && n->right; }

bool sameplace(const GenNode* a, const GenNode* b) {
    return a->storage == b->storage && a->indexstorage == b->indexstorage && a->indir == b->indir &&
           (a->leafflags & ~uint32_t{LF_VOLATILE}) == (b->leafflags & ~uint32_t{LF_VOLATILE}) &&
           unsignedtype(a->typecode()) == unsignedtype(b->typecode()) && a->name == b->name && a->value == b->value &&
           a->fbits == b->fbits;
}

Key leafkey(const GenNode* n) {
    Key k;
    k.type = unsignedtype(n->typecode());
    k.storage = n->storage;
    k.indexstorage = n->indexstorage;
    k.indir = n->indir;
    k.leafflags = n->leafflags & ~uint32_t{LF_VOLATILE};
    k.value = n->value;
    k.fbits = n->fbits;
    k.name = n->name;
    return k;
}

uint32_t valnum(Numbering& V, GenNode* n, int mode) {
    int32_t cost = 0;
    uint32_t number = 0;
    if (n->isleaf()) {
        if (isplainconst(n)) {
            int32_t v = n->value;
            cost = (v < -524288 || v > 524287) ? 2 : (v < 0 || v > 127) ? 1 : 0;
        }
        // a volatile object is read each time it is named
        if (n->indir && isvolatile(n)) {
            number = V.fresh(n, 0);
        } else if (!isbitfield(n->type) && !(mode & 2)) {
            auto [it, added] = V.known.try_emplace(leafkey(n), 0);
            if (added) it->second = V.fresh(n, 1);
            else ++V.entry(it->second)->count;
            number = it->second;
        } else {
            number = V.fresh(n, 1);
        }
    } else {
        int op = n->op;
        if (op == ir::O_CALL || op == ir::O_CALLARGS || op == ir::O_ASM || op == ir::O_ASMARGS) return 0;
        if (!(mode & 1) && (isasgn(op) || op == ir::O_ASSIGN || op == ir::O_POSTINC || op == ir::O_POSTDEC ||
                            op == ir::O_NEGSELF || op == ir::O_COMPLSELF))
            return 0;
        if (op == G_CSEREF || op == G_CSEBIND) return 0;
        uint32_t mid = 0, right = 0, left = 0;
        if (op == ir::O_COND && !(mid = valnum(V, n->middle, 0))) return 0;
        if (hasright(n) && !(right = valnum(V, n->right, 0))) return 0;
        bool written = isasgn(op) || op == ir::O_ASSIGN || op == ir::O_POSTINC || op == ir::O_POSTDEC;
        if (!(left = valnum(V, n->left, (mode & 1) && written ? 2 : 0))) return 0;
        bool shareable = !(op == ir::O_IND && ((mode & 2) || isbitfield(n->type) || isvolatile(n))) && !written &&
                         op != ir::O_COMMA;
        if (op == ir::O_IND) {
            int32_t pc = V.cost(n->left);
            cost = pc ? pc + 1 : 0;
        } else {
            cost = 2 + V.cost(n->left) + (hasright(n) ? V.cost(n->right) : 0) + (op == ir::O_COND ? V.cost(n->middle) : 0);
        }
        if (!shareable) {
            number = V.fresh(n, 0);  // never bound
        } else {
            Key k;
            k.op = n->op;
            k.type = n->type;
            k.left = left;
            k.right = right;
            k.middle = mid;
            if (iscommut(op) && k.right < k.left) std::swap(k.left, k.right);
            auto [it, added] = V.known.try_emplace(k, 0);
            if (added) it->second = V.fresh(n, 1);
            else ++V.entry(it->second)->count;
            number = it->second;
        }
    }
    V.nodes[n] = {number, cost};
    return number;
}

// Occurrences of the entry's computation under a node (an occurrence is
// not looked into).
uint32_t occurrences(const Numbering& V, const GenNode* x, uint32_t number,
                     std::unordered_map<const GenNode*, uint32_t>& memo) {
    if (!x) return 0;
    if (V.num(x) == number) return 1;
    if (x->isleaf() || x->op == G_CSEREF) return 0;
    auto it = memo.find(x);
    if (it != memo.end()) return it->second;
    uint32_t n = occurrences(V, x->left, number, memo);
    if (x->op == ir::O_COND) n += occurrences(V, x->middle, number, memo);
    if (hasright(x)) n += occurrences(V, x->right, number, memo);
    memo[x] = n;
    return n;
}

// Whether evaluating x surely evaluates an occurrence: the parts of && ||
// and ?: after the first are evaluated only on a condition.
bool surely(const Numbering& V, const GenNode* x, uint32_t number) {
    if (!x) return false;
    if (V.num(x) == number) return true;
    if (x->isleaf() || x->op == G_CSEREF) return false;
    if (x->op == ir::O_ANDAND || x->op == ir::O_OROR) return surely(V, x->left, number);
    if (x->op == ir::O_COND)
        return surely(V, x->left, number) || (surely(V, x->middle, number) && surely(V, x->right, number));
    return surely(V, x->left, number) || (hasright(x) && surely(V, x->right, number));
}

// The node above which the binding goes: the lowest that holds every
// occurrence. Computing the value there must not read what the statement
// reads only on a condition (an element behind a test of its index, an
// object behind a test of its pointer): none when it would.
const GenNode* bindplace(const Numbering& V, const GenNode* top, const Entry& e) {
    std::unordered_map<const GenNode*, uint32_t> memo;
    const GenNode* x = top;
    for (;;) {
        if (V.num(x) == e.number || x->isleaf()) break;
        const GenNode* inner = nullptr;
        for (const GenNode* c : {x->left, x->op == ir::O_COND ? x->middle : nullptr, hasright(x) ? x->right : nullptr})
            if (c && occurrences(V, c, e.number, memo) == e.count) inner = c;
        if (!inner) break;
        x = inner;
    }
    return surely(V, x, e.number) ? x : nullptr;
}

uint32_t replaceuses(Gen& G, Numbering& V, GenNode*& slot, const Entry& e, GenNode* bind) {
    GenNode* x = slot;
    if (!x) return 0;
    if (V.num(x) == e.number) {
        GenNode* r = newnode(G);
        makenode(r, G_CSEREF, e.node->type, e.node->attr, bind->left, zeroleaf(G));
        slot = r;
        return 1;
    }
    if (x->isleaf() || x->op == G_CSEREF) return 0;
    uint32_t total = 0, last = 0;
    if (x->op == ir::O_COND) {
        last = replaceuses(G, V, x->left, e, bind);
        if (last == e.count) return last;
        total = last;
        last = replaceuses(G, V, x->middle, e, bind);
        if (last == e.count) return last;
        total += last;
        last = replaceuses(G, V, x->right, e, bind);
        if (last == e.count) return last;
        total += last;
    } else {
        if (hasright(x)) {
            last = replaceuses(G, V, x->right, e, bind);
            if (last == e.count) return last;
            total = last;
        }
        last = replaceuses(G, V, x->left, e, bind);
        if (last == e.count) return last;
        total += last;
        if (iscommut(x->op) && x->left->op == G_CSEREF && x->right->op != G_CSEREF && !isplainconst(x->right))
            std::swap(x->left, x->right);
    }
    if (total == e.count && total > 0) {
        bind->right = x;
        bind->type = x->type;
        bind->attr = x->attr;
        slot = bind;
    }
    return total;
}

void markused(Numbering& V, GenNode* n) {
    if (!n) return;
    if (!n->isleaf()) {
        if (n->op == ir::O_COND) markused(V, n->middle);
        if (hasright(n)) markused(V, n->right);
        markused(V, n->left);
    }
    if (Entry* e = V.entry(V.num(n))) {
        e->count = 1;
        e->cost = 0;
    }
}

// Operators whose rows compute into their left operand's register.
bool computesinplace(int op) {
    switch (op) {
        case ir::O_ADD: case ir::O_SUB: case ir::O_MUL: case ir::O_DIV: case ir::O_MOD: case ir::O_SHL:
        case ir::O_SHR: case ir::O_AND: case ir::O_OR: case ir::O_XOR: case ir::O_NEG: case ir::O_COMPL:
            return true;
        default: return false;
    }
}

}  // namespace

bool sametree(const GenNode* a, const GenNode* b) {
    if (!a || !b) return a == b;
    if (a->op != b->op || a->type != b->type) return false;
    if (a->isleaf()) return sameplace(a, b) && !(a->indir && isvolatile(a));
    if (isasgn(a->op) || a->op == ir::O_ASSIGN || a->op == ir::O_POSTINC || a->op == ir::O_POSTDEC) return false;
    if (a->op == ir::O_CALL || a->op == ir::O_CALLARGS || a->op == ir::O_ASM || a->op == ir::O_ASMARGS) return false;
    if (a->op == ir::O_COND && !sametree(a->middle, b->middle)) return false;
    if (hasright(a) && !sametree(a->right, b->right)) return false;
    return sametree(a->left, b->left);
}

bool cse(Gen& G, GenNode*& slot) {
    GenNode** at = &slot;
    bool bound = false;
    while (*at && (*at)->op == ir::O_COMMA) {
        bound |= cse(G, (*at)->left);
        at = &(*at)->right;
    }
    Numbering V;
    if (!*at || !valnum(V, *at, 1)) return bound;
    for (Entry& e : V.list) e.cost = e.count < 2 ? 0 : V.cost(e.node) * static_cast<int32_t>(e.count);
    uint8_t limit = G.ex.limit;
    int budget = limit ? (13 - limit) / 2 : 4;
    while (budget > 0) {
        Entry* best = nullptr;
        for (size_t i = V.list.size(); i-- > 0;) {
            Entry& e = V.list[i];
            if (e.cost > 0 && (!best || e.cost > best->cost)) best = &e;
        }
        if (!best) return bound;
        GenNode* n = best->node;
        if (n->typecode() == ir::T_DOUBLE && budget < 2) {
            best->cost = 0;
            continue;
        }
        if (iscond(n->op) || n->isleaf() || n->typecode() == 0 || n->typecode() == ir::T_STRUCT) {
            best->cost = 0;
            continue;
        }
        if (!bindplace(V, *at, *best)) {
            best->cost = 0;
            continue;
        }
        budget -= n->typecode() == ir::T_DOUBLE ? 2 : 1;
        Entry chosen = *best;
        GenNode* bind = newnode(G);
        makenode(bind, G_CSEBIND, n->type, n->attr, n, nullptr);
        uint32_t found = replaceuses(G, V, *at, chosen, bind);
        if (found != chosen.count || !bind->right) genpanic(G, "CSE");
        bound = true;
        markused(V, n);
        best = V.entry(chosen.number);
        if (best) best->cost = 0;
    }    return bound;
}

RegSet genbind(Gen& G, GenNode* n, uint32_t w, RegSet s, uint8_t t) {
    ExprState& x = G.ex;
    uint8_t hint = x.hint, limit = x.limit;
    x.hint = 0;
    // the value lives while the rest runs: above r3 and the registers of
    // the helpers the rest calls
    x.limit = std::max({x.limit, helperreach(n->right), gpr(3)});
    GenNode* L = n->left;
    s = genexpr(G, L, LK_REG, s, L->typecode());
    x.hint = hint;
    x.limit = limit;
    if (!setvalid(s)) return s;
    L->flags |= NF_REUSABLE;
    uint8_t r = plainreg(L->loc.reg);
    // A value that lies in a register it does not own (a conversion that
    // needs no code of an outer binding's value, a register variable) keeps
    // that register for its owner: the binding neither releases it nor lets
    // its last reference compute in it.
    bool borrowed = borrowsreg(L);
    bool held = setin(x.cseregs, r);
    setadd(x.cseregs, r);
    // An operator whose left operand is a reference and which holds every
    // other reference (the binding stands right above it) is the last to
    // read the value: it may compute in the value's register, which then
    // holds its result. Not where the operator takes the left operand in
    // another type: the conversion (float to double, char to int) is made
    // when the left operand is evaluated, which may come before the right
    // operand's references read the value.
    GenNode* top = n->right;
    bool last = !borrowed && top->left && top->left->op == G_CSEREF && top->left->left == L &&
                computesinplace(top->op) &&
                unsignedtype(top->left->typecode()) == unsignedtype(top->typecode());
    const GenNode* lastref = x.lastref;
    if (last) x.lastref = top->left;
    s = genexpr(G, top, w, s, t);
    x.lastref = lastref;
    if (!held) setdel(x.cseregs, r);
    if (!setvalid(s)) return s;
    bool taken = last && top->loc.indir == 0 && plainreg(top->loc.reg) == r && (top->flags & NF_OWNSREG);
    if (!taken && !borrowed) {
        L->flags |= NF_OWNSREG;
        ownregs(L, &s, 1);
    }
    n->loc = top->loc;
    n->flags = top->flags;
    return s;
}

}  // namespace cg
