// Statements of growing size that mix ?:, /, % and >> over array elements
// and parameters (the shape random programs write): the parser makes the
// intermediate file once, the code generator is timed on it. The time per
// source byte must stay close to flat as the statement grows: the search of
// evaluation orders and of common subexpressions must not multiply with the
// size of the tree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/generator/runpass.h"
#include "generator/gen.h"
#include "parser/parser.h"

namespace {

// The same statement for a starting value on every host.
std::string mixedexpr(uint32_t& state, int depth) {
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    static const char* const kLeaves[] = {"c[i]", "c[j]", "x", "c[i + 1]", "s[j]", "u[i]", "y", "s[i]"};
    if (depth == 0 || next() % 10 == 0) return kLeaves[next() % 8];
    uint32_t kind = next() % 6;
    std::string a = mixedexpr(state, depth - 1);
    std::string b = mixedexpr(state, depth - 1);
    switch (kind) {
        case 0:
        case 1: return "(" + a + "\n ? " + b + "\n : " + mixedexpr(state, depth - 1) + ")";
        case 2: return "(" + a + " / (" + b + " | 1))";
        case 3: return "(" + a + " % (" + b + " | 1))";
        case 4: return "(" + a + " >> (" + b + " & 7))";
        default: return "(" + a + "\n - " + b + ")";
    }
}

struct MixedScratch {
    std::filesystem::path dir;
    size_t bytes = 0;
    bool parsed = false;
    explicit MixedScratch(int depth) {
        dir = std::filesystem::temp_directory_path() / ("gen_mixed_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        uint32_t state = 7;
        std::string text = "int c[12]; short s[12]; unsigned u[12];\n"
                           "int f(int i, int j, int x, unsigned y) {\n    int r;\n    r = " +
                           mixedexpr(state, depth) + ";\n    return r;\n}\n";
        bytes = text.size();
        std::ofstream(dir / "t.c", std::ios::binary) << text;
        parsed = genbench::runpass(cpppc::run, {"cpppc", "-o", (dir / "t.ir").string(), "-m0x3030",
                                                (dir / "t.c").string()}) == 0;
    }
    ~MixedScratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_MixedConditionals(benchmark::State& state) {
    MixedScratch s(static_cast<int>(state.range(0)));
    if (!s.parsed) {
        state.SkipWithError("cpppc failed");
        return;
    }
    std::string in = (s.dir / "t.ir").string(), out = (s.dir / "t.s").string();
    for (auto _ : state)
        if (genbench::runpass(cg::run, {"cgppc", "-o", out, in}) != 0) state.SkipWithError("cgppc failed");
    state.counters["bytes"] = static_cast<double>(s.bytes);
    state.counters["per_kbyte_us"] = benchmark::Counter(
        static_cast<double>(s.bytes) / 1024.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixedConditionals)->DenseRange(4, 14, 2)->Unit(benchmark::kMillisecond);

}  // namespace
