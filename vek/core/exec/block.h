// A decoded block, and the step from the end of one block straight into
// the next (executor.cpp builds and drops blocks; insntable.cpp's threaded
// code takes the step).
//
// A run hands out its instructions a slice at a time: entering a block
// takes the block's length off what is left of the slice, so a chain of
// blocks needs no count of its own, and the run loop learns how many
// instructions ran from what is left and where the last block stopped.
#pragma once

#include <cstdint>
#include <vector>

#include "vek/core/exec/exec.h"

namespace vek {

struct Block {
    // A gate no slice passes: the block is entered from the run loop only.
    static constexpr uint32_t Closed = UINT32_MAX;
    // The ways out of a block, as succ indexes them.
    static constexpr unsigned Taken = 0, Fall = 1;
    // Where a way leads before a run has gone that way: nowhere a chain enters.
    static Block* none();

    uint32_t pc = 0;          // first instruction
    uint32_t end = 0;         // address after the last
    // Instructions a chain takes to enter the block: its length, or Closed
    // while a code point lies at its start and once it is dropped.
    uint32_t gate = Closed;
    bool valid = true;        // false once dropped
    bool haspoint = false;    // a code point lies at its first instruction
    // The blocks a run went to from here, by their first address: one for
    // the branch taken, one for falling through (the address after the
    // block).
    uint32_t succpc[2] = {1, 1};
    Block* succ[2] = {};  // none() once the block is built
    std::vector<Insn> insn;
    const Insn* first = nullptr;
    const Insn* stop = nullptr;  // after the last instruction
    // While counting: the runs taken whole since the counts were last
    // gathered, by the way out (Taken: the last instruction is a branch
    // that branched, and took the cycle that costs; Fall: any other), so
    // every instruction's cycles follow from the runs (fixedcycles); the
    // block's last marked instruction (its index, -1: none).
    uint64_t runs[2] = {};
    uint32_t mark = 0;
    int32_t markat = -1;
    // On the executor's list of the blocks that may hold counts. A block
    // that ran nowhere between two takes leaves the list with its gate
    // closed: no chain runs it before the run loop lists it again.
    bool listed = false;
};

inline Block* Block::none()
{
    static Block closed = [] {
        Block b;
        b.valid = false;
        return b;
    }();
    return &closed;
}

// A counting block has run whole, out along way (one increment, no second
// count to carry from run to run in a tight loop); a block with a mark
// (Mark, chosen when it is built) notes it.
template <bool Mark>
inline void Executor::counted(unsigned way)
{
    Block* const b = cur_;
    b->runs[way]++;
    if constexpr (Mark) lastmark = b->mark;
}

// After a block's last instruction (pc set): on along the way it took (a
// branch that knows whether it branched, or falling through) into the
// block the run went to that way before, when the slice has room for all
// of it; else back to the run loop with end.
inline const Insn* Executor::followway(const Insn* end, unsigned way)
{
    Block* const to = cur_->succ[way];
    if (to->gate > left_) return end;
    left_ -= to->gate;
    cur_ = to;
    return to->first->tfn(*this, to->first);
}

// The same after a branch whose target is not fixed: the way is the one
// that went to pc.
inline const Insn* Executor::follow(const Insn* end)
{
    const uint32_t pc = r[RegPc - 1];
    const Block* b = cur_;
    return b->succpc[0] == pc ? followway(end, 0) : b->succpc[1] == pc ? followway(end, 1) : end;
}

}  // namespace vek
