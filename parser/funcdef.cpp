// Function definitions: old-style parameter declarations, the layout of
// the parameters in the frame, the body (stmt.cpp), the per-function
// pipeline (later.cpp) and the release of every record of the function.
// An inline function is parsed and checked like any other, but its body's
// tokens are recorded and nothing is written: each call replays them
// (inline.cpp).
//
// function-definition := declarator [ old-style-parameters ] compound
// old-style-parameters := { declaration-specifiers declarator { ',' declarator } ';' }
#include "parser/exprtree.h"
#include "toollib/ir/ir.h"
#include "parser/tokencodes.h"

namespace cpppc {

namespace {

// The types of a symbol that outlives the function, out of the recycled
// pool: pointer, array and function steps are copied to permanent nodes.
TypeNode* permanenttype(Parser& P, TypeNode* t, int depth) {
    // The depth limit ends the copy after 64 levels and hands back the rest of the chain
    // unchanged. A null type comes back as null.
    if (!t || depth > 64) return t;
    switch (t->code) {
    case ty::Pointer:
    case ty::Array:
    case ty::Function: break;
    default: return t;
    }
    // The new node keeps its own link across the whole-node copy. Only its code gains
    // ty::Permanent, and the other fields come from t.
    TypeNode* c = newtype(P, static_cast<uint16_t>(t->code | ty::Permanent), nullptr);
    TypeNode* link = c->link;
    *c = *t;
    c->link = link;
    // The parameter list is shared with t through the node copy, so the parameter symbols' types
    // are replaced in place rather than in a new list.
    c->subtype = permanenttype(P, t->subtype, depth + 1);
    if (t->code == ty::Function)
        for (Symbol* p = c->params; p; p = p->next) p->type = permanenttype(P, p->type, depth + 1);
    return c;
}

// A parameter's promoted type; float stays float with -f.
TypeNode* promoted(Parser& P, TypeNode* t) { return promotetype(P, t, 1); }

// The parameter is entered in the ordinary scope, marked declared and stamped with the current
// declaration sequence.
Symbol* newparam(Parser& P, const unsigned char* name, uint8_t sclass, TypeNode* type, uint16_t attributes) {
    Symbol* s = newsym(P, &P.syms.scopes.ordinary, name, sclass, type);
    s->attributes = attributes;
    s->flags = sf::Declared;
    s->declstamp = P.syms.sequence;
    return s;
}

// Releases a list of symbols to the free list.
void releaselist(Parser& P, Symbol* list) {
    // A null list is left alone. A null end makes popscope release the whole list.
    if (list) popscope(P, &list, nullptr);
}

// Parses one function definition. run sets up the scope marks and per-function state, reads the
// body and runs the pipeline. release then undoes all of it, so run must reach release or return
// before the body.
class FunctionParser {
public:
    FunctionParser(Parser& p, Symbol* s) : P(p), S(p.syms.scopes), fs(s), f(s->type) {}

    // Returns 0 when no brace follows, so the declarator was only a declaration. Returns 1 after a
    // body.
    int run(uint32_t line) {
        savedmark = S.ordinarymark;
        savedtagmark = S.tagmark;
        // The current scope heads become the marks. Everything entered from here on lies before
        // head and taghead, so popscope can remove exactly the function's symbols.
        S.ordinarymark = S.ordinary;
        S.tagmark = S.tags;
        head = S.ordinary;
        taghead = S.tags;
        marktypes(P);
        savedattr = fs->attributes;
        // Volatile on the function symbol marks variable arguments for the body. It is cleared
        // here, set only for a variadic prototype, and restored from savedattr on both exits.
        fs->attributes &= static_cast<uint16_t>(~attr::Volatile);
        bool proto = f->params && f->params->type;
        bool variadic = false;
        if (proto) {
            const Symbol* p = f->params;
            while (p && codeof(p->type) != ty::Void) p = p->next;
            // A prototype list counts as closed only when it holds a void-typed entry. With none,
            // the function is variadic.
            variadic = !p;
        }
        if (variadic) fs->attributes |= attr::Volatile;
        // This is read before the body, whose own references would set these flags.
        bool usedbefore = (fs->flags & (sf::Referenced | sf::Called)) != 0;
        bool identlist = f->params && !f->params->type;
        // Old-style declarations are looked for only after an identifier list, whose parameters
        // have no types.
        bool olddecls = identlist && oldstyle();
        Token* brace = nexttoken(P);
        if (brace->code != tok::LBrace) {
            if (olddecls) putdiag(P, "bad function declaration");
            // This undoes what oldstyle entered. A declaration without a storage class that was
            // never defined becomes extern.
            popscope(P, &S.ordinary, head);
            S.ordinarymark = savedmark;
            S.tagmark = savedtagmark;
            pushtoken(P);
            if (fs->sclass == sc::None && !(fs->flags & sf::Written)) fs->sclass = sc::Extern;
            fs->attributes = savedattr;
            return 0;
        }
        uint32_t braceline = brace->line;
        // an old-style definition's declaration line is its brace's, not
        // that of the parameter declarations read after the declarator
        if (olddecls) line = braceline;
        // The old-style parameter symbols sit between S.ordinary and head. They start with no
        // weight and no block link.
        for (Symbol* s = S.ordinary; s != head; s = s->next) {   // old-style parameter declarations
            s->weight = 0;
            s->blocklink = nullptr;
        }
        clearweights(P);
        // what the prototype declared is seen by the body
        for (Symbol* c = f->members; c; c = c->next) {
            Symbol* e = newsym(P, &S.ordinary, c->name, c->sclass, c->type);
            e->value = c->value;
            e->flags = c->flags;
            e->attributes = c->attributes;
        }
        for (Symbol* t = f->prototags; t; t = t->next) {
            Symbol* e = newsym(P, &S.tags, t->name, t->sclass, t->type);
            e->flags = t->flags;
        }
        // paramsize is handed to putfunc as the frame bytes of the parameters.
        uint32_t paramsize = layout(identlist);
        if (variadic && (fs->attributes & attr::Nostack)) putdiag(P, "variable arguments not allowed in nostack mode");
        // Written is set by release at the end of an earlier definition, so a second body for the
        // same symbol is reported here.
        if (fs->flags & sf::Written) putdiag(P, "redeclared function %.*s", namelength(fs->name), nametext(fs->name));

        FuncState& F = P.fn;
        F.func = fs;
        P.ex.defining = fs;
        P.decl.infunction = true;
        // All per-function state is reset before the body is parsed, because statements and
        // expressions read and append to it.
        F.compounds = F.lastcompound = F.switches = F.lastswitch = F.curswitch = nullptr;
        F.finalreturn = nullptr;
        F.caseindex.clear();
        F.loops = nullptr;
        F.loopstore.clear();
        F.calls = F.returnedcalls = 0;
        F.attributes = fs->attributes;
        F.rettype = f->subtype;
        F.braceline = braceline;
        uint16_t rc = codeof(F.rettype);
        // A struct or union return type without members is incomplete.
        if ((rc == ty::Struct || rc == ty::Union) && !basetype(F.rettype)->members) putdiag(P, "incomplete return type");
        P.ex.calls = 0;
        P.ex.loopdepth = 0;
        P.ex.inlinecalls = 0;
        F.expnest = 0;
        F.expcount = 0;
        F.toolarge = false;
        forgetall(P);
        bool isinline = fs->attributes & attr::Inline;
        // For an inline function, Expanding is set while its own body is parsed. The tokens from
        // the brace onward are recorded into the new recording that fs->body points to.
        if (isinline) {
            fs->flags |= sf::Expanding;
            F.recordings.emplace_back();
            fs->body = &F.recordings.back();
            F.recording = true;
            startrecording(P, fs->body, brace);
        }
        StmtNode* body = parseblock(P, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (isinline) {
            stoprecording(P);
            F.recording = false;
        }
        fs->flags &= ~sf::Expanding;
        for (Symbol* l = S.labels; l; l = l->next)
            if ((l->flags & sf::Referenced) && !(l->flags & sf::Declared))
                putdiag(P, "undefined label %.*s", namelength(l->name), nametext(l->name));
        // Promoted marks a function whose body made calls. The count is also kept in F.calls.
        if (P.ex.calls) fs->flags |= sf::Promoted;
        F.calls = P.ex.calls;

        // the pipeline
        if (P.errors) {
            // After errors, inline is dropped from both the live and the restored attributes and
            // the recording is detached, so no call replays a broken body. The body is lowered but
            // never written.
            fs->attributes &= static_cast<uint16_t>(~attr::Inline);
            savedattr &= static_cast<uint16_t>(~attr::Inline);
            fs->body = nullptr;
            lowerfunc(P, body);
        } else if (isinline) {
            // An inline body is only recorded. Nothing is written, and the prototype takes the
            // parameter usage instead.
            inlineprototype(usedbefore);
        } else {
            // With P.opt.an the passes are skipped, but putfunc still runs.
            if (!P.opt.an) {
                finishloops(P, body);
                if (!P.opt.ns) flowlocals(P, body);
                assignregs(P, body);
                putspaces(P);
                int32_t cp = P.opt.cp;
                // cp is forced to 1 only for the lowering and then put back.
                P.opt.cp = 1;
                lowerfunc(P, body);
                P.opt.cp = cp;
            }
            putfunc(P, fs, body, line, braceline, paramsize);
        }
        // The callback sees the body before release frees every record of the function.
        if (P.onfunction) P.onfunction(P, fs, body);
        release(body);
        return 1;
    }

private:
    Parser& P;
    Scopes& S;
    Symbol* fs;
    TypeNode* f;
    // These are the scope marks in force before the function and the heads at its start, restored
    // and popped to by release.
    Symbol *savedmark = nullptr, *savedtagmark = nullptr, *head = nullptr, *taghead = nullptr;
    uint16_t savedattr = 0;

    // The declarations of an identifier list's names; true when there were any.
    bool oldstyle() {
        // Declarations are read while the next token starts a type name or is register. The token
        // is pushed back so declhead reads it again.
        bool any = false, warned = false, reported = false;
        for (;;) {
            Token* t = nexttoken(P);
            bool starts = startstypename(P, t) || t->code == kw::Register;
            pushtoken(P);
            if (!starts) break;
            // The old-style diagnostic under P.opt.p is given once per definition, as is the
            // implicit-int warning.
            if (P.opt.p && !reported) {
                putdiag(P, "old style argument declaration");
                reported = true;
            }
            any = true;
            Decl common;
            declhead(P, common, allow::Param);
            for (;;) {
                // Each declarator starts from a fresh copy of the shared specifiers.
                Decl d = common;
                if (!declarator(P, d)) break;
                if (d.implicitint && !warned) {
                    putdiag(P, "W5implicit int type in argument declaration");
                    warned = true;
                }
                if (!d.s.name) {
                    putdiag(P, "missing argument name");
                } else {
                    Symbol* listed = nullptr;
                    // Names are compared as pointers. With duplicates in the list, the last match
                    // is taken.
                    for (Symbol* p = f->params; p; p = p->next)
                        if (p->name == d.s.name) listed = p;
                    if (!listed) {
                        putdiag(P, "%.*s not an argument", namelength(d.s.name), nametext(d.s.name));
                    } else {
                        uint8_t cls = d.s.sclass == kw::Register ? sc::RegParam : sc::Param;
                        Symbol* s = newparam(P, d.s.name, cls, d.s.type, d.s.attributes);
                        paramtopointer(P, s);
                        s->attributes = defaultspace(P, s->attributes, sc::Param, codeof(s->type));
                    }
                }
                if (nexttoken(P)->code != tok::Comma) {
                    pushtoken(P);
                    break;
                }
            }
            // After a missing semicolon, tokens are skipped through the next semicolon. Skipping
            // stops before a brace or the end, so the body can still be parsed.
            if (nexttoken(P)->code != tok::Semi) {
                pushtoken(P);
                putdiag(P, "missing ; in argument declaration");
                for (;;) {
                    Token* r = nexttoken(P);
                    if (r->code == tok::Semi) break;
                    if (r->code == tok::LBrace || r->code == tok::End) {
                        pushtoken(P);
                        break;
                    }
                }
            }
        }
        return any;
    }

    void place(Symbol* s, uint32_t& offset) {
        // The slot is laid out from the promoted type, not the declared one.
        TypeNode* pt = promoted(P, s->type);
        offset = static_cast<uint32_t>(alignup(static_cast<int32_t>(offset), pt));
        s->value = offset;
        uint64_t end = uint64_t{offset} + ir::argslot(typesize(P, pt));
        // frame offsets are signed 32-bit values
        if (end > 0x7FFFFFFF && offset <= 0x7FFFFFFF) putdiag(P, "frame too large");
        offset = static_cast<uint32_t>(end);
        s->flags |= sf::Declared;
        // Promoted is set when promotion changed the type to one that is not the same type.
        if (pt != s->type && !sametype(P, pt, s->type)) s->flags |= sf::Promoted;
    }

    // The parameters in list order from offset 0; the bytes they take.
    uint32_t layout(bool identlist) {
        uint32_t offset = 0;
        bool isinline = fs->attributes & attr::Inline;
        P.fn.params.clear();
        if (identlist) {
            for (Symbol* p = f->params; p; p = p->next) {
                Symbol* s = lookupsym(P, p->name, &S.ordinary, head);
                if (!s) {
                    s = newparam(P, p->name, sc::Param, P.types.sint, 0);
                    s->attributes = defaultspace(P, 0, sc::Param, ty::Int);
                }
                place(s, offset);
                P.fn.params.push_back(s);
            }
            return offset;
        }
        uint16_t paramdefault = defaultspace(P, 0, sc::Param, ty::Int) & attr::Space;
        for (Symbol* p = f->params; p; p = p->next) {
            if (codeof(p->type) == ty::Void && !p->name) break;
            if (!p->name) {
                putdiag(P, "missing argument name");
                continue;
            }
            bool reg = p->sclass == kw::Register;
            // The parameters of an inline function become auto or register locals, because its
            // expansions bind them to the arguments.
            uint8_t cls = isinline ? (reg ? sc::Register : sc::Auto) : (reg ? sc::RegParam : sc::Param);
            Symbol* s = newparam(P, p->name, cls, p->type, p->attributes);
            // Only pointer and function parameters may carry an explicit space other than the
            // default for an int parameter.
            if (codeof(p->type) != ty::Pointer && codeof(p->type) != ty::Function && (p->attributes & attr::Space) &&
                (p->attributes & attr::Space) != paramdefault)
                putdiag(P, "invalid space for argument %.*s", namelength(p->name), nametext(p->name));
            place(s, offset);
            P.fn.params.push_back(s);
        }
        return offset;
    }

    // An inline function's prototype takes from the body's parameter
    // locals what the expansions need to bind arguments.
    void inlineprototype(bool usedbefore) {
        bool proto = f->params && f->params->type;
        if (!proto) {
            putdiag(P, "missing prototype for inline function %.*s", namelength(fs->name), nametext(fs->name));
            // Without a prototype the identifier list is dropped, so expansions have no parameters
            // to bind.
            f->params = nullptr;
        } else {
            const Symbol* p = f->params;
            while (p && codeof(p->type) != ty::Void) p = p->next;
            // A prototype without a void entry is variadic, which is reported for an inline
            // function.
            if (!p) putdiag(P, "invalid prototype for inline function %.*s", namelength(fs->name), nametext(fs->name));
        }
        for (Symbol* p = f->params; p; p = p->next) {
            if (!p->name) continue;
            Symbol* local = nullptr;
            // The body's locals above head are searched. The match found last, the one nearest
            // head, is used.
            for (Symbol* s = S.ordinary; s && s != head; s = s->next)
                if (s->name == p->name) local = s;
            if (!local) continue;
            // The prototype's parameter takes only the Referenced, Untracked and Assigned bits and
            // the weight of the body's local. Its other flags stay.
            p->flags = (p->flags & ~(sf::Referenced | sf::Untracked | sf::Assigned)) |
                       (local->flags & (sf::Referenced | sf::Untracked | sf::Assigned));
            p->weight = local->weight;
        }
        // A static inline function drops to no storage class.
        if (fs->sclass == sc::Static) fs->sclass = sc::None;
        // An inline function that was referenced or called before its definition is reported.
        if (usedbefore)
            putdiag(P, "usage conflict for inline function %.*s", namelength(fs->name), nametext(fs->name));
    }

    // The per-block lists (labels, compound locals, switch cases) are released first. Then the
    // function's scope is popped back to head and taghead and the marks restored, before the
    // statement, expression and type pools are released.
    void release(StmtNode*) {
        FuncState& F = P.fn;
        releaselist(P, S.labels);
        S.labels = nullptr;
        releaselist(P, S.inlinelabels);
        S.inlinelabels = nullptr;
        for (StmtNode* c = F.compounds; c; c = c->aux) {
            releaselist(P, c->locals);
            c->locals = nullptr;
        }
        for (StmtNode* w = F.switches; w; w = w->nextswitch) {
            releaselist(P, w->cases);
            w->cases = nullptr;
        }
        popscope(P, &S.ordinary, head);
        popscope(P, &S.tags, taghead);
        S.ordinarymark = savedmark;
        S.tagmark = savedtagmark;
        F.compounds = F.lastcompound = F.switches = F.lastswitch = F.curswitch = nullptr;
        F.finalreturn = nullptr;
        F.caseindex.clear();
        F.func = nullptr;
        F.loops = nullptr;
        F.loopstore.clear();
        F.temps.clear();
        F.itemps.clear();
        F.loopnotes.clear();
        P.ex.defining = nullptr;
        releasestmts(P);
        releaseexprs(P);
        releasetypes(P);
        // These flags make a later body for the same symbol fail the redeclaration check in run.
        fs->flags |= sf::Declared | sf::Written;
        P.decl.infunction = false;
        fs->attributes = savedattr;
    }
};

}  // namespace

// A null symbol is ignored. Otherwise the symbol's type is moved out of the recycled pool.
void makepermanent(Parser& P, Symbol* s) {
    if (s) s->type = permanenttype(P, s->type, 0);
}

int funcdef(Parser& P, Symbol* s, uint32_t line) {
    // A definition met while a body is being parsed is refused with 0.
    if (P.decl.infunction) {
        // a definition inside a body (never reached from extdecl)
        return 0;
    }
    FunctionParser fp(P, s);
    return fp.run(line);
}

}  // namespace cpppc
