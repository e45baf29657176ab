// The instructions of counted loops as the driver writes them (qvppc -s,
// all passes): an address indexed by the loop variable, by the variable
// plus an invariant or with a constant offset is one induction register
// stepped by the element size, two elements through one pointer share it,
// and a variable count is tested once before the loop. Registers are
// written as placeholders (rA, rB, ...) that each case binds on its first
// use. What the loops compute is checked against the host compiler in
// cprog_test (strength_reduced_loops).
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "rig.h"

namespace {

struct LoopCode {
    const char* name;
    const char* source;
    const char* function;
    std::vector<std::string> body;  // from the loop's label to its bdnz
};

const LoopCode kLoops[] = {
    {"ShortStoreAtAnOffset", "void f(short *p, int n) { int i; for (i = 0; i < n; i++) p[i+1] = 0; }", "f",
     {"sth rZ,0(rA)", "addi rA,2", "bdnz"}},
    {"TwoElementsThroughOnePointer", "void f(int *p, int n) { int i; for (i = 0; i < n; i++) p[i] = p[i+1]; }", "f",
     {"lwz rV,4(rA)", "stw rV,0(rA)", "addi rA,4", "bdnz"}},
    {"VariablePlusInvariant",
     "int a[100];\nint f(int n, int k) { int i, s = 0; for (i = 0; i < n; i++) s += a[i + k]; return s; }", "f",
     {"lwz rV,0(rA)", "add rS,rV", "addi rA,4", "bdnz"}},
    {"InvariantPlusVariableOfBytes",
     "unsigned char b[64];\nint f(int n, int k) { int i, s = 0; for (i = 0; i < n; i++) s += b[k + i]; return s; }",
     "f", {"lbz rV,0(rA)", "add rS,rV", "addi rA,1", "bdnz"}},
};

std::vector<std::string> asmlines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        size_t start = line.find_first_not_of('\t');
        if (start == std::string::npos) continue;
        std::string l = line.substr(start);
        size_t tab = l.find('\t');
        if (tab != std::string::npos) l[tab] = ' ';
        out.push_back(l);
    }
    return out;
}

// Whether line matches want, binding the placeholders r<capital>.
bool matches(const std::string& line, const std::string& want, std::map<char, std::string>& bound) {
    size_t i = 0, j = 0;
    while (i < want.size()) {
        if (want[i] == 'r' && i + 1 < want.size() && std::isupper(static_cast<unsigned char>(want[i + 1]))) {
            if (j >= line.size() || line[j] != 'r') return false;
            size_t k = j + 1;
            while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) ++k;
            std::string reg = line.substr(j, k - j);
            if (reg.size() < 2) return false;
            auto [at, fresh] = bound.emplace(want[i + 1], reg);
            if (!fresh && at->second != reg) return false;
            i += 2;
            j = k;
            continue;
        }
        if (j >= line.size() || line[j] != want[i]) return false;
        ++i;
        ++j;
    }
    // a branch is named without its label
    return j == line.size() || (want == "bdnz" && line[j] == ' ');
}

class LoopCodes : public rt::RuntimeTest, public ::testing::WithParamInterface<LoopCode> {
protected:
    // The lines of the function, from its label to its last blr.
    std::vector<std::string> function(const std::string& source, const std::string& name) {
        write("loop.c", source);
        std::string cmd = std::string(BIN_DIR) + "/qvppc -s " + path("loop.c") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return {};
        std::ifstream made(path("loop.s"));
        std::string text((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
        std::vector<std::string> all = asmlines(text), out;
        bool in = false;
        for (const std::string& l : all) {
            if (l == "_" + name + ":") in = true;
            else if (in && (l == "even" || l.starts_with("xdef") || l.find("section") != std::string::npos)) break;
            if (in) out.push_back(l);
        }
        return out;
    }
};

TEST_P(LoopCodes, OneInductionRegisterAndOneEntryTest) {
    const LoopCode& c = GetParam();
    std::vector<std::string> f = function(c.source, c.function);
    ASSERT_FALSE(f.empty()) << "qvppc -s failed";
    std::string all;
    for (const std::string& l : f) all += l + "\n";
    // the loop: from the label that the bdnz names
    size_t end = 0;
    while (end < f.size() && !f[end].starts_with("bdnz ")) ++end;
    ASSERT_LT(end, f.size()) << all;
    std::string label = f[end].substr(5) + ":";
    size_t top = 0;
    while (top < end && f[top] != label) ++top;
    ASSERT_LT(top, end) << all;
    std::vector<std::string> body(f.begin() + static_cast<long>(top) + 1, f.begin() + static_cast<long>(end) + 1);
    std::map<char, std::string> bound;
    bool same = body.size() == c.body.size();
    for (size_t k = 0; same && k < body.size(); ++k) same = matches(body[k], c.body[k], bound);
    EXPECT_TRUE(same) << all;
    // the entry: one test of the count and one branch past the loop before mtctr
    int branches = 0, selects = 0;
    for (size_t k = 0; k < top; ++k) {
        if (f[k].starts_with("isel")) ++selects;
        if (f[k].starts_with("ble ") || f[k].starts_with("beq ")) ++branches;
    }
    EXPECT_EQ(selects, 0) << all;
    EXPECT_EQ(branches, 1) << all;
}

INSTANTIATE_TEST_SUITE_P(Table, LoopCodes, ::testing::ValuesIn(kLoops),
                         [](const ::testing::TestParamInfo<LoopCode>& i) { return std::string(i.param.name); });

}  // namespace
