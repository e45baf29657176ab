// The main window: menus, tool bar, commands, run state, function keys,
// settings file and host windows.
#include <filesystem>
#include <functional>
#include <map>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include "tests/vekshell/shelltest.h"
#include "vek/core/session/session.h"
#include "vek/command/control/control.h"
#include "vek/resources/menus.h"
#include "vek/shell/shellmain.h"

namespace vekshelltest {
namespace {

using vek::shell::MainWindow;

TEST_F(ShellTest, StartsWithTenMenusTheToolBarAndTheStatusBar) {
    MainWindow& frame = start();
    EXPECT_EQ(frame.menuBar()->actions().size(), 10);
    // The count covers every action on the tool bar.
    EXPECT_EQ(frame.toolbar()->actions().size(), 26);
    EXPECT_EQ(frame.statustext(0), " Command");
    // Tool action 1 is enabled only during a run, as the endless-run test shows.
    EXPECT_FALSE(frame.toolaction(1)->isEnabled());
    EXPECT_TRUE(frame.toolaction(201)->isEnabled());
    // a first start writes only that the fonts are now in the file
    EXPECT_EQ(ini(), "[OPTIONS]\nNEWFONTS=YES\n");
}

// The entries of each menu have keys of their own: no two of one popup,
// nor two menus of the bar, are marked with the same letter.
TEST_F(ShellTest, EachMenuMarksEachLetterOnce) {
    MainWindow& frame = start();
    std::vector<std::string> twice;
    // This returns the lowercased letter after a single '&'. A doubled "&&" is a literal
    // ampersand, and both characters are skipped: "Save && &Quit" gives 'q'. It returns a null
    // QChar if there is no marked letter, including when the text ends in '&', because the loop
    // stops one character early.
    auto key = [](const QString& text) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&') continue;
            if (text[i + 1] != '&') return text[i + 1].toLower();
            ++i;
        }
        return QChar();
    };
    // A std::function is used so the lambda can call itself for submenus. Each call has its own
    // seen map, so letters are compared only within one popup, or among the bar's own entries.
    std::function<void(const QString&, const QList<QAction*>&)> walk = [&](const QString& name,
                                                                          const QList<QAction*>& actions) {
        std::map<QChar, QString> seen;
        for (QAction* a : actions) {
            // Separators and actions flagged with the "child" property are left out of the
            // comparison.
            if (a->isSeparator() || a->property("child").toBool()) continue;
            if (const QChar k = key(a->text()); !k.isNull()) {
                // A clash is recorded as "menu: first text, second text" and the later text
                // replaces the earlier one, so a third use of the letter is reported against the
                // second.
                if (seen.count(k)) twice.push_back((name + ": " + seen[k] + ", " + a->text()).toStdString());
                seen[k] = a->text();
            }
            if (a->menu()) walk(a->text(), a->menu()->actions());
        }
    };
    walk("the bar", frame.menuBar()->actions());
    EXPECT_EQ(twice, std::vector<std::string>{});
}

TEST_F(ShellTest, MenuAndToolBarCommandsSendTheirCommandLines) {
    MainWindow& frame = start();
    struct Case {
        int32_t id;
        std::vector<std::string> lines;
    } cases[] = {{201, {"go"}},   {203, {"step"}},          {204, {"istep"}},     {205, {"ostep"}},
                 {207, {"go"}},   {208, {"zero /r", "go"}}, {209, {"zero /r"}},   {107, {"zero"}},
                 {211, {"mstep"}}, {216, {"mcstep"}}};
    for (const Case& c : cases) {
        recorder.lines.clear();
        // Ids with a menu action go through trigger(), the rest through dispatch. The void cast
        // gives both arms of the conditional the same type.
        frame.action(c.id) ? frame.action(c.id)->trigger() : (void)frame.dispatch(c.id);
        EXPECT_EQ(recorder.lines, c.lines) << "command " << c.id;
    }
    // The tool bar path must send the same lines as the menus.
    recorder.lines.clear();
    frame.toolaction(201)->trigger();
    frame.toolaction(204)->trigger();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"go", "istep"}));
}

TEST_F(ShellTest, MenuHelpShowsOnStatusPartZero) {
    MainWindow& frame = start();
    QMenu* browse = frame.menuat(2);
    // Hovering a bar entry shows its menu's help, and hovering an entry of the menu shows that
    // entry's help.
    Q_EMIT frame.menuBar()->hovered(browse->menuAction());
    EXPECT_EQ(frame.statustext(0), " Browse Various Objects ");
    Q_EMIT browse->hovered(browse->actions()[10]);
    EXPECT_EQ(frame.statustext(0), " Browse Memory (Code or Data) ");
    Q_EMIT frame.menuat(8)->hovered(frame.menuat(8)->actions()[0]);
    EXPECT_EQ(frame.statustext(0), " Command ");
}

// Commands through a real session, each line also written down.
struct Forwarder : vek::shell::CommandHost {
    vek::shell::CommandHost* to = nullptr;
    std::vector<std::string> lines;
    // Records the line first and then passes it on, so lines keep the order the frame sent them.
    // to must be set before any command arrives.
    void docmd(const std::string& line) override {
        lines.push_back(line);
        to->docmd(line);
    }
};

TEST_F(ShellTest, AnEndlessRunGreysTheMenusEscapeStopsItAndCloseRunsTheEndFile) {
    auto session = vek::freshsession();
    session->target.mem.putword(0x100, 0xe800);  // se_b .
    session->target.regs.setpc(0x100);
    scratch.write("end.cmd", "regs\n");
    writeini("[OPTIONS]\nENDFILE=" + (scratch.dir() / "end.cmd").string() + "\n");
    Forwarder forward;
    vek::Debugger debugger(*session);
    vek::shell::DebuggerCommands commands(debugger);
    forward.to = &commands;
    MainWindow& frame = start(&forward);

    struct Seen {
        // Each starting value is the opposite of what is expected, so if the timer never runs
        // inside the run, every check below fails.
        bool checked = false, file = true, debug = true, go = true, step = true, stop = false, closed = true;
        int beeps = 0;
    } seen;
    // dispatch(201) below returns only when the run ends, so this timer fires from the run's own
    // message pump, 50 ms in.
    QTimer::singleShot(50, &frame, [&] {
        seen.checked = frame.running();
        seen.file = frame.menuat(0)->menuAction()->isEnabled();
        seen.debug = frame.menuat(3)->menuAction()->isEnabled();
        seen.go = frame.toolaction(201)->isEnabled();
        seen.step = frame.toolaction(204)->isEnabled();
        seen.stop = frame.toolaction(1)->isEnabled();
        int before = frame.beeps;
        // A menu command during the run must beep once and do nothing else.
        frame.dispatch(101);
        seen.beeps = frame.beeps - before;
        // Closing is refused while the program runs.
        seen.closed = frame.close();
        // Escape sent to the window area is what stops the run.
        QTest::keyClick(frame.mdi(), Qt::Key_Escape);
    });
    frame.dispatch(201);
    ASSERT_TRUE(seen.checked) << "the run ended before the timer looked";
    EXPECT_FALSE(seen.file);
    EXPECT_FALSE(seen.debug);
    EXPECT_FALSE(seen.go);
    EXPECT_FALSE(seen.step);
    EXPECT_TRUE(seen.stop);
    EXPECT_FALSE(seen.closed);
    EXPECT_EQ(seen.beeps, 1);
    EXPECT_FALSE(frame.running());
    EXPECT_TRUE(frame.menuat(0)->menuAction()->isEnabled());
    EXPECT_TRUE(frame.toolaction(201)->isEnabled());
    EXPECT_FALSE(frame.toolaction(1)->isEnabled());
    // The run really executed something before it was stopped.
    EXPECT_GT(session->instructions() + session->cycles(), 0u);

    forward.lines.clear();
    // A close that succeeds runs the end file, whose single line "regs" passes through the
    // forwarder.
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(forward.lines, (std::vector<std::string>{"regs"}));
}

// Escape typed into a menu opened while the program runs closes the menu
// and the run goes on; the second leaves the menu bar; only an Escape that
// reaches the windows stops the run.
TEST_F(ShellTest, EscapeClosesAMenuOpenedDuringARunAndTheRunGoesOn) {
    auto session = vek::freshsession();
    session->target.mem.putword(0x100, 0xe800);  // se_b .
    session->target.regs.setpc(0x100);
    vek::Debugger debugger(*session);
    vek::shell::DebuggerCommands commands(debugger);
    MainWindow& frame = start(&commands);
    frame.activateWindow();
    QMenuBar* bar = frame.menuBar();
    QMenu* show = frame.menuat(vek::resources::ShowMenu);
    struct Seen {
        bool opened = false, closed = false, running = false, barleft = false, stillrunning = false;
    } seen;
    // each step once the run is on, one per pass of the run's message pump
    int step = 0;
    // An interval of 0 fires on every pass of the event loop. Each firing does one step, so the
    // menu has a pass to open or close before the next check.
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, &frame, [&] {
        // Firings before the run starts, and after it stops, do nothing. After the third Escape
        // ends the run, step stays at 4.
        if (!frame.running()) return;
        switch (step++) {
        case 0:
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(show->menuAction()).center());
            break;
        case 1:
            seen.opened = show->isVisible();
            QTest::keyClick(show, Qt::Key_Escape);
            break;
        case 2:
            seen.closed = !show->isVisible();
            seen.running = frame.running() && !frame.stoprequested();
            QTest::keyClick(bar, Qt::Key_Escape);
            break;
        case 3:
            // No active bar action means the second Escape left the menu bar entirely.
            seen.barleft = bar->activeAction() == nullptr;
            seen.stillrunning = frame.running() && !frame.stoprequested();
            QTest::keyClick(frame.mdi(), Qt::Key_Escape);
            break;
        default:
            break;
        }
    });
    user.start();
    frame.dispatch(201);
    user.stop();
    EXPECT_EQ(step, 4);
    EXPECT_TRUE(seen.opened);
    EXPECT_TRUE(seen.closed);
    EXPECT_TRUE(seen.running);
    EXPECT_TRUE(seen.barleft);
    EXPECT_TRUE(seen.stillrunning);
    EXPECT_FALSE(frame.running());
}

std::string lineof(const std::string& text, const std::string& key) {
    // Searching for "\n" + key + "=" matches only a whole key at the start of a line after the
    // first; text "x\nLeft=5 a\n" with key "Left" gives "Left=5 a".
    size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    size_t end = text.find('\n', at + 1);
    // If no newline follows, end is npos and substr clamps to the rest of the text.
    return text.substr(at + 1, end - at - 1);
}

TEST_F(ShellTest, SaveConfigurationWritesTheFileAndARestartWritesItAlike) {
    MainWindow& frame = start();
    frame.showNormal();
    // A negative left edge exercises the unsigned form in the file. The window manager may move
    // the frame, so later checks compare with frameGeometry rather than -10.
    frame.setGeometry(-10, 40, 700, 500);
    QApplication::processEvents();
    frame.dispatch(111);
    std::string first = ini();
    EXPECT_NE(first.find("\nAssembler=0xffff    /* Color for Assembler Highlight */\n"), std::string::npos);
    EXPECT_NE(first.find("\nSource=0xff0000    /* Color for Source Highlight */\n"), std::string::npos);
    EXPECT_EQ(lineof(first, "Assembler_Font"), "Assembler_Font=-13,0,0,0,400,0,0,0,0,1,2,1,49,Courier");
    std::string left = lineof(first, "Left");
    EXPECT_EQ(left.substr(0, left.find(' ')), "Left=" + std::to_string(static_cast<uint32_t>(frame.frameGeometry().left())));
    // leadingnumber reads the number before the comment, and the 32-bit cast turns the stored
    // unsigned value back into the signed edge.
    EXPECT_EQ(static_cast<int32_t>(vek::shell::leadingnumber(left.substr(5))), frame.frameGeometry().left());
    // the register window's sides go Left, Right, Top, Bottom
    size_t reg = first.find("[RegWindow]\n");
    ASSERT_NE(reg, std::string::npos);
    EXPECT_EQ(first.find("[RegWindow]\nLeft=0    /* Left side of Register Window */\n"
                         "Right=50    /* Right side of Register Window */\nTop=0"),
              reg);
    EXPECT_NE(first.find("\nTile=CASCADE\n"), std::string::npos);
    EXPECT_NE(first.find("\nLOAD_SYMB_ONLY=N\n"), std::string::npos);
    // The restart reads the file just written, so a difference in the second save can only come
    // from the saving itself.
    stop();

    MainWindow& again = start();
    again.dispatch(111);
    std::string second = ini();
    // the key bindings written at the first exit are the only difference
    EXPECT_EQ(second.substr(0, first.size()), first.substr(0, first.size()));
    again.dispatch(111);
    // A third save with nothing changed writes the same file again, byte for byte.
    EXPECT_EQ(ini(), second);
}

TEST_F(ShellTest, ANegativeLeftEdgeIsStoredAsItsUnsigned32BitValue) {
    vek::shell::Settings settings(scratch.dir() / "v.ini");
    vek::shell::Config config;
    config.rect(vek::shell::Window::Vek) = {-10, 0, 800, 600};
    vek::shell::saveconfig(settings, config, "");
    // 4294967286 is 2^32 - 10, the unsigned 32-bit form of -10.
    EXPECT_EQ(settings.read("VekWindow", "Left", ""), "4294967286    /* Left side of Main Window */");
    vek::shell::Config back;
    vek::shell::readconfig(settings, back, {});
    // Reading it back gives the signed value again.
    EXPECT_EQ(back.rect(vek::shell::Window::Vek).left, -10);
}

TEST_F(ShellTest, AHandWrittenFileKeepsItsOtherLines) {
    // Lowercase and mixed-case section names, CRLF line ends, comments and an unknown key: all of
    // these must be read and kept.
    const std::string mine = "; written by hand\r\n[options]\r\nTile=vertical ; keep\r\nMine=1\r\n\r\n"
                             "[LayOut]\r\nCommand=ICONIC\r\n[Colors]\r\nSource=0xff    /* blue? */\r\n";
    writeini(mine);
    MainWindow& frame = start();
    // "Tile=vertical" is read regardless of case, and it selects arrangement 192.
    EXPECT_EQ(frame.arrangement(), 192);
    EXPECT_TRUE(frame.action(192)->isChecked());
    ASSERT_NE(frame.cmdhost(), nullptr);
    EXPECT_TRUE(frame.cmdhost()->isMinimized());
    EXPECT_EQ(frame.config.colours[vek::shell::Config::Source], 0xffu);
    frame.dispatch(111);
    stop();
    std::string text = ini();
    for (const char* kept : {"; written by hand\r\n[options]\r\n", "Mine=1\r\n", "\r\n\r\n[LayOut]\r\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    // Known values are rewritten in uppercase, with the file's CRLF line ends.
    EXPECT_NE(text.find("Tile=VERTICAL\r\n"), std::string::npos);
    EXPECT_NE(text.find("Command=ICONIC\r\n"), std::string::npos);
}

TEST_F(ShellTest, AnUnwritableSettingsFolderGivesOneMessage) {
    // A file named "vek" where the settings folder would go makes every save fail.
    scratch.write("vek", "not a folder");
    MainWindow& frame = start();
    frame.dispatch(111);
    frame.dispatch(111);
    stop();
    // Two failed saves produce only one message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find("Cannot write the settings file"), std::string::npos);
}

TEST_F(ShellTest, ABoundKeyRunsItsCommandAndShowsInTheMenu) {
    // The second number on the <F5> line binds Shift+F5 (the menu text shows it), so plain F5
    // stays unbound and sends nothing.
    writeini("[KeyBindings]\n<F5>=0,201,0,0\n");
    MainWindow& frame = start();
    EXPECT_TRUE(frame.action(201)->text().endsWith("\t<Shift><F5>"));
    QTest::keyClick(frame.mdi(), Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(frame.mdi(), Qt::Key_F5);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"go"}));
    // F10 unbound opens the menu bar
    QTest::keyClick(frame.mdi(), Qt::Key_F10);
    // The bar is released again so later keys are not taken by the menu.
    EXPECT_NE(frame.menuBar()->activeAction(), nullptr);
    frame.menuBar()->setActiveAction(nullptr);

    // the dialog: Set without a key, then Clear and Close
    vek::shell::responder().dialog = [](QDialog* d) {
        // Set with no key chosen gives the "No Key Selected" box. F5 and Shift then choose
        // Shift+F5, which Clear removes.
        d->findChild<QPushButton*>("Set")->click();
        d->findChild<QPushButton*>("F5")->click();
        d->findChild<QPushButton*>("Shift")->click();
        d->findChild<QPushButton*>("Clear")->click();
        d->findChild<QPushButton*>("Close")->click();
    };
    frame.dispatch(1310);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No Key Selected");
    EXPECT_FALSE(frame.action(201)->text().contains('\t'));
    // Function keys are numbered from 0, so F5 is 4 here and F6 is 5 in the next test. 0 means
    // unbound.
    EXPECT_EQ(frame.keys.binding(4, true, false), 0);
    recorder.lines.clear();
    // Clearing the key leaves the menu command itself working.
    frame.action(201)->trigger();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"go"}));
    stop();
    // stop() writes the bindings: cleared keys are written as all zeros, next to F1's binding,
    // which the test never set.
    EXPECT_NE(ini().find("<F1>=13001,0,0,0\n"), std::string::npos);
    EXPECT_NE(ini().find("<F5>=0,0,0,0\n"), std::string::npos);
}

TEST_F(ShellTest, SetInTheBindingDialogBindsTheChosenCommand) {
    MainWindow& frame = start();
    vek::shell::responder().dialog = [](QDialog* d) {
        d->findChild<QPushButton*>("F6")->click();
        d->findChild<QPushButton*>("Ctrl")->click();
        auto* list = d->findChild<QComboBox*>("commands");
        // The command is chosen by the id stored as item data, not by its position in the list.
        list->setCurrentIndex(list->findData(204));
        d->findChild<QPushButton*>("Set")->click();
        d->findChild<QPushButton*>("Close")->click();
    };
    frame.dispatch(1310);
    EXPECT_EQ(frame.keys.binding(5, false, true), 204);
    EXPECT_TRUE(frame.action(204)->text().endsWith("\t<Ctrl><F6>"));
    QTest::keyClick(frame.mdi(), Qt::Key_F6, Qt::ControlModifier);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"istep"}));
}

TEST_F(ShellTest, AMainWindowOffEveryScreenStartsAtTheDefault) {
    // Read as signed 32-bit values these edges are -5000 and -4000 (right) and -4200 (bottom), a
    // frame on no screen.
    writeini("[VekWindow]\nLeft=4294962296\nTop=4294962296\nRight=4294963296\nBottom=4294963096\n");
    MainWindow& frame = start();
    EXPECT_EQ(frame.frameGeometry().topLeft(), QPoint(0, 0));
    recorder.lines.clear();
    // A relative file name is sent as its absolute, normalised path.
    frame.dispatch(102, "prog.o");
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"load " + std::filesystem::absolute("prog.o").lexically_normal().string()}));
}

TEST_F(ShellTest, EscapeInTheBindingDialogKeepsTheOldBindings) {
    MainWindow& frame = start();
    vek::shell::responder().dialog = [](QDialog* d) {
        d->findChild<QPushButton*>("F7")->click();
        auto* list = d->findChild<QComboBox*>("commands");
        list->setCurrentIndex(list->findData(204));
        d->findChild<QPushButton*>("Set")->click();
        // Escape closes the dialog and discards the Set made in it.
        QTest::keyClick(d, Qt::Key_Escape);
    };
    frame.dispatch(1310);
    EXPECT_EQ(frame.keys.binding(6, false, false), 0);
    EXPECT_FALSE(frame.action(204)->text().contains('\t'));
}

// A pane that writes down the scroll requests it gets.
struct ScrollPane : vek::shell::Pane {
    std::vector<vek::shell::Scroll> got;
    void vscroll(vek::shell::Scroll s) override { got.push_back(s); }
};

TEST_F(ShellTest, HostsShowCoreTagsWhenSplitAndTurnTheWheelIntoLines) {
    MainWindow& frame = start();
    // The host is added to the window area before its panes are set, and show() precedes the
    // layout checks.
    auto* host = new vek::shell::HostWindow(frame, "Stack", 0x01);
    frame.mdi()->addSubWindow(host);
    auto* core0 = new ScrollPane;
    auto* core1 = new ScrollPane;
    host->newmenubar(core0, vek::resources::cmdmenu(), 0, [](int32_t) {});
    host->newmenubar(core1, vek::resources::cmdmenu(), 1, [](int32_t) {});
    host->setpane(0, core0);
    host->setpane(1, core1);
    host->show();
    EXPECT_FALSE(host->split());
    EXPECT_EQ(host->coretag(0), "");
    // Changing splitmask takes effect only when relayout is called.
    frame.splitmask = 0x41;
    host->relayout();
    EXPECT_EQ(host->coretag(0), " z1 ");
    EXPECT_EQ(host->coretag(1), " z0 ");
    EXPECT_EQ(core0->strip->cornerWidget()->findChild<QLabel*>("tag")->text(), " z1 ");
    // In the split, core 0's pane lies above core 1's.
    EXPECT_LT(core0->geometry().bottom(), core1->geometry().top());
    // a strip a window made itself, with no corner, lays out too
    QWidget* corner = core1->strip->cornerWidget();
    // The corner widget is detached before it is deleted, so the strip does not point at a deleted
    // widget.
    core1->strip->setCornerWidget(nullptr);
    delete corner;
    host->relayout();
    EXPECT_TRUE(core1->isVisible());

    // An angle delta of -360 is three notches of 120, which become three LineDown requests
    // followed by EndScroll.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(core0, &wheel);
    using S = vek::shell::Scroll;
    EXPECT_EQ(core0->got, (std::vector<S>{S::LineDown, S::LineDown, S::LineDown, S::EndScroll}));
}

TEST_F(ShellTest, CoverageItemsAndTheAddressColumnExcludeEachOther) {
    MainWindow& frame = start();
    // Choosing 10014 also checks 10013, and choosing 10011 clears both.
    frame.dispatch(10014);
    EXPECT_TRUE(frame.action(10014)->isChecked());
    EXPECT_TRUE(frame.action(10013)->isChecked());
    frame.dispatch(10011);
    EXPECT_FALSE(frame.action(10014)->isChecked());
    EXPECT_TRUE(frame.action(10011)->isChecked());
    EXPECT_FALSE(frame.action(10013)->isChecked());
    // Choosing 10014 and then 10013 leaves 10014 unchecked and the address column off.
    frame.dispatch(10014);
    frame.dispatch(10013);
    EXPECT_FALSE(frame.addresscolumn);
    EXPECT_FALSE(frame.action(10014)->isChecked());
}

TEST_F(ShellTest, SymbolPopupsNameTheirFirstEntryAfterTheSymbol) {
    MainWindow& frame = start();
    std::vector<int32_t> chosen;
    QMenu* menu = vek::shell::symbolpopup(&frame, false, "main", [&](int32_t id) { chosen.push_back(id); });
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions()[0]->text(), "Address &of main");
    menu->actions()[0]->trigger();
    // Triggering the first entry reports id 960 through the callback.
    EXPECT_EQ(chosen, (std::vector<int32_t>{960}));
    // The popup is deleted here once the checks are done.
    delete menu;
}

// A menu closed with Escape leaves no help text behind: after the first
// Escape the menu bar keeps its item (and part 0 that item's help), after
// the second the menu is left and part 0 reads " Command " again.
TEST_F(ShellTest, EscapeFromAMenuLeavesNoHelpText) {
    MainWindow& frame = start();
    frame.activateWindow();
    QMenuBar* bar = frame.menuBar();
    QMenu* browse = frame.menuat(2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(browse->menuAction()).center());
    QApplication::processEvents();
    ASSERT_TRUE(browse->isVisible());
    // Moving to an entry puts its help on part 0.
    QTest::keyClick(browse, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_NE(frame.statustext(0), " Command ");
    // The first Escape closes only the popup. The bar keeps its item, so part 0 shows the menu's
    // own help.
    QTest::keyClick(browse, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(browse->isVisible());
    EXPECT_EQ(frame.statustext(0), " Browse Various Objects ");
    QTest::keyClick(bar, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(frame.statustext(0), " Command ");
}

// Each tool-bar entry shows a picture of its own (Load the style's file-open
// picture), drawn for 1x and for 2x rather than enlarged, with the tooltip
// of its command.
TEST_F(ShellTest, ToolBarEntriesShowTheirOwnSharpPictures) {
    MainWindow& frame = start();
    std::vector<QImage> pictures;
    for (const vek::resources::ToolRow& row : vek::resources::toolbar()) {
        // Rows with id 0 have no tool action and are skipped.
        if (row.id == 0) continue;
        QAction* a = frame.toolaction(row.id);
        ASSERT_NE(a, nullptr) << row.id;
        EXPECT_EQ(a->toolTip().toStdString(), vek::resources::tooltip(row.id)) << row.id;
        const QIcon icon = a->icon();
        ASSERT_FALSE(icon.isNull()) << row.id;
        const QPixmap one = icon.pixmap(QSize(16, 16), 1.0), two = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(one.size(), QSize(16, 16)) << row.id;
        EXPECT_EQ(two.size(), QSize(32, 32)) << row.id;
        // The 2x pixmap must be 32x32 at ratio 2, a true high-resolution drawing.
        EXPECT_EQ(two.devicePixelRatio(), 2.0) << row.id;
        // Load takes the style's picture, so it is kept out of the drawing checks and out of the
        // count of distinct pictures.
        if (row.id == 101) continue;
        const QImage small = one.toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage large = two.toImage().convertToFormat(QImage::Format_ARGB32);
        // drawn at 2x: not the 1x picture with each pixel doubled
        EXPECT_NE(large, small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)) << row.id;
        int inked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) inked += qAlpha(small.pixel(x, y)) > 0;
        // More than 20 of the 256 pixels must be drawn, which rules out a blank or nearly blank
        // picture.
        EXPECT_GT(inked, 20) << row.id;
        // Each picture must differ from every one checked before it.
        for (const QImage& other : pictures) EXPECT_NE(small, other) << row.id;
        pictures.push_back(small);
    }
    EXPECT_EQ(pictures.size(), 16u);
}

}  // namespace
}  // namespace vekshelltest
