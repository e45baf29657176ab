// The line records of every program of corpus/ against gdb's line table of
// the same C (gcc -O0 -g): vek takes a breakpoint on the lines where gdb has
// code and on no other, in the build with and without the optimizer, and the
// listing with code (print /a) puts every instruction of every function
// under a line, from the function's first instruction to its last.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "stdregex.h"
#include "vekc.h"

namespace fs = std::filesystem;

namespace {

int linecount(const fs::path& file) {
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

class LineRecords : public vekc::DebugTest, public ::testing::WithParamInterface<vekc::CorpusCase> {
protected:
    std::string file, object;
    int count = 0;

    void SetUp() override {
        vekc::DebugTest::SetUp();
        const vekc::CorpusCase& c = GetParam();
        file = c.program + ".c";
        fs::copy_file(fs::path(CORPUS_DIR) / file, dir / file);
        count = linecount(dir / file);
        std::vector<std::string> args = {"+debug", "-o", path("prog.o"), path(file)};
        if (c.optimized) args.insert(args.begin(), "-O");
        ASSERT_EQ(qvbuild(args), 0) << errors;
        object = path("prog.o");
    }
};

// gdb's lines with code: "Line 12 of "f.c" starts at address ..." (a line
// without code "is at address ... but contains no code").
std::set<int> gdblines(const std::string& dir, const std::string& file, int count) {
    std::string cmd = "cd '" + dir + "' && cc -O0 -g -w -o host " + file + " && gdb -batch -nx";
    for (int k = 1; k <= count; ++k) cmd += " -ex 'info line " + file + ":" + std::to_string(k) + "'";
    cmd += " host 2>&1";
    std::set<int> out;
    static const std::regex code(R"(^Line (\d+) of ".*" starts at address)");
    for (const std::string& line : vekc::lines(vekc::output(cmd))) {
        std::smatch m;
        if (std::regex_search(line, m, code)) out.insert(std::stoi(m[1].str()));
    }
    return out;
}

// A breakpoint on every line of the file: those that vek takes, "(1)
// f.c:12 ...", are the lines where gdb has code.
TEST_P(LineRecords, TheLinesWithCodeAreGdbs) {
    if (std::system("gdb --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "gdb is not installed";
    if (std::system("cc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no host C compiler";
    const std::set<int> want = gdblines(dir.string(), file, count);
    ASSERT_FALSE(want.empty());
    std::string cmds;
    for (int k = 1; k <= count; ++k) cmds += "break " + file + ":" + std::to_string(k) + "\n";
    const vekc::Result r = vek(object, cmds + "quit\n");
    std::set<int> taken;
    const std::regex set(R"(^\(\d+\)\s+)" + file + R"(:(\d+)\s)");
    for (const std::string& line : vekc::lines(r.out)) {
        std::smatch m;
        if (std::regex_search(line, m, set)) taken.insert(std::stoi(m[1].str()));
    }
    for (int k : want)
        if (!taken.count(k)) ADD_FAILURE() << file << ":" << k << " has code for gdb, vek refuses a breakpoint there";
    for (int k : taken)
        if (!want.count(k)) ADD_FAILURE() << file << ":" << k << " has no code for gdb, vek takes a breakpoint there";
}

// The instructions that print /a lists under the lines of one function:
// address and length from "0x00000a12 0145   mr r5,r4".
struct Listed {
    uint32_t address = 0, size = 0;
    std::string text;
};

TEST_P(LineRecords, EveryInstructionLiesUnderALine) {
    std::set<std::string> functions;
    {
        std::ifstream in(dir / file);
        static const std::regex head(R"(^(?:static\s+)?(?:(?:unsigned|signed|char|short|int|void|struct\s+\w+)\s+)+\**(\w+)\()");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, head)) functions.insert(m[1].str());
        }
    }
    ASSERT_FALSE(functions.empty());
    for (const std::string& f : functions) {
        SCOPED_TRACE(f);
        const vekc::Result r = vek(object, "print /a " + f + "()\nquit\n");
        ASSERT_EQ(r.err, "");
        static const std::regex insn(R"(^\s+0x([0-9a-f]{8}) ([0-9a-f]+)\s+(\S.*)$)");
        // the function's label, the first the listing shows
        static const std::regex label(R"(^\s+0x([0-9a-f]{8})\s+\w+:$)");
        std::vector<Listed> listed;
        uint32_t start = 0;
        bool labelled = false;
        for (const std::string& line : vekc::lines(r.out)) {
            std::smatch m;
            if (!labelled && std::regex_match(line, m, label))
                start = std::stoul(m[1].str(), nullptr, 16), labelled = true;
            else if (std::regex_match(line, m, insn))
                listed.push_back({uint32_t(std::stoul(m[1].str(), nullptr, 16)), uint32_t(m[2].str().size() / 2), m[3].str()});
        }
        ASSERT_FALSE(listed.empty()) << r.out;
        std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.address < b.address; });
        EXPECT_EQ(listed.front().address, start) << r.out;
        for (size_t k = 1; k < listed.size(); ++k)
            EXPECT_EQ(listed[k].address, listed[k - 1].address + listed[k - 1].size)
                << "not listed: the code between " << listed[k - 1].text << " and " << listed[k].text << "\n"
                << r.out;
        // the code ends in a return, or in the jump back of a loop that
        // only a return inside it leaves
        const std::string& last = listed.back().text;
        EXPECT_TRUE(last.rfind("blr", 0) == 0 || last.rfind("b ", 0) == 0) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, LineRecords, ::testing::ValuesIn(vekc::corpuscases()),
                         [](const ::testing::TestParamInfo<vekc::CorpusCase>& i) { return vekc::casename(i.param); });

}  // namespace
