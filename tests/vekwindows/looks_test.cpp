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

// Every item of a source window's strip, by its id (popups too).
QAction* stripitem(SourcePane* pane, int32_t id) {
    if (!pane->strip) return nullptr;
    for (QAction* a : pane->strip->findChildren<QAction*>())
        if (a->data().toInt() == id) return a;
    return nullptr;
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
