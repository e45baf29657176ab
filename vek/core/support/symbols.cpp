// The program symbol table.
//
// One list in ascending value order among the ordinary symbols; dot symbols
// sit wherever they were inserted and are stepped over by the ordering and
// by address lookups. A new symbol goes right before the first ordinary
// symbol of a higher value (after any dot symbols in front of it), or at
// the end: that is the place a walk from the head would find, and the
// address index, which holds the ordinary symbols keyed by (value, number
// of definition), names that symbol at once. The list is doubly linked so
// the new symbol can go in front of it.
//
// A program brings its symbols by the hundred thousand, and on a virtual
// machine the first touch of a page costs more than everything done with
// it: so the table keeps its bytes few. A symbol is one block with its name
// in it; the name index holds one word a symbol, the address index one
// pointer, and a load's working arrays are reused for one another.
//
// Defining a counter name points the table's counter at the new symbol's
// value, deleting it clears the pointer, so the simulator never sees a
// counter that outlives its symbol.
#include "vek/core/support/symbols.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vek {

namespace {

// Zero-filled storage of at least bytes straight from the system (the
// pages are zero until written, so nothing clears them). From half a huge
// page on it is a whole number of huge pages, aligned, so that a table of
// a million entries costs a handful of page faults instead of thousands
// (a fault costs far more than clearing a page). Returned by release.
constexpr size_t HugePage = size_t(2) << 20;
size_t mapsize(size_t bytes) { return bytes >= HugePage / 2 ? (bytes + HugePage - 1) / HugePage * HugePage : bytes; }
void* zeroed(size_t bytes)
{
    bytes = mapsize(bytes);
    const size_t spare = bytes >= HugePage ? HugePage : 0;  // room to align the start
    void* p = mmap(nullptr, bytes + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (!spare) return p;
    char* const raw = static_cast<char*>(p);
    char* const start = raw + (HugePage - reinterpret_cast<uintptr_t>(raw) % HugePage) % HugePage;
    if (start != raw) munmap(raw, size_t(start - raw));
    if (start + bytes != raw + bytes + spare) munmap(start + bytes, size_t(raw + spare - start));
    madvise(start, bytes, MADV_HUGEPAGE);  // a hint; correct without it
    return start;
}
void release(void* p, size_t bytes)
{
    if (p) munmap(p, mapsize(bytes));
}
// Below this, bulk storage comes from the heap.
constexpr size_t BulkFrom = size_t(256) << 10;

// Small blocks of the table (symbols, the address index's runs) by size in
// granules: the free ones of that size, then the rest of the newest slab.
// The first slab is a few pages, for a small program; the others are huge
// pages. Slabs are kept for the life of the process: a program loaded
// again takes its symbols from the ones the last one freed. A block may be
// freed on another thread than made it: it then goes on that thread's
// list. Sanitized builds take every block from the heap, so that the
// sanitizer sees each.
constexpr size_t Granule = 8, SlabMost = 4096;
struct FreeBlock {
    FreeBlock* next;
};
struct Slabs {
    std::array<FreeBlock*, SlabMost / Granule + 1> free{};
    char* next = nullptr;
    char* end = nullptr;
    size_t size = size_t(64) << 10;  // of the next slab
};
thread_local Slabs slabs;

constexpr size_t granules(size_t bytes) { return (bytes + Granule - 1) / Granule * Granule; }

// bytes: a multiple of Granule, at most SlabMost.
void* slabtake(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(bytes);
#else
    Slabs& s = slabs;
    if (FreeBlock* f = s.free[bytes / Granule]) {
        s.free[bytes / Granule] = f->next;
        return f;
    }
    if (size_t(s.end - s.next) < bytes) {
        // The rest of the old slab serves a smaller size.
        if (const size_t rest = size_t(s.end - s.next); rest >= Granule) {
            auto* f = reinterpret_cast<FreeBlock*>(s.next);
            f->next = s.free[rest / Granule];
            s.free[rest / Granule] = f;
        }
        s.next = static_cast<char*>(zeroed(s.size));
        s.end = s.next + s.size;
        s.size = HugePage;
    }
    void* p = s.next;
    s.next += bytes;
    return p;
#endif
}

void slabgive(void* p, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(p);
    (void)bytes;
#else
    auto* f = static_cast<FreeBlock*>(p);
    f->next = slabs.free[bytes / Granule];
    slabs.free[bytes / Granule] = f;
#endif
}

// The name as the table keeps it: up to a NUL in it.
std::string_view cut(std::string_view name) { return name.substr(0, name.find('\0')); }

constexpr size_t symbolbytes(size_t namelength) { return granules(offsetof(ProgramSymbol, text_) + namelength + 1); }

}  // namespace

ProgramSymbol* ProgramSymbol::create(std::string_view text, uint32_t value)
{
    const std::string_view name = cut(text);
    const size_t bytes = symbolbytes(name.size());
    void* p = bytes <= SlabMost ? slabtake(bytes) : ::operator new(bytes);
    auto* s = new (p) ProgramSymbol;
    std::memcpy(s->text_, name.data(), name.size());
    s->text_[name.size()] = 0;
    s->value = s->placed = value;
    return s;
}

void ProgramSymbol::destroy(ProgramSymbol* s)
{
    if (!s) return;
    const size_t bytes = symbolbytes(std::strlen(s->text_));
    s->~ProgramSymbol();
    if (bytes <= SlabMost)
        slabgive(s, bytes);
    else
        ::operator delete(s);
}

void* bulkalloc(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(bytes);
#else
    return bytes < BulkFrom ? ::operator new(bytes) : zeroed(bytes);
#endif
}

void bulkfree(void* p, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(p);
    (void)bytes;
#else
    if (bytes < BulkFrom)
        ::operator delete(p);
    else
        release(p, bytes);
#endif
}

namespace {

// n elements of bulk storage, left as they come (T is a plain type).
template <class T>
class BulkArray {
public:
    explicit BulkArray(size_t n = 0) : data_(static_cast<T*>(bulkalloc(n * sizeof(T)))), size_(n) {}
    BulkArray(BulkArray&& other) : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    BulkArray(const BulkArray&) = delete;
    BulkArray& operator=(const BulkArray&) = delete;
    ~BulkArray() { bulkfree(data_, size_ * sizeof(T)); }
    void swap(BulkArray& other) {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }
    T& operator[](size_t k) { return data_[k]; }
    const T& operator[](size_t k) const { return data_[k]; }
    size_t size() const { return size_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }

private:
    T* data_;
    size_t size_;
};

// Symbols by name: open addressing with linear probing, one word a slot:
// the symbol's address, with the top 16 bits of its name's hash in the
// address's unused top bits, so that a probe reads a symbol only when the
// hash agrees. Were an address ever to use those bits, the index would
// keep bare addresses and compare every name it meets.
class NameIndex {
public:
    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex() { release(slots_, size_ * sizeof(uint64_t)); }
    static uint64_t hash(std::string_view name) { return std::hash<std::string_view>()(name); }
    ProgramSymbol* find(std::string_view name) const { return find(name, hash(name)); }
    ProgramSymbol* find(std::string_view name, uint64_t h) const {
        if (!size_) return nullptr;
        bool found = false;
        const size_t k = probe(name, h, found);
        return found ? symbolof(slots_[k]) : nullptr;
    }
    // Room for count more symbols without growing on the way.
    void reserve(size_t count) {
        if (full(used_ + count)) grow(used_ + count);
    }
    // Brings the slot of a name's hash into the cache ahead of its use.
    void prefetch(uint64_t h) const {
        if (size_) __builtin_prefetch(&slots_[h & mask()]);
    }
    // Adds a symbol whose name is not in the index yet.
    void insert(ProgramSymbol* symbol, uint64_t h) {
        if (full(used_ + 1)) grow();
        bool found = false;
        put(probe(symbol->name(), h, found), symbol, h);
    }
    // Adds a symbol, unless one of its name is there already: that one is
    // returned, the index unchanged.
    ProgramSymbol* insertnew(ProgramSymbol* symbol, uint64_t h) {
        if (full(used_ + 1)) grow();
        bool found = false;
        const size_t k = probe(symbol->name(), h, found);
        if (found) return symbolof(slots_[k]);
        put(k, symbol, h);
        return nullptr;
    }
    // Puts symbol where old (of the same name) was.
    void replace(const ProgramSymbol* old, ProgramSymbol* symbol, uint64_t h) {
        if (const size_t k = locate(old, h); k != SIZE_MAX) slots_[k] = word(symbol, h);
    }
    void erase(const ProgramSymbol* symbol) {
        if (const size_t k = locate(symbol, hash(symbol->name())); k != SIZE_MAX) slots_[k] = Gone;
    }
    // Every slot empty, the room kept.
    void clear() {
        if (size_) std::memset(slots_, 0, size_ * sizeof(uint64_t));
        used_ = 0;
    }

private:
    static constexpr uint64_t Gone = 1;  // an erased slot; 0 is one never used
    static constexpr unsigned TagShift = 48;
    static constexpr uint64_t AddressBits = (uint64_t(1) << TagShift) - 1;
    // At most four slots in five are taken (erased ones count): linear
    // probing stays short, and 400,000 symbols fit half a million slots.
    bool full(size_t used) const { return 5 * used > 4 * size_; }
    size_t mask() const { return size_ - 1; }
    uint64_t tag(uint64_t h) const { return tagged_ ? h >> TagShift : 0; }
    uint64_t word(const ProgramSymbol* symbol, uint64_t h) const {
        return reinterpret_cast<uintptr_t>(symbol) | tag(h) << TagShift;
    }
    ProgramSymbol* symbolof(uint64_t w) const {
        return reinterpret_cast<ProgramSymbol*>(uintptr_t(tagged_ ? w & AddressBits : w));
    }
    // The slot of name, or (found false) the first free one on its way.
    size_t probe(std::string_view name, uint64_t h, bool& found) const {
        const uint64_t t = tag(h);
        size_t free = SIZE_MAX;
        for (size_t k = h & mask();; k = (k + 1) & mask()) {
            const uint64_t w = slots_[k];
            if (!w) {
                found = false;
                return free != SIZE_MAX ? free : k;
            }
            if (w == Gone) {
                if (free == SIZE_MAX) free = k;
            } else if ((tagged_ ? w >> TagShift : 0) == t && symbolof(w)->named(name)) {
                found = true;
                return k;
            }
        }
    }
    // The slot holding symbol, or SIZE_MAX.
    size_t locate(const ProgramSymbol* symbol, uint64_t h) const {
        if (!size_) return SIZE_MAX;
        const uint64_t w = word(symbol, h);
        for (size_t k = h & mask(); slots_[k]; k = (k + 1) & mask())
            if (slots_[k] == w) return k;
        return SIZE_MAX;
    }
    void put(size_t k, ProgramSymbol* symbol, uint64_t h) {
        if (tagged_ && reinterpret_cast<uintptr_t>(symbol) > AddressBits) untag();
        if (!slots_[k]) used_++;
        slots_[k] = word(symbol, h);
    }
    void untag() {
        for (size_t k = 0; k < size_; k++)
            if (slots_[k] > Gone) slots_[k] &= AddressBits;
        tagged_ = false;
    }
    // A larger table (or one of the same size, rid of erased slots) with
    // the live symbols put back.
    void grow(size_t atleast = 0) {
        uint64_t* const old = slots_;
        const size_t oldsize = size_;
        size_t live = 0;
        for (size_t k = 0; k < oldsize; k++) live += old[k] > Gone;
        size_t size = 64;
        while (5 * (std::max(live, atleast) + 1) > 4 * size) size *= 2;
        slots_ = static_cast<uint64_t*>(zeroed(size * sizeof(uint64_t)));  // every slot empty
        size_ = size;
        used_ = 0;
        for (size_t j = 0; j < oldsize; j++) {
            if (old[j] <= Gone) continue;
            const uint64_t h = hash(symbolof(old[j])->name());
            size_t k = h & mask();
            while (slots_[k]) k = (k + 1) & mask();
            slots_[k] = old[j];
            used_++;
        }
        release(old, oldsize * sizeof(uint64_t));
    }
    uint64_t* slots_ = nullptr;
    size_t size_ = 0;    // a power of two, or 0
    size_t used_ = 0;    // slots not empty (live or erased)
    bool tagged_ = true;
};

// The ordinary symbols in list order, keyed by (value when defined,
// definition number), which each symbol holds: sorted runs of symbols, each
// run a block of at most Room of them, with the last key of every run in
// one array; a search reads that array and a few symbols of one run.
class AddressIndex {
public:
    struct Key {
        uint32_t value = 0;
        uint64_t serial = 0;
        auto operator<=>(const Key&) const = default;
    };
    static Key keyof(const ProgramSymbol* s) { return {s->placed, s->serial}; }
    struct Pos {
        size_t run = 0, at = 0;
    };

    AddressIndex() = default;
    AddressIndex(const AddressIndex&) = delete;
    AddressIndex& operator=(const AddressIndex&) = delete;
    ~AddressIndex() { clear(); }

    // The first symbol whose key is not below key (or, with after, above it).
    Pos search(Key key, bool after) const {
        auto below = [after](const Key& a, const Key& b) { return after ? !(b < a) : a < b; };
        const size_t run = size_t(
            std::partition_point(lasts_.begin(), lasts_.end(), [&](const Key& k) { return below(k, key); }) -
            lasts_.begin());
        if (run == runs_.size()) return end();
        const Run& r = runs_[run];
        const size_t at = size_t(std::partition_point(r.items, r.items + r.size,
                                                      [&](const ProgramSymbol* s) { return below(keyof(s), key); }) -
                                 r.items);
        return {run, at};
    }
    Pos end() const { return {runs_.size(), 0}; }
    bool atend(Pos p) const { return p.run == runs_.size(); }
    bool atbegin(Pos p) const { return p.run == 0 && p.at == 0; }
    ProgramSymbol* operator[](Pos p) const { return runs_[p.run].items[p.at]; }
    Pos next(Pos p) const { return ++p.at == runs_[p.run].size ? Pos{p.run + 1, 0} : p; }
    Pos prev(Pos p) const {
        if (p.at) return {p.run, p.at - 1};
        return {p.run - 1, runs_[p.run - 1].size - 1};
    }
    bool empty() const { return runs_.empty(); }
    size_t size() const { return count_; }

    // Inserts before p (which search gave for the symbol's key).
    void insert(Pos p, ProgramSymbol* s) {
        if (runs_.empty()) return append(s);
        if (atend(p)) p = {runs_.size() - 1, runs_.back().size};
        Run& r = runs_[p.run];
        std::copy_backward(r.items + p.at, r.items + r.size, r.items + r.size + 1);
        r.items[p.at] = s;
        r.size++;
        count_++;
        lasts_[p.run] = keyof(r.items[r.size - 1]);
        if (r.size < Room) return;
        // Full: the upper half becomes a run of its own.
        Run upper{newrun(), uint32_t(Room / 2)};
        std::copy(r.items + Room / 2, r.items + Room, upper.items);
        r.size = Room / 2;
        lasts_[p.run] = keyof(r.items[r.size - 1]);
        runs_.insert(runs_.begin() + std::ptrdiff_t(p.run + 1), upper);
        lasts_.insert(lasts_.begin() + std::ptrdiff_t(p.run + 1), keyof(upper.items[upper.size - 1]));
    }
    void erase(const ProgramSymbol* s) {
        const Pos p = search(keyof(s), false);
        if (atend(p) || (*this)[p] != s) return;
        Run& r = runs_[p.run];
        std::copy(r.items + p.at + 1, r.items + r.size, r.items + p.at);
        r.size--;
        count_--;
        if (r.size) {
            lasts_[p.run] = keyof(r.items[r.size - 1]);
            return;
        }
        slabgive(r.items, RunBytes);
        runs_.erase(runs_.begin() + std::ptrdiff_t(p.run));
        lasts_.erase(lasts_.begin() + std::ptrdiff_t(p.run));
    }
    // Every symbol in order, the index left empty.
    BulkArray<ProgramSymbol*> take() {
        BulkArray<ProgramSymbol*> all(count_);
        size_t n = 0;
        each([&](ProgramSymbol* s) { all[n++] = s; });
        clear();
        return all;
    }
    // Adds a symbol after every other (its key the highest so far). Runs
    // made this way are left with room for a few insertions.
    void append(ProgramSymbol* s) {
        if (runs_.empty() || runs_.back().size >= Room - Room / 8) {
            runs_.push_back({newrun(), 0});
            lasts_.emplace_back();
        }
        Run& r = runs_.back();
        r.items[r.size++] = s;
        lasts_.back() = keyof(s);
        count_++;
    }
    template <class F>
    void each(F f) const {
        for (const Run& r : runs_)
            for (uint32_t k = 0; k < r.size; k++) f(r.items[k]);
    }
    void clear() {
        for (const Run& r : runs_) slabgive(r.items, RunBytes);
        runs_.clear();
        lasts_.clear();
        count_ = 0;
    }

private:
    static constexpr size_t RunBytes = SlabMost, Room = RunBytes / sizeof(ProgramSymbol*);
    struct Run {
        ProgramSymbol** items;
        uint32_t size;
    };
    static ProgramSymbol** newrun() { return static_cast<ProgramSymbol**>(slabtake(RunBytes)); }
    std::vector<Run> runs_;
    std::vector<Key> lasts_;
    size_t count_ = 0;
};

}  // namespace

// Defined here alone, so that its fields' types of this file's anonymous
// namespace are no fault; GCC warns of them all the same where a unity build
// includes this file in another.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
struct SymbolIndex {
    NameIndex byname;
    AddressIndex byvalue;  // ordinary symbols, in list order
    std::unordered_set<ProgramSymbol*> dots;
    ProgramSymbol* tail = nullptr;
    uint64_t serial = 0;
};
#pragma GCC diagnostic pop

namespace {

// Generations are drawn from one counter, so that no two states of any
// table share one.
uint64_t changes = 0;

std::unique_ptr<SymbolTable> table = std::make_unique<SymbolTable>();

bool isdot(std::string_view name) { return !name.empty() && name[0] == '.'; }
bool isdot(const ProgramSymbol* s) { return s->text_[0] == '.'; }

// The counter a special name binds, or nullptr.
uint32_t** counterslot(SymbolTable& t, std::string_view name) {
    if (name == ".time") return &t.time;
    if (name == ".xtime") return &t.xtime;
    if (name == ".nbins") return &t.nbins;
    if (name == ".btime") return &t.btime;
    return nullptr;
}

void notify(const SymbolTable& t) {
    if (t.onbind) t.onbind(t);
}

void freelist(SymbolTable& t) {
    t.index = std::make_unique<SymbolIndex>();
    while (t.head) {
        ProgramSymbol* next = t.head->next;
        ProgramSymbol::destroy(t.head);
        t.head = next;
    }
}

// Puts a symbol into the list before another (nullptr: at the end).
void linkbefore(SymbolTable& t, ProgramSymbol* symbol, ProgramSymbol* before) {
    SymbolIndex& ix = *t.index;
    symbol->next = before;
    symbol->link = before ? before->link : ix.tail;
    (symbol->link ? symbol->link->next : t.head) = symbol;
    (before ? before->link : ix.tail) = symbol;
}

// Takes a symbol out of the list and the indexes (it is not freed).
void unlink(SymbolTable& t, ProgramSymbol* s) {
    SymbolIndex& ix = *t.index;
    (s->link ? s->link->next : t.head) = s->next;
    (s->next ? s->next->link : ix.tail) = s->link;
    ix.byname.erase(s);
    if (isdot(s))
        ix.dots.erase(s);
    else
        ix.byvalue.erase(s);
}

// Where a symbol lies in the list, as a key that orders any two symbols:
// an ordinary symbol by its index key; a dot symbol by the first ordinary
// symbol after it, and before that one by how many symbols come between.
std::tuple<bool, uint32_t, uint64_t, int64_t> position(const ProgramSymbol* s) {
    int64_t between = 0;
    while (s && isdot(s)) s = s->next, between--;
    if (!s) return {true, 0, 0, between};
    return {false, s->placed, s->serial, between};
}

}  // namespace

SymbolTable::SymbolTable() : generation(++changes), index(std::make_unique<SymbolIndex>()) {}

SymbolTable::~SymbolTable() { freelist(*this); }

SymbolTable& symtab() { return *table; }
void resetsymbols() { table = std::make_unique<SymbolTable>(); }

ProgramSymbol* defsym(std::string_view text, uint32_t value) {
    // The name may lie in the symbol that delsym is about to free.
    const std::string name(cut(text));
    delsym(name);
    SymbolTable& t = *table;
    SymbolIndex& ix = *t.index;
    t.generation = ++changes;
    ProgramSymbol* symbol = ProgramSymbol::create(name, value);
    symbol->serial = ++ix.serial;
    const AddressIndex::Pos above = ix.byvalue.search({value, symbol->serial}, true);
    linkbefore(t, symbol, ix.byvalue.atend(above) ? nullptr : ix.byvalue[above]);
    ix.byname.insert(symbol, NameIndex::hash(name));
    if (isdot(symbol))
        ix.dots.insert(symbol);
    else
        ix.byvalue.insert(above, symbol);
    uint32_t** slot = counterslot(t, name);
    if (slot) *slot = &symbol->value;
    if (name == ".vle") t.vle = value;
    if (slot || name == ".vle") notify(t);
    return symbol;
}

namespace {

void defineone(const SymbolDef& d) {
    ProgramSymbol* s = defsym(d.name, d.value);
    s->flags = d.flags;
    s->section = d.section;
    s->kind = d.kind;
}

// Fewer symbols than this go one by one.
constexpr size_t MergeFrom = 64;

// The positions 0..n-1 of values, ordered by value and, among equal
// values, by position, as keys value << 32 | position: a stable radix sort
// a byte at a time, the counts of every byte taken in one pass. spare is
// its second buffer; the result is in keys.
void byvalue(std::span<const SymbolDef> defs, BulkArray<uint64_t>& keys, BulkArray<uint64_t>& spare) {
    const size_t n = defs.size();
    std::array<std::array<size_t, 256>, 4> counts{};
    for (size_t k = 0; k < n; k++) {
        const uint32_t v = defs[k].value;
        keys[k] = uint64_t(v) << 32 | k;
        for (unsigned b = 0; b < 4; b++) counts[b][v >> (8 * b) & 0xFF]++;
    }
    for (unsigned b = 0; b < 4; b++) {
        std::array<size_t, 256>& start = counts[b];
        const unsigned shift = 32 + 8 * b;
        if (start[keys[0] >> shift & 0xFF] == n) continue;  // one digit throughout
        size_t sum = 0;
        for (size_t& c : start) sum += std::exchange(c, sum);
        for (const uint64_t key : keys) spare[start[key >> shift & 0xFF]++] = key;
        keys.swap(spare);
    }
}

// Ordinary names only. Each symbol goes where defsym would put it: before
// the first older ordinary symbol of a higher value (after the dot symbols
// in front of it), and among the new ones by (value, definition order),
// which one sort gives. A name defined twice keeps its later definition,
// as the second defsym would; the earlier one never moved another. A name
// that replaces an older symbol changes where the ones after it go, so
// from there on they go one by one (a load starts with no ordinary
// symbol, and then no name needs looking for first).
//
// The symbols are made in value order, so that linking them walks memory
// in order, and enter the name index in that order too: of two of one
// name, the one defined later stays. Only the definitions and the name
// index are reached at random, fetched well ahead.
void defineordinary(std::span<const SymbolDef> defs) {
    SymbolTable& t = *table;
    SymbolIndex& ix = *t.index;
    // Defined here; the rest go one by one. A position fits the sort's 32 bits.
    size_t count = std::min<size_t>(defs.size(), UINT32_MAX);
    if (!ix.byvalue.empty())
        for (size_t k = 0; k < count; k++)
            if (ix.byname.find(cut(defs[k].name))) {
                count = k;
                break;
            }
    if (count < MergeFrom) {
        for (const SymbolDef& d : defs) defineone(d);
        return;
    }
    t.generation = ++changes;
    const std::span<const SymbolDef> bulk = defs.first(count);
    BulkArray<uint64_t> keys(count), spare(count);
    byvalue(bulk, keys, spare);
    // spare then holds the symbols as they are made, in value order.
    static_assert(sizeof(uint64_t) >= sizeof(uintptr_t));
    BulkArray<uint64_t>& made = spare;
    const uint64_t first = ix.serial + 1;
    ix.serial += count;
    ix.byname.reserve(count);
    constexpr size_t Ahead = 16;
    struct Pending {
        ProgramSymbol* symbol;
        uint64_t hash;
    };
    std::array<Pending, Ahead> pending{};
    for (size_t n = 0; n < count + Ahead; n++) {
        if (n >= Ahead) {
            const Pending p = pending[n % Ahead];
            if (ProgramSymbol* other = ix.byname.insertnew(p.symbol, p.hash)) {
                // Of the two, the later definition stays; serial 0 marks the other.
                if (other->serial < p.symbol->serial) {
                    ix.byname.replace(other, p.symbol, p.hash);
                    other->serial = 0;
                } else {
                    p.symbol->serial = 0;
                }
            }
        }
        if (n >= count) continue;
        if (n + 2 * Ahead < count) __builtin_prefetch(&bulk[uint32_t(keys[n + 2 * Ahead])]);
        if (n + Ahead < count) __builtin_prefetch(bulk[uint32_t(keys[n + Ahead])].name.data());
        const uint32_t k = uint32_t(keys[n]);
        const SymbolDef& d = bulk[k];
        ProgramSymbol* symbol = ProgramSymbol::create(d.name, d.value);
        symbol->flags = d.flags;
        symbol->section = d.section;
        symbol->kind = d.kind;
        symbol->serial = first + k;
        made[n] = reinterpret_cast<uintptr_t>(symbol);
        const uint64_t h = NameIndex::hash(symbol->name());
        ix.byname.prefetch(h);
        pending[n % Ahead] = {symbol, h};
    }
    const BulkArray<ProgramSymbol*> older = ix.byvalue.take();
    size_t o = 0;
    for (size_t n = 0; n < count; n++) {
        auto* symbol = reinterpret_cast<ProgramSymbol*>(uintptr_t(made[n]));
        if (!symbol->serial) {
            ProgramSymbol::destroy(symbol);
            continue;
        }
        while (o < older.size() && older[o]->placed <= symbol->placed) ix.byvalue.append(older[o++]);
        linkbefore(t, symbol, o < older.size() ? older[o] : nullptr);
        ix.byvalue.append(symbol);
    }
    for (; o < older.size(); o++) ix.byvalue.append(older[o]);
    for (const SymbolDef& d : defs.subspan(count)) defineone(d);
}

}  // namespace

void defsyms(std::span<const SymbolDef> defs) {
    // Dot names bind counters and stand outside the order: each goes on its own, in its turn.
    size_t from = 0;
    for (size_t k = 0; k <= defs.size(); k++) {
        if (k < defs.size() && !isdot(defs[k].name)) continue;
        defineordinary(defs.subspan(from, k - from));
        if (k < defs.size()) defineone(defs[k]);
        from = k + 1;
    }
}

int delsym(std::string_view text) {
    SymbolTable& t = *table;
    const std::string_view name = cut(text);
    ProgramSymbol* symbol = t.index->byname.find(name);
    if (!symbol) return 0;
    t.generation = ++changes;
    // Look at the name before the symbol (which may hold it) is freed.
    uint32_t** slot = counterslot(t, name);
    bool vle = name == ".vle";
    unlink(t, symbol);
    ProgramSymbol::destroy(symbol);
    if (slot) *slot = nullptr;
    if (vle) t.vle = 0;
    if (!slot && !vle) return 0;
    notify(t);
    return 1;
}

ProgramSymbol* rensym(std::string_view name) { return table->index->byname.find(cut(name)); }

ProgramSymbol* symbelow(uint32_t address) {
    const AddressIndex& byvalue = table->index->byvalue;
    AddressIndex::Pos p = byvalue.search({address, 0}, false);
    if (!byvalue.atend(p) && byvalue[p]->placed == address) return byvalue[p];  // the first one there
    return byvalue.atbegin(p) ? nullptr : byvalue[byvalue.prev(p)];
}

ProgramSymbol* symat(uint32_t value, std::string_view prefix) {
    SymbolIndex& ix = *table->index;
    ProgramSymbol* best = nullptr;
    for (AddressIndex::Pos p = ix.byvalue.search({value, 0}, false);
         !ix.byvalue.atend(p) && ix.byvalue[p]->placed == value; p = ix.byvalue.next(p))
        if (ix.byvalue[p]->name().starts_with(prefix)) {
            best = ix.byvalue[p];
            break;
        }
    for (ProgramSymbol* d : ix.dots)
        if (d->value == value && d->name().starts_with(prefix) && (!best || position(d) < position(best))) best = d;
    return best;
}

void clrsyms() {
    SymbolTable& t = *table;
    SymbolIndex& ix = *t.index;
    t.generation = ++changes;
    // Emptied and filled again with the dot symbols, the name index keeps
    // its room for the next program.
    const bool refill = ix.byvalue.size() > ix.dots.size();
    if (refill) ix.byname.clear();
    ix.byvalue.each([&](ProgramSymbol* s) {
        (s->link ? s->link->next : t.head) = s->next;
        (s->next ? s->next->link : ix.tail) = s->link;
        if (!refill) ix.byname.erase(s);
        ProgramSymbol::destroy(s);
    });
    ix.byvalue.clear();
    if (refill)
        for (ProgramSymbol* d = t.head; d; d = d->next) ix.byname.insert(d, NameIndex::hash(d->name()));
}

void freesyms() {
    SymbolTable& t = *table;
    t.generation = ++changes;
    freelist(t);
    t.time = t.xtime = t.nbins = t.btime = nullptr;
    t.vle = 0;
    t.programfile.clear();
    notify(t);
}

}  // namespace vek
