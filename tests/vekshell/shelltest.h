// A fresh shell per test: its own settings folder, a command host that
// records what it is asked to run, and boxes answered without a screen.
#pragma once

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "tests/scratch.h"
#include "vek/core/support/output.h"
#include "vek/shell/shell.h"

namespace vekshelltest {

// What is wrong with the windows in the MDI area, one line per fault: each
// child shown and not minimised has a client area at least as large as it
// needs and lies inside the area. Empty when all is well.
inline std::string misplaced(vek::shell::MainWindow& frame) {
    std::string faults;
    const QRect area(QPoint(0, 0), frame.mdi()->viewport()->size());
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList()) {
        auto* host = dynamic_cast<vek::shell::HostWindow*>(sub);
        if (!host || host->isHidden() || host->isMinimized() || host->closed()) continue;
        const std::string name = host->windowTitle().toStdString();
        const QSize client = host->body()->size(), least = host->panesize(true);
        if (client.width() < least.width() || client.height() < least.height() || client.isEmpty())
            faults += name + ": client " + std::to_string(client.width()) + "x" + std::to_string(client.height()) +
                      " below " + std::to_string(least.width()) + "x" + std::to_string(least.height()) + "\n";
        const QRect g = host->geometry();
        if (!area.contains(g))
            faults += name + ": " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                      std::to_string(g.width()) + "x" + std::to_string(g.height()) + " outside " +
                      std::to_string(area.width()) + "x" + std::to_string(area.height()) + "\n";
    }
    return faults;
}

// The titles of the children shown over part of this one, bottom first.
inline std::vector<std::string> covering(vek::shell::MainWindow& frame, QMdiSubWindow* child) {
    std::vector<std::string> over;
    bool above = false;
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList(QMdiArea::StackingOrder)) {
        if (sub == child) {
            above = true;
        } else if (above && !sub->isHidden() && !sub->isMinimized() && sub->geometry().intersects(child->geometry())) {
            over.push_back(sub->windowTitle().toStdString());
        }
    }
    return over;
}

// Where the screen still shows an old picture of a window: the rectangle
// around the pixels in which what the platform shows (the window's backing
// store, which keeps each pixel until a repaint covers it) differs from the
// window painted anew; empty when they agree. A change that repaints too
// little shows here and nowhere else: grab() paints the window anew.
inline std::string stale(QWidget& window) {
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    const QImage shown =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size())
        return "the screen holds " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
               " of " + std::to_string(fresh.width()) + "x" + std::to_string(fresh.height());
    QRect old;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(fresh.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            if (a[x] != b[x]) old |= QRect(x, y, 1, 1);
    }
    if (old.isNull()) return "";
    return "old pixels at " + std::to_string(old.x()) + "," + std::to_string(old.y()) + " " +
           std::to_string(old.width()) + "x" + std::to_string(old.height());
}

struct Recorder : vek::shell::CommandHost {
    std::vector<std::string> lines;
    void docmd(const std::string& line) override { lines.push_back(line); }
};

class ShellTest : public testing::Test {
protected:
    qvtest::Scratch scratch{"vekshell"};
    Recorder recorder;
    std::unique_ptr<vek::shell::Shell> shell;
    std::vector<platform::BoxRequest> boxes;

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", scratch.dir().c_str(), 1);
        vek::resetoutput();
        vek::shell::responder() = {};
        vek::shell::responder().box = [this](const platform::BoxRequest& box) {
            boxes.push_back(box);
            return platform::BoxAnswer::Ok;
        };
    }
    void TearDown() override {
        shell.reset();
        vek::shell::responder() = {};
        vek::resetoutput();
    }
    // The settings file as the program would find it.
    std::string ini() const { return scratch.read("vek/VEKSPPC.INI"); }
    void writeini(const std::string& text) const { scratch.write("vek/VEKSPPC.INI", text); }

    vek::shell::MainWindow& start(vek::shell::CommandHost* commands = nullptr) {
        shell = std::make_unique<vek::shell::Shell>(commands ? commands : &recorder);
        vek::shell::MainWindow& frame = shell->frame();
        frame.show();
        frame.startup();
        QApplication::processEvents();
        return frame;
    }
    // Ends the run as the program does: close, then the exit writes.
    void stop() {
        shell->frame().close();
        shell->frame().shutdown();
        shell.reset();
    }
};

}  // namespace vekshelltest
