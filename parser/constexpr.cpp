// Constant expressions, tests and the final expression pass.
//
// Since every tree is folded while it is built, a constant expression is
// simply an expression whose finished tree is an integer constant leaf:
// evalconst parses one and checks that. testexpr turns a value into a
// condition. foldexpr is the last walk over a finished tree before it is
// lowered and written: it reports the deferred "zero divide" messages at
// the place of the division, folds strlen of a literal, and narrows
// constants and memory reads to the width at which their value is used.
// It walks with a work list rather than recursion, so a tree of any depth
// (a long chain of `a + b + ...`) costs no stack.
#include <cstring>

#include "parser/exprtree.h"
#include "parser/targetmath.h"
#include "parser/tokencodes.h"

namespace cpppc {

namespace {

// ((x & m) >> k) == c or != c, for c of 0 or 1.
void testshift(ExprNode* e) {
    // The test is left untouched unless the left operand is an un-retyped op 71 node with an
    // integer constant count, and the right operand is the constant 0 or 1.
    ExprNode* s = e->left;
    ExprNode* c = e->right;
    if (!s || s->op != 71 || isretyped(s) || !isintconst(c) || c->value > 1 || !isintconst(s->right)) return;
    ExprNode* a = s->left;
    // The operand of the op 71 node must itself be an un-retyped op 104 node whose right side is
    // an integer constant, the mask m.
    if (!a || a->op != 104 || isretyped(a) || !isintconst(a->right)) return;
    uint32_t m = a->right->value, k = s->right->value;
    // A count of 32 or more would make 1u << k undefined. A mask bit below k would be lost to the
    // shift. Example: m = 0x30, k = 4 clears the low four mask bits, so ((x & 0x30) >> 4) == 0
    // exactly when (x & 0x30) == 0.
    if (k >= 32 || (k && (m & ((1u << k) - 1)))) return;
    // Against zero the shift changes nothing, so the masked value is compared directly and the op
    // stays as it was.
    if (c->value == 0) {
        e->left = a;
        return;
    }
    bool arithmetic = !isunsignedcode(tcode(a));
    // Against one, the mask must leave exactly one bit after the shift, as with m = 0x10, k = 4. A
    // signed operand whose mask holds bit 31 is skipped.
    if ((m >> k) != 1 || (arithmetic && (m & 0x80000000u))) return;
    e->left = a;
    c->value = 0;
    // Swapping op 79 and op 80 turns the test against 1 into the opposite test against 0 on the
    // masked value.
    e->op = e->op == 79 ? 80 : 79;
}

// A null symbol counts as no register.
bool isregister(const Symbol* s) {
    return s && (s->sclass == sc::Register || s->sclass == sc::RegParam || (s->flags & sf::RegPassed));
}

// Picks the type by the high nibble of a width code and ignores the low nibble. Classes 0x10 to
// 0x40 give char, short, int and long; any other class gives null, which callers take as "keep the
// type".
TypeNode* classtype(Parser& P, uint16_t width, bool isunsigned) {
    switch (width & 0xF0) {
    case 0x10: return isunsigned ? P.types.uchar : P.types.chr;
    case 0x20: return isunsigned ? P.types.ushrt : P.types.shrt;
    case 0x30: return isunsigned ? P.types.uint : P.types.sint;
    case 0x40: return isunsigned ? P.types.ulong : P.types.slong;
    default: return nullptr;
    }
}

// A literal leaf seen through casts.
const ExprNode* literalof(const ExprNode* e) {
    while (e && e->op == opc::Cast) e = e->left;
    // Returns null for a null input and for any leaf without both the Literal bit and an attached
    // literal.
    return isleaf(e) && (e->leafbits & leaf::Literal) && e->lit ? e : nullptr;
}

// One entry of the Folder's work list. width is the width at which the node's value is used, and 0
// means no narrowing.
struct Work {
    ExprNode* e;
    uint16_t width;
    bool after;  // a cast whose operand is done
};

// Visits each node once, from an explicit stack. visit pushes a node's children. A cast is pushed
// a second time as an after entry, below its operand, so that castdone runs only once the
// operand's whole subtree is finished.
class Folder {
public:
    explicit Folder(Parser& p) : P(p) {}

    // The list is last-in first-out, so the entry pushed last is handled next; this gives the
    // visiting order that children and call set up.
    void run(ExprNode* e, uint16_t width) {
        push(e, width);
        while (!work.empty()) {
            Work w = work.back();
            work.pop_back();
            if (w.after)
                castdone(w.e);
            else
                visit(w.e, w.width);
        }
    }

private:
    Parser& P;
    std::vector<Work> work;

    // Null children are dropped here, so visit never has to test for them.
    void push(ExprNode* e, uint16_t width, bool after = false) {
        if (e) work.push_back({e, width, after});
    }
    // Children are visited in the order given: pushed in reverse.
    void children(ExprNode* first, uint16_t w1, ExprNode* second, uint16_t w2) {
        push(second, w2);
        push(first, w1);
    }
    // Only integer codes below 0x30 (by classtype, the 0x10 and 0x20 classes) give a width; all
    // others give 0.
    static uint16_t ownwidth(const ExprNode* e) {
        uint16_t c = tcode(e);
        return ty::isinteger(c) && c < 0x30 ? c : 0;
    }

    void leafnode(ExprNode* e, uint16_t w) {
        // A leaf flagged by a folded division reports its message here, at the token saved when
        // the division was folded. Such a leaf is not narrowed.
        if (e->leafbits & (leaf::ZeroDivide | leaf::ZeroModulus)) {
            const char* msg = (e->leafbits & leaf::ZeroDivide) ? "zero divide" : "zero modulus";
            if (const Token* at = e->savedpos)
                putdiagat(P, at->line, at->column & 0x7fff, static_cast<int>(at->length), "%s", msg);
            else
                putdiag(P, "%s", msg);
            return;
        }
        // A named leaf whose symbol has a blocklink, and no AddrRegister flag, is redirected to
        // the linked symbol.
        if (isnamed(e) && e->sym->blocklink && !(e->sym->flags & sf::AddrRegister)) {
            Symbol* alias = e->sym->blocklink;
            // A leaf without Contents becomes a read of the alias, so the alias's value stands
            // where the original symbol's address stood.
            if (!(e->leafbits & leaf::Contents)) {
                e->sym = alias;
                e->leafbits |= leaf::Contents;
            } else {
                // A read becomes an Ind over a read of the alias. The inner copy takes the alias's
                // own type and clears its flags.
                ExprNode* inner = copyleaf(P, e);
                inner->sym = alias;
                inner->type = alias->type;
                inner->nflags = 0;
                // These are saved before the node is wiped. The node is then rebuilt in place, so
                // that every parent pointing at e sees the new Ind node with the old type, flags
                // and link.
                TypeNode* type = e->type;
                uint8_t flags = e->nflags;
                ExprNode* link = e->link;
                *e = ExprNode{};
                e->link = link;
                e->op = opc::Ind;
                e->type = type;
                e->nflags = flags;
                e->left = inner;
            }
            return;
        }
        // Only a plain leaf (no leaf bits) of integer type is narrowed, and only when the use
        // width code is below its type code.
        if (w && e->leafbits == 0 && ty::isinteger(tcode(e)) && w < tcode(e)) narrowtype(P, e, w);
    }

    // Runs after the cast's operand is visited. When the change cannot alter the result, it gives
    // the operand the cast's type, so the operation is computed at that width.
    void castdone(ExprNode* e) {
        ExprNode* x = e->left;
        if (!x) return;
        uint16_t c = tcode(x);
        if (ty::isbitfield(c) || ty::isfloating(c) || c == ty::Pointer || !ty::isinteger(c)) return;
        uint16_t to = tcode(e);
        if (!ty::isinteger(to) || ty::isbitfield(to)) return;
        // A constant always takes the type. Any other operand takes it only within the same width
        // class (high nibble), and not when it is a memory read, a register variable, op 71, 68 or
        // 69, or an assignment.
        bool take = isintconst(x);
        if (!take && (c & 0xF0) == (to & 0xF0)) {
            bool regleaf = isnamed(x) && isregister(x->sym);
            // (an assignment keeps its type: it is what it stores and computes in)
            take = x->op != opc::Ind && !regleaf && x->op != 71 && x->op != 68 && x->op != 69 && !isassignop(x->op);
        }
        if (take) x->type = e->type;
    }

    // The read of a memory word narrowed to the bytes a narrow result needs
    // (big-endian: the most significant byte first).
    void narrowshift(ExprNode* e, uint16_t w) {
        // Needs a constant count and a named leaf that reads memory.
        ExprNode* l = e->left;
        if (!w || !isintconst(e->right) || !iscontents(l) || !isnamed(l)) return;
        Symbol* s = l->sym;
        uint16_t lc = tcode(l);
        // Register, volatile, non-integer and bit-field words are read whole.
        if (isregister(s) || (s->attributes & attr::Volatile) || !ty::isinteger(lc) || ty::isbitfield(lc)) return;
        uint32_t k = e->right->value;
        // Typed is cleared so that narrowtype may retype l. It is restored below when nothing was
        // rewritten.
        uint8_t keep = l->nflags & nf::Typed;
        l->nflags &= static_cast<uint8_t>(~nf::Typed);
        bool lunsigned = lc & 0x01;
        bool changed = true;
        // A word of the 0x30 or 0x40 class, used at a width below 0x22. size is the number of
        // bytes the result keeps: 1 below 0x12, else 2.
        if (lc > 0x2F && w < 0x22) {
            uint32_t size = w < 0x12 ? 1 : 2;
            if (k == 8 && (e->op == 70 || size == 1)) {
                if (e->op == 71) {
                    // Big-endian byte offsets 0 to 3 hold bits 24-31 down to 0-7. A shift by 8
                    // keeping one byte reads offset 2 (3 - 1); keeping two bytes reads offset 1 (3
                    // - 2). The shift node is then replaced by the narrowed read.
                    l->value += 3 - size;
                    narrowtype(P, l, w);
                    setnode(e, l);
                } else {
                    // For op 70 with two bytes kept, the read becomes the unsigned short at offset
                    // 2 (bits 0-15), and the shift stays with its result narrowed.
                    l->value += 2;
                    l->type = P.types.ushrt;
                    narrowtype(P, e, w);
                }
            } else if (k == 16 && e->op == 71) {
                // A shift by 16 reads offset 0 for two bytes (bits 16-31) and offset 1 for one
                // byte (bits 16-23).
                l->value += 2 - size;
                narrowtype(P, l, w);
                setnode(e, l);
            } else if (k == 24 && e->op == 71) {
                // A shift by 24 leaves only the top byte, at offset 0, so the offset stays and the
                // signedness of the word is kept.
                l->type = classtype(P, 0x10, lunsigned);
                setnode(e, l);
            } else if (k > 16 && k < 32 && e->op == 71) {
                // Other counts from 17 to 31 read the top half as a short and shift it by k - 16.
                // Example: k = 20 becomes a shift of the top 16 bits by 4.
                l->type = classtype(P, 0x20, lunsigned);
                e->right->value = k - 16;
                narrowtype(P, e, w);
            } else {
                changed = false;
            }
        } else if (w < 0x12 && (lc & 0xF0) == 0x20 && k == 8 && e->op == 71) {
            l->type = classtype(P, 0x10, lunsigned);
            setnode(e, l);
        } else {
            changed = false;
        }
        if (!changed) l->nflags |= keep;
    }

    void call(ExprNode* e) {
        ExprNode* fn = e->left;
        ExprNode* args = e->right;
        // An inline callee is never visited itself. The only inline call folded here is strlen.
        if (isnamed(fn) && (fn->sym->attributes & attr::Inline)) {
            const Symbol* s = fn->sym;
            bool isstrlen = namelength(s->name) == 6 && std::memcmp(nametext(s->name), "strlen", 6) == 0;
            // Only a single argument, not an ArgCell list, is looked at, and it is seen through
            // its casts.
            const ExprNode* lit = args && args->op != opc::ArgCell ? literalof(args) : nullptr;
            if (isstrlen && lit && !ty::isfloating(codeof(lit->type))) {
                const Literal* l = lit->lit;
                const void* nul = l->length ? std::memchr(l->bytes.data(), 0, l->length) : nullptr;
                // The length runs to the first NUL in the stored bytes, or is the full length when
                // none is stored. Example: bytes 'a', 'b', 0 give 2.
                uint32_t n = nul ? static_cast<uint32_t>(static_cast<const unsigned char*>(nul) - l->bytes.data()) : l->length;
                // The call is replaced by a constant of its own type, so the literal loses this
                // use.
                droplituse(P, lit->lit);
                TypeNode* type = e->type;
                setnode(e, mkconst(P, n, type));
                return;
            }
            // Other inline calls are reported only when the function has a body; their arguments
            // are still walked.
            if (s->body) putdiag(P, "invalid inline function usage");
        } else {
            push(fn, 0);
        }
        std::vector<ExprNode*> list;
        // An argument chain is ArgCell nodes, each with an argument on the left and the rest on
        // the right; the last tail is a bare argument.
        for (ExprNode* a = args; a;) {
            ExprNode* arg = a->op == opc::ArgCell ? a->left : a;
            if (arg) {
                // Typed stops narrowtype from changing an argument's type.
                arg->nflags |= nf::Typed;
                list.push_back(arg);
            }
            a = a->op == opc::ArgCell ? a->right : nullptr;
        }
        // Pushed last to first, so they are visited first to last.
        for (auto it = list.rbegin(); it != list.rend(); ++it) push(*it, 0);
    }

    void visit(ExprNode* e, uint16_t w) {
        switch (e->op) {
        case opc::Leaf: leafnode(e, w); return;
        case opc::Sequence:
            // A statement list carried by the node is lowered before its operands are walked.
            if (e->stmts) lowerstmtexpr(P, e->stmts);
            children(e->left, 0, e->right, 0);
            return;
        case opc::Comma: children(e->left, 0, e->right, 0); return;
        case opc::Cond:
            // Right is pushed first, so the order is condition, middle, right.
            push(e->right, 0);
            children(e->left, 0, e->middle, 0);
            return;
        case opc::Cast: {
            uint16_t c = tcode(e);
            // A cast whose code lies below 0x42 is narrowed to a narrower use width.
            if (w && w < c && c < 0x42) narrowtype(P, e, w);
            push(e, 0, true);
            // The operand is used at the cast's own width when that is a char or short class, and
            // otherwise at none.
            push(e->left, ty::isinteger(c) && c < 0x30 ? c : 0);
            return;
        }
        case opc::Call: call(e); return;
        case opc::Neg:
        case opc::Compl:
        case opc::Ind:
        case opc::Not: push(e->left, 0); return;
        case opc::Addr:
        // The children of Addr and ArgCell nodes are not walked.
        case opc::ArgCell: return;
        case 70:
        case 71: {
            ExprNode* l = e->left;
            // A cast that only widens a leaf to the shift's own type, without changing signedness
            // (the low code bit), is dropped so that narrowshift can see the leaf.
            if (l && l->op == opc::Cast && isleaf(l->left) && tcode(l) == tcode(e)) {
                uint16_t from = tcode(l->left), to = tcode(l);
                if (ty::isinteger(from) && !ty::isbitfield(from) && from <= to && (from & 0x01) == (to & 0x01))
                    e->left = l->left;
            }
            narrowshift(e, w);
            // narrowshift may have replaced the node with the leaf itself.
            if (e->op == opc::Leaf) return;
            children(e->left, 0, e->right, 0);
            return;
        }
        case 84:
        case 85:
        // For these ops the right operand is visited before the left.
        case 87: children(e->right, 0, e->left, 0); return;
        default: break;
        }
        // A comparison or logical node takes the use width. Each operand is used only at its own
        // char or short width, and the right one is visited first.
        if (iscompare(e->op) || islogical(e->op)) {
            if (w) narrowtype(P, e, w);
            children(e->right, ownwidth(e->right), e->left, ownwidth(e->left));
            return;
        }
        // Every other node walks left, then right, with no width.
        children(e->left, 0, e->right, 0);
    }
};

}  // namespace

// A fresh Folder is built for each tree; a null tree is ignored.
void foldexpr(Parser& P, ExprNode* e, uint16_t width) {
    if (!e) return;
    Folder f(P);
    f.run(e, width);
}

// Nodes marked Typed keep their type. Signedness follows the current type, but a uchar width over
// a binary node that has a uchar operand makes it unsigned. An unknown width class changes
// nothing.
void narrowtype(Parser& P, ExprNode* e, uint16_t width) {
    if (!e || (e->nflags & nf::Typed)) return;
    uint16_t c = tcode(e);
    bool isunsigned = isunsignedcode(c);
    if (width == ty::UChar && isbinary(e->op) &&
        (tcode(e->left) == ty::UChar || tcode(e->right) == ty::UChar))
        isunsigned = true;
    if (TypeNode* t = classtype(P, width, isunsigned)) e->type = t;
}

// Returns the new tree in *slot. It returns null, and leaves the tree unchanged, for types past
// Double other than pointer, array and function.
ExprNode* testexpr(Parser& P, ExprNode** slot) {
    ExprNode* e = *slot;
    if (!e) return nullptr;
    uint16_t c = tcode(e);
    if (c > ty::Double && c != ty::Pointer && c != ty::Array && c != ty::Function) return nullptr;
    ExprNode** at = slot;
    // Each comma in a right-leaning chain becomes an int, and only its last operand is made into
    // the test.
    while ((*at)->op == opc::Comma && (*at)->right) {
        (*at)->type = P.types.sint;
        at = &(*at)->right;
    }
    ExprNode* x = *at;
    decayexpr(P, x);
    // c ? 1 : 0 is replaced by c, and c ? 0 : 1 by the negated c.
    if (x->op == opc::Cond && isintconst(x->middle) && isintconst(x->right)) {
        if (x->middle->value == 1 && x->right->value == 0)
            *at = x->left;
        else if (x->middle->value == 0 && x->right->value == 1)
            *at = negatecond(P, x->left);
        x = *at;
    }
    // An op 95 node with a constant right side gets a warning. An op 104 or 74 node joining two
    // comparisons, whose right side is effect-free, becomes op 91 or 92. Any other value is
    // wrapped as an op 80 test against int 0.
    if (!iscompare(x->op) && !islogical(x->op)) {
        if (x->op == 95 && isintconst(x->right)) putdiag(P, "W4constant assignment in a test");
        if ((x->op == 104 || x->op == 74) && x->left && x->right && iscompare(x->left->op) &&
            iscompare(x->right->op) && isfree(P, x->right)) {
            x->op = x->op == 104 ? 91 : 92;
            x->type = P.types.sint;
        } else {
            *at = binop(P, mknode(P, 80, P.types.sint, x, mkconst(P, 0, P.types.sint)));
        }
        x = *at;
    }
    if (x->op == 79 || x->op == 80) testshift(x);
    return *slot;
}

// Mode 2 clears opt.nc while parsing, and the old value is put back afterwards. Returns 0 with out
// = 0 when the parse gives nothing or is too complex; mode 0 then stays silent. Otherwise returns
// 1.
int evalconst(Parser& P, int32_t& out, int mode) {
    int32_t nc = P.opt.nc;
    if (mode == 2) P.opt.nc = 0;
    ExprNode* e = assignexpr(P);
    P.opt.nc = nc;
    bool complex = P.ex.toocomplex;
    P.ex.toocomplex = false;
    out = 0;
    if (!e || complex) {
        if (!complex && mode != 0) putdiag(P, "missing expression");
        return 0;
    }
    // foldexpr runs before the error, so any deferred zero-divide message for this tree is
    // reported. out stays 0.
    if (!isintconst(e) || (e->nflags & nf::NotLvalue)) {
        foldexpr(P, e, 0);
        putdiag(P, "invalid constant expression");
        return 1;
    }
    out = static_cast<int32_t>(e->value);
    return 1;
}

}  // namespace cpppc
