// A compiled C program with debug information run on the fast path and on
// the literal one (one instruction at a time): every line's hit count and
// cycles, the function statistics, the frames and what stack, frame and
// finish print must be the same, whatever stops the run and wherever.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "harness.h"
#include "vek/command/data/data.h"
#include "vek/core/exec/insntable.h"

namespace profiletest {

using vektest::Vek;

// Loops, calls, recursion, early returns, a goto, divisions (which take
// extra cycles) and a store into its own code (the same bytes again).
const char* const kSource =
    "int data[8] = {5, 3, 9, 1, 7, 2, 8, 6};\n"                     // 1
    "int total;\n"                                                  // 2
    "static int fact(int n)\n"                                      // 3
    "{\n"                                                           // 4
    "    if (n <= 1) return 1;\n"                                   // 5
    "    return n * fact(n - 1);\n"                                 // 6
    "}\n"                                                           // 7
    "static int find(int *a, int n, int key)\n"                     // 8
    "{\n"                                                           // 9
    "    int i;\n"                                                  // 10
    "    for (i = 0; i < n; i++)\n"                                 // 11
    "        if (a[i] == key) return i;\n"                          // 12
    "    return -1;\n"                                              // 13
    "}\n"                                                           // 14
    "static int collatz(unsigned v, unsigned two)\n"                // 15
    "{\n"                                                           // 16
    "    int steps = 0;\n"                                          // 17
    "again:\n"                                                      // 18
    "    if (v == 1) return steps;\n"                               // 19
    "    steps++;\n"                                                // 20
    "    if (v % two) v = 3 * v + 1; else v = v / two;\n"           // 21
    "    goto again;\n"                                             // 22
    "}\n"                                                           // 23
    "static void poke(void)\n"                                      // 24
    "{\n"                                                           // 25
    "    volatile unsigned short *p = (volatile unsigned short *)poke;\n"  // 26
    "    *p = *p;\n"                                                // 27
    "}\n"                                                           // 28
    "static int mix(int a, int b, int c, int d, int e, int f)\n"    // 29
    "{\n"                                                           // 30
    "    int g = a * b, h = c * d, i = e * f, j = a + f, k = b + e;\n"  // 31
    "    int m = find(data, 8, a);\n"                               // 32
    "    return g + h + i + j + k + m + a + b + c + d + e + f;\n"   // 33
    "}\n"                                                           // 34
    "int main(void)\n"                                              // 35
    "{\n"                                                           // 36
    "    int k, s = 0;\n"                                           // 37
    "    for (k = 0; k < 6; k++) {\n"                               // 38
    "        s += fact(k);\n"                                       // 39
    "        s += find(data, 8, k);\n"                              // 40
    "        s += collatz(k + 3, 2);\n"                             // 41
    "        s += mix(k, s, 3, 4, 5, 6);\n"                         // 42
    "        if (k == 4) poke();\n"                                 // 43
    "    }\n"                                                       // 44
    "    total = s;\n"                                              // 45
    "    return 0;\n"                                               // 46
    "}\n";                                                          // 47

struct Built {
    std::string dir, object;
};

// prof.c built once per test process with qvbuild +debug.
const Built& built() {
    static Built b = [] {
        Built out;
        out.dir = scratch::processdir().path().string();
        const std::string source = out.dir + "/prof.c";
        if (std::FILE* f = std::fopen(source.c_str(), "w")) {
            std::fputs(kSource, f);
            std::fclose(f);
        }
        out.object = out.dir + "/prof.o";
        const std::string cmd = std::string(QVBUILD_PATH) + " +debug -o " + out.object + " " + source + " >" +
                                out.dir + "/qvbuild.log 2>&1";
        if (std::system(cmd.c_str()) != 0) out.object.clear();
        return out;
    }();
    return b;
}

// Everything a user or an extension can see after the commands, as text.
std::string state(Vek& v) {
    std::string t = v.counts();
    for (const vek::CallFrame& f : v.d->frames)
        t += "frame " + f.func->name + " line " + std::to_string(f.line) + "." + std::to_string(f.column) + "-" +
             std::to_string(f.endcolumn) + " last " + std::to_string(f.lastline) + " record " +
             (f.linerec ? std::to_string(f.linerec->address) : "-") + " base " + std::to_string(f.base) +
             (f.setup ? " set up\n" : "\n");
    for (auto& e : v.d->events) t += v.d->eventline(*e) + " hits " + std::to_string(e->hits) + "\n";
    t += v.where() + " depth " + std::to_string(v.depth()) + (v.d->notatline ? " not at a line\n" : "\n");
    t += v.host.out + v.host.err;
    v.host.out.clear();
    v.host.err.clear();
    return t;
}

// The address of the first line record of a source line, or of the
// instruction after it (a stop in the middle of the line).
uint32_t lineaddress(Vek& v, uint32_t line, bool mid) {
    for (vek::LineRecord* r : v.d->di().lines)
        if (r->kind == vek::kind::Line && r->line == line)
            return r->address + (mid ? v.s->target.exec.decode(r->address).len : 0);
    return 0;
}

std::string hex(uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(a));
    return text;
}

struct Script {
    const char* name;
    // The commands; "%L<line>" stands for the address of the line,
    // "%M<line>" for the address after its first instruction, "@OBJ" for
    // the object file.
    const char* commands;
};

const Script kScripts[] = {
    {"to_the_end", "go\nstack\n"},
    {"breakpoint_then_frames",
     "break fact()\ngo\nstack\ngo\ngo\nstack\nframe\nfinish\nstack\nstep\nistep\nistep\nstack\ndelete *\ngo\n"},
    {"mid_line_breakpoint", "break @%M21\ngo\nstack\ngo\nistep\nstack\nstep\nstep\nistep\ndelete *\ngo\n"},
    {"counted_watch_with_body", "watch /C:3 collatz() {stack}\nbreak prof.c:45\ngo\nstack\ndelete *\ngo\n"},
    {"go_to_a_line_then_istep", "go prof.c:20\nistep 3\nstack\ngo prof.c:43\nfinish\ngo prof.c:32\nfinish\ngo\n"},
    // the run starts at a line the frame has not reached: the frame takes
    // it only when the run comes back to it
    {"start_at_a_line_by_hand", "break prof.c:40\ngo\ndelete *\nx $pc = %L39\nbreak fact()\ngo\nstack\ngo\nstack\n"
                                "delete *\ngo\n"},
    {"reload", "break prof.c:20\ngo\ndelete *\nload @OBJ\ngo prof.c:12\nstack\ngo\n"},
};

void PrintTo(const Script& s, std::ostream* out) { *out << s.name; }

class FastAndLiteral : public ::testing::TestWithParam<Script> {};

// The program has what the profile must charge exactly: instructions that
// take extra cycles (a divide, a store or load of several registers), and
// code without line records (the run-time library's).
TEST(Profile, TheProgramHasWhatTheTestIsFor) {
    const Built& b = built();
    ASSERT_FALSE(b.object.empty());
    Vek v(false);
    v.run("load " + b.object);
    std::set<std::string> seen;
    for (uint32_t a = v.symbol("__stext"); a < v.symbol("_total");) {
        const vek::Insn i = v.s->target.exec.decode(a);
        seen.insert(std::string(vek::Executor::mnemonic(i)));
        a = i.next;
    }
    EXPECT_TRUE(seen.count("divwu") || seen.count("divw")) << "no divide";
    EXPECT_TRUE(seen.count("e_stmw") || seen.count("e_lmw")) << "no load or store multiple";
    EXPECT_GT(v.symbol("c_savi"), 0u);
}

TEST_P(FastAndLiteral, SeeTheSame) {
    const Built& b = built();
    ASSERT_FALSE(b.object.empty()) << "qvbuild failed (see " << b.dir << "/qvbuild.log)";
    std::string seen[2];
    for (int literal = 0; literal < 2; ++literal) {
        Vek v(false);
        vek::adddatacommands();  // stack, frame, perf
        v.d->literal = literal != 0;
        v.run("path \"" + b.dir + "\"\nload " + b.object);
        ASSERT_EQ(v.host.err, "");
        v.host.out.clear();
        std::string commands = GetParam().commands;
        for (size_t at; (at = commands.find("@OBJ")) != std::string::npos;) commands.replace(at, 4, b.object);
        for (size_t at; (at = commands.find_first_of('%')) != std::string::npos;) {
            size_t end = at + 2;
            while (end < commands.size() && std::isdigit(uint8_t(commands[end]))) ++end;
            const uint32_t line = uint32_t(std::stoul(commands.substr(at + 2, end - at - 2)));
            commands.replace(at, end - at, hex(lineaddress(v, line, commands[at + 1] == 'M')));
        }
        // everything after every command
        std::istringstream lines(commands);
        for (std::string line; std::getline(lines, line);) {
            v.run(line);
            seen[literal] += "> " + line + "\n" + state(v);
        }
        EXPECT_EQ(seen[literal].find("Error"), std::string::npos) << seen[literal];
        EXPECT_NE(seen[literal].find("program ended"), std::string::npos) << seen[literal];
    }
    EXPECT_EQ(seen[0], seen[1]);
}

// The call statistics of a run to the end: calls, the cycles spent in each
// function, the least and most cycles of one call without and with its
// callees. A recursive call's inclusive count grows once for each of the
// function's frames on the stack.
TEST(Profile, CallStatisticsOfARun) {
    const Built& b = built();
    ASSERT_FALSE(b.object.empty()) << "qvbuild failed (see " << b.dir << "/qvbuild.log)";
    Vek v(false);
    v.run("load " + b.object + "\ngo");
    const std::string all = v.counts();
    const std::string stats = all.substr(all.find("\nfact calls") + 1);
    EXPECT_EQ(stats,
              "fact calls 16 total 250 own 10-19 incl 10-76\n"
              "find calls 12 total 616 own 20-78 incl 20-78\n"
              "collatz calls 6 total 1422 own 78-537 incl 78-537\n"
              "poke calls 1 total 6 own 6-6 incl 6-6\n"
              "mix calls 6 total 354 own 59-59 incl 79-137\n"
              "main calls 1 total 413 own 413-413 incl 3061-3061\n");
}

// Chronology: with the switch on, every stretch of a function's running
// has an entry and an exit stamp, ten to a chunk. One function runs at a
// time, so the stretches of all functions, ordered by entry, follow each
// other without a gap: each one's exit is the next one's entry. find is
// called 12 times (a leaf: one stretch a call), its eleventh and twelfth
// stamps in a second chunk. With the switch off nothing is stamped.
TEST(Profile, ChronologyStampsEachStretchOfAFunctionsRunning) {
    const Built& b = built();
    ASSERT_FALSE(b.object.empty()) << "qvbuild failed (see " << b.dir << "/qvbuild.log)";
    std::vector<std::string> seen;
    for (const bool literal : {false, true}) {
        Vek v(false);
        v.d->chronology = true;
        v.d->literal = literal;
        v.run("load " + b.object + "\ngo");
        struct Stretch {
            uint32_t entry, exit;
            std::string func;
        };
        std::vector<Stretch> all;
        const vek::FunctionRecord* find = nullptr;
        std::string text;
        for (auto& file : v.d->di().files)
            for (auto& fn : file->funcs) {
                if (fn->name == "find") find = fn.get();
                ASSERT_LT(fn->chronocount, 10);
                for (size_t k = 0; k < fn->chrono.size(); ++k)
                    for (int i = 0; i < 10; ++i) {
                        const uint32_t in = fn->chrono[k].entry[i], out = fn->chrono[k].exit[i];
                        if (k + 1 == fn->chrono.size() && i >= fn->chronocount) {
                            EXPECT_EQ(in | out, 0u) << fn->name << " chunk " << k << " stamp " << i;
                            continue;
                        }
                        all.push_back({in, out, fn->name});
                        text += fn->name + " " + std::to_string(in) + "-" + std::to_string(out) + "\n";
                    }
            }
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->chrono.size(), 2u);
        EXPECT_EQ(find->chronocount, 2);
        uint32_t own = 0;
        for (size_t k = 0; k < 2; ++k)
            for (int i = 0; i < (k ? 2 : 10); ++i) {
                EXPECT_LT(find->chrono[k].entry[i], find->chrono[k].exit[i]);
                own += find->chrono[k].exit[i] - find->chrono[k].entry[i];
            }
        EXPECT_LT(find->chrono[0].exit[9], find->chrono[1].entry[0]);
        EXPECT_EQ(own, 616u);   // the cycles the call statistics give find
        std::sort(all.begin(), all.end(), [](const Stretch& a, const Stretch& c) { return a.entry < c.entry; });
        ASSERT_GT(all.size(), 60u);
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            EXPECT_LE(all[i].entry, all[i].exit) << all[i].func;
            EXPECT_EQ(all[i].exit, all[i + 1].entry) << all[i].func << " then " << all[i + 1].func;
        }
        EXPECT_EQ(all.back().func, "main");
        seen.push_back(text);
    }
    EXPECT_EQ(seen[0], seen[1]);   // the fast path stamps as the literal one does

    Vek off(false);
    off.run("load " + b.object + "\ngo");
    for (auto& file : off.d->di().files)
        for (auto& fn : file->funcs) {
            EXPECT_TRUE(fn->chrono.empty()) << fn->name;
            EXPECT_EQ(fn->chronocount, 0) << fn->name;
        }
}

INSTANTIATE_TEST_SUITE_P(Profile, FastAndLiteral, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace profiletest
