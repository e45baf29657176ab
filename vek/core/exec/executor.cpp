// The run loop: decoded blocks with their chains, and the careful path.
//
// A block holds the instructions from its first address up to and including
// the first branch, or up to the end of its page (its last instruction may
// reach into the next page; the block is then on both pages' lists). It is
// found through the chain of the block before it, a small direct-mapped
// table, or the map of all blocks, and decoded when none has it.
//
// Blocks are never freed while a run may hold one: a store into the page of
// the running block drops the block (it is marked invalid and moved to the
// dead list) and ends it after the storing instruction; dead blocks are
// freed between blocks, once the chains that still point at them are cut.
#include <algorithm>
#include <cstring>

#include "vek/core/exec/block.h"
#include "vek/core/exec/insntable.h"

namespace vek {

namespace {

void undecodable(Executor&, const Insn&) {}

constexpr size_t MaxBlock = 64;   // instructions in one block
constexpr size_t DeadBatch = 64;  // dropped blocks freed together
// Instructions handed to a chain of blocks at once: the stop flag is
// looked at between slices, and where the host does not turn the threaded
// code's calls into jumps, this bounds the depth of the host's stack.
constexpr uint64_t MaxSlice = 4096;

uint32_t pageof(uint32_t address) { return address & ~(PageSize - 1); }

}  // namespace

Executor::Executor(RegisterFile& rf, Memory& m, TargetReport* rep)
    : regs(rf), mem(m), report(rep), r(rf.core0()), jump_(std::make_unique<JumpEntry[]>(JumpEntries))
{
    time_ = &spare_time_;
    nbins_ = &spare_nbins_;
    mem.codewrite = [this](uint32_t address, uint32_t length) { return dropcode(address, length); };
}

Executor::~Executor() { mem.codewrite = nullptr; }

void Executor::setvleboundary(uint32_t address)
{
    if (address != vle_) flushcache();
    vle_ = address;
}

void Executor::setreference(bool on)
{
    reference_ = on;
    mem.sethostcache(!on);
    flushcache();
}

// ---- code points

void Executor::addpoint(uint32_t address)
{
    if (!points_.insert(address).second) return;
    pointpages_[pageof(address)]++;
    flushcache();  // blocks learn of their points when they are decoded
}

void Executor::removepoint(uint32_t address)
{
    if (!points_.erase(address)) return;
    auto it = pointpages_.find(pageof(address));
    if (--it->second == 0) pointpages_.erase(it);
    flushcache();
}

void Executor::clearpoints()
{
    if (points_.empty()) return;
    points_.clear();
    pointpages_.clear();
    flushcache();
}

void Executor::setpoints(const std::vector<uint32_t>& addresses)
{
    points_.clear();
    pointpages_.clear();
    for (uint32_t a : addresses)
        if (points_.insert(a).second) pointpages_[pageof(a)]++;
    flushcache();
}

// ---- counting

void Executor::setcounting(bool on)
{
    if (on == counting_) return;
    counting_ = on;
    flushcache();  // blocks count by their threaded code
}

void Executor::setmarks(const std::vector<uint32_t>& addresses)
{
    marks_.clear();
    marks_.insert(addresses.begin(), addresses.end());
    if (counting_) flushcache();
}

// Hands a block's counts over to the sink (or, without one, to the
// tallies), instruction by instruction: every instruction of a run taken
// whole ran once and took its fixed cycles, and the last one a cycle more
// in the runs where it branched.
void Executor::gather(Block& b, const CountSink* sink)
{
    const uint64_t runs = b.runs[0] + b.runs[1];
    if (!runs) return;
    for (const Insn& i : b.insn) {
        const uint64_t cycles =
            runs * (1 + uint64_t(fixedcycles(i))) + (&i == &b.insn.back() ? b.runs[Block::Taken] : 0);
        if (!sink) {
            Tally& t = tallies_[i.next - i.len];
            t.times += runs;
            t.cycles += cycles;
        } else if (*sink) {
            (*sink)(i.next - i.len, runs, cycles);
        }
    }
    b.runs[0] = b.runs[1] = 0;
}

// A block the run loop enters while counting: on the list, its gate open.
void Executor::listcounted(Block* b)
{
    b->listed = true;
    counted_.push_back(b);
    if (!b->haspoint) b->gate = uint32_t(b->insn.size());
}

// An instruction that ran on its own, with the cycles it took.
void Executor::tally(const Insn& i, uint32_t cycles, bool skipmark)
{
    const uint32_t at = i.next - i.len;
    Tally& t = tallies_[at];
    t.times++;
    t.cycles += cycles;
    if (!skipmark && marks_.count(at)) lastmark = at;
}

// Only the listed blocks can hold counts; one of them that has not run
// since the last take leaves the list (listed, block.h).
void Executor::takecounts(const CountSink& sink)
{
    size_t keep = 0;
    for (Block* b : counted_) {
        if (b->runs[0] || b->runs[1]) {
            gather(*b, &sink);
            counted_[keep++] = b;
            continue;
        }
        b->listed = false;
        if (b->valid && !b->haspoint) b->gate = Block::Closed;
    }
    counted_.resize(keep);
    for (auto& block : dead_) gather(*block, &sink);
    for (const auto& [at, t] : tallies_)
        if (sink) sink(at, t.times, t.cycles);
    tallies_.clear();
}

// ---- the block cache

void Executor::flushcache()
{
    for (auto& [pc, block] : blocks_) {
        block->valid = false;
        block->gate = Block::Closed;
        dead_.push_back(std::move(block));
    }
    blocks_.clear();
    pageblocks_.clear();
    for (unsigned k = 0; k < JumpEntries; k++) jump_[k] = JumpEntry{};
    if (!running_) freedead();
}

namespace {
// The bytes a block's instructions take (a block may end at 4 GiB).
uint64_t blockend(const Block* b) { return b->end > b->pc ? b->end : uint64_t(1) << 32; }
}  // namespace

// Drops the blocks whose instructions lie in the bytes about to be written;
// true while blocks remain on the page. A page also holding data is
// written often: only what the write reaches is decoded again, and a
// write outside the span of the page's blocks looks at none of them.
bool Executor::dropcode(uint32_t address, uint32_t length)
{
    const uint32_t page = pageof(address);
    auto it = pageblocks_.find(page);
    if (it == pageblocks_.end()) return false;
    const uint64_t from = address, to = uint64_t(address) + length;
    PageBlocks& blocks = it->second;
    if (!(blocks.lo < to && from < blocks.hi)) return true;
    std::vector<Block*>& list = blocks.list;
    bool dropped = false;
    for (size_t k = 0; k < list.size();) {
        Block* b = list[k];
        if (b->valid && !(b->pc < to && from < blockend(b))) {
            k++;
            continue;
        }
        list[k] = list.back();
        list.pop_back();
        if (!b->valid) continue;
        dropped = true;
        b->valid = false;
        b->gate = Block::Closed;
        JumpEntry& j = jump_[(b->pc >> 1) & (JumpEntries - 1)];
        if (j.block == b) j = JumpEntry{};
        // A block reaching into the next page is on that page's list too.
        for (uint32_t other : {pageof(b->pc), pageof(b->end - 1)}) {
            if (other == page) continue;
            auto o = pageblocks_.find(other);
            if (o == pageblocks_.end()) continue;
            std::erase(o->second.list, b);  // (its span stays as wide: it only spares looking)
            if (o->second.list.empty()) pageblocks_.erase(o);
        }
        auto own = blocks_.find(b->pc);
        dead_.push_back(std::move(own->second));
        blocks_.erase(own);
    }
    if (dropped) mem.notice |= NoticeCode;  // the running block ends after the writing instruction
    if (!running_) freedead();
    if (!list.empty()) {
        blocks.lo = UINT64_MAX, blocks.hi = 0;
        for (const Block* b : list) blocks.cover(b);
        return true;
    }
    pageblocks_.erase(it);
    return false;
}

void Executor::PageBlocks::cover(const Block* b)
{
    lo = std::min<uint64_t>(lo, b->pc);
    hi = std::max(hi, blockend(b));
}

// Cuts the chains into dropped blocks, then frees them.
void Executor::freedead()
{
    if (dead_.empty()) return;
    for (auto& [pc, block] : blocks_)
        for (int k = 0; k < 2; k++)
            if (!block->succ[k]->valid) block->succ[k] = Block::none(), block->succpc[k] = 1;
    for (auto& block : dead_) gather(*block, nullptr);
    std::erase_if(counted_, [](const Block* b) { return !b->valid; });
    dead_.clear();
}

const Insn& Executor::decodeinto(Insn& slot, uint32_t pc, bool peek)
{
    auto half = [&](uint32_t a) -> uint32_t { return peek ? mem.peekword(a) : mem.getword(a); };
    Insn i;
    uint32_t word;
    InsnSet set;
    if (pc >= vle_) {
        uint32_t first = half(pc);
        if (isvle32(first)) {
            word = first << 16 | half(pc + 2);
            set = InsnSet::Vle32;
            i.len = 4;
        } else {
            word = first;
            set = InsnSet::Vle16;
            i.len = 2;
        }
    } else {
        word = peek ? half(pc) << 16 | half(pc + 2) : mem.getlong(pc);
        set = InsnSet::Classic;
        i.len = 4;
    }
    i.next = pc + i.len;
    i.row = findrow(set, word);
    if (i.row) {
        const InsnRow& row = insnrows()[i.row];
        readfields(row, word, pc, i);
        i.fn = row.fn;
    } else {
        i.fn = undecodable;
        i.imm = word;  // kept for the report
    }
    slot = i;
    return slot;
}

Block* Executor::buildblock(uint32_t pc)
{
    auto b = std::make_unique<Block>();
    b->pc = pc;
    b->succ[Block::Taken] = b->succ[Block::Fall] = Block::none();
    const uint32_t page = pageof(pc);
    uint32_t at = pc;
    const bool pointpage = pointpages_.count(page) != 0;
    do {
        // A code point begins a block of its own, so points are only ever
        // asked about between blocks.
        if (at != pc && pointpage && points_.count(at)) break;
        Insn i;
        decodeinto(i, at, true);
        if (!i.row) break;  // left to the careful path, which reports it
        b->insn.push_back(i);
        at = i.next;
        if (rowencoding(i.row).branch) break;
    } while (pageof(at) == page && b->insn.size() < MaxBlock);
    if (b->insn.empty()) return nullptr;
    b->end = at;
    if (counting_ && !marks_.empty())
        for (size_t k = 0; k < b->insn.size(); k++) {
            const Insn& i = b->insn[k];
            if (marks_.count(i.next - i.len)) b->mark = i.next - i.len, b->markat = int32_t(k);
        }
    const Counting count = !counting_ ? Counting::Off : b->markat >= 0 ? Counting::Marked : Counting::Runs;
    for (Insn& i : b->insn) i.tfn = threadfn(i, &i == &b->insn.back(), count);
    if (b->insn.size() >= 2) {
        Insn& cmp = b->insn[b->insn.size() - 2];
        if (ThreadFn both = fusedfn(cmp, b->insn.back(), count)) cmp.tfn = both;
    }
    b->first = b->insn.data();
    b->stop = b->first + b->insn.size();
    for (uint32_t p : {page, pageof(b->end - 1)}) {
        PageBlocks& blocks = pageblocks_[p];
        if (blocks.list.empty() || blocks.list.back() != b.get()) blocks.list.push_back(b.get());
        blocks.cover(b.get());
        mem.markcode(p);  // the first write into the page drops its blocks
    }
    b->haspoint = pointpage && points_.count(pc) != 0;
    b->gate = b->haspoint ? Block::Closed : uint32_t(b->insn.size());
    Block* raw = b.get();
    blocks_[pc] = std::move(b);
    return raw;
}

Block* Executor::findblock(uint32_t pc)
{
    JumpEntry& j = jump_[(pc >> 1) & (JumpEntries - 1)];
    if (j.pc == pc && j.block) return j.block;
    auto it = blocks_.find(pc);
    Block* b = it != blocks_.end() ? it->second.get() : buildblock(pc);
    if (b) j = {pc, b};
    return b;
}

// ---- running

void Executor::counters()
{
    time_ = time ? time : &spare_time_;
    nbins_ = nbins ? nbins : &spare_nbins_;
}

namespace {

// While a target instruction runs: the memory points see its accesses.
// (A run nested in a hook's leaves the flag as it found it.)
struct TargetAccess {
    Memory& m;
    const bool outer;
    explicit TargetAccess(Memory& mem) : m(mem), outer(mem.targetaccess) { m.targetaccess = true; }
    ~TargetAccess() { m.targetaccess = outer; }
    TargetAccess(const TargetAccess&) = delete;
    TargetAccess& operator=(const TargetAccess&) = delete;
};

}  // namespace

bool Executor::careful() const { return reference_ || afterstep || mem.checkflag; }

// Runs blocks from b on, following their chains, until budget instructions
// have run or something needs the run loop: an instruction that left a
// notice in memory (it wrote decoded code or touched a memory point), a
// block with a code point, an address with no block, the stop flag. The
// counters are settled once at the end: nothing reads them in between.
//
// Each turn hands a slice to the threaded code, which goes on from block
// to block by itself (follow, block.h) as long as the successors are known;
// this loop finds and links them when they are not.
uint64_t Executor::runblocks(Block* b, uint64_t budget, const volatile int* stop)
{
    counters();
    Memory& m = mem;
    TargetAccess target(m);
    m.fetchflag = false;  // running decoded code uses up the one-shot flag
    m.notice = 0;
    uint32_t* const pc = &r[RegPc - 1];
    const bool points = bool(atpoint);
    uint64_t done = 0, settled = 0;
    passed_.set = false;  // the first block runs at least one instruction
    for (;;) {
        uint64_t slice = std::min(budget - done, MaxSlice);
        const size_t size = b->insn.size();
        if (size > slice) {  // the count ends inside the block
            const Insn* const end = b->first + slice;
            const Insn* ran = b->first;
            do {
                const uint32_t before = *time_;
                ran->fn(*this, *ran);
                if (counting_) tally(*ran, 1 + (*time_ - before), skipmark_ && ran == b->first);
            } while (++ran != end && !m.notice);
            skipmark_ = false;
            done += size_t(ran - b->first);
            *pc = ran[-1].next;
            break;
        }
        // The mark at the start of a run is not noted: the first block,
        // when that is its only mark, runs on its own and its note is undone.
        const bool unmark = skipmark_ && b->markat == 0;
        const uint64_t markbefore = lastmark;
        skipmark_ = false;
        if (unmark) slice = size;
        if (counting_ && !b->listed) listcounted(b);
        cur_ = b;
        left_ = slice - size;
        const Insn* const ran = b->first->tfn(*this, b->first);
        if (unmark) lastmark = markbefore;
        b = cur_;  // where the chain stopped; every block it entered was taken whole
        done += slice - left_ - size_t(b->stop - ran);
        if (ran != b->stop) {  // the last one run did not set pc
            if (counting_)  // (none of them is the last, nor a branch)
                for (const Insn* i = b->first; i != ran; i++)
                    tally(*i, 1 + fixedcycles(*i), unmark && i == b->first);
            *pc = ran[-1].next;
            break;
        }
        if (m.notice || done >= budget || (stop && *stop)) break;
        const uint32_t next = *pc;
        Block* to = b->succpc[0] == next ? b->succ[0] : b->succpc[1] == next ? b->succ[1] : nullptr;
        if (!to || !to->valid) {  // (Block::none() is never valid)
            if (next & 1 || !(to = findblock(next))) break;
            const int way = next == b->end;  // 1 falling through, 0 branching
            b->succpc[way] = next;
            b->succ[way] = to;
        }
        if (to->haspoint && points) {
            // The counters are read by whoever answers: settle them first.
            *time_ += uint32_t(done - settled);
            *nbins_ += uint32_t(done - settled);
            settled = done;
            m.targetaccess = false;  // the hook's accesses are the debugger's
            const bool hit = atpoint(next);
            m.targetaccess = true;
            if (hit) {
                pointstop_ = true;
                break;
            }
            if (*pc != next || !to->valid) {  // the hook moved pc or dropped code
                passed_ = {*pc == next, next};  // the run loop does not ask again
                break;
            }
        }
        b = to;
    }
    *time_ += uint32_t(done - settled);
    *nbins_ += uint32_t(done - settled);
    return done;
}

// One instruction decoded afresh from memory, with every check: the code
// point before it, access checks on its fetch and its data, the hooks
// after it.
Executor::Careful Executor::carefulstep()
{
    uint32_t* const pcreg = &r[RegPc - 1];
    uint32_t pc = *pcreg;
    while (!passed_.at(pc) && atpoint && points_.count(pc)) {
        if (atpoint(pc)) {
            ended = RunEnd::Point;
            return Careful::Stop;
        }
        passed_ = {true, pc};
        pc = *pcreg;  // the hook may have moved it: then the new place is asked about
    }
    passed_.set = false;
    counters();
    mem.notice = 0;
    // The fetch passes the access checks while they are on (the one-shot
    // flag spares its first byte); memory points never see it.
    const Insn& in = decodeinto(scratch_, pc, !mem.checkflag);
    mem.fetchflag = false;
    if (!in.row) {
        if (hooks.exception) hooks.exception(16, pc, in.imm);
        if (report) report->error(MsgIllegalInstruction);
        ended = RunEnd::Illegal;
        return Careful::Stop;
    }
    cia = pc;
    *pcreg = in.next;
    const uint32_t before = *time_;
    ++*time_;
    ++*nbins_;
    {
        TargetAccess target(mem);
        in.fn(*this, in);
    }
    if (counting_) tally(in, *time_ - before, skipmark_);
    skipmark_ = false;
    const uint8_t notice = mem.notice;
    mem.notice = 0;
    if (notice & NoticeFull) {  // touched memory passed its bound (reported)
        ended = RunEnd::Stopped;
        return Careful::RanStop;
    }
    if (((notice & NoticeWatch) && atwatch && atwatch()) || (afterstep && afterstep())) {
        ended = RunEnd::Hook;
        return Careful::RanStop;
    }
    return Careful::Ran;
}

uint64_t Executor::run(uint64_t count, const volatile int* stop)
{
    // A run started by a hook of this one (nested) leaves the blocks to
    // the outer run, which may hold one.
    const bool outer = !running_;
    running_ = true;
    struct Running {
        bool& flag;
        bool outer;
        ~Running() { flag = flag && !outer; }
    } running{running_, outer};
    ended = RunEnd::Count;
    uint64_t n = 0;
    uint32_t* const pcreg = &r[RegPc - 1];
    // The instruction a run starts at is not asked about; a nested run
    // leaves the outer one's answer as it found it.
    const Passed outerpassed = passed_;
    passed_ = {true, *pcreg};
    const bool outerskip = skipmark_;
    skipmark_ = skipstartmark;
    skipstartmark = false;
    while (n < count) {
        if (stop && *stop) {
            ended = RunEnd::Stopped;
            break;
        }
        if (outer && dead_.size() >= DeadBatch) freedead();
        const uint32_t pc = *pcreg;
        Block* b = careful() || (pc & 1) ? nullptr : findblock(pc);
        if (b && b->haspoint && atpoint && !passed_.at(pc)) {
            if (atpoint(pc)) {
                ended = RunEnd::Point;
                break;
            }
            passed_ = {true, pc};
            if (*pcreg != pc || !b->valid) continue;  // the hook moved pc or dropped code
        }
        if (b) {
            pointstop_ = false;
            n += runblocks(b, count - n, stop);
            if (pointstop_) {
                ended = RunEnd::Point;
                break;
            }
            if (const uint8_t notice = mem.notice) {
                mem.notice = 0;
                if (notice & NoticeFull) {  // touched memory passed its bound (reported)
                    ended = RunEnd::Stopped;
                    break;
                }
                if ((notice & NoticeWatch) && atwatch && atwatch()) {
                    ended = RunEnd::Hook;
                    break;
                }
            }
            continue;
        }
        // One instruction at a time: everything the careful path is for.
        const uint32_t lo = pc, hi = pc + 1;
        Careful step;
        do {
            step = carefulstep();
            if (step == Careful::Stop) break;
            n++;
        } while (step == Careful::Ran && n < count && !(stop && *stop) && *pcreg - lo < hi - lo);
        if (step != Careful::Ran) break;
    }
    if (!outer) passed_ = outerpassed;
    skipmark_ = outerskip && !outer;
    if (outer && dead_.size() >= DeadBatch) freedead();
    return n;
}

StepResult Executor::step() { return run(1) ? StepResult::Done : StepResult::Illegal; }

Insn Executor::decode(uint32_t address)
{
    Insn i;
    decodeinto(i, address, false);
    return i;
}

std::string_view Executor::mnemonic(const Insn& i) { return insnrows()[i.row].name; }

}  // namespace vek
