// Animate under a window manager: what it shows is paced, so that the
// caption changes a few tens of times a second, not thousands, and a
// click on the Stop button ends it at once. pace.sh runs this test on an X
// server with openbox when they are installed (the click then goes
// through the server, by xdotool), offscreen otherwise.
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "tests/vekwindows/windowsfixture.h"

namespace {

using namespace vek::views;
using Paced = vekwindowstest::Windows;

// A click on a widget as a user makes it: through the X server when the
// windows are there, else as an event. Either way its events are in this
// program's queue when it returns: the next turn of the event loop
// delivers them.
void click(QWidget* w) {
    if (QGuiApplication::platformName() == "xcb") {
        const QPoint at = w->mapToGlobal(w->rect().center());
        // (the second move, which xdotool waits for, comes after the click:
        // the server has taken the click once it ends; the pointer asked for
        // after it is answered after the click's events)
        const std::string x = std::to_string(at.x()), y = std::to_string(at.y());
        const std::string line = "xdotool mousemove --sync " + x + " " + y + " click 1 mousemove --sync " +
                                 std::to_string(at.x() + 1) + " " + y;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        (void)QCursor::pos();
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton);
}

// Lets the events come until ready() holds, however long the window system
// (and the window manager) take on a busy machine: no time limit decides.
template <class Ready>
void waitfor(Ready ready) {
    while (!ready()) QTest::qWait(5);
}

// Animate for 5 seconds of the run's own clock: the caption changes at most
// 100 times a second meanwhile; the Stop button then ends the run before
// another step shows (once its click is in the program's queue, the next
// turns of the user's timer see the run stopped).
TEST_F(Paced, AnimateShowsItsStepsAtAPaceAndTheStopButtonEndsIt) {
    auto& frame = open();
    sendcmd(frame, "go main.c:13");   // (the program loops for ever)
    ASSERT_EQ(views->sources.mainpane()->currentline(), 13);
    int captions = 0, shown = 0;
    QObject::connect(&frame, &QWidget::windowTitleChanged, &frame, [&] { ++captions; });
    const std::function<void()> refresh = d->viewrefresh;
    // (a step counts from the start of its display: a click handled while
    // it is drawn comes after it; the stop's own display is no step)
    d->viewrefresh = [&] {
        if (frame.running()) ++shown;
        refresh();
    };
    int64_t start = -1, clicked = -1, stopped = -1;
    int captionsbefore = -1, shownatstop = -1, turns = 0, clickturn = -1;
    QObject::connect(frame.toolaction(1), &QAction::triggered, &frame, [&] {
        stopped = d->clockms();
        shownatstop = shown;
    });
    QWidget* stop = frame.toolbar()->widgetForAction(frame.toolaction(1));
    ASSERT_NE(stop, nullptr);
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, &frame, [&] {
        if (!frame.running()) return;
        ++turns;
        const int64_t now = d->clockms();
        if (start < 0) start = now;
        if (clicked < 0 && now - start >= 5000) {
            captionsbefore = captions;
            clicked = now;
            click(stop);
            clickturn = turns;
        } else if (clickturn >= 0 && turns > clickturn + 10) {
            d->flags.stop = 1;   // (the button did nothing)
        }
    });
    user.start();
    frame.dispatch(210);
    user.stop();
    d->viewrefresh = refresh;
    ASSERT_GE(clicked, 0) << "the run ended before the click";
    EXPECT_GE(shown, 2) << "no steps shown";
    EXPECT_LE(captionsbefore, (clicked - start) / 10 + 1) << "caption changes in " << clicked - start << " ms";
    ASSERT_GE(stopped, 0) << "the click did not reach the Stop button";
    EXPECT_EQ(shown, shownatstop) << "steps shown after Stop";
    EXPECT_FALSE(frame.running());
}

// A session whose rectangles hold numbers at and past the bounds of 32-bit
// integers, loaded with the window manager managing the main window: the
// load takes well under a second of the process's own processor time (no
// window is made the size of those numbers; processor time, so that a busy
// machine does not decide), and every window is on the screen, the main
// window's frame as the window manager placed it (a maximised window made
// normal gets a border) and the children inside the MDI area as the window
// manager left it.
TEST_F(Paced, ASessionAtTheIntegerBoundsLoadsWithEveryWindowOnTheScreen) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    frame.show();
    waitfor([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); });
    // (a session is loaded in a window the window manager framed already)
    if (QGuiApplication::platformName() == "xcb") waitfor([&] { return frame.frameGeometry() != frame.geometry(); });
    const QRect screen = frame.screen()->geometry();
    const std::string file = src.file("bounds.ssn");
    const char* rects[] = {"2147483648,0,1,100", "0,2147483647,100,-2147483648", "-2147483648,-2147483648,2147483647,2147483647",
                           "4294967295,4294967295,18446744073709551615,9999999999"};
    auto now = [] { return int64_t(std::clock()) * 1000 / CLOCKS_PER_SEC; };
    std::vector<std::string> wrong;
    for (const char* rect : rects) {
        std::ofstream(file) << "[Options]\nTile=FREE\n[Windows]\nVek=YES," << rect << "\nSource=YES," << rect
                            << "\nCommand=YES," << rect << "\nStack=YES," << rect << "\nMonitors=YES," << rect
                            << "\nRegisters=YES," << rect << "\n";
        const int64_t start = now();
        sendcmd(frame, "session /l " + file);
        QApplication::processEvents();
        const int64_t took = now() - start;
        if (took >= 1000) wrong.push_back(std::string(rect) + ": loaded in " + std::to_string(took) + " ms of processor time");
        // (the window manager places the frame: it is on the screen once
        // placed, however long the manager takes)
        waitfor([&] { return screen.contains(frame.frameGeometry()); });
        const QRect g = frame.frameGeometry();
        if (!screen.contains(g))
            wrong.push_back(std::string(rect) + ": the main window at " + std::to_string(g.x()) + "," +
                            std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" + std::to_string(g.height()));
        const QRect area(QPoint(0, 0), frame.mdi()->contentsRect().size());
        for (QMdiSubWindow* sub : frame.mdi()->subWindowList()) {
            const QSize least = sub->minimumSize().expandedTo(sub->minimumSizeHint());
            if (!QRect(QPoint(0, 0), area.size().expandedTo(least)).contains(sub->geometry()))
                wrong.push_back(std::string(rect) + ": " + sub->windowTitle().toStdString() + " outside the area");
        }
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// The main window's rectangle read from a session is written back the
// same, however the window manager framed the window: load and save again
// and again give the same numbers.
TEST_F(Paced, TheMainWindowsRectangleRoundTripsThroughSessions) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    frame.show();
    waitfor([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); });
    const std::string file = src.file("frame.ssn");
    std::ofstream(file) << "[Options]\nTile=FREE\n[Windows]\nVek=YES,10,20,1000,800\nSource=YES,0,0,400,300\n";
    for (int round = 0; round < 3; ++round) {
        sendcmd(frame, "session /l " + file);
        QApplication::processEvents();
        sendcmd(frame, "session " + file);
        std::ifstream in(file);
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(saved.find("\nVek=YES,10,20,1000,800\n"), std::string::npos) << round << ":\n" << saved;
    }
}

// A message box shown by the window manager is as wide as its whole title
// beside the manager's icon and buttons, also when its text is shorter
// than the title (under openbox a box with an icon once showed "N...ry").
TEST_F(Paced, BoxesShowTheirWholeTitle) {
    auto& frame = open();
    frame.show();
    waitfor([&] { return frame.windowHandle() && frame.windowHandle()->isExposed(); });
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const int bar = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    vek::shell::responder().box = nullptr;
    int width = 0;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        // (shown as the window manager framed it)
        waitfor([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); });
        QApplication::processEvents();
        width = dialog->width();
        dialog->done(0);
    };
    for (platform::BoxIcon icon : {platform::BoxIcon::Warning, platform::BoxIcon::Error,
                                   platform::BoxIcon::Information, platform::BoxIcon::None}) {
        platform::BoxRequest box;
        box.caption = "Not a directory";
        box.text = "/nonexist";
        box.icon = icon;
        width = 0;
        frame.messagebox(box);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance("Not a directory") + 5 * bar) << int(icon);
    }
}

}  // namespace
