// Registers of expression code: the choice of a register, the content cache,
// forceloc (an operand into a place its consumer accepts), moves (done as
// assignments through the templates), pushes and pops through r1, address
// loads, the per-function address table, parameters still in their argument
// registers, and the snapshots that undo a failed attempt.
//
// Free registers travel as a RegSet passed by value and handed back by every
// step; the all-zero set is the failure value, and the caller that sees it
// restores its snapshot and tries another way.
#include <algorithm>

#include <cstring>

#include "generator/gen.h"

namespace cg {

namespace {

// Codes 1 to 32 are the general registers and 33 to 64 the float registers, as allocreg's hint
// tests use them; pair codes count as registers too.
bool isreg(uint8_t c) { return (c >= 1 && c <= 64) || ispair(c); }

// Appends the instruction text to the output store and counts its size units through countsize, so
// that snapshots and size totals see every emitted instruction.
void emit(Gen& G, const std::string& text, int units) {
    G.store.addchars(text);
    countsize(G, units);
}

// The type a value gets when forceloc finds no register and sends it to the stack: bytes and
// halfwords become their unsigned form, float and double stay as they are, and everything else
// becomes an unsigned word.
uint8_t widenedpush(uint8_t code) {
    switch (code) {
        case ir::T_CHAR: case ir::T_UCHAR: case ir::T_CHARBITS: return ir::T_UCHAR;
        case ir::T_SHORT: case ir::T_USHORT: case ir::T_SHORTBITS: return ir::T_USHORT;
        case ir::T_FLOAT: case ir::T_DOUBLE: return code;
        default: return ir::T_UINT;
    }
}

// The type a cache entry is keyed by: words by their bits, narrow values by
// their extension.
uint8_t cachekey(uint8_t code) {
    // int, unsigned and pointer share one key, so a word cached after a read as int also hits for
    // a read as pointer; char and short keep their own codes because signed and unsigned extension
    // give different register contents.
    switch (code) {
        case ir::T_INT: case ir::T_UINT: case ir::T_POINTER: return ir::T_UINT;
        default: return code;
    }
}

// Byte size in memory for char and short only; every other code reports 4, double included, so
// callers that must tell doubles apart test for T_DOUBLE themselves, as cachestore does.
int width(uint8_t code) {
    switch (code) {
        case ir::T_CHAR: case ir::T_UCHAR: case ir::T_CHARBITS: return 1;
        case ir::T_SHORT: case ir::T_USHORT: case ir::T_SHORTBITS: return 2;
        default: return 4;
    }
}

// A memory cell whose address never changes within a function: a word,
// halfword or byte at a fixed offset from r2, r13 or the frame.
bool cacheable(const GenNode* o) {
    // Exactly one level of indirection with no index register, and none of the volatile, SPR or
    // builtin access flags, or the cell could change behind the cache's back.
    const Location& l = o->loc;
    if (l.indir != 1 || l.index || (l.access & (LF_VOLATILE | LF_SPR | LF_BUILTIN))) return false;
    if (l.reg != kR2 && l.reg != kR13 && l.reg != kFrameSlot) return false;
    uint8_t t = l.type & 15;
    // A type code of 0, doubles, structures and bitfields are never cached; a double needs a pair
    // and has no single-register entry.
    return t != ir::T_DOUBLE && t != ir::T_STRUCT && !isbitfield(l.type) && t != 0;
}

bool sameentry(const CacheEntry& e, const GenNode* o) {
    const Location& l = o->loc;
    // The test on e.base keeps an empty entry from ever matching, even a location whose fields
    // happen to be zero.
    return e.base && e.base == l.reg && e.offset == l.offset && e.name == l.name && e.type == cachekey(l.type & 15);
}

void record(Gen& G, CacheEntry& e, const GenNode* o, uint8_t type) {
    e.base = o->loc.reg;
    e.offset = o->loc.offset;
    e.name = o->loc.name;
    e.type = cachekey(type);
    // Each record takes the next stamp, so a larger stamp means more recently used; regcache
    // evicts the free register with the smallest stamp.
    e.stamp = G.ex.stamp++;
}

}  // namespace

RegSet failset() { return RegSet{}; }

// Resets all expression state, the content cache and address table among it, and marks r3 to r12
// as free scratch registers.
void resetexpr(Gen& G) {
    G.ex = ExprState{};
    setrange(G.regs.scratch, true, gpr(3), gpr(12));
}

// Returns the lowest register in [first, last] that is in s and removes it from the scratch set
// only; s itself is left as it was, and 0 means none was free.
uint8_t firstfree(Gen& G, const RegSet& s, uint8_t first, uint8_t last) {
    for (int c = first; c <= last; ++c) {
        if (setin(s, static_cast<uint8_t>(c))) {
            setdel(G.regs.scratch, static_cast<uint8_t>(c));
            return static_cast<uint8_t>(c);
        }
    }
    return 0;
}

// Moves the node's base and index registers out of r3..high into free registers above high with
// mr, for example when a call must use the low registers; false when a register or both halves of
// a pair cannot be placed.
bool moveabove(Gen& G, GenNode* n, RegSet& s, uint8_t high) {
    auto below = [&](int r) { return r >= gpr(3) && r <= high; };
    auto moveout = [&](uint8_t& reg, uint32_t own) {
        bool pair = ispair(reg);
        // A pair code lies 61 above its first register, and the second register is first + 1; a
        // pair moves only when both halves are found free side by side.
        uint8_t first = pair ? static_cast<uint8_t>(reg - 61) : reg;
        if (!below(first) && !(pair && below(first + 1))) return true;
        uint8_t to = 0;
        for (int c = high + 1; c + (pair ? 1 : 0) <= gpr(12) && !to; ++c)
            if (setin(s, static_cast<uint8_t>(c)) && (!pair || setin(s, static_cast<uint8_t>(c + 1))))
                to = static_cast<uint8_t>(c);
        if (!to) return false;
        std::string text = " mr " + genregname(to) + "," + genregname(first) + ";";
        if (pair)
            text += " mr " + genregname(static_cast<uint8_t>(to + 1)) + "," +
                    genregname(static_cast<uint8_t>(first + 1)) + ";";
        emit(G, text, pair ? 2 : 1);
        // A register the node owned goes back to s; a borrowed one stays with its holder, since
        // the mr leaves the original untouched.
        if (n->flags & own) setadd(s, reg);
        reg = pair ? pairof(to) : to;
        setdel(s, reg);
        setdel(G.regs.scratch, reg);
        for (int i = 0; i < (pair ? 2 : 1); ++i) cacheforget(G, static_cast<uint8_t>(to + i));
        // the copy is the node's own, whoever held the register it came from
        n->flags |= own;
        return true;
    };
    Location& l = n->loc;
    if (isreg(l.reg) && !moveout(l.reg, NF_OWNSREG)) return false;
    return !isreg(l.index) || moveout(l.index, NF_OWNSINDEX);
}

// ---- the content cache ----

uint8_t regcache(Gen& G, const RegSet* s, const GenNode* o, int mode, bool* hit) {
    // Four modes: a null s clears every entry and restarts the stamps; a register code as mode
    // drops that register's entries and records o there; 0 looks up o and, on a miss, claims a
    // free register; 0x60 only looks up and never evicts or claims.
    if (hit) *hit = false;
    ExprState& x = G.ex;
    // With the nr option the cache is off and every lookup misses.
    if (G.opt.nr) return 0;
    if (!s) {
        for (CacheEntry& e : x.cache) e = CacheEntry{};
        x.stamp = 1;
        return 0;
    }
    if (mode != 0 && mode != 0x60) {
        uint8_t w[2] = {static_cast<uint8_t>(mode), 0};
        if (ispair(static_cast<uint8_t>(mode))) {
            w[0] = static_cast<uint8_t>(mode - 61);
            w[1] = static_cast<uint8_t>(mode - 60);
        }
        // A pair drops the entries of both its halves, but only a single register in r3..r12
        // receives a record, so doubles are never entered.
        for (uint8_t r : w)
            if (r >= gpr(3) && r <= gpr(12)) x.cache[r - gpr(3)] = CacheEntry{};
        if (!o || !cacheable(o) || ispair(static_cast<uint8_t>(mode)) || mode < gpr(3) || mode > gpr(12)) return 0;
        record(G, x.cache[mode - gpr(3)], o, o->loc.type & 15);
        return static_cast<uint8_t>(mode);
    }
    if (o && !cacheable(o)) {
        // a value read through a pointer that an increment or decrement steps
        const GenNode* ptr = o->left;
        uint8_t base = o->loc.reg;
        // For a read such as one through a post-incremented pointer, the pointer's base register
        // is offered when it is free, it lies in the general registers above r2, and the value
        // read is not a double.
        if (o->op == ir::O_IND && ptr && (ptr->op == ir::O_POSTINC || ptr->op == ir::O_POSTDEC) && base > kR2 &&
            base <= 32 && setin(*s, base) && (o->loc.type & 15) != ir::T_DOUBLE)
            return base;
        return 0;
    }
    // entries above the scratch limit, up to r7
    int lo = x.limit ? x.limit - 3 : 0, hi = 5;
    if (lo < 0) lo = 0;
    // With saved registers in play the window shrinks by the smaller of half its width and 33
    // minus savedregs, never below zero; for example lo 0, hi 5 and savedregs 31 give hi = 5 -
    // min(2, 2) = 3, leaving r3 to r5.
    if (x.savedregs && hi - lo > 2) hi -= std::min((hi - lo) / 2, std::max(0, 33 - x.savedregs));
    if (lo >= hi || !o) return 0;
    for (int i = lo; i < hi; ++i) {
        CacheEntry& e = x.cache[i];
        if (!sameentry(e, o)) continue;
        uint8_t reg = gpr(3 + i);
        // A match whose register is still free is a hit and renews its stamp; a match whose
        // register is taken in s is stale and gets erased, except in mode 0x60, which gives up at
        // once.
        if (setin(*s, reg)) {
            e.stamp = x.stamp++;
            if (hit) *hit = true;
            return reg;
        }
        if (mode == 0x60) return 0;
        e = CacheEntry{};
    }
    if (mode == 0x60) return 0;
    int pick = -1;
    // On a miss a free register with an empty entry is chosen first, then the free register whose
    // entry was used least recently.
    for (int i = lo; i < hi && pick < 0; ++i)
        if (setin(*s, gpr(3 + i)) && !x.cache[i].base) pick = i;
    for (int i = lo; i < hi && pick < 0; ++i) {
        if (!setin(*s, gpr(3 + i))) continue;
        uint32_t oldest = UINT32_MAX;
        for (int j = lo; j < hi; ++j)
            if (setin(*s, gpr(3 + j)) && x.cache[j].stamp < oldest) {
                oldest = x.cache[j].stamp;
                pick = j;
            }
    }
    if (pick < 0) return 0;
    // The entry is written before any load exists; forceloc forgets it again unless the value
    // really is already there.
    record(G, x.cache[pick], o, o->loc.type & 15);
    return gpr(3 + pick);
}

void cacheforget(Gen& G, uint8_t reg) {
    // Only r3..r12 have cache entries; other registers are ignored.
    if (reg >= gpr(3) && reg <= gpr(12)) G.ex.cache[reg - gpr(3)] = CacheEntry{};
}

void cachestore(Gen& G, const GenNode* dest, uint8_t reg, uint8_t srctype) {
    // Called after a store of reg into dest, so that no entry keeps describing the cell's old
    // contents.
    if (G.opt.nr) return;
    if (!cacheable(dest)) {
        // A store through a location that is not cacheable could reach any cached cell, so the
        // whole cache is cleared.
        regcache(G, nullptr, nullptr, 0);
        return;
    }
    for (CacheEntry& e : G.ex.cache)
        if (e.base == dest->loc.reg && e.name == dest->loc.name) e = CacheEntry{};
    uint8_t dt = dest->loc.type & 15;
    // The register then stands for dest only when it is a scratch register, the source and
    // destination widths match and the value is not a double; a narrowing store leaves it holding
    // bits the cell does not have.
    if (reg < gpr(3) || reg > gpr(12) || width(dt) != width(srctype) || srctype == ir::T_DOUBLE) return;
    for (CacheEntry& e : G.ex.cache)
        if (&e == &G.ex.cache[reg - gpr(3)]) record(G, e, dest, srctype);
}

// ---- registers ----

bool allocreg(Gen& G, GenNode* n, uint32_t k, const RegSet& s, uint8_t t, const GenNode* o, bool* cached) {
    // Chooses a register for n, in order: the hint, then a cached or claimable cache slot, then
    // the first free register above the limit; on success n becomes that register and it leaves
    // the scratch set, but s is not changed.
    ExprState& x = G.ex;
    if (cached) *cached = false;
    uint8_t reg = 0;
    if (k & LK_REG) {
        if (t == ir::T_DOUBLE) {
            // A double needs a pair: the hint is used only when it is a pair code free in s,
            // otherwise the scan wants two adjacent free registers.
            if (ispair(x.hint) && setin(s, x.hint)) {
                reg = x.hint;
            } else {
                // pairs start at an odd register above the limit: r3:r4, r5:r6, ...
                int start = x.limit ? x.limit + 1 : gpr(3);
                if (start & 1) ++start;
                for (int c = start; c + 1 <= gpr(12); c += 2)
                    if (setin(s, static_cast<uint8_t>(c)) && setin(s, static_cast<uint8_t>(c + 1))) {
                        reg = pairof(static_cast<uint8_t>(c));
                        break;
                    }
            }
            // With a null o this only drops the cache entries of both halves, since a pair holds
            // no cached value.
            if (reg) regcache(G, &s, nullptr, reg);
        } else if (x.hint >= 1 && x.hint <= 32 && setin(s, x.hint)) {
            reg = x.hint;
            regcache(G, &s, o, reg);
        } else {
            bool hit = false;
            if (o) reg = regcache(G, &s, o, 0, &hit);
            // *cached is true only when the register already holds o's value, so forceloc can skip
            // the load.
            if (reg && hit && cached) *cached = true;
            if (!reg) {
                for (int c = x.limit ? x.limit + 1 : gpr(3); c <= gpr(12) && !reg; ++c)
                    if (setin(s, static_cast<uint8_t>(c))) reg = static_cast<uint8_t>(c);
                if (reg && o) regcache(G, &s, o, reg);
            }
        }
    } else if (k & LK_FLOATREG) {
        // Float registers take the hint only from codes 33 to 64 and are never entered in the
        // cache.
        if (x.hint > 32 && x.hint <= 64 && setin(s, x.hint)) {
            reg = x.hint;
        } else {
            for (int c = fpr(1); c <= fpr(12) && !reg; ++c)
                if (setin(s, static_cast<uint8_t>(c))) reg = static_cast<uint8_t>(c);
        }
    }
    // On failure nothing is taken from the scratch set and n is left unchanged.
    if (!reg) return false;
    setdel(G.regs.scratch, reg);
    setloc(n, t, o ? o->loc.attr : 0, reg, 0);
    return true;
}

// Reports whether n owns its base or index register; with s non-null a nonzero mode gives those
// registers back to s and zero removes them from it, and a pushed value owns none.
bool ownregs(GenNode* n, RegSet* s, int mode) {
    const Location& l = n->loc;
    if (l.reg & kPushedBit) return false;
    bool owns = false;
    auto take = [&](uint8_t r) {
        owns = true;
        if (!s) return;
        if (mode)
            setadd(*s, r);
        else
            setdel(*s, r);
    };
    if ((n->flags & NF_OWNSINDEX) && isreg(l.index)) take(l.index);
    if ((n->flags & NF_OWNSREG) && isreg(l.reg)) take(l.reg);
    return owns;
}

// ---- the address table ----

size_t AddrTable::find(const std::string& name, int32_t offset) const {
    // Entries are indexed by name and then by offset; size() stands for not found.
    auto byname = index_.find(name);
    if (byname == index_.end()) return size();
    auto at = byname->second.find(offset);
    return at == byname->second.end() ? size() : at->second;
}

size_t AddrTable::below(const std::string& name, int32_t offset) const {
    auto byname = index_.find(name);
    if (byname == index_.end()) return size();
    const std::map<int32_t, size_t>& offsets = byname->second;
    // Looks only 63 bytes below offset, widening to 64 bits so that offset - 63 cannot wrap under
    // INT32_MIN; of the candidates the earliest added entry wins.
    int64_t low = std::max<int64_t>(int64_t{offset} - 63, INT32_MIN);
    size_t first = size();
    for (auto at = offsets.lower_bound(static_cast<int32_t>(low)); at != offsets.end() && at->first < offset; ++at)
        first = std::min(first, at->second);
    return first;
}

void AddrTable::add(const std::string& name, int32_t offset) {
    // emplace keeps an older index for a repeated name and offset, so find goes on returning the
    // first entry even though the new one is still appended.
    index_[name].emplace(offset, entries_.size());
    entries_.push_back({name, offset});
}

void AddrTable::truncate(size_t n) {
    // Removes the newest entries until n remain and takes each out of the index, so a restored
    // snapshot leaves find and below consistent.
    while (entries_.size() > n) {
        const TableEntry& e = entries_.back();
        auto byname = index_.find(e.name);
        byname->second.erase(e.offset);
        if (byname->second.empty()) index_.erase(byname);
        entries_.pop_back();
    }
}

bool tableroom(Gen& G, const GenNode* o, bool nearby) {
    const AddrTable& t = G.ex.table;
    // There is room while the table is below kTableEntries or the exact entry exists; a full table
    // can still serve a named object nearby when an entry at most 63 bytes below it can be shared.
    if (t.size() < kTableEntries || t.find(o->loc.name, o->loc.offset) != t.size()) return true;
    return nearby && !o->loc.name.empty() && t.below(o->loc.name, o->loc.offset) != t.size();
}

int32_t addrtable(Gen& G, GenNode* o, bool nearby) {
    AddrTable& t = G.ex.table;
    const std::string name = o->loc.name;
    int32_t off = o->loc.offset;
    // Makes o a word load from the table at r2 + 4 * index, adding an entry when none fits; the
    // return value is what must still be added to the loaded address.
    size_t idx = t.find(name, off);
    int32_t diff = 0;
    if (idx == t.size() && nearby && !name.empty()) {
        idx = t.below(name, off);
        // For example, if name+8 is in the table and name+40 is asked for nearby, the name+8 entry
        // is reused and 32 is returned.
        if (idx != t.size()) diff = off - t[idx].offset;
    }
    if (idx == t.size()) t.add(name, off);
    o->loc.reg = kR2;
    o->loc.index = 0;
    o->loc.indir = 1;
    o->loc.name.clear();
    o->loc.offset = static_cast<int32_t>(idx * 4);
    o->loc.access = 1;
    G.fn.frameflags |= FF_TABLE;
    return diff;
}

void putaddrtable(Gen& G) {
    // Writes one dc.l per entry in index order, which matches the offsets addrtable gave; a
    // nameless entry is a plain number.
    for (const TableEntry& e : G.ex.table) {
        if (e.name.empty()) {
            putasm(G, " dc.l %l;", {e.offset});
            continue;
        }
        putasm(G, " dc.l %p", {e.name});
        // A negative offset prints with its own minus sign, so only a positive one needs the "+".
        if (e.offset) putasm(G, e.offset > 0 ? "+%l" : "%l", {e.offset});
        putasm(G, ";");
    }
    G.ex.table.clear();
}

// ---- moves ----

namespace {

// The assignment of one placed value to another: the row for the
// destination where it lies, the source brought to the row's right class.
RegSet placedassign(Gen& G, GenNode* a, RegSet s) {
    // A source still addressed by name is first brought to memory through a register and replaced
    // by a fresh leaf, since the templates want that form.
    GenNode* L = a->left;
    GenNode* R = a->right;
    if (curkinds(G, R) & LK_MEMNAME) {
        s = forceloc(G, R, LK_MEMREG | W_RELEASE, s, 0);
        if (!setvalid(s)) return s;
        GenNode* fresh = locleaf(G, R->loc, R->flags);
        a->right = R = fresh;
    }
    const Row* row = findtemplate(G, a, 1);
    if (!row) return failset();
    // Right-hand classes below 0x10 are not forced; any other class is met by forcing the source
    // into it, with the class's low four bits as the wanted type.
    bool constclass = row->right < 0x10;
    if (!constclass && !(treekinds(G, R) & classmask(row->right))) {
        s = forceloc(G, R, classmask(row->right) | W_RELEASE, s, static_cast<uint8_t>(row->right & 15));
        if (!setvalid(s)) return s;
    }
    (void)L;
    return emittemplate(G, a, row, s);
}

}  // namespace

RegSet movevalue(Gen& G, GenNode* dest, GenNode* src, RegSet s) {
    ExprState& x = G.ex;
    // movedepth bounds the nesting of moves: each call takes one and the Depth guard gives it
    // back; once it runs out, failure is returned if every base register is free in s, otherwise
    // the generator panics.
    if (--x.movedepth <= 0) {
        ++x.movedepth;
        RegSet base = G.regs.base, have = s;
        setand(have, base);
        if (setequal(have, base)) return failset();
        genpanic(G, "MOVCNT");
    }
    struct Depth {
        int& d;
        ~Depth() { ++d; }
    } depth{x.movedepth};
    // The move is written as a made-up assignment of dest from src, so the same template rows that
    // serve source assignments select the instructions.
    GenNode* a = newnode(G);
    a->op = ir::O_ASSIGN;
    a->type = dest->loc.type;
    a->attr = dest->loc.attr;
    a->left = locleaf(G, dest->loc, dest->flags);
    a->right = locleaf(G, src->loc, src->flags);
    s = placedassign(G, a, s);
    if (!setvalid(s)) return s;
    // On success src describes where the value now is, and it takes over dest's ownership flags,
    // since the copy now occupies dest's registers.
    src->loc = a->loc;
    src->flags = a->flags | (dest->flags & (NF_OWNSREG | NF_OWNSINDEX));
    return s;
}

// ---- forcing an operand into place ----

namespace {

// A float or double constant wanted in registers: the integer it holds as
// that format's words, loaded directly (high word first); false when n is
// no such constant or no register is free (s then unchanged).
bool floatconst(Gen& G, GenNode* n, uint32_t k, RegSet& s) {
    // Only a nameless, registerless immediate of float or double type qualifies, and only when a
    // register is wanted.
    Location& l = n->loc;
    uint8_t lt = l.type & 15;
    if (!(k & LK_REG) || l.indir || l.reg || !l.name.empty() || (lt != ir::T_FLOAT && lt != ir::T_DOUBLE)) return false;
    GenNode blank;
    if (!allocreg(G, &blank, LK_REG, s, lt, nullptr)) return false;
    // Signedness comes from the child's type when there is one, since the immediate's own type is
    // already floating.
    uint8_t own = n->left ? n->left->typecode() : n->typecode();
    bool uns = own == ir::T_UINT || own == ir::T_USHORT || own == ir::T_UCHAR;
    double v = uns ? double(uint32_t(l.offset)) : double(l.offset);
    uint32_t w[2] = {};
    uint8_t regs[2] = {blank.loc.reg, 0};
    int nw = 1;
    // A double's high word goes to the pair's first register; 1.0, for example, gives 0x3FF00000
    // and 0, which are written as lis r,16368 and li r,0 at two units.
    if (lt == ir::T_DOUBLE) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        w[0] = uint32_t(bits >> 32);
        w[1] = uint32_t(bits);
        regs[0] = static_cast<uint8_t>(blank.loc.reg - 61);
        regs[1] = static_cast<uint8_t>(blank.loc.reg - 60);
        nw = 2;
    } else {
        float f = float(v);
        std::memcpy(&w[0], &f, sizeof f);
    }
    std::string text;
    int units = 0;
    for (int i = 0; i < nw; ++i) {
        std::string r = genregname(regs[i]);
        int32_t c = static_cast<int32_t>(w[i]);
        // A word that fits in a signed 16-bit immediate takes one li; otherwise lis sets the high
        // half and ori adds a non-zero low half.
        if (c >= -32768 && c <= 32767) {
            text += " li " + r + "," + std::to_string(c) + ";";
        } else {
            text += " lis " + r + "," + std::to_string(w[i] >> 16) + ";";
            if (w[i] & 0xFFFF) {
                text += " ori " + r + "," + std::to_string(w[i] & 0xFFFF) + ";";
                ++units;
            }
        }
        ++units;
        cacheforget(G, regs[i]);
    }
    emit(G, text, units);
    uint32_t type = l.type;
    n->loc = blank.loc;
    n->loc.type = type;
    n->flags |= NF_OWNSREG;
    setdel(s, blank.loc.reg);
    return true;
}

}  // namespace

// A plain register value with no index, not pushed and not owned belongs to another holder, so
// writing it would clobber that holder's value.
bool borrowsreg(const GenNode* n) {
    uint8_t r = n->loc.reg;
    if (n->loc.indir != 0 || (r & kPushedBit) || n->loc.index) return false;
    if (!((r >= 1 && r <= 64) || ispair(r))) return false;
    return !(n->flags & NF_OWNSREG);
}

RegSet forceloc(Gen& G, GenNode* n, uint32_t k, RegSet s, uint8_t t) {
    // Each round rewrites the location by one step and tests it again; a round that fails to
    // produce a valid s returns at once.
    for (int round = 0; round < 16; ++round) {
        if (!setvalid(s)) return s;
        Location& l = n->loc;
        if (k & W_NOVALUE) {
            if (l.reg & kPushedBit) {
                // Discarding a pushed value only moves r1 back: 8 bytes for a double or a pushed
                // pair, 4 for a pushed address or word.
                int bytes = (l.reg != (kPushedBit | kPushedAddr) && ((l.type & 15) == ir::T_DOUBLE || ispair(l.reg & 0x7F))) ? 8 : 4;
                emit(G, " addi r1," + std::to_string(bytes) + ";", 1);
                G.ex.framebase -= bytes;
                l.reg = 0;
                return s;
            }
            ownregs(n, &s, 1);
            return s;
        }
        uint32_t kinds = curkinds(G, n);
        uint8_t lt = l.type & 15;
        bool agree = t == 0 || unsignedtype(t) == unsignedtype(lt);
        bool borrowed = (k & W_WRITE) && borrowsreg(n);
        // Done when the type's signedness agrees, the location is of a wanted kind, and it is not
        // a borrowed register that is about to be written.
        if (agree && (kinds & k) && !borrowed) break;
        // A request with no location kinds beyond the release and write flags can never be met.
        if ((k & ~uint32_t{W_RELEASE | W_WRITE}) == 0) return failset();
        // Memory addressed by name: its address, one level less indirect, is loaded into a
        // register, and the node becomes memory through that register with its type and
        // indirection restored.
        if (agree && (kinds & LK_MEMNAME)) {
            uint32_t type = l.type;
            // the object read through the loaded address stays volatile
            uint32_t keep = l.access & LF_VOLATILE;
            if (l.indir == 0) genpanic(G, "FORCE");
            l.type = ir::T_UINT;
            l.indir = static_cast<uint8_t>(l.indir - 1);
            // a short constant's value is reached through the address table
            if (l.indir == 0 && l.reg == 0) l.attr &= ~uint32_t{GF_DIR};
            s = forceloc(G, n, LK_ADDR | LK_REG | LK_REUSABLE, s, ir::T_UINT);
            if (!setvalid(s)) return s;
            n->loc.type = type;
            n->loc.indir = static_cast<uint8_t>(n->loc.indir + 1);
            n->loc.access |= (n->loc.attr & LF_INDIRECT) | keep;
            n->flags &= ~uint32_t{NF_SETCC};
            continue;
        }
        // A location usable only as builtin bitfield memory loses that access flag and is tried
        // again as ordinary memory.
        if (kinds == LK_BITMEM) {
            l.access &= ~uint32_t{LF_BUILTIN};
            continue;
        }
        bool constant = l.indir == 0 && l.reg == 0 && l.name.empty() && lt <= 8;
        // For example, a constant of -1 wanted as unsigned char becomes 255, and 0x18000 wanted as
        // short becomes -32768.
        if (constant && t && t <= 8 && unsignedtype(t) != unsignedtype(lt)) {
            // the constant becomes the value it has in the narrower type
            switch (t) {
                case ir::T_CHAR: l.offset = static_cast<int8_t>(l.offset); break;
                case ir::T_UCHAR: l.offset &= 0xFF; break;
                case ir::T_SHORT: case ir::T_SHORTBITS: l.offset = static_cast<int16_t>(l.offset); break;
                case ir::T_USHORT: l.offset &= 0xFFFF; break;
                default: break;
            }
            l.type = t;
            continue;
        }
        // A narrow value already in a register is retyped as a word without code when int or
        // unsigned is asked for.
        if ((kinds & (LK_REG | LK_REUSABLE)) && (t == ir::T_INT || t == ir::T_UINT) && lt <= 5) {
            l.type = t;
            continue;
        }
        if ((kinds & (LK_ADDRNAME | LK_ADDR)) && !agree) {
            s = forceloc(G, n, LK_REG | LK_FLOATREG, s, 0);
            continue;
        }
        // An int constant wanted only as memory is put in the address table and read from r2,
        // unless the nt option is set or the table is full.
        if ((k & LK_MEMREG) && !(k & (LK_REG | LK_REUSABLE)) && constant && (t == ir::T_INT || t == ir::T_UINT) &&
            !G.opt.nt && tableroom(G, n, false)) {
            addrtable(G, n, false);
            continue;
        }
        if (floatconst(G, n, k, s)) continue;
        // a register of its own
        ownregs(n, &s, 1);
        GenNode blank;
        bool hit = false;
        GenNode source = *n;
        uint8_t want = t ? t : lt;
        // the cache holds values as they were read: a read of another width is another value
        if (width(want) < width(lt)) source.loc.type = want;
        // and a conversion between floating and integer formats (or float and
        // double) makes another value than the cell's bits: no cache entry
        // stands for it, nor does the register hold the cell afterwards
        bool floatwant = want == ir::T_FLOAT || want == ir::T_DOUBLE, floatcell = lt == ir::T_FLOAT || lt == ir::T_DOUBLE;
        bool converts = floatwant != floatcell || (floatwant && want != lt);
        // On failure the value goes to the stack only when the request allows a push; the push
        // slot uses the widened type.
        if (!allocreg(G, &blank, k, s, want, converts ? nullptr : &source, &hit)) {
            if (!(k & LK_PUSH)) return failset();
            setloc(&blank, widenedpush(want), l.attr, kPushSlot, 1);
        }
        // the choice recorded the register as holding the value; it holds it
        // only once the load below is written (the load itself may consult
        // the cache)
        if (!hit && blank.loc.reg >= gpr(3) && blank.loc.reg <= gpr(12)) cacheforget(G, blank.loc.reg);
        // A destination gets its register without any load, since it is about to be written.
        if (k & (W_NOVALUE | W_DEST)) {
            n->loc = blank.loc;
        } else if (hit) {
            n->loc = blank.loc;
            n->loc.attr = l.attr;
        } else if (kinds & (LK_ADDRNAME | LK_ADDR)) {
            s = loadaddr(G, &blank, n, k, s);
            if (!setvalid(s)) return s;
        } else {
            int32_t keep = 0;
            // When an address is wanted, a constant with a large high part and a low part under 64
            // is loaded without that low part, which returns as the displacement; 0x12340010, for
            // example, loads 0x12340000 and keeps 16.
            if ((k & LK_ADDR) && constant && (l.offset & 0xFFFF) < 64 && (l.offset & ~0xFFFF)) {
                keep = l.offset & 0xFFFF;
                l.offset -= keep;
            }
            s = movevalue(G, &blank, n, s);
            if (!setvalid(s)) return s;
            n->loc.offset += keep;
            // The register is entered in the cache only once the value has really been loaded
            // unchanged.
            if (!keep && !converts && blank.loc.reg >= gpr(3) && blank.loc.reg <= gpr(12))
                regcache(G, &s, &source, blank.loc.reg);
        }
        // A destination keeps whatever ownership it had; any other result owns its new register.
        if (!(k & W_DEST)) n->flags |= NF_OWNSREG;
    }
    n->flags |= k & W_RELEASE;
    // Whatever the node owns at the end is taken out of s, which is what the caller gets back.
    ownregs(n, &s, 0);
    return s;
}

// ---- pushes and pops ----

namespace {

// A base-plus-index location becomes one register: the index is added to
// whichever of the two the node owns, and the other goes back to s.
bool foldindex(Gen& G, GenNode* n, RegSet& s) {
    Location& l = n->loc;
    uint8_t into;
    if (n->flags & NF_OWNSREG) {
        // The add takes two units, and ownregs returns both registers before taking back the
        // result, so the one not written goes back to s.
        emit(G, " add " + genregname(l.reg) + "," + genregname(l.index) + ";", 2);
        into = l.reg;
    } else if (n->flags & NF_OWNSINDEX) {
        emit(G, " add " + genregname(l.index) + "," + genregname(l.reg) + ";", 2);
        into = l.index;
    } else {
        return false;
    }
    cacheforget(G, into);
    ownregs(n, &s, 1);
    l.reg = into;
    l.index = 0;
    n->flags = (n->flags & ~uint32_t{NF_OWNSINDEX}) | NF_OWNSREG;
    ownregs(n, &s, 0);
    return true;
}

}  // namespace

RegSet pushvalue(Gen& G, GenNode* n, uint32_t k, RegSet s) {
    Location& l = n->loc;
    uint8_t reg = l.reg & 0x7F;
    // The pushed-bit is masked off so that the register code can be tested.
    bool inreg = l.indir == 0 && (isreg(reg));
    // A value in memory through a register, wanted in a register, is loaded first; if that fails,
    // the set from before is returned.
    if (l.indir && isreg(reg) && (k & LK_REG) && !(k & LK_MEMREG)) {
        RegSet before = s;
        s = forceloc(G, n, LK_REG, s, 0);
        if (!setvalid(s)) return before;
        inreg = true;
        reg = l.reg;
    }
    if (inreg && !(k & LK_MEMREG)) {
        // Only a value whose register the node owns may be pushed.
        if (!ownregs(n, nullptr, 0)) return failset();
        // an address of a base and an index (a structure's place) is one
        // word once they are added: into the register the node owns
        // a bound value's register stays taken while references to it remain
        if (setin(G.ex.cseregs, reg) || (l.index && setin(G.ex.cseregs, l.index))) return failset();
        if (l.index) {
            if (!foldindex(G, n, s)) return failset();
            reg = l.reg;
        }
        if (ispair(reg)) {
            // The second half is stored first, so the first half ends at 0(r1) and the second at
            // 4(r1), the order popvalue reloads them in.
            emit(G, " stwu " + genregname(static_cast<uint8_t>(reg - 60)) + ",-4(r1); stwu " +
                        genregname(static_cast<uint8_t>(reg - 61)) + ",-4(r1);", 8);
            G.ex.framebase += 8;
        } else {
            emit(G, " stwu " + genregname(reg) + ",-4(r1);", 4);
            G.ex.framebase += 4;
        }
        ownregs(n, &s, 1);
        // The pushed-bit marks the value as being on the stack, and the low seven bits keep its
        // register for popvalue.
        l.reg = static_cast<uint8_t>(reg | kPushedBit);
        return s;
    }
    if (l.indir == 0) {
        // a constant, an address or a register value: into a frame temporary
        uint8_t lt = l.type & 15;
        // A value that is not in a register goes to a frame temporary instead of being pushed: 1
        // byte for a char, 8 for a double, otherwise 4.
        int32_t size = width(lt) == 1 ? 1 : lt == ir::T_DOUBLE ? 8 : 4;
        GenNode temp;
        setloc(&temp, l.type, l.attr, kFrameSlot, 1);
        temp.loc.offset = newframetemp(G, size);
        temp.flags = NF_OWNSREG;
        return movevalue(G, &temp, n, s);
    }
    if (!isreg(reg)) return failset();
    // memory through a register: its address is pushed
    if (l.index && !foldindex(G, n, s)) return failset();
    uint8_t base = l.reg;
    ownregs(n, &s, 1);
    emit(G, " stwu " + genregname(base) + ",-4(r1);", 4);
    G.ex.framebase += 4;
    // Memory through a register is kept by pushing its address, with kPushedAddr in place of a
    // register.
    l.reg = kPushedBit | kPushedAddr;
    return s;
}

RegSet popvalue(Gen& G, GenNode* n, RegSet s, uint32_t request, GenNode* consumer) {
    Location& l = n->loc;
    uint8_t reg = l.reg & 0x7F;
    l.reg = reg;
    uint8_t first = static_cast<uint8_t>(gpr(3) + G.fn.liveargs);
    // A pushed address is reloaded into the lowest free register above the live argument
    // registers; with request set it is also popped, otherwise it stays on the stack.
    if (reg == kPushedAddr) {
        // When a compare's left operand is a plain value, its registers are given back first so
        // that the reload may use them.
        if (consumer && consumer->op == G_COMPARE && consumer->left && consumer->left->loc.indir == 0)
            ownregs(consumer->left, &s, 1);
        uint8_t r = firstfree(G, s, first, gpr(12));
        if (!r) return failset();
        std::string text = " lwz " + genregname(r) + ",0(r1);";
        int units = 1;
        if (request) {
            text += " addi r1,4;";
            G.ex.framebase -= 4;
            ++units;
        }
        emit(G, text, units);
        cacheforget(G, r);
        // The node becomes memory through the reloaded register; NF_RELEASEAFTER lets loadaddr
        // give the register back once the address is used.
        n->flags |= NF_OWNSREG | NF_RELEASEAFTER;
        l.indir = 1;
        l.reg = r;
        setdel(s, r);
        return s;
    }
    // A pushed register value must come back into the same register, so that register has to be
    // free in s.
    if (!setin(s, reg)) return failset();
    if (ispair(reg)) {
        uint8_t a = static_cast<uint8_t>(reg - 61), b = static_cast<uint8_t>(reg - 60);
        emit(G, " lwz " + genregname(a) + ",0(r1); lwz " + genregname(b) + ",4(r1); addi r1,8;", 3);
        G.ex.framebase -= 8;
        cacheforget(G, a);
        cacheforget(G, b);
    } else {
        emit(G, " lwz " + genregname(reg) + ",0(r1); addi r1,4;", 2);
        G.ex.framebase -= 4;
        cacheforget(G, reg);
    }
    setdel(s, reg);
    return s;
}

// ---- address loads ----

RegSet loadaddr(Gen& G, GenNode* dest, GenNode* src, uint32_t k, RegSet s) {
    // Loads src's address into dest's register, or into a register that is then pushed when dest
    // is the push slot; afterwards src describes that register.
    if (src->flags & NF_RELEASEAFTER) ownregs(src, &s, 1);
    Location& l = src->loc;
    uint8_t r;
    if (dest->loc.reg == kPushSlot) {
        uint8_t own = l.reg & 0x7F;
        // For a push, src's own general register is reused when it is free; otherwise the first
        // free one above the live argument registers is taken.
        r = (isreg(own) && own <= 32 && setin(s, own)) ? own
                                                        : firstfree(G, s, static_cast<uint8_t>(gpr(3) + G.fn.liveargs), gpr(12));
        if (!r) return failset();
    } else {
        r = dest->loc.reg;
    }
    setdel(G.regs.scratch, r);
    std::string rn = genregname(r);
    std::string text;
    int units;
    int32_t kept = 0;
    // A named object outside the direct area is reached through the address table when there is
    // room, or else built with lis plus addi.
    bool direct = !l.name.empty() && l.reg == 0 && !(l.attr & GF_DIR);
    bool viatable = direct && !G.opt.nt && tableroom(G, src, true);
    if (viatable) {
        kept = addrtable(G, src, true);
        text = " lwz " + rn + "," + opertext(G, src) + ";";
        units = 2;
    } else if (direct) {
        l.indir = 1;
        l.access |= LF_INDIRECT;
        text = " lis " + rn + "," + opertext(G, src);
        // When the consumer wants an address form, only lis is written and the offset stays in the
        // result with the name, leaving the low part to the instruction that uses it.
        if (k & LK_ADDR) {
            text += ";";
            units = 2;
            kept = l.offset;
        } else {
            text += "; addi " + rn + "," + opertext(G, src) + ";";
            units = 4;
        }
    } else {
        bool indexed = l.index != 0;
        l.indir = static_cast<uint8_t>(l.indir + 1);
        // la takes a 16-bit offset from a register, and a short-addressed
        // object's address with its offset in 20 bits: a larger offset is
        // split, its high half added with addis
        int32_t high = 0;
        bool base = l.reg >= 1 && l.reg <= 32;
        // For example, offset 0x18000 splits into low -32768 and high 2: la adds -32768, and addis
        // then adds 2 << 16 = 131072, giving 98304.
        if (!indexed && (base || (l.reg == 0 && !l.name.empty())) && (l.offset < -32768 || l.offset > 32767)) {
            int32_t low = static_cast<int16_t>(static_cast<uint32_t>(l.offset) & 0xFFFF);
            high = static_cast<int16_t>((static_cast<uint32_t>(l.offset) - static_cast<uint32_t>(low)) >> 16);
            l.offset = low;
        }
        text = indexed ? " add " : " la ";
        // An add into the base register itself writes only the two operands.
        if (!(indexed && r == l.reg)) text += rn + ",";
        text += opertext(G, src) + ";";
        units = 2;
        if (high) {
            text += " addis " + rn + "," + std::to_string(high) + ";";
            units += 2;
        }
    }
    if (dest->loc.reg == kPushSlot) {
        text += " stwu " + rn + ",-4(r1);";
        units += 2;
        G.ex.framebase += 4;
    } else if (r != dest->loc.reg) {
        text += " mr " + genregname(dest->loc.reg) + "," + rn + ";";
        units += 1;
    }
    emit(G, text, units);
    cacheforget(G, r);
    // Only the lis-only case keeps the name in the result, marked LF_INDIRECT.
    std::string name = direct && !viatable && (k & LK_ADDR) ? l.name : std::string();
    uint32_t access = name.empty() ? 0u : uint32_t{LF_INDIRECT};
    src->loc = dest->loc;
    src->loc.offset = kept;
    if (!name.empty()) {
        src->loc.name = name;
        src->loc.attr |= LF_INDIRECT;
        src->loc.access |= access;
    }
    src->flags = dest->flags;
    return s;
}

// ---- snapshots ----

void savestate(Gen& G, Snapshot& snap, const RegSet* s) {
    // The snapshot holds counters, output position, registers, temporaries and the table's length,
    // but not the cache; a restore clears the cache instead.
    snap.label = G.code.nextlabel;
    snap.writepos = G.store.writepos();
    snap.scratch = G.regs.scratch;
    snap.line = G.rd.line;
    snap.size = G.ex.size;
    snap.lowtemp = G.fn.lowtemp;
    snap.tempptr = G.fn.tempptr;
    snap.framebase = G.ex.framebase;
    snap.fnflags = G.fn.frameflags;
    snap.table = G.ex.table.size();
    if (s) snap.set = *s;
}

void restorestate(Gen& G, const Snapshot& snap, RegSet* s) {
    // The label counter goes back to the saved value, but never below labelfloor.
    G.code.nextlabel = std::max(snap.label, G.code.labelfloor);
    G.store.setwritepos(snap.writepos);
    G.regs.scratch = snap.scratch;
    G.rd.line = snap.line;
    G.ex.size = snap.size;
    G.fn.lowtemp = snap.lowtemp;
    G.fn.tempptr = snap.tempptr;
    G.ex.framebase = snap.framebase;
    G.fn.frameflags = snap.fnflags;
    // Table entries added after the snapshot are removed, and its byte offsets stay valid because
    // only the newest entries go.
    G.ex.table.truncate(snap.table);
    if (s) *s = snap.set;
    // The discarded code may have loaded registers that the cache now records, so no entry can be
    // trusted.
    regcache(G, nullptr, nullptr, 0);
}

// ---- parameters still in their argument registers ----

bool paramreg(Gen& G, GenNode* n, RegSet* s) {
    // Looks for a parameter that still sits in its register and whose stack word holds the read;
    // when several match, the last one wins.
    int32_t word = n->loc.offset & ~3;
    const ParamEntry* p = nullptr;
    for (const ParamEntry& e : G.fn.params)
        if ((e.offset & ~3) == word && e.reg) p = &e;
    if (!p) return false;
    if (s) {
        uint8_t t = n->loc.type & 15;
        // A read must be at the slot's low-order bytes: for a word at 8, a char at 11, a short at
        // 10 and a word at 8.
        int32_t slot = word | (width(t) == 1 ? 3 : width(t) == 2 ? 2 : 0);
        // On a match, with the register free in both the scratch set and s, the node becomes that
        // register and the register is recorded as read in place.
        if (n->loc.offset == slot && setin(G.regs.scratch, p->reg) && setin(*s, p->reg)) {
            Location& l = n->loc;
            l.reg = p->reg;
            l.indir = 0;
            l.offset = 0;
            l.name.clear();
            l.access = 0;
            l.index = 0;
            setdel(G.regs.scratch, p->reg);
            setadd(G.ex.readinplace, p->reg);
            return true;
        }
        // On no match the register is taken out of spent, and the read goes to memory.
        setdel(G.ex.spent, p->reg);
        return false;
    }
    // Without a set, the parameter's register is marked spent and reserved, and true says the
    // parameter is register-held.
    setadd(G.ex.spent, p->reg);
    setdel(G.regs.scratch, p->reg);
    return true;
}

void dropparam(Gen& G, GenNode* n, bool all) {
    // a char or short parameter is read at its slot's low bytes
    for (const ParamEntry& e : G.fn.params) {
        // Matches on the word of n->value; all frees every matching parameter register, otherwise
        // only the one the node reads.
        if ((e.offset & ~3) != (n->value & ~3) || !e.reg) continue;
        if (all || n->loc.reg == e.reg) setdel(G.regs.scratch, e.reg);
    }
}

}  // namespace cg
