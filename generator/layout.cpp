// The laid-out function: block placement by following jumps (chainblocks),
// branch forms and needless branches (layoutcode), the dispatch code of a
// switch (genswitch) and the writer of the function (putcode).
//
// The layout counts in 16-bit units; every node that writes text has a size
// of at least 1, so a branch is only ever removed when no text lies between
// it and its target.
#include <algorithm>
#include <unordered_map>

#include "generator/gen.h"

namespace cg {

namespace {

// Every branch kind: its long form, its short form and its mnemonic (an
// unsigned condition branches on the bits of a logical compare).
struct BranchForm {
    uint8_t longkind, shortkind;
    const char* name;
};
constexpr BranchForm kForms[] = {
    {IK_BLT, IK_BLTS, "blt"},    {IK_BLE, IK_BLES, "ble"},    {IK_BGT, IK_BGTS, "bgt"},
    {IK_BGE, IK_BGES, "bge"},    {IK_BEQ, IK_BEQS, "beq"},    {IK_BNE, IK_BNES, "bne"},
    {IK_BLTU, IK_BLTUS, "blt"},  {IK_BLEU, IK_BLEUS, "ble"},  {IK_BGTU, IK_BGTUS, "bgt"},
    {IK_BGEU, IK_BGEUS, "bge"},  {IK_JUMP, IK_JUMPSHORT, "b"},
};

const BranchForm* formof(uint8_t k) {
    for (const BranchForm& f : kForms)
        if (f.longkind == k || f.shortkind == k) return &f;
    return nullptr;
}

bool isbranch(uint8_t k) { return formof(k) != nullptr; }
bool isjump(uint8_t k) { return k == IK_JUMP || k == IK_JUMPSHORT; }
bool iscondlong(uint8_t k) { return k != IK_JUMP && formof(k) && formof(k)->longkind == k; }

uint8_t shortform(uint8_t k) {
    const BranchForm* f = formof(k);
    return f ? f->shortkind : k;
}

uint8_t longform(uint8_t k) {
    const BranchForm* f = formof(k);
    return f ? f->longkind : k;
}

// The text of a node up to its mark.
std::string nodetext(Gen& G, uint32_t pos) {
    std::string text;
    if (!pos) return text;
    G.store.setread(pos);
    for (;;) {
        bool ok = false;
        std::string_view chunk = G.store.takeline(ok);
        if (!ok || chunk.empty()) return text;
        const size_t mark = chunk.find('`');
        text += chunk.substr(0, mark);
        if (mark != std::string_view::npos) return text;
    }
}

bool keepsline(Gen&, const InsnNode* n) { return n->keepline && isjump(n->kind); }

// With debug output, a return that took its statement's line directive
// (`return;` with no value to compute) is the whole code of its
// statement: when it becomes a jump to the shared epilogue it stays one,
// so that the line keeps an address where a debugger stops.
bool keepsownline(Gen& G, const InsnNode* r) {
    return G.hdr.debug && G.opt.dl == 0 && r->text && nodetext(G, r->text).find("%I") != std::string::npos;
}

// The label a jump at the start of a label's code goes to (not a jump to
// itself, nor one that holds its statement's line), or none.
LabelRecord* jumpsto(Gen& G, const LabelRecord* t) {
    if (!t || !t->nodes || t->nodes->kind != IK_JUMP || t->nodes->label == t || keepsline(G, t->nodes)) return nullptr;
    return t->nodes->label;
}

// The block walk, with the final targets of chains of jumps to jumps kept
// until a jump becomes a fall-through (an else-if chain of thousands of
// arms has a chain as long behind each arm).
struct Walk {
    struct Final {
        uint32_t epoch = 0;
        LabelRecord* label = nullptr;
        uint32_t hops = 0;
        bool open = false;  // on the chain being followed
    };
    Gen& G;
    int limit;
    std::unordered_map<const LabelRecord*, Final> finals;
    std::vector<LabelRecord*> path;
    uint32_t epoch = 1;

    // Where jumps to jumps from t end, and in how many hops; none when the
    // chain turns in a circle.
    Final* final(LabelRecord* t) {
        path.clear();
        LabelRecord* end = nullptr;
        uint32_t hops = 0;
        for (LabelRecord* u = t;;) {
            Final& f = finals[u];
            if (f.epoch == epoch) {
                if (f.open) {
                    for (LabelRecord* p : path) finals[p].epoch = 0;
                    return nullptr;
                }
                end = f.label;
                hops = f.hops;
                break;
            }
            LabelRecord* v = jumpsto(G, u);
            if (!v) {
                end = u;
                break;
            }
            f.epoch = epoch;
            f.open = true;
            path.push_back(u);
            u = v;
        }
        for (size_t i = path.size(); i-- > 0;) {
            Final& f = finals[path[i]];
            f.label = end;
            f.hops = ++hops;
            f.open = false;
        }
        Final& f = finals[t];
        if (f.epoch != epoch) {
            f.epoch = epoch;
            f.label = t;
            f.hops = 0;
            f.open = false;
        }
        return &f;
    }

    void nodes(InsnNode* n);
    void label(LabelRecord* l) { nodes(l->nodes); }
};

void Walk::nodes(InsnNode* n) {
    for (; n; n = n->next) {
        if (n->kind == IK_CODE) {
            // text that branches (a counted loop's skip branch and bdnz):
            // its target is laid out as the target of a branch is
            LabelRecord* t = n->label;
            if (t && !(t->flags & LB_VISITED)) {
                t->flags |= LB_VISITED | LB_INLINE | LB_BLOCK;
                label(t);
            }
            continue;
        }
        if (!isbranch(n->kind)) continue;
        // jumps to jumps go to the final target (but not past a jump that
        // holds its statement's line)
        const Final* f = n->label ? final(n->label) : nullptr;
        if (f && f->hops <= static_cast<uint32_t>(std::max(limit, 0))) {
            if (f->label != n->label) {
                --n->label->refs;
                n->label = f->label;
                ++n->label->refs;
            }
        } else {
            for (int hops = 0; hops < limit; ++hops) {
                LabelRecord* t = n->label;
                if (!jumpsto(G, t)) break;
                --t->refs;
                n->label = t->nodes->label;
                ++n->label->refs;
            }
        }
        LabelRecord* t = n->label;
        if (!t) continue;
        if (n->kind == IK_JUMP) {
            if (t->flags & (LB_KEPT | LB_INLINE)) return;
            if (keepsline(G, n)) {
                // the target is laid out as the target of a branch is
                t->flags |= LB_VISITED | LB_INLINE | LB_BLOCK;
                label(t);
                return;
            }
            t->flags = static_cast<uint8_t>((t->flags | LB_INLINE) & ~LB_BLOCK);
            --t->refs;
            n->kind = IK_FALLTHROUGH;
            n->size = 0;
            n->next = t->nodes;
            t->nodes = nullptr;
            ++epoch;  // chains through this jump or this label end elsewhere now
            if (t->flags & LB_VISITED) return;
            t->flags |= LB_VISITED;
            continue;
        }
        if (!(t->flags & LB_VISITED)) {
            t->flags |= LB_VISITED | LB_INLINE | LB_BLOCK;
            label(t);
        }
    }
}

// Positions of the laid-out code: per node its offset and sequence number,
// per label the same of the node it enters.
struct Pos {
    int32_t offset = 0;
    int32_t seq = 0;
};

}  // namespace

const char* branchname(uint8_t k) {
    const BranchForm* f = formof(k);
    return f ? f->name : "b";
}

bool shortrange(int32_t target, int32_t here) {
    int64_t d = int64_t{target} - here;
    return target != 0 && d >= -128 && d <= 127;
}

void chainblocks(Gen& G, LabelRecord* l, int limit) {
    Walk w{G, limit, {}, {}, 1};
    w.label(l);
}

void layoutcode(Gen& G) {
    CodeList& c = G.code;
    int32_t epi = G.ex.epilogue > 0 ? G.ex.epilogue : 1;
    for (int pass = 0; pass < 1000; ++pass) {
        bool changed = false;
        // 1. offsets and sequence numbers
        std::vector<InsnNode*> order;
        std::vector<Pos> pos;
        std::vector<std::pair<LabelRecord*, Pos>> lpos;
        int32_t off = 3, seq = 0;
        auto nodeweight = [](const InsnNode* n) { return n->kind != IK_DELETED && n->kind != IK_FALLTHROUGH; };
        for (LabelRecord* l = c.labels; l; l = l->next) {
            if (!(l->flags & LB_BLOCK)) continue;
            l->offset = off;
            lpos.push_back({l, {off, seq}});
            for (InsnNode* n = l->nodes; n; n = n->next) {
                if ((n->kind == IK_FALLTHROUGH || n->kind == IK_RETURN) && n->label) {
                    n->label->offset = off;
                    lpos.push_back({n->label, {off, seq}});
                }
                order.push_back(n);
                pos.push_back({off, seq});
                off += n->kind == IK_RETURN ? epi : n->size;
                if (nodeweight(n)) ++seq;
            }
        }
        // a label's first place, found without a walk of the list (a
        // switch of thousands of cases has thousands of labels)
        std::unordered_map<const LabelRecord*, int32_t> seqof;
        seqof.reserve(lpos.size());
        for (auto& p : lpos) seqof.emplace(p.first, p.second.seq);
        auto labelseq = [&](const LabelRecord* l) {
            auto it = seqof.find(l);
            return it == seqof.end() ? -1 : it->second;
        };
        // 2. a branch over a jump
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            InsnNode* b = order[i];
            if (!iscondlong(longform(b->kind)) || !b->label) continue;
            size_t j = i + 1;
            while (j < order.size() && order[j]->kind == IK_DELETED && !order[j]->text) ++j;
            if (j >= order.size() || !isjump(order[j]->kind) || !order[j]->label) continue;
            InsnNode* jmp = order[j];
            if (keepsline(G, jmp)) continue;
            if (labelseq(b->label) != pos[j].seq + 1) continue;
            --b->label->refs;
            bool isshort = jmp->kind == IK_JUMPSHORT;
            uint8_t inv = static_cast<uint8_t>(invertcond(longform(b->kind)));
            setinsn(b, isshort ? shortform(inv) : inv, jmp->label, 1);
            setinsn(jmp, IK_DELETED, nullptr, 0);
            changed = true;
        }
        if (changed) continue;
        // 3. short forms and branches to the next node
        for (size_t i = 0; i < order.size(); ++i) {
            InsnNode* b = order[i];
            bool longb = iscondlong(b->kind) || b->kind == IK_JUMP;
            if (!(longb || b->kind == IK_JUMPSHORT) || !b->label) continue;
            if (!shortrange(b->label->offset, pos[i].offset)) continue;
            if (labelseq(b->label) == pos[i].seq + 1 && !keepsline(G, b)) {
                --b->label->refs;
                setinsn(b, IK_DELETED, nullptr, 0);
                changed = true;
            } else if (longb) {
                setinsn(b, shortform(b->kind), b->label, 1);
                changed = true;
            }
        }
        if (changed) continue;
        // 4. returns share one epilogue. All of them in one sweep, as one
        // at a time would share them: a return that became a jump moves
        // what follows it closer by what it saved (a function of thousands
        // of returns must not take a pass over the function for each).
        if (epi > 1) {
            InsnNode* earlier = nullptr;
            int32_t earlieroff = 0;
            int32_t saved = 0;   // units saved so far, before the node at hand
            for (size_t i = 0; i < order.size(); ++i) {
                InsnNode* r = order[i];
                if (r->kind != IK_RETURN) continue;
                const int32_t here = pos[i].offset - saved;
                if (earlier && !r->label) {
                    bool near = shortrange(earlieroff, here) || earlieroff == here;
                    if (!near && epi == 2) {
                        earlier = r;
                        earlieroff = here;
                        continue;
                    }
                    const uint16_t size = near ? 1 : 2;
                    if (earlier->label) {
                        r->keepline = keepsownline(G, r);
                        setinsn(r, near ? IK_JUMPSHORT : IK_JUMP, earlier->label, size);
                        ++earlier->label->refs;
                        saved += epi - size;
                    } else {
                        // the earlier return becomes the jump: the code
                        // from it to this one moved up
                        LabelRecord* l = findlabel(G, genlabel(G));
                        l->flags = 0;
                        r->label = l;
                        earlier->keepline = keepsownline(G, earlier);
                        setinsn(earlier, near ? IK_JUMPSHORT : IK_JUMP, l, size);
                        ++l->refs;
                        saved += epi - size;
                        earlier = r;
                        earlieroff = here - (epi - size);
                    }
                    changed = true;
                    continue;
                }
                earlier = r;
                earlieroff = here;
            }
        }
        if (!changed) break;
    }
}

// ---- switches ----

namespace {

// Brings the value in r3 from base to v; the text and its size.
std::string bringto(int64_t d, int& units) {
    std::string t;
    if (d < -32767 || d > 32767) {
        uint32_t u = static_cast<uint32_t>(-d);
        int32_t low = static_cast<int16_t>(u & 0xFFFF);
        int32_t high = static_cast<int16_t>((u >> 16) + ((u & 0x8000) ? 1 : 0));
        if (high) {
            t += " addis r3," + std::to_string(high) + ";";
            units += 2;
        }
        if (low) {
            t += " addi r3," + std::to_string(low) + ";";
            units += 2;
        }
    } else if (d < 0) {
        t += " addi r3," + std::to_string(-d) + ";";
        units += 2;
    } else if (d > 0) {
        t += " subi r3," + std::to_string(d) + ";";
        units += 2;
    }
    return t;
}

void casereference(LabelRecord* l) {
    if (l->refs == 1) {
        l->flags ^= LB_KEPT;
        if (l->flags & LB_KEPT) ++l->refs;
    } else {
        ++l->refs;
    }
}

InsnNode* codenode(Gen& G, const std::string& text, int units) {
    G.store.addchars(text + "`");
    InsnNode* n = newinsn(G, IK_CODE, nullptr, static_cast<uint16_t>(std::max(units, 1)));
    n->text = G.store.claim();
    if (G.opt.l) notesource(G, n);
    return n;
}

}  // namespace

InsertPoint genswitch(Gen& G, InsertPoint ip, LabelNo deflabel) {
    bool build = ip != nullptr && G.fn.unreachable == 0;
    int64_t base = 0;
    bool tables = false, singles = false;
    std::string tabletext;
    int tableunits = 0;
    for (;;) {
        uint8_t code = irbyte(G);
        if (code == ir::R_TABLESEND) break;
        if (code == ir::R_JUMPTABLE) {
            uint16_t span = irshort(G);
            int32_t first = static_cast<int32_t>(irlong(G));
            std::vector<uint16_t> labels(span);
            for (uint16_t& l : labels) l = irshort(G);
            if (!build) continue;
            tables = true;
            tabletext += bringto(int64_t{first} - base, tableunits);
            LabelNo after = genlabel(G);
            tabletext += " cmpli r3," + std::to_string(span) + "; bge " + labeltext(after) + "; bl c_jrtab;";
            xrefhelper(G, "jrtab");
            G.fn.frameflags |= FF_CALLS | FF_NOMOVE;
            tableunits += 6;
            for (uint16_t l : labels) {
                tabletext += " dc.l " + labeltext(l) + ";";
                // reached from the table only: its block must be placed on its own
                LabelRecord* r = findlabel(G, l);
                r->flags |= LB_KEPT;
                ++r->refs;
                tableunits += 2;
            }
            tabletext += labeltext(after) + ":;";
            base = first;
            continue;
        }
        if (build && tables && !tabletext.empty()) {
            ip = appendinsn(ip, codenode(G, tabletext, tableunits));
            tabletext.clear();
        }
        if (code == ir::R_RANGE) {
            int32_t first = static_cast<int32_t>(irlong(G));
            uint32_t count = irlong(G);
            uint16_t label = irshort(G);
            if (!build) continue;
            int units = 0;
            std::string t = bringto(int64_t{first} - base, units);
            base = first;
            t += " cmpli r3," + std::to_string(count) + ";";
            ip = appendinsn(ip, codenode(G, t, units + 2));
            LabelRecord* l = findlabel(G, label);
            ip = appendinsn(ip, newinsn(G, IK_BLTU, l, 2));
            casereference(l);
            continue;
        }
        if (code == ir::R_CASES) {
            uint16_t count = irshort(G);
            for (uint16_t k = 0; k < count; ++k) {
                int32_t value = static_cast<int32_t>(irlong(G));
                uint16_t label = irshort(G);
                if (!build) continue;
                singles = true;
                int64_t d = int64_t{value} - base;
                base = value;
                std::string t;
                int units = 0;
                if (d < -32767 || d > 32767) {
                    uint32_t u = static_cast<uint32_t>(-d);
                    int32_t low = static_cast<int16_t>(u & 0xFFFF);
                    int32_t high = static_cast<int16_t>((u >> 16) + ((u & 0x8000) ? 1 : 0));
                    t = " addis r3," + std::to_string(high) + ";";
                    t += low ? " addi. r3," + std::to_string(low) + ";" : " cmpi r3,0;";
                    units = 4;
                } else if (d < 0) {
                    t = " addi. r3," + std::to_string(-d) + ";";
                    units = 2;
                } else if (d > 0) {
                    t = " subi. r3," + std::to_string(d) + ";";
                    units = 2;
                } else {
                    t = " cmpi r3,0;";
                    units = 2;
                }
                ip = appendinsn(ip, codenode(G, t, units));
                LabelRecord* l = findlabel(G, label);
                ip = appendinsn(ip, newinsn(G, IK_BEQ, l, 2));
                casereference(l);
            }
            continue;
        }
        badinput(G);
    }
    if (build && !tabletext.empty()) ip = appendinsn(ip, codenode(G, tabletext, tableunits));
    if (singles && !tables) {
        LabelRecord* d = findlabel(G, deflabel);
        d->flags &= ~LB_KEPT;
    }
    return ip;
}

// ---- writing ----

void putsource(Gen& G, int32_t first, int32_t last) {
    if (!G.opt.l || first == 0 || !G.fn.writing) return;
    if (G.opt.f && G.ex.highline + 1 > first && G.ex.highline >= first) first = G.ex.highline + 1;
    if (first > last) return;
    std::string path = G.rd.srcdir + G.rd.srcname;
    char q = quotefor(path);
    std::string t = "\t.source\t" + std::string(1, q) + path + ":" + std::to_string(first);
    if (last != first) t += "-" + std::to_string(last);
    t += q;
    t += "\n";
    writebytes(G, t);
    if (last > G.ex.highline) G.ex.highline = last;
}

namespace {

void puttext(Gen& G, uint32_t pos) {
    if (!pos) return;
    G.store.setread(pos);
    for (;;) {
        bool ok = false;
        std::string_view chunk = G.store.takeline(ok);
        if (!ok) return;
        size_t mark = chunk.find('`');
        if (mark != std::string_view::npos) {
            putasm(G, chunk.substr(0, mark));
            return;
        }
        putasm(G, chunk);
        if (chunk.empty()) return;
    }
}

}  // namespace

// With debug output, a jump that took a line directive and goes to another
// statement (whose code starts with its own directive) is the whole code of
// its statement (a break, a continue, a goto): it stays a jump, so that the
// line keeps an address of its own where a debugger stops, as on a host.
// Marked before the blocks are chained, while each label holds its code.
void markkeptjumps(Gen& G) {
    if (!G.hdr.debug || G.opt.dl != 0) return;
    auto startsline = [&](const InsnNode* n) {
        // labels one after the other: the first one's block is a jump
        // without text to the next
        for (int hops = 0; n && n->kind == IK_JUMP && !n->text && n->label && hops < 64; ++hops)
            n = n->label->nodes;
        std::string text = n ? nodetext(G, n->text) : std::string();
        if (text.rfind("%Y", 0) == 0) text.erase(0, 2);
        return text.rfind("%I", 0) == 0;
    };
    for (LabelRecord* l = G.code.labels; l; l = l->next)
        for (InsnNode* n = l->nodes; n; n = n->next)
            if (n->kind == IK_JUMP && n->text && n->label && nodetext(G, n->text).find("%I") != std::string::npos)
                n->keepline = startsline(n->label->nodes);
}

void putcode(Gen& G, const std::string& epilogue) {
    FuncState& f = G.fn;
    bool dbg = G.hdr.debug;
    auto labelline = [&](LabelRecord* l) {
        if (G.opt.v)
            putasm(G, "%n:  / line %l, offset %l;", {static_cast<int32_t>(l->number), l->line, l->offset});
        else
            putasm(G, "%n:;", {static_cast<int32_t>(l->number)});
    };
    int returns = 0;
    f.writing = true;
    for (LabelRecord* l = G.code.labels; l; l = l->next) {
        if (!(l->flags & LB_BLOCK)) continue;
        if (l->refs > 0) labelline(l);
        for (InsnNode* n = l->nodes; n; n = n->next) {
            if (G.opt.l && n->firstline) {
                if (n->file && *n->file != G.rd.srcname) G.rd.srcname = *n->file;
                putsource(G, n->firstline, n->lastline);
            }
            switch (n->kind) {
                case IK_RETURN:
                    if (n->label) putasm(G, "%n:;", {static_cast<int32_t>(n->label->number)});
                    if (dbg) puttext(G, n->text);
                    if (dbg && G.opt.dl == 0) {
                        // the closing brace's line at the epilogue, before
                        // the exit record (the debugger's epilogue runs from
                        // that record to the end, no line between); a
                        // return without code of its own keeps the address
                        if (f.closeline && !G.w.directives.holding())
                            putasm(G, "%I%p:%l;", {G.rd.debugfile, f.closeline});
                        putasm(G, "%Q%p%~%p:%u;", {G.rd.debugfile, debugname(G, f.nametext), returns});
                    }
                    ++returns;
                    if (!G.opt.no && f.restype)
                        putasm(G, " use (%p);", {f.restype == ir::T_DOUBLE ? "r3,r4" : "r3"});
                    putasm(G, "%p", {epilogue});
                    break;
                case IK_CODE: puttext(G, n->text); break;
                case IK_DELETED:
                    if (dbg) puttext(G, n->text);
                    break;
                case IK_FALLTHROUGH:
                    if (dbg) puttext(G, n->text);  // the jump it was took the pending directive
                    if (n->label && n->label->refs > 0) labelline(n->label);
                    break;
                default:
                    if (dbg) puttext(G, n->text);
                    if (n->label) putasm(G, " %p %n;", {branchname(n->kind), static_cast<int32_t>(n->label->number)});
            }
        }
    }
    f.writing = false;
}

}  // namespace cg
