// Animate under a window manager: what it shows is paced, so that the
// caption changes a few tens of times a second, not thousands, and a
// click on the Stop button ends it at once. pace.sh runs this test on an X
// server with openbox when they are installed (the click then goes
// through the server, by xdotool), offscreen otherwise.
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>

#include "tests/vekwindows/windowsfixture.h"

namespace {

using namespace vek::views;
using Paced = vekwindowstest::Windows;

// A click on a widget as a user makes it: through the X server when the
// windows are there, else as an event.
void click(QWidget* w) {
    if (QGuiApplication::platformName() == "xcb") {
        const QPoint at = w->mapToGlobal(w->rect().center());
        const std::string line =
            "xdotool mousemove --sync " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton);
}

// Animate for 5 seconds of the run's own clock: the caption changes at most
// 100 times a second meanwhile; the Stop button then ends the run before
// another step shows, within a second.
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
    int captionsbefore = -1, shownatstop = -1;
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
        const int64_t now = d->clockms();
        if (start < 0) start = now;
        if (clicked < 0 && now - start >= 5000) {
            captionsbefore = captions;
            clicked = now;
            click(stop);
        } else if (clicked >= 0 && now - clicked > 10000) {
            d->flags.stop = 1;   // (the button did nothing)
        }
    });
    user.start();
    frame.dispatch(210);
    const int64_t ended = d->clockms();
    user.stop();
    d->viewrefresh = refresh;
    ASSERT_GE(clicked, 0) << "the run ended before the click";
    EXPECT_GE(shown, 2) << "no steps shown";
    EXPECT_LE(captionsbefore, (clicked - start) / 10 + 1) << "caption changes in " << clicked - start << " ms";
    ASSERT_GE(stopped, 0) << "the click did not reach the Stop button";
    EXPECT_EQ(shown, shownatstop) << "steps shown after Stop";
    EXPECT_LE(ended - clicked, 1000);
    EXPECT_FALSE(frame.running());
}

}  // namespace
