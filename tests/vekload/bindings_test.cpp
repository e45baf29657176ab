// The loader bound to the real target model and program symbol table.
#include <cstdio>
#include <tuple>

#include "harness.h"
#include "vek/core/loader/bindings.h"

namespace {

// The loader on the real target model (with its report captured) and the
// program symbol table.
struct BoundLoader {
    vek::TargetReport treport;
    vek::Memory memory{&treport};
    vek::RegisterFile registers;
    vek::TargetBinding target{memory, registers};
    vek::ProgramSymbols syms;
    vek::Program prog;
    vek::CaptureReport rep;
    vek::LoadEnv env{prog, target, syms, rep};
};

// A load that touches more memory than its bound allows fails with message
// 9 once, whatever the format; what lies within the bound is loaded.
TEST(Bindings, ALoadPastTheMemoryBoundFails) {
    std::string srec;   // one byte in each of 40 blocks of 4 KiB
    for (uint32_t k = 0; k < 40; ++k) {
        const uint32_t a = 0x100000 + k * 4096;
        uint8_t sum = uint8_t(6 + (a >> 24) + (a >> 16) + (a >> 8) + a + k);
        char line[40];
        std::snprintf(line, sizeof line, "S306%08X%02X%02X\n", a, k, uint8_t(0xFF - sum));
        srec += line;
    }
    fixture::Object o;
    o.sections.push_back({".text", 0xD6, 0x10000, 0x10000, std::vector<uint8_t>(200 * 1024, 0x5A)});
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"S-records", writetemp("bound.s19", std::vector<uint8_t>(srec.begin(), srec.end()))},
                          Case{"object", writetemp("bound.o", o.bytes())}}) {
        BoundLoader b;
        auto [treport, memory, rep, env] = std::tie(b.treport, b.memory, b.rep, b.env);
        memory.setmemorylimit(64 << 10);
        EXPECT_EQ(vek::loadfile(env, c.path), 0) << c.what;
        EXPECT_EQ(treport.log, std::vector<std::string>{"memory file overflow"}) << c.what;
        EXPECT_EQ(memory.touched(), uint64_t(64) << 10) << c.what;
        // a load within the bound goes on loading
        memory.setmemorylimit(uint64_t(1) << 30);
        EXPECT_EQ(vek::loadfile(env, c.path), 1) << c.what << ": " << rep.err;
        EXPECT_EQ(treport.log.size(), 1u) << c.what;
    }
}

TEST(Bindings, ObjectLoadsIntoSimulatedMemoryAndSymbolTable) {
    fixture::Object o;
    std::vector<uint8_t> text(1500);
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t(i * 13);
    o.sections.push_back({".text", 0xD6, 0x10F0, 0x10F0, text});
    o.symbols = {{0x1100, 0x05, 1, "_main"}, {0x10F0, 0x05, 1, "__stext"}};
    std::string path = writetemp("bound.o", o.bytes());

    vek::resetsymbols();
    vek::defsym(".time", 77);
    vek::defsym("_old", 5);
    BoundLoader b;
    auto [memory, registers, rep, env] = std::tie(b.memory, b.registers, b.rep, b.env);
    memory.checkflag = true;
    int checks = 0;
    memory.chkpoints = [&](uint32_t, int) { return uint32_t(++checks * 0); };
    vek::LoadOutcome r = vek::loadprogram(env, path, nullptr, true, false);
    ASSERT_TRUE(r.ok) << rep.err;
    EXPECT_EQ(checks, 0);   // loading passes no access checks
    EXPECT_TRUE(memory.checkflag);
    std::vector<uint8_t> got(text.size());
    memory.checkflag = false;
    memory.getmem(got.data(), 0x10F0, got.size());
    EXPECT_EQ(got, text);
    EXPECT_EQ(registers.getpc(), 0x10F0u);
    ASSERT_TRUE(vek::rensym("_main"));
    EXPECT_EQ(vek::rensym("_main")->kind, 5);
    EXPECT_EQ(vek::rensym("_old"), nullptr);
    ASSERT_TRUE(vek::rensym(".time"));
    EXPECT_EQ(vek::rensym(".time")->value, 0u);   // a reload keeps .time at 0
    vek::resetsymbols();
}

}  // namespace
