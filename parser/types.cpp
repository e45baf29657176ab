// Types for the target: the shared basic type nodes, size and alignment
// with the memory spaces (a pointer's size is its space's: tiny 1, near 2,
// far 4), compatibility and equality with their space and qualifier rules,
// the range and truncation warnings, the small predicates on expression
// leaves and the negation of conditions. Enumerations are looked through to
// their underlying integer type everywhere.
#include "parser/exprtree.h"
#include "parser/parser.h"
#include "parser/tokencodes.h"

namespace cpppc {

namespace {

// Every basic type node comes from here with ty::Permanent or-ed into its code and no subtype.
TypeNode* basicnode(Parser& P, uint16_t code) { return newtype(P, code | ty::Permanent, nullptr); }

// Space of a pointer node; 0 counts as near.
uint16_t pointerspace(const TypeNode* t) {
    // A result of 0 becomes attr::Near, so an unspaced pointer compares equal to a near one in
    // typecompat and sametype.
    uint16_t s = t->pointerattr() & attr::Space;
    return s ? s : attr::Near;
}

// Shared by sizeoftype and typesize. report decides whether a failure also puts a diagnostic. A
// failure always yields 0, so callers treat 0 as unknown.
uint32_t sizeof_(Parser& P, TypeNode* t, bool report) {
    auto fail = [&](const char* msg) -> uint32_t {
        if (report) putdiag(P, "%s", msg);
        return 0;
    };
    if (!t) return fail("size unknown");
    // The high nibble of the code settles the size of the integer groups first: 0x10 gives 1 byte,
    // 0x20 gives 2, and 0x30 and 0x40 give 4. Any other code falls to the exact cases below.
    switch (t->code & 0xF0) {
    case 0x10: return 1;
    case 0x20: return 2;
    case 0x30:
    case 0x40: return 4;
    default: break;
    }
    switch (t->code) {
    case ty::Float: return 4;
    // With -f a double is stored as a float of 4 bytes, matching the node inittypes makes for it.
    case ty::Double: return P.opt.f ? 4 : 8;
    case ty::Struct:
    case ty::Union:
        // A struct or union whose member list is still empty is incomplete, so its recorded size
        // is trusted only once members exist.
        if (!t->members) return fail("struct/union size unknown");
        return t->size;
    case ty::Enum:
        // An enum without members warns only when reporting and -ne is off. It still yields its
        // underlying type's size, or 4 when it has none.
        if (!t->members && !P.opt.ne && report) putdiag(P, "enum size unknown");
        return t->subtype ? sizeof_(P, t->subtype, report) : 4;
    case ty::Pointer: return pointersize(t->pointerattr());
    case ty::Array:
        // A count of 0 marks an array of unknown bound. Example: int[10] with a 4-byte element
        // gives 40, and a failing element makes the product 0.
        if (t->count() == 0) return fail("array size unknown");
        return t->count() * sizeof_(P, t->subtype, report);
    case 0x01: return 1;
    default: return fail("size unknown");
    }
}

bool ispointer(const TypeNode* t) { return t && t->code == ty::Pointer; }

// The first entry of a prototype's parameter list has a type; an identifier
// list's entries have none.
bool hasprototype(const TypeNode* f) { return f->params && f->params->type; }

// A prototype against a declaration without one: no parameter may change
// under the default promotions, and the list must end in its void entry.
bool matchesunprototyped(Parser& P, const TypeNode* proto, const TypeNode* other) {
    // count holds the number of fixed parameters before the void entry, to be checked against the
    // other declaration's identifier list.
    uint32_t count = 0;
    const Symbol* p = proto->params;
    for (; p; p = p->next) {
        TypeNode* pt = basetype(p->type);
        if (pt && pt->code == ty::Void) break;
        // A missing type or a code below 0x12 fails, as does a float unless -f makes float and
        // double the same.
        if (!pt || pt->code < 0x12) return false;
        if (pt->code == ty::Float && !P.opt.f) return false;
        ++count;
    }
    if (!p) return false;  // variadic
    // A declaration with no identifier list at all matches any count; only a list that names
    // parameters must name exactly as many.
    if (other->params) {
        uint32_t names = 0;
        for (const Symbol* q = other->params; q; q = q->next) ++names;
        if (names != count) return false;
    }
    return true;
}

}  // namespace

void inittypes(Parser& P) {
    BasicTypes& B = P.types;
    B.uchar = basicnode(P, ty::UChar);
    B.chr = basicnode(P, ty::Char);
    B.ushrt = basicnode(P, ty::UShort);
    B.shrt = basicnode(P, ty::Short);
    B.uint = basicnode(P, ty::UInt);
    B.sint = basicnode(P, ty::Int);
    B.ulong = basicnode(P, ty::ULong);
    B.slong = basicnode(P, ty::Long);
    B.flt = basicnode(P, ty::Float);
    // Under -f the double slot holds a Float node, so code asking for the double type gets single
    // precision.
    B.dbl = basicnode(P, P.opt.f ? ty::Float : ty::Double);
    B.vd = basicnode(P, ty::Void);
    // plainchar aliases one of the two nodes above, chosen by -u, rather than being a node of its
    // own.
    B.plainchar = P.opt.u ? B.uchar : B.chr;
}

// Follows enum nodes down their subtype chain. A chain that ends without a subtype gives null,
// which callers treat as unknown.
TypeNode* basetype(TypeNode* t) {
    while (t && t->code == ty::Enum) t = t->subtype;
    return t;
}

// Takes a whole attribute word and keeps only its space bits. Any space other than tiny and far,
// including none, is 2 bytes.
uint32_t pointersize(uint16_t word) {
    switch (word & attr::Space) {
    case attr::Tiny: return 1;
    case attr::Far: return 4;
    default: return 2;
    }
}

uint32_t sizeoftype(Parser& P, TypeNode* t) { return sizeof_(P, t, true); }
uint32_t typesize(Parser& P, TypeNode* t) { return sizeof_(P, t, false); }

// Returns the log2 of the alignment: 0 for 1 byte, 1 for 2 and 2 for 4. An unknown type gets 2,
// and an array aligns as its innermost element.
int alignclass(TypeNode* t) {
    t = basetype(t);
    if (!t) return 2;
    while (t->code == ty::Array && t->subtype) t = basetype(t->subtype);
    // Codes with high nibble 0x00 or 0x10 are byte-aligned and 0x20 two-byte; the rest fall to the
    // cases below.
    switch (t->code & 0xF0) {
    case 0x00:
    case 0x10: return 0;
    case 0x20: return 1;
    default: break;
    }
    switch (t->code) {
    case ty::Struct:
    case ty::Union:
        // kept in the node: nested structs would otherwise be walked again
        // for every level that holds them
        if (!t->align) {
            // An incomplete aggregate answers 0 without caching, so it is computed again once its
            // members exist.
            if (!t->members) return 0;
            t->align = 1;  // a member that led back here would count as bytes
            int best = 0;
            for (Symbol* m = t->members; m; m = m->next) best = std::max(best, alignclass(m->type));
            // Stored as class + 1 so that 0 keeps meaning not yet computed. Example: members char
            // and long give best 2, so align is 3 and the result is 2.
            t->align = static_cast<uint8_t>(best + 1);
        }
        return t->align - 1;
    case ty::Pointer: {
        uint16_t s = t->pointerattr() & attr::Space;
        // A pointer aligns like its own size: tiny 1 byte, far 4, near or unspaced 2.
        return s == attr::Tiny ? 0 : s == attr::Far ? 2 : 1;
    }
    default: return 2;
    }
}

// Rounds offset away from zero to the alignment of t, which is always a power of two.
int32_t alignup(int32_t offset, TypeNode* t) {
    int32_t a = 1 << alignclass(t);
    // Example with a 4-byte t: 5 has rest 1 and becomes 8, while -5 has rest 3 in two's complement
    // and becomes -8, so frame slots move further down.
    int32_t rest = offset & (a - 1);
    if (rest == 0) return offset;
    // Frame offsets are negative and grow downwards; the target's offsets
    // wrap around at 32 bits.
    int64_t r = offset > 0 ? int64_t{offset} + (a - rest) : int64_t{offset} - rest;
    return static_cast<int32_t>(static_cast<uint32_t>(r));
}

// Returns nonzero when a value of type from may be assigned to type to. An aggregate target needs
// the same type and a pointer target needs a pointer source. Any other target accepts any source
// that is neither pointer nor aggregate.
int typecompat(Parser& P, TypeNode* to, TypeNode* from) {
    to = basetype(to);
    from = basetype(from);
    if (!to || !from) return 0;
    if (to->code == ty::Struct || to->code == ty::Union) return sametype(P, to, from);
    if (to->code == ty::Pointer) {
        if (from->code != ty::Pointer) return 0;
        // The space attribute values are compared as numbers: a pointer cannot go into a space
        // whose value is below its own.
        if (pointerspace(to) < pointerspace(from)) return 0;
        // With -sa, a const or volatile set on the source pointer but missing on the target
        // refuses the assignment.
        if (P.opt.sa && (from->pointerattr() & ~to->pointerattr() & (attr::Const | attr::Volatile))) return 0;
        TypeNode* a = basetype(to->subtype);
        TypeNode* b = basetype(from->subtype);
        // integers that differ only in signedness are pointed to alike (as
        // C compilers accept, with at most a warning); not with -sa
        if (!P.opt.sa && a && b && ty::isinteger(a->code) && ty::isinteger(b->code) && !ty::isbitfield(a->code) &&
            (a->code | 0x01) == (b->code | 0x01))
            return 1;
        // Below the first level, pointer chains must agree in space at every step. After that,
        // void at either end accepts any pointee; otherwise the pointees must be the same type.
        while (ispointer(a) && ispointer(b)) {
            if (pointerspace(a) != pointerspace(b)) return 0;
            a = basetype(a->subtype);
            b = basetype(b->subtype);
        }
        if ((a && a->code == ty::Void) || (b && b->code == ty::Void)) return 1;
        return sametype(P, a, b);
    }
    return !(from->code == ty::Pointer || from->code == ty::Struct || from->code == ty::Union);
}

// Walks both chains in step, looking through enums. Two nulls are equal and one null is not, and a
// shared node ends the walk early.
int sametype(Parser& P, TypeNode* a, TypeNode* b) {
    for (;;) {
        a = basetype(a);
        b = basetype(b);
        if (!a || !b) return !a && !b;
        if (a == b) return 1;
        if (a->code != b->code) return 0;
        switch (a->code) {
        case ty::Struct:
        // Aggregates are the same only when they share one member list, so two separately declared
        // structs with equal members still differ.
        case ty::Union: return a->members == b->members;
        case ty::Pointer:
            if (pointerspace(a) != pointerspace(b)) return 0;
            break;
        case ty::Array:
            // An array of unknown count, 0, matches any count, so int[] and int[5] are the same.
            if (a->count() != b->count() && a->count() && b->count()) return 0;
            break;
        case ty::Function: {
            bool pa = hasprototype(a), pb = hasprototype(b);
            if (pa && pb) {
                Symbol* x = a->params;
                Symbol* y = b->params;
                for (; x && y; x = x->next, y = y->next) {
                    TypeNode* tx = basetype(x->type);
                    TypeNode* ty_ = basetype(y->type);
                    if (ispointer(tx) && ispointer(ty_)) {
                        if (P.opt.sa && ((tx->pointerattr() ^ ty_->pointerattr()) & (attr::Const | attr::Volatile)))
                            return 0;
                        TypeNode* px = basetype(tx->subtype);
                        TypeNode* py = basetype(ty_->subtype);
                        // A pointer to void on either side accepts the other parameter's pointer
                        // without further checks.
                        if ((px && px->code == ty::Void) || (py && py->code == ty::Void)) continue;
                    }
                    if (!sametype(P, tx, ty_)) return 0;
                }
                // Prototypes of different lengths differ, since one list ran out before the other.
                if (x || y) return 0;
            } else if (pa != pb) {
                // When neither has a prototype, nothing about the parameters is checked and the
                // walk goes on to the return types.
                if (!matchesunprototyped(P, pa ? a : b, pa ? b : a)) return 0;
            }
            break;
        }
        default: return 1;
        }
        // Pointer, array and function nodes compare their subtypes next: pointee, element or
        // return type.
        a = a->subtype;
        b = b->subtype;
    }
}

int rankabove(uint16_t a, uint16_t b) {
    // Int and UInt are raised by 0x10 before the comparison, so they rank above codes that lie
    // less than 0x10 above them; every other code ranks by its own value.
    auto rank = [](uint16_t c) -> uint16_t { return (c == ty::Int || c == ty::UInt) ? static_cast<uint16_t>(c + 0x10) : c; };
    return rank(a) > rank(b);
}

// Copies what a later declaration adds into the earlier node chain in place. Pointer attributes
// are or-ed in, an unknown array count takes the new count, and a function gains the new parameter
// list when the new one has any.
void mergedecl(TypeNode* old, TypeNode* fresh) {
    for (;;) {
        old = basetype(old);
        fresh = basetype(fresh);
        if (!old || !fresh || old == fresh) return;
        if (old->code == ty::Pointer && fresh->code == ty::Pointer) old->detail |= fresh->pointerattr();
        if (old->code == ty::Array && fresh->code == ty::Array && old->count() == 0) old->detail = fresh->count();
        if (old->code == ty::Function && fresh->code == ty::Function && fresh->params) {
            old->params = fresh->params;
            old->members = fresh->members;
            old->prototags = fresh->prototags;
        }
        old = old->subtype;
        fresh = fresh->subtype;
    }
}

bool isintconst(const ExprNode* e) {
    // op 0 marks a leaf. The low two leafbits must be clear, and the type, looked through enums,
    // must be an integer.
    return e && e->op == 0 && (e->leafbits & 3) == 0 && e->type && ty::isinteger(basetype(e->type)->code);
}

bool isscalconst(const ExprNode* e) {
    // Like isintconst but stricter: it masks three leafbits, and it also accepts pointer-typed
    // constants.
    if (!e || e->op != 0 || (e->leafbits & 7) != 0 || !e->type) return false;
    uint16_t c = basetype(e->type)->code;
    return ty::isinteger(c) || c == ty::Pointer;
}

bool isfloatconst(const ExprNode* e) {
    // The enum is not looked through here, so only a node whose own code is floating counts.
    return e && e->op == 0 && !(e->leafbits & leaf::Contents) && e->type && ty::isfloating(e->type->code);
}

// A function leaf always counts, as its name decays to an address. A pointer leaf counts only when
// it is not marked leaf::Contents.
bool ispointerval(const ExprNode* e) {
    if (!e || e->op != 0 || !e->type) return false;
    if (e->type->code == ty::Function) return true;
    return e->type->code == ty::Pointer && !(e->leafbits & leaf::Contents);
}

// Reuses e when given and otherwise makes a node. Every link and flag is cleared, so a former
// operator node becomes a plain int leaf holding value.
ExprNode* mkintconst(Parser& P, ExprNode* e, uint32_t value) {
    if (!e) e = newexpr(P, 0);
    e->op = 0;
    e->leafbits = 0;
    e->sym = nullptr;
    e->lit = nullptr;
    e->left = e->middle = e->right = nullptr;
    e->type = P.types.sint;
    e->value = value;
    return e;
}

// Stores a copy of the current token so its position can be reported later; the returned pointer
// points into P.syms.savedpos.
Token* savepos(Parser& P) {
    const StreamState& s = P.ts.s;
    Token t;
    if (s.pos >= 0) {
        t = s.ring[s.pos];
        // The assembly text is dropped from the copy, keeping only position data.
        t.asmtext.reset();
    } else {
        // With no token in the ring yet, only the current source line is recorded.
        t.line = srcline(P);
    }
    P.syms.savedpos.push_back(t);
    return &P.syms.savedpos.back();
}

// The negation of a condition. A floating <, <=, > or >= is not the other
// relation negated, as an integer one is: a NaN operand makes both false.
// Such a comparison is kept, compared with 0.
ExprNode* negatecond(Parser& P, ExprNode* e) {
    if (!e) return e;
    switch (e->op) {
    // A comma's value is its right operand, so only that side is negated.
    case tok::Comma: e->right = negatecond(P, e->right); break;
    case tok::AndAnd:
    case tok::OrOr:
        e->left = negatecond(P, e->left);
        e->right = negatecond(P, e->right);
        // De Morgan: both sides are negated, and && and || swap.
        e->op = e->op == tok::AndAnd ? tok::OrOr : tok::AndAnd;
        break;
    case tok::Lt:
    case tok::Ge:
    case tok::Gt:
    case tok::Le:
        // A floating comparison becomes (e == 0), with the comparison itself kept as it is.
        if (isfloatcompare(e)) return mknode(P, tok::EqEq, P.types.sint, e, mkconst(P, 0, P.types.sint));
        // Integer relations flip to their complements: < swaps with >=, and > swaps with <=.
        e->op = e->op == tok::Lt ? tok::Ge : e->op == tok::Ge ? tok::Lt : e->op == tok::Gt ? tok::Le : tok::Gt;
        break;
    case tok::EqEq: e->op = tok::NotEq; break;
    case tok::NotEq: e->op = tok::EqEq; break;
    case 0:
        // A constant leaf becomes 1 if it was 0 and 0 otherwise; other leaves and operators are
        // returned unchanged.
        if (isintconst(e)) e->value = e->value == 0 ? 1 : 0;
        break;
    default: break;
    }
    return e;
}

bool isfloatcompare(const ExprNode* e) {
    // True when the type code of either operand is floating, so a mixed int and float comparison
    // counts.
    return e && e->left && e->right && (ty::isfloating(tcode(e->left)) || ty::isfloating(tcode(e->right)));
}

// The range and truncation warnings of an assignment of e to an object of
// type to. An array or function e counts as the pointer it decays to.
void checkrange(Parser& P, int op, TypeNode* to, ExprNode* e) {
    if (!to || !e || !e->type) return;
    TypeNode* target = basetype(to);
    TypeNode* source = basetype(e->type);
    if (!target || !source) return;
    // An integer constant going into a non-floating target is checked by value against the
    // target's bit width; bitfields use their own width.
    if (isintconst(e) && !ty::isfloating(target->code)) {
        uint32_t bits = ty::isbitfield(target->code) ? target->bitwidth() : 8 * typesize(P, target);
        uint32_t v = e->value;
        // A target whose code has bit 0 clear gives up one bit. A negative value from a source
        // with bit 0 clear is complemented first, so -1 becomes 0 and passes. Example: an 8-bit
        // target with bit 0 clear keeps 7 bits, and 200 >> 7 is 1, so it warns.
        if (!(target->code & 0x01)) {
            --bits;
            if (!(source->code & 0x01) && static_cast<int32_t>(v) < 0) v = ~v;
        }
        // Widths of 32 or more hold every value and are never checked.
        if (bits < 32 && (v >> bits) != 0) putdiag(P, "W2value out of range");
        return;
    }
    uint32_t sourcesize;
    if (source->code == ty::Array || source->code == ty::Function) {
        sourcesize = pointersize(e->sym ? e->sym->attributes : 0);
    } else {
        // A non-pointer going into a pointer is weighed only for a plain assignment; compound
        // operators skip the check.
        if (target->code == ty::Pointer && source->code != ty::Pointer && op != tok::Assign) return;
        if (ty::isbitfield(target->code)) {
            // Into a bitfield, only a wider bitfield warns; ordinary values are not weighed.
            if (ty::isbitfield(source->code) && source->bitwidth() > target->bitwidth()) putdiag(P, "W1truncating assignment");
            return;
        }
        if (ty::isbitfield(source->code))
            sourcesize = source->bitwidth() <= 8 ? 1 : source->bitwidth() <= 16 ? 2 : 4;
        else
            sourcesize = typesize(P, source) * (ty::isfloating(source->code) ? 2 : 1);
    }
    // Floating sizes are doubled so that a float counts as wider than an integer of the same size.
    // A 4-byte float into a 4-byte long compares 8 against 4 and warns, while the long into the
    // float does not.
    uint32_t targetsize = typesize(P, target) * (ty::isfloating(target->code) ? 2 : 1);
    if (sourcesize > targetsize) putdiag(P, "W1truncating assignment");
}

}  // namespace cpppc
