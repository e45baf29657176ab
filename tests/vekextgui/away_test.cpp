// Calls of an extension's own thread while vek's thread waits inside the
// extension for that thread (a join in its command word or a callback):
// they are carried out on the calling thread, and what they do to the
// windows is done by vek's thread once it is back, so that every window is
// made on the window thread, where it belongs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framevek.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/vekext.h"
#include "vek/core/support/callbacks.h"
#include "vek/views/machineexports.h"
#include "vek/views/machinehosts.h"

namespace {

// Qt's warnings, from any thread (a window made on a thread other than the
// window thread draws them: its parent is on another thread, its timers on
// a thread Qt did not start).
std::mutex warnlock;
std::vector<std::string> warnings;
QtMessageHandler previous = nullptr;
void keepwarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // (the offscreen platform cannot pass size hints on: not ours)
    if (type != QtDebugMsg && type != QtInfoMsg && text != "This plugin does not support propagateSizeHints()") {
        std::lock_guard<std::mutex> lock(warnlock);
        warnings.push_back(text.toStdString());
    }
    if (previous) previous(type, context, text);
}

TEST(ExportsAway, AWorkersCallsWhileVekWaitsInTheExtensionLeaveTheWindowsToVeksThread) {
    // (the boxes shown, on which thread)
    static std::vector<std::string> boxes;
    boxes.clear();
    static const std::thread::id windowthread = std::this_thread::get_id();
    framevek::FrameVek v("vekextaway", [](const platform::BoxRequest& box) {
        boxes.push_back(box.text + (std::this_thread::get_id() == windowthread ? "" : " (not on the window thread)"));
        return platform::BoxAnswer::Ok;
    });
    auto& d = v.d;
    {
        vek::shell::MainWindow& frame = v.frame();
        vek::views::MachineWindows machine;
        vek::views::registermachineviews(frame, *d, machine);
        vek::views::bindmachineexports(frame, *d, machine);
        QApplication::processEvents();
        const int arranged = frame.arrangement();
        warnings.clear();
        previous = qInstallMessageHandler(keepwarning);

        int regs = -1, cmd = -1, exec = -1, box = -1;
        char buffer[64] = "";
        void* window = &regs;
        {
            // vek's thread in the extension's code, which waits for its worker
            vek::CallOut out;
            std::thread worker([&] {
                regs = RegistersDisplay(1);
                cmd = CommandDisplay(1);
                LeftStatus("from the worker");
                SetVekWindowsStyle(3);
                window = CreateMemoryCodeBrowser("worker", 0);
                exec = ExecVekCommand("eval 6*7", buffer, sizeof buffer);
                docmd("eval 2*3", 1);
                box = MyMultMessShow(nullptr, 1, 1, "Worker", "a box of the worker", nullptr);
            });
            worker.join();
        }
        // The answers are there at once; the state is the call's.
        EXPECT_EQ(regs, 1);
        EXPECT_EQ(cmd, 1);
        EXPECT_EQ(window, nullptr);   // (a window not opened yet)
        EXPECT_EQ(exec, 1);
        EXPECT_EQ(box, 1);   // (as closed)
        EXPECT_NE(std::strstr(buffer, "= 42"), nullptr) << buffer;
        EXPECT_EQ(GetVekWindowsStyle(), 3);
        // Nothing of the windows was done on the worker's thread.
        EXPECT_FALSE(machine.regs);
        EXPECT_FALSE(frame.cmdopen());
        EXPECT_TRUE(machine.memory.empty());
        EXPECT_NE(frame.statustext(0), "from the worker");
        EXPECT_EQ(frame.arrangement(), arranged);
        EXPECT_TRUE(boxes.empty());
        // vek's thread does it once it serves the calls again.
        QApplication::processEvents();
        vek::pumpexports();
        ASSERT_TRUE(machine.regs);
        EXPECT_EQ(machine.regs->mdiArea(), frame.mdi());   // in the main window, not a window of its own
        EXPECT_TRUE(frame.cmdopen());
        ASSERT_EQ(machine.memory.size(), 1u);
        EXPECT_EQ(machine.memory[0]->mdiArea(), frame.mdi());
        EXPECT_EQ(frame.statustext(0), "from the worker");
        EXPECT_EQ(frame.arrangement(), 191);
        EXPECT_EQ(boxes, std::vector<std::string>{"a box of the worker"});
        qInstallMessageHandler(previous);
        for (const std::string& w : warnings) ADD_FAILURE() << "Qt: " << w;
        vek::views::unbindmachineexports();
    }
}

}  // namespace
