// The views in the main window over a real debugger that loaded the loop
// program (tests/vekcontrol/loop.s with its main.c lines).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QTreeView>

#include <cstdlib>
#include <fstream>

#include "tests/vekcontrol/loopprogram.h"
#include "tests/vekshell/shelltest.h"
#include "vek/command/control/control.h"
#include "vek/command/data/data.h"
#include "vek/core/session/session.h"
#include "vek/core/support/symbols.h"
#include "vek/shell/exporthost.h"
#include "vek/shell/sessions.h"
#include "vek/command/ext/vekext.h"
#include "vek/shell/shellmain.h"
#include "vek/views/machinedialogs.h"
#include "vek/views/qt/eventdialogs.h"
#include "vek/views/qt/pickdialogs.h"
#include "vek/views/qt/listprint.h"
#include "vek/views/model/eventview.h"
#include <QComboBox>
#include "vek/resources/menus.h"
#include "vek/views/windows.h"

namespace vekwindowstest {

using namespace vek::views;

using vektest::program;

// The program of defs.s with its source defs.c: a #define, a typedef, a
// label (done) and a call of abs.
inline const char* const kDefsLines[] = {
    "#define LIMIT 7",
    "typedef int count_t;",
    "int abs(int i);",
    "count_t total;",
    "int main(void)",
    "{",
    "    count_t k;",
    "    k = LIMIT;",
    "    total = abs(-k);",
    "done:",
    "    return total;   /* not strlen (total) */",
    "}",
};

// What a command line typed in the Command window prints.
inline std::string printedby(vek::shell::MainWindow& frame, const std::string& line) {
    const char* text = vek::WinitFakeIo();
    sendcmd(frame, line);
    std::string out = text;
    vek::WinStopFakeIo();
    return out;
}

inline const std::string& defsprogram() {
    static const std::string path = vektest::assemble(DEFS_SOURCE, "defs.o");
    return path;
}

class Windows : public vekshelltest::ShellTest {
protected:
    scratch::Dir src;
    std::unique_ptr<vek::Session> session;
    std::unique_ptr<vek::Debugger> d;
    std::unique_ptr<vek::shell::DebuggerCommands> commands;
    std::unique_ptr<ViewSet> views;

    // A frame with the views over a debugger that loaded the program (the
    // loop program unless another object is named). In the program's
    // order: the main window, the views, the start-up (the saved layout,
    // the arrangement), the program.
    vek::shell::MainWindow& open(const std::string& object = program()) {
        session = vek::freshsession();
        d = std::make_unique<vek::Debugger>(*session);
        vek::adddatacommands();
        d->quiet = true;
        commands = std::make_unique<vek::shell::DebuggerCommands>(*d);
        shell = std::make_unique<vek::shell::Shell>(commands.get());
        auto& frame = shell->frame();
        frame.show();
        std::ofstream c(src.file("main.c"));
        for (int i = 1; i <= 18; ++i) c << (i == 13 ? "    s = 0;" : "/* line */") << "\n";
        c.close();
        d->srcpath.text = src.path().string();
        views = std::make_unique<ViewSet>(frame, *d);
        frame.startup();
        QApplication::processEvents();
        EXPECT_FALSE(object.empty());
        frame.dispatch(102, QString::fromStdString(object));
        return frame;
    }
    // The defs program opened (or loaded into the open frame), with defs.c
    // in the source folder, and stopped at its line 9, the Source window
    // showing it.
    vek::shell::MainWindow& stoppedindefs() {
        std::ofstream c(src.file("defs.c"));
        for (const char* line : kDefsLines) c << line << "\n";
        c.close();
        const bool opened = views != nullptr;
        vek::shell::MainWindow& frame = opened ? shell->frame() : open(defsprogram());
        if (opened) frame.dispatch(102, QString::fromStdString(defsprogram()));
        sendcmd(frame, "break defs.c:9");
        sendcmd(frame, "go");
        sendcmd(frame, "delete *");
        EXPECT_EQ(views->sources.mainpane()->currentline(), 9);
        return frame;
    }
    // The item of a source window's strip with that id (popups too).
    static QAction* stripitem(SourcePane* pane, int32_t id) {
        if (!pane->strip) return nullptr;
        for (QAction* a : pane->strip->findChildren<QAction*>())
            if (a->data().toInt() == id) return a;
        return nullptr;
    }
    // Chooses the item of that name in a form's first choice.
    static bool choosenamed(FormDialog& f, const QString& name) {
        const int at = f.findChildren<QComboBox*>().value(0) ? f.findChildren<QComboBox*>()[0]->findText(name) : -1;
        if (at < 0) return false;
        f.setchoice(0, at);
        return true;
    }
    void TearDown() override {
        views.reset();
        formanswer() = nullptr;
        vekshelltest::ShellTest::TearDown();
        d.reset();
        session.reset();
    }
    std::vector<QString> titles() {
        std::vector<QString> t;
        for (auto* sub : shell->frame().mdi()->subWindowList()) t.push_back(sub->windowTitle());
        return t;
    }
    bool hastitle(const QString& title) {
        auto t = titles();
        return std::find(t.begin(), t.end(), title) != t.end();
    }
    static void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // A static variable s of main at 0x2000 (null without main); one only,
    // however often asked.
    const vek::VarRecord* addstatic() {
        vek::FunctionRecord* main = vek::findfunc(d->di(), "main", nullptr);
        if (!main) return nullptr;
        for (const vek::VarRecord& v : main->vars)
            if (v.name == "s") return &v;
        vek::VarRecord s;
        s.name = "s";
        s.type = 24;
        s.sclass = vek::sc::Fix;
        s.value = 0x2000;
        main->vars.push_back(s);
        return &main->vars.back();
    }
    // Stopped in main at line 13 with its static s (at 0x2000, holding
    // value) in the Monitors window: the window's tree (null on failure).
    QTreeWidget* monitorstatic(vek::shell::MainWindow& frame, uint32_t value) {
        if (!addstatic()) return nullptr;
        for (int n = 0; n < 50 && (!d->innermost() || d->innermost()->line < 13); ++n) frame.dispatch(203);
        if (!d->innermost() || d->innermost()->line < 13) return nullptr;
        session->target.mem.putlong(0x2000, value);
        sendcmd(frame, "monit s");
        if (!views->monitors) return nullptr;
        QTreeWidget* tree = views->monitors->view();
        return tree->topLevelItemCount() == 1 ? tree : nullptr;
    }
    // name.c holding text, built with qvbuild +debug and flags (-O, say) in
    // the source folder: the object ("" when the build failed; its messages
    // in name.log).
    std::string built(const std::string& name, const char* text, const std::string& flags = "") {
        std::ofstream(src.file(name + ".c")) << text;
        const std::string stem = src.path().string() + "/" + name;
        const std::string cmd = std::string(QVBUILD_PATH) + " +debug " + flags + " -o " + stem + ".o " + stem +
                                ".c >" + stem + ".log 2>&1";
        return std::system(cmd.c_str()) == 0 ? stem + ".o" : std::string();
    }
    // A control of a dialog by its number.
    static QPushButton* button(QDialog* dialog, int number) {
        auto* b = dialog->findChild<QPushButton*>(QString::number(number));
        EXPECT_NE(b, nullptr) << number;
        return b;
    }
    static QComboBox* combo(QDialog* dialog, int number) {
        auto* c = dialog->findChild<QComboBox*>(QString::number(number));
        EXPECT_NE(c, nullptr) << number;
        return c;
    }
    static QStringList items(QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
    // The centre of a cell of a source pane (column 0: the line number's
    // first digit).
    static QPoint cell(SourcePane* p, int line, int column) {
        return QPoint((column - p->scroll().firstcol) * p->charwidth() + p->charwidth() / 2,
                      (line - 1 - p->scroll().firstline) * p->lineheight() + p->lineheight() / 2);
    }
    // A long variable of a function, kept at 0x2000; first puts it before
    // the others (where arguments are).
    vek::FunctionRecord* staticvar(const char* func, const char* name, bool first) {
        vek::FunctionRecord* f = vek::findfunc(d->di(), func, nullptr);
        if (!f) return nullptr;
        vek::VarRecord v;
        v.name = name;
        v.type = 24;
        v.sclass = vek::sc::Fix;
        v.value = 0x2000;
        f->vars.insert(first ? f->vars.begin() : f->vars.end(), v);
        return f;
    }
};

}  // namespace vekwindowstest
