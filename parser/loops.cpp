// Loop rewrites made while a function is parsed, right after each loop
// statement is built: a while loop between an assignment and an increment
// of one variable becomes a for loop; leading assignments whose value
// cannot change inside the loop move in front of it; a for loop whose
// number of runs is known on entry becomes a counted loop (written fully
// unrolled when short enough); and addresses indexed by the loop variable
// become induction temporaries stepped beside the variable.
//
// Each rewrite must keep the program's meaning, so the tests are about what
// the loop really does, walked from its trees: which named objects it
// assigns, whether it stores to memory or calls, whether it carries labels.
// A loop variable's initialization and step are dropped only at the end of
// the function body (finishloops), once no other statement can read it.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "parser/exprtree.h"
#include "parser/tokencodes.h"
#include "platform/interrupt.h"

namespace cpppc {

namespace {

constexpr uint32_t kMaxUnrolled = 4096;  // copies of an unrolled body, whatever the limit says
constexpr int kMaxCandidates = 4;        // reduced addresses per loop

// A local whose every access is by its name: no address taken, not volatile.
bool plainlocal(const Symbol* s) {
    return s && (s->sclass == sc::Auto || s->sclass == sc::Register || s->sclass == sc::Param) &&
           !(s->flags & (sf::Untracked | sf::AddrTaken)) && !(s->attributes & attr::Volatile);
}

bool issymleaf(const ExprNode* e, const Symbol* s) { return isleaf(e) && (e->leafbits & leaf::Symbol) && e->sym == s; }

// ---- walking what a loop does ----

struct Facts {
    std::vector<Symbol*> assigned;  // one entry per assignment to a named object
    bool memstores = false;         // a store that a pointer can reach
    bool calls = false;             // a call or inline assembly
    bool labels = false;            // a statement that a jump can reach
    bool sequences = false;         // statements inside an expression
};

void factsstmt(const StmtNode* st, Facts& f);

void factsexpr(const ExprNode* e, Facts& f) {
    while (e) {
        if (e->op == opc::Call) f.calls = true;
        if (e->op == opc::Sequence) {
            f.sequences = true;
            for (const StmtNode* s = e->stmts; s; s = s->next) factsstmt(s, f);
        }
        if (e->op != opc::Leaf && isassignop(e->op)) {
            if (isnamedcontents(e->left)) {
                f.assigned.push_back(e->left->sym);
                if (!plainlocal(e->left->sym)) f.memstores = true;
            } else {
                f.memstores = true;
            }
        }
        if (e->op == opc::Leaf) return;
        factsexpr(e->left, f);
        factsexpr(e->middle, f);
        e = e->right;
    }
}

void factsstmt(const StmtNode* st, Facts& f) {
    for (; st; st = elsepart(st)) {
        if (st->label) f.labels = true;
        switch (st->kind) {
        case sk::Compound:
            for (const StmtNode* s = st->body; s; s = s->next) factsstmt(s, f);
            continue;
        case sk::Break:
        case sk::Continue: continue;
        case sk::AsmLine: f.calls = true; continue;
        default: break;
        }
        factsexpr(st->expr, f);
        factsexpr(st->init, f);
        factsexpr(st->incr, f);
        factsstmt(st->body, f);
    }
}

// What the loop's test, step and body do (the initialization runs once).
Facts loopfacts(const StmtNode* loop) {
    Facts f;
    factsexpr(loop->expr, f);
    factsexpr(loop->incr, f);
    factsstmt(loop->body, f);
    return f;
}

int assigncount(const Facts& f, const Symbol* s) {
    return static_cast<int>(std::count(f.assigned.begin(), f.assigned.end(), s));
}

// The leaves of a tree and of a statement, in the order the reference
// counts read them: `on.leaf(e)` for each leaf, `on.stmt(st, member)` for
// each statement (member: reached along a list of statements).
template <class On>
void walkstmt(const StmtNode* st, bool member, On& on);

template <class On>
void walkexpr(const ExprNode* e, On& on) {
    while (e) {
        if (e->op == opc::Leaf) {
            on.leaf(e);
            return;
        }
        if (e->op == opc::Sequence)
            for (const StmtNode* t = e->stmts; t; t = t->next) walkstmt(t, true, on);
        walkexpr(e->left, on);
        walkexpr(e->middle, on);
        e = e->right;
    }
}

template <class On>
void walkstmt(const StmtNode* st, bool member, On& on) {
    for (; st; st = elsepart(st), member = false) {
        on.stmt(st, member);
        switch (st->kind) {
        case sk::Compound:
            for (const StmtNode* t = st->body; t; t = t->next) walkstmt(t, true, on);
            return;
        case sk::Break:
        case sk::Continue: return;
        default: break;
        }
        walkexpr(st->expr, on);
        walkexpr(st->init, on);
        walkexpr(st->incr, on);
        walkstmt(st->body, false, on);
    }
}

// References to a symbol (leaves naming it) in a tree and in a statement.
struct SymRefs {
    const Symbol* s;
    uint32_t n = 0;
    void leaf(const ExprNode* e) { n += issymleaf(e, s) ? 1 : 0; }
    void stmt(const StmtNode*, bool) {}
};

uint32_t refsexpr(const ExprNode* e, const Symbol* s) {
    SymRefs r{s};
    walkexpr(e, r);
    return r.n;
}

uint32_t refsstmt(const StmtNode* st, const Symbol* s) {
    SymRefs r{s};
    walkstmt(st, false, r);
    return r.n;
}

// The references to every symbol in a function body, counted in one walk
// and kept as the body changes: a part taken out or put in is walked
// with a weight of -1 or +1 times the times its place is walked.
struct AllRefs {
    std::unordered_map<const Symbol*, int64_t> syms;
    std::unordered_map<const StmtNode*, int64_t> visits;   // times each statement is walked
    std::unordered_map<const StmtNode*, int64_t> members;  // times as a member of a list
    int64_t weight = 1;

    void leaf(const ExprNode* e) {
        if ((e->leafbits & leaf::Symbol) && e->sym) syms[e->sym] += weight;
    }
    void stmt(const StmtNode* st, bool member) {
        visits[st] += weight;
        if (member) members[st] += weight;
    }
    uint32_t count(const Symbol* s) const {
        auto it = syms.find(s);
        return it == syms.end() ? 0 : static_cast<uint32_t>(it->second);
    }
    int64_t times(const std::unordered_map<const StmtNode*, int64_t>& m, const StmtNode* st) const {
        auto it = m.find(st);
        return it == m.end() ? 0 : it->second;
    }
    // a tree at the statement's place leaves (-1) or joins (+1) the body
    void expr(const ExprNode* e, const StmtNode* at, int sign) {
        weight = sign * times(visits, at);
        if (weight) walkexpr(e, *this);
        weight = 1;
    }
    // a statement put into the list that holds `at`, behind it
    void follows(const StmtNode* st, const StmtNode* at) {
        weight = times(members, at);
        if (weight) walkstmt(st, true, *this);
        weight = 1;
    }
};

// ---- invariance ----

// The value of e cannot change while the loop runs: it reads no object
// that the loop assigns (unless an assignment already moved in front of
// the loop sets it, listed in `before`), reads memory only when the loop
// neither calls nor stores to memory, and has no side effects.
bool invariant(const ExprNode* e, const Facts& f, const std::vector<Symbol*>& before) {
    if (!e) return true;
    if (e->op == opc::Leaf) {
        if (!(e->leafbits & leaf::Symbol) || !e->sym) return true;
        if (!(e->leafbits & leaf::Contents)) return true;  // an address
        const Symbol* s = e->sym;
        if (s->attributes & attr::Volatile) return false;
        int n = assigncount(f, s);
        int moved = static_cast<int>(std::count(before.begin(), before.end(), s));
        if (n > moved) return false;
        if (!plainlocal(s) && moved == 0 && (f.memstores || f.calls)) return false;
        return true;
    }
    if (e->op == opc::Call || e->op == opc::Sequence || isassignop(e->op)) return false;
    if (e->op == opc::Ind) {
        TypeNode* p = basetype(e->left ? e->left->type : nullptr);
        if (f.memstores || f.calls) return false;
        if (p && p->code == ty::Pointer && (p->pointerattr() & attr::Volatile)) return false;
    }
    return invariant(e->left, f, before) && invariant(e->middle, f, before) && invariant(e->right, f, before);
}

// ---- comma chains ----

void commaelements(ExprNode* e, std::vector<ExprNode*>& out) {
    if (e && e->op == opc::Comma) {
        commaelements(e->left, out);
        commaelements(e->right, out);
    } else if (e) {
        out.push_back(e);
    }
}

void appendcomma(Parser& P, ExprNode** slot, ExprNode* e) {
    *slot = *slot ? mknode(P, opc::Comma, e->type, *slot, e) : e;
}

// Takes the element x out of the comma chain in the slot.
bool unlinkcomma(ExprNode** slot, const ExprNode* x) {
    ExprNode* e = *slot;
    if (!e) return false;
    if (e == x) {
        *slot = nullptr;
        return true;
    }
    if (e->op != opc::Comma) return false;
    if (unlinkcomma(&e->left, x) || unlinkcomma(&e->right, x)) {
        if (!e->left) *slot = e->right;
        else if (!e->right) *slot = e->left;
        return true;
    }
    return false;
}

// The last element of the initialization that assigns the variable; none
// when it is not a plain "=" or something else touches the variable after it.
ExprNode* findinduction(Parser& P, ExprNode* init, const ExprNode* var) {
    std::vector<ExprNode*> list;
    commaelements(init, list);
    ExprNode* found = nullptr;
    for (ExprNode* e : list) {
        if (e->op == tok::Assign && sameexpr(P, e->left, var, 1) && refsexpr(e->right, var->sym) == 0) {
            found = e;
            continue;
        }
        Facts f;
        factsexpr(e, f);
        if (assigncount(f, var->sym) || (!plainlocal(var->sym) && (f.calls || f.memstores))) found = nullptr;
    }
    return found;
}

bool signedtype(TypeNode* t) { return !isunsignedcode(codeof(t)); }

// A constant of the variable's type as a 64-bit number.
int64_t asnumber(Parser& P, uint32_t v, TypeNode* t) {
    uint32_t n = narrowvalue(P, v, t);
    return signedtype(t) ? static_cast<int64_t>(static_cast<int32_t>(n)) : static_cast<int64_t>(n);
}

bool fits(Parser& P, int64_t v, TypeNode* t) {
    uint32_t size = typesize(P, t);
    if (size == 0 || size > 4) return false;
    int bits = static_cast<int>(size * 8);
    if (signedtype(t)) return v >= -(int64_t{1} << (bits - 1)) && v < (int64_t{1} << (bits - 1));
    return v >= 0 && v < (int64_t{1} << bits);
}

LoopNote& note(Parser& P, StmtNode* loop, Symbol* var) {
    for (LoopNote& n : P.fn.loopnotes)
        if (n.loop == loop) return n;
    P.fn.loopnotes.emplace_back();
    LoopNote& n = P.fn.loopnotes.back();
    n.loop = loop;
    n.var = var;
    return n;
}

bool bodylabels(const StmtNode* loop) {
    Facts f;
    factsstmt(loop->body, f);
    return f.labels;
}

// ---- strength reduction ----

struct Candidate {
    ExprNode* base = nullptr;   // an address leaf or an invariant expression (none: only the index is reduced)
    ExprNode* index = nullptr;  // the scaled index of the first occurrence
    const ExprNode* core = nullptr;  // what the scale multiplies: the variable, or it plus an invariant
    int32_t scale = 1;          // bytes per step of the variable
    std::vector<ExprNode*> adds;
    std::vector<int32_t> offsets;  // each addition's constant bytes (base offset and index offset)
    ExprNode* rep = nullptr;    // the occurrence with the lowest offset
    int32_t repoffset = 0;
    uint32_t uses = 0;
};

// An index taken apart as scale × core + offset bytes, where the core is
// the variable alone or the variable plus an expression invariant in the
// loop (either side).
struct IndexParts {
    const ExprNode* core = nullptr;  // none: not of that form
    int32_t scale = 1;
    int32_t offset = 0;
};

bool smallconst(const ExprNode* e) {
    if (!isintconst(e)) return false;
    int32_t v = static_cast<int32_t>(e->value);
    return v > -0x10000 && v < 0x10000;
}

// The byte step of an index made of the variable alone, or 0.
int32_t indexscale(Parser& P, const ExprNode* idx, const ExprNode* var) {
    if (sameexpr(P, idx, var, 1)) return 1;
    if (idx->op == 99) {
        const ExprNode* c = isintconst(idx->right) ? idx->right : isintconst(idx->left) ? idx->left : nullptr;
        const ExprNode* v = c == idx->right ? idx->left : idx->right;
        if (c && sameexpr(P, v, var, 1)) {
            int32_t k = static_cast<int32_t>(c->value);
            return k > 0 && k <= 0x10000 ? k : 0;
        }
    }
    if (idx->op == tok::Shl && isintconst(idx->right) && sameexpr(P, idx->left, var, 1) && idx->right->value < 16)
        return 1 << idx->right->value;
    return 0;
}

struct Reducer {
    Parser& P;
    StmtNode* loop;
    ExprNode* var;
    const Facts& facts;
    std::vector<Candidate> cands;

    bool isvar(const ExprNode* e) const { return sameexpr(P, e, var, 1); }

    // The index as scale × (core + c) + d.
    IndexParts parts(const ExprNode* idx) const {
        IndexParts r;
        int32_t offset = 0, scale = 1;
        for (int depth = 0; depth < 4; ++depth) {
            if ((idx->op == tok::Plus || idx->op == tok::Minus) && ty::isinteger(tcode(idx)) && smallconst(idx->right)) {
                int32_t c = static_cast<int32_t>(idx->right->value) * scale;
                offset += idx->op == tok::Plus ? c : -c;
                idx = idx->left;
                continue;
            }
            if (scale == 1 && idx->op == 99 && ty::isinteger(tcode(idx)) && smallconst(idx->right) &&
                static_cast<int32_t>(idx->right->value) > 0) {
                scale = static_cast<int32_t>(idx->right->value);
                idx = idx->left;
                continue;
            }
            if (scale == 1 && idx->op == tok::Shl && isintconst(idx->right) && idx->right->value < 16) {
                scale = 1 << idx->right->value;
                idx = idx->left;
                continue;
            }
            break;
        }
        if (isretyped(idx) || !sametype(P, idx->type, var->type)) return r;
        if (isvar(idx)) {
            r.core = idx;
        } else if (idx->op == tok::Plus && !isretyped(idx) && idx->left && idx->right) {
            // the variable plus an invariant, or the invariant plus the variable
            const ExprNode* other = isvar(idx->left) ? idx->right : isvar(idx->right) ? idx->left : nullptr;
            if (!other || refsexpr(other, var->sym) || !invariant(other, facts, {})) return r;
            if (!ty::isinteger(tcode(other)) || typesize(P, other->type) != 4) return r;
            r.core = idx;
        } else {
            return r;
        }
        r.scale = scale;
        r.offset = offset;
        return r;
    }

    bool offer(ExprNode* e) {
        if (e->op != tok::Plus || isretyped(e) || tcode(e) != ty::Pointer || !e->left || !e->right) return false;
        if (!ty::isinteger(tcode(e->right))) return false;
        IndexParts ip = parts(e->right);
        if (!ip.core) return false;
        bool plainindex = isvar(ip.core) && ip.offset == 0;
        ExprNode* base = e->left;
        bool named = isnamedaddr(base);
        if (!named && !invariant(base, facts, {})) {
            // a base that may change: the scaled index alone gets a temporary
            int32_t scale = indexscale(P, e->right, var);
            if (!plainindex || scale <= 1 || isretyped(e->right) || !sametype(P, e->right->type, var->type))
                return false;
            base = nullptr;
        }
        int32_t offset = ip.offset + (named ? static_cast<int32_t>(base->value) : 0);
        for (Candidate& c : cands) {
            if (!c.base != !base || c.scale != ip.scale || !sameexpr(P, c.core, ip.core, 1)) continue;
            if (!base) {
                if (!sameexpr(P, c.index, e->right, 1)) continue;
                c.adds.push_back(e);
                c.offsets.push_back(0);
                c.uses += 1;
                return true;
            }
            if (!sametype(P, c.base->type, base->type)) continue;
            bool match = named ? isnamedaddr(c.base) && c.base->sym == base->sym
                               : !isnamedaddr(c.base) && sameexpr(P, c.base, base, 1);
            if (!match) continue;
            c.adds.push_back(e);
            c.offsets.push_back(offset);
            c.uses += 1;
            if (offset < c.repoffset) {
                c.rep = e;
                c.repoffset = offset;
            }
            return true;
        }
        Candidate c;
        c.base = base;
        c.index = e->right;
        c.core = ip.core;
        c.scale = ip.scale;
        c.adds.push_back(e);
        c.offsets.push_back(base ? offset : 0);
        c.rep = e;
        c.repoffset = base ? offset : 0;
        c.uses = 1;
        cands.push_back(c);
        return true;
    }

    // Every pointer addition, outermost first; a taken one is not entered.
    void scanexpr(ExprNode* e) {
        while (e && e->op != opc::Leaf) {
            if (e->op == opc::Sequence)
                for (StmtNode* s = e->stmts; s; s = s->next) scanstmt(s);
            if (offer(e)) return;
            scanexpr(e->left);
            scanexpr(e->middle);
            e = e->right;
        }
    }

    void scanstmt(StmtNode* st) {
        for (; st; st = elsepart(st)) {
            switch (st->kind) {
            case sk::Compound:
                for (StmtNode* s = st->body; s; s = s->next) scanstmt(s);
                return;
            case sk::Break:
            case sk::Continue: return;
            default: break;
            }
            scanexpr(st->expr);
            scanexpr(st->init);
            scanexpr(st->incr);
            scanstmt(st->body);
        }
    }
};

Symbol* newitemp(Parser& P, TypeNode* type) {
    FuncState& F = P.fn;
    Scopes& S = P.syms.scopes;
    for (Symbol* t : F.itemps)
        if (t->home == &S.ordinary && !(t->flags & sf::Assigned) && typesize(P, t->type) == typesize(P, type)) {
            t->flags |= sf::Assigned | sf::Referenced;
            return t;
        }
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, ".itmp_%u.", ++F.itempcount);
    Symbol* t = newsym(P, &S.ordinary, internname(P, buf, static_cast<size_t>(n)), sc::Auto, type);
    t->flags = sf::Assigned | sf::Declared | sf::Referenced;
    t->attributes = defaultspace(P, 0, sc::Auto, codeof(type));
    t->declstamp = P.syms.sequence;
    F.itemps.push_back(t);
    return t;
}

ExprNode* templeaf(Parser& P, Symbol* t, TypeNode* type) {
    ExprNode* e = newexpr(P, opc::Leaf);
    e->leafbits = leaf::Contents | leaf::Symbol;
    e->sym = t;
    e->type = type;
    return e;
}

uint16_t addweight(uint16_t w, uint32_t n) { return static_cast<uint16_t>(std::min<uint32_t>(w + n, 0xFFFF)); }

// The scaled index of a candidate whose base may change becomes a
// temporary of the index's type: set to the start value times the scale
// before the loop and stepped by the scale beside the variable. The one
// with the smallest step is noted for the loop's test.
void reduceindex(Parser& P, StmtNode* loop, ExprNode* set, Candidate& c, bool up, uint32_t cost, LoopNote& n) {
    TypeNode* type = c.index->type;
    Symbol* t = newitemp(P, type);
    uint32_t scale = static_cast<uint32_t>(c.scale);
    ExprNode* value = isintconst(set->right)
                          ? mkconst(P, narrowvalue(P, set->right->value * scale, type), type)
                          : mknode(P, 99, type, copyleaf(P, set->right), mkconst(P, scale, type));
    ExprNode* target = templeaf(P, t, type);
    target->leafbits |= leaf::InitTarget;
    appendcomma(P, &loop->init, mknode(P, tok::Assign, type, target, value));
    appendcomma(P, &loop->incr, mknode(P, up ? 81 : 82, type, templeaf(P, t, type), mkconst(P, scale, type)));
    for (ExprNode* add : c.adds) add->right = templeaf(P, t, type);
    t->weight = addweight(t->weight, cost * (c.uses + 1) + 1);
    Symbol* var = set->left->sym;
    uint32_t drop = cost * c.uses;
    var->weight = static_cast<uint16_t>(var->weight > drop ? var->weight - drop : 0);
    if (!n.indextemp || scale < n.indexstep) {
        n.indextemp = t;
        n.indextype = type;
        n.indexstep = scale;
    }
}

// The loop's test moves onto the noted index temporary: v op b becomes
// t op b × step. Only where every value of v that the test sees, times the
// step, stays in v's type: a constant start, a test that the steps move
// towards failing, and a bound (past it by one for <= and >=) whose
// product does not wrap.
bool rewritetest(Parser& P, LoopNote& n, ExprNode* set) {
    StmtNode* loop = n.loop;
    ExprNode* cond = loop->expr;
    if (loop->kind != sk::For || !n.indextemp || !set || !isintconst(set->right) || !cond) return false;
    if (!iscompare(cond->op) || !issymleaf(cond->left, n.var) || !isintconst(cond->right)) return false;
    if (cond->left->value != 0 || !sametype(P, cond->left->type, n.indextype) ||
        !sametype(P, cond->right->type, n.indextype))
        return false;
    TypeNode* vt = cond->left->type;
    int64_t s = asnumber(P, set->right->value, vt);
    int64_t b = asnumber(P, cond->right->value, vt);
    int64_t last = b;  // the value at which the test fails
    switch (cond->op) {
    case 75: if (!n.up) return false; break;                           // <
    case 78: if (!n.up) return false; last = b + 1; break;             // <=
    case 77: if (n.up) return false; break;                            // >
    case 76: if (n.up) return false; last = b - 1; break;              // >=
    case 80: if (n.up ? s > b : s < b) return false; break;            // !=
    default: return false;
    }
    int64_t k = n.indexstep;
    if (!fits(P, last, vt) || !fits(P, s * k, vt) || !fits(P, last * k, vt) || !fits(P, b * k, vt)) return false;
    cond->left = templeaf(P, n.indextemp, n.indextype);
    cond->right = mkconst(P, static_cast<uint32_t>(b * k), cond->right->type);
    n.indextemp->weight = addweight(n.indextemp->weight, n.cost);
    n.var->weight = static_cast<uint16_t>(n.var->weight > n.cost ? n.var->weight - n.cost : 0);
    return true;
}

}  // namespace

// ---- entry test ----

int entrytest(Parser& P, ExprNode* init, ExprNode* cond) {
    if (!cond) return 0;
    if (cond->nflags & kTrueOnEntry) return 2;
    if (!iscompare(cond->op) || !isintconst(cond->right) || !isnamedcontents(cond->left)) return 0;
    if (!ty::isinteger(tcode(cond->left))) return 0;
    ExprNode* a = findinduction(P, init, cond->left);
    if (!a || !isintconst(a->right)) return 0;
    ExprNode value;
    value.type = cond->left->type;
    value.value = narrowvalue(P, a->right->value, cond->left->type);
    return cmpconst(P, cond->op, &value, cond->right) ? 2 : 1;
}

// ---- while to for ----

void whiletofor(Parser& P, StmtNode* loop, StmtNode* previous) {
    // the assignment before the loop and the step keep their own lines
    if (keepvalues(P)) return;
    if (loop->kind != sk::While || !previous || previous->kind != sk::Expr || !previous->expr) return;
    ExprNode* set = previous->expr;
    // a jump to the loop must not run the assignment again
    if (set->op != tok::Assign || (loop->flags & sflag::Continued) || !loop->body || loop->label) return;
    if (previous->flags & sflag::Unreachable) return;
    StmtNode* last = loop->body;
    StmtNode* before = nullptr;
    if (last->kind == sk::Compound) {
        if (!last->body) return;
        StmtNode* s = last->body;
        for (; s->next; s = s->next) before = s;
        last = s;
    }
    if (last->kind != sk::Expr || last->label || (last->flags & sflag::Unreachable) || !last->expr) return;
    ExprNode* step = last->expr;
    if ((step->op != 81 && step->op != 82) || !sameexpr(P, step->left, set->left, 1)) return;
    loop->kind = sk::For;
    loop->init = set;
    loop->incr = step;
    previous->expr = nullptr;
    if (last == loop->body)
        last->expr = nullptr;
    else if (before)
        before->next = nullptr;
    else
        loop->body->body = nullptr;
    loop->partline2 = last->firstline;
    loop->partcol2 = last->firstcol;
    loop->partline1 = loop->firstline;
    loop->partcol1 = loop->firstcol;
    loop->firstline = previous->firstline;
    loop->firstcol = previous->firstcol;
}

// ---- invariant hoisting ----

StmtNode* hoistinvariants(Parser& P, StmtNode* loop, uint32_t start, int calls) {
    // a moved assignment would give its variable the value before its line
    if (keepvalues(P)) return nullptr;
    bool isdo = loop->kind == sk::Do;
    if (!isdo && loop->kind != sk::For) return nullptr;
    if (!loop->body || (loop->flags & sflag::HasLabel)) return nullptr;
    if (isdo && isintconst(loop->expr) && loop->expr->value == 0) return nullptr;
    if (!isdo && (!loop->expr || !loop->init || entrytest(P, loop->init, loop->expr) != 2)) return nullptr;
    Facts f = loopfacts(loop);
    if (calls) f.calls = true;
    if (f.labels) return nullptr;
    bool compound = loop->body->kind == sk::Compound;
    StmtNode* first = compound ? loop->body->body : loop->body;
    std::vector<Symbol*> moved;
    StmtNode* stop = first;
    StmtNode* lastmoved = nullptr;
    for (StmtNode* s = first; s; s = compound ? s->next : nullptr) {
        ExprNode* e = s->expr;
        if (s->kind != sk::Expr || s->label || !e || e->op != tok::Assign || !isnamedcontents(e->left)) break;
        if (e->left->nflags & nf::UnionRead) break;
        Symbol* v = e->left->sym;
        uint16_t c = tcode(e->left);
        if (!plainlocal(v) || v->declstamp >= start || !(ty::isinteger(c) || ty::isfloating(c) || c == ty::Pointer))
            break;
        if (assigncount(f, v) != 1 || std::count(moved.begin(), moved.end(), v)) break;
        if (!isdo && refsexpr(loop->expr, v)) break;
        if (!invariant(e->right, f, moved)) break;
        moved.push_back(v);
        lastmoved = s;
        stop = s->next;
        if (!compound) stop = nullptr;
    }
    if (!lastmoved) return nullptr;
    if (!isdo) {
        for (StmtNode* s = first; s != stop; s = s->next) {
            appendcomma(P, &loop->init, s->expr);
            if (!compound) s->expr = nullptr;
        }
        if (compound) loop->body->body = stop;
        return nullptr;
    }
    // do: { moved statements; do rest while (test); }
    StmtNode* inner = newstmt(P, sk::Do);
    StmtNode* link = inner->link;
    *inner = *loop;  // kind, test, positions, file
    inner->link = link;
    inner->next = nullptr;
    inner->label = 0;
    inner->flags = static_cast<uint16_t>(loop->flags & ~(sflag::HasCase | sflag::HasLabel));
    if (compound) {
        inner->body = loop->body;
        loop->body->body = stop;
        lastmoved->next = inner;
    } else {
        StmtNode* empty = newstmt(P, sk::Expr);
        empty->firstline = first->firstline;
        empty->firstcol = first->firstcol;
        empty->file = first->file;
        inner->body = empty;
        first->next = inner;
    }
    loop->kind = sk::Compound;
    loop->body = first;
    loop->expr = nullptr;
    loop->locals = nullptr;
    loop->aux = nullptr;
    loop->flags = static_cast<uint16_t>(loop->flags & (sflag::HasCase | sflag::NoComplete | sflag::Unreachable));
    return inner;
}

// ---- counted loops ----

void makecountedloop(Parser& P, StmtNode* loop, uint16_t rank, uint32_t operations, uint32_t start) {
    (void)start;
    if (loop->kind != sk::For || (loop->flags & sflag::VarSet) || !loop->incr) return;
    ExprNode* step = loop->incr;
    ExprNode* cond = loop->expr;
    if (step->op != 81 && step->op != 82) return;
    ExprNode* varleaf = step->left;
    if (!isnamedcontents(varleaf) || !cond || !iscompare(cond->op) || !sameexpr(P, cond->left, varleaf, 1)) return;
    Symbol* var = varleaf->sym;
    TypeNode* vt = varleaf->type;
    if (!plainlocal(var) || !ty::isinteger(tcode(varleaf)) || !isfree(P, cond)) return;
    ExprNode* set = nullptr;
    if (loop->init) {
        set = findinduction(P, loop->init, varleaf);
        if (!set) return;
    }
    Facts f = loopfacts(loop);
    if (f.calls || assigncount(f, var) != 1) return;  // the step is its only assignment
    bool up = step->op == 81;
    uint32_t size = typesize(P, vt);
    ExprNode* bound = cond->right;
    if (!ty::isinteger(tcode(bound))) return;
    // the test compares in the type both operands convert to: an unsigned
    // variable against a signed bound compares unsigned, and the count
    // takes that type, as the constants below take its values
    TypeNode* ct = commontype(P, vt, bound->type);
    ExprNode* count = nullptr;
    bool known = false;
    int64_t s = 0, c = 0;
    if (!set || !isintconst(set->right)) {
        // counting down to zero from any start
        if (rank > 1 || up || cond->op != 80 || !isintconst(bound) || bound->value != 0) return;
        // a negative start runs until a break, a goto or a return ends the loop
        if (signedtype(vt)) return;
        count = copyleaf(P, varleaf);
    } else if (!isintconst(bound)) {
        // from 0 up to an invariant bound
        s = asnumber(P, set->right->value, vt);
        if (rank > 1 || s != 0 || !up || cond->op != 75 || size != 4 || !invariant(bound, f, {})) return;
        // a count of none or less (signed) skips the loop: the generator's entry test
        count = convertexpr(P, copytree(P, bound), ct);
    } else {
        // the start as the test sees it, which must be the variable's own
        // value (a negative start against an unsigned bound is huge)
        s = asnumber(P, static_cast<uint32_t>(asnumber(P, set->right->value, vt)), ct);
        if (s != asnumber(P, set->right->value, vt)) return;
        int64_t b = asnumber(P, static_cast<uint32_t>(asnumber(P, bound->value, bound->type)), ct);
        uint8_t op = cond->op;
        int64_t fin = b;
        if (up) {
            if (op == 75 || op == 80) c = b - s;
            else if (op == 78 || (op == 79 && b == s)) c = b - s + 1, fin = b + 1;
            else return;
        } else {
            if (op == 77 || op == 80) c = s - b;
            else if (op == 76 || (op == 79 && b == s)) c = s - b + 1, fin = b - 1;
            else return;
        }
        // a count of none or less leaves the loop to the entry test
        if (c <= 0 || c > 0x7FFFFFFF || !fits(P, s, vt) || !fits(P, fin, vt)) return;
        uint64_t limit = P.pp.unroll > 0 ? static_cast<uint64_t>(P.pp.unroll) : 0;
        // unrolled copies read constants in place of the variable, which
        // then keeps no value of its own while the loop runs
        known = !keepvalues(P) && operations != 0 && !(loop->flags & (sflag::Breaks | sflag::Continued | sflag::HasGoto)) &&
                (static_cast<uint64_t>(c) * operations <= limit || c == 1) && c <= kMaxUnrolled && !bodylabels(loop) &&
                !f.sequences;
        if (!known && rank > 1) return;
        count = mkconst(P, static_cast<uint32_t>(c), P.types.sint);
    }
    loop->kind = sk::CountedLoop;
    loop->expr = count;
    LoopNote& n = note(P, loop, var);
    if (known) {
        loop->flags |= sflag::KnownTrips;
        // the copies count for the loops around this one
        uint64_t grown = P.ex.operators + static_cast<uint64_t>(c - 1) * operations;
        P.ex.operators = static_cast<uint32_t>(std::min<uint64_t>(grown, 0xFFFFFFFFu));
        n.unrolled = true;
        n.start = static_cast<uint32_t>(s);
        n.up = up;
    }
}

namespace {

// A copy of an index with the loop variable's start value in place of
// the variable (the value a temporary starts from before the loop).
ExprNode* startvalue(Parser& P, ExprNode* e, const Symbol* var, const ExprNode* start) {
    if (!e) return e;
    if (e->op == opc::Leaf) {
        if (!issymleaf(e, var) || !(e->leafbits & leaf::Contents)) return e;
        ExprNode* v = isintconst(start) ? mkconst(P, narrowvalue(P, start->value, e->type), e->type) : copyleaf(P, start);
        v->type = e->type;
        return v;
    }
    e->left = startvalue(P, e->left, var, start);
    e->middle = startvalue(P, e->middle, var, start);
    e->right = startvalue(P, e->right, var, start);
    // a start of 0 adds nothing
    if (e->op == tok::Plus && ty::isinteger(tcode(e)) && e->left && e->right) {
        ExprNode* other = isintconst(e->left) && e->left->value == 0 ? e->right
                          : isintconst(e->right) && e->right->value == 0 ? e->left : nullptr;
        if (other && sametype(P, other->type, e->type) && !isretyped(other)) return other;
    }
    return e;
}

// The weights of the names in an index other than the loop variable lose
// `amount` (a negative amount adds), keeping them referenced.
void adjustothers(Parser& P, const ExprNode* e, const Symbol* var, int32_t amount) {
    for (; e; e = e->right) {
        if (e->op == opc::Leaf) {
            if (!(e->leafbits & leaf::Symbol) || !e->sym || e->sym == var || !(e->leafbits & leaf::Contents)) return;
            int32_t w = static_cast<int32_t>(e->sym->weight) - amount;
            e->sym->weight = static_cast<uint16_t>(std::clamp<int32_t>(w, 1, 0xFFFF));
            noteweight(P, e->sym);
            return;
        }
        if (e->op == opc::Sequence) return;
        adjustothers(P, e->left, var, amount);
        adjustothers(P, e->middle, var, amount);
    }
}

bool isissym(const ExprNode* e, const Symbol* s) { return issymleaf(e, s) && (e->leafbits & leaf::Contents); }

}  // namespace

// ---- strength reduction ----

StmtNode* reducestrength(Parser& P, StmtNode* loop, Symbol* var, uint32_t start) {
    (void)start;
    if ((loop->kind != sk::For && loop->kind != sk::CountedLoop) || (loop->flags & sflag::KnownTrips)) return loop;
    ExprNode* step = loop->incr;
    if (!step || (step->op != 81 && step->op != 82) || !loop->body || !isnamedcontents(step->left)) return loop;
    if (step->left->sym != var || !plainlocal(var) || typesize(P, step->left->type) != 4) return loop;
    if (!isintconst(step->right) || step->right->value != 1 || (loop->flags & sflag::HasLabel)) return loop;
    ExprNode* set = loop->init ? findinduction(P, loop->init, step->left) : nullptr;
    if (!set || !isleaf(set->right)) return loop;
    if (isnamedcontents(set->right)) {
        // the temporaries start from that variable's value: one the initialization changes is no start
        Facts fi;
        factsexpr(loop->init, fi);
        if (assigncount(fi, set->right->sym)) return loop;
    }
    Facts f = loopfacts(loop);
    if (assigncount(f, var) != 1 || f.labels) return loop;
    Reducer r{P, loop, step->left, f, {}};
    r.scanstmt(loop->body);
    if (r.cands.empty()) return loop;
    std::stable_sort(r.cands.begin(), r.cands.end(),
                     [](const Candidate& a, const Candidate& b) { return a.uses > b.uses; });
    uint32_t bodyrefs = refsstmt(loop->body, var);
    uint32_t covered = 0;
    for (int k = 0; k < kMaxCandidates && k < static_cast<int>(r.cands.size()); ++k) covered += r.cands[k].uses;
    uint32_t cost = 2u * static_cast<uint32_t>(P.ex.loopdepth) + 1;
    bool up = step->op == 81;
    bool any = false;
    LoopNote n;
    for (int k = 0; k < kMaxCandidates && k < static_cast<int>(r.cands.size()); ++k) {
        Candidate& c = r.cands[k];
        // a plain byte index costs no more than its temporary, unless the
        // variable would then be left to its own header
        if (c.scale == 1 && isissym(c.core, var) && c.uses < 3 && covered < bodyrefs) continue;
        if (!c.base) {
            reduceindex(P, loop, set, c, up, cost, n);
            continue;
        }
        // the temporary holds a whole address, whatever the space of the sum
        TypeNode* type = pointerto(P, basetype(c.rep->type)->subtype, 0);
        Symbol* t = newitemp(P, type);
        // t = the representative address with the variable's start value
        ExprNode* value = nullptr;
        if (isintconst(set->right) && isissym(c.core, var)) {
            // start at the start value's element: the base moved by start × scale bytes
            int32_t baseoffset = isnamedaddr(c.base) ? static_cast<int32_t>(c.base->value) : 0;
            uint32_t offset = set->right->value * static_cast<uint32_t>(c.scale) +
                              static_cast<uint32_t>(c.repoffset - baseoffset);
            if (isnamedaddr(c.rep->left)) {
                value = copyleaf(P, c.rep->left);
                value->value = static_cast<uint32_t>(baseoffset) + offset;
                value->type = type;
            } else {
                value = mknode(P, tok::Plus, type, copytree(P, c.rep->left), mkconst(P, offset, P.types.sint));
            }
        } else {
            ExprNode* index = startvalue(P, copytree(P, c.rep->right), var, set->right);
            value = mknode(P, tok::Plus, type, copytree(P, c.rep->left), index);
        }
        // the names in the address are read once, before the loop
        adjustothers(P, value, var, -static_cast<int32_t>(cost > 2 ? cost - 2 : 0));
        ExprNode* target = templeaf(P, t, type);
        target->leafbits |= leaf::InitTarget;
        appendcomma(P, &loop->init, mknode(P, tok::Assign, type, target, value));
        appendcomma(P, &loop->incr,
                    mknode(P, up ? 81 : 82, type, templeaf(P, t, type),
                           mkconst(P, static_cast<uint32_t>(c.scale), P.types.sint)));
        for (size_t k2 = 0; k2 < c.adds.size(); ++k2) {
            ExprNode* add = c.adds[k2];
            int32_t diff = c.offsets[k2] - c.repoffset;
            adjustothers(P, add, var, static_cast<int32_t>(cost));
            ExprNode* use = templeaf(P, t, type);
            if (diff) use = mknode(P, tok::Plus, type, use, mkconst(P, static_cast<uint32_t>(diff), P.types.sint));
            setnode(add, use);
        }
        t->weight = addweight(t->weight, cost * (c.uses + 1) + 1);
        uint32_t drop = cost * c.uses;
        var->weight = static_cast<uint16_t>(var->weight > drop ? var->weight - drop : 0);
        any = true;
    }
    if (any || n.indextemp) {
        LoopNote& kept = note(P, loop, var);
        kept.indextemp = n.indextemp;
        kept.indextype = n.indextype;
        kept.indexstep = n.indexstep;
        kept.cost = cost;
        kept.up = up;
    }
    return loop;
}

void freeitemps(Parser& P) {
    for (Symbol* t : P.fn.itemps) t->flags &= ~sf::Assigned;
}

bool assignsin(const StmtNode* body, const Symbol* var) {
    Facts f;
    factsstmt(body, f);
    return assigncount(f, var) != 0;
}

const LoopNote* loopnote(Parser& P, const StmtNode* loop) {
    for (const LoopNote& n : P.fn.loopnotes)
        if (n.loop == loop) return &n;
    return nullptr;
}

// The statements of the lists that hold statements, from a list's first
// one down through compound statements and the compound bodies of
// statements (not through jumps).
void liststatements(const StmtNode* first, std::unordered_set<const StmtNode*>& out) {
    for (const StmtNode* st = first; st; st = st->next) {
        out.insert(st);
        if (st->kind == sk::Break || st->kind == sk::Continue || st->kind == sk::Goto) continue;
        if (st->kind == sk::Compound) {
            liststatements(st->body, out);
            continue;
        }
        for (const StmtNode* inner : {st->body, st->kind == sk::If ? st->aux : nullptr})
            if (inner && inner->kind == sk::Compound) liststatements(inner->body, out);
    }
}

// The value a counted loop leaves in its variable, when the loop can tell:
// a constant start and count, or a start of 0 counted up to a bound that
// the loop does not change (the count is then that final value).
ExprNode* finalvalue(Parser& P, const StmtNode* loop, const ExprNode* set, bool up) {
    if (loop->kind != sk::CountedLoop || !set || !isintconst(set->right) || !loop->expr) return nullptr;
    TypeNode* vt = set->left->type;
    if (isintconst(loop->expr)) {
        uint32_t v = up ? set->right->value + loop->expr->value : set->right->value - loop->expr->value;
        return mkconst(P, narrowvalue(P, v, vt), vt);
    }
    if (!up || set->right->value != 0 || !isfree(P, loop->expr)) return nullptr;
    ExprNode* count = copytree(P, loop->expr);
    if (signedtype(loop->expr->type)) {
        // a count of none or less leaves the start value
        ExprNode* positive = mknode(P, 77, P.types.sint, copytree(P, loop->expr), mkconst(P, 0, loop->expr->type));
        ExprNode* c = mknode(P, opc::Cond, loop->expr->type, positive, mkconst(P, 0, loop->expr->type));
        c->middle = count;
        count = c;
    }
    return convertexpr(P, count, vt);
}

// A variable that only its loop's initialization and step still name
// loses both: nothing can read the values they give it. One that a counted
// loop steps without reading, but that is named after the loop, loses them
// too and takes its final value behind the loop, where the liveness drops
// that store when nothing reads it.
void finishloops(Parser& P, StmtNode* body) {
    // a debugger shows the variable in the loop and after it
    if (keepvalues(P)) return;
    if (P.fn.loopnotes.empty()) return;
    // one walk of the body; each loop then costs its own size
    AllRefs all;
    walkstmt(body, false, all);
    std::unordered_set<const StmtNode*> listed;
    bool haslisted = false;
    for (LoopNote& n : P.fn.loopnotes) {
        if (platform::interrupted()) stopinterrupted(P);
        StmtNode* loop = n.loop;
        if (n.unrolled || !n.var || (n.var->sclass != sc::Auto && n.var->sclass != sc::Register)) continue;
        if (!plainlocal(n.var) || !loop->incr) continue;
        std::vector<ExprNode*> steps;
        commaelements(loop->incr, steps);
        ExprNode* step = nullptr;
        for (ExprNode* e : steps)
            if ((e->op == 81 || e->op == 82) && isnamedcontents(e->left) && e->left->sym == n.var) step = e;
        if (!step) continue;
        ExprNode* set = loop->init ? findinduction(P, loop->init, step->left) : nullptr;
        uint32_t counted = loop->kind == sk::CountedLoop ? refsexpr(loop->expr, n.var) : 0;
        uint32_t own = 1 + (set ? 1 : 0) + counted;
        uint32_t refs = all.count(n.var);
        // the test alone still reads the variable: it may move onto a temporary
        if (refs == own + 1 && loop->kind == sk::For && refsexpr(loop->expr, n.var) == 1) {
            all.expr(loop->expr, loop, -1);
            bool moved = rewritetest(P, n, set);
            all.expr(loop->expr, loop, +1);
            if (moved) refs = own;
        }
        if (refs != own) {
            bool plain = !(loop->flags & (sflag::Breaks | sflag::HasGoto | sflag::HasLabel)) && !bodylabels(loop);
            if (counted || !plain || refsstmt(loop, n.var) != own) continue;
            ExprNode* value = finalvalue(P, loop, set, step->op == 81);
            if (value && !haslisted) {
                liststatements(body, listed);
                haslisted = true;
            }
            if (!value || !listed.count(loop)) continue;
            StmtNode* after = newstmt(P, sk::Expr);
            after->firstline = loop->firstline;
            after->firstcol = loop->firstcol;
            after->lastline = loop->lastline;
            after->lastcol = loop->lastcol;
            after->file = loop->file;
            ExprNode* target = copyleaf(P, set->left);
            target->leafbits |= leaf::InitTarget;
            after->expr = mknode(P, tok::Assign, target->type, target, value);
            after->next = loop->next;
            loop->next = after;
            all.follows(after, loop);
            all.expr(step, loop, -1);
            unlinkcomma(&loop->incr, step);
            all.expr(set, loop, -1);
            unlinkcomma(&loop->init, set);
            continue;
        }
        all.expr(step, loop, -1);
        unlinkcomma(&loop->incr, step);
        if (set && !counted) {
            all.expr(set, loop, -1);
            unlinkcomma(&loop->init, set);
        }
        if (!counted) {
            n.var->weight = 0;
            n.var->flags &= ~sf::Referenced;
        }
    }
}

}  // namespace cpppc
