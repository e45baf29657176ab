// Simulated target memory: the whole 32-bit space, big-endian, in 512-byte
// pages that come into being zero-filled on first touch. A pool of page
// frames holds the pages in use; once the pool has reached its limit, the
// least recently used frame is written to the swap file when another page
// needs room. The limit is a parameter: by default it is large enough that
// real programs never swap (1 GiB of frames, made as pages are touched);
// a small pool keeps the host footprint fixed.
//
// The bytes of all frames live in one reservation of host address space
// (committed as it is used, in huge-page-sized regions; a region holding
// many pages is backed by a huge page). In a large pool a
// page's bytes sit at the page's own target address in it, so the host
// address of any access is known before anything is looked up, and a
// region whose pages have all been evicted goes back to the system; a small
// pool packs its frames at the start.
//
// The one idea that keeps it fast: a flat table with one word per target
// page, telling whether the page is resident and whether an access may go
// straight to its bytes, consulted inline before anything else. An entry
// goes when its frame is evicted; writes go straight only to pages that are
// dirty already, hold no decoded code and carry no memory point, so such a
// write has nothing to report. In a large pool (the usual case) an entry
// also says the bytes sit at the page's own address in the store, so the
// inline test is one word and one bit pattern. Behind it, an index from
// page address to frame and swap slot (two levels, built as pages are
// touched) means a lookup never scans.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "vek/core/target/report.h"
#include "vek/core/target/swapfile.h"

namespace vek {

// A small frame pool (62 KiB): a fixed host footprint, and the setting
// under which eviction and the swap file are exercised.
constexpr size_t SmallFrameCount = 124;
// The default limit: 1 GiB of resident pages before eviction starts.
constexpr size_t DefaultFrameCount = (size_t(1) << 30) / PageSize;
// The default bound on touched target memory (pages ever touched, counted
// in the host's 4 KiB blocks, which is what a scattered page costs the
// host): 1 GiB. A page past it is refused (message 9).
constexpr uint64_t DefaultMemoryLimit = uint64_t(1) << 30;
constexpr uint32_t TouchBlock = 4096;

enum PageState : uint8_t { PageEmpty = 0, PageValid = 1, PageDirty = 2 };

struct PageIndex;

struct MemoryPage {
    uint32_t page = 0;     // target address of the first byte
    uint32_t swapoff = 0;  // slot * 512
    uint8_t state = PageEmpty;
    PageIndex* index = nullptr;
    int32_t number = 0;    // position in the frame table; its place in
                           // the order of use is kept apart (Memory::lru_)
    uint8_t* data = nullptr;  // PageSize bytes in the frame store
};

// What the index knows of one page: its frame (nullptr when not resident)
// with the frame's number and dirty bit, its swap slot (-1 before first
// touch), how many memory points lie on it and whether decoded code is
// cached for it. A lookup reads only this, never the frame's header.
struct PageIndex {
    MemoryPage* frame = nullptr;
    int32_t number = -1;
    int32_t slot = -1;
    uint32_t watch : 30 = 0;
    uint32_t code : 1 = 0;
    uint32_t dirty : 1 = 0;
};

// Access kinds passed to the point check.
enum AccessKind : int { AccessRead = 1, AccessWrite = 2 };

// Bits of Memory::notice: what happened since the executor last looked.
enum MemoryNotice : uint8_t {
    NoticeCode = 1,   // decoded code was written (set by the decoder's owner)
    NoticeWatch = 2,  // a page with a memory point was accessed
    NoticeFull = 4,   // a new page was refused: touched memory is at its bound
};

// The access-check flags (Memory's own, see there), apart so that the
// inline fast paths read both in one load and test them with one compare.
struct AccessChecks {
    bool fetchflag = false;
    bool checkflag = false;
};

class Memory : public AccessChecks {
public:
    explicit Memory(TargetReport* report = nullptr, std::unique_ptr<SwapStore> swap = nullptr);
    ~Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // The most frames that hold pages before eviction starts. Frames are
    // made as pages are first touched; lowering the limit below the frames
    // already made takes effect as they are reused.
    void setframelimit(size_t frames);
    size_t framelimit() const { return limit_; }

    // The bound on touched target memory, in bytes (rounded up to whole
    // 4 KiB blocks; at least one block). An access that needs a page beyond
    // it is not carried out (a read gives 0), sets NoticeFull and, the first
    // time while NoticeFull is clear, reports message 9 "memory file
    // overflow". Lowering it below what is touched refuses only new pages.
    void setmemorylimit(uint64_t bytes);
    uint64_t memorylimit() const { return uint64_t(touchlimit_) * TouchBlock; }
    // Touched memory in bytes (whole blocks), and the pages refused so far.
    uint64_t touched() const { return uint64_t(touchedblocks_) * TouchBlock; }
    // Whether count bytes from address (wrapping at 4 GiB) can be written
    // within the bound, every page they need brought into being. False
    // (refused as a page past the bound is: NoticeFull, message 9 the
    // first time) when some cannot: a write that checks first writes
    // nothing rather than a part. quiet: no message (the caller tells).
    bool fits(uint32_t address, uint64_t count, bool quiet = false);
    // Whether count bytes from address would pass the top of the address
    // space (and wrap to 0): what the debugger writes as one object or one
    // range never does.
    static bool pastthetop(uint32_t address, uint64_t count) {
        return count != 0 && uint64_t(address) + count > (uint64_t(1) << 32);
    }
    uint64_t refused() const { return refused_; }

    uint8_t getbyte(uint32_t address);
    // Returns the point check's result when checking is on, else the byte.
    uint32_t putbyte(uint32_t address, uint8_t value);
    uint16_t getword(uint32_t address);
    void putword(uint32_t address, uint16_t value);
    uint32_t getlong(uint32_t address);
    void putlong(uint32_t address, uint32_t value);
    uint32_t getint(uint32_t address) { return getlong(address); }
    void putint(uint32_t address, uint32_t value) { putlong(address, value); }
    // Block copies of any length, ascending addresses, wrapping at 4 GiB.
    void getmem(void* dest, uint32_t address, size_t count);
    void putmem(uint32_t address, const void* source, size_t count);

    // Reads for the decoder's blocks: no access check and no memory point
    // sees them, and the one-shot fetch flag stays as it is.
    uint16_t peekword(uint32_t address);
    // Reads for the windows: as peekword, and a page never written reads 0
    // without coming into being.
    uint8_t peekbyte(uint32_t address);
    uint32_t peeklong(uint32_t address);

    // Empties every frame and the directory: all memory reads 0 again and
    // swap slots are reused from slot 0.
    void discard();
    // Closes the swap file (it is deleted then).
    void closeswap();

    // Access checks (fetchflag and checkflag, from AccessChecks): the
    // one-shot fetch flag lets the next byte read pass unchecked; with the
    // check flag on, every byte goes to chkpoints.
    std::function<uint32_t(uint32_t address, int kind)> chkpoints;

    // Memory points: every byte that a target instruction accesses on a
    // page that holds one goes to chkpoints as with the check flag, and
    // sets NoticeWatch. Points are counted per page, so overlapping ranges
    // are removed one by one.
    void addwatch(uint32_t address, uint32_t length);
    void removewatch(uint32_t address, uint32_t length);
    bool watched(uint32_t address) const;
    // A memory point that the access at hand meets (a target instruction's).
    bool pointed(uint32_t address) const;

    // Decoded-code cache support: mark a page as holding cached code; a
    // write into a marked page first calls codewrite with the bytes about
    // to be written (within the page), and the page stays marked while
    // codewrite answers that decoded code remains on it.
    void markcode(uint32_t address);
    std::function<bool(uint32_t address, uint32_t length)> codewrite;
    // Set by the executor while a target instruction runs: the memory
    // points see only its accesses, never those the debugger makes for
    // itself (its windows read memory while a program runs, between
    // instructions).
    bool targetaccess = false;
    // Set by memory, cleared by whoever acts on it (MemoryNotice bits).
    uint8_t notice = 0;

    // The inline fast paths alone, for the decoded blocks' loads and
    // stores: the access when the host table lets it through and no check
    // is on (so it has nothing to report and leaves no notice); otherwise
    // nothing is read or written, miss is set and a read gives 0, and the
    // caller makes the access again through the accessors above. Nothing
    // here calls out, so the code around an access keeps its registers.
    uint8_t trygetbyte(uint32_t address, bool& miss);
    uint16_t trygetword(uint32_t address, bool& miss);
    uint32_t trygetlong(uint32_t address, bool& miss);
    void tryputbyte(uint32_t address, uint8_t value, bool& miss);
    void tryputword(uint32_t address, uint16_t value, bool& miss);
    void tryputlong(uint32_t address, uint32_t value, bool& miss);

    // With false, every access takes the page lookup (the reference path
    // the host-pointer caches are compared with).
    void sethostcache(bool on);

    // Introspection (tests, windows).
    size_t pagecount() const { return directory_.size(); }
    // Swap slot of a page, -1 when never touched.
    int32_t slotof(uint32_t address) const;
    // The frame holding a page, nullptr when it is not resident.
    const MemoryPage* residentframe(uint32_t address) const;
    // Frames made so far.
    size_t framecount() const { return nframes_; }

private:
    // The host table: one word per target page, the page's frame number
    // shifted left by 3, with HostValid when reads may use the frame's
    // bytes directly and HostWritable when writes may too, and HostDirect
    // when the bytes sit at store_ + address and no access is counted as a
    // use (a large pool); 0 otherwise.
    static constexpr uint32_t HostValid = 1, HostWritable = 2, HostDirect = 4;
    // Whether the table lets an access to a large pool's page through (want
    // as for hosthit): then its bytes are at store_ + address. The inline
    // fast paths.
    [[gnu::always_inline]] bool direct(uint32_t address, uint32_t want) const
    {
        want |= HostDirect;
        return (host_[address / PageSize] & want) == want;
    }
    // Neither check flag is set.
    [[gnu::always_inline]] bool unchecked() const
    {
        return std::bit_cast<uint16_t>(static_cast<const AccessChecks&>(*this)) == 0;
    }
    static constexpr size_t PageCount = (size_t(1) << 32) / PageSize;
    static uint32_t pageof(uint32_t address) { return address & ~(PageSize - 1); }
    // The bytes of a page when the host table lets the access through, or
    // nullptr; want is HostValid for a read, HostValid | HostWritable for a
    // write. In a large pool the bytes' address does not depend on the
    // table's word, so the host fetches both at once. The access counts
    // as a use only when the pool is small enough for eviction to matter:
    // ordering every access is a chain through memory that costs more
    // than the access itself, and a large pool evicts only past what a
    // small one could hold at all, where an order by the last access that
    // missed the table does as well.
    [[gnu::always_inline]] uint8_t* hosthit(uint32_t address, uint32_t want)
    {
        const uint32_t e = host_[address / PageSize];
        if (byaddress_) [[likely]] {
            if ((e & want) != want) return nullptr;
            if (exactlru_) [[unlikely]]  // a limit lowered once frames were made
                used(int32_t(e >> 3));
            return store_ + pageof(address);
        }
        if ((e & want) != want) return nullptr;
        if (exactlru_) used(int32_t(e >> 3));
        return store_ + size_t(e >> 3) * PageSize;
    }
    // Big-endian words in a page's bytes.
    static uint32_t load32(const uint8_t* b)
    {
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    static void store32(uint8_t* b, uint32_t v)
    {
        b[0] = uint8_t(v >> 24), b[1] = uint8_t(v >> 16), b[2] = uint8_t(v >> 8), b[3] = uint8_t(v);
    }
    // Pools up to this size order every access and pack their frames.
    static constexpr size_t ExactLruFrames = 65536;
    void clearhost();
    void drophost(uint32_t page) { host_[page / PageSize] = 0; }
    void sethost(uint32_t page, const PageIndex& ix, uint32_t flags)
    {
        if (byaddress_ && !exactlru_) flags |= HostDirect;
        host_[page / PageSize] = uint32_t(ix.number) << 3 | flags;
    }
    // The frame store: reserved whole, committed a region at a time.
    static constexpr size_t StoreRegion = size_t(2) << 20;
    void reservestore();
    void releasestore();
    void commit(size_t offset);
    // Pages in a region from which huge pages back it.
    static constexpr size_t DenseRegion = 512;
    void densify(size_t offset);

    uint8_t getbyteslow(uint32_t address);
    uint32_t putbyteslow(uint32_t address, uint8_t value);
    uint32_t getlongslow(uint32_t address);
    void putlongslow(uint32_t address, uint32_t value);
    PageIndex* lookup(uint32_t address);
    uint8_t* readable(uint32_t address);
    uint8_t* writable(uint32_t address, uint32_t length);
    PageIndex& indexof(uint32_t page);
    const PageIndex* findindex(uint32_t page) const;
    MemoryPage* victim();
    MemoryPage& frame(size_t number) { return chunks_[number / ChunkFrames][number % ChunkFrames]; }
    MemoryPage* newframe();
    bool swapready();
    void setwatch(uint32_t address, uint32_t length, bool on);

    // What every access reads first, together.
    uint32_t* host_ = nullptr;  // PageCount words, mapped untouched
    uint8_t* store_ = nullptr;  // 4 GiB of address space, 2 MiB aligned
    bool byaddress_ = true;    // page bytes at store_ + page, else by frame
    bool exactlru_ = false;
    // Every frame made, least recently used first: a list linked through
    // frame numbers, so that a use moves its frame to the end and the
    // eviction takes the first, each at a constant cost however large the
    // pool.
    struct LruLink {
        int32_t prev = -1, next = -1;
    };
    std::vector<LruLink> lru_;  // by frame number
    int32_t lruhead_ = -1, lrutail_ = -1;
    [[gnu::always_inline]] void used(int32_t number)
    {
        if (number != lrutail_) moveback(number);
    }
    void moveback(int32_t number);

    TargetReport* report_;
    std::unique_ptr<SwapStore> swap_;
    bool swapfailed_ = false;
    bool writefailing_ = false;  // reported once until a write-back works again
    bool hostcache_ = true;
    size_t limit_ = DefaultFrameCount;
    // Frames in chunks (stable addresses); frame n is chunk n / ChunkFrames.
    static constexpr size_t ChunkFrames = 256;
    std::vector<std::unique_ptr<MemoryPage[]>> chunks_;
    size_t nframes_ = 0;
    void* reservation_ = nullptr;
    size_t reserved_ = 0;
    std::vector<uint64_t> committed_;  // a bit per region of the store
    // Pages resident per region of the store when bytes sit by address: a
    // region left with none goes back to the system.
    std::vector<uint16_t> resident_;
    // Empty frames made earlier, lowest number first.
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> empty_;
    std::vector<uint32_t> directory_;  // slot -> page address, in first-touch order
    // The bound on touched memory: a bit per 4 KiB block of the target
    // space with a page touched in it, their count and the most allowed.
    std::vector<uint64_t> touchedbits_;
    uint32_t touchedblocks_ = 0;
    uint32_t touchlimit_ = uint32_t(DefaultMemoryLimit / TouchBlock);
    uint64_t refused_ = 0;
    bool admit(uint32_t page);
    // page number (address >> 9) split 12 + 11 bits
    std::array<std::unique_ptr<std::array<PageIndex, 2048>>, 4096> index_;
};

// ---- the inline fast paths: a large pool's page in the host table and no
// check to make (the rest, hosthit included, is the slow path's)

[[gnu::always_inline]] inline uint8_t Memory::trygetbyte(uint32_t address, bool& miss)
{
    if (unchecked() && direct(address, HostValid)) [[likely]]
        return store_[address];
    miss = true;
    return 0;
}

[[gnu::always_inline]] inline uint16_t Memory::trygetword(uint32_t address, bool& miss)
{
    if (unchecked() && address % PageSize <= PageSize - 2 && direct(address, HostValid)) [[likely]]
        return uint16_t(store_[address] << 8 | store_[address + size_t(1)]);
    miss = true;
    return 0;
}

[[gnu::always_inline]] inline uint32_t Memory::trygetlong(uint32_t address, bool& miss)
{
    if (unchecked() && address % PageSize <= PageSize - 4 && direct(address, HostValid)) [[likely]]
        return load32(store_ + address);
    miss = true;
    return 0;
}

[[gnu::always_inline]] inline void Memory::tryputbyte(uint32_t address, uint8_t value, bool& miss)
{
    if (!checkflag && direct(address, HostValid | HostWritable)) [[likely]]
        store_[address] = value;
    else
        miss = true;
}

[[gnu::always_inline]] inline void Memory::tryputword(uint32_t address, uint16_t value, bool& miss)
{
    if (!checkflag && address % PageSize <= PageSize - 2 && direct(address, HostValid | HostWritable)) [[likely]] {
        store_[address] = uint8_t(value >> 8);
        store_[address + size_t(1)] = uint8_t(value);
    } else {
        miss = true;
    }
}

[[gnu::always_inline]] inline void Memory::tryputlong(uint32_t address, uint32_t value, bool& miss)
{
    if (!checkflag && address % PageSize <= PageSize - 4 && direct(address, HostValid | HostWritable)) [[likely]]
        store32(store_ + address, value);
    else
        miss = true;
}

[[gnu::always_inline]] inline uint8_t Memory::getbyte(uint32_t address)
{
    if (unchecked() && direct(address, HostValid)) return store_[address];
    return getbyteslow(address);
}

[[gnu::always_inline]] inline uint32_t Memory::putbyte(uint32_t address, uint8_t value)
{
    if (!checkflag && direct(address, HostValid | HostWritable)) {
        store_[address] = value;
        return value;
    }
    return putbyteslow(address, value);
}

[[gnu::always_inline]] inline uint16_t Memory::getword(uint32_t address)
{
    if (unchecked() && address % PageSize <= PageSize - 2 && direct(address, HostValid))
        return uint16_t(store_[address] << 8 | store_[address + size_t(1)]);
    uint32_t hi = getbyte(address);
    return uint16_t(hi << 8 | getbyte(address + 1));
}

[[gnu::always_inline]] inline void Memory::putword(uint32_t address, uint16_t value)
{
    if (!checkflag && address % PageSize <= PageSize - 2 && direct(address, HostValid | HostWritable)) {
        store_[address] = uint8_t(value >> 8);
        store_[address + size_t(1)] = uint8_t(value);
        return;
    }
    putbyte(address, uint8_t(value >> 8));
    putbyte(address + 1, uint8_t(value));
}

[[gnu::always_inline]] inline uint32_t Memory::getlong(uint32_t address)
{
    if (unchecked() && address % PageSize <= PageSize - 4 && direct(address, HostValid)) return load32(store_ + address);
    return getlongslow(address);
}

[[gnu::always_inline]] inline void Memory::putlong(uint32_t address, uint32_t value)
{
    if (!checkflag && address % PageSize <= PageSize - 4 && direct(address, HostValid | HostWritable)) {
        store32(store_ + address, value);
        return;
    }
    putlongslow(address, value);
}

}  // namespace vek
