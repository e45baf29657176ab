// Programs built as a user builds them, in the builds a corpus program
// does not meet: the call-argument and chained-assignment programs of the
// corpus with debug information, without and with the optimizer; sources
// whose names need quotes in the assembly text, stopped at in the
// debugger; and a function that names more objects than its address table
// holds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rig.h"

namespace fs = std::filesystem;

namespace {

class Builds : public rt::RuntimeTest {
protected:
    // vekrun -p on the object: what it printed.
    std::string values(const std::vector<std::string>& names) {
        std::vector<std::string> args;
        for (const std::string& n : names) args.insert(args.end(), {"-p", n});
        args.push_back(path("prog.o"));
        host.out.clear();
        EXPECT_EQ(vekrun(args), 0) << errors;
        return host.out;
    }
};

TEST_F(Builds, CallArgumentsWithDebugInformation) {
    fs::copy_file(fs::path(E2E_DIR) / "progs" / "e2e.h", dir / "e2e.h");
    // (chained: values kept while a call computes the place they go to)
    for (const std::string name : {"callargs", "chained"}) {
        fs::copy_file(fs::path(E2E_DIR) / "progs" / (name + ".c"), dir / (name + ".c"));
        for (std::vector<std::string> options : {std::vector<std::string>{"+debug"}, {"+debug", "-O"}}) {
            SCOPED_TRACE(name + " " + options.back());
            options.insert(options.end(), {"-o", path("prog.o"), path(name + ".c")});
            ASSERT_EQ(qvbuild(options), 0) << errors;
            EXPECT_NE(values({"result"}).find("result = 0\n"), std::string::npos)
                << "a nonzero result is the line of the first failed check\n"
                << host.out;
        }
    }
}

// The assembler's strings run between two quotes of one kind with no
// escape: a name with a double quote is written between single quotes, a
// semicolon stays inside its quotes, and the debugger names the file as
// it is. A name that no quote can hold is refused by name.
TEST_F(Builds, SourceNamesThatNeedQuotes) {
    const std::string program = "int total;\n"
                                "static int f(int x)\n"
                                "{\n"
                                "    return x + 1;\n"
                                "}\n"
                                "int main(void)\n"
                                "{\n"
                                "    total = f(2);\n"
                                "    return 0;\n"
                                "}\n";
    for (const std::string name : {"q\"uote.c", "semi;colon.c", "it's.c"}) {
        SCOPED_TRACE(name);
        write(name, program);
        for (const char* build : {"", "+debug"}) {
            std::vector<std::string> args = {"-p-xp", "-o", path("prog.o"), path(name)};
            if (*build) args.insert(args.begin(), build);
            ASSERT_EQ(qvbuild(args), 0) << errors;
            EXPECT_NE(values({"total"}).find("total = 3\n"), std::string::npos) << host.out;
        }
        write("cmds", "break f()\ngo\nstack\nquit\n");
        std::string cmd = std::string(BIN_DIR) + "/vek -c " + path("prog.o") + " <" + path("cmds") + " >" +
                          path("out") + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(path("out"));
        std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(out.find("***** breakpoint " + name + " f():3:5\nf(x=2)\nmain()\n"), std::string::npos) << out;
    }
    write("both\"'.c", program);
    EXPECT_EQ(qvbuild({"+debug", "-o", path("prog.o"), path("both\"'.c")}), 1);
    EXPECT_NE(errors.find("a source file name that assembly text cannot hold: "), std::string::npos) << errors;
}

// The table is read with 16-bit displacements from r2: the objects past
// its 8,192 entries are addressed directly.
// Every name a user can give a source works through the whole chain: one
// program of a unit per name, built with debug information; the debugger
// stops in each unit's static function, names the file as it is, shows
// the stack and reads the unit's float. A name too long for the debug
// records is refused before any work, by name of the fault.
TEST_F(Builds, EveryFileNameWorksOrIsRefused) {
    const std::vector<std::string> names = {
        "a b.c", "a~b.c", "a:b.c", "a`b.c", "q\"uote.c", "it's.c", "semi;colon.c", "a$b.c", "a#b.c", "a@b.c",
        "a%b.c", "\xC3\xA9t\xC3\xA9.c", "-lead.c", "a.b.c.c", "L5.c", "x~L7.c", "a{b}<c>.c", "a/b.c",
        "a\\c.c",
        // as long as the debug records take beside this test's folder
        std::string(std::clamp<size_t>(230 - std::min<size_t>(230, dir.string().size()), 8, 180), 'n') + ".c"};
    fs::create_directory(dir / "a");
    std::string mainunit, cmds, want;
    std::vector<std::string> args = {"+debug", "-p-xp", "-o", path("prog.o")};
    for (size_t i = 0; i < names.size(); ++i) {
        std::string k = std::to_string(i);
        std::string file = names[i];
        std::replace(file.begin(), file.end(), '\\', '/');
        write(file, "float total" + k + ";\n"
                        "static int f" + k + "(int x)\n"
                        "{\n"
                        "    return x + " + k + ";\n"
                        "}\n"
                        "void g" + k + "(void) { total" + k + " = f" + k + "(2) + 0.5f; }\n");
        mainunit += "void g" + k + "(void);\n";
        // a stop at a breakpoint stays there for the next go: each goes
        // once it has been met
        cmds += "break f" + k + "()\ngo\nstack\ndelete f" + k + "()\n";
        // '/' and '\\' separate: the debug records name the file without its folder
        std::string shown = file.substr(file.find('/') + 1);
        want += "***** breakpoint " + shown + " f" + k + "():3:5\nf" + k + "(x=2)\ng" + k + "()\nmain()\n";
        args.push_back(path(names[i]));
    }
    cmds += "go\n";
    for (size_t i = 0; i < names.size(); ++i) cmds += "x total" + std::to_string(i) + "\n";
    cmds += "quit\n";
    mainunit += "int main(void)\n{\n";
    for (size_t i = 0; i < names.size(); ++i) mainunit += "    g" + std::to_string(i) + "();\n";
    write("main.c", mainunit + "    return 0;\n}\n");
    args.push_back(path("main.c"));
    ASSERT_EQ(qvbuild(args), 0) << errors;
    write("cmds", cmds);
    std::string cmd = std::string(BIN_DIR) + "/vek -c " + path("prog.o") + " <" + path("cmds") + " >" + path("out") + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(path("out"));
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string stops;
    for (size_t at = out.find("***** breakpoint "); at != std::string::npos; at = out.find("***** breakpoint ", at + 1))
        stops += out.substr(at, out.find("main()\n", at) + 7 - at);
    EXPECT_EQ(stops, want) << out;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string k = std::to_string(i);
        EXPECT_NE(out.find("total" + k + " = " + std::to_string(i + 2) + ".5"), std::string::npos) << names[i] << "\n" << out;
    }
    // too long for the debug records: refused at once
    const std::string toolong = std::string(220, 'z') + ".c";
    write(toolong, "int main(void) { return 0; }\n");
    EXPECT_EQ(qvbuild({"+debug", "-p-xp", "-o", path("long.o"), path(toolong)}), 1);
    EXPECT_NE(errors.find("name too long for debug information"), std::string::npos) << errors;
}

TEST_F(Builds, MoreObjectsThanTheAddressTableHolds) {
    const int n = 8300;
    std::string text;
    for (int i = 0; i < n; ++i) text += "int g" + std::to_string(i) + ";\n";
    text += "int main(void)\n{\n";
    for (int i = 0; i < n; ++i) text += "    g" + std::to_string(i) + " = " + std::to_string(i * 7 % 1000 + 1) + ";\n";
    text += "    return 0;\n}\n";
    write("many.c", text);
    ASSERT_EQ(qvbuild({"-o", path("prog.o"), path("many.c")}), 0) << errors.substr(0, 2000);
    EXPECT_NE(values({"g0", "g8191", "g8192", "g8299"}).find("g0 = 1\ng8191 = 338\ng8192 = 345\ng8299 = 94\n"),
              std::string::npos)
        << host.out;
}

}  // namespace
