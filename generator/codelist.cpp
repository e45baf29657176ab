// Label records and code-list nodes: making, finding and recycling them.
#include "generator/gen.h"

namespace cg {

namespace {
// A cleared record from a free list, or a new one from the store.
template <typename T>
T* takefree(T*& freelist, std::deque<T>& store) {
    // Takes the head of the free list when there is one; otherwise it grows the deque, whose
    // elements keep their addresses, so pointers held in the lists stay valid.
    T* r = freelist;
    if (r) {
        freelist = r->next;
    } else {
        store.emplace_back();
        r = &store.back();
    }
    *r = T{};
    return r;
}
}  // namespace

LabelRecord* CodeList::newlabelrecord() { return takefree(freelabels, labelstore); }

InsnNode* CodeList::newnode() { return takefree(freeinsns, insnstore); }

InsertPoint appendinsn(InsertPoint ip, InsnNode* n) {
    // A null insertion point means the code is unreachable: the node is not linked, and the code
    // stays unreachable.
    if (!ip) return nullptr;
    // The node is spliced in before whatever the link held, so a node inserted mid-block keeps the
    // rest of the block after it.
    n->next = *ip;
    *ip = n;
    return &n->next;
}

InsertPoint blockend(LabelRecord* l) {
    InsnNode** link = &l->nodes;
    while (*link) link = &(*link)->next;
    return link;
}

LabelNo genlabel(Gen& G) {
    // Generator numbers step by two from zero (2, 4, 6 …), so they stay even and never meet the
    // parser's odd ones.
    G.code.nextlabel += 2;
    return G.code.nextlabel;
}

LabelRecord* findlabel(Gen& G, LabelNo number) {
    CodeList& c = G.code;
    // One lookup either finds the record or reserves its slot; a known number returns its record
    // unchanged.
    auto [at, fresh] = c.bynumber.try_emplace(number, nullptr);
    if (!fresh) return at->second;
    LabelRecord* l = c.newlabelrecord();
    at->second = l;
    l->number = number;
    if (!(number & 1) && number > c.labelfloor) c.labelfloor = number;
    l->flags = LB_NEW;
    // A new record goes at the tail of the label list; movelabel later moves it there again at its
    // definition.
    l->prev = c.lastlabel;
    if (c.lastlabel)
        c.lastlabel->next = l;
    else
        c.labels = l;
    c.lastlabel = l;
    return l;
}

InsnNode* newinsn(Gen& G, uint8_t kind, LabelRecord* label, uint16_t size) {
    InsnNode* n = G.code.newnode();
    n->kind = kind;
    n->label = label;
    n->size = size;
    if (kind == IK_RETURN) n->firstline = G.fn.dbgfirstline;
    n->lastline = G.fn.dbglastline;
    if (kind == IK_JUMP || kind == IK_RETURN) markentry(G);
    if (G.hdr.debug && G.store.pending() && (kind == IK_JUMP || kind == IK_RETURN)) {
        n->text = G.store.claim();
        G.store.addchars("`");
        G.store.claim();
    }
    return n;
}

void setinsn(InsnNode* n, uint8_t kind, LabelRecord* label, uint16_t size) {
    n->kind = kind;
    n->label = label;
    n->size = size;
}

LabelRecord* freelabel(Gen& G, LabelRecord* l) {
    // The old next is saved before the link is reused for the free list, so a caller can keep
    // walking.
    LabelRecord* next = l->next;
    l->next = G.code.freelabels;
    G.code.freelabels = l;
    return next;
}

void freeinsns(Gen& G, InsnNode* chain) {
    if (!chain) return;
    InsnNode* last = chain;
    while (last->next) last = last->next;
    last->next = G.code.freeinsns;
    G.code.freeinsns = chain;
}

void movelabel(Gen& G, LabelRecord* l) {
    CodeList& c = G.code;
    l->flags = static_cast<uint8_t>(l->flags & ~LB_NEW);
    // When the record is already last, or the list is empty, only LB_NEW is cleared.
    if (c.lastlabel == l || !c.lastlabel) return;
    (l->prev ? l->prev->next : c.labels) = l->next;
    // l is not the last record here, so l->next is non-null.
    l->next->prev = l->prev;
    l->next = nullptr;
    l->prev = c.lastlabel;
    c.lastlabel->next = l;
    c.lastlabel = l;
}

// Every label record and node of the finished function back to the free lists.
void resetlabels(Gen& G) {
    CodeList& c = G.code;
    for (LabelRecord* l = c.labels; l;) {
        freeinsns(G, l->nodes);
        l->nodes = nullptr;
        l = freelabel(G, l);
    }
    c.labels = c.lastlabel = nullptr;
    c.bynumber.clear();
}

}  // namespace cg
