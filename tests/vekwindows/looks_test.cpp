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

}  // namespace
