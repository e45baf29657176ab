// The vek program's command line: the usage and version texts, a start file
// that cannot be read, a program that does not load; what it prints and its
// status, with commands waiting on standard input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "scratch.h"

namespace {

struct StartCase {
    const char* name;
    const char* args;
    int status;
    const char* err;       // found in the error stream
    const char* noterr;    // never in it ("" for none)
    bool runs;             // the piped commands run
};

class Start : public ::testing::TestWithParam<StartCase> {};

TEST_P(Start, AnswersAsTheReadmeSays) {
    const StartCase& c = GetParam();
    qvtest::Scratch dir("vekstart");
    dir.write("in.txt", "mess \"ran\\n\"\n");
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=\"$PWD\" " +
                            std::string(VEK_PATH) + " " + c.args + " <in.txt >out.txt 2>err.txt";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    if (*c.noterr) {
        EXPECT_EQ(err.find(c.noterr), std::string::npos) << err;
    }
    EXPECT_EQ(dir.read("out.txt").find("ran") != std::string::npos, c.runs) << dir.read("out.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Vek, Start,
    ::testing::Values(
        StartCase{"help", "-help", 1, "\nusage: vek [options] [program]\n    -b   no banner\n", "can't open", false},
        StartCase{"dashdashhelp", "--help", 1, "\nusage: vek [options] [program]\n", "can't open", false},
        StartCase{"version", "-vers", 1, "Vek for PPC SIMULATION V5.6.33 - 26 JUN 2012", "can't open", false},
        StartCase{"missingstartfile", "-c -i nosuch.in prog.o", 1, "vek: can't open nosuch.in\n", "redirect", false},
        StartCase{"missingprogram", "-c missing.o", 1, "can't open: missing.o", "DBCOM", true},
        // a file of no other format loads as a raw image: announced where
        // errors go, but the load went right
        StartCase{"rawimage", "-c in.txt", 0, "Error: ***** absolute *****\n", "can't open", true},
        StartCase{"running", "-c", 0, "", "Error", true},
        // no extension takes "remote": said as what -r could not do
        StartCase{"noremote", "-c -r", 1, "-r: no extension offers a remote link", "unknown command", true},
        // an illegal option with the rest of the line, which is not done
        StartCase{"illegaloption", "-c -x prog.o", 1, "Error: Illegal Option: -x prog.o\n", "can't open", true},
        // a dash alone, and two letters in one word, are no options
        StartCase{"dashalone", "-c - prog.o", 1, "Error: Illegal Option: - prog.o\n", "can't open", true},
        StartCase{"twoletters", "-c -vb prog.o", 1, "Error: Illegal Option: -vb prog.o\n", "can't open", true},
        // an argument that follows its letter at once is taken
        StartCase{"attachedstartfile", "-c -inosuch.in prog.o", 1, "vek: can't open nosuch.in\n", "-inosuch",
                  false}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

// The source path starts as the settings file saved it; -p replaces it,
// "|dir" adds the folder after it and "dir|" in front.
struct PathCase {
    const char* name;
    const char* option;   // -p's argument, "" for none
    const char* path;     // what the path command prints
};

class StartPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(StartPath, IsTheSavedOneWithTheCommandLines) {
    const PathCase& c = GetParam();
    qvtest::Scratch dir("vekstartpath");
    dir.write("vek/VEKSPPC.INI", "[Options]\nPath=saved\n");
    dir.write("in.txt", "path\n");
    const std::string option = *c.option ? std::string(" -p \"") + c.option + "\"" : "";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=\"$PWD\" " +
                            std::string(VEK_PATH) + " -c" + option + " <in.txt >out.txt 2>err.txt";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << dir.read("err.txt");
    EXPECT_EQ(dir.read("out.txt"), std::string("\"") + c.path + "\"\n");
}

INSTANTIATE_TEST_SUITE_P(Vek, StartPath,
                         ::testing::Values(PathCase{"saved", "", "saved"}, PathCase{"replaced", "more", "more"},
                                           PathCase{"after", "|more", "saved|more"},
                                           PathCase{"before", "more|", "more|saved"}),
                         [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

}  // namespace
