// What a user met at the desk, each as the user meets it: a format chosen
// on a monitor's member, the counts of a line that runs many times, a
// statement wider than the Source window, an event edited and left as it
// was, the Update dialog's Format, the windows' saves beside the other
// writers of a file, the tiling of maximised and minimised windows, and
// the Fill dialog (the last two under a window manager: pace.sh).
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/vekwindows/deskuser.h"
#include "tests/vekwindows/windowsfixture.h"
#include "vek/core/support/output.h"
#include "vek/views/machineviews.h"
#include "vek/views/qt/eventdialogs.h"
#include "vek/views/varwindows.h"

namespace {

using namespace vek::views;
using vekwindowstest::Desk;
using vekwindowstest::Windows;

std::string readfile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A right click on a tree view's item and the item id chosen from its popup
// with the keys (into a submenu too); why not when it could not be.
std::string choosefromtree(QAbstractItemView* view, QRect item, int id) {
    Desk desk;
    desk.steps = {desk.choose(id)};
    desk.run([&] {
        const QPoint at = item.center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
    });
    return desk.fault;
}

// A program with a structure of cells, a loop and a statement wider than a
// window, in cells.c.
const char* const kCells = R"(struct cell { int volts; int temp; };
struct pack { struct cell cells[6]; int count; } bat;
int acc = 3;
int spin(int n)
{
    int i;
    int s = 0;
    for (i = 0; i < n; i++) s += i;
    return s;
}
int main(void)
{
    int i;
    for (i = 0; i < 6; i++) bat.cells[i].volts = 3000 + i;
    acc = spin(2000);
    acc = acc + bat.cells[0].volts + bat.cells[1].volts + bat.cells[2].volts + bat.cells[3].volts + bat.cells[4].volts + bat.cells[5].volts + bat.count;
    return acc;
}
)";
constexpr int kForLine = 8, kWideLine = 16, kReturnLine = 17;

class Desks : public Windows {
protected:
    vek::shell::MainWindow* framep = nullptr;
    vek::shell::MainWindow& frame() { return *framep; }
    void SetUp() override {
        Windows::SetUp();
        const std::string object = built("cells", kCells);
        ASSERT_FALSE(object.empty()) << readfile(src.file("cells.log"));
        framep = &open(object);
    }
    void stopat(int line) {
        sendcmd(frame(), "delete *");
        sendcmd(frame(), "break cells.c:" + std::to_string(line));
        sendcmd(frame(), "go");
        sendcmd(frame(), "delete *");
    }
    std::string printed(const std::string& line) { return vekwindowstest::printedby(frame(), line); }
};

// A format chosen on a member of a structure's monitor (Hexadecimal on
// bat.cells[5].volts) stays when another monitor is added, and when the
// windows show the data again.
TEST_F(Desks, AFormatChosenOnAMonitorsMemberStaysWhenAnotherMonitorIsAdded) {
    stopat(kReturnLine);
    sendcmd(frame(), "monit bat");
    ASSERT_NE(views->monitors, nullptr);
    QTreeWidget* tree = views->monitors->view();
    auto member = [&]() -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (vek::MonItem* m = views->monitors->itemof(*it); m && m->expr == "bat.cells[5].volts") return *it;
        return nullptr;
    };
    ASSERT_NE(member(), nullptr);
    tree->scrollToItem(member());
    ASSERT_EQ(choosefromtree(tree, tree->visualItemRect(member()), 348), "");
    ASSERT_NE(member(), nullptr);
    const std::string hex = "bat.cells[5].volts = 0x00000bbd";
    EXPECT_EQ(member()->text(0).toStdString(), hex);
    sendcmd(frame(), "monit acc");
    ASSERT_NE(member(), nullptr);
    EXPECT_EQ(member()->text(0).toStdString(), hex);
    sendcmd(frame(), "x 1");
    ASSERT_NE(member(), nullptr);
    EXPECT_EQ(member()->text(0).toStdString(), hex);
    // (the new monitor in its own format)
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "acc = 2017015");
}

// A line that holds a loop's start, test, step and body ran as often as its
// test: 2001 times for 2000 turns, in the Executions column (hexadecimal),
// in the box a click on the count opens, and in `print /P`; its Timing is
// what all of them took (at least a cycle a run), not its start's.
TEST_F(Desks, ALinesExecutionsAreHowOftenItRanInEveryView) {
    stopat(kWideLine);
    frame().action(10012)->trigger();   // Show, Code Coverage, Executions
    SourcePane* pane = views->sources.mainpane();
    pane->makevisible(0);
    QApplication::processEvents();
    const LineInfo info = pane->lineinfo ? pane->lineinfo("cells.c", kForLine) : LineInfo{};
    EXPECT_EQ(info.hits, 2001u);
    // the column as painted: the count in 5 hexadecimal digits
    const std::string extra = extracell(pane->columns(), true, info.address, info.hits, info.cycles);
    EXPECT_EQ(extra, "007d1 ");
    // a click on the count: its box
    boxes.clear();
    const int numw = pane->numberwidth();
    QTest::mouseClick(pane, Qt::LeftButton, {}, cell(pane, kForLine, numw + 1));
    QTest::mouseDClick(pane, Qt::LeftButton, {}, cell(pane, kForLine, numw + 1));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("\x01\x02" "2001\x01\x01 Execution(s)"), std::string::npos) << boxes.back().text;
    // print /P: the same count
    const std::string p = printed("print /P cells.c:" + std::to_string(kForLine));
    EXPECT_EQ(p.substr(0, p.find(" /")), "2001") << p;
    // Timing: every run of the line's statements
    frame().action(10011)->trigger();
    const LineInfo timed = pane->lineinfo("cells.c", kForLine);
    EXPECT_GE(uint32_t(timed.cycles), 2001u * 3) << timed.cycles;
    // the host's gcov, where it is installed, counts the line so too
    if (std::system("command -v gcov >/dev/null 2>&1 && command -v gcc >/dev/null 2>&1") == 0) {
        const std::string dir = src.path().string();
        std::ofstream(src.file("host.c")) << kCells;
        const std::string cmd = "cd " + dir + " && gcc --coverage -o host host.c >host.log 2>&1 && ./host; gcov host.c >>host.log 2>&1";
        std::system(cmd.c_str());
        std::istringstream gcov(readfile(src.file("host.c.gcov")));
        std::string count;
        for (std::string l; std::getline(gcov, l);)
            if (l.find(":    " + std::to_string(kForLine) + ":") != std::string::npos)
                count = l.substr(l.find_first_not_of(' '), l.find(':') - l.find_first_not_of(' '));
        EXPECT_EQ(count, "2001") << readfile(src.file("host.log"));
    }
}

// A stop on a statement wider than the Source window brings the statement
// into view across; the line numbers and the breakpoint's mark stay in
// view, and a click on a line number still opens its popup.
TEST_F(Desks, AWideStatementScrollsTheTextButNotTheLineNumbers) {
    SourcePane* pane = views->sources.mainpane();
    vek::views::hostof(pane)->resize(360, 300);
    sendcmd(frame(), "break cells.c:" + std::to_string(kWideLine));
    sendcmd(frame(), "go");
    ASSERT_EQ(d->innermost() ? int(d->innermost()->line) : 0, kWideLine);
    QApplication::processEvents();
    ASSERT_GT(pane->scroll().firstcol, 0) << "the statement is not wider than the window";
    // the number's cells: white on the breakpoint's colour
    const vek::shell::Colour c = frame().config.colours[size_t(vek::shell::Config::BkptOn)];
    const QColor on(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff));
    const QImage image = pane->grab().toImage();
    const int y = (kWideLine - 1 - pane->scroll().firstline) * pane->lineheight();
    int marked = 0;
    for (int x = 0; x < 2 * pane->charwidth(); ++x)
        for (int k = 0; k < pane->lineheight(); ++k) marked += image.pixelColor(x, y + k) == on;
    EXPECT_GT(marked, pane->lineheight()) << "the breakpoint's line number is out of view";
    // a click on the number: the line popup
    int popups = 0;
    views->popupanswer = [&](QMenu&) { return ++popups, 0; };
    QTest::mouseClick(pane, Qt::RightButton, {}, QPoint(pane->charwidth() / 2, y + pane->lineheight() / 2));
    views->popupanswer = nullptr;
    EXPECT_EQ(popups, 1);
    // a word of the text scrolled into view is the one under the mouse
    const std::string line = kCells;
    std::istringstream in(kCells);
    std::string text;
    for (int n = 0; n < kWideLine && std::getline(in, text);) ++n;
    const int col = int(text.find("bat.count")) + 1;
    EXPECT_EQ(pane->wordat(QPoint((pane->prefixcols() + col - pane->scroll().firstcol) * pane->charwidth() + 1, y + 1)),
              "bat.count");
}

// The code event of a static function of another file, edited in the
// events browser and left as it was (Ok): the event stays as it is.
TEST_F(Windows, AnUneditedEditOfAnEventOnAnotherFilesStaticFunctionKeepsIt) {
    std::ofstream(src.file("a.c")) << "static int twin(int x)\n{\n    return x + 1;\n}\nint other(int v);\n"
                                      "int main(void)\n{\n    return twin(1) + other(2);\n}\n";
    std::ofstream(src.file("b.c")) << "static int twin(int x)\n{\n    return x * 3;\n}\nint other(int v)\n{\n"
                                      "    return twin(v);\n}\n";
    const std::string cmd = "cd " + src.path().string() + " && " + QVBUILD_PATH + " +debug -o ab.o a.c b.c >ab.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readfile(src.file("ab.log"));
    auto& frame = open(src.file("ab.o"));
    // at b.c's twin's entry (as the Project Tree's Set Breakpoint On Entry
    // makes it): "b.c twin():2"
    sendcmd(frame, "break /e b.c:twin()");
    ASSERT_EQ(vek::views::userevents(*d).size(), 1u);
    const std::string listed = vekwindowstest::printedby(frame, "break");
    ASSERT_NE(listed.find("b.c twin():2"), std::string::npos) << listed;
    // each edited from the events browser's popup, Ok as it opened
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    int edited = 0;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* editor = dynamic_cast<CodeEventDialog*>(dialog);
        if (!editor) return dialog->reject();
        ++edited;
        QTest::mouseClick(editor->findChild<QPushButton*>("150"), Qt::LeftButton);
    };
    EventsPane* pane = views->events.data();
    Desk desk;
    desk.steps = {desk.choose(803)};
    const int h = pane->lineheight();
    desk.run([&] { QTest::mouseClick(pane, Qt::RightButton, {}, QPoint(4, h / 2)); });
    EXPECT_EQ(desk.fault, "");
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(vekwindowstest::printedby(frame, "break"), listed);
}

// After a format chosen with the Update dialog's Format button the field
// has the focus again: what the user types next goes into it.
TEST_F(Desks, AfterAFormatTheUpdateDialogsFieldTakesWhatIsTyped) {
    stopat(kReturnLine);
    sendcmd(frame(), "monit acc");
    ASSERT_NE(views->monitors, nullptr);
    QTreeWidget* tree = views->monitors->view();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    Desk desk;
    desk.steps = {desk.choose(350), Desk::indialog("Update  acc", [](QDialog& dlg) { Desk::clickbutton(dlg, "&Format"); }),
                  desk.choose(714), Desk::indialog("Update  acc", [](QDialog& dlg) {
                      // typed where the focus is, as a user types
                      QWidget* focus = dlg.focusWidget();
                      QTest::keyClick(focus ? focus : &dlg, Qt::Key_A, Qt::ControlModifier);
                      QTest::keyClicks(focus ? focus : &dlg, "0x2a");
                      QTest::keyClick(focus ? focus : &dlg, Qt::Key_Return);
                  })};
    desk.run([&] {
        const QRect r = tree->visualItemRect(tree->topLevelItem(0));
        QContextMenuEvent click(QContextMenuEvent::Mouse, r.center(), tree->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(tree->viewport(), &click);
    });
    EXPECT_EQ(desk.fault, "");
    EXPECT_EQ(printed("x acc"), "    acc = 42\n");
}

// Each window's Save onto a file that the output, the journal or a channel
// writes is refused with the reason `session` gives; the file keeps what
// its writer wrote, and the writer goes on writing into it.
TEST_F(Desks, EveryWindowsSaveRefusesAFileAnotherWriterHolds) {
    stopat(kReturnLine);
    sendcmd(frame(), "monit acc");
    frame().dispatch(335);
    frame().dispatch(330);
    frame().dispatch(310);
    frame().dispatch(640);
    openmemwin(frame(), *d, views->machine, datawindow(0x2000, 4, FmtHex, true), "data:0x2000", false);
    sendcmd(frame(), "break cells.c:" + std::to_string(kForLine));
    frame().dispatch(621);
    // the windows' Save items, each chosen from its window's strip
    auto stripsave = [&](QWidget* pane, int id) {
        return [pane, id] {
            for (QAction* a : pane->findChildren<QAction*>())
                if (a->data().toInt() == id) return a->trigger();
            ADD_FAILURE() << "no item " << id;
        };
    };
    MemoryView* memory = nullptr;
    for (const QPointer<vek::shell::HostWindow>& m : views->machine.memory)
        if (m && m->pane(0)) memory = m->pane(0)->findChild<MemoryView*>();
    ASSERT_TRUE(memory && views->monitors && views->locals && views->events && views->machine.stack &&
                views->machine.regs);
    QWidget* list = nullptr;
    for (QMdiSubWindow* sub : frame().mdi()->subWindowList())
        if (sub->windowTitle() == "File Browser") list = sub;
    ASSERT_NE(list, nullptr);
    struct Save {
        const char* window;
        std::function<void()> choose;
    };
    const Save saves[] = {
        {"Monitors", stripsave(views->monitors, 118)},
        {"Locals", stripsave(views->locals, 118)},
        {"Stack", stripsave(views->machine.stack, 118)},
        {"Registers", stripsave(views->machine.regs, 118)},
        {"File Browser", stripsave(list, 118)},
        {"events browser", stripsave(vek::views::hostof(views->events), 118)},
        {"memory Dump", stripsave(vek::views::hostof(memory), 364)},
        {"memory S-Records", stripsave(vek::views::hostof(memory), 367)},
    };
    struct Writer {
        const char* name;
        std::string open, write, close;
        const char* held;
    };
    const std::string file = src.file("held.txt");
    const Writer writers[] = {
        {"output", "output " + file, "x 1", "output", "open for output"},
        {"record", "record " + file, "x 2", "record", "the command journal"},
        {"channel", "fopen /c:3 " + file, "fwrite /c:3 \"line\\n\"", "fclose /c:3", "open as channel 3"},
    };
    vek::shell::responder().file = [&](const QString&) { return QString::fromStdString(file); };
    // the dumps ask From, To and the file in a form
    formanswer() = [&](FormDialog& f) {
        f.setfield(2, QString::fromStdString(file));
        f.ok();
    };
    for (const Writer& w : writers)
        for (const Save& s : saves) {
            std::remove(file.c_str());
            sendcmd(frame(), w.open);
            sendcmd(frame(), w.write);
            const std::string was = readfile(file);
            boxes.clear();
            s.choose();
            QApplication::processEvents();
            const std::string what = std::string(s.window) + " onto " + w.name + "'s file";
            std::string said;
            for (const auto& b : boxes) said += b.text;
            EXPECT_NE(said.find("Can't write " + file + ": the file is " + w.held), std::string::npos) << what << ": " << said;
            EXPECT_EQ(readfile(file), was) << what;
            // the writer goes on into the file, whole
            sendcmd(frame(), w.write);
            sendcmd(frame(), w.close);
            const std::string after = readfile(file);
            EXPECT_EQ(after.rfind(was, 0), 0u) << what << ": " << after;
            EXPECT_GT(after.size(), was.size()) << what;
        }
    std::remove(file.c_str());
}

// ---- under a window manager

using Paced = vekwindowstest::Windows;

// Horizontal and Vertical Tile arrange a maximised window with its frame
// (its title bar back, the main window's caption without its title), a
// window opened meanwhile too, and leave a minimised one in view below the
// others.
TEST_F(Paced, TilesGiveMaximisedAndMinimisedWindowsTheirFrames) {
    auto& frame = open();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    for (int32_t id : {335, 336, 340}) frame.dispatch(id);
    QMdiSubWindow* locals = vek::views::hostof(views->locals);
    QMdiSubWindow* monitors = vek::views::hostof(views->monitors);
    ASSERT_TRUE(locals && monitors);
    auto framed = [&](const char* when) {
        for (QMdiSubWindow* w : frame.mdi()->subWindowList())
            if (w->isVisible()) {
                EXPECT_FALSE(w->isMaximized()) << when << ": " << w->windowTitle().toStdString();
            }
        EXPECT_FALSE(frame.windowTitle().contains("[Locals]")) << when << ": " << frame.windowTitle().toStdString();
    };
    for (int32_t tile : {191, 192}) {
        locals->showMaximized();
        QApplication::processEvents();
        frame.action(tile)->trigger();
        QApplication::processEvents();
        framed("tiled");
        // a window opened while one is maximised
        locals->showMaximized();
        QApplication::processEvents();
        frame.dispatch(330);
        QApplication::processEvents();
        framed("opened");
        frame.dispatch(330);   // (closed again)
        // a minimised window stays in view below the others
        for (QMdiSubWindow* w : frame.mdi()->subWindowList()) w->showNormal();
        frame.action(193)->trigger();
        monitors->showMinimized();
        QApplication::processEvents();
        frame.action(tile)->trigger();
        QApplication::processEvents();
        const QRect area = frame.mdi()->viewport()->rect();
        EXPECT_TRUE(area.contains(monitors->geometry())) << tile;
        for (QMdiSubWindow* w : frame.mdi()->subWindowList())
            if (w != monitors && w->isVisible() && !w->isMinimized()) {
                EXPECT_FALSE(w->geometry().intersects(monitors->geometry()))
                    << tile << ": " << w->windowTitle().toStdString() << " over the minimised Monitors";
            }
        monitors->showNormal();
        QApplication::processEvents();
    }
}

// The Fill dialog of a data window shows each label whole ("To", not "Tc"),
// and its fields take what the Memory dialog takes: an address as an
// expression (&total) as well as a number.
TEST_F(Paced, TheFillDialogShowsItsLabelsWholeAndTakesAnExpression) {
    auto& frame = stoppedindefs();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    openmemwin(frame, *d, views->machine, datawindow(0x2000, 4, FmtHex, true), "data:0x2000", false);
    QWidget* memory = views->machine.memory.back();
    QAction* fill = nullptr;
    for (QAction* a : memory->findChildren<QAction*>())
        if (a->data().toInt() == 363) fill = a;
    ASSERT_NE(fill, nullptr);
    formanswer() = nullptr;
    std::string cut;
    Desk desk;
    desk.steps = {Desk::indialog("Fill", [&](QDialog& dlg) {
        for (QLabel* l : dlg.findChildren<QLabel*>()) {
            const QString plain = QString(l->text()).remove('&');
            int need = 0;
            for (const QChar c : plain) need += l->fontMetrics().horizontalAdvance(c);
            if (l->width() < need) cut += plain.toStdString() + " ";
        }
        // With, From, To: the keys the user types into each
        const std::pair<const char*, const char*> typed[] = {{"With", "0x5a"}, {"From", "&total"}, {"To", "&total+3"}};
        for (auto [label, text] : typed)
            for (QLabel* l : dlg.findChildren<QLabel*>())
                if (auto* field = qobject_cast<QLineEdit*>(l->buddy()); field && QString(l->text()).remove('&') == label) {
                    field->setFocus();
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, text);
                }
        Desk::clickok(dlg);
    })};
    const uint32_t errors = vek::outstate().errors;
    desk.run([&] { fill->trigger(); });
    EXPECT_EQ(desk.fault, "");
    EXPECT_EQ(cut, "") << "labels cut";
    EXPECT_EQ(vek::outstate().errors, errors);
    EXPECT_EQ(vekwindowstest::printedby(frame, "x /x total"), "    total = 0x5a5a5a5a\n");
}

}  // namespace
