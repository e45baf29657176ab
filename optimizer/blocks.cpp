// The passes that work on a label (the start of a block) and the pairing
// pass that runs once over a finished unit.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "optimizer/opt.h"
#include "optimizer/rewrite.h"

namespace opt {

namespace {

// The nearest instruction before n in list order, labels and texts passed.
InsnNode* insnbefore(InsnNode* n) {
    for (InsnNode* p = n->prev; p; p = p->prev)
        if (p->isinsn()) return p;
    return nullptr;
}

// B2: a branch to the very next line.
int nextlinebranch(Optimizer& o, InsnNode* label) {
    if (!enterpass(o, "B2")) return 0;
    InsnNode* p = insnbefore(label);
    if (!p || !islabelbranch(p) || p->link != label || p->isvolatile()) return 0;
    if ((p->crwrite & (Lr | Ctr | Call)) || (p->crread & (Lr | Ctr))) return 0;
    // nothing but labels and texts between the branch and its label
    for (InsnNode* q = p->next; q && q != label; q = q->next)
        if (q->isinsn() || (q->kind & KLabelText) == KLabelText) return 0;
    bool feeds = (p->gprread & ~(regbit(1) | regbit(2) | regbit(13))) || (p->crread & CrAll);
    InsnNode* before = feeds ? previnsn(o, p, false) : nullptr;
    delinsn(o, p);
    ++o.destructions;
    if (before) deadchain(o, before);
    return 1;
}

// F0: cross jumping. Ways into a label that end with the same instruction
// share one copy of it. The candidates are the line that falls into the
// label (F) and, failing matches of that, the first line before a jump to
// it (F2); every other way in is a match of the candidate or a miss.
//  - Without misses every way in ends alike: one copy after the label
//    does, and the lines before the jumps go.
//  - With misses the candidate stays where it is, a new label goes in
//    front of it, and each jump whose line before it is the same line is
//    turned to that label, its line deleted: it now runs the candidate and
//    reaches the label through it.
// A visit looks at each way in once.
int crossjump(Optimizer& o, InsnNode* label) {
    if (!enterpass(o, "F0")) return 0;
    if (!label->rec || label->rec->refs.empty() || label->isvolatile()) return 0;
    InsnNode* p = insnbefore(label);
    if (!p) return 0;
    auto plain = [](const InsnNode* q) { return q && q->isinsn() && !q->isvolatile() && !barrier(q); };
    auto same = [&](const InsnNode* q, const InsnNode* base) {
        return plain(q) && plain(base) && q->kind == base->kind && q->text == base->text;
    };
    InsnNode* f = nullptr;
    if (fallsthrough(p)) {
        // a label between them is another way in that runs no part of P
        for (InsnNode* q = p->next; q != label; q = q->next)
            if (q->islabel() || (q->kind & KLabelText) == KLabelText) return 0;
        f = p;
    }
    struct Way {
        InsnNode* jump;
        InsnNode* line;   // the line before the jump
    };
    std::vector<Way> ways;
    InsnNode* f2 = nullptr;
    int fmatch = 0, fmiss = 0, f2match = 0, f2miss = 0;
    const std::vector<InsnNode*>& refs = label->rec->refs;
    for (size_t k = refs.size(); k-- > 0;) {
        InsnNode* r = refs[k];
        if (!r->isinsn() || !isjump(r) || r->isvolatile()) {   // a conditional branch, a jump table
            ++fmiss, ++f2miss;
            continue;
        }
        InsnNode* q = r->prev;
        while (q && q->istext() && (q->kind & KLabelText) != KLabelText) q = q->prev;
        if (!q || !q->isinsn()) return 0;
        ways.push_back({r, q});
        bool ends = !fallsthrough(q);   // a jump or an exit
        if (!f2) {
            if (ends) {
                ++f2miss;
            } else {
                f2 = q;
                if (f) ++f2miss;   // the way falling into the label
            }
        } else if (same(q, f2)) {
            ++f2match;
        } else {
            ++f2miss;
        }
        if (f) {
            if (same(q, f))
                ++fmatch;
            else
                ++fmiss;
        }
    }
    InsnNode* base = nullptr;
    int misses = 0, matches = 0;
    if (f && fmatch) {
        base = f, misses = fmiss, matches = fmatch;
    } else if (f2 && f2match) {
        base = f2, misses = f2miss, matches = f2match;
    } else {
        return 0;
    }
    if (!armed(o)) return 0;
    if (!misses) {
        putafter(o, label, lineof(base));
        for (const Way& w : ways)
            if (w.line != base) {
                delinsn(o, w.line);
                ++o.destructions;
            }
        delinsn(o, base);
        return 1;
    }
    InsnNode* at = newlabel(o, base, matches);
    std::string jump = "b " + std::string(labelname(at));
    for (const Way& w : ways) {
        if (w.line == base || !same(w.line, base)) continue;
        replaceinsn(o, w.jump, jump);
        delinsn(o, w.line);
        ++o.destructions;
    }
    return 1;
}

// I3: an invariant computation of a counted loop goes in front of it.
//     P; L: ... X ... bdnz L     (P falls into L, the bdnz is L's only way in)
// F1 does the same for an invariant load, when no store of the loop may
// touch what it loads.
// A counted loop of one block: P falls into L, the bdnz at the end is L's
// only way in, and no label, branch or call stands between them. Returns
// the bdnz (and P), or nullptr.
InsnNode* countedloop(InsnNode* label, InsnNode*& p) {
    if (!label->rec || label->rec->refs.size() != 1 || label->isvolatile()) return nullptr;
    InsnNode* r = label->rec->refs[0];
    if (!r->isinsn() || !isrow(r, rowids().bdnz) || operandcount(r->text) != 1) return nullptr;
    p = insnbefore(label);
    if (!p || !fallsthrough(p)) return nullptr;
    WalkBound bound;
    for (InsnNode* q = label->next; q != r; q = q->next) {
        if (!q || q->islabel() || (q->kind & KLabelText) == KLabelText || bound.spent()) return nullptr;
        if (q->isinsn() && (q->crwrite & (Lbl | Call | Exit | Br))) return nullptr;
    }
    return r;
}

// A loop entered by a jump to its test, as a for or while loop is laid out:
//     P: b T; L: ...; T: ... bcc L   (P is T's only way in, the bcc L's)
// The loop runs from L to the bcc in list order; no call, exit or jump
// table stands in it, and nothing outside it branches into it except P to
// T. Returns the bcc (and P), or nullptr.
InsnNode* jumpedloop(InsnNode* label, InsnNode*& p) {
    if (!label->rec || label->rec->refs.size() != 1 || label->isvolatile()) return nullptr;
    InsnNode* r = label->rec->refs[0];
    if (!r->isinsn() || !islabelbranch(r) || isjump(r) || r->isvolatile() || (r->crwrite & (Call | Lr | Ctr)) ||
        (r->crread & (Lr | Ctr)))
        return nullptr;
    p = insnbefore(label);
    if (!p || !isjump(p) || p->isvolatile() || !p->link) return nullptr;
    InsnNode* t = p->link;
    if (!t->rec || t->rec->refs.size() != 1 || t->rec->refs[0] != p) return nullptr;
    // the nodes of the loop, and the test block between T and the bcc
    std::vector<InsnNode*> inside;
    bool intest = false;
    WalkBound bound;
    for (InsnNode* q = label; q != r->next; q = q->next) {
        if (!q || q == p || (q->kind & KLabelText) == KLabelText || bound.spent()) return nullptr;
        inside.push_back(q);
        if (q == t) {
            intest = true;
        } else if (intest && (q->islabel() || (q->isinsn() && (q->crwrite & (Lbl | Br)) && q != r))) {
            return nullptr;
        }
        if (q->isinsn() && (q->crwrite & (Call | Exit))) return nullptr;
    }
    if (!intest) return nullptr;
    std::unordered_set<const InsnNode*> nodes(inside.begin(), inside.end());
    auto within = [&](const InsnNode* n) { return nodes.count(n) != 0; };
    for (InsnNode* q : inside)
        if (q->islabel() && q != t) {
            if (!q->rec || q->isvolatile()) return nullptr;
            for (InsnNode* ref : q->rec->refs)
                if (!within(ref)) return nullptr;
        }
    return r;
}

int hoistinvariant(Optimizer& o, InsnNode* label, const char* code, bool loads) {
    if (!enterpass(o, code)) return 0;
    InsnNode* p = nullptr;
    InsnNode* r = countedloop(label, p);
    bool jumped = false;
    if (!r) {
        r = jumpedloop(label, p);
        if (!r) return 0;
        jumped = true;
    }
    // A register that nothing in the loop writes holds one value all
    // through it: two accesses through it are compared as on one stretch.
    uint32_t loopwrites = r->gprwrite;
    for (InsnNode* q = label->next; q != r; q = q->next)
        if (q->isinsn()) loopwrites |= q->gprwrite;
    uint32_t a = ~(regbit(1) | regbit(2) | regbit(13)), left = 0;
    for (InsnNode* x = label->next; x != r; x = x->next) {
        if (x->islabel() || (x->isinsn() && (x->crwrite & (Lbl | Br)))) return 0;   // the first block only
        if (!x->isinsn()) continue;
        if (isstore(x) || (x->gprwrite & regbit(1)) || barrier(x)) return 0;
        uint32_t w = x->gprwrite;
        bool kind = loads ? isload(x) && !(insnrow(x->kind).attr & (Upd | Eff)) && !x->isvolatile()
                          : !isload(x) && removable(o, x) && !(x->crread & Mem);
        bool candidate = kind && w && !(w & (w - 1)) && (w & a) && !(x->gprread & w) && !(x->gprread & left) &&
                         !(x->crwrite & (CrAll | Ca | Lr | Ctr | RecForm)) && !(x->crread & (CrAll | Ca | Lr | Ctr)) &&
                         !x->fprread && !x->fprwrite;
        if (candidate) {
            // nothing else in the loop writes what X writes or reads, or
            // stores where X loads from
            for (InsnNode* q = label->next; q != r && candidate; q = q->next) {
                if (q == x || !q->isinsn()) continue;
                if (q->gprwrite & (w | x->gprread)) candidate = false;
                if (loads && (q->crwrite & Mem) && mayalias(o, q, x, loopwrites)) candidate = false;
            }
        }
        // entered at its test, the loop may end before X has run once
        if (candidate && jumped && (!p->prev || !deadregs(o, p->link, w))) candidate = false;
        if (candidate) {
            if (!armed(o)) return 0;
            putafter(o, jumped ? p->prev : p, lineof(x));
            delinsn(o, x);
            return 1;
        }
        left |= x->gprread | x->gprwrite;
        a &= ~left;
    }
    return 0;
}

int invariant(Optimizer& o, InsnNode* label) { return hoistinvariant(o, label, "I3", false); }
int invariantload(Optimizer& o, InsnNode* label) { return hoistinvariant(o, label, "F1", true); }

// S1: a store of a loop that nothing else in the loop touches is made once
// after it, with the value of the last round.
//     L: ... stw S,a ... bcc L    becomes    L: ... bcc L; stw S,a
// The loop is the run of lines from L to its back branch R, L's only
// reference; nothing outside branches into it except by falling into L,
// and its branches stay inside it or leave to E, the line after R: those
// are its exits, and go to a new label before the moved store. The store
// must run on every way from L out of the loop, and after it nothing on a
// way out may change the stored register; nothing in the loop writes its
// address registers, calls, or touches memory the store may touch.
int sinkstore(Optimizer& o, InsnNode* label) {
    if (!enterpass(o, "S1")) return 0;
    if (!label->rec || label->rec->refs.size() != 1 || label->isvolatile()) return 0;
    InsnNode* r = label->rec->refs[0];
    if (!r->isinsn() || !islabelbranch(r) || r->link != label || r->isvolatile() || (r->crwrite & (Call | Lr)) ||
        (r->crread & Lr))
        return 0;
    // the lines of the loop, L first and R last
    std::vector<InsnNode*> body;
    std::unordered_map<const InsnNode*, int> at;
    WalkBound bound;
    for (InsnNode* q = label; q != r->next; q = q->next) {
        if (!q || bound.spent() || (q->kind & KLabelText) == KLabelText) return 0;
        at.emplace(q, static_cast<int>(body.size()));
        body.push_back(q);
    }
    InsnNode* e = r->next;
    while (e && e->istext() && (e->kind & KLabelText) != KLabelText) e = e->next;
    if (!e) return 0;
    const int n = static_cast<int>(body.size());
    const int kOut = n;   // an edge out of the loop
    std::vector<std::vector<int>> next(n), prev(n + 1);
    std::vector<InsnNode*> exits;
    uint32_t loopwrites = 0;
    for (int i = 0; i < n; ++i) {
        InsnNode* q = body[i];
        auto edge = [&](int to) {
            next[i].push_back(to);
            prev[to].push_back(i);
        };
        if (q->islabel() && q != label) {
            // entered only from inside the loop
            if (!q->rec || q->isvolatile()) return 0;
            for (InsnNode* ref : q->rec->refs)
                if (!at.count(ref)) return 0;
        }
        if (q->isinsn()) {
            loopwrites |= q->gprwrite;
            if (q != r && (barrier(q) && !(islabelbranch(q) && !q->isvolatile() && !(q->crwrite & (Call | Lr | Ctr)) &&
                                           !(q->crread & (Lr | Ctr)))))
                return 0;
            if (insnrow(q->kind).attr & Eff) return 0;
            if (islabelbranch(q) && q != r) {
                if (!q->link) return 0;
                if (q->link == e) {
                    exits.push_back(q);
                    edge(kOut);
                } else {
                    auto t = at.find(q->link);
                    if (t == at.end() || q->link == label) return 0;
                    edge(t->second);
                }
            }
            if (!fallsthrough(q) && !isjump(q)) return 0;   // an exit of the function
            if (!fallsthrough(q)) continue;
        }
        edge(i + 1 < n ? i + 1 : kOut);
    }
    if (!fallsthrough(r) && exits.empty()) return 0;   // a loop that never ends
    if (!exits.empty() && !e->islabel()) return 0;
    for (int i = 0; i < n; ++i) {
        InsnNode* d = body[i];
        if (!d->isinsn() || !isstore(d) || d->isvolatile() || (insnrow(d->kind).attr & (Upd | Eff)) || d->gprwrite ||
            d->fprread || operandcount(d->text) != 2)
            continue;
        uint32_t areg = addressregs(d), sreg = d->gprread & ~areg;
        if (!areg || (areg & regbit(0)) || !sreg || (sreg & (sreg - 1)) || !(sreg & (regbit(0) | regrange(3, 12))))
            continue;
        if (loopwrites & areg) continue;
        bool ok = true;
        for (int k = 0; k < n && ok; ++k) {
            InsnNode* q = body[k];
            if (q == d || !q->isinsn()) continue;
            if (((q->crread | q->crwrite) & Mem) && mayalias(o, q, d, loopwrites)) ok = false;
        }
        if (!ok) continue;
        // every way from L out of the loop passes the store
        std::vector<char> seen(n + 1, 0);
        std::vector<int> work{0};
        seen[0] = 1;
        while (!work.empty() && ok) {
            int k = work.back();
            work.pop_back();
            for (int t : next[k]) {
                if (t == kOut) ok = false;
                if (t == i || seen[t]) continue;
                seen[t] = 1;
                work.push_back(t);
            }
        }
        if (!ok) continue;
        // nothing on a way from the store out of the loop writes S
        std::fill(seen.begin(), seen.end(), 0);
        work.assign(1, kOut);
        seen[kOut] = 1;
        while (!work.empty() && ok) {
            int k = work.back();
            work.pop_back();
            for (int f : prev[k]) {
                if (f == i || seen[f]) continue;
                if (body[f]->isinsn() && (body[f]->gprwrite & sreg)) ok = false;
                seen[f] = 1;
                work.push_back(f);
            }
        }
        if (!ok) continue;
        if (!armed(o)) return 0;
        moveinsn(o.unit, d, r);
        if (!exits.empty()) {
            InsnNode* there = newlabel(o, d, static_cast<int>(exits.size()));
            std::string name(labelname(there));
            for (InsnNode* x : exits) {
                std::string_view t = x->text;
                std::string_view last = lastoperand(t);
                std::string line(mnemonicof(x));
                line += suffixes(x);
                line += " ";
                line += t.substr(0, static_cast<size_t>(last.data() - t.data()));
                line += name;
                replaceinsn(o, x, line);
            }
        }
        return 1;
    }
    return 0;
}

// The first line of the block at a label (walked up to its first branch,
// store or call) that `take` accepts and that could stand at the label
// instead: nothing before it reads or writes what it reads or writes.
template <class Take>
InsnNode* movableup(InsnNode* label, Take take) {
    uint32_t left = 0;
    WalkBound bound;
    for (InsnNode* x = label->next; x; x = x->next) {
        if (x->islabel() || (x->kind & KLabelText) == KLabelText) return nullptr;
        if (!x->isinsn()) continue;
        if (barrier(x) || (x->crwrite & Mem) || bound.spent()) return nullptr;
        if (!((x->gprread | x->gprwrite) & left) && take(x)) return x;
        left |= x->gprread | x->gprwrite;
    }
    return nullptr;
}

// L2: a constant or load at a join whose value every branch to the label
// already leaves in its register is made on the fall-through way alone:
// it moves to just before the label. When one jump does not bring the
// value but the fall-through way already has it, the line moves to just
// before that jump instead.
int joinvalue(Optimizer& o, InsnNode* label) {
    if (!enterpass(o, "L2")) return 0;
    if (!label->rec || label->rec->refs.empty() || label->isvolatile()) return 0;
    InsnNode* p = insnbefore(label);
    if (!p || !fallsthrough(p) || (islabelbranch(p) && p->link == label) || !armed(o)) return 0;
    InsnNode* failed = nullptr;
    InsnNode* moved = movableup(label, [&](InsnNode* x) {
        int32_t v = 0;
        if ((!isload(x) && !numvalue(lastoperand(x->text), v)) || !valueline(x) ||
            (x->gprwrite & (regbit(1) | regbit(2) | regbit(13))))
            return false;
        failed = nullptr;
        for (InsnNode* r : label->rec->refs) {
            if (!r->isinsn() || !islabelbranch(r) || r->isvolatile() || (r->gprwrite & x->gprwrite)) return false;
            if (valueheld(o, r, x)) continue;
            if (failed || !isjump(r)) return false;
            failed = r;
        }
        return !failed || valueheld(o, label, x);
    });
    if (!moved) return 0;
    moveinsn(o.unit, moved, failed ? failed->prev : label->prev);
    return 1;
}

// L3: a load at a label that one jump alone reaches goes before the jump
// when the jump's block already accessed the same place: there the value
// can be taken from the register that holds it.
//     ... stw r3,8(r4); ... b L  ...  L: lwz r3,8(r4)
// Nothing between L and the load may touch what the load reads or writes,
// and nothing between the access and the jump may write them or store.
int loadbeforejump(Optimizer& o, InsnNode* label) {
    if (!enterpass(o, "L3")) return 0;
    if (!label->rec || label->rec->refs.size() != 1 || label->isvolatile()) return 0;
    InsnNode* q = label->rec->refs[0];
    InsnNode* before = insnbefore(label);
    if (!q->isinsn() || !isjump(q) || q->isvolatile() || (before && fallsthrough(before))) return 0;
    InsnNode* moved = movableup(label, [&](InsnNode* x) {
        uint32_t w = x->gprwrite;
        if (!isload(x) || x->isvolatile() || (insnrow(x->kind).attr & (Upd | Eff)) || !w || (w & (w - 1)) ||
            !(w & (regbit(0) | regrange(3, 12))) || (x->gprread & w))
            return false;
        WalkBound bound;
        for (InsnNode* p = previnblock(q); p && !bound.spent(); p = previnblock(p)) {
            if (p->text == x->text && p->width == x->width && (isload(p) || isstore(p))) return true;
            if (barrier(p) || (p->gprwrite & (w | x->gprread)) || ((p->crwrite & Mem) && mayalias(o, p, x))) return false;
        }
        return false;
    });
    if (!moved || !armed(o)) return 0;
    moveinsn(o.unit, moved, q->prev);
    return 1;
}

// L1: both ways out of a conditional branch begin with the same line.
//     B: bcc L; C ... ; (jump or exit); L: A ...    (B is L's only way in)
// A goes in front of the branch and C goes, when A neither writes what the
// branch tests nor reads or writes what the branch writes.
int hoistcommon(Optimizer& o, InsnNode* label) {
    if (!enterpass(o, "L1")) return 0;
    if (!label->rec || label->rec->refs.size() != 1 || label->isvolatile()) return 0;
    InsnNode* p = insnbefore(label);
    if (!p || fallsthrough(p)) return 0;
    InsnNode* b = label->rec->refs[0];
    if (!b->isinsn() || !islabelbranch(b) || !iscondbranch(b) || b->isvolatile()) return 0;
    if ((b->crwrite & ~(Br | Lbl)) || b->gprwrite || b->fprwrite) return 0;
    InsnNode* a = nullptr;
    for (InsnNode* q = label->next; q; q = q->next) {
        if (q->islabel() || (q->kind & KLabelText) == KLabelText) return 0;
        if (q->isinsn()) {
            a = q;
            break;
        }
    }
    InsnNode* c = nextinblock(b);
    if (!a || !c || a == c || !b->prev || a->isvolatile() || c->isvolatile()) return 0;
    if (barrier(a) || (a->crwrite & Mem) || (insnrow(a->kind).attr & Eff)) return 0;
    if (a->kind != c->kind || a->text != c->text) return 0;
    if ((a->gprwrite & b->gprread) || (a->crwrite & b->crread & ~Br) || (a->fprwrite & b->fprread)) return 0;
    if (!armed(o)) return 0;
    moveinsn(o.unit, a, b->prev);
    delinsn(o, c);
    return 1;
}

// ---- G0: a small-data variable used often gets its address in a register ----
struct Access {
    InsnNode* node;
    std::string disp;   // the number after the symbol, "" for none
};
struct Group {
    std::string symbol;
    int base = 13;
    int count = 0;
    std::vector<Access> accesses;
};

int smallbases(Optimizer& o) {
    if (!enterpass(o, "G0")) return 0;
    Unit& u = o.unit;
    if (!u.entry) return 0;
    uint32_t used = 0, written = 0;
    std::vector<InsnNode*> stores;
    for (InsnNode* n = u.head; n; n = n->next) {
        if (!n->isinsn()) continue;
        if (n->crwrite & Call) return 0;
        // an exit's reads are the returned registers: they count as used
        used |= n->gprread | (isexit(n) ? 0 : n->gprwrite);
        written |= n->gprwrite;
        if (n->crwrite & Mem) stores.push_back(n);
    }
    if (!(used & (regbit(13) | regbit(2)))) return 0;
    uint32_t freeregs = regrange(3, 7) & ~used;
    if (!freeregs) return 0;
    std::vector<Group> groups;
    std::unordered_map<std::string, size_t> groupof;   // symbol and base: its group
    for (InsnNode* n = u.head; n; n = n->next) {
        if (!n->isinsn() || !(n->gprread & (regbit(13) | regbit(2)))) continue;
        bool mem = (n->crread & Mem) || (n->crwrite & Mem);
        if (!mem && !isrow(n, rowids().la)) continue;
        if (insnrow(n->kind).attr & (Upd | Eff)) continue;
        if (operandcount(n->text) != 2) continue;
        std::string_view a = skipspace(addressop(n));
        if (a.empty() || (a[0] >= '0' && a[0] <= '9') || a[0] == '-' || a[0] == '.') continue;
        int base = a.ends_with("(r13)") ? 13 : a.ends_with("(r2)") ? 2 : -1;
        if (base < 0 || (written & regbit(base))) continue;   // the entry would see another base
        if ((n->gprread & ~regbit(base)) && mem && !isstore(n)) continue;   // another register in the address
        std::string_view expr = a.substr(0, a.size() - (base == 13 ? 5 : 4));
        size_t cut = expr.find_first_of("+-(");
        std::string sym(expr.substr(0, cut));
        std::string disp;
        if (cut != std::string_view::npos) {
            std::string_view rest = expr.substr(cut);
            int32_t v = 0;
            if (!numvalue(rest, v)) continue;
            disp = std::to_string(v);
        }
        if (sym.empty() || sym.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
            continue;
        if (isstore(n) && (firstreg(n) & (regbit(13) | regbit(2)))) continue;
        auto [at, fresh] = groupof.try_emplace(sym + "(r" + std::to_string(base) + ")", groups.size());
        if (fresh) groups.push_back(Group{sym, base, 0, {}});
        Group* g = &groups[at->second];
        int32_t v = 0;
        numvalue(disp.empty() ? "0" : disp, v);
        uint32_t shift = n->width == 1 ? 0 : n->width == 2 ? 1 : 2;
        if (v == 0 || (v > 0 && mem && (static_cast<uint32_t>(v) >> shift) < 16)) ++g->count;
        g->accesses.push_back({n, disp});
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& x, const Group& y) { return x.count > y.count; });
    // The whole value once at the entry: every access a plain load of one
    // row at the symbol itself, and no store of the unit may touch it.
    auto wholeload = [&](const Group& g) {
        if (stores.size() > static_cast<size_t>(kWalkSteps)) return false;   // too many to weigh
        const InsnNode* first = g.accesses.front().node;
        for (const Access& a : g.accesses) {
            const InsnNode* n = a.node;
            if (!isload(n) || n->isvolatile() || genrow(n) != genrow(first) || hasrec(n) ||
                !(a.disp.empty() || a.disp == "0"))
                return false;
            for (const InsnNode* st : stores)
                if (mayalias(o, st, n)) return false;
        }
        return true;
    };
    bool changed = false;
    for (const Group& g : groups) {
        if (!freeregs || g.count <= 1) break;
        if (wholeload(g)) {
            uint32_t f = freeregs & (0u - freeregs);
            freeregs &= ~f;
            std::string fn = gprname(f);
            putafter(o, u.entry, std::string(mnemonicof(g.accesses.front().node)) + " " + fn + "," + g.symbol + "(r" +
                                     std::to_string(g.base) + ")");
            for (const Access& a : g.accesses)
                replaceinsn(o, a.node, "mr " + std::string(firstoperand(a.node->text)) + "," + fn);
            changed = true;
            continue;
        }
        if (g.count <= 3) continue;
        uint32_t f = freeregs & (0u - freeregs);
        freeregs &= ~f;
        std::string fn = gprname(f);
        putafter(o, u.entry, "la " + fn + "," + g.symbol + "(r" + std::to_string(g.base) + ")");
        for (const Access& a : g.accesses) {
            std::string line(mnemonicof(a.node));
            line += suffixes(a.node);
            line += " " + std::string(firstoperand(a.node->text)) + "," + (a.disp.empty() ? "0" : a.disp) + "(" + fn + ")";
            replaceinsn(o, a.node, line);
        }
        changed = true;
    }
    return changed ? 1 : 0;
}

// ---- R0: the base of a run of accesses moved so more of them are short ----
// A comment or debug line: no code, no jump table.
bool quiettext(const InsnNode* n) {
    std::string_view t = skipspace(n->text);
    return t.empty() || t[0] == ';' || t.starts_with(".d") || t.starts_with("OFST");
}

struct Rebased {
    InsnNode* node;
    int32_t disp;
};

// The displacement of an access "d(X)"; false for any other address.
bool displacement(const InsnNode* n, uint32_t x, int32_t& d) {
    std::string_view a = skipspace(addressop(n));
    std::string tail = "(" + gprname(x) + ")";
    if (!a.ends_with(tail)) return false;
    return numvalue(a.substr(0, a.size() - tail.size()), d);
}

int64_t accesssize(const InsnNode* n) { return n->width == 1 ? 1 : n->width == 2 ? 2 : 4; }

bool fitsshort(const InsnNode* n, int64_t d) {
    if (isrow(n, rowids().lha)) return false;
    int64_t size = accesssize(n);
    return d >= 0 && d % size == 0 && d / size <= 15;
}

// For every displacement of the accesses, how many of them the short form
// reaches from a base moved by it. An access fits only from a base at most
// 15 of its sizes below it, so each displacement looks at the few that lie
// in that window, whatever the number of accesses.
std::map<int32_t, int> shortcounts(const std::vector<Rebased>& acc) {
    std::map<int32_t, std::array<int, 3>> sized;   // non-lha accesses by displacement: sizes 1, 2, 4
    for (const Rebased& a : acc) {
        auto& row = sized[a.disp];
        if (!isrow(a.node, rowids().lha)) ++row[accesssize(a.node) == 1 ? 0 : accesssize(a.node) == 2 ? 1 : 2];
    }
    std::map<int32_t, int> counts;
    for (auto base = sized.begin(); base != sized.end(); ++base) {
        int k = 0;
        for (auto it = base; it != sized.end(); ++it) {
            int64_t d = static_cast<int64_t>(it->first) - base->first;
            if (d > 15 * 4) break;
            for (int s = 0; s < 3; ++s) {
                int64_t size = int64_t{1} << s;
                if (d % size == 0 && d / size <= 15) k += it->second[s];
            }
        }
        counts[base->first] = k;
    }
    return counts;
}

// R0's other form: every access through the la's register loads the same
// place, so the la loads it and the accesses copy it. No call and no store
// of the rest of the unit may change the place.
bool wholeload(Optimizer& o, InsnNode* c, const std::vector<Rebased>& acc) {
    const InsnNode* first = acc.front().node;
    for (const Rebased& a : acc)
        if (!isload(a.node) || a.node->isvolatile() || a.disp != 0 || genrow(a.node) != genrow(first) ||
            operandcount(a.node->text) != 2)
            return false;
    // a bare symbol of a long section has no displacement form
    std::string_view addr = skipspace(restops(c));
    if (operandcount(c->text) != 2 || !addr.ends_with(")") || addr.find('(') == std::string_view::npos) return false;
    uint32_t x = firstreg(c);
    std::unique_ptr<InsnNode> place(parseinsn(o, std::string(mnemonicof(first)) + " r0," + std::string(addr)));
    WalkBound bound;
    for (InsnNode* n = c->next; n; n = n->next) {
        if (!n->isinsn()) continue;
        if (bound.spent()) return false;
        if ((n->crwrite & Call) || ((n->crwrite & Mem) && mayalias(o, n, place.get()))) return false;
    }
    putafter(o, c, std::string(mnemonicof(first)) + " " + c->text);
    for (const Rebased& a : acc) replaceinsn(o, a.node, "mr " + std::string(firstoperand(a.node->text)) + "," + gprname(x));
    delinsn(o, c);
    return true;
}

int rebase(Optimizer& o) {
    if (!enterpass(o, "R0")) return 0;
    Unit& u = o.unit;
    uint32_t written = 0;
    for (InsnNode* c = u.head; c; c = c->next) {
        if (c->islabel() && c->rec && !c->rec->refs.empty()) break;
        if (!c->isinsn()) continue;
        uint32_t x = c->gprwrite;
        uint32_t before = written;
        written |= c->gprwrite;
        if (!x || (x & (x - 1)) || (x & before) || !(x & (regbit(0) | regrange(3, 12)))) continue;
        if (barrier(c) || isstore(c) || (insnrow(c->kind).attr & (Upd | Eff)) || hasrec(c) || firstreg(c) != x) continue;
        bool la = isrow(c, rowids().la), mr = isrow(c, rowids().mr);
        if (!la && !mr && !isload(c)) continue;
        if (c->gprread & x) continue;
        std::vector<Rebased> acc;
        bool ok = true;
        bool straight = true;   // every path from C still passes here
        for (InsnNode* n = c->next; n && ok; n = n->next) {
            if (!n->isinsn()) {
                if (n->islabel() || (n->kind & KLabelText) == KLabelText || !quiettext(n)) straight = false;
                continue;
            }
            if (n->gprread & x) {
                int32_t d = 0;
                bool mem = (n->crread & Mem) || (n->crwrite & Mem);
                ok = mem && !(insnrow(n->kind).attr & (Upd | Eff)) && !(n->gprread & n->gprwrite) &&
                     !(isstore(n) && firstreg(n) == x) && operandcount(n->text) == 2 && displacement(n, x, d);
                if (ok) acc.push_back({n, d});
                if (!ok || !(n->gprwrite & x)) continue;
            }
            if ((n->gprwrite & x) && !isexit(n)) {
                if (!straight) ok = false;
                break;   // the value of C ends here on the only path
            }
            if (islabelbranch(n) || (n->crwrite & (Br | Lbl))) straight = false;
        }
        if (!ok || acc.empty()) continue;
        int current = 0;
        for (const Rebased& a : acc) current += fitsshort(a.node, a.disp);
        int32_t best = 0;
        int bestcount = current;
        const std::map<int32_t, int> counts = shortcounts(acc);
        for (const Rebased& cand : acc) {
            if (cand.disp == 0) continue;
            int k = counts.at(cand.disp);
            if (k > bestcount) bestcount = k, best = cand.disp;
        }
        int need = la ? 1 : mr ? 2 : 3;
        if ((best == 0 || bestcount < need) && la && wholeload(o, c, acc)) return 1;
        if (best == 0 || bestcount < need) continue;
        bool inrange = true;
        for (const Rebased& a : acc) {
            int64_t d = static_cast<int64_t>(a.disp) - best;
            if (d < -0x8000 || d > 0x7FFF) inrange = false;
        }
        if (!inrange) continue;
        // C absorbs the offset
        std::string xn = gprname(x), line;
        if (la) {
            std::string_view addr = skipspace(restops(c));
            size_t open = addr.rfind('(');
            if (open == std::string_view::npos) continue;
            std::string_view expr = addr.substr(0, open), base = addr.substr(open);
            int32_t n0 = 0;
            std::string sym;
            if (numvalue(expr, n0)) {
                sym.clear();
            } else {
                size_t cut = expr.find_first_of("+-", 1);
                sym = std::string(expr.substr(0, cut));
                if (cut != std::string_view::npos && !numvalue(expr.substr(cut), n0)) continue;
            }
            int64_t sum = static_cast<int64_t>(n0) + best;
            if (sum < -0x8000 || sum > 0x7FFF) continue;
            std::string num = std::to_string(sum);
            if (sym.empty())
                line = "la " + xn + "," + num + std::string(base);
            else
                line = "la " + xn + "," + sym + (sum > 0 ? "+" + num : sum < 0 ? num : "") + std::string(base);
            replaceinsn(o, c, line);
        } else if (mr) {
            uint32_t y = parsereg(restops(c));
            if (!y || operandcount(c->text) != 2) continue;
            replaceinsn(o, c, "addi " + xn + "," + gprname(y) + "," + std::to_string(best));
        } else {
            putafter(o, c, "addi " + xn + "," + std::to_string(best));
        }
        for (const Rebased& a : acc) {
            std::string l(mnemonicof(a.node));
            l += suffixes(a.node);
            l += " " + std::string(firstoperand(a.node->text)) + "," + std::to_string(static_cast<int64_t>(a.disp) - best) +
                 "(" + xn + ")";
            replaceinsn(o, a.node, l);
        }
        return 1;
    }
    return 0;
}

// ---- P2 ----

bool labelbetween(const InsnNode* a, const InsnNode* b) {
    for (const InsnNode* n = a; n && n != b; n = n->next)
        if (n->islabel() || (n->kind & KLabelText) == KLabelText) return true;
    return false;
}

bool movable(const InsnNode* n) {
    if (!n || !n->isinsn() || barrier(n)) return false;
    if (n->crread & (Lr | Ctr)) return false;
    if (n->fprread || n->fprwrite) return false;
    return true;
}

bool memaccess(const InsnNode* n) { return (n->crread & Mem) || (n->crwrite & Mem); }

// Whether a and b, next to each other, may change places.
bool independent(const Optimizer& o, const InsnNode* a, const InsnNode* b) {
    const uint32_t res = CrAll | Ca | Lr | Ctr;
    if ((a->gprwrite & (b->gprread | b->gprwrite)) || (a->gprread & b->gprwrite)) return false;
    if ((a->crwrite & res & ((b->crread | b->crwrite) & res)) || (a->crread & res & b->crwrite)) return false;
    if ((a->crwrite & RecForm) && (b->crwrite & RecForm)) return false;
    if (memaccess(a) && memaccess(b) && (isstore(a) || isstore(b)) && mayalias(o, a, b)) return false;
    return true;
}

InsnNode* nextinsnafter(InsnNode* n) {
    for (InsnNode* p = n->next; p; p = p->next)
        if (p->isinsn()) return p;
    return nullptr;
}

int pairinsns(Optimizer& o) {
    if (!enterpass(o, "P2")) return 0;
    InsnNode *a = nullptr, *l = nullptr, *u = nullptr;
    for (InsnNode* n = o.unit.head; n; n = n->next)
        if (n->isinsn()) {
            u = n;
            break;
        }
    bool changed = false;
    while (u) {
        InsnNode* c = nextinsnafter(u);
        if (!c) break;
        if (movable(l) && movable(u) && !labelbetween(l, u) && isload(l) && memaccess(u) &&
            (addressregs(u) & l->gprwrite)) {
            if (movable(a) && !labelbetween(a, l) && independent(o, a, l) &&
                !(isload(a) && (a->gprwrite & addressregs(u)))) {
                moveinsn(o.unit, a, l);
                changed = true;
                // order now: l, a, u
                l = u;
                u = c;
                continue;
            }
            if (movable(c) && !labelbetween(u, c) && independent(o, u, c)) {
                moveinsn(o.unit, u, c);
                changed = true;
                // order now: l, c, u
                a = l;
                l = c;
                continue;
            }
        }
        a = l;
        l = u;
        u = c;
    }
    return changed ? 1 : 0;
}

}  // namespace

const std::vector<BlockPassDef>& blockpasses() {
    static const std::vector<BlockPassDef> rows = {
        {"B2", nextlinebranch}, {"F0", crossjump}, {"L2", joinvalue}, {"L3", loadbeforejump}, {"L1", hoistcommon},
        {"S1", sinkstore},      {"F1", invariantload}, {"I3", invariant}};
    return rows;
}

const std::vector<UnitPassDef>& globalpasses() {
    static const std::vector<UnitPassDef> rows = {{"G0", smallbases}, {"R0", rebase}};
    return rows;
}

const std::vector<UnitPassDef>& finalpasses() {
    static const std::vector<UnitPassDef> rows = {{"P2", pairinsns}};
    return rows;
}

}  // namespace opt
