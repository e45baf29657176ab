// The vek program with its windows (offscreen) and without a display.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/scratch.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs vek in dir with the given environment prefix and arguments.
Outcome runvek(const qvtest::Scratch& dir, const std::string& env, const std::string& args, const std::string& input) {
    dir.write("stdin.txt", input);
    std::string cmd = "env " + env + " XDG_CONFIG_HOME=" + dir.dir().string() + " XDG_RUNTIME_DIR=" + dir.dir().string() + " " + VEK_PATH + " " + args +
                      " <stdin.txt >stdout.txt 2>stderr.txt";
    int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

std::string assemble(const qvtest::Scratch& dir) {
    std::string obj = (dir.dir() / "loop.o").string();
    std::string cmd = std::string(CAPPC_PATH) + " -a -o " + obj + " " + LOOP_SOURCE + " >/dev/null";
    return std::system(cmd.c_str()) == 0 ? obj : std::string();
}

// (options of env: the unsettings before the settings)
const std::string kOffscreen = "QT_QPA_PLATFORM=offscreen VEK_SCREENSHOT=shot.png";
const std::string kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

TEST(VekProgram, OpensItsWindowWithAProgramAndRunsTheStartFile) {
    qvtest::Scratch dir("vekprogram");
    std::string program = assemble(dir);
    ASSERT_FALSE(program.empty());
    dir.write("t.in", "break main.c:15\ngo\nregs\n");
    Outcome r = runvek(dir, kOffscreen, "-b -i t.in " + program, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("shot.png").substr(1, 3), "PNG");
}

int bluepixels(const std::string& file) {
    QImage image(QString::fromStdString(file));
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
        }
    return blue;
}

TEST(VekProgram, TheBannerShowsDuringStartUpUnlessMinusB) {
    qvtest::Scratch dir("vekprogram");
    Outcome r = runvek(dir, kOffscreen + " VEK_BANNERSHOT=banner.png", "", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(bluepixels((dir.dir() / "banner.png").string()), 50);
    std::filesystem::remove(dir.dir() / "banner.png");
    r = runvek(dir, kOffscreen + " VEK_BANNERSHOT=banner.png", "-b", "");
    EXPECT_FALSE(dir.exists("banner.png"));
}

TEST(VekProgram, AQuitInTheStartFileEndsTheWindowedRun) {
    qvtest::Scratch dir("vekprogram");
    dir.write("q.in", "quit\n");
    Outcome r = runvek(dir, "QT_QPA_PLATFORM=offscreen", "-b -i q.in", "");
    EXPECT_EQ(r.status, 0) << r.err;
}

// A quit in an event's body during a run ends vek as a typed one does: the
// run stops, no later command runs; with windows the end command file runs
// and the layout is kept in the settings file (in batch mode the settings
// file names no command file that runs).
TEST(VekProgram, AQuitFromAnEventBodyEndsVekAsATypedQuitDoes) {
    qvtest::Scratch dir("vekprogram");
    std::string program = assemble(dir);
    ASSERT_FALSE(program.empty());
    dir.write("end.in", "fopen /c:1 ended.txt\nfwrite /c:1 \"ended\\n\"\nfclose 1\n");
    dir.write("q.in", "break main.c:15 {mess \"body\\n\"; quit}\ngo\nmess \"after\\n\"\n");
    for (const std::string& env : {std::string("QT_QPA_PLATFORM=offscreen"), kNoDisplay}) {
        SCOPED_TRACE(env);
        dir.write("vek/VEKSPPC.INI", "[OPTIONS]\nENDFILE=end.in\n");
        std::filesystem::remove(dir.dir() / "ended.txt");
        Outcome r = runvek(dir, env, "-b -i q.in " + program, "mess \"typed\\n\"\n");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        if (env == kNoDisplay) {
            EXPECT_FALSE(dir.exists("ended.txt"));
            EXPECT_NE(r.out.find("body\n"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("after"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("typed"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(dir.read("ended.txt"), "ended\n");
            EXPECT_NE(dir.read("vek/VEKSPPC.INI").find("[LayOut]"), std::string::npos) << dir.read("vek/VEKSPPC.INI");
        }
    }
}

// A box that would wait for a person in a test run (VEK_TEST_NOWAIT, which
// the test programs set): its text on standard error at once, the run goes
// on, and vek ends with status 3. Here the box of a settings file that
// cannot be written (a folder in its place).
TEST(VekProgram, ABoxInATestRunIsAnsweredAtOnceWithItsTextAndFailsTheRun) {
    qvtest::Scratch dir("vekprogram");
    std::filesystem::create_directories(dir.dir() / "vek" / "VEKSPPC.INI");
    dir.write("q.in", "quit\n");
    Outcome r = runvek(dir, "QT_QPA_PLATFORM=offscreen VEK_TEST_NOWAIT=1", "-b -i q.in", "");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("vek: a box waits for a person in a test: Error: Cannot write the settings file"),
              std::string::npos)
        << r.err;
}

TEST(VekProgram, WithoutADisplayOrWithMinusCItRunsInBatchMode) {
    qvtest::Scratch dir("vekprogram");
    std::string program = assemble(dir);
    ASSERT_FALSE(program.empty());
    for (const std::string& env : {kNoDisplay, kOffscreen}) {
        Outcome r = runvek(dir, env, (env == kOffscreen ? "-c " : "") + program, "regs\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("r0:"), std::string::npos) << r.out;
        EXPECT_FALSE(dir.exists("shot.png"));
    }
}

}  // namespace
