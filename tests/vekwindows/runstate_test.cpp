// What a user at a desk meets: the run state of the menus and windows, a
// program without line records, fonts and colours taking effect at once,
// the project tree, the Disassembly's popups, the help, the dialogs' size
// and place, the data views after a change by hand and the status bar.
#include <QColorDialog>
#include <QFontDialog>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "tests/vekwindows/windowsfixture.h"
#include "vek/core/support/callbacks.h"
#include "vek/resources/help.h"

using namespace vek::views;
using vekwindowstest::Windows;
using vekwindowstest::program;
namespace res = vek::resources;
using vek::ProjNode;
using vek::shell::HostWindow;

namespace {

// An S-record file of a few instructions at 0x1000: a program without
// line records.
std::string writesrec(const std::string& path) {
    const uint8_t bytes[] = {0x44, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00};
    char line[80];
    unsigned sum = unsigned(3 + sizeof bytes) + 0x10 + 0x00;   // the count and the address
    std::snprintf(line, sizeof line, "S1%02X1000", unsigned(3 + sizeof bytes));
    std::string text = line;
    for (uint8_t b : bytes) {
        std::snprintf(line, sizeof line, "%02X", b);
        text += line;
        sum += b;
    }
    std::snprintf(line, sizeof line, "%02X\nS9031000EC\n", ~sum & 0xFF);
    text += line;
    std::ofstream(path) << text;
    return path;
}

bool enabled(vek::shell::MainWindow& frame, res::MenuPlace p) {
    QMenu* menu = frame.menuat(p.menu);
    if (!menu) return false;
    if (p.entry < 0) return menu->menuAction()->isEnabled();
    const QList<QAction*> list = menu->actions();
    return p.entry < list.size() && list[p.entry]->isEnabled();
}

QString entrytext(vek::shell::MainWindow& frame, res::MenuPlace p) {
    QMenu* menu = frame.menuat(p.menu);
    if (p.entry < 0) return menu->title();
    return menu->actions().value(p.entry) ? menu->actions()[p.entry]->text() : QString();
}

// The example of the run state: a program without line records greys
// Browse and Show; one with them makes them usable again. A memory window
// named after a symbol the new program lacks is named by its address.
TEST_F(Windows, AProgramWithoutLineRecordsGreysBrowseAndShow) {
    auto& frame = open();
    for (int menu : {res::BrowseMenu, res::ShowMenu, res::WindowsMenu}) EXPECT_TRUE(enabled(frame, {menu, -1}));
    const vek::ProgramSymbol* add = vek::rensym("_add");
    ASSERT_NE(add, nullptr);
    const uint32_t at = add->value;   // (the symbol goes with its program)
    HostWindow* mem = openmemwin(frame, *d, views->machine, datawindow(at, 4, FmtHex, true), "data:_add", false);
    ASSERT_NE(mem, nullptr);
    frame.dispatch(102, QString::fromStdString(writesrec(src.file("bare.s19"))));
    EXPECT_TRUE(d->di().lines.empty());
    EXPECT_FALSE(enabled(frame, {res::BrowseMenu, -1}));
    EXPECT_FALSE(enabled(frame, {res::ShowMenu, -1}));
    EXPECT_TRUE(enabled(frame, {res::WindowsMenu, -1}));
    char title[32];
    std::snprintf(title, sizeof title, "data:0x%x", unsigned(at));
    EXPECT_EQ(mem->windowTitle().toStdString(), title);
    frame.dispatch(102, QString::fromStdString(program()));
    EXPECT_TRUE(enabled(frame, {res::BrowseMenu, -1}));
    EXPECT_TRUE(enabled(frame, {res::ShowMenu, -1}));
}

std::vector<std::pair<int, int>> statuscalls;
vek::Debugger* statusdebugger = nullptr;
void recordstatus(int32_t running) { statuscalls.push_back({running, statusdebugger->flags.running.load()}); }

// While the target runs the places that must wait for the stop are grey:
// File and Debug, Setup's Load Options and Default Int Format, Events' Code
// and Data Event, Browse's Memory and Variables, Show's Registers,
// Disassembly and Stack, Show Command unless the Command window is open,
// the variable popup's Evaluate, Monitor and Update, a memory window's
// Address. The extensions hear of a change before the running flag shows it.
TEST_F(Windows, TheRunStateGreysWhatMustWaitForTheStop) {
    auto& frame = open();
    const std::vector<std::pair<res::MenuPlace, QString>> places = {
        {{res::FileMenu, -1}, "&File"},
        {{res::DebugMenu, -1}, "&Debug"},
        {{res::SetupMenu, 0}, "Load &Options  (Code and Symbols)"},
        {{res::SetupMenu, 7}, "Default &Int Format"},
        {{res::EventsMenu, 2}, "&Code Event..."},
        {{res::EventsMenu, 3}, "&Data Event..."},
        {{res::BrowseMenu, 10}, "&Memory..."},
        {{res::BrowseMenu, 12}, "&Variables"},
        {{res::ShowMenu, 2}, "&Registers"},
        {{res::ShowMenu, 3}, "&Disassembly"},
        {{res::ShowMenu, 7}, "&Stack"},
    };
    ASSERT_EQ(places.size(), res::runninggreys().size());
    HostWindow* mem = openmemwin(frame, *d, views->machine, datawindow(0x2000, 4, FmtHex, true), "data:0x2000", false);
    auto address = [&] {
        for (QMenuBar* bar : mem->findChildren<QMenuBar*>())
            for (QAction* a : bar->actions())
                if (a->data().toInt() == 361) return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(address(), nullptr);
    QMenu* varpopup = views->sources.varpopup();
    auto popupenabled = [&](int id) {
        for (QAction* a : varpopup->actions())
            if (a->data().toInt() == id) return a->isEnabled();
        return false;
    };
    for (bool cmdopen : {false, true}) {
        if (cmdopen) frame.dispatch(300);
        frame.setrunstate(true);
        for (auto& [place, text] : places) {
            EXPECT_EQ(entrytext(frame, place), text);
            EXPECT_FALSE(enabled(frame, place)) << text.toStdString();
        }
        EXPECT_EQ(frame.action(300)->isEnabled(), cmdopen);
        EXPECT_TRUE(enabled(frame, {res::ShowMenu, 1}));   // the Project Tree stays
        EXPECT_FALSE(address()->isEnabled());
        for (int id : {901, 902, 906}) EXPECT_FALSE(popupenabled(id)) << id;
        EXPECT_TRUE(popupenabled(903));
        EXPECT_FALSE(frame.toolaction(201)->isEnabled());
        EXPECT_TRUE(frame.toolaction(1)->isEnabled());
        frame.setrunstate(false);
        for (auto& [place, text] : places) EXPECT_TRUE(enabled(frame, place)) << text.toStdString();
        EXPECT_TRUE(frame.action(300)->isEnabled());
        EXPECT_TRUE(address()->isEnabled());
        for (int id : {901, 902, 906}) EXPECT_TRUE(popupenabled(id)) << id;
    }
    // a step: the status callbacks see the flag as it was
    statusdebugger = d.get();
    statuscalls.clear();
    vek::RegisterStatusFunction(recordstatus);
    frame.dispatch(203);
    vek::UnRegisterStatusFunction();
    EXPECT_EQ(statuscalls, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
}

// After a run, another load starts the cycles of the last step at 0.
TEST_F(Windows, ALoadStartsTheCyclesOfTheLastRunAtZero) {
    auto& frame = open();
    frame.dispatch(310);
    RegistersView* v = views->machine.rviews[0];
    ASSERT_NE(v, nullptr);
    for (int n = 0; n < 3; ++n) frame.dispatch(203);
    auto cycles = [&] {
        const std::string& t = views->machine.rviews[0]->model().last;
        const size_t at = t.find("Cycles: ");
        return at == std::string::npos ? std::string() : t.substr(at + 8, 10);
    };
    EXPECT_NE(cycles(), "0000000000");
    frame.dispatch(102, QString::fromStdString(program()));
    ASSERT_NE(views->machine.rviews[0], nullptr);
    EXPECT_EQ(cycles(), "0000000000");
}

// A function of the project tree shows its source at its definition, by a
// double click or by Show Definition.
TEST_F(Windows, TheProjectTreeShowsAFunctionsDefinition) {
    auto& frame = open();
    frame.dispatch(301);
    ASSERT_NE(views->project, nullptr);
    QTreeWidget* funcs = views->project->tree(1);
    ASSERT_NE(funcs, nullptr);
    auto item = [&](const std::string& name) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(funcs); *it; ++it) {
            ProjNode* n = views->project->nodeof(*it);
            if (n && n->func && n->func->name == name) return *it;
        }
        return nullptr;
    };
    auto shown = [&](const std::string& file) -> SourcePane* {
        for (SourcePane* p : views->sources.panes())
            if (p->kind() == kind::Browser && p->file() == file) return p;
        return nullptr;
    };
    ASSERT_NE(item("fact"), nullptr);
    ASSERT_EQ(shown("main.c"), nullptr);
    Q_EMIT funcs->itemDoubleClicked(item("fact"), 0);
    SourcePane* p = shown("main.c");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(frame.mdi()->activeSubWindow(), hostof(p));
    delete hostof(p);
    settle();
    ASSERT_EQ(shown("main.c"), nullptr);
    QMenu* popup = views->project->popupfor(item("add"));
    ASSERT_NE(popup, nullptr);
    QAction* showdef = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == "&Show Definition") showdef = a;
    ASSERT_NE(showdef, nullptr);
    views->project->command(showdef->data().toInt(), item("add"));
    EXPECT_NE(shown("main.c"), nullptr);
}

// A right press on a symbol in the Disassembly opens its popup once the
// press has been handled; a double click on a word that is no symbol (a
// mnemonic) does nothing.
TEST_F(Windows, TheDisassemblyOpensThePopupOnASymbolAndIgnoresOtherWords) {
    auto& frame = open();
    if (!views->machine.disasm) frame.dispatch(320);
    DisasmView* v = views->machine.dviews[0];
    ASSERT_NE(v, nullptr);
    const DisasmPane& p = v->model();
    // the row and column of a symbol's name, and of a mnemonic
    int symrow = -1, symcol = -1;
    for (size_t row = 0; row < p.lines.size() && symrow < 0; ++row) {
        std::string text;
        for (size_t i = 0; i < p.lines[row].size(); ++i)
            if (p.lines[row][i] == Esc) ++i;
            else text += p.lines[row][i];
        for (const char* name : {"_add", "_fact", "_main"})
            if (size_t at = text.find(name); at != std::string::npos) symrow = int(row), symcol = int(at) + 1;
    }
    ASSERT_GE(symrow, 0) << "no symbol in the Disassembly";
    auto at = [&](int row, int col) { return QPoint(col * v->cellwidth() + 1, row * v->lineheight() + 1); };
    int popups = 0;
    views->popupanswer = [&](QMenu&) {
        ++popups;
        return 0;
    };
    boxes.clear();
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at(0, 10));   // the first line's mnemonic
    QApplication::processEvents();
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(popups, 0);
    QTest::mousePress(v->viewport(), Qt::RightButton, {}, at(symrow, symcol));
    EXPECT_EQ(popups, 0);   // not yet: the press is being handled
    QTest::mouseRelease(v->viewport(), Qt::RightButton, {}, at(symrow, symcol));
    QApplication::processEvents();
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(boxes.empty());
    views->popupanswer = nullptr;
    (void)frame;
}

// Help, On Vek opens the program's own help in a window; the items with
// no help shipped say so in a box.
TEST_F(Windows, TheHelpItemsOpenTheHelpOrSayWhatIsNotShipped) {
    auto& frame = open();
    frame.dispatch(13001);
    auto* help = frame.findChild<QDialog*>("VEKUSE");
    ASSERT_NE(help, nullptr) << "no help window (is VEKUSE.html beside the test?)";
    EXPECT_TRUE(help->isVisible());
    const QString text = help->findChild<QTextBrowser*>()->toPlainText();
    EXPECT_TRUE(text.startsWith("On Vek"));
    for (const char* part : {"Commands", "Windows", "Keys", "Menus", "Step Over a C Function Call"})
        EXPECT_TRUE(text.contains(part)) << part;
    EXPECT_TRUE(boxes.empty());
    for (int id : {13002, 13003, 14000}) {
        boxes.clear();
        frame.dispatch(id);
        ASSERT_EQ(boxes.size(), 1u) << id;
        EXPECT_EQ(boxes[0].caption, "Help");
    }
}

// The help gives each command's forms as the README does: write's /f,
// a step's location, what frame lists, delete's forms and that delete
// with nothing after it deletes nothing.
TEST(Help, GivesTheFormsTheReadmeGives) {
    std::string rows;
    for (const res::HelpRow& r : res::helpcommands()) rows += std::string(r.name) + " | " + r.text + "\n";
    for (const char* part : {"write [/e] [/m] [/f] file", "step, s [count | location]", "istep, si [count | location]",
                             "ostep, so [count | location]", "step main.c:30", "the line where each caller waits",
                             "delete, del [/M] number | * | location | variable", "With nothing after it, nothing"})
        EXPECT_NE(rows.find(part), std::string::npos) << part << "\n" << rows;
}

// The help names every command of the command table and every menu item.
TEST(Help, NamesEveryCommandAndMenuItem) {
    std::string names;
    for (const res::HelpRow& r : res::helpcommands()) names += std::string(r.name) + ",";
    for (const vek::CommandEntry* c = vek::commandtable(); c->word; ++c) {
        if (c->flags & vek::cmdflag::Internal) continue;
        const std::string w = c->word;
        bool found = false;
        for (size_t at = names.find(w); at != std::string::npos && !found; at = names.find(w, at + 1)) {
            const char before = at ? names[at - 1] : ' ', after = names[at + w.size()];
            found = (before == ' ' || before == ',') && (after == ' ' || after == ',');
        }
        EXPECT_TRUE(found) << w;
    }
    const std::string text = res::usehelp();
    for (const res::MenuRow& row : res::mainmenu()) {
        if (row.kind == res::MenuKind::Separator) continue;
        std::string plain;
        for (const char* c = row.text; *c; ++c)
            if (*c != '&') plain += *c;
        std::string escaped;
        for (char c : plain) escaped += c == '&' ? "&amp;" : std::string(1, c);
        EXPECT_NE(text.find(escaped), std::string::npos) << plain;
    }
}

// The texts the user reads are spelled right.
TEST(Help, TheTextsAreSpelledRight) {
    const char* const wrong[] = {"avalaible", "Definiton", "Acces ", "Seclected", "Hexaecimal", "Currrent",
                                 "Anlysis",   "Disasembly", "Highlihgt", "REREFENCED", "unkown", "uncomplete"};
    std::string all = res::usehelp();
    for (const res::MenuRow& row : res::mainmenu()) all += std::string(row.text) + "\n";
    for (const res::BindableRow& b : res::bindables()) all += std::string(b.text) + "\n";
    for (int id = 0; id < 20000; ++id) {
        if (const char* h = res::menuhelp(id)) all += std::string(h) + "\n";
        if (const char* t = res::tooltip(id)) all += std::string(t) + "\n";
    }
    for (const char* w : wrong) EXPECT_EQ(all.find(w), std::string::npos) << w;
}

// A font chosen in Setup, Fonts reaches the open windows of its kind at
// once; the dialog opens on the font the windows show.
TEST_F(Windows, AChosenFontReachesTheOpenWindowsAtOnce) {
    auto& frame = open();
    frame.dispatch(310);
    SourcePane* main = views->sources.mainpane();
    RegistersView* regs = views->machine.rviews[0];
    ASSERT_NE(regs, nullptr);
    const int sourcewidth = main->charwidth(), regswidth = regs->cellwidth();
    QString opened;
    bool italic = true;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* f = qobject_cast<QFontDialog*>(dialog);
        if (!f) return dialog->reject();
        opened = f->currentFont().family();
        italic = f->currentFont().italic();
        QFont bigger = f->currentFont();
        bigger.setPointSizeF(f->currentFont().pointSizeF() + 3);
        f->setCurrentFont(bigger);
        f->accept();
    };
    frame.dispatch(401);   // Source
    EXPECT_EQ(opened, QFontInfo(frame.kindfont(vek::shell::FontKind::Source)).family());
    EXPECT_FALSE(italic);   // the upright style the windows show, not the family's first
    EXPECT_GT(main->charwidth(), sourcewidth);
    EXPECT_EQ(regs->cellwidth(), regswidth);   // another kind
    frame.dispatch(403);   // Registers: the whole text still shows
    EXPECT_GT(regs->cellwidth(), regswidth);
    QApplication::processEvents();
    EXPECT_EQ(vekshelltest::misplaced(frame), "");
    // Monitors: the items take the font, the menu strips of the Monitors
    // and Locals windows keep the menus' own
    frame.dispatch(340);
    frame.dispatch(335);
    ASSERT_NE(views->monitors, nullptr);
    ASSERT_NE(views->locals, nullptr);
    auto shown = [](QWidget* w) {
        const QFontInfo f(w->font());
        return f.family() + " " + QString::number(f.pixelSize());
    };
    const QString menus = shown(views->monitors->strip());
    frame.dispatch(404);
    EXPECT_EQ(views->monitors->view()->font(), frame.kindfont(vek::shell::FontKind::Monitor));
    EXPECT_EQ(shown(views->monitors->strip()).toStdString(), menus.toStdString());
    EXPECT_EQ(shown(views->locals->pane(0)->strip()).toStdString(), menus.toStdString());
    vek::shell::responder().dialog = nullptr;
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A colour chosen in Setup, Colors shows at once, not at the next stop:
// the windows are repainted (counted past the dialog, whose closing
// repaints them anyway here).
TEST_F(Windows, AChosenColourShowsAtOnce) {
    auto& frame = open();
    frame.dispatch(203);
    SourcePane* main = views->sources.mainpane();
    QApplication::processEvents();
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* c = qobject_cast<QColorDialog*>(dialog);
        if (!c) return dialog->reject();
        c->setCurrentColor(QColor(0x12, 0x34, 0x56));
        c->accept();
    };
    frame.dispatch(411);   // Source
    QApplication::processEvents();
    EXPECT_EQ(frame.config.colours[vek::shell::Config::Source], 0x563412u);
    vek::shell::responder().dialog = nullptr;
    PaintCounter counter;
    main->installEventFilter(&counter);
    frame.applycolour(411, 0x0000ff);
    QApplication::processEvents();
    EXPECT_EQ(frame.config.colours[vek::shell::Config::Source], 0x0000ffu);
    EXPECT_GT(counter.paints, 0);
    main->removeEventFilter(&counter);
}

// A dialog opens at least as wide as its title and wholly on the screen,
// also where it is placed at a click near the screen's edge.
TEST_F(Windows, DialogsFitTheirTitlesAndTheScreen) {
    auto& frame = open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* title : {"Data Event Editor", "Data Window Address", "Function Browser"}) {
        FormDialog f(&frame, title);
        f.addfield("&X", "");
        f.show();
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        EXPECT_GE(f.width(), QFontMetrics(bold).horizontalAdvance(title)) << title;
        f.close();
    }
    QTreeWidget* tree = monitorstatic(frame, 0);
    ASSERT_NE(tree, nullptr);
    views->monitors->clickpoint = screen.bottomRight() - QPoint(2, 2);
    QRect placed;
    formanswer() = [&](FormDialog& f) {
        f.show();
        placed = f.frameGeometry();
        f.reject();
    };
    views->monitors->command(350, tree->topLevelItem(0));
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                         << placed.height();
}

// Dialogs and boxes open wide enough for their whole title beside a window
// manager's icon and buttons (at a desk one needed the title's width in the
// bold title font and five title-bar heights), also a box whose text is
// shorter than its title; a widened box keeps its button in the middle.
TEST_F(Windows, DialogsAndBoxesLeaveRoomForTheirWholeTitle) {
    auto& frame = open();
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const int bar = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    auto need = [&](const QString& title) { return QFontMetrics(bold).horizontalAdvance(title) + 5 * bar; };
    struct Seen {
        QString title;
        int width = 0;
        int button = -1;   // the middle of its first button, from the middle of the box
    };
    std::vector<Seen> seen;
    vek::shell::responder().box = nullptr;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        QApplication::processEvents();   // (a message box sizes itself as it shows)
        Seen s{dialog->windowTitle(), dialog->width()};
        if (auto* b = dialog->findChild<QPushButton*>()) s.button = std::abs(b->geometry().center().x() - dialog->width() / 2);
        seen.push_back(s);
        dialog->done(0);
    };
    platform::BoxRequest box;
    box.caption = "Evaluate: square";
    box.text = "1";
    frame.messagebox(box);
    box.caption = "Address of: table_of_squares";
    box.icon = platform::BoxIcon::Information;
    frame.messagebox(box);
    FormDialog form(&frame, "Data Event Editor");
    form.addfield("&X", "");
    vek::shell::answerlater(form);
    form.exec();
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) EXPECT_GE(s.width, need(s.title)) << s.title.toStdString();
    // (laid out five pixels left of the middle)
    EXPECT_LE(seen[0].button, 8) << "the box's OK button is off the middle";
}

// Memory changed by hand (Fill) shows in the Monitors window at once.
TEST_F(Windows, TheDataViewsFollowAMemoryChangeByHand) {
    auto& frame = open();
    QTreeWidget* tree = monitorstatic(frame, 7);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).contains("7"));
    HostWindow* mem = openmemwin(frame, *d, views->machine, datawindow(0x2000, 4, FmtHex, true), "data:0x2000", false);
    QAction* fill = nullptr;
    for (QMenuBar* bar : mem->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->data().toInt() == 363) fill = a;
    ASSERT_NE(fill, nullptr);
    formanswer() = [](FormDialog& f) {
        f.setchoice(0, 2);   // Long
        f.setfield(0, "0x2a");
        f.setfield(1, "0x2000");
        f.setfield(2, "0x2003");
        f.ok();
    };
    fill->trigger();
    ASSERT_EQ(session->target.mem.getlong(0x2000), 0x2au);
    QApplication::processEvents();
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).contains("42")) << tree->topLevelItem(0)->text(0).toStdString();
}

// The help of a menu leaves the status bar once another window's popup opens.
TEST_F(Windows, AMenusHelpLeavesTheStatusBarForAnotherPopup) {
    auto& frame = open();
    frame.showmenuhelp(19922);
    EXPECT_EQ(frame.statustext(0), " Set Main Window Layout ");
    frame.dispatch(301);
    QTreeWidget* funcs = views->project->tree(1);
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(funcs); *it && !item; ++it)
        if (ProjNode* n = views->project->nodeof(*it); n && n->func) item = *it;
    ASSERT_NE(item, nullptr);
    QMenu* popup = views->project->popupfor(item);
    popup->popup(QPoint(100, 100));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(frame.statustext(0), " Command ");
    popup->close();
}

// ---- a long command stopped from the windows

// The user at the windows while a line typed into the Command window runs:
// once the line lets the windows work, act() (the Stop button, Escape) is
// done and looked at; later, after many turns, the stop flag is forced.
struct LineStopper {
    LineStopper(vek::Debugger& debugger, std::function<void()> what) : d(debugger), act(std::move(what)) {}
    vek::Debugger& d;
    std::function<void()> act;
    int turns = 0;
    bool stopusable = false;   // the Stop button could be pressed
    bool forced = false;       // the act did not end the line
    QTimer timer;
    void start(vek::shell::MainWindow& frame) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, &frame, [this, &frame] {
            if (++turns == 2) {
                stopusable = frame.toolaction(1)->isEnabled();
                act();
            } else if (turns == 2000) {
                forced = true;
                d.flags.stop = 1;
            }
        });
        timer.start();
    }
};

// Types a line into the Command window and presses Return, the stopper at
// work meanwhile: the window's text after.
std::string typestopped(vek::shell::MainWindow& frame, LineStopper& user, const QString& line) {
    vek::shell::CmdEdit* edit = frame.cmdedit();
    QTest::keyClicks(edit, line);
    user.start(frame);
    QTest::keyClick(edit, Qt::Key_Return);
    user.timer.stop();
    return edit->toPlainText().toStdString();
}

// A loop typed into the Command window goes on until the user stops it:
// the Stop button is usable meanwhile and ends it, and is grey again after.
TEST_F(Windows, TheStopButtonEndsALoopTypedInTheCommandWindow) {
    auto& frame = open();
    frame.dispatch(300);
    EXPECT_FALSE(frame.toolaction(1)->isEnabled());
    LineStopper user(*d, [&] { frame.toolaction(1)->trigger(); });
    const std::string text = typestopped(frame, user, "while (1) {}");
    EXPECT_TRUE(user.stopusable);
    EXPECT_FALSE(user.forced);
    EXPECT_FALSE(frame.toolaction(1)->isEnabled());
    EXPECT_TRUE(text.ends_with("Vek>")) << text;
}

// While a typed loop goes on, a line typed and Return, or Debug, Step,
// wait for its end (a beep) instead of running nested inside it; the Go and
// Step buttons are grey meanwhile. The Stop button ends the loop.
TEST_F(Windows, CommandsWaitForALoopTypedInTheCommandWindow) {
    auto& frame = open();
    frame.dispatch(300);
    bool greyed = false;
    int beeps = 0;
    size_t journal = 0;
    LineStopper user(*d, [&] {
        greyed = !frame.toolaction(203)->isEnabled() && !frame.toolaction(201)->isEnabled();
        beeps = frame.beeps;
        journal = frame.journal.size();
        QTest::keyClicks(frame.cmdedit(), "x 7");
        QTest::keyClick(frame.cmdedit(), Qt::Key_Return);
        frame.action(203)->trigger();
        beeps = frame.beeps - beeps;
        journal = frame.journal.size() - journal;
        frame.toolaction(1)->trigger();
    });
    const std::string text = typestopped(frame, user, "while (1) {}");
    EXPECT_FALSE(user.forced);
    EXPECT_TRUE(greyed);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(journal, 0u) << frame.journal.back();
    EXPECT_EQ(text.find("7 = 7"), std::string::npos) << text;
    EXPECT_TRUE(frame.toolaction(203)->isEnabled());
}

// go to a line without code says so while the windows show the target
// stopped (not while they still show it running), and nothing runs.
TEST_F(Windows, GoToALineWithoutCodeSaysSoWhileStopped) {
    auto& frame = open();
    frame.dispatch(203);
    const uint32_t pc = d->pc();
    std::vector<bool> runningatbox;
    vek::shell::responder().box = [&](const platform::BoxRequest& box) {
        boxes.push_back(box);
        runningatbox.push_back(frame.running() || !frame.toolaction(201)->isEnabled());
        return platform::BoxAnswer::Ok;
    };
    sendcmd(frame, "go main.c:12");
    ASSERT_EQ(runningatbox.size(), 1u);
    EXPECT_FALSE(runningatbox[0]);
    EXPECT_EQ(d->pc(), pc);
    EXPECT_FALSE(frame.running());
}

// Escape ends a long dump and a long pause typed into the Command window,
// the Stop button a command file between its lines.
TEST_F(Windows, EscapeOrStopEndsALongCommandOrACommandFile) {
    auto& frame = open();
    frame.dispatch(300);
    auto escape = [&] { QTest::keyClick(frame.cmdedit(), Qt::Key_Escape); };
    {
        LineStopper user(*d, escape);
        const std::string text = typestopped(frame, user, "dump /b 0,0xFFFFF");
        EXPECT_FALSE(user.forced);
        // a line of the dump's 65536 for each turn of the windows, at most
        EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 2000) << "the dump went on";
    }
    {
        LineStopper user(*d, escape);
        typestopped(frame, user, "pause 60000");
        EXPECT_FALSE(user.forced) << "the pause went on";
    }
    {
        std::ofstream file(src.file("many.cmd"));
        for (int i = 0; i < 5000; ++i) file << "eval " << i << "\n";
        file.close();
        frame.cmdedit()->clear();
        LineStopper user(*d, [&] { frame.toolaction(1)->trigger(); });
        const std::string text = typestopped(frame, user, QString::fromStdString("input " + src.file("many.cmd")));
        EXPECT_TRUE(user.stopusable);
        EXPECT_FALSE(user.forced);
        EXPECT_EQ(text.find("4999 ="), std::string::npos) << "the file ran to its end";
    }
}

}  // namespace

namespace {

// Setup, Default Int Format reaches the open windows at once: the Locals
// and Monitors windows show an int in the format chosen, with no stop.
TEST_F(Windows, TheDefaultIntFormatReachesTheOpenWindowsAtOnce) {
    auto& frame = open();
    ASSERT_NE(addstatic(), nullptr);
    for (int n = 0; n < 50 && (!d->innermost() || d->innermost()->line < 13); ++n) frame.dispatch(203);
    session->target.mem.putlong(0x2000, 30);
    frame.dispatch(335);
    sendcmd(frame, "monit s");
    ASSERT_NE(views->locals, nullptr);
    ASSERT_NE(views->monitors, nullptr);
    auto* model = views->locals->pane(0)->model();
    const QModelIndex s = model->index(0, 0, model->index(0, 0));
    EXPECT_TRUE(s.data().toString().startsWith("s = 30 ")) << s.data().toString().toStdString();
    frame.dispatch(462);   // Hexadecimal
    EXPECT_TRUE(s.data().toString().startsWith("s = 0x1e ")) << s.data().toString().toStdString();
    EXPECT_EQ(views->monitors->view()->topLevelItem(0)->text(0), "s = 0x1e");
    frame.dispatch(460);   // Decimal again
    EXPECT_TRUE(s.data().toString().startsWith("s = 30 ")) << s.data().toString().toStdString();
}

}  // namespace
