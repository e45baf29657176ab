// The debugger at a desk: the windows a user sees at start and after each
// arrangement are usable, and each keeps its menu state true.
#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QRadioButton>
#include <QTimer>

#include "tests/vekwindows/windowsfixture.h"

using namespace vek::views;
using vekwindowstest::Windows;

namespace {

vek::shell::HostWindow* hostnamed(vek::shell::MainWindow& frame, const QString& title) {
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList())
        if (sub->windowTitle() == title) return dynamic_cast<vek::shell::HostWindow*>(sub);
    return nullptr;
}

// The first start on a fresh settings folder: the main source window over
// the whole area, and the Disassembly in its place, whole, at the start-up
// code (no source line there); the first stop at a line shows the source
// window in front, showing text.
TEST_F(Windows, TheMainSourceWindowCoversTheAreaFromTheStart) {
    auto& frame = open();
    vek::shell::HostWindow* source = hostnamed(frame, "Source");
    ASSERT_NE(source, nullptr);
    const QRect area(QPoint(0, 0), frame.mdi()->viewport()->size());
    EXPECT_EQ(source->geometry(), area);
    vek::shell::HostWindow* disasm = views->machine.disasm;
    ASSERT_NE(disasm, nullptr);
    EXPECT_EQ(disasm->geometry(), area);
    EXPECT_EQ(vekshelltest::covering(frame, disasm), std::vector<std::string>{});
    EXPECT_EQ(vekshelltest::misplaced(frame), "");
    frame.dispatch(203);   // a step to the first line of main
    SourcePane* main = views->sources.mainpane();
    EXPECT_EQ(main->currentline(), 10);
    EXPECT_GE(main->scroll().visiblelines, 10);
    EXPECT_EQ(vekshelltest::covering(frame, source), std::vector<std::string>{});
    EXPECT_EQ(frame.mdi()->activeSubWindow(), source);
    // a restart at the start-up code shows the Disassembly again, the next
    // step the Source window; a window opened meanwhile stays over both
    frame.dispatch(330);
    frame.dispatch(107);
    EXPECT_EQ(vekshelltest::covering(frame, disasm), std::vector<std::string>{"Stack"});
    frame.dispatch(203);
    EXPECT_EQ(vekshelltest::covering(frame, source), std::vector<std::string>{"Stack"});
    EXPECT_EQ(main->currentline(), 10);
}

// The share of a child's area that no window shown over it covers (0 to 1).
double uncovered(vek::shell::MainWindow& frame, QMdiSubWindow* child) {
    QRegion free(child->geometry());
    bool above = false;
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList(QMdiArea::StackingOrder)) {
        if (sub == child) above = true;
        else if (above && !sub->isHidden() && !sub->isMinimized()) free -= sub->geometry();
    }
    long pixels = 0;
    for (const QRect& r : free) pixels += long(r.width()) * r.height();
    return double(pixels) / (double(child->width()) * child->height());
}

// Windows opened while the windows are cascaded take their own size at the
// next place, so that most of the Source window stays in view.
TEST_F(Windows, WindowsOpenedWhileCascadedLeaveTheSourceInView) {
    auto& frame = open();
    frame.dispatch(203);
    vek::shell::HostWindow* source = hostnamed(frame, "Source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(uncovered(frame, source), 1.0);
    for (int32_t id : {340, 330}) frame.dispatch(id);
    EXPECT_GT(uncovered(frame, source), 0.5);
    EXPECT_EQ(vekshelltest::misplaced(frame), "");
    // Cascade itself lays them all over the area
    frame.dispatch(190);
    EXPECT_LT(uncovered(frame, source), 0.2);
    EXPECT_EQ(vekshelltest::misplaced(frame), "");
}

// Tiled, the start shows the Source and the Disassembly side by side, and a
// stop at a line leaves the active window as it was.
TEST_F(Windows, TiledTheStartShowsSourceAndDisassemblyBesideEachOther) {
    writeini("[Options]\nTile=Horizontal\n");
    auto& frame = open();
    vek::shell::HostWindow* source = hostnamed(frame, "Source");
    vek::shell::HostWindow* disasm = views->machine.disasm;
    ASSERT_TRUE(source && disasm);
    EXPECT_FALSE(source->geometry().intersects(disasm->geometry()));
    EXPECT_EQ(vekshelltest::misplaced(frame), "");
    frame.mdi()->setActiveSubWindow(disasm);
    frame.dispatch(203);
    EXPECT_EQ(frame.mdi()->activeSubWindow(), disasm);
}

// A Disassembly window the user opened stays in front at a source line,
// and with other windows open it takes its own place in the cascade.
TEST_F(Windows, TheDisassemblyOpenedByHandStaysInFront) {
    auto& frame = open();
    frame.dispatch(320);   // closed
    frame.dispatch(310);
    frame.dispatch(320);   // and opened again by hand
    vek::shell::HostWindow* disasm = views->machine.disasm;
    ASSERT_NE(disasm, nullptr);
    EXPECT_NE(disasm->geometry(), hostnamed(frame, "Source")->geometry());
    frame.dispatch(203);
    EXPECT_EQ(vekshelltest::covering(frame, disasm), std::vector<std::string>{});
}

// A saved layout reopens its windows; the arrangement then keeps every
// window, the main source window first, at a size it can be used in.
TEST_F(Windows, ASavedLayoutOpensUsableWindows) {
    writeini("[LayOut]\nRegisters=YES\nStack=YES\nLocals=YES\nGlobals=YES\nCommand=YES\n");
    auto& frame = open();
    for (const char* title : {"Source", "Registers", "Stack", "Locals", "Globals", "Command"})
        EXPECT_NE(hostnamed(frame, title), nullptr) << title;
    EXPECT_EQ(vekshelltest::misplaced(frame), "");
}

// A window minimised in the saved layout comes back minimised, and is
// written back so at the next exit.
TEST_F(Windows, ALayoutsIconicWindowsOpenMinimised) {
    writeini("[LayOut]\nRegisters=ICONIC\nStack=ICONIC\nLocals=ICONIC\nGlobals=YES\n");
    auto& frame = open();
    ASSERT_TRUE(views->machine.regs && views->machine.stack && views->locals && views->globals);
    EXPECT_TRUE(views->machine.regs->isMinimized());
    EXPECT_TRUE(views->machine.stack->isMinimized());
    EXPECT_TRUE(vek::views::hostof(views->locals)->isMinimized());
    EXPECT_FALSE(vek::views::hostof(views->globals)->isMinimized());
    frame.savelayout();
    for (const char* key : {"Registers", "Stack", "Locals"})
        EXPECT_EQ(frame.settings().read("LayOut", key, ""), "ICONIC") << key;
    EXPECT_EQ(frame.settings().read("LayOut", "Globals", ""), "YES");
}

// Every window of a saved layout comes back as the file has it (open,
// minimised or closed) and is written back so at the next exit: three
// starts give each key each value, beside the others in other states.
// (The program's load stops in its start-up code, where no source line
// is: that stop shows the Disassembly window, whatever the layout.)
TEST_F(Windows, EveryWindowOfALayoutRoundTrips) {
    struct Key {
        const char* key;
        int32_t id;
    };
    const Key keys[] = {{"Registers", 310}, {"Disassembly", 320}, {"Stack", 330}, {"Monitors", 340},
                        {"Locals", 335},    {"Globals", 336},     {"Command", 300}};
    const char* const values[] = {"YES", "ICONIC", "NO"};
    for (size_t turn = 0; turn < 3; ++turn) {
        std::string text = "[LayOut]\n";
        for (size_t k = 0; k < std::size(keys); ++k)
            text += std::string(keys[k].key) + "=" + values[(k + turn) % 3] + "\n";
        if (views) {
            views.reset();
            shell.reset();
            d.reset();
            session.reset();
        }
        writeini(text);
        auto& frame = open();
        auto expected = [&](size_t k) -> std::string {
            const std::string value = values[(k + turn) % 3];
            return keys[k].id == 320 && value == "NO" ? "YES" : value;
        };
        for (size_t k = 0; k < std::size(keys); ++k) {
            const std::string value = expected(k);
            QMdiSubWindow* host = frame.viewhost(keys[k].id);
            const std::string shown = !host ? "NO" : host->isMinimized() ? "ICONIC" : "YES";
            EXPECT_EQ(shown, value) << keys[k].key;
        }
        frame.savelayout();
        for (size_t k = 0; k < std::size(keys); ++k)
            EXPECT_EQ(frame.settings().read("LayOut", keys[k].key, ""), expected(k)) << keys[k].key;
    }
}

// A session names the debugger's own windows: another window whose title
// begins like one of theirs (an aggregate "stackinfo") is none of them.
TEST_F(Windows, ASessionTakesNoWindowOfALikeTitleForItsOwn) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    QMdiSubWindow* look = frame.mdi()->addSubWindow(new QWidget);
    look->setWindowTitle("stackinfo [0xa40]");
    look->show();
    QMdiSubWindow* regs = frame.mdi()->addSubWindow(new QWidget);
    regs->setWindowTitle("Registers_copy [0xa4c]");
    regs->show();
    const std::string path = src.file("alike.ssn");
    sendcmd(frame, "session " + path);
    std::ifstream in(path);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("\nStack=NO\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nRegisters=NO\n"), std::string::npos) << saved;
    // loaded, the file leaves the two closed and the look-alikes alone
    sendcmd(frame, "session /l " + path);
    EXPECT_FALSE(vek::shell::isopen(views->machine.stack));
    EXPECT_FALSE(vek::shell::isopen(views->machine.regs));
    EXPECT_TRUE(frame.mdi()->subWindowList().contains(look));
    EXPECT_TRUE(frame.mdi()->subWindowList().contains(regs));
    // the real ones are written with their places
    frame.dispatch(330);
    sendcmd(frame, "session " + path);
    std::ifstream again(path);
    const std::string resaved((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_NE(resaved.find("\nStack=YES,"), std::string::npos) << resaved;
}

// A session made without a screen (vek -c) holds no rectangle for the
// main window: loading it leaves the main window as it is.
TEST_F(Windows, ASessionWithoutAMainWindowPlaceKeepsTheMainWindow) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    frame.resize(900, 700);
    QApplication::processEvents();
    const QSize size = frame.size();
    const std::string path = src.file("screenless.ssn");
    for (const char* rect : {"0,0,0,0", "50,60,50,400", "50,60,400,60"}) {
        std::ofstream(path) << "[Windows]\nVek=YES," << rect << "\nSource=NO\n";
        sendcmd(frame, "session /l " + path);
        QApplication::processEvents();
        EXPECT_EQ(frame.size(), size) << rect;
    }
}

TEST_F(Windows, CascadeAndTilesKeepEveryWindowUsable) {
    auto& frame = open();
    for (int32_t id : {310, 330, 335, 336, 340, 650}) frame.dispatch(id);
    EXPECT_NE(hostnamed(frame, "Function Browser"), nullptr);
    EXPECT_EQ(vekshelltest::misplaced(frame), "") << "as opened";
    for (int32_t id : {190, 191, 192, 190}) {
        frame.dispatch(id);
        EXPECT_EQ(vekshelltest::misplaced(frame), "") << id;
    }
}

// Pixels of a colour in a pane's rows beside a rectangle of the MDI area
// (to its right), as the pane paints now.
int colourbeside(SourcePane* pane, const QRect& over, QColor colour) {
    const QImage image = pane->grab().toImage();
    const QWidget* area = hostof(pane)->mdiArea()->viewport();
    const QPoint corner = pane->mapFrom(area, over.topRight());
    int n = 0;
    for (int y = std::max(0, corner.y()); y < std::min(image.height(), corner.y() + over.height()); ++y)
        for (int x = std::max(0, corner.x() + 1); x < image.width(); ++x)
            if (const QColor p = image.pixelColor(x, y); std::abs(p.red() - colour.red()) < 40 &&
                std::abs(p.green() - colour.green()) < 40 && std::abs(p.blue() - colour.blue()) < 40)
                ++n;
    return n;
}

// What the screen holds after each change is the whole window painted
// anew: no change leaves rows of a window with their old picture beside a
// window over it (the Locals window over the Source, the browsers, the
// Disassembly and a code memory window over each other). Show > Syntax
// Coloring repaints every window at once.
TEST_F(Windows, EachChangeReachesTheWholeScreenBesideTheWindowsOverTheSource) {
    auto& frame = open();
    {
        // lines whose comments run beside the windows opened over the Source
        std::ofstream c(src.file("main.c"));
        for (int i = 1; i <= 18; ++i)
            c << (i == 13 ? "    s = 0;" : "/* line */") << std::string(40, ' ') << "/* beside the windows over it */\n";
    }
    frame.resize(760, 720);
    const int flashtime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);   // no caret blinks between the two pictures
    SourcePane* main = views->sources.mainpane();
    const vek::shell::Colour c = frame.config.colours[vek::shell::Config::Comments];
    const QColor comments(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff));
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a step into main", [&] { frame.dispatch(203); }},
        {"Locals opened over the Source", [&] { frame.dispatch(335); }},
        {"a step", [&] { frame.dispatch(203); }},
        {"Syntax Coloring off", [&] {
             const QRect locals = hostnamed(frame, "Locals")->geometry();
             EXPECT_GT(colourbeside(main, locals, comments), 0);
             frame.dispatch(10000);
             EXPECT_EQ(colourbeside(main, locals, comments), 0);
         }},
        {"a step without colours", [&] { frame.dispatch(203); }},
        {"Syntax Coloring on", [&] { frame.dispatch(10000); }},
        {"a source browser", [&] { views->sources.opensrcwin("main.c", 5); }},
        {"the function browser", [&] { frame.dispatch(650); }},
        {"a code memory window", [&] {
             openmemwin(frame, *d, views->machine, codewindow(d->pc()), "code:pc", false);
         }},
        {"Syntax Coloring off over them all", [&] { frame.dispatch(10000); }},
        {"Horizontal Tile", [&] { frame.dispatch(191); }},
        {"Syntax Coloring on, tiled", [&] { frame.dispatch(10000); }},
        {"Cascade", [&] { frame.dispatch(190); }},
        {"a step, cascaded", [&] { frame.dispatch(203); }},
    };
    for (const auto& [what, act] : steps) {
        act();
        EXPECT_EQ(vekshelltest::stale(frame), "") << what;
    }
    QApplication::setCursorFlashTime(flashtime);
}

// The Registers window never hides part of its text: it opens with the
// whole text, and neither tiling nor the user make it smaller.
TEST_F(Windows, TheRegistersWindowKeepsItsWholeText) {
    auto& frame = open();
    frame.dispatch(310);
    vek::shell::HostWindow* regs = views->machine.regs;
    ASSERT_NE(regs, nullptr);
    RegistersView* view = views->machine.rviews[0];
    const QSize text = view->cellsize(vek::views::RegisterColumns, vek::views::RegisterLines);
    EXPECT_GE(view->width(), text.width());
    EXPECT_GE(view->height(), text.height());
    for (int32_t id : {320, 330, 335, 336, 340, 192, 191}) frame.dispatch(id);
    EXPECT_GE(view->width(), text.width());
    EXPECT_GE(view->height(), text.height());
    regs->resize(40, 40);
    EXPECT_GE(view->width(), text.width());
    EXPECT_GE(view->height(), text.height());
}

// One click on the close box of a window that is not the active one closes
// it (also a click that no mouse move over the title bar went before, as
// when the pointer jumps there), and its Show-menu item and tool-bar button
// are released.
TEST_F(Windows, TheCloseBoxClosesAtOnceAndReleasesTheMenuItem) {
    auto& frame = open();
    frame.dispatch(330);
    frame.dispatch(310);
    for (int32_t id : {330, 310}) {
        EXPECT_TRUE(frame.action(id)->isChecked()) << id;
        EXPECT_TRUE(frame.toolaction(id)->isChecked()) << id;
    }
    vek::shell::HostWindow* stack = views->machine.stack;
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(frame.mdi()->activeSubWindow(), stack);
    const QPoint box = stack->closebutton().center();
    QTest::mouseClick(stack, Qt::LeftButton, Qt::NoModifier, box);
    QApplication::processEvents();
    settle();
    EXPECT_EQ(hostnamed(frame, "Stack"), nullptr);
    EXPECT_FALSE(frame.action(330)->isChecked());
    EXPECT_FALSE(frame.toolaction(330)->isChecked());
    // the Registers window by its system close (as Ctrl+F4 does)
    views->machine.regs->close();
    EXPECT_FALSE(frame.action(310)->isChecked());
    EXPECT_FALSE(frame.toolaction(310)->isChecked());
    // and both open again from the menu
    frame.dispatch(330);
    frame.dispatch(310);
    settle();
    EXPECT_NE(hostnamed(frame, "Stack"), nullptr);
    EXPECT_NE(hostnamed(frame, "Registers"), nullptr);
    EXPECT_TRUE(frame.action(310)->isChecked());
}

// The Project pane closed by its own close box releases Show > Project Tree
// and the tool-bar button as the menu does; the menu opens it again.
TEST_F(Windows, TheProjectPanesCloseBoxReleasesItsMenuItemAndButton) {
    auto& frame = open();
    frame.action(301)->trigger();
    ASSERT_NE(views->project, nullptr);
    ASSERT_TRUE(views->project->isVisible());
    EXPECT_TRUE(frame.action(301)->isChecked());
    EXPECT_TRUE(frame.toolaction(301)->isChecked());
    auto* box = views->project->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QTest::mouseClick(box, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(views->project->isVisible());
    EXPECT_FALSE(frame.action(301)->isChecked());
    EXPECT_FALSE(frame.toolaction(301)->isChecked());
    frame.toolaction(301)->trigger();
    EXPECT_TRUE(views->project->isVisible());
    EXPECT_TRUE(frame.action(301)->isChecked());
    EXPECT_TRUE(frame.toolaction(301)->isChecked());
}

// The Update dialog of a Locals item opens where the user clicked (a little
// lower), titled with the variable's name, as the Monitors' one does.
TEST_F(Windows, TheLocalsUpdateDialogOpensAtTheClick) {
    auto& frame = open();
    ASSERT_NE(staticvar("main", "t", true), nullptr);
    for (int n = 0; n < 50 && (!d->innermost() || d->innermost()->line < 13); ++n) frame.dispatch(203);
    frame.dispatch(335);
    ASSERT_NE(views->locals, nullptr);
    vek::VarTreePane* pane = views->locals->pane(0);
    ASSERT_NE(pane, nullptr);
    pane->view()->expandAll();
    QApplication::processEvents();
    const QModelIndex item = pane->model()->index(0, 0, pane->model()->index(0, 0));   // under "main()"
    ASSERT_TRUE(item.isValid());
    ASSERT_TRUE(item.data().toString().startsWith("t")) << item.data().toString().toStdString();
    QWidget* viewport = pane->view()->viewport();
    const QPoint at = pane->view()->visualRect(item).center();
    const QPoint click = viewport->mapToGlobal(at);
    // the user chooses Update in the popup, then looks where the dialog is
    QString title;
    QPoint placed(-1, -1);
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, &frame, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (a->data().toInt() == 350) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        } else if (QWidget* dialog = QApplication::activeModalWidget()) {
            title = dialog->windowTitle();
            placed = dialog->frameGeometry().topLeft();
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    user.start();
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, click);
    QApplication::sendEvent(viewport, &press);
    user.stop();
    EXPECT_EQ(title, "t");
    EXPECT_EQ(placed, click + QPoint(0, 18));
}

// The Update dialog of Locals and Globals refuses a value that does not
// evaluate (a typo) with the reason, as the update command does, and
// writes nothing; a good value is written.
TEST_F(Windows, TheLocalsAndGlobalsUpdateSaysWhyItRefusesAValue) {
    const std::string object =
        built("upd", "int g;\nint main(void)\n{\n    int k;\n    k = 3;\n    g = k;\n    return g;\n}\n");
    ASSERT_FALSE(object.empty()) << "see " << src.file("upd.log");
    auto& frame = open(object);
    sendcmd(frame, "go upd.c:6");
    ASSERT_TRUE(d->innermost() && d->innermost()->line == 6);
    struct Case {
        int32_t menu;     // Locals, Globals
        const char* name;
        QPointer<vek::VarWindow>* window;
    } cases[] = {{335, "k", &views->locals}, {336, "g", &views->globals}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.dispatch(c.menu);
        ASSERT_NE(*c.window, nullptr);
        vek::VarTreePane* pane = (*c.window)->pane(0);
        ASSERT_NE(pane, nullptr);
        pane->view()->expandAll();
        const QModelIndex item = pane->model()->index(0, 0, pane->model()->index(0, 0));
        ASSERT_TRUE(item.data().toString().startsWith(c.name)) << item.data().toString().toStdString();
        const std::string before = vekwindowstest::printedby(frame, std::string("x ") + c.name);
        for (const char* typo : {"5 +", "5 5", "nosuchname"}) {
            const size_t shown = boxes.size();
            EXPECT_FALSE(pane->applyupdate(item, typo)) << typo;
            ASSERT_EQ(boxes.size(), shown + 1) << typo;
            EXPECT_NE(boxes.back().text.find(std::string(": ") + typo), std::string::npos) << boxes.back().text;
            EXPECT_EQ(vekwindowstest::printedby(frame, std::string("x ") + c.name), before) << typo;
        }
        EXPECT_TRUE(pane->applyupdate(item, "7"));
        EXPECT_NE(vekwindowstest::printedby(frame, std::string("x ") + c.name).find(std::string(c.name) + " = 7\n"), std::string::npos);
    }
}

// The Locals and Globals windows list a function's (a file's) variables in
// the order of their declarations, in every build, whatever the frame
// layout makes of their order.
TEST_F(Windows, LocalsAndGlobalsAreListedInDeclarationOrder) {
    const char* text =
        "float gf = 1.5f;\ndouble gd = 2.5;\nint gi = 3;\nstatic char gc = 4;\n"
        "int use(int pa, double pb)\n{\n    static float slf = 1.5f;\n    static double sld = 2.5;\n"
        "    float lf = 3.0f;\n    double ld = 4.0;\n    register int rv = 5;\n    char lc = 6;\n"
        "    gi = pa + (int)pb + (int)slf + (int)sld + (int)lf + (int)ld + rv + lc + gc;\n    return gi + (int)gf + (int)gd;\n}\n"
        "int main(void)\n{\n    return use(1, 2.0);\n}\n";
    auto names = [](vek::VarTreePane* pane) {
        std::vector<std::string> out;
        const QModelIndex head = pane->model()->index(0, 0);
        for (int i = 0; i < pane->model()->rowCount(head); ++i) {
            const std::string item = pane->model()->index(i, 0, head).data().toString().toStdString();
            out.push_back(item.substr(0, item.find_first_of(" =")));
        }
        return out;
    };
    for (const char* flags : {"", "-O"}) {
        SCOPED_TRACE(flags);
        const std::string object = built("ord", text, flags);
        ASSERT_FALSE(object.empty()) << "see " << src.file("ord.log");
        const bool opened = views != nullptr;
        vek::shell::MainWindow& frame = opened ? shell->frame() : open(object);
        if (opened) frame.dispatch(102, QString::fromStdString(object));
        sendcmd(frame, "go ord.c:13");
        ASSERT_TRUE(d->innermost() && d->innermost()->line == 13);
        frame.dispatch(335);
        frame.dispatch(336);
        ASSERT_NE(views->locals, nullptr);
        ASSERT_NE(views->globals, nullptr);
        EXPECT_EQ(names(views->locals->pane(0)),
                  (std::vector<std::string>{"pa", "pb", "slf", "sld", "lf", "ld", "rv", "lc"}));
        EXPECT_EQ(names(views->globals->pane(0)), (std::vector<std::string>{"gf", "gd", "gi", "gc"}));
        frame.dispatch(335);
        frame.dispatch(336);
    }
}

// The Update dialog of an expression (the Evaluate, Monitor and Project
// Tree items, the Monitors window): Ok on the text proposed, in every
// format it offers, writes back the value that is there, for a value of
// every type; the integer formats and Character are not offered where
// they would show a part of the value.
TEST_F(Windows, TheUpdateDialogWritesBackTheValueItShows) {
    const std::string object = built("wb",
                                     "char text[] = \"hello\";\nchar *msg;\nfloat f = 1.5f;\ndouble dd = 2.25;\n"
                                     "double dn;\nshort sh = -1234;\nunsigned char uc = 200;\nint i = 200;\n"
                                     "long long ll = 5;\nint *ip;\nstruct S { float x; char *s; } st, *sp;\n"
                                     "int main(void)\n{\n    msg = text;\n    ip = &i;\n    sp = &st;\n"
                                     "    st.x = 0.7343f;\n    st.s = text;\n    dn = dd - dd;\n    dn = dn / dn;\n"
                                     "    return i;\n}\n");
    ASSERT_FALSE(object.empty()) << "see " << src.file("wb.log");
    auto& frame = open(object);
    sendcmd(frame, "go wb.c:21");
    ASSERT_TRUE(d->innermost() && d->innermost()->line == 21);
    struct Case {
        const char* name;
        const char* offered;   // of "cbodxuS"
    } cases[] = {{"msg", "bodxuS"}, {"f", ""}, {"dd", ""}, {"dn", ""},    {"sh", "bodxu"}, {"uc", "cbodxu"},
                 {"i", "bodxu"},    {"ll", "bodxu"}, {"ip", "bodxu"}, {"*ip", "bodxu"}, {"text[1]", "cbodxu"},
                 {"sp->x", ""},    {"st.s", "bodxuS"}};
    const std::pair<int, char> formats[] = {{0, 0},     {710, 'c'}, {717, 'b'}, {711, 'o'},
                                            {712, 'd'}, {713, 'u'}, {714, 'x'}, {715, 'S'}};
    std::vector<std::string> faults;
    for (const Case& c : cases)
        for (const auto& [id, letter] : formats) {
            const std::string before = vekwindowstest::printedby(frame, std::string("x /x ") + c.name) +
                                       vekwindowstest::printedby(frame, std::string("x ") + c.name) +
                                       vekwindowstest::printedby(frame, "x /S text");
            bool enabled = false;
            views->popupanswer = [&, id = id](QMenu& menu) {
                for (QAction* a : menu.actions())
                    if (a->data().toInt() == id) enabled = a->isEnabled();
                return id;
            };
            formanswer() = [id = id](FormDialog& f) {
                if (id) f.press(0);   // &Format
                f.ok();
            };
            views->updatevar(c.name, QPoint());
            const std::string after = vekwindowstest::printedby(frame, std::string("x /x ") + c.name) +
                                      vekwindowstest::printedby(frame, std::string("x ") + c.name) +
                                      vekwindowstest::printedby(frame, "x /S text");
            const std::string what = std::string(c.name) + (letter ? std::string(" /") + letter : std::string());
            if (after != before) faults.push_back(what + ": " + before + " became " + after);
            if (letter && enabled != (std::string(c.offered).find(letter) != std::string::npos))
                faults.push_back(what + (enabled ? ": offered" : ": not offered"));
        }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    views->popupanswer = nullptr;
}

// Update with String through a char pointer writes the text typed and its
// NUL; a text longer than the string there is refused with a message and
// writes nothing.
TEST_F(Windows, TheUpdateDialogWritesAStringWithItsNulWithinTheString) {
    const std::string object =
        built("ws", "char text[] = \"hello\";\nint after = 7;\nchar *msg;\nint main(void)\n{\n    msg = text;\n"
                    "    return after;\n}\n");
    ASSERT_FALSE(object.empty()) << "see " << src.file("ws.log");
    auto& frame = open(object);
    sendcmd(frame, "go ws.c:7");
    ASSERT_TRUE(d->innermost() && d->innermost()->line == 7);
    views->popupanswer = [](QMenu&) { return 715; };   // &String
    auto update = [&](const char* typed) {
        bool closed = false;
        formanswer() = [&](FormDialog& f) {
            f.press(0);
            f.setfield(0, typed);
            closed = f.ok();
        };
        views->updatevar("msg", QPoint());
        return closed;
    };
    const auto bytes = [&] {
        std::string b;
        for (int k = 0; k < 6; ++k) b += vekwindowstest::printedby(frame, "x /x text[" + std::to_string(k) + "]");
        return b + vekwindowstest::printedby(frame, "x after");
    };
    const std::string before = bytes();
    const size_t shown = boxes.size();
    EXPECT_FALSE(update("\"hello!\""));
    EXPECT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(update("\"hi\""));
    EXPECT_NE(vekwindowstest::printedby(frame, "x /S msg").find("= \"hi\""), std::string::npos);
    EXPECT_NE(vekwindowstest::printedby(frame, "x text[3]").find("= 108"), std::string::npos);
    // the string is now two long: three bytes is too long for it
    EXPECT_FALSE(update("\"abc\""));
    EXPECT_TRUE(update("\"ab\""));
    EXPECT_NE(vekwindowstest::printedby(frame, "x /S msg").find("= \"ab\""), std::string::npos);
    EXPECT_NE(vekwindowstest::printedby(frame, "x after").find("= 7"), std::string::npos);
    views->popupanswer = nullptr;
}

// The Globals window's Update of a char pointer shown as a string proposes
// the string there and writes a string typed with its NUL, within the
// string; a window not drawn since a change proposes the value there now.
TEST_F(Windows, TheGlobalsUpdateOfAStringWritesItWithItsNul) {
    const std::string object =
        built("gs", "char text[] = \"hello\";\nint after = 7;\nchar *msg;\nfloat f;\nint main(void)\n{\n"
                    "    msg = text;\n    return after;\n}\n");
    ASSERT_FALSE(object.empty()) << "see " << src.file("gs.log");
    auto& frame = open(object);
    sendcmd(frame, "go gs.c:8");
    ASSERT_TRUE(d->innermost() && d->innermost()->line == 8);
    frame.dispatch(336);
    ASSERT_NE(views->globals, nullptr);
    vek::VarTreePane* pane = views->globals->pane(0);
    ASSERT_NE(pane, nullptr);
    pane->view()->expandAll();
    auto item = [&](const char* name) {
        const QModelIndex file = pane->model()->index(0, 0);
        for (int row = 0; row < pane->model()->rowCount(file); ++row)
            if (pane->model()->index(row, 0, file).data().toString().startsWith(QString(name) + " "))
                return pane->model()->index(row, 0, file);
        return QModelIndex();
    };
    const QModelIndex msg = item("msg");
    ASSERT_TRUE(msg.isValid());
    vek::VarTree::Node* node = pane->model()->node(msg);
    pane->tree.setformat(node, vek::formatofcmd(vek::varcmd::String, node->var(), pane->tree.kind()));
    EXPECT_EQ(pane->tree.updatetext(node), "\"hello\"");
    EXPECT_TRUE(pane->applyupdate(msg, "\"hi\""));
    EXPECT_NE(vekwindowstest::printedby(frame, "x /S msg").find("= \"hi\""), std::string::npos);
    EXPECT_NE(vekwindowstest::printedby(frame, "x text[3]").find("= 108"), std::string::npos);
    pane->applyupdate(pane->model()->index(msg.row(), 0, msg.parent()), "\"hello\"");   // too long now
    EXPECT_NE(vekwindowstest::printedby(frame, "x /S msg").find("= \"hi\""), std::string::npos);
    EXPECT_NE(vekwindowstest::printedby(frame, "x after").find("= 7"), std::string::npos);
    // changed behind the window's back: the value there is proposed
    const QModelIndex f = item("f");
    ASSERT_TRUE(f.isValid());
    sendcmd(frame, "u f = -3.75");
    EXPECT_EQ(pane->tree.updatetext(pane->model()->node(f)), "-3.75");
}

// A NaN or an infinity is written where a floating value is: typed in an
// Update dialog, in the update command, and as the Locals and Globals
// windows propose it.
TEST_F(Windows, NanAndInfinitiesAreWrittenToFloatingValues) {
    const std::string object =
        built("wn", "double dd = 2.25;\nfloat f = 1.5f;\nint main(void)\n{\n    return 0;\n}\n");
    ASSERT_FALSE(object.empty()) << "see " << src.file("wn.log");
    auto& frame = open(object);
    sendcmd(frame, "go wn.c:5");
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"nan", "nan"}, {"inf", "inf"}, {"-inf", "-inf"}, {"-Infinity", "-inf"}, {"1.0", "1"}};
    for (const char* name : {"dd", "f"})
        for (const auto& c : cases) {
            sendcmd(frame, std::string("u ") + name + "=" + c.typed);
            const std::string x = vekwindowstest::printedby(frame, std::string("x ") + name);
            EXPECT_NE(x.find(std::string("= ") + c.shown), std::string::npos) << name << " " << c.typed << ": " << x;
        }
    frame.dispatch(336);
    ASSERT_NE(views->globals, nullptr);
    vek::VarTreePane* pane = views->globals->pane(0);
    ASSERT_NE(pane, nullptr);
    pane->view()->expandAll();
    for (int row = 0; row < pane->model()->rowCount(pane->model()->index(0, 0)); ++row) {
        const QModelIndex item = pane->model()->index(row, 0, pane->model()->index(0, 0));
        if (!item.data().toString().startsWith("dd")) continue;
        EXPECT_TRUE(pane->applyupdate(item, "nan"));
        EXPECT_NE(vekwindowstest::printedby(frame, "x dd").find("= nan"), std::string::npos);
    }
}

// A session saved with the windows tiled is tiled again when it is loaded,
// over the windows open then: none lies over another.
TEST_F(Windows, ASessionSavedTiledLoadsTiled) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    const std::string path = src.file("tiled.ssn");
    vek::shell::responder().file = [&](const QString&) { return QString::fromStdString(path); };
    for (int32_t id : {310, 330, 191}) frame.dispatch(id);
    frame.action(132)->trigger();   // File > Save Session
    frame.dispatch(330);            // the Stack closed, Locals and Globals opened
    frame.dispatch(335);
    frame.dispatch(336);
    frame.action(131)->trigger();   // File > Load Session
    ASSERT_NE(hostnamed(frame, "Stack"), nullptr);
    ASSERT_NE(hostnamed(frame, "Locals"), nullptr);
    EXPECT_EQ(frame.arrangement(), 191);
    std::vector<QMdiSubWindow*> shown;
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList())
        if (sub->isVisible() && !sub->isMinimized()) shown.push_back(sub);
    ASSERT_GE(shown.size(), 5u);
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->windowTitle().toStdString() << " over " << shown[j]->windowTitle().toStdString();
    EXPECT_EQ(vekshelltest::misplaced(frame), "");
}

}  // namespace

namespace {

// The Windows menu lists the open windows by name; choosing one brings a
// covered (or minimised) window forward.
TEST_F(Windows, TheWindowsMenuListsTheOpenWindows) {
    auto& frame = open();
    frame.dispatch(310);
    frame.dispatch(330);
    views->machine.regs->showMinimized();
    frame.mdi()->setActiveSubWindow(views->machine.stack);
    QMenu* menu = frame.menuat(vek::resources::WindowsMenu);
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QStringList names;
    QAction* registers = nullptr;
    for (QAction* a : menu->actions()) {
        if (!a->property("child").toBool() || a->isSeparator()) continue;
        names << a->text();
        if (a->text().endsWith("Registers")) registers = a;
    }
    EXPECT_EQ(names, (QStringList{"&1 Source", "&2 Disassembly", "&3 Registers", "&4 Stack"}));
    ASSERT_NE(registers, nullptr);
    EXPECT_FALSE(registers->isChecked());
    registers->trigger();
    EXPECT_EQ(frame.mdi()->activeSubWindow(), views->machine.regs.data());
    EXPECT_FALSE(views->machine.regs->isMinimized());
    // shown again, the list has the same four, the Registers window checked
    Q_EMIT menu->aboutToShow();
    int listed = 0;
    for (QAction* a : menu->actions())
        if (a->property("child").toBool() && !a->isSeparator()) {
            ++listed;
            EXPECT_EQ(a->isChecked(), a->text().endsWith("Registers")) << a->text().toStdString();
        }
    EXPECT_EQ(listed, 4);
    // a title with '&' is listed as it is, not as a key mark
    openmemwin(frame, *d, views->machine, datawindow(0x2000, 4, FmtHex, true), "data:&arr", false);
    Q_EMIT menu->aboutToShow();
    QStringList shown;
    for (QAction* a : menu->actions())
        if (a->property("child").toBool() && !a->isSeparator()) shown << QAction(a->text()).iconText();
    EXPECT_TRUE(shown.contains("5 data:&arr")) << shown.join(", ").toStdString();
}

}  // namespace

namespace {

// A load leaves no window showing the old program: the main source window
// empty until the new program stops at a line, the Monitors window without
// the monitors the load removed, the old program's browsers closed.
TEST_F(Windows, ALoadLeavesNoWindowOfTheOldProgram) {
    auto& frame = open();
    frame.dispatch(203);
    SourcePane* main = views->sources.mainpane();
    ASSERT_EQ(main->file(), "main.c");
    ASSERT_TRUE(main->hastext());
    sendcmd(frame, "monit 1+2");
    ASSERT_NE(views->monitors, nullptr);
    ASSERT_EQ(views->monitors->view()->topLevelItemCount(), 1);
    frame.dispatch(640);   // the file browser
    views->sources.opensrcwin("main.c", 0);
    EXPECT_NE(hostnamed(frame, "File Browser"), nullptr);
    EXPECT_NE(hostnamed(frame, "Browser: main.c"), nullptr);
    frame.dispatch(102, QString::fromStdString(vekwindowstest::program()));
    settle();
    EXPECT_FALSE(main->hastext());
    EXPECT_EQ(main->currentline(), 0);
    EXPECT_TRUE(d->monitors.empty());
    EXPECT_EQ(views->monitors->view()->topLevelItemCount(), 0);
    EXPECT_EQ(hostnamed(frame, "File Browser"), nullptr);
    EXPECT_EQ(hostnamed(frame, "Browser: main.c"), nullptr);
    // the next stop at a line shows it again
    frame.dispatch(203);
    EXPECT_TRUE(main->hastext());
    EXPECT_EQ(main->currentline(), 10);
}

}  // namespace

namespace {

// `monit`, typed or from a command file, opens the Monitors window.
TEST_F(Windows, MonitOpensTheMonitorsWindow) {
    auto& frame = open();
    ASSERT_EQ(views->monitors, nullptr);
    sendcmd(frame, "monit 1+2");
    ASSERT_NE(views->monitors, nullptr);
    EXPECT_EQ(views->monitors->view()->topLevelItemCount(), 1);
    EXPECT_TRUE(frame.action(340)->isChecked());
    // closed, a start file's monit opens it again with both monitors
    frame.dispatch(340);
    settle();
    EXPECT_EQ(views->monitors, nullptr);
    std::ofstream(src.file("m.in")) << "monit 3*4\n";
    frame.commands()->runcmdfile(src.file("m.in"));
    ASSERT_NE(views->monitors, nullptr);
    EXPECT_EQ(views->monitors->view()->topLevelItemCount(), 2);
    EXPECT_TRUE(frame.toolaction(340)->isChecked());
}

}  // namespace

namespace {

QAction* stripaction(QWidget* host, const QString& text) {
    for (QMenuBar* bar : host->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == text) return a;
    return nullptr;
}

// The Data Window Address dialog takes a number, or a symbol or a C
// function picked with its buttons; a pick ends it at once and names the
// window.
TEST_F(Windows, TheDataWindowAddressDialogPicksASymbolOrAFunction) {
    auto& frame = open();
    vek::shell::sessionmemorywindows().open({false, 0x2000, 8, 0, 4, 3, 0, 260, 0, 120}, false);
    vek::shell::HostWindow* host = hostnamed(frame, "data:0x2000");
    ASSERT_NE(host, nullptr);
    auto* view = host->findChild<MemoryView*>();
    QAction* address = stripaction(host, "Address");
    ASSERT_TRUE(view && address);
    const vek::FunctionRecord* add = vek::findfunc(d->di(), "add", nullptr);
    ASSERT_TRUE(add && add->start);
    std::vector<QString> seen;
    formanswer() = [&](FormDialog& f) {
        seen.push_back(f.windowTitle());
        if (f.windowTitle() == "Function Browser") {
            EXPECT_TRUE(choosenamed(f, "add"));
            f.ok();
        } else {
            f.press(1);   // &C Function
        }
    };
    address->trigger();
    EXPECT_EQ(seen, (std::vector<QString>{"Data Window Address", "Function Browser"}));
    EXPECT_EQ(view->model().start, add->start->address);
    EXPECT_EQ(host->windowTitle(), "data:add");
    // a symbol the same way, with its own value
    const vek::ProgramSymbol* sym = vek::symtab().head;
    while (sym && sym->name().starts_with('.')) sym = sym->next;
    ASSERT_NE(sym, nullptr);
    formanswer() = [&](FormDialog& f) {
        if (f.windowTitle() == "Symbol Browser") {
            EXPECT_TRUE(choosenamed(f, QString::fromStdString(std::string(sym->name()))));
            f.ok();
        } else {
            f.press(0);   // &Symbol
        }
    };
    view->model().start = 0;
    address->trigger();
    EXPECT_EQ(view->model().start, sym->value);
    EXPECT_EQ(host->windowTitle().toStdString(), "data:" + std::string(sym->name()));
}

// The Update dialog of a monitor opens where the user clicked; its Format
// button shows the value in another format.
TEST_F(Windows, TheMonitorUpdateDialogHasFormatAndOpensAtTheClick) {
    auto& frame = open();
    QTreeWidget* tree = monitorstatic(frame, 0x1234);
    ASSERT_NE(tree, nullptr);
    views->monitors->clickpoint = QPoint(300, 200);
    QPoint placed;
    QString shown, formatted;
    std::vector<QString> formats;
    views->popupanswer = [&](QMenu& menu) {
        for (QAction* a : menu.actions()) formats.push_back(a->text());
        return 714;   // &Hexadecimal
    };
    formanswer() = [&](FormDialog& f) {
        placed = f.pos();
        shown = QString::fromStdString(f.field(0));
        f.press(0);   // &Format
        formatted = QString::fromStdString(f.field(0));
        f.setfield(0, "0x55");
        f.ok();
    };
    views->monitors->command(350, tree->topLevelItem(0));
    EXPECT_EQ(placed, QPoint(300, 218));
    EXPECT_EQ(shown, "4660");
    EXPECT_EQ(formats, (std::vector<QString>{"&Character", "&Binary", "&Octal", "&Decimal", "&Unsigned",
                                             "&Hexadecimal", "&String"}));
    EXPECT_EQ(formatted, "0x00001234");
    EXPECT_EQ(frame.journal.back(), "updat s=0x55");
    EXPECT_EQ(session->target.mem.getlong(0x2000), 0x55u);
}

// The Code Event Editor chooses a file and a function from the program and
// the lines of the whole function or only of its entry; the choice stays.
TEST_F(Windows, TheCodeEventEditorChoosesFunctionsAndTheirLines) {
    auto& frame = open();
    const vek::FunctionRecord* add = vek::findfunc(d->di(), "add", nullptr);
    ASSERT_TRUE(add && add->firstline && add->lastline > add->firstline);
    QStringList files, functions;
    QString start, entryend, wholeend;
    bool wholechecked = true;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* editor = dynamic_cast<CodeEventDialog*>(dialog);
        ASSERT_NE(editor, nullptr);
        wholechecked = editor->whole->isChecked();
        for (int i = 0; i < editor->file->count(); ++i) files << editor->file->itemText(i);
        editor->file->setCurrentText("main.c");
        Q_EMIT editor->file->activated(editor->file->currentIndex());
        for (int i = 0; i < editor->function->count(); ++i) functions << editor->function->itemText(i);
        editor->function->setCurrentIndex(editor->function->findText("add"));
        Q_EMIT editor->function->activated(editor->function->currentIndex());
        start = editor->start->text();
        entryend = editor->end->text();
        editor->whole->setChecked(true);
        wholeend = editor->end->text();
        editor->ok();
    };
    frame.dispatch(805);
    EXPECT_FALSE(wholechecked);   // On Entry at first
    EXPECT_EQ(files, (QStringList{"main.c", "*.*"}));
    EXPECT_TRUE(functions.contains("add") && functions.contains("main")) << functions.join(",").toStdString();
    EXPECT_EQ(start, QString::number(add->firstline));
    EXPECT_EQ(entryend, QString::number(add->firstline));
    EXPECT_EQ(wholeend, QString::number(add->lastline));
    EXPECT_EQ(frame.journal.back(), "break add():" + std::to_string(add->firstline) + ":" +
                                        std::to_string(add->lastline) + " {}");
    // the next editor starts with Whole
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        wholechecked = static_cast<CodeEventDialog*>(dialog)->whole->isChecked();
        dialog->reject();
    };
    frame.dispatch(805);
    EXPECT_TRUE(wholechecked);
}

// Edit of a data event on a member, an element or a static local: the Data
// Event Editor offers the event's own variable, and Ok unedited makes the
// same event again.
TEST_F(Windows, TheDataEventEditorKeepsTheEventsOwnVariable) {
    const std::string object = built("de",
                                     "struct P { int x; float f; } gp;\nint arr[4];\nint main(void)\n{\n"
                                     "    static int slf;\n    slf = arr[2] + gp.x;\n    return slf;\n}\n");
    ASSERT_FALSE(object.empty()) << "see " << src.file("de.log");
    auto& frame = open(object);
    sendcmd(frame, "go de.c:6");
    ASSERT_TRUE(d->innermost() && d->innermost()->line == 6);
    for (const char* line : {"dbreak /T:W arr[2] {}", "dbreak /T:R slf {}", "dbreak /T:A gp.f {}", "dbreak /T:W gp {}"})
        sendcmd(frame, line);
    ASSERT_EQ(d->events.size(), 4u);
    auto commands = [&] {
        std::vector<std::string> c;
        for (const auto& e : d->events)
            if (e && !e->removed) {
                // (a file-scope variable may come back named with its file)
                std::string line = d->eventcommand(*e);
                if (const size_t at = line.find("de.c:"); at != std::string::npos) line.erase(at, 5);
                c.push_back(line + " @" + std::to_string(e->address));
            }
        std::sort(c.begin(), c.end());
        return c;
    };
    const std::vector<std::string> before = commands();
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    formanswer() = [](FormDialog& f) { f.ok(); };
    for (const std::string text : {"arr[2]", "slf", "gp.f", "gp"}) {
        const auto list = vek::views::userevents(*d);
        const auto at = std::find_if(list.begin(), list.end(), [&](const vek::EventRecord* e) { return e->text == text; });
        ASSERT_NE(at, list.end()) << text;
        QTest::mouseDClick(views->events.data(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                           QPoint(4, int(at - list.begin()) * views->events->lineheight() + 2));
        EXPECT_EQ(commands(), before) << text;
    }
}

// A static function of one name in two files: the Code Event Editor makes
// the event on the function of the file chosen, and the run stops there.
TEST_F(Windows, TheCodeEventEditorBreaksInTheChosenFilesStaticFunction) {
    std::ofstream(src.file("sa.c")) << "static int twice(int n)\n{\n    return 2 * n;\n}\nint other(int n);\n"
                                       "int main(void)\n{\n    return twice(1) + other(2);\n}\n";
    std::ofstream(src.file("sb.c")) << "static int twice(int n)\n{\n    return n + n;\n}\n"
                                       "int other(int n)\n{\n    return twice(n);\n}\n";
    const std::string stem = src.path().string() + "/two";
    const std::string cmd = std::string(QVBUILD_PATH) + " +debug -o " + stem + ".o " + src.file("sa.c") + " " +
                            src.file("sb.c") + " >" + stem + ".log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << stem << ".log";
    auto& frame = open(stem + ".o");
    const vek::FunctionRecord* chosen = vek::findfunc(d->di(), "twice", "sb.c");
    ASSERT_TRUE(chosen && chosen != vek::findfunc(d->di(), "twice", nullptr));
    for (const bool whole : {true, false}) {
        sendcmd(frame, "delete *");
        vek::shell::responder().dialog = [&](QDialog* dialog) {
            auto* editor = dynamic_cast<CodeEventDialog*>(dialog);
            ASSERT_NE(editor, nullptr);
            editor->file->setCurrentText("sb.c");
            Q_EMIT editor->file->activated(editor->file->currentIndex());
            editor->function->setCurrentIndex(editor->function->findText("twice"));
            Q_EMIT editor->function->activated(editor->function->currentIndex());
            (whole ? editor->whole : editor->onentry)->setChecked(true);
            // (lines left empty: the function's own)
            if (!whole) editor->start->clear(), editor->end->clear();
            editor->ok();
        };
        frame.dispatch(805);
        ASSERT_EQ(d->events.size(), 1u) << frame.journal.back();
        ASSERT_NE(d->events[0]->file, nullptr);
        EXPECT_EQ(d->events[0]->file->name, "sb.c") << frame.journal.back();
        EXPECT_EQ(d->events[0]->first, chosen->firstline);
        EXPECT_EQ(d->events[0]->last, whole ? chosen->lastline : chosen->firstline);
    }
    sendcmd(frame, "go");
    ASSERT_TRUE(d->innermost() && d->innermost()->func);
    EXPECT_EQ(d->innermost()->func, chosen);
}

}  // namespace

namespace {

// The views pass every request of the frame on to the debugger: what it
// knows of the program (Load asks whether it has debug records, Reload
// Segment lists the segments) comes from the debugger, not from defaults.
TEST_F(Windows, TheViewsAskTheDebuggerWhatItKnows) {
    auto& frame = open();
    vek::shell::CommandHost* host = frame.commands();
    ASSERT_NE(host, commands.get());   // the views' own, around the debugger's
    EXPECT_EQ(host->segmentlines(), commands->segmentlines());
    EXPECT_FALSE(host->segmentlines().empty());
    EXPECT_EQ(host->hasdebug(), commands->hasdebug());
}

}  // namespace

namespace {

// The Command window open with a typed line run: what a tool-bar button's
// command prints goes above the prompt, which stays the last line, with no
// prompt that no typed line used.
TEST_F(Windows, ToolBarOutputGoesAboveTheCommandPrompt) {
    auto& frame = open();
    frame.dispatch(300);
    vek::shell::CmdEdit* edit = frame.cmdedit();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "break main.c:13");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "re");
    frame.toolaction(201)->trigger();   // Go, to the breakpoint
    ASSERT_TRUE(d->innermost() && d->innermost()->line == 13);
    const QStringList lines = edit->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.last(), "Vek>re");
    EXPECT_TRUE(lines[lines.size() - 2].contains("breakpoint")) << edit->toPlainText().toStdString();
    EXPECT_EQ(edit->toPlainText().count("Vek>"), 2) << edit->toPlainText().toStdString();
}

}  // namespace

namespace {

// The current statement shows in every window of its file: the main one,
// a source browser and a frame browser (opened before the stop or after),
// and follows each stop; a browser of another file shows none, nor does
// any browser after a load.
TEST_F(Windows, EveryWindowOfTheStopsFileShowsTheCurrentStatement) {
    auto& frame = open();
    std::ofstream(src.file("other.c")) << "int other;\n";
    SourcePane* before = views->sources.opensrcwin("main.c", 0);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->currentline(), 0);   // no stop at a line yet
    frame.dispatch(203);
    SourcePane* main = views->sources.mainpane();
    ASSERT_EQ(main->currentline(), 10);
    EXPECT_EQ(before->currentline(), 10);
    SourcePane* other = views->sources.opensrcwin("other.c", 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->currentline(), 0);
    SourcePane* framed = views->sources.openframe("main.c", 4);
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->currentline(), 10);
    const int scrolled = before->scroll().firstline;
    frame.dispatch(203);
    ASSERT_NE(main->currentline(), 10);
    EXPECT_EQ(before->currentline(), main->currentline());
    EXPECT_EQ(framed->currentline(), main->currentline());
    EXPECT_EQ(other->currentline(), 0);
    EXPECT_EQ(before->scroll().firstline, scrolled);   // a browser is not scrolled to it
}

}  // namespace
