// Address registers: a block that uses an object often keeps the object's
// address in one of the non-volatile registers r31 to r24. Lowering makes a
// hidden local "reg" for each chosen object, linked to it through both
// blocklinks; when the local gets a register, a load of the address opens
// the block and the expression folder turns every reference to the object
// into an access through the register. Only functions that make a call
// outside tail position use them (a leaf function has the scratch
// registers for the address).
//
// The load sits at the block's front; a jump from outside the block to a
// statement inside it (a case label of a switch outside it, or a goto label
// that a goto outside it names) passes the front, so the load is written
// again right after that statement's label. The link ends with the block:
// a reference after it uses the object directly.
#include <unordered_set>
#include <vector>

#include "parser/exprtree.h"
#include "parser/parser.h"

namespace cpppc {

namespace {

constexpr uint16_t kMinWeight = 6;
constexpr int kMaxRegisters = 18;
constexpr uint32_t kFirstEight = 0xFF;  // r31 down to r24

constexpr uint8_t kCallFlagTail = 0x40;  // call node: in tail position

// Whether a statement's body field holds statements it contains (a break
// or continue points at its target there).
bool ownsbody(const StmtNode* st) { return st->kind != sk::Break && st->kind != sk::Continue && st->kind != sk::Goto; }

// Calls outside tail position in a tree (statement expressions included).
bool nontailcall(const Parser& P, const StmtNode* st);

// A work list rather than recursion: a long chain `a + b + ...` costs no stack.
bool nontailcall(const Parser& P, const ExprNode* root) {
    std::vector<const ExprNode*> work{root};
    while (!work.empty()) {
        const ExprNode* e = work.back();
        work.pop_back();
        if (!e) continue;
        if (e->op == opc::Call && (!P.fn.tailok || !(e->nflags & kCallFlagTail))) return true;
        if (e->stmts && nontailcall(P, e->stmts)) return true;
        work.push_back(e->left);
        work.push_back(e->middle);
        work.push_back(e->right);
    }
    return false;
}

bool nontailcall(const Parser& P, const StmtNode* st) {
    for (; st; st = st->next) {
        for (const StmtNode* arm = st; arm; arm = elsepart(arm)) {
            if (arm->kind == sk::AsmLine) continue;
            if (nontailcall(P, arm->expr) || nontailcall(P, arm->init) || nontailcall(P, arm->incr)) return true;
            if (ownsbody(arm) && nontailcall(P, arm->body)) return true;
        }
    }
    return false;
}

// The statements of a tree, those inside statement expressions too.
template <typename Visit>
void walkstmts(StmtNode* st, int switches, const Visit& visit);

template <typename Visit>
void walkexpr(ExprNode* e, int switches, const Visit& visit) {
    std::vector<ExprNode*> work{e};
    while (!work.empty()) {
        ExprNode* n = work.back();
        work.pop_back();
        if (!n) continue;
        if (n->op == opc::Sequence) walkstmts(n->stmts, switches, visit);
        work.push_back(n->left);
        work.push_back(n->middle);
        work.push_back(n->right);
    }
}

// visit(statement, switches): switches counts the switches entered on the
// way down.
template <typename Visit>
void walkstmts(StmtNode* st, int switches, const Visit& visit) {
    for (; st; st = st->next) {
        for (StmtNode* arm = st; arm; arm = elsepart(arm)) {
            visit(arm, switches);
            walkexpr(arm->expr, switches, visit);
            walkexpr(arm->init, switches, visit);
            walkexpr(arm->incr, switches, visit);
            int inner = switches + (arm->kind == sk::Switch ? 1 : 0);
            if (ownsbody(arm) && arm->body) walkstmts(arm->body, inner, visit);
        }
    }
}

// The statements of the block that a jump from outside it can reach: those
// with a case or default label of a switch outside the block, and those
// with a goto label that a goto outside the block names.
std::vector<StmtNode*> entriesof(const Parser& P, StmtNode* block) {
    std::vector<StmtNode*> entries;
    std::unordered_set<const StmtNode*> inside, labelled;
    walkstmts(block->body, 0, [&](StmtNode* st, int switches) {
        inside.insert(st);
        if ((st->flags & sflag::HasCase) && switches == 0)
            entries.push_back(st);
        else if (st->flags & sflag::HasLabel)
            labelled.insert(st);
    });
    if (labelled.empty()) return entries;
    std::unordered_set<const StmtNode*> targets;
    walkstmts(P.fn.compounds, 0, [&](StmtNode* st, int) {
        if (st->kind == sk::Goto && !inside.count(st) && st->gotolabel && st->gotolabel->stmt)
            targets.insert(st->gotolabel->stmt);
    });
    walkstmts(block->body, 0, [&](StmtNode* st, int) {
        if (labelled.count(st) && targets.count(st)) entries.push_back(st);
    });
    return entries;
}

// Element types an address register may point into.
bool plainelement(TypeNode* t) {
    uint16_t c = codeof(t);
    return c != ty::Array && c != ty::Struct && c != ty::Union && c != ty::Double;
}

bool isasmname(const Symbol* s) {
    return s->name && namelength(s->name) == 4 && std::string_view(nametext(s->name), 4) == "_asm";
}

// What no address register is made for, wherever the object is declared.
bool excluded(const Parser& P, const Symbol* s) {
    if (!s->name || (s->flags & (sf::Implicit | sf::AddrRegister)) || isfunction(s->type) || isasmname(s)) return true;
    uint16_t spr = P.spaces.sprbit;
    if (spr && (s->attributes & spr)) return true;
    // accesses to a volatile object stay as written
    return (s->attributes & attr::Volatile) != 0;
}

bool fileobject(const Parser& P, const Symbol* s) {
    if (excluded(P, s) || s->sclass == sc::Typedef || s->sclass == sc::EnumConst || s->sclass == sc::Placed) return false;
    if (s->attributes & attr::Inline) return false;
    uint16_t c = codeof(s->type);
    if (c == ty::Struct || c == ty::Union) return false;
    return c != ty::Array || plainelement(basetype(s->type)->subtype);
}

bool blockobject(const Parser& P, const Symbol* s) {
    if (excluded(P, s)) return false;
    uint16_t c = codeof(s->type);
    if (c == ty::Struct || c == ty::Union) return false;
    if (s->sclass == sc::Extern || s->sclass == sc::Static)
        return c != ty::Array || plainelement(basetype(s->type)->subtype);
    return s->sclass == sc::Auto && c == ty::Array && plainelement(basetype(s->type)->subtype);
}

}  // namespace

void addrsetup(Parser& P, StmtNode* body) {
    FuncState& F = P.fn;
    F.addrobjects.clear();
    F.entriesof = nullptr;
    F.addrregs = !(P.opt.a & 4) && body && nontailcall(P, body);
    if (!F.addrregs) return;
    // only a symbol whose weight was raised in this function can be heavy enough
    for (Symbol* s : weightedsyms(P))
        if ((s->flags & sf::FileLevel) && s->weight >= kMinWeight && fileobject(P, s)) F.addrobjects.push_back(s);
}

void addrcandidates(Parser& P, StmtNode* block, std::vector<Symbol*>& list) {
    FuncState& F = P.fn;
    if (!F.addrregs) return;
    for (int made = 0; made < kMaxRegisters; ++made) {
        Symbol* best = nullptr;
        for (Symbol* s : list)
            if (s->sclass != sc::AddrReg && (!best || s->weight > best->weight) && blockobject(P, s)) best = s;
        for (Symbol* s : F.addrobjects)
            if (!best || s->weight > best->weight) best = s;
        if (!best || best->weight < kMinWeight || best->blocklink) return;

        TypeNode* type = pointerto(P, best->type, best->attributes);
        if (codeof(best->type) == ty::Array) type = pointerto(P, basetype(best->type)->subtype, best->attributes);
        Symbol* reg = newsym(P, nullptr, nullptr, sc::AddrReg, type);
        reg->name = internname(P, "reg", 3);
        reg->flags = sf::Referenced | sf::Declared | sf::AddrRegister;
        reg->weight = best->weight;
        reg->blocklink = best;
        best->blocklink = reg;
        noteweight(P, best);
        best->weight = 0;
        reg->next = block->locals;  // released with the block's symbols
        block->locals = reg;
        size_t at = 0;
        while (at < list.size()) {
            const Symbol* s = list[at];
            bool regfirst = s->sclass == sc::Register && !(P.opt.a & 1);
            if (!regfirst && !(s->weight == 0 && s->blocklink) && s->weight < reg->weight) break;
            ++at;
        }
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), reg);
    }
}

int addrregok(Parser& P) { return (P.fn.freeint & kFirstEight) != 0; }

void addrload(Parser& P, StmtNode* block, Symbol* reg) {
    Symbol* object = reg->blocklink;
    ExprNode* target = newexpr(P, opc::Leaf);
    target->leafbits = leaf::Contents | leaf::Symbol;
    target->sym = reg;
    target->type = reg->type;
    ExprNode* address = newexpr(P, opc::Leaf);
    address->leafbits = leaf::Symbol;
    address->sym = object;
    address->type = reg->type;
    StmtNode* st = newstmt(P, sk::RegLoad);
    st->firstline = block->firstline;
    st->firstcol = block->firstcol;
    st->file = block->file;
    st->expr = mknode(P, 95, reg->type, target, address);
    // after the loads of the parameters, which the address must not disturb
    StmtNode** at = &block->body;
    while (*at && (*at)->kind == sk::RegLoad && (*at)->expr && (*at)->expr->op == opc::Leaf) at = &(*at)->next;
    st->next = *at;
    *at = st;
    // and again where a jump from outside enters the block
    FuncState& F = P.fn;
    if (block == F.compounds) return;
    if (F.entriesof != block) {
        F.entries = entriesof(P, block);
        F.entriesof = block;
    }
    for (StmtNode* entry : F.entries) {
        StmtNode* again = newstmt(P, sk::RegLoad);
        again->firstline = entry->firstline;
        again->firstcol = entry->firstcol;
        again->file = entry->file;
        again->expr = st->expr;
        again->next = entry->reloads;
        entry->reloads = again;
    }
}

void addrblockend(Parser& P, StmtNode* block) {
    (void)P;
    for (Symbol* s = block->locals; s; s = s->next)
        if ((s->flags & sf::AddrRegister) && s->blocklink && s->blocklink->blocklink == s) s->blocklink->blocklink = nullptr;
}

}  // namespace cpppc
