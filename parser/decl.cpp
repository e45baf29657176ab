// Declaration specifiers and declarators, shared by external declarations,
// parameters, struct members, type names and the attribute pragma.
//
// declhead fills one declaration record (a Symbol with what the parse
// noticed) that is copied for every declarator. A declarator wraps the
// record's type from the outside in: each '*' wraps it in a pointer whose
// attribute word is what was written before the '*'; suffixes are applied
// innermost first; a parenthesized inner declarator is parsed into a record
// of its own whose innermost node then takes the outer type.
//
// declaration-specifiers := { storage-class | type-specifier | qualifier | '@' space | typedef-name }
// declarator             := { '*' { qualifier | '@' space } } ( name | '(' declarator ')' | )
//                           { '(' parameters ')' | '[' [constant] ']' }
#include <vector>

#include "parser/parser.h"
#include "parser/tokencodes.h"

namespace cpppc {

namespace {

// Bits of the specifier word that code outside the keyword table tests by name. kBitTypedef is set
// only when a typedef name is taken and kBitLongLong only by a second 'long', so neither comes
// from a keyword lookup.
constexpr uint32_t kBitConst = 0x0100, kBitVolatile = 0x0200, kBitTag = 0x0800, kBitTypedef = 0x1000;
constexpr uint32_t kBitLong = 0x0008, kBitLongLong = 0x2000;

// Maps a specifier or qualifier keyword to its bit. struct, union and enum share kBitTag, so two
// tag keywords in one declaration reach addtypespec's "repeated type specifier".
struct SpecKeyword {
    uint16_t code;
    uint32_t bit;
};
constexpr SpecKeyword kSpecKeywords[] = {
    {kw::Char, 0x0001},     {kw::Short, 0x0002},    {kw::Int, 0x0004},   {kw::Long, kBitLong},
    {kw::Float, 0x0010},    {kw::Double, 0x0020},   {kw::Signed, 0x0040}, {kw::Unsigned, 0x0080},
    {kw::Const, kBitConst}, {kw::Volatile, kBitVolatile}, {kw::Void, 0x0400}, {kw::Struct, kBitTag},
    {kw::Union, kBitTag},   {kw::Enum, kBitTag},
};

// Maps a storage-class keyword to the allow:: bit that the caller's allowed mask must contain.
// inline is looked up by its tok code, not a kw code.
struct ClassKeyword {
    uint16_t code;
    uint32_t allowed;
};
constexpr ClassKeyword kClassKeywords[] = {
    {kw::Extern, allow::Extern}, {kw::Static, allow::Static}, {kw::Typedef, allow::Typedef},
    {kw::Auto, allow::Auto},     {kw::Register, allow::Register}, {tok::Inline, allow::Inline},
};

// The combinations of type-specifier bits and the types they give.
struct SpecType {
    // The specifier word with const and volatile already removed. The whole word must match for
    // the row to apply.
    uint32_t bits;
    TypeNode* BasicTypes::*node;
};
// Each row is the OR of the keyword bits above. For example, "unsigned long int" is
// 0x0080|0x0008|0x0004 = 0x008c and gives ulong, while "long long int" is 0x2000|0x0004 = 0x2004
// and gives slong. A word missing from the table, such as char with short, is diagnosed by
// declhead.
constexpr SpecType kSpecTypes[] = {
    {0x0001, &BasicTypes::plainchar}, {0x0041, &BasicTypes::chr},   {0x0081, &BasicTypes::uchar},
    {0x0002, &BasicTypes::shrt},      {0x0042, &BasicTypes::shrt},  {0x0082, &BasicTypes::ushrt},
    {0x0006, &BasicTypes::shrt},      {0x0046, &BasicTypes::shrt},  {0x0086, &BasicTypes::ushrt},
    {0x0004, &BasicTypes::sint},      {0x0044, &BasicTypes::sint},  {0x0084, &BasicTypes::uint},
    {0x0040, &BasicTypes::sint},      {0x0080, &BasicTypes::uint},  {0x0008, &BasicTypes::slong},
    {0x0048, &BasicTypes::slong},     {0x0088, &BasicTypes::ulong}, {0x000c, &BasicTypes::slong},
    {0x004c, &BasicTypes::slong},     {0x008c, &BasicTypes::ulong}, {0x2000, &BasicTypes::slong},
    {0x2040, &BasicTypes::slong},     {0x2080, &BasicTypes::ulong}, {0x2004, &BasicTypes::slong},
    {0x2044, &BasicTypes::slong},     {0x2084, &BasicTypes::ulong}, {0x0010, &BasicTypes::flt},
    {0x0020, &BasicTypes::dbl},       {0x0028, &BasicTypes::dbl},   {0x0400, &BasicTypes::vd},
};

// Linear search that returns 0 for a token that is no specifier or qualifier. Callers such as
// startstypename use that 0 as false.
uint32_t specbit(uint16_t code) {
    for (const SpecKeyword& k : kSpecKeywords)
        if (k.code == code) return k.bit;
    return 0;
}

// Returns the allow:: bit, or 0 when the token is no storage class. declhead relies on the bit
// being nonzero for every listed keyword.
uint32_t classbit(uint16_t code) {
    for (const ClassKeyword& k : kClassKeywords)
        if (k.code == code) return k.allowed;
    return 0;
}

// Qualifiers and space modifiers after a '*'.
void qualifiers(Parser& P, uint16_t& word) {
    // Reads '@' space modifiers and const and volatile until the first other token. That token is
    // pushed back so the declarator goes on from it.
    for (;;) {
        Token* t = nexttoken(P);
        if (t->code == tok::At) {
            word = spacemodifier(P, word);
            continue;
        }
        if (t->code == kw::Const || t->code == kw::Volatile) {
            uint16_t bit = t->code == kw::Const ? attr::Const : attr::Volatile;
            // Outside c99 a repeated qualifier is only reported. The bit is already set, so
            // skipping the OR changes nothing.
            if ((word & bit) && !P.opt.c99)
                putdiag(P, "repeated type qualifier");
            else
                word |= bit;
            continue;
        }
        pushtoken(P);
        return;
    }
}

// Null gives false. A struct node counts here only when it has a subtype.
bool isflexiblestruct(const TypeNode* t) { return t && t->code == ty::Struct && t->subtype; }

// Checks a derived node about to take `inner` as the type it derives from.
void checkderived(Parser& P, const TypeNode* node, TypeNode* inner) {
    // The derived node has no type to check yet. This happens at an inner declarator's innermost
    // node when the outer type is still null.
    if (!inner) return;
    if (node->code == ty::Function && (inner->code == ty::Function || inner->code == ty::Array))
        putdiag(P, "invalid function return type");
    // At most one array diagnostic is given, in this order of checks.
    if (node->code == ty::Array) {
        if (inner->code == ty::Function)
            putdiag(P, "invalid array type");
        else if (P.opt.c99 && isflexiblestruct(inner))
            putdiag(P, "invalid flexible array combination");
        else if (uint64_t{node->count()} * typesize(P, inner) > 0xFFFFFFFFu)
            putdiag(P, "array too large");
    }
}

}  // namespace

// Adds one keyword bit to the specifier word. A repeat is either turned into long long, allowed
// for qualifiers in c99, or diagnosed.
void addtypespec(Parser& P, uint32_t& bits, uint32_t bit) {
    if (!(bits & bit)) {
        bits |= bit;
        return;
    }
    // A second 'long' trades kBitLong for kBitLongLong. A third finds kBitLong clear and sets it
    // again, which gives 0x2008 plus any int bit; no table row matches that, so it becomes an
    // illegal combination.
    if (bit == kBitLong && !(bits & kBitLongLong)) {
        bits = (bits & ~kBitLong) | kBitLongLong;
        return;
    }
    if (bit == kBitConst || bit == kBitVolatile) {
        if (!P.opt.c99) putdiag(P, "repeated type qualifier");
        return;
    }
    putdiag(P, "repeated type specifier");
}

// Returns 1 when at least one specifier, storage class, space modifier or typedef name was read,
// otherwise 0. parseparams takes 0 as the start of an identifier list.
int declhead(Parser& P, Decl& d, uint32_t allowed) {
    Symbol& s = d.s;
    // Every field is reset because a Decl is reused: parseparams calls this again on the same
    // common record.
    s.sclass = 0;
    s.flags = 0;
    s.attributes = 0;
    s.value = 0;
    s.name = nullptr;
    s.type = nullptr;
    d.keywords = 0;
    d.signedat = nullptr;
    d.implicitint = d.declares = d.tagspec = d.fromtypedef = false;
    uint32_t bits = 0;
    TypeNode* tagtype = nullptr;
    TypeNode* typedeftype = nullptr;
    bool any = false;
    for (;;) {
        Token* t = nexttoken(P);
        uint16_t code = t->code;
        if (code == tok::At) {
            any = true;
            s.attributes = spacemodifier(P, s.attributes);
            continue;
        }
        if (uint32_t cls = classbit(code)) {
            any = true;
            // In a member context every storage class is rejected. Elsewhere the class must be in
            // the caller's allowed mask.
            if (allowed & allow::Member)
                putdiag(P, "unexpected storage class");
            else if (!(allowed & cls))
                putdiag(P, "illegal storage class");
            else if (s.sclass == sc::Static && code == tok::Inline)
                s.sclass = sc::Inline;
            else if (s.sclass)
                putdiag(P, "invalid storage class");
            else
                s.sclass = static_cast<uint8_t>(code);
            continue;
        }
        if (uint32_t bit = specbit(code)) {
            any = true;
            addtypespec(P, bits, bit);
            d.keywords |= bit;
            // Only the position of the first 'signed' is kept.
            if (bit == 0x0040 && !d.signedat) d.signedat = savepos(P);
            // The tag body is parsed at once. Its type is used only when the tag is the sole type
            // specifier.
            if (bit == kBitTag) {
                tagtype = parsetagtype(P, code, d);
                d.tagspec = true;
            }
            continue;
        }
        // A name is a typedef name only while no type specifier other than a qualifier has been
        // seen. So in "T U" with both names typedefs, U is left for the declarator, and in "int T"
        // the name T is the declared name.
        if (code == tok::Name && !(bits & ~(kBitConst | kBitVolatile))) {
            Symbol* td = findordinary(P, t->name);
            if (td && td->sclass == sc::Typedef) {
                any = true;
                if (!P.opt.c99 && (((bits & kBitConst) && (td->attributes & attr::Const)) ||
                                   ((bits & kBitVolatile) && (td->attributes & attr::Volatile))))
                    putdiag(P, "repeated type qualifier");
                // The typedef gives its type, value and space attributes, and is marked
                // referenced. kBitTypedef then stops any further name from being taken as a
                // typedef.
                typedeftype = td->type;
                s.value = td->value;
                mergespace(P, &s, td->attributes);
                td->flags |= sf::Referenced;
                bits |= kBitTypedef;
                d.fromtypedef = true;
                continue;
            }
        }
        // The first token that belongs to none of the groups is left for the declarator.
        pushtoken(P);
        break;
    }
    // Qualifiers move into the attributes and out of the word, so type selection below sees only
    // type specifiers.
    if (bits & kBitConst) s.attributes |= attr::Const;
    if (bits & kBitVolatile) s.attributes |= attr::Volatile;
    bits &= ~(kBitConst | kBitVolatile);
    // With no type specifier at all, as in "static x" or "const y", the type is int and the record
    // is marked as implicit int.
    if (bits == 0) {
        s.type = P.types.sint;
        d.implicitint = true;
    } else if (bits == kBitTypedef) {
        s.type = typedeftype;
    } else if (bits == kBitTag) {
        s.type = tagtype;
    } else {
        // s.type is still null from the reset, so a null after the scan means no row matched.
        for (const SpecType& st : kSpecTypes)
            if (st.bits == bits) s.type = P.types.*st.node;
        if (!s.type) {
            putdiag(P, "illegal combination of type specifiers");
            s.type = P.types.sint;
        }
    }
    return any ? 1 : 0;
}

// Depth limit for nested declarators, shared through p.decl.depth.
constexpr int kMaxDeclNesting = 100;

// The depth is raised before the test, so the 101st nested level is the first one refused.
DeclNesting::DeclNesting(Parser& p) : P(p), toodeep(++p.decl.depth > kMaxDeclNesting) {
    if (!toodeep) return;
    putdiag(P, "declaration too complex");
    // When the nesting is too deep, tokens are skipped up to ';' or the input end. That token is
    // pushed back so the caller still finds the end of the statement.
    for (;;) {
        uint16_t code = nexttoken(P)->code;
        if (code == tok::Semi || code == tok::End) {
            pushtoken(P);
            return;
        }
    }
}

// Returns 1 when a name, a parenthesized declarator, a function suffix or stars before ')' or '['
// were read. base marks where the record's own type starts, so the later passes touch only nodes
// made by this call.
int declarator(Parser& P, Decl& d) {
    TypeNode* base = d.s.type;
    d.star = d.funcsuffix = false;
    DeclNesting nesting(P);
    // When nesting is too deep, the type is left as declhead gave it.
    if (nesting.toodeep) return 0;
    // Each '*' wraps the current type. The qualifiers written before it become the pointer's
    // detail, and those after it collect for the next level. In "const int * volatile p", the
    // pointer's detail is const and p's own attributes end up volatile.
    for (;;) {
        if (nexttoken(P)->code != tok::Star) {
            pushtoken(P);
            break;
        }
        d.star = true;
        TypeNode* p = newtype(P, ty::Pointer, d.s.type);
        p->detail = d.s.attributes;
        d.s.attributes = 0;
        d.s.type = p;
        qualifiers(P, d.s.attributes);
    }

    int result = 0;
    Decl inner;
    bool hasinner = false;
    Token* t = nexttoken(P);
    if (t->code == tok::LParen) {
        // The '(' opens a nested declarator only when the recursive call found one or read a star.
        // For "int (int)" nothing matches, so the '(' is pushed back and read again as a parameter
        // list.
        if (declarator(P, inner) || inner.star) {
            hasinner = true;
            expecttoken(P, tok::RParen);
        } else {
            pushtoken(P);  // the '(' opens a function suffix
        }
        result = 1;
    } else if (t->code == tok::Name) {
        d.s.name = t->name;
        d.line = t->line;
        d.column = t->column;
        result = 1;
    } else {
        // Without a name, stars count as a declarator only before ')' or '['. In the cast "(int
        // *)" the result is 1, and with no star it is 0.
        result = d.star && (t->code == tok::RParen || t->code == tok::LBrack);
        pushtoken(P);
    }

    std::vector<TypeNode*> suffixes;
    for (;;) {
        uint16_t code = nexttoken(P)->code;
        if (code == tok::LParen) {
            TypeNode* f = newtype(P, ty::Function, nullptr);
            parseparams(P, f);
            expecttoken(P, tok::RParen);
            // Any function suffix marks the declared entity as code.
            d.s.attributes |= attr::Code;
            suffixes.push_back(f);
            result = 1;
        } else if (code == tok::LBrack) {
            TypeNode* a = newtype(P, ty::Array, nullptr);
            int32_t n = 0;
            // A dimension below 1 is reported and stored as 0, the same value a dimension left
            // unset at 0 gives.
            if (evalconst(P, n, 0) && n < 1) {
                putdiag(P, "invalid array dimension");
                n = 0;
            }
            a->detail = static_cast<uint32_t>(n);
            expecttoken(P, tok::RBrack);
            suffixes.push_back(a);
        } else {
            pushtoken(P);
            break;
        }
    }
    // Suffixes are applied from the last read to the first. For "a[2][3]", [3] wraps int and [2]
    // wraps that, giving an array of 2 arrays of 3 ints.
    for (auto it = suffixes.rbegin(); it != suffixes.rend(); ++it) {
        checkderived(P, *it, d.s.type);
        (*it)->subtype = d.s.type;
        d.s.type = *it;
    }
    // This is true only when the first suffix written is a function, that is, when the name itself
    // is declared as a function.
    if (!suffixes.empty()) d.funcsuffix = suffixes.front()->code == ty::Function;

    // Pointers made here take their pointed-to type's default space.
    for (TypeNode* n = d.s.type; n && n != base; n = n->subtype)
        if (n->code == ty::Pointer && n->subtype)
            n->detail = defaultspace(P, n->pointerattr(), sc::Pointee, n->subtype->code);

    // The outer type is hung below the inner declarator's innermost node. For "int (*fp)(void)",
    // the inner pointer gets the type "function returning int", so fp is a pointer to that
    // function.
    if (hasinner) {
        if (TypeNode* innermost = inner.s.type) {
            while (innermost->subtype) innermost = innermost->subtype;
            checkderived(P, innermost, d.s.type);
            innermost->subtype = d.s.type;
            // A pointer's space comes from the outer attributes, which apply to what it points at.
            // The declared object then takes the inner declarator's attributes.
            if (innermost->code == ty::Pointer) {
                innermost->detail = defaultspace(P, d.s.attributes, sc::Pointee, d.s.type ? d.s.type->code : 0);
                d.s.attributes = inner.s.attributes;
            } else if (innermost->code == ty::Function) {
                d.s.attributes = inner.s.attributes;
            }
            d.s.type = inner.s.type;
            // The inner declarator decides whether a function is declared directly: in
            // "(*fp)(void)" it does not.
            d.funcsuffix = inner.funcsuffix;
        }
        // The name and its position always come from the inner declarator.
        d.s.name = inner.s.name;
        d.line = inner.line;
        d.column = inner.column;
        d.star = d.star || inner.star;
    }
    return result;
}

// parameters := '...' | parameter { ',' parameter } [ ',' '...' ] | name { ',' name } |
void parseparams(Parser& P, TypeNode* f) {
    // The prototype scope lists are saved and cleared, so symbols declared inside this parameter
    // list are collected apart and stored on f. A parameter that is itself a function pointer
    // nests this through protodepth.
    Scopes& S = P.syms.scopes;
    Symbol* savedordinary = S.protoordinary;
    Symbol* savedtags = S.prototags;
    S.protoordinary = S.prototags = nullptr;
    ++S.protodepth;
    Symbol* head = nullptr;
    // tail points at the last next field, so parameters stay in source order.
    Symbol** tail = &head;
    auto append = [&](Symbol* p) {
        *tail = p;
        tail = &p->next;
    };
    // A nameless parameter never counts as a repeat.
    auto repeated = [&](const unsigned char* name) {
        for (Symbol* q = head; q && name; q = q->next)
            if (q->name == name) return true;
        return false;
    };

    // A list that is only '...' leaves params empty.
    if (nexttoken(P)->code != tok::Ellipsis) {
        pushtoken(P);
        Decl common;
        // With no specifiers, the list is read as bare names, an identifier list.
        if (declhead(P, common, allow::Param)) {
            bool variadic = false;
            for (;;) {
                // Each parameter starts from a copy of its own specifiers, so the declarator can
                // wrap the type without changing common.
                Decl d = common;
                declarator(P, d);
                // The token after the declarator is only looked at. It gives the recorded use
                // position and whether this parameter ends the list.
                Token* after = nexttoken(P);
                uint32_t line = after->line;
                uint16_t column = after->column;
                bool closes = after->code == tok::RParen;
                pushtoken(P);
                if (repeated(d.s.name))
                    putdiag(P, "redeclared proto argument %.*s", namelength(d.s.name), nametext(d.s.name));
                bool isvoid = d.s.type && d.s.type->code == ty::Void;
                // void is accepted only as the first entry directly before ')'. "(void)" adds no
                // symbol and leaves only the terminating void entry, while "(int, void)" is
                // reported.
                if (isvoid && (head || !closes)) {
                    putdiag(P, "bad void argument");
                } else {
                    Symbol* p = newsym(P, nullptr, d.s.name, d.s.sclass, d.s.type);
                    p->attributes = d.s.attributes;
                    p->useline = line;
                    p->usecolumn = column;
                    // Array and function parameters become pointers before the parameter's default
                    // space is applied.
                    paramtopointer(P, p);
                    p->attributes = defaultspace(P, p->attributes, sc::Param, p->type ? p->type->code : 0);
                    append(p);
                }
                if (nexttoken(P)->code != tok::Comma) {
                    pushtoken(P);
                    break;
                }
                // ", ..." ends a variadic list, and the '...' is consumed here.
                if (nexttoken(P)->code == tok::Ellipsis) {
                    variadic = true;
                    break;
                }
                pushtoken(P);
                // When specifiers are missing, the error is reported and the parse goes on,
                // because declhead has already set the type to int.
                if (!declhead(P, common, allow::Param)) putdiag(P, "bad proto argument type");
            }
            // A prototype of fixed arity ends in a nameless void entry.
            if (!variadic) append(newsym(P, nullptr, nullptr, 0, P.types.vd));
        } else {
            // Each name gets a symbol with no type. The list ends at the first non-name or when no
            // comma follows.
            for (;;) {
                Token* t = nexttoken(P);
                if (t->code != tok::Name) {
                    pushtoken(P);
                    break;
                }
                if (repeated(t->name)) putdiag(P, "redeclared argument %.*s", namelength(t->name), nametext(t->name));
                Symbol* p = newsym(P, nullptr, t->name, 0, nullptr);
                p->useline = t->line;
                p->usecolumn = t->column;
                append(p);
                if (nexttoken(P)->code != tok::Comma) {
                    pushtoken(P);
                    break;
                }
            }
        }
    }
    // members holds the ordinary symbols declared while the list was read. The outer lists are
    // then restored.
    f->params = head;
    f->members = S.protoordinary;
    f->prototags = S.prototags;
    S.protoordinary = savedordinary;
    S.prototags = savedtags;
    --S.protodepth;
}

// An array of T becomes a pointer to T, dropping the dimension. A function becomes a pointer to
// that function. Any other type is left alone.
void paramtopointer(Parser& P, Symbol* s) {
    TypeNode* t = s->type;
    if (!t || (t->code != ty::Array && t->code != ty::Function)) return;
    TypeNode* p = newtype(P, ty::Pointer, t->code == ty::Array ? t->subtype : t);
    // The parameter's own attributes set the new pointer's space and are then cleared.
    p->detail = defaultspace(P, s->attributes, sc::Pointee, p->subtype ? p->subtype->code : 0);
    s->attributes = 0;
    s->type = p;
}

void mergespace(Parser& P, Symbol* s, uint16_t other) {
    // A conflict needs space bits on both sides that differ. The attributes are merged with OR
    // even when a conflict is reported.
    if ((s->attributes & attr::Space) && (other & attr::Space) && ((s->attributes ^ other) & attr::Space))
        putdiag(P, "space attribute conflict");
    s->attributes |= other;
}

// Storage-class keywords do not start a type name, but '@', every specifier or qualifier keyword,
// and a name bound to a typedef do.
bool startstypename(Parser& P, const Token* t) {
    if (t->code == tok::At || specbit(t->code)) return true;
    if (t->code != tok::Name) return false;
    Symbol* s = findordinary(P, t->name);
    return s && s->sclass == sc::Typedef;
}

// type-name := declaration-specifiers abstract-declarator
TypeNode* parsetypename(Parser& P) {
    Decl d;
    // allow::None makes any storage class an illegal storage class here.
    declhead(P, d, allow::None);
    declarator(P, d);
    // The name is reported at its own position and width, but the type is still returned.
    if (d.s.name) putdiagat(P, d.line, d.column, namelength(d.s.name), "name unexpected in abstract type");
    return d.s.type;
}

}  // namespace cpppc
