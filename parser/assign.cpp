// Assignments: =, the ten compound assignments and the postfix ++ and --
// (which are checked as += and -= while their node keeps its code). The
// target is stamped and checked, the known-value list learns what is
// stored, the value is converted and scaled for pointers, and cheap forms
// replace costly ones: `a = a op b` becomes `a op= b`, a multiplication by
// a power of two a shift, an assignment that changes nothing its target.
#include "parser/exprtree.h"
#include "parser/targetmath.h"
#include "parser/tokencodes.h"

namespace cpppc {

namespace {

// The compound assignment of a binary operator.
uint8_t compoundof(uint8_t op) { return static_cast<uint8_t>((op & 0xDF) | 0x10); }

bool isreadonly(const ExprNode* t) {
    if (t->op == opc::Ind) {
        TypeNode* pt = t->left ? basetype(t->left->type) : nullptr;
        return pt && pt->code == ty::Pointer && (pt->pointerattr() & attr::Const);
    }
    return isnamed(t) && !(t->leafbits & leaf::InitTarget) && (t->sym->attributes & attr::Const);
}

// The lvalue checks of a target; false after a message.
bool checktarget(Parser& P, ExprNode* t) {
    uint16_t c = tcode(t);
    if (c == ty::Array || c == ty::Function || c == ty::Void) {
        putdiag(P, "invalid assignment type");
        return false;
    }
    const char* msg = nullptr;
    if (t->nflags & nf::NotLvalue)
        msg = "invalid lvalue";
    else if (t->op == opc::Ind)
        msg = isreadonly(t) ? "const assignment" : nullptr;
    else if (t->op != opc::Leaf)
        msg = "invalid lvalue";
    else if (!(t->leafbits & leaf::InitTarget))
        msg = (!(t->leafbits & leaf::Contents) || (t->nflags & nf::Typed)) ? "invalid lvalue"
              : isreadonly(t)                                              ? "const assignment"
                                                                           : nullptr;
    if (msg) putdiag(P, "%s", msg);
    return msg == nullptr;
}

// A copy of a small side-effect-free target, to read it once more.
ExprNode* copytarget(Parser& P, const ExprNode* t) {
    if (isleaf(t)) return copyleaf(P, t);
    if (t->op == opc::Ind && isleaf(t->left)) {
        ExprNode* c = mknode(P, opc::Ind, t->type, copyleaf(P, t->left));
        c->nflags = t->nflags;
        return c;
    }
    return nullptr;
}

// The type of the value of an assignment to t: an int-unit bit-field
// narrower than 32 bits holds only int values and gives an int (the
// assignment node itself has the unit's unsigned type), any other target
// the assignment's type.
TypeNode* assignvaluetype(Parser& P, const ExprNode* e) {
    TypeNode* t = basetype(e->left->type);
    if (t && (t->code == ty::IntField || t->code == ty::LongField) && t->bitwidth() < 32) return promotetype(P, t, 0);
    return e->type;
}

// The target alone: the value of an assignment that stores nothing new.
ExprNode* targetalone(Parser& P, ExprNode* e) {
    ExprNode* t = convertexpr(P, e->left, assignvaluetype(P, e));
    t->nflags |= nf::NotLvalue;
    return t;
}

ExprNode* storeconst(Parser& P, ExprNode* e, uint32_t v) {
    e->op = 95;
    e->right = mkconst(P, v, e->left->type);
    return e;
}

// `=` into a bit-field of `y & c` where c holds every bit of the field:
// the store keeps only those bits, so y is enough.
void dropfieldmask(Parser& P, ExprNode* e) {
    uint32_t width = basetype(e->left->type)->bitwidth();
    uint32_t m = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    ExprNode* v = e->right;
    for (;;) {
        uint32_t size = typesize(P, v->type);
        if (size < 4 && ty::isinteger(tcode(v))) {
            uint32_t tm = size == 1 ? 0xFFu : 0xFFFFu;
            if ((tm & m) != m) return;
        }
        if (v->op != opc::Cast || !v->left) break;
        v = v->left;
    }
    if (v->op == 104 && isintconst(v->right) && (v->right->value & m) == m) e->right = v->left;
}

// A value that is never negative after the integer promotions.
bool nonnegative(Parser& P, const ExprNode* y) {
    if (isintconst(y)) return isunsignedcode(tcode(y)) || tgt::sval(narrowvalue(P, y->value, y->type)) >= 0;
    uint16_t c = tcode(y);
    return ty::isinteger(c) && isunsignedcode(c) && typesize(P, y->type) < 4;
}

// Whether t op= y, which computes in t's own type, gives what C's t op y
// gives in the common type of the promoted operands (optype). The low bits
// of + - * & | ^ << do not depend on the type. A division, remainder or
// right shift of a signed char or short computes in int; of an unsigned
// one, or of a 4-byte t, it needs the signedness of optype (>> always has
// it), or else an unsigned t and a y that cannot be negative (both operands
// are then non-negative). A floating operation must be in t's own type.
bool compoundholds(Parser& P, uint8_t op, TypeNode* target, TypeNode* optype, const ExprNode* y) {
    uint16_t tc = codeof(target), oc = codeof(optype);
    if (ty::isfloating(tc) || ty::isfloating(oc)) return sametype(P, target, optype);
    if (op != 68 && op != 69 && op != 71) return true;
    if (!isunsignedcode(tc) && typesize(P, target) < 4) return false;
    if (op == 71 || isunsignedcode(tc) == isunsignedcode(oc)) return true;
    return isunsignedcode(tc) && nonnegative(P, y);
}

// t op= y whose compound form would compute in the wrong type becomes
// t = t op y (the store narrows). The target is read once more: a copy of
// it when reading has no side effects, else through a temporary that holds
// its address, (p = &t, *p = *p op y). Null when neither applies.
ExprNode* widencompound(Parser& P, ExprNode* e) {
    ExprNode* t = e->left;
    ExprNode* again = nullptr;
    ExprNode* first = nullptr;
    if (isleaf(t) || isfree(P, t)) {
        again = copytree(P, t);
    } else if (t->op == opc::Ind && t->left && P.decl.infunction) {
        ExprNode* p = newtemp(P, t->left->type);
        ExprNode* set = newexpr(P, tok::Assign);
        set->left = p;
        set->right = t->left;
        first = binop(P, set);
        t->left = copyleaf(P, p);
        again = mknode(P, opc::Ind, t->type, copyleaf(P, p));
        again->nflags = t->nflags;
    } else {
        return nullptr;
    }
    // a floating operation gets the target's value converted in the tree
    TypeNode* optype = commontype(P, t->type, e->right->type);
    if (ty::isfloating(codeof(optype))) again = convertexpr(P, again, optype);
    ExprNode* store = newexpr(P, tok::Assign);
    store->left = t;
    store->right = binop(P, mknode(P, binaryof(e->op), nullptr, again, e->right));
    store->savedpos = e->savedpos;
    ExprNode* r = assignop(P, store);
    if (!first) return r;
    ExprNode* c = mknode(P, opc::Comma, r->type, first, r);
    c->nflags |= nf::NotLvalue;
    return c;
}

// A compound assignment of arithmetic operands whose own form computes in
// the wrong type.
bool needswiden(Parser& P, const ExprNode* e) {
    if (e->op < 81 || e->op > 90) return false;
    ExprNode* y = e->right;
    uint16_t tc = tcode(e->left), yc = tcode(y);
    if (!isarithcode(tc) || !isarithcode(yc)) return false;
    uint8_t op = binaryof(e->op);
    if ((ty::isfloating(tc) || ty::isfloating(yc)) && op != 97 && op != 98 && op != 99 && op != 68) return false;
    return !compoundholds(P, op, e->left->type, commontype(P, e->left->type, y->type), y);
}

ExprNode* arithmetictarget(Parser& P, ExprNode* e, uint8_t as) {
    ExprNode* t = e->left;
    ExprNode* v = e->right;
    uint16_t tc = tcode(t), vc = tcode(v);
    if (vc == ty::Pointer) {
        putdiag(P, "incompatible pointer assignment");
        return e;
    }
    if (vc == ty::Struct || vc == ty::Union) {
        putdiag(P, "incompatible struct/union assignment");
        return e;
    }
    if (vc == ty::Void) {
        putdiag(P, "illegal void usage");
        return e;
    }
    bool floating = ty::isfloating(tc) || ty::isfloating(vc);
    if (floating && as != 95 && as != 81 && as != 82 && as != 83 && as != 84) {
        putdiag(P, "invalid floating point operation");
        return e;
    }
    bool integer = ty::isinteger(tc);
    if (!isintconst(v) && sameexpr(P, v, t, 1)) {
        switch (as) {
        case 81:
            if (integer && e->op == 81) {
                e->op = 86;
                e->right = mkconst(P, 1, P.types.sint);
                return e;
            }
            break;
        case 82:
        case 85:
        case 89:
            if (integer && e->op == as) return storeconst(P, e, 0);
            break;
        case 84:
            if (integer) return storeconst(P, e, 1);
            break;
        case 88:
        case 90:
        case 95: return targetalone(P, e);
        default: break;
        }
    }
    if (isintconst(v) && integer && e->op == as) {
        uint32_t c = v->value;
        bool issigned = !isunsignedcode(codeof(e->type));
        // an unsigned int operand makes the operation unsigned (not a shift's count)
        if (as != 86 && as != 87 && isunsignedcode(codeof(v->type)) && typesize(P, v->type) >= 4) issigned = false;
        int k = 0;
        if (c == 0) {
            switch (as) {
            case 81:
            case 82:
            case 86:
            case 87:
            case 89:
            case 90: return targetalone(P, e);
            case 83:
            case 88: return storeconst(P, e, 0);
            case 84:
            case 85:
                if (!(v->nflags & nf::ObjectValue)) markzero(P, v, as, e);
                return e;
            default: break;
            }
        } else if (c == 1) {
            if (as == 83 || as == 84) return targetalone(P, e);
            if (as == 85) return storeconst(P, e, 0);
        } else if (c == 0xFFFFFFFFu && tgt::sval(narrowvalue(P, c, v->type)) == -1) {
            if (as == 83 || (as == 84 && issigned)) {
                if (ExprNode* copy = (isleaf(t) || isfree(P, t)) ? copytarget(P, t) : nullptr) {
                    e->op = 95;
                    ExprNode* n = mknode(P, opc::Neg, e->type, copy);
                    e->right = n;
                    return e;
                }
            }
            if (as == 88) return targetalone(P, e);
            if (as == 90) return storeconst(P, e, 0xFFFFFFFFu);
        }
        if (c > 1 && tgt::ispow2(c, k)) {
            if (as == 83) {
                e->op = 86;
                e->right = mkconst(P, static_cast<uint32_t>(k), P.types.sint);
                return e;
            }
            // (a shift in place shifts in the target's type)
            if (as == 84 && !issigned && isunsignedcode(codeof(e->type))) {
                e->op = 87;
                e->right = mkconst(P, static_cast<uint32_t>(k), P.types.sint);
                return e;
            }
            if (as == 85 && !issigned) {
                e->op = 88;
                e->right = mkconst(P, c - 1, v->type);
                return e;
            }
        }
    }
    if (!ty::isfloating(tc) && isfloatconst(v)) e->right = castexpr(P, mknode(P, opc::Cast, t->type, v));
    // a floating value stored into a 32-bit field is converted to the
    // field's unsigned int first: the value of the assignment is that int
    else if (ty::isbitfield(tc) && ty::isfloating(vc) && basetype(t->type)->bitwidth() >= 32)
        e->right = convertexpr(P, v, P.types.uint);
    return e;
}

ExprNode* pointertarget(Parser& P, ExprNode* e, uint8_t as) {
    ExprNode* t = e->left;
    ExprNode* v = e->right;
    if (as == 95) {
        if (!(isintconst(v) && v->value == 0) && !typecompat(P, t->type, v->type)) putdiag(P, "incompatible pointer types");
        return e;
    }
    if (as != 81 && as != 82) {
        putdiag(P, "incompatible pointer operation");
        return e;
    }
    if (!ty::isinteger(tcode(v))) {
        putdiag(P, "incompatible pointer operand");
        return e;
    }
    if (isintconst(v) && v->value == 0 && e->op == as) return targetalone(P, e);
    if (e->nflags & nf::Scaled) return e;
    uint32_t s = sizeoftype(P, basetype(t->type)->subtype);
    if (isintconst(v))
        v->value *= s;
    else if (s > 1)
        e->right = binop(P, mknode(P, 99, nullptr, v, mkconst(P, s, P.types.sint)));
    return e;
}

// The value of an assignment to a bit-field is what the field holds
// afterwards: the stored value cut to the field's width, of the field's
// promoted type (a postfix one gives the old value).
ExprNode* fieldvalue(Parser& P, ExprNode* e) {
    if (!e || !isassignop(e->op) || e->op == opc::PostInc || e->op == opc::PostDec || !e->left) return e;
    TypeNode* t = basetype(e->left->type);
    if (!t || !ty::isbitfield(t->code) || t->bitwidth() >= 32) return e;
    TypeNode* vt = promotetype(P, t, 0);
    ExprNode* v = mknode(P, 104, vt, e, mkconst(P, (1u << t->bitwidth()) - 1, vt));
    v->nflags |= nf::NotLvalue;
    return v;
}

ExprNode* assignbody(Parser& P, ExprNode* e);

}  // namespace

ExprNode* assignop(Parser& P, ExprNode* e) {
    bool postfix = e && (e->op == opc::PostInc || e->op == opc::PostDec);
    e = assignbody(P, e);
    if (!postfix) return fieldvalue(P, e);
    // the old value of a bit-field, of the field's promoted type
    if (e && e->left && (e->op == opc::PostInc || e->op == opc::PostDec)) return convertexpr(P, e, assignvaluetype(P, e));
    return e;
}

namespace {

ExprNode* assignbody(Parser& P, ExprNode* e) {
    if (!e || !e->left || !e->right) return e;
    if (needswiden(P, e))
        if (ExprNode* r = widencompound(P, e)) return r;
    ExprNode* t = e->left;
    uint8_t as = e->op == opc::PostInc ? 81 : e->op == opc::PostDec ? 82 : e->op;
    if (isnamed(t)) {
        Symbol* s = t->sym;
        s->prevsetstamp = s->setstamp;
        s->setstamp = P.syms.sequence;
        nextstamp(P);
        s->flags |= sf::Assigned;
    }
    replaceconst(P, &e->right, as == 84 || as == 85);
    uint16_t tc = tcode(t);
    // checked before the known value narrows a constant in place
    if (P.opt.warnlevel) checkrange(P, as, t->type, e->right);
    if (!P.opt.cp && !P.ex.nclevel) {
        if (P.ex.opencond)
            forgetall(P);
        else if (tc == ty::Struct)
            forgetvalue(P, t);
        else
            recordvalue(P, e, e->right);
    }
    if (e->op == 95) {
        ExprNode* v = e->right;
        if (v->op == opc::Cast && v->left && sametype(P, v->type, t->type)) v = v->left;
        ExprNode* y = nullptr;
        bool narrowed = (v->nflags & nf::Typed) && !sametype(P, v->type, t->type);
        if (isbinary(v->op) && v->left && v->right && !narrowed) {
            switch (v->op) {
            case 68:
            case 69:
            case 70:
            case 71:
            case 98:
                if (sameexpr(P, v->left, t, 0)) y = v->right;
                break;
            case 73:
            case 74:
            case 97:
            case 99:
            case 104:
                if (sameexpr(P, v->left, t, 0))
                    y = v->right;
                else if (sameexpr(P, v->right, t, 0))
                    y = v->left;
                break;
            default: break;
            }
        }
        if (y && (tc == ty::Pointer ? ty::isinteger(tcode(y)) : compoundholds(P, v->op, t->type, v->type, y))) {
            e->op = as = compoundof(v->op);
            e->right = y;
            e->nflags |= nf::Scaled;
            if (v->savedpos) e->savedpos = v->savedpos;
        }
    }
    // a signed division or remainder by a field narrower than its unit
    // divides by an int (not by the unit's unsigned type)
    if ((as == 84 || as == 85) && ty::isinteger(tc) && !isunsignedcode(tc)) fieldtoint(P, &e->right);
    if (as == 86 || as == 87) {
        uint16_t rc = tcode(e->right);
        if (ty::isfloating(rc))
            putdiag(P, "invalid shift count type");
        else if ((rc & 0xF0) == 0x40)
            e->right = convertexpr(P, e->right, P.types.sint);
    }
    if (e->op == 95 && ty::isbitfield(tc) && !isleaf(e->right)) dropfieldmask(P, e);
    e->type = t->type;
    // the value of any assignment to a bit-field but a plain one is the
    // field's unsigned base type (fieldvalue masks it to the field)
    if (e->op != 95 && ty::isbitfield(tc)) {
        switch (tc & 0xF0) {
        case 0x10: e->type = P.types.uchar; break;
        case 0x20: e->type = P.types.ushrt; break;
        case 0x40: e->type = P.types.ulong; break;
        default: e->type = P.types.uint; break;
        }
    }
    if (!checktarget(P, t)) return e;
    if (tc == ty::Struct || tc == ty::Union) {
        if (!basetype(t->type)->members)
            putdiag(P, "incomplete type for assignment");
        else if (!sametype(P, t->type, e->right->type))
            putdiag(P, "incompatible types in struct/union assignment");
        else if (e->op != 95)
            putdiag(P, "invalid struct/union operation");
        return e;
    }
    decayexpr(P, e->right);
    if (tc == ty::Pointer) return pointertarget(P, e, as);
    return arithmetictarget(P, e, as);
}

}  // namespace

}  // namespace cpppc
