// The instruction handlers, one file per family (moves.cpp, arith.cpp,
// extensions.cpp, branches.cpp, loads.cpp, frame.cpp), and the small tools
// they share. The pass tables (passes.cpp) name each handler by its code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "optimizer/opt.h"
#include "optimizer/rewrite.h"

namespace opt {

inline std::string reg(uint32_t mask) { return gprname(mask); }

// A value as the assembler reads it.
inline std::string num(int64_t v) { return std::to_string(v); }

inline bool iszeroext(std::string_view m) { return m == "extzb" || m == "extzh"; }
inline bool issignext(std::string_view m) { return m == "extsb" || m == "extsh"; }

// n only copies s into x: it goes when they are one register, else it
// becomes mr x,s.
int copyonly(Optimizer& o, InsnNode*& place, InsnNode* n, uint32_t x, uint32_t s);
// A plain move mr T,S: its two registers. Any other two-operand form
// (add T,S, or T,S, ...) is no move.
bool moveregs(const InsnNode* n, uint32_t& t, uint32_t& s);
// An extension that is not needed: ext X,S becomes mr X,S, ext X goes.
int extgoes(Optimizer& o, InsnNode* p);

// The instructions a bounded walk has met: a table of its own with room
// for every step the bound allows, so that a walk, which handlers start from
// line after line, allocates nothing per instruction.
class WalkSeen {
public:
    // false when p was met already
    bool insert(const InsnNode* p) {
        size_t h = static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 3) * 0x9E3779B97F4A7C15ull >> (64 - kBits));
        for (;; h = (h + 1) & (kSlots - 1)) {
            if (!slots_[h]) {
                slots_[h] = p;
                return true;
            }
            if (slots_[h] == p) return false;
        }
    }

private:
    // a power of two, at least twice the steps of a walk
    static constexpr int kBits = 10;
    static constexpr size_t kSlots = size_t{1} << kBits;
    static_assert(kSlots >= 2 * kWalkSteps);
    std::array<const InsnNode*, kSlots> slots_{};
};

// Walks back from n over every way into it, each instruction once.
// visit(p) returns 1 to end the way there, 0 to go on and -1 to give up.
// A way that reaches the unit's start, or a label that a table line names,
// gives up too, and so does a walk past its bound.
template <class Visit>
bool everywayback(InsnNode* n, Visit visit) {
    std::vector<InsnNode*> work{n};
    WalkSeen seen;
    WalkBound bound;
    auto take = [&](InsnNode* p) {
        if (bound.spent()) return -1;
        if (!seen.insert(p)) return 1;
        return visit(p);
    };
    while (!work.empty()) {
        InsnNode* cur = work.back();
        work.pop_back();
        for (InsnNode* p = cur->prev;; p = p->prev) {
            if (!p || (p->kind & KLabelText)) return false;
            if (p->islabel()) {
                if (!p->rec) return false;
                for (InsnNode* r : p->rec->refs) {
                    if (!r->isinsn()) return false;
                    int v = take(r);
                    if (v < 0) return false;
                    if (v == 0) work.push_back(r);
                }
                InsnNode* before = p->prev;
                while (before && before->istext() && !(before->kind & KLabelText)) before = before->prev;
                if (before && before->isinsn() && !fallsthrough(before)) break;
                continue;
            }
            if (!p->isinsn()) continue;
            int v = take(p);
            if (v < 0) return false;
            if (v > 0) break;
        }
    }
    return true;
}

// The handlers. Each receives the place that holds the current node and the
// node's row, and returns non-zero after a change (passes.cpp).
#define QV_HANDLER(name) int name(Optimizer& o, InsnNode*& place, const InsnRow& row)
// moves.cpp
QV_HANDLER(deaddef);      // M0
QV_HANDLER(valuethere);   // M1
QV_HANDLER(forward);      // M2
QV_HANDLER(laterload);    // M3
QV_HANDLER(movemr);       // M4
QV_HANDLER(propagate);    // M5
QV_HANDLER(lafold);       // M7
QV_HANDLER(laagain);      // A5
QV_HANDLER(exchange);     // E7
QV_HANDLER(inr0);         // I1
// arith.cpp
QV_HANDLER(addchain);     // A1
QV_HANDLER(addlater);     // P0
QV_HANDLER(adddisp);      // P1
QV_HANDLER(unusedresult); // T0
QV_HANDLER(andhandler);   // A0
QV_HANDLER(orhandler);    // O0
QV_HANDLER(xorhandler);   // X0
QV_HANDLER(andext);       // A3
QV_HANDLER(andconstants); // A4
QV_HANDLER(notfold);      // N0
QV_HANDLER(shiftfield);   // S0
QV_HANDLER(bitsets);      // B5
QV_HANDLER(insertagain);  // I2
// extensions.cpp
QV_HANDLER(zeroext);      // E0
QV_HANDLER(signext);      // E1
QV_HANDLER(extcopy);      // E2
QV_HANDLER(extand);       // E4
QV_HANDLER(unneededext);  // E5
QV_HANDLER(extsource);    // E6
// branches.cpp
QV_HANDLER(comparedone);  // C0
QV_HANDLER(recordform);   // C1
QV_HANDLER(unsignedzero); // C2
QV_HANDLER(bitcompare);   // C3
QV_HANDLER(branchchain);  // B0
QV_HANDLER(unreachable);  // B1
QV_HANDLER(bittestext);   // B3
QV_HANDLER(branchovermove); // B4
QV_HANDLER(liisel);       // I0
// loads.cpp
QV_HANDLER(pointerload);  // L0
QV_HANDLER(constagain);   // L5
QV_HANDLER(addressadd);   // L6
QV_HANDLER(indexedadd);   // L7
QV_HANDLER(computedagain); // S2
// frame.cpp
QV_HANDLER(unchangedsave); // L4
QV_HANDLER(deadstore);    // S3
QV_HANDLER(storepass);    // P4
QV_HANDLER(tailcall);     // M6
#undef QV_HANDLER

}  // namespace opt
