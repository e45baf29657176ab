// The animation link over a stand-in library, and the web page menu.
#include <dlfcn.h>

#include <QDesktopServices>
#include <QMenuBar>
#include <QUrl>

#include <cstdlib>

#include "tests/vekshell/shelltest.h"
#include "vek/command/control/control.h"
#include "vek/core/session/session.h"
#include "vek/shell/amclink.h"

namespace vekshelltest {

// Catches the addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each address handed to open, in order; stays empty when nothing was opened.
    QList<QUrl> opened;
public Q_SLOTS:
    // Registered by name through QDesktopServices::setUrlHandler, so it must stay a slot named
    // "open".
    void open(const QUrl& url) { opened.push_back(url); }
};

namespace {

// True only when a top-level menu bar action's text is exactly "MODEL LINK".
bool hasmodelmenu(vek::shell::MainWindow& frame) {
    for (QAction* a : frame.menuBar()->actions())
        if (a->text() == "MODEL LINK") return true;
    return false;
}

// Assembles LOOP_SOURCE into loop.o in the scratch folder; gives the object's path, or an empty
// string when cappc's status is nonzero (its output is thrown away).
std::string assembled(const qvtest::Scratch& dir) {
    std::string obj = (dir.dir() / "loop.o").string();
    std::string cmd = std::string(CAPPC_PATH) + " -a -o " + obj + " " + LOOP_SOURCE + " >/dev/null";
    return std::system(cmd.c_str()) == 0 ? obj : std::string();
}

TEST_F(ShellTest, WithoutTheLinkLibraryThereIsNoModelMenu) {
    vek::shell::MainWindow& frame = start();
    // A folder that does not exist loads nothing: no menu is added and no library handle is kept.
    EXPECT_FALSE(vek::shell::amcload(frame, (scratch.dir() / "none").string()));
    EXPECT_FALSE(hasmodelmenu(frame));
    EXPECT_EQ(vek::shell::amclink().library, nullptr);
}

TEST_F(ShellTest, TheLinkHearsRunsAndBreakpoints) {
    std::string program = assembled(scratch);
    ASSERT_FALSE(program.empty());
    auto session = vek::freshsession();
    vek::Debugger d(*session);
    vek::shell::MainWindow& frame = start();
    ASSERT_TRUE(vek::shell::amcload(frame, AMCFAKE_DIR));
    EXPECT_TRUE(hasmodelmenu(frame));
    // The library in AMCFAKE_DIR keeps a text log of its calls; these two symbols read and empty
    // it.
    auto calls = reinterpret_cast<const char* (*)()>(dlsym(vek::shell::amclink().library, "amcfake_calls"));
    auto clear = reinterpret_cast<void (*)()>(dlsym(vek::shell::amclink().library, "amcfake_clear"));
    ASSERT_TRUE(calls && clear);
    EXPECT_STREQ(calls(), "Init\n");
    // Commands 9200 and 9201 connect and disconnect the link.
    frame.dispatch(9200);
    EXPECT_TRUE(vek::shell::amclink().connected);
    d.docmd(("load " + program).c_str(), 1);
    d.docmd("break main.c:15", 1);
    // Emptying the log here keeps the load and break calls out of it, so only the run's calls are
    // compared.
    clear();
    d.docmd("go", 1);
    EXPECT_STREQ(calls(), "Running\nBkptCheck 1\nStopped\n");
    frame.dispatch(9201);
    EXPECT_FALSE(vek::shell::amclink().connected);
    // Unloads the library so later tests start without it.
    vek::shell::amcunload();
}

TEST_F(ShellTest, ALinkWhoseInitRefusesLeavesInertMenuCommands) {
    // Set only around the load, so no later start sees it.
    setenv("VEKAMC_INIT", "0", 1);
    vek::shell::MainWindow& frame = start();
    EXPECT_TRUE(vek::shell::amcload(frame, AMCFAKE_DIR));
    unsetenv("VEKAMC_INIT");
    EXPECT_TRUE(hasmodelmenu(frame));
    // The menu is built, but the refused library is not kept, so 9200 cannot connect.
    EXPECT_EQ(vek::shell::amclink().library, nullptr);
    EXPECT_EQ(vek::shell::amclink().running, nullptr);
    frame.dispatch(9200);
    EXPECT_FALSE(vek::shell::amclink().connected);
}

TEST_F(ShellTest, TheMainPageItemSaysThereIsNoWebPage) {
    // no address of a page that does not exist is opened, in any locale
    vek::shell::MainWindow& frame = start();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // Restored after the loop so later tests see the same default locale.
    const QLocale before;
    for (auto territory : {QLocale::France, QLocale::Germany, QLocale::Japan}) {
        QLocale::setDefault(QLocale(QLocale::AnyLanguage, territory));
        boxes.clear();
        frame.dispatch(14000);
        EXPECT_TRUE(catcher.opened.empty());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Help");
        EXPECT_NE(boxes[0].text.find("no web page"), std::string::npos) << boxes[0].text;
    }
    QLocale::setDefault(before);
    QDesktopServices::unsetUrlHandler("https");
}

}  // namespace
}  // namespace vekshelltest

#include "amclink_test.moc"
