// The picture a user sees: the windowed debugger started as the program
// starts it, on a small C program stopped at a breakpoint, with the
// Registers, Stack, Locals, Globals, Monitors, a memory and the Disassembly
// window open. In the arrangement the windows open in and after Cascade,
// Tile Horizontal and Tile Vertical every window has at least the client
// area it needs, lies inside the MDI area, and the Source window shows the
// line the program stopped at. A font and a colour change, the help window
// and a load after the run keep them so.
#include <QColorDialog>
#include <QFontDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdlib>
#include <fstream>

#include "tests/vekpicture/mainsource.h"
#include "tests/vekshell/shelltest.h"
#include "vek/command/data/data.h"
#include "vek/core/session/session.h"
#include "vek/shell/shellmain.h"
#include "vek/start/start.h"
#include "vek/views/machinedialogs.h"
#include "vek/views/machineviews.h"
#include "vek/views/qt/sourcepane.h"
#include "vek/views/windows.h"

namespace {

constexpr const char* kProgram = R"(int total;
static int count;

int square(int n)
{
    int r;
    r = n * n;
    return r;
}

int main(void)
{
    int i;
    for (i = 0; i < 5; i++) {
        total = total + square(i);
        count++;
    }
    return total;
}
)";
constexpr int kStopLine = 7;

// square reads and writes other, on the page of total, and never total.
constexpr const char* kWatchProgram = R"(int total;
int other;
int count;

int square(int n)
{
    int r;
    r = n * n;
    other = other + r;
    return r;
}

int main(void)
{
    int i;
    for (i = 0; i < 5; i++) {
        total = total + 1;
        count = count + 1;
        other = square(i);
    }
    return total;
}
)";

class Picture : public vekshelltest::ShellTest {
protected:
    vek::StartState st;

    void SetUp() override {
        vekshelltest::ShellTest::SetUp();
        vek::shell::attachviews = vek::views::attachviews;
    }
    void TearDown() override {
        vek::views::formanswer() = nullptr;
        vek::shell::attachviews = nullptr;
        vekshelltest::ShellTest::TearDown();
    }
    // prog.o built from prog.c, and a start file that stops in square.
    std::string build(const char* program = kProgram) {
        scratch.write("prog.c", program);
        scratch.write("start.in", "break prog.c:" + std::to_string(kStopLine) + "\ngo\nmonit total\n");
        const std::string dir = scratch.dir().string();
        const std::string cmd = std::string(QVBUILD_PATH) + " +debug -o " + dir + "/prog.o " + dir + "/prog.c >" +
                                dir + "/build.txt 2>&1";
        return std::system(cmd.c_str()) == 0 ? dir + "/prog.o" : std::string();
    }
    // The options of "vek -b -p dir -i start.in prog.o" (without -i when
    // the program starts with no start file).
    void prepare(const std::string& program, bool startfile = true) {
        const std::string dir = scratch.dir().string();
        st.options = startfile ? vek::parsecmdline({"-b", "-p", dir, "-i", dir + "/start.in", program})
                               : vek::parsecmdline({"-b", "-p", dir, program});
        st.session = vek::freshsession();
        st.debugger = std::make_unique<vek::Debugger>(*st.session);
        vek::adddatacommands();
    }
};

using vekpicturetest::mainsource;

// What is wrong with the picture: misplaced windows, and the Source window
// not showing the stop line.
std::string faults(vek::shell::MainWindow& frame) {
    std::string text = vekshelltest::misplaced(frame);
    vek::views::SourcePane* source = mainsource(frame);
    if (!source) return text + "no Source window\n";
    const vek::views::ListScroll& s = source->scroll();
    if (source->currentline() != kStopLine)
        text += "Source: current line " + std::to_string(source->currentline()) + "\n";
    else if (kStopLine <= s.firstline || kStopLine > s.firstline + s.visiblelines)
        text += "Source: line " + std::to_string(kStopLine) + " not in lines " + std::to_string(s.firstline + 1) +
                " to " + std::to_string(s.firstline + s.visiblelines) + "\n";
    return text;
}

// With VEK_SCREENSHOT set, the picture of each arrangement beside it
// (name-190.png and so on).
void picture(vek::shell::MainWindow& frame, const std::string& arrangement) {
    const char* shot = std::getenv("VEK_SCREENSHOT");
    if (!shot || !*shot) return;
    std::string path = shot;
    const size_t dot = path.rfind('.');
    path.insert(dot == std::string::npos ? path.size() : dot, "-" + arrangement);
    frame.grab().save(QString::fromStdString(path));
}

std::vector<QString> shown(vek::shell::MainWindow& frame) {
    std::vector<QString> titles;
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList())
        if (!sub->isHidden() && !sub->isMinimized()) titles.push_back(sub->windowTitle());
    std::sort(titles.begin(), titles.end());
    return titles;
}

TEST_F(Picture, EveryWindowIsUsableInEveryArrangement) {
    const std::string program = build();
    ASSERT_FALSE(program.empty()) << scratch.read("build.txt");
    prepare(program);
    vek::ScreenRun run(st);
    ASSERT_TRUE(run.opened());
    vek::shell::MainWindow& frame = run.frame();
    QApplication::processEvents();
    // the first start: the Source window over the whole area, at the stop,
    // in front of the Disassembly that showed the start-up code (under the
    // Monitors window that monit opened)
    EXPECT_EQ(faults(frame), "") << "at the stop";
    vek::views::SourcePane* source = mainsource(frame);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(vekshelltest::covering(frame, vek::views::hostof(source)), std::vector<std::string>{"Monitors"});
    picture(frame, "stopped");

    vek::views::formanswer() = [](vek::views::FormDialog& f) {
        f.setfield(0, "&total");
        f.ok();
    };
    for (int32_t id : {310, 330, 335, 336, 340, 320})
        if (!frame.action(id)->isChecked()) frame.dispatch(id);
    frame.dispatch(360);   // a memory window at total
    QApplication::processEvents();
    EXPECT_EQ(shown(frame), (std::vector<QString>{"Disassembly", "Globals", "Locals", "Monitors", "Registers",
                                                  "Source", "Stack", "data:&total"}));
    EXPECT_EQ(faults(frame), "") << "as opened";
    picture(frame, "opened");
    for (int32_t id : {190, 191, 192}) {
        frame.dispatch(id);
        QApplication::processEvents();
        EXPECT_EQ(faults(frame), "") << "after " << id;
        picture(frame, std::to_string(id));
    }

    // Setup, Fonts, All: a larger font in every window at once, each
    // still showing what it needs
    frame.dispatch(190);
    vek::views::SourcePane* main = mainsource(frame);
    const int width = main->charwidth();
    vek::shell::responder().dialog = [](QDialog* dialog) {
        auto* f = qobject_cast<QFontDialog*>(dialog);
        if (!f) return dialog->reject();
        QFont larger = f->currentFont();
        larger.setPointSizeF(larger.pointSizeF() + 1);
        f->setCurrentFont(larger);
        f->accept();
    };
    frame.dispatch(407);
    QApplication::processEvents();
    EXPECT_GT(main->charwidth(), width);
    EXPECT_EQ(vekshelltest::misplaced(frame), "") << "after a font change";
    picture(frame, "font");

    // Setup, Colors, Source: the current statement in green at once
    vek::shell::responder().dialog = [](QDialog* dialog) {
        auto* c = qobject_cast<QColorDialog*>(dialog);
        if (!c) return dialog->reject();
        c->setCurrentColor(QColor(0, 0x80, 0));
        c->accept();
    };
    frame.dispatch(411);
    QApplication::processEvents();
    EXPECT_EQ(frame.config.colours[vek::shell::Config::Source], 0x008000u);
    frame.mdi()->setActiveSubWindow(vek::views::hostof(main));
    QApplication::processEvents();
    const QImage drawn = main->grab().toImage();
    int green = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) green += drawn.pixelColor(x, y) == QColor(0, 0x80, 0);
    EXPECT_GT(green, 0) << "the current statement is not in the chosen colour";
    picture(frame, "colour");
    vek::shell::responder().dialog = nullptr;

    // Help, On Vek: the help window
    frame.dispatch(13001);
    QApplication::processEvents();
    auto* help = frame.findChild<QDialog*>("VEKUSE");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    if (const char* shot = std::getenv("VEK_SCREENSHOT"); shot && *shot) {
        std::string path = shot;
        const size_t dot = path.rfind('.');
        path.insert(dot == std::string::npos ? path.size() : dot, "-help");
        help->grab().save(QString::fromStdString(path));
    }
    help->close();

    // a load after the run: the windows stay usable, the cycles of the last
    // run start at 0
    frame.dispatch(102, QString::fromStdString(program));
    QApplication::processEvents();
    EXPECT_EQ(vekshelltest::misplaced(frame), "") << "after a load";
    EXPECT_EQ(shown(frame), (std::vector<QString>{"Disassembly", "Globals", "Locals", "Monitors", "Registers",
                                                  "Source", "Stack", "data:&total"}));
    vek::views::RegistersView* regs = nullptr;
    for (QAbstractScrollArea* area : frame.findChildren<QAbstractScrollArea*>())
        if (auto* r = dynamic_cast<vek::views::RegistersView*>(area)) regs = r;
    ASSERT_NE(regs, nullptr);
    EXPECT_NE(regs->model().last.find("Cycles: 0000000000 "), std::string::npos) << regs->model().last;
    // the entry has no source line: the instructions, not an empty Source window
    const std::vector<std::string> over = vekshelltest::covering(frame, vek::views::hostof(mainsource(frame)));
    EXPECT_NE(std::find(over.begin(), over.end(), "Disassembly"), over.end());
    picture(frame, "reloaded");
}

// A data breakpoint in the window program sees only the program's own
// accesses: the reads the windows make of the watched variable while the
// program runs (between the steps of finish they show the position) are no
// hit. The commands typed in the Command window stop where they stop in
// vek -c: the start-up's write, main's read and write, then finish runs
// out of square (which never reads total) back to main without a hit.
TEST_F(Picture, ADataBreakpointSeesOnlyTheProgramsAccesses) {
    const std::string program = build(kWatchProgram);
    ASSERT_FALSE(program.empty()) << scratch.read("build.txt");
    prepare(program, false);
    vek::ScreenRun run(st);
    ASSERT_TRUE(run.opened());
    vek::shell::MainWindow& frame = run.frame();
    QApplication::processEvents();
    // the windows that show total while the program runs
    for (int32_t id : {330, 335, 336})
        if (!frame.action(id)->isChecked()) frame.dispatch(id);
    frame.dispatch(300);
    vek::shell::CmdEdit* edit = frame.cmdedit();
    ASSERT_NE(edit, nullptr);
    auto type = [&](const char* line) {
        const size_t before = edit->toPlainText().size();
        QTest::keyClicks(edit, line);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        return edit->toPlainText().toStdString().substr(before);
    };
    type("monit total");
    type("dbreak /T:A total");
    EXPECT_NE(type("go").find("breakpoint: total (write)"), std::string::npos);
    EXPECT_NE(type("go").find("breakpoint: total (read)"), std::string::npos);
    EXPECT_NE(type("ostep").find("breakpoint: total (write)"), std::string::npos);
    type("ostep");
    type("step");
    ASSERT_NE(st.debugger->innermost(), nullptr);
    ASSERT_EQ(st.debugger->innermost()->func->name, "square") << edit->toPlainText().toStdString();
    const std::string finished = type("finish");
    EXPECT_EQ(finished.find("breakpoint: total"), std::string::npos) << finished;
    ASSERT_NE(st.debugger->innermost(), nullptr);
    EXPECT_EQ(st.debugger->innermost()->func->name, "main") << finished;
}

}  // namespace
