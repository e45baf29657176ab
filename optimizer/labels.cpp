// The label graph of a unit: which branches and jump-table lines name which
// label, kept exact while lines are deleted, merged and made.
//
// The idea: every label of a function carries the full list of what refers
// to it, and every branch to a label points at its label node; deleting a
// branch takes it off its label's list, and a label whose list runs empty
// goes too (or becomes plain text when it must stay). Labels that anything
// else mentions (an operand, a data line, a line outside the function) are
// kept, so that the text never loses a name it uses.
#include <cstdio>
#include <unordered_map>

#include "optimizer/opt.h"
#include "toollib/strings.h"

namespace opt {

namespace {

constexpr std::string_view kJumpTable = "\tdc.l\t";

bool isjumptableline(const InsnNode* n) {
    return n->istext() && n->raw.empty() && std::string_view(n->text).starts_with(kJumpTable);
}

std::string_view jumptablename(const InsnNode* n) { return std::string_view(n->text).substr(kJumpTable.size()); }

// Calls f on every name-like token of a text outside its comment.
template <typename F>
void eachname(std::string_view t, F f) {
    bool quoted = false;
    for (size_t i = 0; i < t.size();) {
        char c = t[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == ';') return;
        if (!iswordchar(c)) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < t.size() && iswordchar(t[e])) ++e;
        if (!quoted) f(t.substr(i, e - i));
        i = e;
    }
}

void removeref(InsnNode* label, const InsnNode* n) {
    if (!label || !label->rec) return;
    std::vector<InsnNode*>& refs = label->rec->refs;
    for (size_t i = 0; i < refs.size(); ++i)
        if (refs[i] == n) {
            refs[i] = refs.back();
            refs.pop_back();
            return;
        }
}

// The first label of the list of the name.
InsnNode* firstlabel(const Unit& u, std::string_view name) {
    for (InsnNode* l = u.labels; l; l = l->nextlabel)
        if (labelname(l) == name) return l;
    return nullptr;
}

InsnNode* findlabel(const Unit& u, std::string_view name) {
    if (!u.linked) return firstlabel(u, name);
    auto it = u.named.find(std::string(name));
    if (it == u.named.end()) return nullptr;
    return it->second.count == 1 ? it->second.label : firstlabel(u, name);
}

void namelabel(Unit& u, InsnNode* label) {
    auto [it, added] = u.named.try_emplace(std::string(labelname(label)), Unit::Named{label, 1});
    if (!added) ++it->second.count;
}

// Takes a label out of the unit's list; a sweep that stands on it goes on
// from the label before it (or the first one).
void unlistlabel(Unit& u, InsnNode* label) {
    InsnNode* prior = label->prevlabel;
    bool listed = prior ? prior->nextlabel == label : u.labels == label;
    if (listed) {
        (prior ? prior->nextlabel : u.labels) = label->nextlabel;
        if (label->nextlabel) label->nextlabel->prevlabel = prior;
        if (u.sweepat == label) u.sweepat = prior ? prior : u.labels;
        if (u.linked) {
            std::string name(labelname(label));
            auto it = u.named.find(name);
            if (it != u.named.end() && --it->second.count == 0)
                u.named.erase(it);
            else if (it != u.named.end() && it->second.label == label)
                it->second.label = firstlabel(u, name);
        }
    }
    label->nextlabel = label->prevlabel = nullptr;
    label->rec.reset();
}

// A label without references: a kept one becomes a text line, any other
// one is deleted.
void droplabel(Optimizer& o, InsnNode* label) {
    if (label->isvolatile()) {
        unlistlabel(o.unit, label);
        label->kind = static_cast<uint16_t>((label->kind & ~(KLabel | KVisited | KScanned)) | KText);
        label->gprread = label->crread = 0;
        notejoin(o.unit, label);   // its neighbours may be labels
    } else {
        delinsn(o, label);
    }
}

bool mergeable(const InsnNode* label) { return !label->isvolatile() && label->rec; }

// Merges into l the labels that follow it with only text between: their
// references are renamed to l and join its list, in their order.
void mergeafter(Optimizer& o, InsnNode* l) {
    for (;;) {
        InsnNode* m = l->next;
        while (m && m->istext()) m = m->next;
        if (!m || !m->islabel() || !mergeable(m)) return;
        std::string name(labelname(l));
        for (InsnNode* r : m->rec->refs) {
            if (r->isinsn()) {
                r->link = l;
                std::string_view last = lastoperand(r->text);
                size_t at = static_cast<size_t>(last.data() - r->text.data());
                r->text.replace(at, last.size(), name);
                readoperands(r);
            } else {
                r->text.replace(kJumpTable.size(), std::string::npos, name);
            }
            l->rec->refs.push_back(r);
        }
        m->rec->refs.clear();
        delinsn(o, m);
    }
}

}  // namespace

std::string_view labelname(const InsnNode* label) {
    std::string_view t = label->text;
    t = t.substr(0, tl::charpos(t, ':'));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

void linklabels(Optimizer& o) {
    Unit& u = o.unit;
    std::unordered_map<std::string_view, InsnNode*> byname;
    for (InsnNode* l = u.labels; l; l = l->nextlabel) {
        l->rec = std::make_unique<LabelRecord>();
        byname.emplace(labelname(l), l);
        namelabel(u, l);
    }
    u.linked = u.mergeall = true;
    for (InsnNode* n = u.head; n; n = n->next) {
        if (islabelbranch(n)) {
            auto it = byname.find(lastoperand(n->text));
            if (it != byname.end()) {
                n->link = it->second;
                it->second->rec->refs.push_back(n);
            }
            continue;
        }
        if (isjumptableline(n)) {
            auto it = byname.find(jumptablename(n));
            if (it != byname.end()) {
                it->second->rec->refs.push_back(n);
                continue;
            }
        }
        // Any other mention of a label keeps it: an operand that takes its
        // address, a data line, a call, a line outside the function.
        if (n->islabel()) continue;
        std::string line = n->isinsn() ? n->text : lineof(n);
        if (skipspace(line).starts_with(";")) continue;
        eachname(line, [&](std::string_view name) {
            auto it = byname.find(name);
            if (it != byname.end()) it->second->kind |= KVolatile;
        });
    }
    // Labels nothing refers to.
    for (InsnNode* l = u.labels; l;) {
        InsnNode* next = l->nextlabel;
        if (l->rec->refs.empty()) droplabel(o, l);
        l = next;
    }
    // Branches to names the unit does not define.
    for (InsnNode* n = u.head; n; n = n->next) {
        if (!islabelbranch(n) || n->link) continue;
        if (iscondbranch(n)) {
            if (!(n->crwrite & Lr)) optfatal(o, "bad branch label ", n->text);
            // a conditional call of a function outside the unit
            n->crwrite = (n->crwrite & ~Lbl) | Call;
        } else {
            // a jump out of the unit (a tail call) ends the function's flow
            n->crwrite = (n->crwrite & ~Lbl) | Exit;
        }
    }
}

void mergelabels(Optimizer& o) {
    Unit& u = o.unit;
    if (u.mergeall) {
        u.mergeall = false;
        for (InsnNode* l = u.labels; l; l = l->nextlabel)
            if (mergeable(l)) mergeafter(o, l);
        for (InsnNode* n : u.joins)
            if (n) n->joinslot = 0;
        u.joins.clear();
        return;
    }
    // Elsewhere no two labels stand together since the last merge: a chain
    // can only have formed through a line the list noted, and is merged
    // into its first label as a walk over every label would.
    while (!u.joins.empty()) {
        InsnNode* n = u.joins.back();
        u.joins.pop_back();
        if (!n) continue;
        n->joinslot = 0;
        InsnNode* first = nullptr;
        for (InsnNode* p = n; p; p = p->prev) {
            if (p->istext()) continue;
            if (!p->islabel() || !mergeable(p)) break;
            first = p;
        }
        if (first) mergeafter(o, first);
    }
}

void linkbranch(Optimizer& o, InsnNode* n) {
    if (!islabelbranch(n)) return;
    InsnNode* l = findlabel(o.unit, lastoperand(n->text));
    if (!l || !l->rec) return;
    n->link = l;
    l->rec->refs.push_back(n);
}

InsnNode* delinsn(Optimizer& o, InsnNode* n) {
    Unit& u = o.unit;
    if (n->islabel()) unlistlabel(u, n);
    if (n->isinsn() && n->link) {
        InsnNode* target = n->link;
        n->link = nullptr;
        removeref(target, n);
        if (target->rec && target->rec->refs.empty()) droplabel(o, target);
    } else if (isjumptableline(n)) {
        if (InsnNode* target = findlabel(u, jumptablename(n))) {
            removeref(target, n);
            if (target->rec && target->rec->refs.empty()) droplabel(o, target);
        }
    }
    if (o.keepcomments() && n->isinsn()) {
        if (u.framestaken == 1 && takesframe(n)) u.framestaken = -1;   // it leaves as an unlinked one would
        std::string line = ";***** ";
        line += mnemonicof(n);
        line += suffixes(n);
        line += ' ';
        line += n->text;
        if (!o.passname.empty()) {
            line += " ***** ";
            line += o.passname;
        }
        n->text = line;
        n->kind = KText;
        n->gprread = n->gprwrite = n->crread = n->crwrite = n->fprread = n->fprwrite = 0;
        n->width = n->opcount = 0;
        notejoin(u, n);
        return n;
    }
    InsnNode* result = n->next ? n->next : n->prev;
    unlinkinsn(u, n);
    delete n;
    return result;
}

InsnNode* newlabel(Optimizer& o, InsnNode* before, int refs) {
    char name[32];
    std::snprintf(name, sizeof name, "LC%03d:", ++o.madelabels);
    InsnNode* l = parseinsn(o, name);
    insinsn(o.unit, before ? before->prev : o.unit.tail, l);
    l->rec = std::make_unique<LabelRecord>();
    l->rec->refs.reserve(static_cast<size_t>(refs > 0 ? refs : 0));
    // Into the label list after the nearest earlier label of the list.
    InsnNode* prior = l->prev;
    while (prior && !(prior->islabel() && prior->rec)) prior = prior->prev;
    InsnNode*& after = prior ? prior->nextlabel : o.unit.labels;
    l->nextlabel = after;
    l->prevlabel = prior;
    if (after) after->prevlabel = l;
    after = l;
    if (o.unit.linked) namelabel(o.unit, l);
    return l;
}

}  // namespace opt
