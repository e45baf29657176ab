// What the windows show after a user's choice: colours chosen in Setup,
// Colors and in a font dialog, Show, Syntax Coloring, the mouse wheel, and
// the menu strip of each source window.
#include <QColorDialog>
#include <QFontDialog>
#include <QWheelEvent>

#include <filesystem>
#include <set>

#include "tests/vekwindows/windowsfixture.h"

using namespace vek::views;
using vekwindowstest::Windows;

namespace {

// Answers every colour dialog with one colour (and records what it showed
// first); other dialogs are cancelled.
void answercolour(QColor chosen, QColor* shown = nullptr) {
    vek::shell::responder().dialog = [chosen, shown](QDialog* dialog) {
        auto* c = qobject_cast<QColorDialog*>(dialog);
        if (!c) return dialog->reject();
        if (shown) *shown = c->currentColor();
        c->setCurrentColor(chosen);
        c->accept();
    };
}

// The colours a row of a code line is drawn in at its mnemonic (column 9)
// and at the first character after the blank that ends it.
struct CodeColours {
    QColor mnemonic, operand;
};
CodeColours codecolours(const CellView& view, int row) {
    const std::vector<CellView::Cell> cells = view.rowcells(row);
    CodeColours c;
    if (cells.size() < 11) return c;
    c.mnemonic = cells[9].fg;
    for (size_t k = 10; k + 1 < cells.size(); ++k)
        if (cells[k].c == ' ' && cells[k + 1].c != ' ') {
            c.operand = cells[k + 1].fg;
            break;
        }
    return c;
}

// A row of a code view that is not the program counter's (whose line is
// drawn white on its own colour), -1 when none is shown.
template <class Addresses> int otherrow(const Addresses& table, size_t rows, uint32_t pc) {
    for (size_t r = 0; r < rows && r < table.size(); ++r)
        if (table[r] != pc) return int(r);
    return -1;
}

// The pixels of a picture near a colour (text is drawn with soft edges).
int near(const QImage& image, QColor c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                 std::abs(p.blue() - c.blue()) < 40;
        }
    return n;
}

vek::shell::HostWindow* memorywindow(vek::shell::MainWindow& frame, const QString& address, bool code) {
    formanswer() = [address, code](FormDialog& f) {
        f.setfield(0, address);
        f.setchoice(0, code ? 0 : 1);
        f.ok();
    };
    frame.dispatch(360);
    formanswer() = nullptr;
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList())
        if (sub->windowTitle() == (code ? "code:" : "data:") + address)
            return dynamic_cast<vek::shell::HostWindow*>(sub);
    return nullptr;
}

MemoryView* memoryview(vek::shell::HostWindow* host) {
    return host && host->pane(0) ? host->pane(0)->findChild<MemoryView*>() : nullptr;
}

// The colours the cells of a row are drawn in (the text colour left out).
std::set<QRgb> inks(const CellView& view, int row) {
    std::set<QRgb> out;
    for (const CellView::Cell& c : view.rowcells(row))
        if (c.c != ' ' && c.fg != view.textcolour()) out.insert(c.fg.rgb());
    return out;
}

// Paint events a widget receives.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// Setup, Colors, Mnemonics and Memory colour the Disassembly and the
// memory windows, and Show, Syntax Coloring switches the colours of the
// code lines off and on at once.
TEST_F(Windows, TheChosenColoursReachTheDisassemblyAndTheMemoryWindows) {
    auto& frame = open();
    frame.dispatch(203);   // stopped in main, the Source window in front
    if (!views->machine.disasm) frame.dispatch(320);
    DisasmView* disasm = views->machine.dviews[0];
    ASSERT_NE(disasm, nullptr);
    vek::shell::HostWindow* codehost = memorywindow(frame, "0x1000", true);
    vek::shell::HostWindow* datahost = memorywindow(frame, "0x2000", false);
    MemoryView* code = memoryview(codehost);
    MemoryView* data = memoryview(datahost);
    ASSERT_TRUE(code && data);
    // a row of each that is not the pc's, as the lines stand (a step may move them)
    int drow = 0, crow = 0;
    const auto rows = [&] {
        drow = otherrow(disasm->model().table, disasm->model().lines.size(), d->pc());
        crow = otherrow(code->model().table, code->model().lines.size(), d->pc());
        return drow >= 0 && crow >= 0;
    };
    ASSERT_TRUE(rows());
    const QColor red(0xFF, 0, 0), black(Qt::black);   // the palette's first mnemonic colour, the text

    // mnemonics in palette colour 11, the operands in the window's text colour
    EXPECT_EQ(codecolours(*disasm, drow).mnemonic, red);
    EXPECT_EQ(codecolours(*disasm, drow).operand, black);
    EXPECT_EQ(codecolours(*code, crow).mnemonic, red);
    EXPECT_EQ(codecolours(*code, crow).operand, black);
    const QColor green(0, 0xA0, 0);
    answercolour(green);
    frame.action(422)->trigger();
    EXPECT_EQ(frame.config.palette.get(11), 0x00A000u);
    EXPECT_EQ(codecolours(*disasm, drow).mnemonic, green);
    EXPECT_EQ(codecolours(*code, crow).mnemonic, green);
    EXPECT_EQ(codecolours(*code, crow).operand, black);
    QApplication::processEvents();
    EXPECT_GT(near(disasm->viewport()->grab().toImage(), green), 0);

    // a value the program changed shows in palette colour 10
    session->target.mem.putlong(0x2000, 7);
    frame.dispatch(203);
    EXPECT_EQ(inks(*data, 0), std::set<QRgb>{red.rgb()});
    // choosing the Memory colour takes a new baseline; the next change
    // shows in it
    const QColor blue(0, 0, 0xC0);
    answercolour(blue);
    frame.action(416)->trigger();
    EXPECT_EQ(inks(*data, 0), std::set<QRgb>{});
    session->target.mem.putlong(0x2000, 9);
    frame.dispatch(203);
    EXPECT_EQ(inks(*data, 0), std::set<QRgb>{blue.rgb()});
    vek::shell::responder().dialog = nullptr;

    // Syntax Coloring off: the code lines in the text colour, changed data
    // values still marked; every source window and the Disassembly are
    // painted again at once
    SourcePane* main = views->sources.mainpane();
    frame.dispatch(191);   // tiled: each in view
    PaintCount sourcepaints, disasmpaints;
    main->installEventFilter(&sourcepaints);
    disasm->viewport()->installEventFilter(&disasmpaints);
    QApplication::processEvents();
    sourcepaints.paints = disasmpaints.paints = 0;
    frame.action(10000)->trigger();
    EXPECT_FALSE(frame.colouring);
    EXPECT_FALSE(frame.action(10000)->isChecked());
    QApplication::processEvents();
    EXPECT_GT(sourcepaints.paints, 0);
    EXPECT_GT(disasmpaints.paints, 0);
    ASSERT_TRUE(rows());
    EXPECT_EQ(codecolours(*disasm, drow).mnemonic, black);
    EXPECT_EQ(codecolours(*code, crow).mnemonic, black);
    EXPECT_EQ(near(disasm->viewport()->grab().toImage(), green), 0);
    session->target.mem.putlong(0x2000, 11);
    frame.dispatch(203);
    EXPECT_EQ(inks(*data, 0), std::set<QRgb>{blue.rgb()});
    frame.action(10000)->trigger();
    ASSERT_TRUE(rows());
    EXPECT_EQ(codecolours(*disasm, drow).mnemonic, green);
    EXPECT_EQ(codecolours(*code, crow).mnemonic, green);
    main->removeEventFilter(&sourcepaints);
    disasm->viewport()->removeEventFilter(&disasmpaints);
}

// Setup, Fonts, Source, with a colour chosen in the dialog: the source
// windows take the font and draw their text in the colour (browsers share
// it, also those opened later); the dialog shows it when it opens again.
TEST_F(Windows, TheFontDialogsColourColoursTheSourceWindows) {
    auto& frame = open();
    frame.dispatch(203);
    SourcePane* main = views->sources.mainpane();
    vek::views::hostof(main)->showMaximized();
    QApplication::processEvents();
    const QColor purple(0x90, 0, 0x90);
    ASSERT_EQ(near(main->grab().toImage(), purple), 0);
    QColor shown;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        if (auto* c = qobject_cast<QColorDialog*>(dialog)) {
            shown = c->currentColor();
            c->setCurrentColor(purple);
            return c->accept();
        }
        auto* f = qobject_cast<QFontDialog*>(dialog);
        if (!f) return dialog->reject();
        for (QPushButton* b : f->findChildren<QPushButton*>())
            if (b->text() == "&Color...") b->click();
        f->accept();
    };
    frame.action(401)->trigger();
    EXPECT_EQ(shown, QColor(Qt::black));
    EXPECT_EQ(main->textcolour(), purple);
    QApplication::processEvents();
    EXPECT_GT(near(main->grab().toImage(), purple), 0);
    // a browser opened now takes it too; the dialog shows it again
    std::ofstream(src.file("other.c")) << "int other;\n";
    SourcePane* browser = views->sources.opensrcwin("other.c", 0);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->textcolour(), purple);
    frame.action(401)->trigger();
    EXPECT_EQ(shown, purple);
    vek::shell::responder().dialog = nullptr;
}

// A file of n numbered comment lines in the source folder.
void numbered(const std::string& path, int n) {
    std::ofstream out(path);
    for (int i = 1; i <= n; ++i) out << "/* line " << i << " */\n";
}

void wheel(QWidget* pane, int delta) {
    const QPointF at(pane->width() / 2.0, pane->height() / 2.0);
    QWheelEvent event(at, pane->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &event);
}

// The wheel moves a source window by its notches, down and up, in the main
// source window and in a browser.
TEST_F(Windows, TheWheelScrollsSourceWindowsByLinesBothWays) {
    auto& frame = open();
    numbered(src.file("long.c"), 200);
    SourcePane* browser = views->sources.opensrcwin("long.c", 0);
    ASSERT_NE(browser, nullptr);
    QApplication::processEvents();
    ASSERT_LT(browser->scroll().visiblelines, 100);
    EXPECT_EQ(browser->scroll().firstline, 0);
    wheel(browser, -360);   // three notches toward the user: three lines down
    EXPECT_EQ(browser->scroll().firstline, 3);
    EXPECT_EQ(browser->vbar()->value(), 3);
    wheel(browser, 120);
    EXPECT_EQ(browser->scroll().firstline, 2);
    wheel(browser, 600);
    EXPECT_EQ(browser->scroll().firstline, 0);

    frame.dispatch(203);   // main.c at line 10, in a window of a few lines
    SourcePane* main = views->sources.mainpane();
    vek::shell::HostWindow* host = vek::views::hostof(main);
    host->showNormal();
    host->resize(host->width(), host->height() - main->height() + 6 * main->lineheight());
    QApplication::processEvents();
    ASSERT_LT(main->scroll().visiblelines, 18);
    const int first = main->scroll().firstline;
    wheel(main, 120);
    EXPECT_EQ(main->scroll().firstline, first - 1);
    wheel(main, -240);
    EXPECT_EQ(main->scroll().firstline, first + 1);
}

// A window of lines as the wheel test sees it: where the wheel turns over
// its text and over its bar, the line shown on a row, and what n clicks on
// the bar's up arrow would show on the first row (the window stays put).
struct LineWindow {
    const char* name;
    QWidget* text;
    QScrollBar* bar;
    std::function<std::string(int row)> row;
    std::function<std::string(int clicks)> up;
};

std::string rowtext(const CellView& view, int row) {
    std::string t;
    for (const CellView::Cell& c : view.rowcells(row)) t += c.c;
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

void clicks(QScrollBar* bar, QAbstractSlider::SliderAction arrow, int n) {
    for (int k = 0; k < n; ++k) bar->triggerAction(arrow);
}

// A window whose up arrow the down arrow undoes.
LineWindow backandforth(const char* name, QWidget* text, QScrollBar* bar, std::function<std::string(int)> row) {
    return {name, text, bar, row, [bar, row](int n) {
                clicks(bar, QAbstractSlider::SliderSingleStepSub, n);
                const std::string shown = row(0);
                clicks(bar, QAbstractSlider::SliderSingleStepAdd, n);
                return shown;
            }};
}
LineWindow cellwindow(const char* name, CellView* view) {
    return backandforth(name, view->viewport(), view->verticalScrollBar(),
                        [view](int row) { return rowtext(*view, row); });
}
LineWindow textwindow(const char* name, TextPane* pane) {
    return backandforth(name, pane, pane->vbar(), [pane](int row) {
        const int line = pane->scroll().firstline + row + 1;
        return std::to_string(line) + ": " + std::string(pane->buffer().line(line));
    });
}
// A code window: a line up finds an instruction that ends at the start,
// which a line down need not undo; the window's lines are put back.
template <class View> LineWindow codelines(const char* name, View* view) {
    LineWindow w = cellwindow(name, view);
    w.up = [view](int n) {
        const auto lines = view->model();
        clicks(view->verticalScrollBar(), QAbstractSlider::SliderSingleStepSub, n);
        const std::string shown = rowtext(*view, 0);
        view->model() = lines;
        return shown;
    };
    return w;
}

// The wheel over a window of lines, over its text and over its scroll bar:
// three notches toward the user move it three lines down; a notch away
// moves it as a click on the bar's up arrow does. A data window's first
// address moves by three rows and back; in a split Disassembly the pane
// the wheel turns over moves.
TEST_F(Windows, TheWheelMovesEveryWindowOfLinesByItsNotches) {
    auto& frame = open();
    frame.dispatch(203);
    if (!views->machine.disasm) frame.dispatch(320);
    frame.dispatch(330);
    ASSERT_TRUE(views->machine.dviews[0] && views->machine.sviews[0]);
    // more events than the events browser shows
    for (uint32_t address : views->machine.dviews[0]->model().table)
        sendcmd(frame, "break @" + QString::asprintf("0x%x", address).toStdString());
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    MemoryView* data = memoryview(memorywindow(frame, "0x1000", false));
    MemoryView* code = memoryview(memorywindow(frame, QString::asprintf("0x%x", d->pc()), true));
    ASSERT_TRUE(data && code);
    vek::shell::HostWindow* events = vek::views::hostof(views->events);
    events->showNormal();
    events->resize(events->width(), events->height() - views->events->height() + 2 * views->events->lineheight());
    numbered(src.file("long.c"), 200);
    SourcePane* browser = views->sources.opensrcwin("long.c", 0);
    ASSERT_NE(browser, nullptr);
    QApplication::processEvents();
    ASSERT_LT(views->events->scroll().visiblelines + 3, views->events->buffer().lines());
    // more calls than the Stack window shows, the newest at the top (Home)
    StackView* stack = views->machine.sviews[0];
    std::vector<StackLine> calls;
    for (int k = 0; k < 40; ++k) calls.push_back({"call" + std::to_string(k) + "()", -1});
    stack->setlines(calls);
    QTest::keyClick(stack, Qt::Key_Home);
    ASSERT_EQ(rowtext(*stack, 0), "call0()");

    EXPECT_EQ(rowtext(*data, 0).substr(0, 8), "00001000");
    EXPECT_EQ(rowtext(*data, 3).substr(0, 8), "00001018");
    for (const LineWindow& w :
         {cellwindow("data memory", data), codelines("code memory", code),
          codelines("Disassembly", views->machine.dviews[0]), cellwindow("Stack", stack),
          textwindow("events", views->events), textwindow("source browser", browser)}) {
        SCOPED_TRACE(w.name);
        std::string expected = w.row(3);
        wheel(w.text, -360);
        EXPECT_EQ(w.row(0), expected);
        expected = w.up(1);
        wheel(w.text, 120);
        EXPECT_EQ(w.row(0), expected);
        expected = w.up(2);
        wheel(w.text, 240);
        EXPECT_EQ(w.row(0), expected);
        expected = w.row(1);
        wheel(w.bar, -120);
        EXPECT_EQ(w.row(0), expected);
        expected = w.up(1);
        wheel(w.bar, 120);
        EXPECT_EQ(w.row(0), expected);
    }
    EXPECT_EQ(rowtext(*data, 0).substr(0, 8), "00001000");
    EXPECT_EQ(rowtext(*stack, 0), "call0()");

    // a split Disassembly: the pane under the wheel moves
    frame.dispatch(320);
    settle();
    frame.splitmask = 0x01;
    frame.dispatch(320);
    ASSERT_TRUE(views->machine.dviews[0] && views->machine.dviews[1]);
    QApplication::processEvents();
    DisasmView* core0 = views->machine.dviews[0];
    DisasmView* core1 = views->machine.dviews[1];
    const std::string first0 = rowtext(*core0, 0), second0 = rowtext(*core0, 1), third1 = rowtext(*core1, 2);
    wheel(core1->viewport(), -240);
    EXPECT_EQ(rowtext(*core1, 0), third1);
    EXPECT_EQ(rowtext(*core0, 0), first0);
    wheel(core0->viewport(), -120);
    EXPECT_EQ(rowtext(*core0, 0), second0);
    EXPECT_EQ(rowtext(*core1, 0), third1);

    // a fine wheel (a touchpad) turns by less than a notch: the turns add
    // up, pane by pane, to a line for each 120
    const std::string next0 = rowtext(*core0, 1), next1 = rowtext(*core1, 1);
    wheel(core1->viewport(), -40);
    wheel(core0->viewport(), -60);
    wheel(core1->viewport(), -40);
    EXPECT_EQ(rowtext(*core1, 0), third1);
    EXPECT_EQ(rowtext(*core0, 0), second0);
    wheel(core1->viewport(), -40);
    EXPECT_EQ(rowtext(*core1, 0), next1);
    EXPECT_EQ(rowtext(*core0, 0), second0);
    wheel(core0->viewport(), -60);
    EXPECT_EQ(rowtext(*core0, 0), next0);
    wheel(core0->viewport(), 50);
    EXPECT_EQ(rowtext(*core0, 0), next0);
    wheel(core0->viewport(), 70);   // (a line up in code of mixed lengths)
    EXPECT_NE(rowtext(*core0, 0), next0);
}

// Each source window's own strip: Find, Find Next and Cancel, Print, and
// its own address and coverage columns, which the stops leave as chosen
// and the frame's Source Information items set again.
TEST_F(Windows, EachSourceWindowHasItsOwnStrip) {
    auto& frame = open();
    numbered(src.file("long.c"), 200);
    SourcePane* main = views->sources.mainpane();
    SourcePane* browser = views->sources.opensrcwin("long.c", 0);
    ASSERT_NE(browser, nullptr);
    for (SourcePane* p : {main, browser})
        for (int32_t id : {127, 128, 129, 121, 10010, 10011, 10012, 10013, 10014, CoveragePopup})
            EXPECT_NE(stripitem(p, id), nullptr) << p->file() << " " << id;
    ASSERT_FALSE(HasFailure());

    // Find opens the search dialog; Find Next and Cancel from the strip
    stripitem(browser, 127)->trigger();
    QDialog* search = browser->searchdialog();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    search->findChild<QLineEdit*>("find")->setText("line 15");
    search->findChild<QPushButton*>("next")->click();
    EXPECT_EQ(browser->search()->line, 15);
    search->close();
    stripitem(browser, 128)->trigger();
    EXPECT_EQ(browser->search()->line, 150);
    EXPECT_LE(browser->scroll().firstline, 149);
    EXPECT_GE(browser->scroll().firstline + browser->scroll().visiblelines, 150);
    stripitem(browser, 129)->trigger();
    EXPECT_FALSE(browser->search()->matched());

    // the window's own columns, with their check marks
    const Coverage before = main->columns().coverage;
    stripitem(browser, 10012)->trigger();
    EXPECT_EQ(browser->columns().coverage, Coverage::Executions);
    EXPECT_EQ(main->columns().coverage, before);
    EXPECT_TRUE(stripitem(browser, 10012)->isChecked());
    EXPECT_TRUE(stripitem(browser, CoveragePopup)->isChecked());
    EXPECT_FALSE(stripitem(browser, 10013)->isChecked());
    const int width = browser->prefixcols();
    stripitem(browser, 10014)->trigger();
    EXPECT_TRUE(browser->columns().address);
    EXPECT_EQ(browser->columns().coverage, Coverage::None);
    EXPECT_TRUE(stripitem(browser, 10014)->isChecked());
    EXPECT_TRUE(stripitem(browser, 10013)->isChecked());
    EXPECT_FALSE(stripitem(browser, CoveragePopup)->isChecked());
    EXPECT_NE(browser->prefixcols(), width);
    frame.dispatch(203);   // a stop leaves them
    EXPECT_TRUE(browser->columns().address);
    stripitem(browser, 10014)->trigger();
    EXPECT_FALSE(browser->columns().address);
    stripitem(browser, 10011)->trigger();
    // the frame's item sets every window
    frame.action(10013)->trigger();
    for (SourcePane* p : {main, browser}) {
        EXPECT_EQ(p->columns().coverage, Coverage::None) << p->file();
        EXPECT_TRUE(stripitem(p, 10013)->isChecked()) << p->file();
    }

    // Print: the file's lines
    const std::string pdf = src.file("long.pdf");
    vek::shell::responder().file = [pdf](const QString&) { return QString::fromStdString(pdf); };
    stripitem(browser, 121)->trigger();
    vek::shell::responder().file = nullptr;
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
}

}  // namespace
