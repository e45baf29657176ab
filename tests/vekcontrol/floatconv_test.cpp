// Floating values converted to every integer type: a cast in an expression,
// the write of an integer variable from a floating value and the integer
// display letters of a double give what the compiled program's own
// conversions give, for float and double and values on every edge (the
// ranges of each type, 2^31, 2^32, beyond, infinities, NaN). The program is
// built with and without -O; its stored results are the oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "vek/command/data/data.h"

namespace {

struct IntType {
    const char* name;   // C spelling
    const char* tag;    // in the generated names
};
const IntType kTypes[] = {{"signed char", "sc"}, {"unsigned char", "uc"}, {"char", "c"},
                          {"short", "s"},        {"unsigned short", "us"}, {"int", "i"},
                          {"unsigned", "u"},     {"long", "l"},            {"unsigned long", "ul"}};

// The edge values as C text; the last three are made at run time.
const char* const kValues[] = {"0.0",         "-0.0",         "0.5",          "-0.5",          "1.5",
                               "-1.5",        "127.9",        "128.5",        "-129.5",        "255.5",
                               "256.5",       "32767.5",      "32768.5",      "-32769.5",      "65535.9",
                               "65536.5",     "-50.5",        "2147483647.0", "2147483648.0",  "3e9",
                               "4294967295.0", "4294967296.0", "5e9",         "1e10",          "-2147483648.0",
                               "-2147483649.0", "-3e9",       "1e30",         "-1e30",         "inf",
                               "-inf",        "nan"};
constexpr int kCount = int(sizeof kValues / sizeof kValues[0]);

std::string source() {
    std::string s = "float f[" + std::to_string(kCount) + "];\ndouble d[" + std::to_string(kCount) + "];\n";
    s += "float fv; double dv;\n";
    for (const IntType& t : kTypes) {
        s += std::string(t.name) + " rf_" + t.tag + "[" + std::to_string(kCount) + "];\n";
        s += std::string(t.name) + " rd_" + t.tag + "[" + std::to_string(kCount) + "];\n";
        s += std::string(t.name) + " w_" + t.tag + ";\n";
    }
    s += "void done(void)\n{\n}\nint main(void)\n{\n    int k;\n    double big = 1e300;\n";
    for (int k = 0; k < kCount - 3; ++k)
        s += "    d[" + std::to_string(k) + "] = " + kValues[k] + ";\n";
    s += "    d[" + std::to_string(kCount - 3) + "] = big * big;\n";
    s += "    d[" + std::to_string(kCount - 2) + "] = -big * big;\n";
    s += "    d[" + std::to_string(kCount - 1) + "] = big * big - big * big;\n";
    s += "    for (k = 0; k < " + std::to_string(kCount) + "; k++) {\n        f[k] = d[k];\n";
    // through plain variables, as a cast of a variable compiles
    s += "        fv = f[k];\n        dv = d[k];\n";
    for (const IntType& t : kTypes) {
        s += std::string("        rf_") + t.tag + "[k] = (" + t.name + ")fv;\n";
        s += std::string("        rd_") + t.tag + "[k] = (" + t.name + ")dv;\n";
    }
    s += "    }\n    done();\n    return 0;\n}\n";
    return s;
}

// The conversion table built with the options, once per test process.
std::string build(const std::string& options) {
    const std::string dir = scratch::processdir().path().string();
    const std::string name = options.find("-O") != std::string::npos ? "conv_o" : "conv";
    const std::string path = dir + "/" + name + ".c";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(source().c_str(), f);
        std::fclose(f);
    }
    const std::string object = dir + "/" + name + ".o";
    const std::string cmd = std::string(QVBUILD_PATH) + " " + options + " -o " + object + " " + path + " >" + dir +
                            "/" + name + ".log 2>&1";
    return std::system(cmd.c_str()) == 0 ? object : std::string();
}

// The value of the one line x prints.
std::string shown(vektest::Vek& v, const std::string& command) {
    v.host.out.clear();
    v.run(command);
    std::string out = v.host.out + v.host.err;
    v.host.err.clear();
    const size_t at = out.rfind(" = ");
    if (at == std::string::npos) return "(" + out + ")";
    out = out.substr(at + 3);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class FloatToInteger : public ::testing::TestWithParam<const char*> {};

TEST_P(FloatToInteger, AsTheCompiledProgramConverts) {
    const std::string object = build(GetParam());
    ASSERT_FALSE(object.empty()) << GetParam();
    vek::adddatacommands();  // u
    vektest::Vek v(false);
    v.run("load " + object + "\nbreak done()\ngo");
    ASSERT_EQ(v.where().substr(0, 5), "done:") << v.host.out << v.host.err;
    int compared = 0;
    for (int k = 0; k < kCount; ++k) {
        const std::string i = std::to_string(k);
        for (const IntType& t : kTypes) {
            for (const char kind : {'f', 'd'}) {
                const std::string from = std::string(1, kind) + "[" + i + "]";
                const std::string result = std::string("r") + kind + "_" + t.tag + "[" + i + "]";
                const std::string want = shown(v, "x /x " + result);
                SCOPED_TRACE(std::string(t.name) + " from " + from + " = " + kValues[k]);
                EXPECT_EQ(shown(v, "x /x (" + std::string(t.name) + ")" + from), want);
                v.run("u w_" + std::string(t.tag) + " = " + from);
                EXPECT_EQ(shown(v, "x /x w_" + std::string(t.tag)), want);
                ++compared;
            }
        }
        // the integer letters of a double show the converted value
        EXPECT_EQ(shown(v, "x /u d[" + i + "]"), shown(v, "x /u rd_u[" + i + "]")) << kValues[k];
        EXPECT_EQ(shown(v, "x /d d[" + i + "]"), shown(v, "x /d rd_i[" + i + "]")) << kValues[k];
    }
    EXPECT_EQ(compared, kCount * int(std::size(kTypes)) * 2);
}

INSTANTIATE_TEST_SUITE_P(Builds, FloatToInteger, ::testing::Values("+debug", "+debug -O"));

}  // namespace
