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

#include "fxobject.h"
#include "scratch.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/ext.h"
#include "vek/command/ext/vekext.h"
#include "vek/core/session/session.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/output.h"
#include "vek/shell/exporthost.h"
#include "vek/shell/shell.h"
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

struct Recorder : vek::shell::CommandHost {
    void docmd(const std::string&) override {}
};

TEST(ExportsAway, AWorkersCallsWhileVekWaitsInTheExtensionLeaveTheWindowsToVeksThread) {
    scratch::Dir dir("vekextaway");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    vek::resetoutput();
    vek::shell::responder() = {};
    vek::shell::responder().box = [](const platform::BoxRequest& box) {
        ADD_FAILURE() << "a box: " << box.text;
        return platform::BoxAnswer::Ok;
    };
    auto s = vek::freshsession();
    auto d = std::make_unique<vek::Debugger>(*s);
    vek::resetextensions(d.get());
    vek::resetexports();
    const std::string obj = dir.file("fx.o");
    fixture::writefile(obj, fx::object());
    d->quiet = true;
    d->docmd(("load " + obj).c_str(), 1);
    {
        Recorder recorder;
        vek::shell::Shell screen(&recorder);
        vek::shell::MainWindow& frame = screen.frame();
        frame.show();
        frame.startup();
        vek::shell::bindexports(frame);
        vek::views::MachineWindows machine;
        vek::views::registermachineviews(frame, *d, machine);
        vek::views::bindmachineexports(frame, *d, machine);
        QApplication::processEvents();
        const int arranged = frame.arrangement();
        warnings.clear();
        previous = qInstallMessageHandler(keepwarning);

        int regs = -1, cmd = -1, exec = -1;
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
            });
            worker.join();
        }
        // The answers are there at once; the state is the call's.
        EXPECT_EQ(regs, 1);
        EXPECT_EQ(cmd, 1);
        EXPECT_EQ(window, nullptr);   // (a window not opened yet)
        EXPECT_EQ(exec, 1);
        EXPECT_NE(std::strstr(buffer, "= 42"), nullptr) << buffer;
        EXPECT_EQ(GetVekWindowsStyle(), 3);
        // Nothing of the windows was done on the worker's thread.
        EXPECT_FALSE(machine.regs);
        EXPECT_FALSE(frame.cmdopen());
        EXPECT_TRUE(machine.memory.empty());
        EXPECT_NE(frame.statustext(0), "from the worker");
        EXPECT_EQ(frame.arrangement(), arranged);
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
        qInstallMessageHandler(previous);
        for (const std::string& w : warnings) ADD_FAILURE() << "Qt: " << w;
        vek::views::unbindmachineexports();
        vek::shell::unbindexports();
    }
    vek::resetextensions(nullptr);
    d.reset();
    s.reset();
    vek::shell::responder() = {};
    platform::setwindowhost(nullptr);
}

}  // namespace
