// Inputs at the parser's sizes that once took quadratic time: a switch of
// 20,000 cases in a scattered order (the case list and its jump tables) and
// a chain of 4,000 structs, each holding the one before (their alignment).
// Both should take a small fraction of a second. An else-if chain of 4,000
// to 12,000 arms (read arm by arm, walked by every later pass in loops)
// should grow linearly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "parser/parser.h"
#include "toollib/options.h"
#include "toollib/quit.h"

namespace {

std::string bigswitch(int cases) {
    std::string text = "int f(int x) { switch (x) {\n";
    for (int i = 0; i < cases; ++i)
        text += "case " + std::to_string(i * 7 % (cases + 11)) + ": return " + std::to_string(i) + ";\n";
    return text + "} return 0; }\n";
}

std::string structchain(int depth) {
    std::string text = "struct S0 { int a; };\n";
    for (int i = 1; i < depth; ++i)
        text += "struct S" + std::to_string(i) + " { char c; struct S" + std::to_string(i - 1) + " s; };\n";
    return text + "struct S" + std::to_string(depth - 1) + " v;\n";
}

std::string elseifchain(int arms) {
    std::string text = "float f(int k, float x, double d) {\n";
    for (int i = 0; i < arms; ++i)
        text += std::string(i ? "else if" : "if") + " (k == " + std::to_string(i) + ") { x += 0.5f; d *= x; }\n";
    return text + "else d = 0;\nreturn x + d; }\n";
}

struct LimitFiles {
    std::filesystem::path dir;
    explicit LimitFiles(const std::string& text) {
        dir = std::filesystem::temp_directory_path() / ("limits_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "unit.c") << text;
    }
    ~LimitFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void parseunit(benchmark::State& state, const std::string& text) {
    LimitFiles f(text);
    std::string src = (f.dir / "unit.c").string(), out = (f.dir / "unit.ir").string();
    for (auto _ : state) {
        std::string a0 = "cpppc", a1 = "-o", a2 = out, a3 = src;
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
        tl::resettoolcontext();
        int status = tl::runmain([&] { return cpppc::run(4, argv); });
        if (status != 0) state.SkipWithError("cpppc failed on the unit");
    }
}

void SwitchOfTwentyThousandCases(benchmark::State& state) { parseunit(state, bigswitch(20000)); }
BENCHMARK(SwitchOfTwentyThousandCases)->Unit(benchmark::kMillisecond);

void FourThousandNestedStructs(benchmark::State& state) { parseunit(state, structchain(4000)); }
BENCHMARK(FourThousandNestedStructs)->Unit(benchmark::kMillisecond);

void ElseIfChain(benchmark::State& state) { parseunit(state, elseifchain(static_cast<int>(state.range(0)))); }
BENCHMARK(ElseIfChain)->Arg(4000)->Arg(8000)->Arg(12000)->Unit(benchmark::kMillisecond);

}  // namespace
