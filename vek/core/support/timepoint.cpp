// The time point check: it records the first hit until someone clears it;
// the busy flag keeps it from re-entering itself when defining the hit
// symbols touches anything that checks again.
#include "vek/core/support/timepoint.h"

#include <memory>

#include "vek/core/support/symbols.h"

namespace vek {

namespace {

std::unique_ptr<PointState> points = std::make_unique<PointState>();

constexpr int kExecBit = 4;

}  // namespace

PointState& pointstate() { return *points; }
void resetpoints() { points = std::make_unique<PointState>(); }

void clearhit() {
    points->hitnum = 0;
    points->hitaddr = 0;
}

uint32_t chkpoints(uint32_t address, int kind) {
    PointState& st = *points;
    if (st.hitnum != 0 || st.busy) return st.hitnum;
    st.busy = true;
    SymbolTable& t = symtab();
    if (t.time && t.btime && *t.time >= *t.btime && (kind & kExecBit)) {
        defsym(".abrk", address);
        defsym(".nbrk", TimePoint);
        defsym(".tbrk", static_cast<uint32_t>(kind & 3));
        st.hitnum = TimePoint;
        st.hitaddr = address;
    }
    st.busy = false;
    return st.hitnum;
}

}  // namespace vek
