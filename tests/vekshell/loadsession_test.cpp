// Loading from the File menu (recent files, the last load, progress) and
// session and layout files through the menus.
#include <filesystem>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <cstdlib>

#include "tests/vekshell/shelltest.h"
#include "vek/command/control/control.h"
#include "vek/core/session/session.h"
#include "vek/resources/menus.h"
#include "vek/shell/loaddialogs.h"
#include "vek/shell/sessions.h"
#include "vek/shell/shellmain.h"

namespace vekshelltest {
namespace {

using vek::shell::MainWindow;

// Runs the assembler on LOOP_SOURCE with its output thrown away, and returns the object's path, or
// an empty string when the command fails, which the callers assert against.
std::string assemble(const qvtest::Scratch& dir) {
    const std::string obj = (dir.dir() / "loop.o").string();
    const std::string cmd = std::string(CAPPC_PATH) + " -a -o " + obj + " " + LOOP_SOURCE + " >/dev/null";
    return std::system(cmd.c_str()) == 0 ? obj : std::string();
}

// Collects the File menu entries whose data lies in 180 to 184, five ids that the test below
// matches against the five Files keys, in menu order.
std::vector<std::string> recentitems(MainWindow& frame) {
    std::vector<std::string> out;
    for (QAction* a : frame.menuat(vek::resources::FileMenu)->actions())
        if (a->data().toInt() >= 180 && a->data().toInt() <= 184) out.push_back(a->text().toStdString());
    return out;
}

TEST_F(ShellTest, LoadRemembersTheFileAndTheRecentList) {
    MainWindow& frame = start();
    // Nothing is created at this path; the recorder only captures the command text, so the
    // directory d need not exist.
    const std::string path = scratch.dir().string() + "/d/a.o";
    vek::shell::responder().file = [&](const QString& title) {
        EXPECT_EQ(title, "Load");
        return QString::fromStdString(path);
    };
    frame.dispatch(101);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0], "load " + path);
    // The chosen path is split in two: for ".../d/a.o" the file is "a.o" and the directory
    // ".../d".
    EXPECT_EQ(frame.settings().read("Load", "File", ""), "a.o");
    EXPECT_EQ(frame.settings().read("Load", "Directory", ""), scratch.dir().string() + "/d");
    EXPECT_EQ(frame.settings().read("Files", "1", ""), path);
    // The menu text puts the accelerator "&1 " before the full path.
    EXPECT_EQ(recentitems(frame), std::vector<std::string>{"&1 " + path});
    // An empty string from the file answer stands for Cancel in the dialog, so 103 records no
    // command.
    vek::shell::responder().file = [](const QString&) { return QString(); };
    frame.dispatch(103);  // Cancel: nothing
    EXPECT_EQ(recorder.lines.size(), 1u);

    // A path already at key 3 moves to the front; a sixth pushes the oldest
    // out. A name from the command line is kept as its full path, as the
    // dialog gives it, so that each file has one form in the list.
    auto full = [](const std::string& name) { return std::filesystem::absolute(name).lexically_normal().string(); };
    // Five entries are seeded in their full form, so that the names passed below can match them.
    for (int i = 1; i <= 5; ++i) frame.settings().write("Files", std::to_string(i), full("p" + std::to_string(i)));
    // "p3" resolves to the same full path as key 3, so it moves to the front instead of being
    // added twice, giving p3, p1, p2, p4, p5.
    vek::shell::openprogram(frame, 102, "p3");
    // "./p6" normalises to full("p6"), which is new, so it goes to the front and p5, the last,
    // drops out: p6, p3, p1, p2, p4.
    vek::shell::openprogram(frame, 102, "./p6");
    std::vector<std::string> keys;
    for (int i = 1; i <= 5; ++i) keys.push_back(frame.settings().read("Files", std::to_string(i), ""));
    EXPECT_EQ(keys, (std::vector<std::string>{full("p6"), full("p3"), full("p1"), full("p2"), full("p4")}));
    EXPECT_EQ(recentitems(frame).size(), 5u);
    // 180 is p6 and 181 is p3, so 182 loads the third entry, p1.
    frame.dispatch(182);
    EXPECT_EQ(recorder.lines.back(), "load " + full("p1"));
}

// The session dialogs offer session files; the layout dialogs layout files
// and session files, which hold a layout too.
TEST_F(ShellTest, SessionAndLayoutDialogsOfferTheirFiles) {
    MainWindow& frame = start();
    const QStringList sessions{"Session Files (*.ssn)", "All Files (*)"};
    const QStringList layouts{"Layout Files (*.lyt)", "Session Files (*.ssn)", "All Files (*)"};
    // Each menu id is paired with the filter list its dialog must offer, in order.
    const std::pair<int, QStringList> cases[] = {{131, sessions}, {132, sessions}, {133, layouts}, {134, layouts}};
    for (const auto& [id, filters] : cases) {
        QStringList offered;
        // With no file answer set, the file dialog itself reaches the dialog answer, which reads
        // its filters.
        vek::shell::responder().file = nullptr;
        vek::shell::responder().dialog = [&](QDialog* shown) {
            // Any other dialog leaves offered empty, so the comparison below fails for that id.
            if (auto* files = qobject_cast<QFileDialog*>(shown)) offered = files->nameFilters();
            // Rejecting cancels each dialog, so no command may be recorded.
            shown->reject();
        };
        frame.dispatch(id);
        EXPECT_EQ(offered, filters) << id;
    }
    EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(ShellTest, ProgressBarsAndCancel) {
    // A total of 0 fills nothing; 50 of 100 fills half of 200; a value past the total is clamped
    // to the full 200.
    EXPECT_EQ(vek::shell::ProgressBar::filled(5, 0, 200), 0);  // an empty section
    EXPECT_EQ(vek::shell::ProgressBar::filled(50, 100, 200), 100);
    EXPECT_EQ(vek::shell::ProgressBar::filled(500, 100, 200), 200);
    // Values at the top of the 32-bit range still give the full width.
    EXPECT_EQ(vek::shell::ProgressBar::filled(UINT32_MAX, UINT32_MAX, 200), 200);

    MainWindow& frame = start();
    vek::shell::LoadProgress progress(frame);
    progress.progressopen(0, "a.o", 0);
    progress.progresstitle(".bss", 0x2000, 0);
    // grab() paints the bar off screen, so the zero total is drawn as well as computed.
    progress.dialog()->bar()->grab();  // paints a bar of total 0
    EXPECT_EQ(progress.dialog()->field(105)->text(), ".bss");
    EXPECT_EQ(progress.dialog()->field(107)->text(), "0x2000");
    // Commands are refused while the load goes on.
    const int beeps = frame.beeps;
    // While the progress dialog is open a menu command only beeps and records nothing.
    frame.dispatch(101);
    EXPECT_EQ(frame.beeps, beeps + 1);
    EXPECT_TRUE(recorder.lines.empty());
    // Escape marks the load as stopped; the next step call is where stopped() turns true.
    QTest::keyClick(progress.dialog(), Qt::Key_Escape);
    progress.progressstep(1);
    EXPECT_TRUE(progress.stopped());
    progress.progressclose();
    // Closing the progress leaves the frame not running.
    EXPECT_FALSE(frame.running());
}

TEST_F(ShellTest, CancelInTheDebugBuildKeepsTheProgram) {
    const std::string program = assemble(scratch);
    ASSERT_FALSE(program.empty());
    auto session = vek::freshsession();
    vek::Debugger debugger(*session);
    vek::shell::DebuggerCommands commands(debugger);
    MainWindow& frame = start(&commands);
    vek::shell::LoadProgress progress(frame);
    // Routing the session's load report through the progress dialog makes both load dialogs reach
    // the dialog answer.
    session->loadreport.progress = &progress;
    std::vector<std::string> titles;
    vek::shell::responder().dialog = [&](QDialog* d) {
        titles.push_back(d->windowTitle().toStdString());
        // Only the debug data step is cancelled; the File Load dialog is let through.
        if (d->windowTitle() == "Building Debug Data") d->reject();
    };
    vek::shell::openprogram(frame, 102, program);
    // Reset before the locals go: progress is destroyed before session, which must not keep a
    // pointer to it.
    session->loadreport.progress = nullptr;
    EXPECT_EQ(titles, (std::vector<std::string>{"File Load", "Building Debug Data"}));
    // A non-zero word at 0x1000 shows the loaded code stayed, while the debug files list stays
    // empty.
    EXPECT_NE(session->target.mem.peeklong(0x1000), 0u);  // the code is there
    EXPECT_TRUE(debugger.di().files.empty());
    EXPECT_FALSE(frame.running());
}

// The loop program loaded, a break and a monitor, the Command window open.
struct Sessions : ShellTest {
    // Declaration order matters: debugger is built on *session and commands on *debugger, so
    // members initialise in that order.
    std::unique_ptr<vek::Session> session = vek::freshsession();
    std::unique_ptr<vek::Debugger> debugger = std::make_unique<vek::Debugger>(*session);
    vek::shell::DebuggerCommands commands{*debugger};
    // The path the file answer returns; menu() sets it before each dispatch.
    std::string chosen;

    MainWindow& open() {
        MainWindow& frame = start(&commands);
        // Ties the debugger's session files to this frame's windows before any session menu is
        // used.
        vek::usesessionfiles(*debugger, vek::shell::sessionwindows(frame));
        vek::shell::responder().file = [this](const QString&) { return QString::fromStdString(chosen); };
        return frame;
    }
    // Puts the name in the scratch directory, runs the menu id with that path as the dialog's
    // answer, and returns the path for messages.
    std::string menu(MainWindow& frame, int32_t id, const std::string& name) {
        chosen = scratch.dir().string() + "/" + name;
        frame.dispatch(id);
        return chosen;
    }
};

TEST_F(Sessions, SaveLoadSaveIsTheSameFile) {
    const std::string program = assemble(scratch);
    ASSERT_FALSE(program.empty());
    MainWindow& frame = open();
    debugger->docmd(("load " + program).c_str(), 1);
    // An internal event between the two is not written and breaks no numbering.
    debugger->docmd("break /i /C:3 main.c:15", 1);
    // This internal event falls between events 1 and 2, yet the file numbers them 1 and 2.
    debugger->newaddrevent("", 0x1234, 1, 0, false, true);
    debugger->docmd("break main.c:16; monit /x 1+2", 1);
    // 300 toggles the Command window: here it opens, and below it closes again.
    frame.dispatch(300);
    frame.cmdhost()->setGeometry(10, 20, 200, 100);
    frame.dispatch(193);
    menu(frame, 132, "s");
    const std::string saved = scratch.read("s.ssn");
    EXPECT_NE(saved.find("Tile=FREE\n"), std::string::npos) << saved;
    // Set to 200 by 100, the window is written as 211 by 121 and reads back as 200 by 100.
    EXPECT_NE(saved.find("Command=YES,10,20,211,121\n"), std::string::npos) << saved;
    // The second break has no options, so two blanks stand between break and its place.
    EXPECT_NE(saved.find("1=break /i /C:3 main.c:15\n2=break  main.c:16\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[Monitors]\n1=monit /x 1+2\n\n"), std::string::npos) << saved;
    // The settings keep only the file name; the ".ssn" was added to the name "s".
    EXPECT_EQ(frame.settings().read("Session", "File", ""), "s.ssn");

    // Everything away, then back from the file.
    debugger->docmd("delete *; delete /M *", 1);
    // Drops the internal event too, so after the load exactly the two written events exist.
    debugger->dropinternalevents();
    frame.dispatch(300);
    ASSERT_EQ(frame.cmdhost(), nullptr);
    menu(frame, 131, "s.ssn");
    ASSERT_NE(frame.cmdhost(), nullptr);
    EXPECT_EQ(frame.cmdhost()->geometry(), QRect(10, 20, 200, 100));
    ASSERT_EQ(debugger->events.size(), 2u);
    EXPECT_FALSE(debugger->events[0]->enabled);
    EXPECT_EQ(debugger->events[0]->count, 3u);
    ASSERT_EQ(debugger->monitors.size(), 1u);
    menu(frame, 132, "t.ssn");
    // Saving what was loaded gives the same bytes.
    EXPECT_EQ(scratch.read("t.ssn"), saved);

    // A session loaded as a layout: windows only; a layout as a session
    // loads no program and keeps the frames.
    debugger->docmd("go main.c:16", 1);
    const size_t frames = debugger->frames.size();
    ASSERT_GT(frames, 0u);
    debugger->docmd("delete *", 1);
    // 133 loads s.ssn as a layout, so its events are not restored.
    menu(frame, 133, "s.ssn");
    EXPECT_TRUE(debugger->events.empty());
    menu(frame, 134, "l");
    // The layout file gets the extension ".lyt" and has no [Load] section.
    EXPECT_EQ(scratch.read("l.lyt").find("[Load]"), std::string::npos);
    menu(frame, 131, "l.lyt");
    EXPECT_EQ(debugger->frames.size(), frames);
    EXPECT_TRUE(debugger->events.empty());
}

// A window minimised when the session is saved keeps the place it comes back
// to, not its icon's; the load shows it there.
TEST_F(Sessions, AMinimisedWindowKeepsItsPlace) {
    MainWindow& frame = open();
    // The window is placed while shown normally, then minimised before the save.
    frame.dispatch(193);
    frame.dispatch(300);
    ASSERT_NE(frame.cmdhost(), nullptr);
    frame.cmdhost()->setGeometry(10, 20, 200, 100);
    frame.cmdhost()->showMinimized();
    ASSERT_TRUE(frame.cmdhost()->isMinimized());
    menu(frame, 132, "s");
    const std::string saved = scratch.read("s.ssn");
    // The normal geometry is written, not the icon's place, with the same 211 by 121 as a shown
    // window.
    EXPECT_NE(saved.find("Command=YES,10,20,211,121\n"), std::string::npos) << saved;
    menu(frame, 131, "s.ssn");
    ASSERT_NE(frame.cmdhost(), nullptr);
    EXPECT_FALSE(frame.cmdhost()->isMinimized());
    EXPECT_EQ(frame.cmdhost()->geometry(), QRect(10, 20, 200, 100));
}

// A session file's path is the sources': a command file the user names is
// not looked for along it, the end command file neither, and Save
// Configuration keeps the user's own path.
TEST_F(Sessions, ASessionsPathReachesTheSourcesOnly) {
    MainWindow& frame = open();
    // The end command file lies only along the session's path, .hidden.
    scratch.write(".hidden/end.in", "break @0x1000\n");
    scratch.write("s.ssn", "[Options]\nPath=.hidden\n[Windows]\nVek=YES,0,0,600,400\n");
    frame.settings().write("OPTIONS", "ENDFILE", "end.in");
    debugger->docmd("path \"mine\"", 1);
    menu(frame, 131, "s.ssn");
    EXPECT_EQ(debugger->srcpath.text, ".hidden");
    // The first toggles saving on exit; the second saves now, and "mine" is written, not the
    // session's ".hidden".
    frame.dispatch(112);   // Save Configuration on Exit
    frame.dispatch(111);
    EXPECT_EQ(frame.settings().read("Options", "Path", ""), "mine");
    frame.settings().write("Options", "Path", "");
    // Emptied so that the last box checked comes from the shutdown.
    boxes.clear();
    EXPECT_TRUE(frame.close());
    frame.shutdown();
    // The save on exit also writes the user's path over the blank written above.
    EXPECT_EQ(frame.settings().read("Options", "Path", ""), "mine");
    // The break in .hidden/end.in never ran, since end.in is not looked for along the session's
    // path.
    EXPECT_TRUE(debugger->events.empty());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("end.in: cannot redirect"), std::string::npos) << boxes.back().text;
}

// quit typed in the Command window ends as the close box does: the end
// command file runs whole, and a quit inside it ends it.
TEST_F(Sessions, ATypedQuitRunsTheEndFile) {
    MainWindow& frame = open();
    // The quit on the second line must stop the file before the third.
    scratch.write("end.in", "break @0x1000\nquit\nbreak @0x1004\n");
    frame.settings().write("OPTIONS", "ENDFILE", "end.in");
    commands.doblock("quit");
    EXPECT_FALSE(frame.isVisible());
    // Only the first break ran, at 0x1000.
    ASSERT_EQ(debugger->events.size(), 1u);
    EXPECT_EQ(debugger->events[0]->address, 0x1000u);
    EXPECT_TRUE(debugger->quitting);
}

TEST_F(Sessions, BadFilesChangeNothing) {
    MainWindow& frame = open();
    // A file with events but nothing marking it as a session file is refused before anything is
    // loaded.
    scratch.write("bad.ssn", "[Events]\n1=break @0x1000\n");
    menu(frame, 131, "bad.ssn");
    EXPECT_TRUE(debugger->events.empty());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("File: " + chosen + " Not a Session file"), std::string::npos)
        << boxes.back().text;
    // The directory "none" does not exist, so the write fails and its path is shown.
    menu(frame, 132, "none/x.ssn");
    EXPECT_NE(boxes.back().text.find("Can't Write Session File: " + chosen), std::string::npos)
        << boxes.back().text;
}

}  // namespace
}  // namespace vekshelltest

namespace vekshelltest {
namespace {

TEST_F(Sessions, ReloadSegmentCopiesTheChosenSegmentsAgain) {
    MainWindow& frame = open();
    // Before any load there is no segment list, and a box says so.
    frame.dispatch(146);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("No Segment list available"), std::string::npos) << boxes.back().text;
    const std::string program = assemble(scratch);
    ASSERT_FALSE(program.empty());
    debugger->docmd(("load " + program).c_str(), 1);
    const uint32_t code = session->target.mem.peeklong(0x1000);
    // The word at 0x1000 is cleared so that the reload has to write it back.
    session->target.mem.putlong(0x1000, 0);
    std::vector<std::string> shown;
    vek::shell::responder().dialog = [&](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("segments");
        for (int i = 0; list && i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
        // All entries are selected before Ok is clicked; the second loop runs only after the first
        // has selected everything.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "&Select All") b->click();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "&Ok") b->click();
    };
    frame.dispatch(146);
    ASSERT_FALSE(shown.empty());
    // rfind(..., 0) == 0 tests that the first entry starts with ".text at: 0x1000 (0x".
    EXPECT_EQ(shown[0].rfind(".text at: 0x1000 (0x", 0), 0u) << shown[0];
    EXPECT_EQ(session->target.mem.peeklong(0x1000), code);
}

}  // namespace
}  // namespace vekshelltest

namespace vekshelltest {
namespace {

TEST_F(ShellTest, LoadAndStartFromTakesTheStartAsTheEntry) {
    MainWindow& frame = start();
    vek::shell::responder().file = [](const QString&) { return QString("a.o"); };
    vek::shell::responder().dialog = [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Start From");
        // The blanks around " main " are trimmed before the start goes into /O:.
        if (auto* f = d->findChild<QLineEdit*>("start")) f->setText(" main ");
        d->accept();
    };
    frame.dispatch(104);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"load /O:main a.o", "go"}));
    // Rejecting Start From loads nothing, so the two lines stay.
    vek::shell::responder().dialog = [](QDialog* d) { d->reject(); };
    frame.dispatch(104);
    EXPECT_EQ(recorder.lines.size(), 2u);
}

}  // namespace
}  // namespace vekshelltest

namespace vekshelltest {
namespace {

TEST_F(Sessions, MemoryWindowsAreKeptByTheirPart) {
    using vek::shell::DataWindowPlace;
    DataWindowPlace code{true, 0x1000, 16, 1, 1, 4, 10, 210, 20, 120};
    DataWindowPlace data{false, 0x2000, 8, 0, 4, 3, 0, 300, 0, 50};
    // The code form writes the address in hex and then only the last four numbers; the data form
    // writes all nine.
    EXPECT_EQ(vek::shell::datavalue(code), "C,1000,10,210,20,120");
    EXPECT_EQ(vek::shell::datavalue(data), "D,2000,8,0,4,3,0,300,0,50");
    DataWindowPlace back;
    // The data line reads back into a place that writes the same text.
    ASSERT_TRUE(vek::shell::readdatavalue("D,2000,8,0,4,3,0,300,0,50", back));
    EXPECT_EQ(vek::shell::datavalue(back), "D,2000,8,0,4,3,0,300,0,50");
    // Refused: an unknown kind, a non-hex address, 2 and 3 where the good line has 0 and 4, a code
    // line one number short, and an empty one.
    for (const char* bad : {"X,1", "C,zz,1,2,3,4", "D,10,8,2,4,3,0,1,2,3", "D,10,8,0,3,3,0,1,2,3", "C,10,1,2,3", "C,"})
        EXPECT_FALSE(vek::shell::readdatavalue(bad, back)) << bad;

    std::vector<DataWindowPlace> open{code, data}, opened;
    int closed = 0;
    auto& memory = vek::shell::sessionmemorywindows();
    // The hooks are replaced by lambdas that record what the session code asks for.
    memory.list = [&] { return open; };
    memory.closeall = [&] { ++closed; };
    memory.open = [&](const DataWindowPlace& w, bool) { opened.push_back(w); };
    // Qualified, because the local vector named open hides the member function.
    MainWindow& frame = Sessions::open();
    menu(frame, 132, "m.ssn");
    EXPECT_NE(scratch.read("m.ssn").find("[Data]\n1=C,1000,10,210,20,120\n2=D,2000,8,0,4,3,0,300,0,50\n"),
              std::string::npos)
        << scratch.read("m.ssn");
    // Loading m.ssn as a layout neither closes nor opens memory windows.
    menu(frame, 133, "m.ssn");  // a layout: no memory windows
    EXPECT_EQ(closed, 0);
    // Loading it as a session closes all memory windows once, then opens both written places in
    // order.
    menu(frame, 131, "m.ssn");
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(vek::shell::datavalue(opened[1]), vek::shell::datavalue(data));
    // Resets the global hooks so later tests do not call lambdas holding these locals.
    memory = {};
}

}  // namespace
}  // namespace vekshelltest
