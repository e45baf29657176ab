// The simulator's fast path against its reference mode on compiled
// programs, in lock step: the corpus and a small benchmark kernel, built by
// our chain, are loaded into two targets, one running decoded blocks with
// their chains, fused compares and host page caches, the other decoding
// every instruction afresh. Both take the same runs: single steps (as the
// debugger's step mode takes them), short runs and long ones, and after
// each the registers, counters and why the run ended must agree. On the
// way, breakpoints come and go between runs and from inside the point
// hook (a run that has chained its blocks must see a point set under it),
// and words of code are rewritten with their own value, which drops the
// decoded blocks holding them. At the end memory is compared too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rig.h"
#include "vek/core/exec/simtarget.h"

namespace fs = std::filesystem;

namespace {

// The benchmark kernel (bench/speed/kernel.c) at a size that suits a test.
const char* kernel = R"(static unsigned char sieve[512];
static unsigned table[128];
unsigned result;
static unsigned work(unsigned rounds)
{
    unsigned hash = 0x52E6B439u, state = 0x1D2Bu;
    unsigned r, i, j, primes, gap, v;
    for (r = 0; r < rounds; r++) {
        for (i = 0; i < sizeof sieve; i++) sieve[i] = 1;
        primes = 0;
        for (i = 2; i < sizeof sieve; i++) {
            if (!sieve[i]) continue;
            primes++;
            for (j = 2 * i; j < sizeof sieve; j += i) sieve[j] = 0;
        }
        for (i = 0; i < 128; i++) {
            state = state * 0xF2A74DE5u + 0x3A2Du;
            table[i] = state >> 8;
        }
        for (gap = 64; gap; gap /= 2)
            for (i = gap; i < 128; i++) {
                v = table[i];
                j = i;
                for (; j >= gap && table[j - gap] > v; j -= gap) table[j] = table[j - gap];
                table[j] = v;
            }
        for (i = 0; i < 128; i++) hash = (hash ^ table[i]) * 0x269E0D37u;
        hash += primes;
    }
    return hash;
}
int main(void) { result = work(2); return 0; }
)";

std::string hex(uint32_t v)
{
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// A program as loaded: its segments' bytes, entry state and VLE boundary.
struct Image {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments;
    vek::RegisterBlock start{};
    uint32_t vle = 0;
};

struct Side {
    vek::SimTarget t;
    std::vector<std::string> log;
    std::vector<uint32_t> seen;  // pc after each run: where points go
    explicit Side(const Image& im, bool reference)
    {
        t.exec.setreference(reference);
        t.exec.setvleboundary(im.vle);
        for (const auto& [address, bytes] : im.segments) t.mem.putmem(address, bytes.data(), bytes.size());
        t.regs.putregs(&im.start);
    }
    // Rewrites a word of code with itself: the blocks holding it go.
    void rewrite(uint32_t address) { t.mem.putlong(address, t.mem.getlong(address)); }
};

class Lockstep : public rt::RuntimeTest {
protected:
    // Builds and loads a program; its image, or nothing (reported).
    bool build(const std::string& source, const std::vector<std::string>& options, Image& im)
    {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-i" + (fs::path(E2E_DIR) / "include").string(), "-o", path("prog.o"), source});
        if (qvbuild(args) != 0) {
            ADD_FAILURE() << errors;
            return false;
        }
        auto s = vek::freshsession();
        if (!s->load({path("prog.o")})) {
            ADD_FAILURE() << "the program does not load";
            return false;
        }
        for (const vek::LoadSegment& seg : s->prog.segments) {
            std::vector<uint8_t> bytes(seg.size);
            s->target.mem.getmem(bytes.data(), seg.address, bytes.size());
            im.segments.push_back({seg.address, std::move(bytes)});
        }
        s->target.regs.getregs(&im.start);
        im.vle = s->target.exec.vleboundary();
        return true;
    }

    // Runs both sides in lock step until the program ends; false on the
    // first disagreement (reported). met: the points the runs met.
    static bool agree(const Image& im, const std::string& what, unsigned draw, size_t& met)
    {
        Side fast(im, false), ref(im, true);
        std::mt19937 rng(draw);
        // The same answers on both sides: the hook stops every third time
        // it is asked, sets a point at a place the run has been before or
        // rewrites a word there now and then.
        auto hook = [](Side& side, std::mt19937& dice) {
            return [&side, &dice](uint32_t pc) {
                vek::SimTarget& t = side.t;
                side.log.push_back("point " + hex(pc) + " n" + hex(t.nbins) + " t" + hex(t.time));
                const unsigned roll = dice() % 6;
                if (roll == 0 && !side.seen.empty()) t.exec.addpoint(side.seen[dice() % side.seen.size()]);
                if (roll == 1 && !side.seen.empty()) side.rewrite(side.seen[dice() % side.seen.size()] & ~3u);
                return roll >= 4;
            };
        };
        std::mt19937 fastdice(draw + 1), refdice(draw + 1);
        fast.t.exec.atpoint = hook(fast, fastdice);
        ref.t.exec.atpoint = hook(ref, refdice);
        size_t logged = 0;  // the points met so far, compared
        for (unsigned turn = 0; turn < 100000; turn++) {
            const unsigned kind = rng() % 10;
            const uint64_t count = kind < 4 ? 1 : kind < 7 ? 1 + rng() % 16 : 1 + rng() % 3000;
            const uint64_t a = fast.t.exec.run(count), b = ref.t.exec.run(count);
            vek::RegisterBlock ra, rb;
            fast.t.regs.getregs(&ra);
            ref.t.regs.getregs(&rb);
            std::string where = what + ", turn " + std::to_string(turn) + ", pc " + hex(rb.word[vek::RegPc - 1]);
            if (a != b || fast.t.exec.ended != ref.t.exec.ended) {
                ADD_FAILURE() << where << ": ran " << a << " ended " << int(fast.t.exec.ended) << ", reference ran "
                              << b << " ended " << int(ref.t.exec.ended);
                return false;
            }
            for (unsigned r = 0; r < vek::RegCount; r++)
                if (ra.word[r] != rb.word[r]) {
                    ADD_FAILURE() << where << ": " << vek::regname(r + 1) << " " << hex(ra.word[r]) << ", reference "
                                  << hex(rb.word[r]);
                    return false;
                }
            const bool samelog = fast.log.size() == ref.log.size() &&
                                 std::equal(fast.log.begin() + std::ptrdiff_t(logged), fast.log.end(),
                                            ref.log.begin() + std::ptrdiff_t(logged));
            logged = fast.log.size();
            if (fast.t.time != ref.t.time || fast.t.nbins != ref.t.nbins || !samelog) {
                ADD_FAILURE() << where << ": counters " << fast.t.time << "/" << fast.t.nbins << ", reference "
                              << ref.t.time << "/" << ref.t.nbins << "; " << fast.log.size() << " and "
                              << ref.log.size() << " points met";
                return false;
            }
            if (fast.t.exec.ended == vek::RunEnd::Illegal) break;
            const uint32_t pc = rb.word[vek::RegPc - 1];
            fast.seen.push_back(pc), ref.seen.push_back(pc);
            switch (rng() % 16) {
            case 0:
            case 1:
            case 2:  // a breakpoint where the run has been
                for (Side* s : {&fast, &ref}) s->t.exec.addpoint(pc);
                break;
            case 3: {
                const uint32_t at = fast.seen[rng() % fast.seen.size()];
                for (Side* s : {&fast, &ref}) s->t.exec.removepoint(at);
                break;
            }
            case 4: {
                const uint32_t at = fast.seen[rng() % fast.seen.size()] & ~3u;
                for (Side* s : {&fast, &ref}) s->rewrite(at);
                break;
            }
            default: break;
            }
        }
        if (fast.t.exec.ended != vek::RunEnd::Illegal) {
            ADD_FAILURE() << what << ": the program did not end";
            return false;
        }
        for (const auto& [address, bytes] : im.segments) {
            std::vector<uint8_t> a(bytes.size()), b(bytes.size());
            fast.t.mem.getmem(a.data(), address, a.size());
            ref.t.mem.getmem(b.data(), address, b.size());
            if (a != b) {
                ADD_FAILURE() << what << ": memory from " << hex(address) << " differs";
                return false;
            }
        }
        met = fast.log.size();
        return true;
    }
};

TEST_F(Lockstep, FastPathAgreesWithTheReferenceOnCompiledPrograms)
{
    fs::copy_file(fs::path(E2E_DIR) / "progs" / "e2e.h", dir / "e2e.h");
    write("kernel.c", kernel);
    std::vector<std::string> sources = {path("kernel.c")};
    for (const char* name : {"calls", "switches", "floats"}) {
        fs::copy_file(fs::path(E2E_DIR) / "progs" / (std::string(name) + ".c"), dir / (std::string(name) + ".c"));
        sources.push_back(path(std::string(name) + ".c"));
    }
    unsigned draw = 1;
    for (const std::string& source : sources)
        for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"-O"}}) {
            const std::string what = fs::path(source).stem().string() + (options.empty() ? "" : " -O");
            fs::remove(dir / (fs::path(source).stem().string() + ".s"));  // qvbuild leaves it beside the source
            Image im;
            ASSERT_TRUE(build(source, options, im)) << what;
            size_t met = 0;
            ASSERT_TRUE(agree(im, what, draw++, met));
            if (source == sources[0]) {
                EXPECT_GT(met, 20u) << what << ": the kernel's loops meet their points";
            }
        }
}

}  // namespace
