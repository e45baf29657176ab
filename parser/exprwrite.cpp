// Expression trees of the intermediate file: a parser tree written in
// prefix order, each node its file operator code and type descriptor, each
// leaf its name block, value, storage and contents flag. The `discard` flag
// travels down with the tree: a value nobody needs lets a comparison or a
// side-effect-free && or || be written as a comma of its operands.
#include <cstring>

#include "parser/exprtree.h"
#include "parser/irwrite.h"
#include "parser/tokencodes.h"

namespace cpppc {

namespace {


// Tested in a call node's nflags by putcall, which turns it into the const bit of the call's type
// word.
constexpr uint8_t kTailCall = 0x40;  // call node: in tail position

// One row maps a parser operator code to the intermediate file's code; fileop searches the rows in
// order.
struct OpRow {
    uint8_t internal;
    uint8_t file;
};
// The parser's operator codes and the file's.
constexpr OpRow kOpRows[] = {
    {97, ir::O_ADD},     {98, ir::O_SUB},     {34, ir::O_NEG},     {99, ir::O_MUL},    {35, ir::O_IND},
    {68, ir::O_DIV},     {69, ir::O_MOD},     {70, ir::O_SHL},     {71, ir::O_SHR},    {104, ir::O_AND},
    {40, ir::O_ADDR},    {73, ir::O_XOR},     {74, ir::O_OR},      {75, ir::O_LT},     {76, ir::O_GE},
    {77, ir::O_GT},      {78, ir::O_LE},      {79, ir::O_EQ},      {80, ir::O_NE},     {81, ir::O_ADDASG},
    {82, ir::O_SUBASG},  {83, ir::O_MULASG},  {84, ir::O_DIVASG},  {85, ir::O_MODASG}, {86, ir::O_SHLASG},
    {87, ir::O_SHRASG},  {88, ir::O_ANDASG},  {89, ir::O_XORASG},  {90, ir::O_ORASG},  {91, ir::O_ANDAND},
    {92, ir::O_OROR},    {61, ir::O_NOT},     {62, ir::O_COMPL},   {95, ir::O_ASSIGN}, {1, ir::O_COMMA},
    {9, ir::O_COND},     {14, ir::O_POSTINC}, {15, ir::O_POSTDEC}, {26, ir::O_CAST},
};

// Linear scan over kOpRows. It returns -1 for any code with no row, and putexpr reports that as a
// panic. Leaves, calls and void casts are dealt with before this lookup is reached.
int fileop(uint8_t internal) {
    for (const OpRow& r : kOpRows)
        if (r.internal == internal) return r.file;
    return -1;
}

// Writes a constant leaf: its type with attribute word 0, an empty name block, the value, static
// storage and the contents flag. The caller must already have written the O_LEAF byte.
void putconstleaf(Parser& P, const ExprNode* e) {
    puttype(P, e->type, 0);
    if (ir::Output* o = irsink(P)) {
        o->name(ir::NameBlock{});
        o->u32(e->value);
        o->u8(ir::S_STATIC);
        o->u8(e->leafbits & leaf::Contents ? 1 : 0);
    }
}

// Three cases, tried in order: a symbol, a literal, and otherwise a plain constant.
void putleaf(Parser& P, ExprNode* e) {
    if (ir::Output* o = irsink(P)) o->u8(ir::O_LEAF);
    if ((e->leafbits & leaf::Symbol) && e->sym) {
        Symbol* s = e->sym;
        // A symbol replaced by a known value is written as that value's constant leaf; the symbol
        // is not named at all.
        if ((s->flags & sf::Replaced) && s->valueexpr) {
            putconstleaf(P, s->valueexpr);
            return;
        }
        // A register variable's attributes hold its register number, so they stay out of the type
        // word, and its contents flag is always 0.
        bool reg = isregvar(s);
        puttype(P, e->type, reg ? 0 : s->attributes);
        uint32_t value = e->value;
        // Named classes keep e->value as an offset from the name. The others get an empty name and
        // add the symbol's own value: s->value 8 with e->value 2 writes 10.
        if (isnamedclass(s->sclass)) {
            putname(P, s);
        } else {
            if (ir::Output* o = irsink(P)) o->name(ir::NameBlock{});
            value += s->value;
        }
        // Storage for a register variable is its register number plus 4 (register 3 gives 7). Auto
        // and register locals without a number are local, parameters are param, and everything
        // else is static.
        uint8_t storage = ir::S_STATIC;
        if (reg)
            storage = static_cast<uint8_t>(regstorage(s->attributes));
        else if (s->sclass == sc::Auto || s->sclass == sc::Register)
            storage = ir::S_LOCAL;
        else if (s->sclass == sc::Param || s->sclass == sc::RegParam)
            storage = ir::S_PARAM;
        if (ir::Output* o = irsink(P)) {
            o->u32(value);
            o->u8(storage);
            o->u8((e->leafbits & leaf::Contents) && !reg ? 1 : 0);
        }
        return;
    }
    if ((e->leafbits & leaf::Literal) && e->lit) {
        uint16_t code = tcode(e);
        // A literal goes in const space unless the sa option is set.
        uint16_t word = defaultspace(P, P.opt.sa ? 0 : attr::Const, sc::None, code);
        if (ty::isfloating(code)) {
            // For a floating literal, the label is shifted by the type and the literal's first
            // flag byte is marked. The leaf is always written with offset 0 and contents flag 1.
            uint32_t n = literallabel(P, e->lit, true);
            if (code == ty::Float) {
                n += 4;
                e->lit->flags[0] |= 4;
            } else if (code == ty::Double) {
                n += 6;
                e->lit->flags[0] |= 8;
            }
            puttype(P, e->type, word);
            if (ir::Output* o = irsink(P)) {
                o->name(ir::NameBlock::label(static_cast<uint16_t>(n)));
                o->u32(0);
                o->u8(ir::S_STATIC);
                o->u8(1);
            }
        } else {
            // Other literals keep e->value as the offset into the literal, and their contents flag
            // as the leaf has it.
            uint32_t n = literallabel(P, e->lit, false);
            puttype(P, e->type, word);
            if (ir::Output* o = irsink(P)) {
                o->name(ir::NameBlock::label(static_cast<uint16_t>(n)));
                o->u32(e->value);
                o->u8(ir::S_STATIC);
                o->u8(e->leafbits & leaf::Contents ? 1 : 0);
            }
        }
        return;
    }
    putconstleaf(P, e);
}

// The arguments of a call: a 165 link for each but the last.
void putargs(Parser& P, ExprNode* a) {
    // Each ArgCell holds one argument on its left and the rest of the chain on its right. Every
    // argument is written with discard 0.
    while (a && a->op == opc::ArgCell) {
        if (ir::Output* o = irsink(P)) o->u8(ir::O_ARG);
        puttype(P, P.types.sint, 0);
        putexpr(P, a->left, 0);
        a = a->right;
    }
    if (a) putexpr(P, a, 0);
}

// putasmcall may write the call itself and hand back the arguments after the string through args.
// When it declines or fails, the node is written as an ordinary call.
void putcall(Parser& P, ExprNode* e) {
    ExprNode* args = e->right;
    if (!putasmcall(P, e, 0, &args)) {
        if (ir::Output* o = irsink(P)) o->u8(args ? ir::O_CALLARGS : ir::O_CALL);
        uint16_t word = 0;
        if (e->nflags & nf::Variadic) word |= ir::A_VOLATILE;
        if (e->nflags & kTailCall) word |= ir::A_CONST;
        puttype(P, e->type, word);
        putcallee(P, e->left);
    }
    putargs(P, args);
}

// True only for a bit-field type whose width is 1.
bool isonebitfield(Parser& P, const ExprNode* e) {
    TypeNode* t = e ? basetype(e->type) : nullptr;
    return t && ty::isbitfield(t->code) && t->bitwidth() == 1 && (void(P), true);
}

// x = -x and x = ~x (through widening conversions), and the toggles of a
// one-bit field: the in-place forms 114 and 115, or 0 when not one.
int selfop(Parser& P, ExprNode* e) {
    ExprNode* r = e->right;
    // Casts are stripped only while their code class (low two bits cleared) is at least the
    // assignment's, so a narrowing conversion ends the walk.
    uint16_t cls = tcode(e) & ~3u;
    while (r && r->op == opc::Cast && (tcode(r) & ~3u) >= cls) r = r->left;
    if (!r) return 0;
    if ((r->op == opc::Neg || r->op == opc::Compl) && sameexpr(P, r->left, e->left, 0))
        return r->op == opc::Neg ? ir::O_NEGSELF : ir::O_COMPLSELF;
    // For a one-bit field, x = (x == 0) and x = x ^ 1 both flip the bit, so they are written as
    // the in-place complement.
    if (((r->op == tok::EqEq && isintconst(r->right) && r->right->value == 0) ||
         (r->op == tok::Caret && isintconst(r->right) && r->right->value == 1)) &&
        isonebitfield(P, e->left) && sameexpr(P, r->left, e->left, 0))
        return ir::O_COMPLSELF;
    return 0;
}

}  // namespace

int regstorage(int reg) { return reg + 4; }

// Only a register symbol whose attributes are 1 to 36 has a register; other register symbols are
// written as locals.
bool isregvar(const Symbol* s) { return s->sclass == sc::Register && s->attributes >= 1 && s->attributes <= 36; }

void putexpr(Parser& P, ExprNode* e, int discard) {
    if (!e) return;
    if (e->op == opc::Leaf) {
        putleaf(P, e);
        return;
    }
    // A cast to void writes nothing of its own; its operand inherits discard.
    if (e->op == opc::Cast && codeof(e->type) == ty::Void) {
        putexpr(P, e->left, discard);
        return;
    }
    // a bit-field's assignment whose value (cut to the field) nobody needs
    if (discard && isfieldvalue(e)) {
        putexpr(P, e->left, discard);
        return;
    }
    if (e->op == opc::Call) {
        putcall(P, e);
        return;
    }
    if (e->op == tok::Assign) {
        // The in-place form writes only the op, the type and the target; the right side is left
        // out.
        if (int self = selfop(P, e)) {
            if (ir::Output* o = irsink(P)) o->u8(static_cast<uint8_t>(self));
            puttype(P, e->type, 0);
            putexpr(P, e->left, 0);
            return;
        }
    }
    // Reading through a replaced symbol is written as the leaf of its known value.
    if (e->op == opc::Ind && isnamed(e->left) && (e->left->sym->flags & sf::Replaced) && e->left->sym->valueexpr) {
        if (ir::Output* o = irsink(P)) o->u8(ir::O_LEAF);
        putconstleaf(P, e->left->sym->valueexpr);
        return;
    }
    int code = fileop(e->op);
    if (code < 0) {
        putdiag(P, "PANIC! unknown op %x", e->op);
        return;
    }
    // When the value is unused, only the operands' effects matter: a < f() becomes a comma of a
    // and f(). For && and ||, this holds only if the right operand is free, because otherwise the
    // left decides whether the right runs.
    if (discard && (iscompare(e->op) || (islogical(e->op) && isfree(P, e->right)))) code = ir::O_COMMA;
    if (ir::Output* o = irsink(P)) o->u8(static_cast<uint8_t>(code));
    puttype(P, e->type, 0);
    // A comma always discards its left operand. The condition of ?: and the left operand of && or
    // || decide control flow, so they are always needed.
    int leftdiscard = code == ir::O_COMMA ? 1 : (code == ir::O_COND || islogical(e->op)) ? 0 : discard;
    putexpr(P, e->left, leftdiscard);
    if (code == ir::O_COND) {
        putexpr(P, e->middle, discard);
        putexpr(P, e->right, discard);
    } else if (isassignop(e->op)) {
        // An assignment's right side is always needed, whatever discard says.
        putexpr(P, e->right, 0);
    } else if (code >= 128) {
        // For the remaining nodes, a right operand is written only when the file code is 128 or
        // more, and it inherits discard.
        putexpr(P, e->right, discard);
    }
}

// The called function as its address: the function expression itself, a
// leaf naming the function for a direct call (the indirection that the
// call applies is the generator's).
void putcallee(Parser& P, ExprNode* f) { putexpr(P, f, 0); }

int putasmcall(Parser& P, ExprNode* call, int test, ExprNode** rest) {
    ExprNode* f = call->left;
    if (!isnamed(f) || std::strcmp(nametext(f->sym->name), "_asm") != 0) return 0;
    // In test mode, a call of _asm is only recognized; nothing is written.
    if (test) return 1;
    f->sym->flags &= ~sf::Referenced;
    ExprNode* args = call->right;
    if (!args) {
        putdiag(P, "missing _asm() argument");
        return 0;
    }
    // The first argument, after any casts to pointer are peeled off, must be a literal leaf that
    // is not floating.
    ExprNode* first = args->op == opc::ArgCell ? args->left : args;
    while (first && first->op == opc::Cast && codeof(first->type) == ty::Pointer) first = first->left;
    if (!first || !isleaf(first) || !(first->leafbits & leaf::Literal) || !first->lit ||
        ty::isfloating(tcode(first))) {
        putdiag(P, "bad _asm() argument type");
        return 0;
    }
    std::string text(first->lit->bytes.begin(), first->lit->bytes.end());
    // The leaf's value is an offset into the literal: "abc" + 1 writes "bc". An offset at or past
    // the end keeps the whole text.
    if (first->value < text.size()) text.erase(0, first->value);
    if (text.size() > 254) {
        putdiag(P, "_asm string too long");
        text.resize(254);
    }
    *rest = args->op == opc::ArgCell ? args->right : nullptr;
    if (ir::Output* o = irsink(P)) o->u8(*rest ? ir::O_ASMARGS : ir::O_ASM);
    puttype(P, call->type, 0);
    putexpr(P, f, 0);
    if (ir::Output* o = irsink(P)) {
        // The length byte counts the terminating zero, so 254 characters is the limit that still
        // fits one byte.
        o->u8(static_cast<uint8_t>(text.size() + 1));
        o->bytes(text);
        o->u8(0);
    }
    return 1;
}

}  // namespace cpppc
