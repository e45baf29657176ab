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
// Defining a counter name points the table's counter at the new symbol's
// value, deleting it clears the pointer, so the simulator never sees a
// counter that outlives its symbol.
#include "vek/core/support/symbols.h"

#include <algorithm>
#include <array>
#include <new>
#include <sys/mman.h>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace vek {

namespace {

// Zero-filled storage of at least bytes straight from the system (the
// pages are zero until written, so nothing clears them), backed by huge
// pages where it spans them: a table of a million entries then costs a
// handful of page faults instead of thousands. Returned by release.
constexpr size_t HugePage = size_t(2) << 20;
void* zeroed(size_t bytes)
{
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
    if (p) munmap(p, bytes);
}
// Below this, bulk storage comes from the heap.
constexpr size_t BulkFrom = size_t(256) << 10;

// Where a thread's symbols come from (a symbol may be freed on another
// thread than made it: it then goes on that thread's list): the free ones,
// then the rest of the newest slab. Slabs grow from a few pages to a huge
// page and are kept for the life of the process; a program loaded again
// takes its symbols from the ones the last one freed. Sanitized builds take
// every symbol from the heap, so that the sanitizer sees each.
struct FreeSymbol {
    FreeSymbol* next;
};
struct SymbolSlabs {
    FreeSymbol* free = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    size_t size = size_t(64) << 10;  // of the next slab
};
thread_local SymbolSlabs slabs;

}  // namespace

void* ProgramSymbol::operator new(size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size);
#else
    if (size != sizeof(ProgramSymbol)) return ::operator new(size);
    SymbolSlabs& s = slabs;
    if (FreeSymbol* f = s.free) {
        s.free = f->next;
        return f;
    }
    if (size_t(s.end - s.next) < size) {
        s.next = static_cast<char*>(zeroed(s.size));
        s.end = s.next + s.size;
        s.size = std::min(2 * s.size, HugePage);
    }
    void* p = s.next;
    s.next += size;
    return p;
#endif
}

void ProgramSymbol::operator delete(void* p, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(p);
    (void)size;
#else
    if (!p) return;
    if (size != sizeof(ProgramSymbol)) return ::operator delete(p);
    auto* f = static_cast<FreeSymbol*>(p);
    f->next = slabs.free;
    slabs.free = f;
#endif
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

// Symbols by name: open addressing with linear probing, the names' hashes
// kept beside the symbols. No allocation per symbol.
class NameIndex {
public:
    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex() { release(slots_, size_ * sizeof(Slot)); }
    static uint64_t hash(std::string_view name) { return std::hash<std::string_view>()(name); }
    ProgramSymbol* find(std::string_view name) const { return find(name, hash(name)); }
    ProgramSymbol* find(std::string_view name, uint64_t h) const {
        if (!size_) return nullptr;
        for (size_t k = h & mask();; k = (k + 1) & mask()) {
            const Slot& s = slots_[k];
            if (!s.symbol) return nullptr;
            if (s.symbol != Gone && s.hash == h && s.symbol->name == name) return s.symbol;
        }
    }
    // Room for count more symbols without growing on the way.
    void reserve(size_t count) {
        if (2 * (used_ + count) > size_) grow(used_ + count);
    }
    // Brings the slot of a name's hash into the cache ahead of its use.
    void prefetch(uint64_t h) const {
        if (size_) __builtin_prefetch(&slots_[h & mask()]);
    }
    void insert(ProgramSymbol* symbol) { insert(symbol, hash(symbol->name)); }
    void insert(ProgramSymbol* symbol, uint64_t h) {
        if (2 * (used_ + 1) > size_) grow();
        size_t k = h & mask();
        while (slots_[k].symbol && slots_[k].symbol != Gone) k = (k + 1) & mask();
        if (!slots_[k].symbol) used_++;
        slots_[k] = {h, symbol};
    }
    void erase(const ProgramSymbol* symbol) {
        if (!size_) return;
        for (size_t k = hash(symbol->name) & mask(); slots_[k].symbol; k = (k + 1) & mask())
            if (slots_[k].symbol == symbol) {
                slots_[k].symbol = Gone;
                return;
            }
    }

private:
    struct Slot {
        uint64_t hash = 0;
        ProgramSymbol* symbol = nullptr;  // nullptr: never used; Gone: erased
    };
    static inline ProgramSymbol* const Gone = reinterpret_cast<ProgramSymbol*>(alignof(ProgramSymbol));
    size_t mask() const { return size_ - 1; }
    // Doubles the table (or keeps its size when erased slots fill it) and
    // puts the live symbols back.
    void grow(size_t atleast = 0) {
        Slot* const old = slots_;
        const size_t oldsize = size_;
        size_t live = 0;
        for (size_t k = 0; k < oldsize; k++) live += old[k].symbol && old[k].symbol != Gone;
        size_t size = 64;
        while (size < 2 * (std::max(live, atleast) + 1)) size *= 2;
        slots_ = static_cast<Slot*>(zeroed(size * sizeof(Slot)));  // every slot empty
        size_ = size;
        used_ = 0;
        for (size_t j = 0; j < oldsize; j++) {
            const Slot& s = old[j];
            if (s.symbol && s.symbol != Gone) {
                size_t k = s.hash & mask();
                while (slots_[k].symbol) k = (k + 1) & mask();
                slots_[k] = s;
                used_++;
            }
        }
        release(old, oldsize * sizeof(Slot));
    }
    Slot* slots_ = nullptr;
    size_t size_ = 0;   // a power of two, or 0
    size_t used_ = 0;  // slots not empty (live or erased)
};

// The ordinary symbols in list order, keyed by (value when defined,
// definition number): sorted runs of at most 2 * Run entries, with the last
// key of every run in one array, so a search touches two short arrays.
class AddressIndex {
public:
    struct Key {
        uint32_t value = 0;
        uint64_t serial = 0;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        Key key;
        ProgramSymbol* symbol;
    };
    struct Pos {
        size_t run = 0, at = 0;
    };

    // The first entry whose key is not below key (or, with after, above it).
    Pos search(Key key, bool after) const {
        auto below = [after](const Key& a, const Key& b) { return after ? !(b < a) : a < b; };
        size_t run = size_t(std::partition_point(lasts_.begin(), lasts_.end(), [&](const Key& k) { return below(k, key); }) -
                            lasts_.begin());
        if (run == runs_.size()) return end();
        const std::vector<Entry>& r = runs_[run];
        size_t at = size_t(std::partition_point(r.begin(), r.end(), [&](const Entry& e) { return below(e.key, key); }) -
                           r.begin());
        return {run, at};
    }
    Pos end() const { return {runs_.size(), 0}; }
    bool atend(Pos p) const { return p.run == runs_.size(); }
    const Entry& operator[](Pos p) const { return runs_[p.run][p.at]; }
    bool atbegin(Pos p) const { return p.run == 0 && p.at == 0; }
    Pos next(Pos p) const { return ++p.at == runs_[p.run].size() ? Pos{p.run + 1, 0} : p; }
    Pos prev(Pos p) const {
        if (p.at) return {p.run, p.at - 1};
        return {p.run - 1, runs_[p.run - 1].size() - 1};
    }

    // Inserts before p (which search gave for the entry's key).
    void insert(Pos p, Entry e) {
        if (runs_.empty()) {
            runs_.push_back({e});
            lasts_.push_back(e.key);
            return;
        }
        if (atend(p)) p = {runs_.size() - 1, runs_.back().size()};
        std::vector<Entry>& r = runs_[p.run];
        r.insert(r.begin() + std::ptrdiff_t(p.at), e);
        lasts_[p.run] = r.back().key;
        if (r.size() < 2 * Run) return;
        std::vector<Entry> upper(r.begin() + Run, r.end());
        r.resize(Run);
        lasts_[p.run] = r.back().key;
        runs_.insert(runs_.begin() + std::ptrdiff_t(p.run + 1), std::move(upper));
        lasts_.insert(lasts_.begin() + std::ptrdiff_t(p.run + 1), runs_[p.run + 1].back().key);
    }
    void erase(Key key) {
        Pos p = search(key, false);
        if (atend(p) || runs_[p.run][p.at].key != key) return;
        std::vector<Entry>& r = runs_[p.run];
        r.erase(r.begin() + std::ptrdiff_t(p.at));
        if (r.empty()) {
            runs_.erase(runs_.begin() + std::ptrdiff_t(p.run));
            lasts_.erase(lasts_.begin() + std::ptrdiff_t(p.run));
        } else {
            lasts_[p.run] = r.back().key;
        }
    }
    // Every entry in order, the index left empty.
    std::vector<Entry> take() {
        std::vector<Entry> all;
        for (auto& r : runs_) all.insert(all.end(), r.begin(), r.end());
        clear();
        return all;
    }
    // Adds an entry after every other (its key the highest so far).
    void append(const Entry& e) {
        if (runs_.empty() || runs_.back().size() >= Run) {
            runs_.emplace_back().reserve(Run);
            lasts_.push_back(e.key);
        }
        runs_.back().push_back(e);
        lasts_.back() = e.key;
    }
    template <class F>
    void each(F f) const {
        for (const auto& r : runs_)
            for (const Entry& e : r) f(e.symbol);
    }
    void clear() { runs_.clear(), lasts_.clear(); }

private:
    static constexpr size_t Run = 256;
    std::vector<std::vector<Entry>> runs_;
    std::vector<Key> lasts_;
};

}  // namespace

struct SymbolIndex {
    NameIndex byname;
    AddressIndex byvalue;  // ordinary symbols, in list order
    std::unordered_set<ProgramSymbol*> dots;
    ProgramSymbol* tail = nullptr;
    uint64_t serial = 0;
};

namespace {

// Generations are drawn from one counter, so that no two states of any
// table share one.
uint64_t changes = 0;

std::unique_ptr<SymbolTable> table = std::make_unique<SymbolTable>();

bool isdot(std::string_view name) { return !name.empty() && name[0] == '.'; }
bool isdot(const ProgramSymbol* s) { return isdot(s->name); }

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
    while (t.head) {
        ProgramSymbol* next = t.head->next;
        delete t.head;
        t.head = next;
    }
    t.index = std::make_unique<SymbolIndex>();
}

// Takes a symbol out of the list and the indexes (it is not freed).
void unlink(SymbolTable& t, ProgramSymbol* s) {
    SymbolIndex& ix = *t.index;
    (s->prev ? s->prev->next : t.head) = s->next;
    (s->next ? s->next->prev : ix.tail) = s->prev;
    ix.byname.erase(s);
    if (isdot(s))
        ix.dots.erase(s);
    else
        ix.byvalue.erase({s->placed, s->serial});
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
    const std::string name(text);
    delsym(name);
    SymbolTable& t = *table;
    SymbolIndex& ix = *t.index;
    t.generation = ++changes;
    auto* symbol = new ProgramSymbol;
    symbol->name = name;
    symbol->value = value;
    symbol->placed = value;
    symbol->serial = ++ix.serial;
    const AddressIndex::Pos above = ix.byvalue.search({value, symbol->serial}, true);
    ProgramSymbol* before = ix.byvalue.atend(above) ? nullptr : ix.byvalue[above].symbol;
    symbol->next = before;
    symbol->prev = before ? before->prev : ix.tail;
    (symbol->prev ? symbol->prev->next : t.head) = symbol;
    (before ? before->prev : ix.tail) = symbol;
    ix.byname.insert(symbol);
    if (isdot(symbol))
        ix.dots.insert(symbol);
    else
        ix.byvalue.insert(above, {{value, symbol->serial}, symbol});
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
// values, by position: a stable radix sort, a byte at a time.
BulkVector<uint32_t> byvalue(std::span<const SymbolDef> defs) {
    const size_t n = defs.size();
    BulkVector<uint64_t> keys(n), spare(n);  // value << 32 | position
    for (size_t k = 0; k < n; k++) keys[k] = uint64_t(defs[k].value) << 32 | k;
    for (unsigned shift = 32; shift < 64; shift += 8) {
        std::array<size_t, 257> start{};
        for (uint64_t key : keys) start[((key >> shift) & 0xFF) + 1]++;
        if (start[((keys[0] >> shift) & 0xFF) + 1] == n) continue;  // one digit throughout
        for (size_t d = 1; d < start.size(); d++) start[d] += start[d - 1];
        for (uint64_t key : keys) spare[start[(key >> shift) & 0xFF]++] = key;
        keys.swap(spare);
    }
    BulkVector<uint32_t> order(n);
    for (size_t k = 0; k < n; k++) order[k] = uint32_t(keys[k]);
    return order;
}

// Ordinary names only. Each symbol goes where defsym would put it: before
// the first older ordinary symbol of a higher value (after the dot symbols
// in front of it), and among the new ones by (value, definition order),
// which one sort gives. A name defined twice keeps its later definition,
// as the second defsym would; the earlier one never moved another. A name
// that replaces an older symbol changes where the ones after it go, so
// from there on they go one by one (a load starts from an empty list).
//
// The symbols are made in value order, so that linking them walks memory
// in order; only the name index is reached at random, its slots fetched
// well ahead.
void defineordinary(std::span<const SymbolDef> defs) {
    if (defs.size() < MergeFrom) {
        for (const SymbolDef& d : defs) defineone(d);
        return;
    }
    SymbolTable& t = *table;
    SymbolIndex& ix = *t.index;
    t.generation = ++changes;
    const BulkVector<uint32_t> order = byvalue(defs);
    const uint64_t first = ix.serial + 1;
    BulkVector<ProgramSymbol*> fresh(defs.size());
    constexpr size_t Ahead = 16;
    for (size_t n = 0; n < order.size(); n++) {
        if (n + Ahead < order.size()) __builtin_prefetch(&defs[order[n + Ahead]]);
        const uint32_t k = order[n];
        const SymbolDef& d = defs[k];
        auto* symbol = new ProgramSymbol;
        symbol->name = d.name;
        symbol->value = symbol->placed = d.value;
        symbol->flags = d.flags;
        symbol->section = d.section;
        symbol->kind = d.kind;
        symbol->serial = first + k;
        fresh[k] = symbol;
    }
    BulkVector<uint64_t> hashes(defs.size());
    for (size_t k = 0; k < defs.size(); k++) hashes[k] = NameIndex::hash(defs[k].name);
    std::vector<bool> replaced(defs.size());
    ix.byname.reserve(defs.size());
    size_t count = 0;  // defined here; the rest go one by one
    for (; count < defs.size(); count++) {
        if (count + Ahead < defs.size()) ix.byname.prefetch(hashes[count + Ahead]);
        if (ProgramSymbol* old = ix.byname.find(defs[count].name, hashes[count])) {
            if (old->serial < first) break;
            ix.byname.erase(old);
            replaced[size_t(old->serial - first)] = true;
        }
        ix.byname.insert(fresh[count], hashes[count]);
    }
    ix.serial += count;
    const std::vector<AddressIndex::Entry> older = ix.byvalue.take();
    size_t o = 0;
    for (uint32_t k : order) {
        ProgramSymbol* symbol = fresh[k];
        if (k >= count || replaced[k]) {
            delete symbol;
            continue;
        }
        while (o < older.size() && older[o].key.value <= symbol->value) ix.byvalue.append(older[o++]);
        ProgramSymbol* before = o < older.size() ? older[o].symbol : nullptr;
        symbol->next = before;
        symbol->prev = before ? before->prev : ix.tail;
        (symbol->prev ? symbol->prev->next : t.head) = symbol;
        (before ? before->prev : ix.tail) = symbol;
        ix.byvalue.append({{symbol->value, symbol->serial}, symbol});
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

int delsym(std::string_view name) {
    SymbolTable& t = *table;
    ProgramSymbol* symbol = t.index->byname.find(name);
    if (!symbol) return 0;
    t.generation = ++changes;
    // Look at the name before the symbol (which may hold it) is freed.
    uint32_t** slot = counterslot(t, name);
    bool vle = name == ".vle";
    unlink(t, symbol);
    delete symbol;
    if (slot) *slot = nullptr;
    if (vle) t.vle = 0;
    if (!slot && !vle) return 0;
    notify(t);
    return 1;
}

ProgramSymbol* rensym(std::string_view name) { return table->index->byname.find(name); }

ProgramSymbol* symbelow(uint32_t address) {
    const AddressIndex& byvalue = table->index->byvalue;
    AddressIndex::Pos p = byvalue.search({address, 0}, false);
    if (!byvalue.atend(p) && byvalue[p].key.value == address) return byvalue[p].symbol;  // the first one there
    return byvalue.atbegin(p) ? nullptr : byvalue[byvalue.prev(p)].symbol;
}

ProgramSymbol* symat(uint32_t value, std::string_view prefix) {
    SymbolIndex& ix = *table->index;
    ProgramSymbol* best = nullptr;
    for (AddressIndex::Pos p = ix.byvalue.search({value, 0}, false);
         !ix.byvalue.atend(p) && ix.byvalue[p].key.value == value; p = ix.byvalue.next(p))
        if (ix.byvalue[p].symbol->name.starts_with(prefix)) {
            best = ix.byvalue[p].symbol;
            break;
        }
    for (ProgramSymbol* d : ix.dots)
        if (d->value == value && d->name.starts_with(prefix) && (!best || position(d) < position(best))) best = d;
    return best;
}

void clrsyms() {
    SymbolTable& t = *table;
    SymbolIndex& ix = *t.index;
    t.generation = ++changes;
    ix.byvalue.each([&](ProgramSymbol* s) {
        (s->prev ? s->prev->next : t.head) = s->next;
        (s->next ? s->next->prev : ix.tail) = s->prev;
        ix.byname.erase(s);
        delete s;
    });
    ix.byvalue.clear();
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
