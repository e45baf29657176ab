// The windowed debugger started as a user starts it: vekmain with a command
// line, a settings file in the user's configuration folder, and then the
// menus, the dialogs and the lines typed in the Command window, each seen
// where the user looks (the Source window, the Command window, the caption,
// the settings file, an error box).
//
// The program is built from prog.c in build/, and its source is then moved
// to src/: the debugger finds it only along the source path.
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <cstdlib>
#include <functional>

#include "tests/vekpicture/mainsource.h"
#include "tests/vekshell/shelltest.h"
#include "vek/command/control/control.h"
#include "vek/command/ext/vekext.h"
#include "vek/shell/shellmain.h"
#include "vek/start/start.h"
#include "vek/views/qt/sourcepane.h"
#include "vek/views/windows.h"

namespace {

constexpr const char* kProgram = R"(struct point {
    int x;
    int y;
};
struct rec {
    char *name;
    struct point p;
    int n;
};
int table[4] = {10, 20, 30, 40};
struct rec r1 = {"one", {1, 2}, 3};
int count;

int step(int i)
{
    count = count + table[i];
    return count;
}

int main(void)
{
    int i;
    for (i = 0; i < 4; i++)
        step(i);
    return count;
}
)";
constexpr int kStopLine = 16;

// What the test does once the main window is up, as the user would.
std::function<void(vek::ScreenRun&, vek::StartState&)>& steps() {
    static std::function<void(vek::ScreenRun&, vek::StartState&)> f;
    return f;
}

// The front end vekmain calls: the windows as the program opens them,
// then the steps in place of the user.
int screen(vek::StartState& st) {
    vek::ScreenRun run(st);
    if (!run.opened()) return 1;
    QApplication::processEvents();
    if (steps()) steps()(run, st);
    return vek::exitstatus(st);
}

using vekpicturetest::mainsource;

// A line typed in the Command window (opened when it is not), and Enter.
void type(vek::shell::MainWindow& frame, const QString& line) {
    if (!frame.cmdedit()) frame.dispatch(300);
    QTest::keyClicks(frame.cmdedit(), line);
    QTest::keyClick(frame.cmdedit(), Qt::Key_Return);
}

std::string cmdtext(vek::shell::MainWindow& frame) {
    return frame.cmdedit() ? frame.cmdedit()->toPlainText().toStdString() : std::string();
}

std::vector<std::string> titles(vek::shell::MainWindow& frame) {
    std::vector<std::string> t;
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList())
        if (!sub->isHidden()) t.push_back(sub->windowTitle().toStdString());
    return t;
}

class Startup : public vekshelltest::ShellTest {
protected:
    std::string program, srcdir, startfile;

    void SetUp() override {
        vekshelltest::ShellTest::SetUp();
        vek::shell::attachviews = vek::views::attachviews;
        scratch.write("build/prog.c", kProgram);
        const std::string dir = scratch.dir().string();
        const std::string cmd = std::string(QVBUILD_PATH) + " +debug -o " + dir + "/build/prog.o " + dir +
                                "/build/prog.c >" + dir + "/build.txt 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << scratch.read("build.txt");
        program = dir + "/build/prog.o";
        srcdir = dir + "/src";
        std::filesystem::create_directories(srcdir);
        std::filesystem::rename(dir + "/build/prog.c", srcdir + "/prog.c");
        startfile = dir + "/start.in";
        scratch.write("start.in", "break prog.c:" + std::to_string(kStopLine) + "\ngo\n");
    }
    void TearDown() override {
        steps() = nullptr;
        vek::shell::attachviews = nullptr;
        vekshelltest::ShellTest::TearDown();
    }
    // "vek args", the steps done once the main window is up; the exit status.
    int vek(std::vector<std::string> args, std::function<void(vek::ScreenRun&, vek::StartState&)> then) {
        args.insert(args.begin(), "vek");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        steps() = std::move(then);
        const int status = vek::vekmain(int(args.size()), argv.data(), screen, nullptr);
        steps() = nullptr;
        return status;
    }
    // Setup, Path: the directories the dialog lists; with add, that one is
    // appended and the dialog ends with OK, else with Cancel.
    QStringList pathdialog(vek::shell::MainWindow& frame, const std::string& add = {}) {
        QStringList listed;
        vek::shell::responder().dialog = [&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>("list");
            for (int i = 0; list && i < list->count(); ++i) listed << list->item(i)->text();
            if (add.empty()) return d->findChild<QPushButton*>("cancel")->click();
            d->findChild<QLineEdit*>("dir")->setText(QString::fromStdString(add));
            d->findChild<QPushButton*>("append")->click();
            d->findChild<QPushButton*>("ok")->click();
        };
        frame.action(440)->trigger();
        vek::shell::responder().dialog = nullptr;
        return listed;
    }
    // The Source window shows the stop line of the start file.
    static std::string sourceshown(vek::shell::MainWindow& frame) {
        vek::views::SourcePane* source = mainsource(frame);
        if (!source) return "no Source window";
        if (!source->hastext() || source->buffer().text().empty()) return "no text";
        if (source->currentline() != kStopLine)
            return "current line " + std::to_string(source->currentline()) + " of " + source->file() + " (" +
                   std::to_string(source->buffer().lines()) + " lines)";
        return "";
    }
};

// Setup, Path, then Save Configuration: the source shows at once, the
// settings file keeps the folder, and the next start finds the source,
// lists the folder in Setup, Path and writes it back.
TEST_F(Startup, ASavedSourcePathIsReadAtTheNextStart) {
    vek({"-b", "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState&) {
        auto& frame = run.frame();
        EXPECT_EQ(sourceshown(frame), "no text");
        EXPECT_EQ(pathdialog(frame, srcdir), QStringList{});
        EXPECT_EQ(sourceshown(frame), "");
        frame.action(111)->trigger();
    });
    EXPECT_NE(ini().find("\nPath=" + srcdir + "\n"), std::string::npos) << ini();
    vek({"-b", "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState&) {
        auto& frame = run.frame();
        EXPECT_EQ(sourceshown(frame), "");
        EXPECT_EQ(pathdialog(frame), QStringList{QString::fromStdString(srcdir)});
        frame.action(111)->trigger();
    });
    EXPECT_NE(ini().find("\nPath=" + srcdir + "\n"), std::string::npos) << ini();
}

// -p replaces the saved path, "|dir" appends to it and "dir|" puts the
// folder in front; the path it makes is the one the Source window uses,
// the path command prints and the exports give.
TEST_F(Startup, TheCommandLinePathIsTheSourceWindowsPath) {
    struct Case {
        std::string saved, option, path;
    };
    const std::string other = scratch.dir().string() + "/build";
    const Case cases[] = {
        {"", srcdir, srcdir},
        {other, srcdir, srcdir},
        {other, "|" + srcdir, other + "|" + srcdir},
        {other, srcdir + "|", srcdir + "|" + other},
    };
    for (const Case& c : cases) {
        writeini("[Options]\nPath=" + c.saved + "\n");
        vek({"-b", "-p", c.option, "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState&) {
            auto& frame = run.frame();
            EXPECT_EQ(sourceshown(frame), "") << c.option;
            type(frame, "path");
            EXPECT_NE(cmdtext(frame).find("\"" + c.path + "\"\n"), std::string::npos) << cmdtext(frame);
            char* path = GetVekPath();
            EXPECT_STREQ(path, c.path.c_str());
            std::free(path);
        });
    }
}

// The path command typed in the Command window, and the extensions'
// exports, change the path the Source window searches: it finds its file
// at once.
TEST_F(Startup, APathChangedByCommandOrExportReachesTheSourceWindow) {
    vek({"-b", "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState&) {
        auto& frame = run.frame();
        EXPECT_EQ(sourceshown(frame), "no text");
        type(frame, QString::fromStdString("path \"" + srcdir + "\""));
        EXPECT_EQ(sourceshown(frame), "");
        EXPECT_EQ(pathdialog(frame), QStringList{QString::fromStdString(srcdir)});
        type(frame, "path \"\"");
        EXPECT_EQ(sourceshown(frame), "no text");
        AppendToPath(srcdir.c_str());
        EXPECT_EQ(sourceshown(frame), "");
        SetVekPath("");
        EXPECT_EQ(sourceshown(frame), "no text");
        PrependToPath(srcdir.c_str());
        EXPECT_EQ(sourceshown(frame), "");
    });
}

// Setup, Default Int Format, Hexadecimal: integers print in hexadecimal, and
// so they do after a restart that reads the choice from the settings file.
TEST_F(Startup, TheDefaultIntFormatIsHowIntegersPrint) {
    vek({"-b", "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState&) {
        auto& frame = run.frame();
        type(frame, "x table[2]");
        EXPECT_NE(cmdtext(frame).find("table[2] = 30\n"), std::string::npos) << cmdtext(frame);
        frame.action(462)->trigger();
        EXPECT_TRUE(frame.action(462)->isChecked());
        type(frame, "x table[2]");
        EXPECT_NE(cmdtext(frame).find("table[2] = 0x1e\n"), std::string::npos) << cmdtext(frame);
    });
    EXPECT_NE(ini().find("DefIntFormat=Hexadecimal"), std::string::npos) << ini();
    vek({"-b", "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState&) {
        auto& frame = run.frame();
        EXPECT_TRUE(frame.action(462)->isChecked());
        type(frame, "x table[2]");
        EXPECT_NE(cmdtext(frame).find("table[2] = 0x1e\n"), std::string::npos) << cmdtext(frame);
        frame.action(460)->trigger();
        type(frame, "x table[3]");
        EXPECT_NE(cmdtext(frame).find("table[3] = 40\n"), std::string::npos) << cmdtext(frame);
    });
}

// A structure typed in the Command window prints there, inline, as vek
// prints it without a screen; the same command sent by a window opens its
// aggregate window.
TEST_F(Startup, AStructureTypedInTheCommandWindowPrintsInline) {
    vek({"-b", "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState& st) {
        auto& frame = run.frame();
        frame.dispatch(300);
        const size_t windows = titles(frame).size();
        type(frame, "x r1");
        EXPECT_NE(cmdtext(frame).find("{name=0x"), std::string::npos) << cmdtext(frame);
        EXPECT_NE(cmdtext(frame).find(", p={x=1, y=2}, n=3}\n"), std::string::npos) << cmdtext(frame);
        EXPECT_EQ(titles(frame).size(), windows);
        EXPECT_EQ(st.debugger->aggregatewins, 0);
        frame.commands()->docmd("x r1");
        EXPECT_EQ(st.debugger->aggregatewins, 1);
    });
}

// A loop typed in the Command window lets the windows work: Escape ends it,
// and the next loop runs to its end.
TEST_F(Startup, EscapeEndsALoopTypedInTheCommandWindow) {
    vek({"-b", "-i", startfile, program}, [&](vek::ScreenRun& run, vek::StartState&) {
        auto& frame = run.frame();
        type(frame, "x /Q count = 0");
        // Escape waits in the queue when the loop begins
        QCoreApplication::postEvent(frame.cmdedit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        type(frame, "while (count < 200000) {x /Q count = count + 1;}");
        type(frame, "x count");
        const std::string text = cmdtext(frame);
        const size_t at = text.rfind("count = ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_LT(std::stoul(text.substr(at + 8)), 200000u) << text.substr(at);
        type(frame, "x /Q count = 0");
        type(frame, "while (count < 100) {x /Q count = count + 1;}");
        type(frame, "x count");
        EXPECT_NE(cmdtext(frame).find("count = 100\n"), std::string::npos) << cmdtext(frame);
    });
}

// A program loaded by a line typed in the Command window is named by its
// full path in the caption.
TEST_F(Startup, TheCaptionNamesAProgramLoadedByATypedLineByItsFullPath) {
    vek({"-b"}, [&](vek::ScreenRun& run, vek::StartState&) {
        auto& frame = run.frame();
        type(frame, "load build/prog.o");
        EXPECT_TRUE(frame.windowTitle().startsWith(QString::fromStdString("Vek (" + program + ")")))
            << frame.windowTitle().toStdString();
    });
}

// An illegal option: an error box with the option and the rest of the
// line, nothing of that rest done, the start-up goes on, status 1.
TEST_F(Startup, AnIllegalOptionIsReportedWithTheRestOfTheLine) {
    bool started = false;
    const int status = vek({"-b", "-x", program}, [&](vek::ScreenRun&, vek::StartState& st) {
        started = true;
        EXPECT_TRUE(st.debugger->s.prog.path.empty());
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Illegal Option: -x " + program + "\n");
}

// A start file that cannot be read: an error box naming it, and the
// start-up goes on with the program loaded (it ended with status 1 before
// any window opened); the status says the error.
TEST_F(Startup, AStartFileThatDoesNotOpenIsSaidAndTheStartGoesOn) {
    bool started = false;
    const std::string missing = scratch.dir().string() + "/nosuch.in";
    const int status = vek({"-b", "-i", missing, program}, [&](vek::ScreenRun&, vek::StartState& st) {
        started = true;
        EXPECT_EQ(st.debugger->s.prog.path, program);
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text.rfind(missing + ": cannot redirect", 0), 0u) << boxes[0].text;
}

}  // namespace
