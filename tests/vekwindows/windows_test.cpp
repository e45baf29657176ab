// The views in the main window over a real debugger: a program loaded and
// stepped through the menu ids, the windows checked after each stop.
#include "tests/vekwindows/windowsfixture.h"
#include "vek/command/control/sessionfile.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/texts.h"

using namespace vek::views;
using vekwindowstest::Windows;
using vekwindowstest::program;

namespace {

TEST_F(Windows, MainSourceWindowFollowsEachStop) {
    auto& frame = open();
    // at the start-up code: no source line, the Disassembly instead
    SourcePane* main = views->sources.mainpane();
    EXPECT_EQ(main->currentline(), 0);
    EXPECT_NE(views->machine.disasm, nullptr);
    EXPECT_EQ(frame.windowTitle().toStdString(), "Vek (" + program() + ")");
    frame.dispatch(203);   // step
    EXPECT_EQ(main->file(), "main.c");
    EXPECT_EQ(main->currentline(), 10);
    EXPECT_EQ(frame.windowTitle().toStdString(), "Vek (" + program() + ")  main():main.c:10 ");
    for (int n = 0; n < 4 && d->innermost()->func->name == "main"; ++n) {
        frame.dispatch(203);
        EXPECT_EQ(main->currentline(), int(d->innermost()->line));
    }
    EXPECT_EQ(d->innermost()->func->name, "add");
    // a line with code knows its address and events; a click's command
    // reaches the interpreter and the line shows the event
    LineInfo info = views->sources.lineinfo("main.c", 16);
    EXPECT_TRUE(info.hascode);
    EXPECT_EQ(info.event, 0);
    EXPECT_FALSE(views->sources.lineinfo("main.c", 12).hascode);
    sendcmd(frame, "break main.c:16");
    ASSERT_EQ(d->events.size(), 1u);
    EXPECT_NE(views->sources.lineinfo("main.c", 16).event, 0);
    frame.dispatch(201);   // go: stops at the event
    EXPECT_EQ(main->currentline(), 16);
    // the executions column counts the runs of each line
    frame.action(10012)->trigger();
    EXPECT_EQ(main->columns().coverage, Coverage::Executions);
    EXPECT_EQ(views->sources.lineinfo("main.c", 15).hits, 6u);
    frame.action(10014)->trigger();
    EXPECT_TRUE(main->columns().address);
}

TEST_F(Windows, MachineWindowsOpenFromTheMenuAndFollowTheStop) {
    auto& frame = open();
    ASSERT_NE(views->machine.disasm, nullptr);   // opened at the start-up code
    frame.dispatch(310);
    frame.dispatch(330);
    ASSERT_NE(views->machine.dviews[0], nullptr);
    ASSERT_NE(views->machine.rviews[0], nullptr);
    ASSERT_NE(views->machine.sviews[0], nullptr);
    const uint32_t before = d->pc();
    EXPECT_EQ(views->machine.dviews[0]->model().start, before);
    auto highlighted = [&](uint32_t pc) {
        const DisasmPane& p = views->machine.dviews[0]->model();
        return pc >= p.hlstart && pc < p.hlnext;
    };
    frame.dispatch(203);
    while (d->innermost()->func->name == "main") frame.dispatch(203);   // into add: two frames
    EXPECT_NE(d->pc(), before);
    EXPECT_TRUE(highlighted(d->pc()));
    EXPECT_EQ(views->machine.sviews[0]->model().lines.size(), 2u);
    // Save on the strips of the Registers and Stack windows
    auto save = [&](vek::shell::HostWindow* host, const std::string& name) {
        std::string path = src.file(name);
        vek::shell::responder().file = [path](const QString&) { return QString::fromStdString(path); };
        for (QMenuBar* bar : host->findChildren<QMenuBar*>())
            for (QAction* a : bar->actions())
                if (a->data().toInt() == 118) a->trigger();
        vek::shell::responder().file = nullptr;
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(save(views->machine.regs, "r.reg").find("r3:"), std::string::npos);
    EXPECT_NE(save(views->machine.stack, "s.mon").find("add("), std::string::npos);
    // the Memory command opens a data window at the address typed
    formanswer() = [](FormDialog& f) {
        f.setfield(0, "0x1000");
        f.ok();
    };
    frame.dispatch(360);
    EXPECT_TRUE(hastitle("data:0x1000"));
    frame.dispatch(320);   // closes
    settle();
    EXPECT_EQ(views->machine.disasm, nullptr);
    // the window commands of the command language
    sendcmd(frame, "disa");
    EXPECT_NE(views->machine.disasm, nullptr);
    sendcmd(frame, "wregs");
    settle();
    EXPECT_EQ(views->machine.regs, nullptr);
}

TEST_F(Windows, RegisterLabelOpensItsUpdateDialog) {
    auto& frame = open();
    frame.dispatch(310);
    RegistersView* v = views->machine.rviews[0];
    ASSERT_NE(v, nullptr);
    const unsigned r3 = 4;
    const RegField* field = nullptr;
    for (const RegField& f : regfields())
        if (f.reg == r3) field = &f;
    ASSERT_NE(field, nullptr);
    auto dclick = [&] {
        const QPoint at(field->labelfirst * v->cellwidth() + 1, field->line * v->lineheight() + 1);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    };
    // a text that is neither a number nor a symbol beeps and keeps the dialog
    std::vector<std::string> typed{"xyz", "", "0x1234"};
    QString caption;
    size_t next = 0;
    formanswer() = [&](FormDialog& f) {
        caption = f.windowTitle();
        while (next < typed.size()) {
            f.setfield(0, QString::fromStdString(typed[next++]));
            if (f.ok()) return;
        }
    };
    const int beeps = frame.beeps;
    dclick();
    EXPECT_EQ(caption, "Update $r3");
    EXPECT_EQ(frame.beeps, beeps + 2);
    EXPECT_EQ(d->s.target.regs.getreg(r3), 0x1234u);
    EXPECT_NE(v->model().last.find("00001234"), std::string::npos);
    // a symbol's exact name gives its value; Cancel writes nothing
    const vek::ProgramSymbol* main = vek::symtab().head;
    while (main && (main->name().starts_with('.') || main->value == 0x1234)) main = main->next;
    ASSERT_NE(main, nullptr);
    typed = {std::string(main->name())};
    next = 0;
    dclick();
    EXPECT_EQ(d->s.target.regs.getreg(r3), main->value);
    formanswer() = [](FormDialog&) {};
    dclick();
    EXPECT_EQ(d->s.target.regs.getreg(r3), main->value);
}

TEST_F(Windows, CycleCounterIsEditedInTheRegistersWindow) {
    auto& frame = open();
    frame.dispatch(310);
    RegistersView* v = views->machine.rviews[0];
    ASSERT_NE(v, nullptr);
    vek::ProgramSymbol* time = vek::rensym(".time");
    ASSERT_NE(time, nullptr);
    time->value = 12;
    auto at = [&](int row, int col) { return QPoint(col * v->cellwidth() + 1, row * v->lineheight() + 1); };
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at(12, 30));
    ASSERT_TRUE(v->cycleedit().active);
    const int beeps = frame.beeps;
    QTest::keyClicks(v, "7a");   // the tens digit, then a letter that beeps
    EXPECT_EQ(d->now(), 72u);
    EXPECT_EQ(frame.beeps, beeps + 1);
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_FALSE(v->cycleedit().active);
    // a digit taking the counter past 32 bits beeps and writes nothing
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at(12, 22));
    QTest::keyClicks(v, "9");
    EXPECT_EQ(d->now(), 72u);
    EXPECT_EQ(frame.beeps, beeps + 2);
    // Refresh ends the edit
    for (QMenuBar* bar : views->machine.regs->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->data().toInt() == 119) a->trigger();
    EXPECT_FALSE(v->cycleedit().active);
}

TEST_F(Windows, CodeLinesOpenTheEventAndSymbolPopups) {
    auto& frame = open();
    const uint32_t pc = d->pc();
    sendcmd(frame, "break @" + std::to_string(pc));
    ASSERT_EQ(d->events.size(), 1u);
    const vek::EventRecord& ev = *d->events[0];
    ASSERT_TRUE(ev.enabled);
    ASSERT_TRUE(views->machine.host.eventcommand);
    std::vector<QString> items;
    bool show = true;
    views->popupanswer = [&](QMenu& m) {
        items.clear();
        for (QAction* a : m.actions()) {
            items.push_back(a->text());
            if (a->data().toInt() == 808) show = a->isEnabled();
        }
        return 801;
    };
    views->machine.host.eventcommand(pc, 0);   // the popup: On/Off chosen
    EXPECT_EQ(items, (std::vector<QString>{"&On/Off", "&Delete", "&Edit", "&Show"}));
    EXPECT_FALSE(show);   // an address event has no source lines to show
    EXPECT_FALSE(ev.enabled);
    views->machine.host.eventcommand(pc, 801);   // Shift: straight on again
    EXPECT_TRUE(ev.enabled);
    views->machine.host.eventcommand(pc + 2, 0);   // no event there: nothing
    EXPECT_TRUE(ev.enabled);
    // a word of an instruction opens the symbol popup
    const vek::ProgramSymbol* sym = vek::symtab().head;
    while (sym && sym->name().starts_with('.')) sym = sym->next;
    ASSERT_NE(sym, nullptr);
    items.clear();
    views->popupanswer = [&](QMenu& m) {
        for (QAction* a : m.actions()) items.push_back(a->text());
        return 0;
    };
    views->machine.host.symbol(std::string(sym->name()));
    EXPECT_FALSE(items.empty());
    views->popupanswer = nullptr;
}

TEST_F(Windows, PickDialogsOfferTheNamesWithTheCurrentOneChosen) {
    auto& frame = open();
    frame.dispatch(203);   // into main at main.c:10
    ASSERT_EQ(d->currentframe()->func->name, "main");
    QStringList files, funcs, filefuncs;
    QString shown;
    // the file dialog: the current file chosen; Cancel opens nothing
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "File Browser");
        files = items(combo(dialog, 610));
        shown = combo(dialog, 610)->currentText();
        button(dialog, 602)->click();
    };
    frame.dispatch(620);
    EXPECT_EQ(files, QStringList{"main.c"});
    EXPECT_EQ(shown, "main.c");
    EXPECT_FALSE(hastitle("Browser: main.c"));
    // the function dialog: "*.*" and every function with main chosen; a
    // file lists its own; Default chooses main again
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        QComboBox *file = combo(dialog, 610), *func = combo(dialog, 611);
        files = items(file);
        shown = file->currentText();
        funcs = items(func);
        EXPECT_EQ(func->currentText(), "main");
        func->setCurrentIndex(func->findText("fact"));
        file->setCurrentIndex(file->findText("main.c"));
        filefuncs = items(func);
        EXPECT_EQ(func->currentText(), "");
        button(dialog, 603)->click();
        EXPECT_EQ(file->currentText(), "*.*");
        EXPECT_EQ(func->currentText(), "main");
        func->setCurrentIndex(func->findText("fact"));
        button(dialog, 601)->click();
    };
    frame.dispatch(622);
    EXPECT_EQ(files, (QStringList{"main.c", "*.*"}));
    EXPECT_EQ(shown, "*.*");
    EXPECT_EQ(funcs, (QStringList{"add", "fact", "main"}));
    EXPECT_EQ(filefuncs, funcs);
    // fact's file in a browser, made once
    EXPECT_TRUE(hastitle("Browser: main.c"));
    const size_t windows = titles().size();
    frame.dispatch(622);
    EXPECT_EQ(titles().size(), windows);
    // what the user types is the choice; Select beeps with no function named
    std::string chosen;
    FunctionPickDialog select(frame, picknames(*d), chosen, true);
    QTest::keyClicks(select.functions()->lineEdit(), "ad");
    EXPECT_EQ(chosen, "ad");
    select.functions()->setEditText("");
    const int beeps = frame.beeps;
    button(&select, 609)->click();
    EXPECT_EQ(frame.beeps, beeps + 1);
    QTest::keyClick(&select, Qt::Key_Escape);
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(select.result(), 0);
    vek::shell::responder().dialog = nullptr;
}

TEST_F(Windows, LineNumbersOpenTheLinePopupAndCoverageMarksTheLinesRun) {
    auto& frame = open();
    frame.dispatch(203);
    SourcePane* main = views->sources.mainpane();
    ASSERT_EQ(main->file(), "main.c");
    std::vector<std::pair<QString, bool>> offered;
    int answer = 0;
    views->popupanswer = [&](QMenu& menu) {
        offered.clear();
        for (QAction* a : menu.actions()) offered.push_back({a->text(), a->isEnabled()});
        return answer;
    };
    auto rightclick = [&](int line, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(main, Qt::RightButton, mods, cell(main, line, 0));
    };
    answer = 804;
    rightclick(16);
    EXPECT_EQ(offered, (std::vector<std::pair<QString, bool>>{{"&Set Breakpoint", true}, {"&On/Off", false},
                                                              {"&Delete", false}, {"&Edit", false},
                                                              {"Address &of", true}}));
    EXPECT_EQ(frame.journal.back(), "break main.c:16");
    ASSERT_EQ(d->events.size(), 1u);
    answer = 820;   // with its event: the event's items
    rightclick(16);
    EXPECT_EQ(offered, (std::vector<std::pair<QString, bool>>{{"&Set Breakpoint", false}, {"&On/Off", true},
                                                              {"&Delete", true}, {"&Edit", true},
                                                              {"Address &of", true}}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Address of");
    offered.clear();
    rightclick(16, Qt::ShiftModifier);   // Shift: on or off at once
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(d->events[0]->enabled);
    rightclick(12);                      // no code: nothing
    EXPECT_TRUE(offered.empty());
    rightclick(16, Qt::ControlModifier); // Ctrl: deleted
    bool left = false;
    for (const auto& e : d->events) left |= !e->removed;
    EXPECT_FALSE(left);

    // iconic coverage: a mark before the text of each line with code
    sendcmd(frame, "break main.c:16");
    frame.dispatch(201);
    ASSERT_EQ(main->currentline(), 16);
    frame.action(10010)->trigger();
    EXPECT_EQ(main->columns().coverage, Coverage::Iconic);
    EXPECT_EQ(main->prefixcols(), 3);
    const LineInfo ran = views->sources.lineinfo("main.c", 15);
    ASSERT_GT(ran.hits, 0u);
    frame.resize(800, 600);
    frame.show();
    vek::views::hostof(main)->showMaximized();
    QApplication::processEvents();
    main->makevisible(0);
    const QImage shot = main->grab().toImage();
    auto at = [&](int line) { return shot.pixelColor(cell(main, line, 2) * shot.devicePixelRatio()); };
    EXPECT_GT(at(15).green(), 100) << at(15).name().toStdString();
    EXPECT_LT(at(15).red(), 100);
    EXPECT_EQ(at(12), QColor(Qt::white));   // no code, no mark
    // a click on the mark explains it
    boxes.clear();
    QTest::mouseDClick(main, Qt::LeftButton, {}, cell(main, 15, 2));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "main.c:15 ");
    EXPECT_EQ(boxes[0].text, countmessage(ran.hits, ran.cycles));
    views->popupanswer = nullptr;
}

TEST_F(Windows, ExtensionsAddItemsToTheVariablePopupAndReadTheSelection) {
    auto& frame = open();
    vek::shell::bindexports(frame);
    const char *expr = nullptr, *text = nullptr;
    EXPECT_EQ(GetSourceSelection(0, &expr, &text), 0);
    auto* vars = static_cast<QMenu*>(GetVariablePopupMenu());
    auto* funcs = static_cast<QMenu*>(GetFunctionPopupMenu());
    ASSERT_TRUE(vars && funcs);
    EXPECT_NE(vars, funcs);
    EXPECT_EQ(GetVariablePopupMenu(), vars);   // the same menu each time
    static int reached = 0;
    RegisterMenuCommandFunction([](int id) { reached = id; });
    const int id = AllocateMenuIDs(1);
    ASSERT_NE(id, 0);
    EXPECT_EQ(VekInsertMenuItem(vars, int(vars->actions().size()), "&Trace", id), 1);

    ASSERT_NE(addstatic(), nullptr);
    while (!d->innermost() || d->innermost()->line < 13) frame.dispatch(203);
    SourcePane* src = views->sources.mainpane();
    std::vector<QString> offered;
    views->popupanswer = [&](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (a->isVisible()) offered.push_back(a->text());
        return id;
    };
    QTest::mouseClick(src, Qt::RightButton, Qt::NoModifier, cell(src, 13, src->prefixcols() + 4));
    ASSERT_EQ(offered.size(), 8u);
    EXPECT_EQ(offered.front(), "&Evaluate...  main():s");
    EXPECT_EQ(offered.back(), "&Trace");
    EXPECT_EQ(reached, id);
    ASSERT_EQ(GetSourceSelection(0, &expr, &text), 1);
    EXPECT_STREQ(expr, "main():s");
    EXPECT_STREQ(text, "s");
    views->popupanswer = nullptr;
    vek::shell::unbindexports();
}

TEST_F(Windows, AFrozenBrowserIsNotRefilledUntilAutoRefresh) {
    auto& frame = open();
    frame.dispatch(630);
    vek::VarTreePane* pane = views->varbrowsers[630];
    ASSERT_NE(pane, nullptr);
    // (what the strip shows at its end)
    auto status = [&] {
        QLabel* l = pane->strip()->findChild<QLabel*>("status");
        return l && l->isVisible() ? l->text() : QStringLiteral("(not shown)");
    };
    auto choose = [&](int id) {
        for (QAction* a : pane->strip()->findChildren<QAction*>())
            if (a->data().toInt() == id) a->trigger();
    };
    QSignalSpy refills(pane->model(), &QAbstractItemModel::modelReset);
    EXPECT_EQ(status(), "Auto Refresh");
    frame.dispatch(203);
    const qsizetype live = refills.count();
    EXPECT_GT(live, 0);
    choose(148);
    EXPECT_TRUE(pane->frozen);
    EXPECT_EQ(status(), "Frozen");
    frame.dispatch(203);
    frame.dispatch(203);
    EXPECT_EQ(refills.count(), live);
    choose(147);   // refilled at once
    EXPECT_FALSE(pane->frozen);
    EXPECT_EQ(status(), "Auto Refresh");
    EXPECT_EQ(refills.count(), live + 1);
    // the Locals window always follows, and says so
    frame.dispatch(335);
    ASSERT_NE(views->locals, nullptr);
    QLabel* locals = views->locals->pane(0)->strip()->findChild<QLabel*>("status");
    ASSERT_NE(locals, nullptr);
    EXPECT_TRUE(locals->isVisible());
    EXPECT_EQ(locals->text(), "Auto Refresh");
}

TEST_F(Windows, BrowsersAndEventsFromTheMenu) {
    auto& frame = open();
    frame.dispatch(640);
    EXPECT_TRUE(hastitle("File Browser"));
    frame.dispatch(650);
    EXPECT_TRUE(hastitle("Function Browser"));
    frame.dispatch(671);
    EXPECT_TRUE(hastitle("Symbols"));
    frame.dispatch(130);
    EXPECT_TRUE(hastitle("Map"));
    // the file picked opens its source browser
    vek::shell::responder().dialog = [](QDialog* dialog) {
        combo(dialog, 610)->setCurrentIndex(0);
        button(dialog, 601)->click();
    };
    frame.dispatch(620);
    vek::shell::responder().dialog = nullptr;
    EXPECT_TRUE(hastitle("Browser: main.c"));
    // no events: a box, no window
    frame.dispatch(621);
    EXPECT_EQ(views->events, nullptr);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "NO DEFINED EVENTS");
    sendcmd(frame, "break main.c:16");
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    const int lines = views->events->buffer().lines();
    sendcmd(frame, "break main.c:17");
    EXPECT_GT(views->events->buffer().lines(), lines);   // rebuilt after the command
    // Shift and Ctrl on an event: its editor; the edit replaces it
    EventsPane* ev = views->events;
    bool edited = false;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* editor = dynamic_cast<CodeEventDialog*>(dialog);
        ASSERT_NE(editor, nullptr);
        editor->count->setText("3");
        editor->ok();
        edited = true;
    };
    QTest::mouseDClick(ev, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(4, 2));
    EXPECT_TRUE(edited);
    bool three = false;
    for (const auto& e : d->events) three |= !e->removed && e->count == 3;
    EXPECT_TRUE(three) << (boxes.empty() ? "" : boxes.back().text);
}

TEST_F(Windows, VariableAndMonitorWindowsFollowTheFrame) {
    auto& frame = open();
    const vek::VarRecord* added = addstatic();
    ASSERT_NE(added, nullptr);
    const vek::VarRecord s = *added;
    frame.dispatch(335);
    ASSERT_NE(views->locals, nullptr);
    auto* model = views->locals->pane(0)->model();
    EXPECT_EQ(model->rowCount(), 0);   // no frame yet
    while (!d->innermost() || d->innermost()->line < 13) frame.dispatch(203);
    ASSERT_EQ(model->rowCount(), 1);
    QModelIndex head = model->index(0, 0);
    EXPECT_EQ(head.data().toString(), "main()");
    ASSERT_EQ(model->rowCount(head), 1);
    EXPECT_TRUE(model->index(0, 0, head).data().toString().startsWith("s = 0     at 0x2000"));
    session->target.mem.putlong(0x2000, 7);
    sendcmd(frame, "x 1");   // a data command refreshes the data windows
    EXPECT_TRUE(model->index(0, 0, head).data().toString().startsWith("s = 7     at 0x2000"));
    // Update in the window writes the target
    EXPECT_FALSE(views->locals->pane(0)->applyupdate(model->index(0, 0, head), "xyz"));
    EXPECT_TRUE(views->locals->pane(0)->applyupdate(model->index(0, 0, head), "5+6"));
    EXPECT_EQ(session->target.mem.getbyte(0x2003), 11);
    session->target.mem.putlong(0x2000, 7);

    // a right click on it in the source: its popup, Monitor chosen
    SourcePane* src = views->sources.mainpane();
    ASSERT_EQ(src->currentline(), 13);
    const QPoint at((src->prefixcols() + 4 - src->scroll().firstcol) * src->charwidth() + src->charwidth() / 2,
                    (13 - 1 - src->scroll().firstline) * src->lineheight() + src->lineheight() / 2);
    EXPECT_EQ(src->wordat(at), "s");
    std::vector<QString> items;
    views->popupanswer = [&](QMenu& menu) {
        for (QAction* a : menu.actions()) items.push_back(a->text());
        return 902;
    };
    QTest::mouseClick(src, Qt::RightButton, Qt::NoModifier, at);
    // a variable of the function at that line: qualified by it
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], "&Evaluate...  main():s");
    EXPECT_EQ(frame.journal.back(), "monit main():s");
    ASSERT_EQ(d->monitors.size(), 1u);
    sendcmd(frame, "del /m *");

    // a monitor of it (the first monit opened the window): its popup
    // updates it through the interpreter
    ASSERT_NE(views->monitors, nullptr);
    sendcmd(frame, "monit s");
    QTreeWidget* mtree = views->monitors->view();
    ASSERT_EQ(mtree->topLevelItemCount(), 1);
    EXPECT_EQ(mtree->topLevelItem(0)->text(0), "s = 7");
    QMenu* popup = views->monitors->popupfor(mtree->topLevelItem(0));
    ASSERT_NE(popup, nullptr);
    QString field;
    formanswer() = [&](FormDialog& f) {
        field = QString::fromStdString(f.field(0));
        f.setfield(0, "9");
        f.ok();
    };
    views->monitors->command(350, mtree->topLevelItem(0));
    EXPECT_EQ(field.trimmed(), "7");
    EXPECT_EQ(frame.journal.back(), "updat s=9");
    EXPECT_EQ(session->target.mem.getbyte(0x2003), 9) << (boxes.empty() ? "" : boxes.back().text);
    EXPECT_EQ(mtree->topLevelItem(0)->text(0), "s = 9");
    views->monitors->command(341, mtree->topLevelItem(0));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Address of");
    EXPECT_NE(boxes.back().text.find("2000"), std::string::npos) << boxes.back().text;
    sendcmd(frame, "del /m *");
    frame.dispatch(340);

    while (d->innermost()->func->name == "main") frame.dispatch(203);
    EXPECT_EQ(model->rowCount(), 0);   // add has no variables
    frame.dispatch(335);
    settle();
    EXPECT_EQ(views->locals, nullptr);

    frame.dispatch(340);
    ASSERT_NE(views->monitors, nullptr);
    sendcmd(frame, "monit 1+2");
    QTreeWidget* tree = views->monitors->view();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "1+2 = 3");
    views->monitors->command(342, tree->topLevelItem(0));
    EXPECT_TRUE(d->monitors.empty());

    // the data event editor lists the file-scope variables
    vek::FileRecord* file = vek::findfile(d->di(), "main.c");
    ASSERT_TRUE(file && !file->funcs.empty());
    vek::VarRecord g;
    g.name = "g";
    g.type = 24;
    g.sclass = vek::sc::FixExt;
    g.value = 0x3000;
    file->funcs.back()->vars.push_back(g);
    formanswer() = [](FormDialog& f) { f.ok(); };
    frame.dispatch(806);
    EXPECT_EQ(frame.journal.back(), "dbreak /T:A  main.c:g {}");
    ASSERT_EQ(d->events.size(), 1u);
    EXPECT_NE(d->eventcommand(*d->events[0]).find(" main.c:g"), std::string::npos);
    // its edit from the events browser keeps the access and takes the count
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    formanswer() = [](FormDialog& f) {
        f.setfield(0, "4");   // the hit count
        f.ok();
    };
    QTest::mouseDClick(views->events.data(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(4, 2));
    ASSERT_EQ(d->events.size(), 1u);
    EXPECT_EQ(d->events[0]->count, 4u);
    EXPECT_EQ(d->events[0]->cls, 'D');

    frame.dispatch(301);
    ASSERT_NE(views->project, nullptr);
    EXPECT_EQ(views->project->tabs()->count(), 3);
    sendcmd(frame, "vars");
    EXPECT_TRUE(hastitle("Application Variables Browser"));
    const size_t windows = titles().size();
    frame.dispatch(632);   // the same place: nothing new
    EXPECT_EQ(titles().size(), windows);
    frame.dispatch(630);
    EXPECT_TRUE(hastitle("Current Function Variables Browser"));
}

}  // namespace

namespace {

std::string slurp(const std::string& path);

// A memory monitor shows its value in the format chosen for it in the
// window, and a session gives the monitor back in that format (Character
// too); Update and Address of, which need a term of the evaluator, are
// greyed. One made from the symbol popup opens the Monitors window.
TEST_F(Windows, AMemoryMonitorKeepsTheFormatChosenForIt) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    vek::defsym("datum", 0x2000);
    session->target.mem.putlong(0x2000, 0x1c21ffff);
    sendcmd(frame, "monit [datum].w");
    ASSERT_NE(views->monitors, nullptr);
    QTreeWidget* tree = views->monitors->view();
    auto text = [&] { return tree->topLevelItemCount() ? tree->topLevelItem(0)->text(0).toStdString() : std::string(); };
    EXPECT_EQ(text(), "[datum].w = 0x1c21");
    const std::pair<int, const char*> formats[] = {{352, "0b0001110000100001"}, {345, "016041"}, {346, "7201"},
                                                   {347, "7201"}, {344, "'!'"}, {348, "0x1c21"}};
    for (const auto& [id, shown] : formats) {
        views->monitors->command(id, tree->topLevelItem(0));
        EXPECT_EQ(text(), std::string("[datum].w = ") + shown) << id;
    }
    QMenu* popup = views->monitors->popupfor(tree->topLevelItem(0));
    ASSERT_NE(popup, nullptr);
    std::map<int, bool> enabled;
    for (QAction* a : popup->actions()) {
        enabled[a->data().toInt()] = a->isEnabled();
        if (a->menu())
            for (QAction* b : a->menu()->actions()) enabled[b->data().toInt()] = b->isEnabled() && a->isEnabled();
    }
    EXPECT_FALSE(enabled[350]);   // Update
    EXPECT_FALSE(enabled[341]);   // Address of
    EXPECT_FALSE(enabled[343]);   // Format, Address of
    EXPECT_FALSE(enabled[349]);   // Format, String
    EXPECT_TRUE(enabled[342]);
    EXPECT_TRUE(enabled[346]);
    // a session keeps the format: Decimal, then Character
    const std::string file = src.file("monitors.ssn");
    for (const auto& [id, shown] : {std::pair{346, "7201"}, std::pair{344, "'!'"}}) {
        views->monitors->command(id, tree->topLevelItem(0));
        sendcmd(frame, "session " + file);
        // (without its program, which a load would read again: the symbol stays)
        std::string saved = slurp(file);
        saved.erase(saved.find("[Load]"), saved.find('[', saved.find("[Load]") + 1) - saved.find("[Load]"));
        std::ofstream(file) << saved;
        EXPECT_NE(saved.find(id == 346 ? "monit /d [datum].w" : "monit /c [datum].w"), std::string::npos) << saved;
        sendcmd(frame, "delete /m *");
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        sendcmd(frame, "session /l " + file);
        EXPECT_EQ(text(), std::string("[datum].w = ") + shown) << id;
    }
    // the symbol popup's Monitor as word, with the window closed
    frame.dispatch(340);
    settle();
    ASSERT_FALSE(views->monitors && vek::shell::isopen(vek::views::hostof(views->monitors)));
    views->popupanswer = [](QMenu&) { return 928; };
    views->wordpopup("datum", "datum", QPoint(100, 100), Qt::NoModifier, "");
    views->popupanswer = nullptr;
    ASSERT_NE(views->monitors, nullptr);
    EXPECT_TRUE(vek::shell::isopen(vek::views::hostof(views->monitors)));
    EXPECT_EQ(views->monitors->view()->topLevelItemCount(), 1);
}

// A `char *` monitor shown as a String: its Update proposes the string, as
// the Locals and Globals windows do; Ok on it writes nothing, a string typed
// goes through the pointer with its NUL.
TEST_F(Windows, AStringMonitorsUpdateProposesTheString) {
    auto& frame = open();
    const char text[] = "hello";
    for (uint32_t i = 0; i < sizeof text; ++i) session->target.mem.putbyte(0x2100 + i, uint8_t(text[i]));
    sendcmd(frame, "monit (char *)0x2100");
    ASSERT_NE(views->monitors, nullptr);
    QTreeWidget* tree = views->monitors->view();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    views->monitors->command(349, tree->topLevelItem(0));   // Format, String
    EXPECT_NE(tree->topLevelItem(0)->text(0).indexOf("\"hello\""), -1) << tree->topLevelItem(0)->text(0).toStdString();
    std::string proposed;
    auto updates = [&] {
        return std::count_if(frame.journal.begin(), frame.journal.end(),
                             [](const std::string& line) { return line.rfind("updat", 0) == 0; });
    };
    formanswer() = [&](FormDialog& f) {
        proposed = f.field(0);
        f.ok();
    };
    views->monitors->command(350, tree->topLevelItem(0));
    EXPECT_EQ(QString::fromStdString(proposed).trimmed(), "\"hello\"");
    EXPECT_EQ(updates(), 0);
    formanswer() = [&](FormDialog& f) {
        f.setfield(0, "\"hi\"");
        f.ok();
    };
    views->monitors->command(350, tree->topLevelItem(0));
    for (uint32_t i = 0; i < sizeof text; ++i)
        EXPECT_EQ(session->target.mem.getbyte(0x2100 + i), uint8_t("hi\0lo"[i])) << i;
}

// A monitor deleted in the Monitors window and made again (by monit, or the
// popup of a source word) is shown again at once.
TEST_F(Windows, AMonitorDeletedInTheWindowShowsWhenMadeAgain) {
    auto& frame = open();
    sendcmd(frame, "monit 1+2");
    ASSERT_NE(views->monitors, nullptr);
    QTreeWidget* tree = views->monitors->view();
    for (int id : {342, 353}) {
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        views->monitors->command(id, tree->topLevelItem(0));
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        EXPECT_TRUE(d->monitors.empty());
        sendcmd(frame, "monit 1+2");
        ASSERT_EQ(tree->topLevelItemCount(), 1) << id;
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "1+2 = 3");
    }
}

// A session or layout whose rectangles hold numbers at and past the
// bounds of 32-bit integers (each of left and right, then of top and
// bottom, against every other) places the main window on the screen and
// every window inside the MDI area, none larger than its room.
TEST_F(Windows, RectanglesAtTheIntegerBoundsPlaceEveryWindowOnTheScreen) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    const char* numbers[] = {"0", "1", "2147483647", "2147483648", "4294967295", "9999999999", "18446744073709551615"};
    const QRect screen = frame.screen()->availableGeometry();
    const std::string file = src.file("bounds.ssn");
    std::vector<std::string> wrong;
    for (int across = 0; across < 2; ++across)
        for (const char* a : numbers)
            for (const char* b : numbers) {
                const std::string rect =
                    across ? std::string(a) + ",10," + b + ",300" : std::string("10,") + a + ",400," + b;
                std::ofstream(file) << "[Options]\nTile=FREE\n[Windows]\nVek=YES," << rect << "\nSource=YES," << rect
                                    << "\nDisassembly=YES," << rect << "\nCommand=YES," << rect << "\nStack=YES," << rect
                                    << "\nMonitors=YES," << rect << "\nRegisters=YES," << rect << "\n[Data]\n1=D,2000,8,0,4,3,"
                                    << (across ? std::string(a) + "," + b + ",10,300" : std::string("10,400,") + a + "," + b)
                                    << "\n";
                sendcmd(frame, "session /l " + file);
                QApplication::processEvents();
                const QRect g = frame.frameGeometry();
                if (!screen.contains(g))
                    wrong.push_back(rect + ": the main window at " + std::to_string(g.x()) + "," + std::to_string(g.y()) +
                                    " " + std::to_string(g.width()) + "x" + std::to_string(g.height()));
                // (a window whose least size is more than the area's takes that)
                const QSize area = frame.mdi()->contentsRect().size();
                for (QMdiSubWindow* sub : frame.mdi()->subWindowList()) {
                    const QSize least = sub->minimumSize().expandedTo(sub->minimumSizeHint());
                    if (!QRect(QPoint(0, 0), area.expandedTo(least)).contains(sub->geometry()))
                        wrong.push_back(rect + ": " + sub->windowTitle().toStdString() + " outside the area");
                }
            }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_TRUE(hastitle("Stack") && hastitle("Monitors"));
}

// A window a little past the screen's corner (what a maximised window
// saves, -4,-4) keeps its size: a sign is read as a sign, and each
// number stays in its own field.
TEST_F(Windows, NegativePlacesKeepTheirSizes) {
    auto& frame = open();
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    const QRect screen = frame.screen()->availableGeometry();
    const std::string file = src.file("corner.ssn");
    std::ofstream(file) << "[Options]\nTile=FREE\n[Windows]\nVek=YES,-4,-4," << screen.width() + 4 << ","
                        << screen.height() + 4 << "\nSource=YES, -1, +0, 600, 400\n";
    sendcmd(frame, "session /l " + file);
    QApplication::processEvents();
    const QRect g = frame.frameGeometry();
    EXPECT_TRUE(screen.contains(g));
    EXPECT_GT(g.width(), screen.width() * 3 / 4);
    EXPECT_GT(g.height(), screen.height() * 3 / 4);
    QMdiSubWindow* source = nullptr;
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList())
        if (sub->windowTitle().startsWith("Source")) source = sub;
    ASSERT_NE(source, nullptr);
    EXPECT_GE(source->width(), std::min(400, frame.mdi()->contentsRect().width()));
}

// The Data Event Editor lists the files, "*.*" first chosen (every file's
// variables); a file chosen narrows the variables to its own; Breakpoint
// and Watchpoint make dbreak and dwatch.
TEST_F(Windows, TheDataEventEditorNarrowsTheVariablesByFile) {
    auto& frame = open();
    auto addvar = [&](vek::FileRecord& file, const char* name, uint32_t at) {
        vek::VarRecord v;
        v.name = name;
        v.type = 24;
        v.sclass = vek::sc::FixExt;
        v.value = at;
        file.funcs.back()->vars.push_back(v);
    };
    vek::FileRecord* main = vek::findfile(d->di(), "main.c");
    ASSERT_TRUE(main && !main->funcs.empty());
    addvar(*main, "g", 0x3000);
    auto other = std::make_unique<vek::FileRecord>();
    other->name = "other.c";
    other->funcs.push_back(std::make_unique<vek::FunctionRecord>());
    other->funcs.back()->name = ".";
    other->funcs.back()->file = other.get();
    addvar(*other, "h", 0x3004);
    d->di().files.push_back(std::move(other));
    QStringList files, all, narrowed;
    formanswer() = [&](FormDialog& f) {
        QList<QComboBox*> choices = f.findChildren<QComboBox*>();
        ASSERT_GE(choices.size(), 2);
        files = items(choices[0]);
        all = items(choices[1]);
        f.setchoice(0, int(files.indexOf("other.c")));
        narrowed = items(choices[1]);
        f.setradio(0, 1);   // Watchpoint
        f.ok();
    };
    frame.dispatch(806);
    EXPECT_EQ(files, (QStringList{"main.c", "other.c", "*.*"}));
    EXPECT_TRUE(all.contains("g") && all.contains("h"));
    EXPECT_EQ(narrowed, QStringList{"h"});
    EXPECT_EQ(frame.journal.back(), "dwatch /T:A  other.c:h {}");
    ASSERT_EQ(d->events.size(), 1u);
    EXPECT_TRUE(d->events[0]->watch);
}

// A static of one name in two files: the Data Event Editor makes the event
// on the one of the file chosen, and names it with its file so that the
// browser, a written event list and a session keep it.
TEST_F(Windows, TheDataEventEditorWatchesTheChosenFilesStatic) {
    auto& frame = open();
    auto addvar = [&](vek::FileRecord& file, uint32_t at) {
        vek::VarRecord v;
        v.name = "cnt";
        v.type = 24;
        v.sclass = vek::sc::Fix;
        v.value = at;
        file.funcs.back()->vars.push_back(v);
    };
    vek::FileRecord* main = vek::findfile(d->di(), "main.c");
    ASSERT_TRUE(main && !main->funcs.empty());
    addvar(*main, 0x3000);
    auto other = std::make_unique<vek::FileRecord>();
    other->name = "other.c";
    other->funcs.push_back(std::make_unique<vek::FunctionRecord>());
    other->funcs.back()->name = ".";
    other->funcs.back()->file = other.get();
    addvar(*other, 0x3004);
    d->di().files.push_back(std::move(other));
    for (const bool narrowed : {true, false}) {
        sendcmd(frame, "delete *");
        formanswer() = [&](FormDialog& f) {
            // other.c chosen, or "*.*" with other.c's the second of the name
            if (narrowed) f.setchoice(0, 1);
            else f.setchoice(1, 1);
            f.ok();
        };
        frame.dispatch(806);
        EXPECT_EQ(frame.journal.back(), "dbreak /T:A  other.c:cnt {}");
        ASSERT_EQ(d->events.size(), 1u);
        EXPECT_EQ(d->events[0]->address, 0x3004u);
        EXPECT_NE(d->eventcommand(*d->events[0]).find("other.c:cnt"), std::string::npos);
    }
    // edited from the events browser, it opens with other.c chosen and its
    // own variables listed, and stays on other.c's
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    QString file, variable;
    QStringList vars;
    formanswer() = [&](FormDialog& f) {
        QList<QComboBox*> choices = f.findChildren<QComboBox*>();
        ASSERT_GE(choices.size(), 2);
        file = choices[0]->currentText();
        variable = choices[1]->currentText();
        vars = items(choices[1]);
        f.ok();
    };
    QTest::mouseDClick(views->events.data(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(4, 2));
    EXPECT_EQ(file, "other.c");
    EXPECT_EQ(variable, "cnt");
    EXPECT_EQ(vars, QStringList{"cnt"});
    ASSERT_EQ(d->events.size(), 1u);
    EXPECT_EQ(d->events[0]->address, 0x3004u);
}

// The events browser marks the event its popup acts on: the chosen line on
// the event's colour, across the window.
TEST_F(Windows, TheEventsBrowserMarksTheChosenEvent) {
    auto& frame = open();
    sendcmd(frame, "break main.c:16");
    sendcmd(frame, "break main.c:17");
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    EventsPane* pane = views->events.data();
    QApplication::processEvents();
    const auto colour = [&](vek::shell::Config::ColourKey key) {
        const vek::shell::Colour c = frame.config.colours[size_t(key)];
        return QColor(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff));
    };
    // the right end of a line's row, beyond its text, in a colour
    auto marked = [&](int line, QColor c) {
        const QImage image = pane->grab().toImage();
        const int y = (line - 1) * pane->lineheight() + pane->lineheight() / 2;
        const QColor p = image.pixelColor(image.width() - 30, y);
        return std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
               std::abs(p.blue() - c.blue()) < 40;
    };
    EXPECT_FALSE(marked(2, colour(vek::shell::Config::BkptOn)));
    // Shift and a double click on the second: switched off, and marked
    QTest::mouseDClick(pane, Qt::LeftButton, Qt::ShiftModifier, QPoint(4, pane->lineheight() + 2));
    QApplication::processEvents();
    ASSERT_EQ(pane->chosen(), d->events[1].get());
    EXPECT_FALSE(pane->chosen()->enabled);
    EXPECT_TRUE(marked(2, colour(vek::shell::Config::BkptOff)));
    EXPECT_FALSE(marked(1, colour(vek::shell::Config::BkptOn)));
    // its text is white, every pixel of it (no blend of white and the
    // event's colour, which reads as a darker red)
    const QImage image = pane->grab().toImage();
    const QColor bg = colour(vek::shell::Config::BkptOff);
    int text = 0, white = 0;
    for (int y = pane->lineheight(); y < 2 * pane->lineheight(); ++y)
        for (int x = 0; x < pane->charwidth() * 20; ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p == bg) continue;
            ++text;
            white += p == QColor(Qt::white);
        }
    EXPECT_GT(text, 20);
    EXPECT_EQ(white, text);
}

// The current statement of a stop lies right of a narrow Source window:
// the window scrolls across to it.
TEST_F(Windows, AStatementRightOfANarrowSourceWindowIsScrolledIntoView) {
    const std::string object = built("wide", (std::string("int main(void)\n{\n    int a, b;\n    a = 1;") +
                                              std::string(160, ' ') + "b = 2;\n    return a + b;\n}\n").c_str());
    ASSERT_FALSE(object.empty()) << slurp(src.file("wide.log"));
    auto& frame = open(object);
    SourcePane* pane = views->sources.mainpane();
    QMdiSubWindow* host = vek::views::hostof(pane);
    host->resize(300, host->height());
    QApplication::processEvents();
    // (the second statement of line 4)
    auto atb = [&] { return d->innermost() && d->innermost()->line == 4 && d->innermost()->column > 100; };
    for (int n = 0; n < 20 && !atb(); ++n) frame.dispatch(203);
    ASSERT_TRUE(atb());
    QApplication::processEvents();
    const int start = pane->prefixcols() + 4 + 6 + 160;   // "    a = 1;" and the blanks
    const auto& view = pane->scroll();
    EXPECT_GE(start, view.firstcol);
    EXPECT_LT(start + 5, view.firstcol + view.visiblecols) << view.firstcol << " + " << view.visiblecols;
    // the window made narrower still keeps it in view
    host->resize(200, host->height());
    QApplication::processEvents();
    EXPECT_GE(start, pane->scroll().firstcol);
    EXPECT_LT(start, pane->scroll().firstcol + pane->scroll().visiblecols);
}

// A window that a line typed in the Command window opens (monit's
// Monitors window) shows above the Command window, which keeps the focus
// for the next line.
TEST_F(Windows, AWindowATypedLineOpensShowsAboveTheCommandWindow) {
    auto& frame = open();
    frame.dispatch(300);
    vek::shell::CmdEdit* edit = frame.cmdedit();
    ASSERT_NE(edit, nullptr);
    for (const char* line : {"go main.c:13", "monit 1+2"}) {
        QTest::keyClicks(edit, line);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QApplication::processEvents();
    ASSERT_NE(views->monitors, nullptr);
    const QList<QMdiSubWindow*> stack = frame.mdi()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(stack.back(), vek::views::hostof(views->monitors));
    EXPECT_EQ(frame.mdi()->activeSubWindow(), frame.cmdhost());
    EXPECT_TRUE(edit->hasFocus() || QApplication::focusWidget() == edit);
}

// A session keeps the open memory windows and opens them again.
TEST_F(Windows, SessionsKeepTheMemoryWindows) {
    auto& frame = open();
    auto& memory = vek::shell::sessionmemorywindows();
    vek::shell::DataWindowPlace code{true, 0x100, 16, 1, 1, 4, 10, 310, 20, 170};
    vek::shell::DataWindowPlace data{false, 0x2000, 8, 0, 4, 3, 0, 260, 0, 120};
    memory.open(code, true);
    memory.open(data, true);
    EXPECT_TRUE(hastitle("code:0x100"));
    EXPECT_TRUE(hastitle("data:0x2000"));
    std::vector<vek::shell::DataWindowPlace> listed = memory.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(vek::shell::datavalue(listed[0]).substr(0, 7), "C,100,1");
    EXPECT_EQ(vek::shell::datavalue(listed[1]), vek::shell::datavalue(data));
    memory.closeall();
    settle();
    EXPECT_FALSE(hastitle("data:0x2000"));
    EXPECT_TRUE(memory.list().empty());
    (void)frame;
}

}  // namespace

namespace {
// A strip item of the windows whose title starts so.
int triggerstrip(vek::shell::MainWindow& frame, const QString& title, int id) {
    int n = 0;
    for (auto* sub : frame.mdi()->subWindowList())
        if (sub->windowTitle().startsWith(title))
            for (QMenuBar* bar : sub->findChildren<QMenuBar*>())
                for (QAction* a : bar->actions())
                    if (a->data().toInt() == id) a->trigger(), ++n;
    return n;
}
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST_F(Windows, SourceListAndEventWindowsSaveAndPrint) {
    auto& frame = open();
    sendcmd(frame, "break main.c:16");
    QMenu* file = frame.menuat(0);
    auto printitem = [&]() -> QAction* {
        for (QAction* a : file->actions())
            if (a->data().toInt() == 121) return a;
        return nullptr;
    };
    // the File menu offers Print while a source window is active
    SourcePane* browser = views->sources.opensrcwin("main.c", 0);
    ASSERT_NE(browser, nullptr);
    frame.mdi()->setActiveSubWindow(hostof(browser));
    ASSERT_NE(printitem(), nullptr);
    const PaneText printed = printedtext(browser, &d->di());
    EXPECT_EQ(printed.title, "Source File");
    EXPECT_EQ(printed.text.substr(0, 22), "/* line */\n/* line */\n");
    EXPECT_EQ(printed.text.find('\x01'), std::string::npos);   // no colour escapes
    std::string pdf = src.file("source.pdf");
    vek::shell::responder().file = [&pdf](const QString&) { return QString::fromStdString(pdf); };
    printitem()->trigger();
    EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
    // the file and function lists and the events browser save and print
    frame.dispatch(640);
    EXPECT_EQ(printitem(), nullptr);
    pdf = src.file("files.pdf");
    EXPECT_EQ(triggerstrip(frame, "File Browser", 121), 1);
    EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
    pdf = src.file("list.fls");
    triggerstrip(frame, "File Browser", 118);
    EXPECT_EQ(slurp(pdf), filelistfile(d->di()));
    frame.dispatch(650);
    pdf = src.file("list.fns");
    triggerstrip(frame, "Function Browser", 118);
    EXPECT_EQ(slurp(pdf), funclistfile(d->di()));
    frame.dispatch(621);
    ASSERT_NE(views->events, nullptr);
    EXPECT_EQ(printedtext(views->events, nullptr).title, "BREAKPOINTS");
    pdf = src.file("events");
    triggerstrip(frame, "BREAKPOINTS", 118);
    const std::string bkp = slurp(pdf + ".bkp");
    EXPECT_EQ(bkp.substr(0, 10), "\n\tEvents\n\n");
    EXPECT_NE(bkp.find("main.c:16"), std::string::npos);
    EXPECT_EQ(bkp.find('\x0F'), std::string::npos);
    // an unwritable place is reported
    pdf = src.file("no/such/dir/x.fls");
    triggerstrip(frame, "File Browser", 118);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Can't write " + pdf);
    vek::shell::responder().file = nullptr;
}

TEST_F(Windows, TimeEventEditorHasTheCodeFieldsAndMakesNoEvent) {
    auto& frame = open();
    QString title;
    int result = -1;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* editor = dynamic_cast<CodeEventDialog*>(dialog);
        ASSERT_NE(editor, nullptr);
        title = editor->windowTitle();
        editor->file->setCurrentText("main.c");
        editor->start->setText("16");
        editor->ok();
        result = editor->result();
    };
    frame.dispatch(807);
    EXPECT_EQ(title, "Time Event Editor");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(vek::views::userevents(*d).empty());
    // the code event editor with the same fields does make one
    frame.dispatch(805);
    EXPECT_EQ(title, "Code Event Editor");
    EXPECT_EQ(vek::views::userevents(*d).size(), 1u);
}

TEST_F(Windows, RegisterUpdateDialogPicksSymbolsAndFunctions) {
    auto& frame = open();
    frame.dispatch(310);
    const vek::FunctionRecord* add = vek::findfunc(d->di(), "add", nullptr);
    ASSERT_TRUE(add && add->start);
    const vek::ProgramSymbol* sym = vek::symtab().head;
    while (sym && sym->name().starts_with('.')) sym = sym->next;
    ASSERT_NE(sym, nullptr);
    std::vector<QString> seen;
    QString value;
    formanswer() = [&](FormDialog& f) {
        seen.push_back(f.windowTitle());
        if (f.windowTitle() == "Symbol Browser") {
            f.ok();   // the first symbol listed
        } else if (f.windowTitle() == "Function Browser") {
            EXPECT_TRUE(choosenamed(f, "add"));
            f.ok();
        } else {
            f.press(0);   // &Symbol
            value = QString::fromStdString(f.field(0));
            EXPECT_EQ(value.toStdString(), "0x" + [&] {
                char b[16];
                std::snprintf(b, sizeof b, "%x", sym->value);
                return std::string(b);
            }());
            f.press(1);   // &C Function
            f.ok();
        }
    };
    views->machine.rviews[0]->dialog(4);   // r3
    EXPECT_EQ(seen, (std::vector<QString>{"Update $r3", "Symbol Browser", "Function Browser"}));
    EXPECT_EQ(d->s.target.regs.getreg(4), add->start->address);
}

TEST_F(Windows, StackLinesKeepTheArgumentsOfTheCall) {
    auto& frame = open();
    // add takes one argument, kept at 0x2000
    vek::FunctionRecord* add = staticvar("add", "a", true);
    ASSERT_NE(add, nullptr);
    add->nargs = 1;
    frame.dispatch(330);
    StackView* v = views->machine.sviews[0];
    ASSERT_NE(v, nullptr);
    auto inadd = [&] { return d->innermost() && d->innermost()->func->name == "add"; };
    session->target.mem.putlong(0x2000, 5);
    for (int n = 0; n < 40 && !inadd(); ++n) frame.dispatch(203);
    ASSERT_TRUE(inadd());
    ASSERT_FALSE(v->model().lines.empty());
    const std::string entry = v->model().lines[0].text;
    EXPECT_EQ(entry, vek::frametext(*d, d->current));
    EXPECT_NE(entry.find('5'), std::string::npos) << entry;
    // the value changes inside the call: the line keeps the one passed
    session->target.mem.putlong(0x2000, 9);
    frame.dispatch(204);
    ASSERT_TRUE(inadd());
    EXPECT_NE(vek::frametext(*d, d->current).find('9'), std::string::npos);
    EXPECT_EQ(v->model().lines[0].text, entry);
    // the stack command shows the values as they are now
    EXPECT_NE(stacktext(*d).find('9'), std::string::npos);
    // Print of the Stack window
    const std::string pdf = src.file("stack.pdf");
    vek::shell::responder().file = [&pdf](const QString&) { return QString::fromStdString(pdf); };
    EXPECT_EQ(triggerstrip(frame, "Stack", 121), 1);
    EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
    vek::shell::responder().file = nullptr;
}

namespace {

// down calls itself until n is 0: at line 5 eight calls are active.
const char* const kDeepProgram = R"(int down(int n)
{
    if (n > 0)
        return down(n - 1) + 1;
    return 0;
}
int main(void) { return down(6); }
)";

}  // namespace

// More calls than the Stack window has lines: after a stop the current
// frame (the newest call) is in view, and the pane scrolls to the others.
TEST_F(Windows, TheStackWindowKeepsTheCurrentFrameInViewAfterAStop) {
    const std::string object = built("deep", kDeepProgram);
    ASSERT_FALSE(object.empty()) << slurp(src.file("deep.log"));
    auto& frame = open(object);
    frame.dispatch(330);
    StackView* v = views->machine.sviews[0];
    ASSERT_NE(v, nullptr);
    QMdiSubWindow* host = views->machine.stack;
    ASSERT_NE(host, nullptr);
    QApplication::processEvents();
    // five lines high
    host->resize(host->width(), host->height() - v->viewport()->height() + 5 * v->lineheight());
    QApplication::processEvents();
    ASSERT_EQ(v->viewport()->height() / v->lineheight(), 5);
    sendcmd(frame, "break deep.c:5");
    sendcmd(frame, "go");
    ASSERT_EQ(d->innermost() ? int(d->innermost()->line) : 0, 5);
    QApplication::processEvents();
    const StackPane& p = v->model();
    ASSERT_EQ(p.lines.size(), 8u);
    bool newest = false;
    for (int row = 0; row < 5; ++row) newest |= stackrow(p, row) == 0;
    EXPECT_TRUE(newest) << "the current frame is not drawn";
    EXPECT_TRUE(v->verticalScrollBar()->isVisible());
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 3);
    // the oldest calls below, by the bar
    v->vscroll(vek::shell::Scroll::Bottom);
    EXPECT_EQ(stackrow(p, 4), 7);
}

// A double click on a Stack window line shows that call's source and
// nothing else: the commands' frame stays (x and u reach the current
// call's variable), and so do the caption and the main Source window;
// `move` changes the frame, and every window follows.
TEST_F(Windows, AStackLineShowsItsCallWithoutChangingTheFrame) {
    const std::string object = built("deep", kDeepProgram);
    ASSERT_FALSE(object.empty()) << slurp(src.file("deep.log"));
    auto& frame = open(object);
    frame.dispatch(330);
    StackView* v = views->machine.sviews[0];
    ASSERT_NE(v, nullptr);
    sendcmd(frame, "break deep.c:5");
    sendcmd(frame, "go");
    sendcmd(frame, "delete *");
    ASSERT_EQ(d->innermost() ? int(d->innermost()->line) : 0, 5);
    QApplication::processEvents();
    const int current = d->current;
    const QString caption = frame.windowTitle();
    const std::string n = vekwindowstest::printedby(frame, "x n");
    ASSERT_EQ(n, "    n = 0\n");
    // the line of the call below the newest (n is 1 there), by its place
    const StackPane& p = v->model();
    int row = -1;
    for (int r = 0; r < 40 && row < 0; ++r)
        if (stackrow(p, r) == 1) row = r;
    ASSERT_GE(row, 0);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(v->cellwidth(), row * v->lineheight() + v->lineheight() / 2));
    QApplication::processEvents();
    auto* shown = dynamic_cast<vek::shell::HostWindow*>(frame.mdi()->activeSubWindow());
    auto* browser = shown ? dynamic_cast<SourcePane*>(shown->pane(0)) : nullptr;
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Frame Browser: deep.c");
    EXPECT_EQ(browser->scroll().firstline < 4 && browser->scroll().firstline + browser->scroll().visiblelines >= 4, true);
    EXPECT_EQ(d->current, current);
    EXPECT_EQ(frame.windowTitle(), caption);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 5);
    EXPECT_EQ(vekwindowstest::printedby(frame, "x n"), n);
    sendcmd(frame, "u n = 3");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x n"), "    n = 3\n");
    // move: the frame and every window follow
    sendcmd(frame, "move /u");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x n"), "    n = 1\n");
    EXPECT_NE(frame.windowTitle(), caption);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 4);
    // a local picked in the source now is that call's, as x sees it (the
    // newest call's is another variable), and a popup's update writes it
    const std::string picked = views->sources.expression(*views->sources.mainpane(), 4, "n").expr;
    EXPECT_EQ(vekwindowstest::printedby(frame, "x " + picked), "    " + picked + " = 1\n");
    sendcmd(frame, "u " + picked + " = 9");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x n"), "    n = 9\n");
    sendcmd(frame, "move /d");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x n"), "    n = 3\n");
    EXPECT_EQ(views->sources.expression(*views->sources.mainpane(), 4, "n").expr, "down():n");
}

// A frame browser of an outer call of a recursive function: its popup's
// items act on that call's local (the newest call has one of that name),
// bringing the call in scope as `move` would; a popup left without a
// choice leaves the frame in scope as it was.
TEST_F(Windows, AFrameBrowsersPopupActsOnItsCallsLocal) {
    const std::string object =
        built("rec", "struct P { int v; int w[2]; };\nint rec(int n)\n{\n"
                     "    int loc = n * 10; struct P st; st.v = n; st.w[1] = n + 100;\n    if (n > 0)\n"
                     "        return rec(n - 1) + loc + st.w[1];\n    return loc;\n}\n"
                     "int main(void) { return rec(2); }\n");
    ASSERT_FALSE(object.empty()) << slurp(src.file("rec.log"));
    auto& frame = open(object);
    sendcmd(frame, "break rec.c:7");
    sendcmd(frame, "go");
    sendcmd(frame, "delete *");
    ASSERT_EQ(d->frames.size(), 4u);   // main, rec(2), rec(1), rec(0)
    const int newest = d->current;
    ASSERT_EQ(vekwindowstest::printedby(frame, "x loc"), "    loc = 0\n");
    // the outermost call of rec, as its Stack window line opens it
    views->machine.host.openframe(1);
    QApplication::processEvents();
    auto* shown = dynamic_cast<vek::shell::HostWindow*>(frame.mdi()->activeSubWindow());
    auto* browser = shown ? dynamic_cast<SourcePane*>(shown->pane(0)) : nullptr;
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(shown->windowTitle(), "Frame Browser: rec.c");
    const std::string line6 = "        return rec(n - 1) + loc + st.w[1];";
    auto popup = [&](const char* word, int id) {
        const int col = browser->prefixcols() + int(line6.find(word)) + 1;
        views->popupanswer = [id](QMenu&) { return id; };
        QTest::mouseClick(browser, Qt::RightButton, Qt::NoModifier, cell(browser, 6, col));
        views->popupanswer = nullptr;
        QApplication::processEvents();
    };
    // no choice: nothing moves
    popup("loc", 0);
    EXPECT_EQ(views->sources.selection.expr, "():loc");
    EXPECT_EQ(d->current, newest);
    // Monitor: that call's loc, the call now in scope
    popup("loc", 902);
    EXPECT_EQ(d->current, 1);
    EXPECT_EQ(vekwindowstest::printedby(frame, "x loc"), "    loc = 20\n");
    ASSERT_EQ(d->monitors.size(), 1u);
    EXPECT_EQ(d->monitors[0].text, "():loc");
    sendcmd(frame, "move /b");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x loc"), "    loc = 0\n");
    // Update writes that call's loc, and that call's element, not the
    // newest call's
    std::string proposed, typed;
    formanswer() = [&](FormDialog& f) {
        proposed = f.field(0);
        f.setfield(0, QString::fromStdString(typed));
        f.ok();
    };
    typed = "77";
    popup("loc", 906);
    EXPECT_EQ(proposed, "20");
    EXPECT_EQ(d->current, 1);
    EXPECT_EQ(vekwindowstest::printedby(frame, "x loc"), "    loc = 77\n");
    sendcmd(frame, "move /b");
    typed = "5";
    popup("st.w", 906);
    EXPECT_EQ(views->sources.selection.expr, "():st.w[1]");
    EXPECT_EQ(proposed, "102");
    EXPECT_EQ(d->current, 1);
    EXPECT_EQ(vekwindowstest::printedby(frame, "x st.w[1]"), "    st.w[1] = 5\n");
    formanswer() = nullptr;
    sendcmd(frame, "move /b");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x loc, st.w[1]"), "    loc = 0\n    st.w[1] = 100\n");
    sendcmd(frame, "move /u");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x loc, st.w[1]"), "    loc = 10\n    st.w[1] = 101\n");
    // once the call has returned its locals are gone: the popup says so and
    // acts on no other call
    views->machine.host.openframe(3);   // the newest call's
    QApplication::processEvents();
    shown = dynamic_cast<vek::shell::HostWindow*>(frame.mdi()->activeSubWindow());
    browser = shown ? dynamic_cast<SourcePane*>(shown->pane(0)) : nullptr;
    ASSERT_NE(browser, nullptr);
    for (int k = 0; k < 10 && d->frames.size() == 4; ++k) frame.dispatch(203);
    ASSERT_EQ(d->frames.size(), 3u);
    const size_t before = boxes.size();
    popup("loc", 902);
    EXPECT_TRUE(views->sources.selection.returned);
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_NE(boxes.back().text.find("returned"), std::string::npos);
    EXPECT_EQ(d->monitors.size(), 1u);
}

// A file's static picked in the main Source window is named with its file:
// another file's static of that name is another variable.
TEST_F(Windows, AStaticPickedInTheSourceIsNamedWithItsFile) {
    std::ofstream(src.file("sa.c")) << "static int cnt = 3;\nint g = 5;\nint bfun(int x);\n"
                                       "int main(void) { return cnt + g + bfun(2); }\n";
    std::ofstream(src.file("sb.c")) << "static int cnt = 44;\nint bfun(int x)\n{\n    cnt = cnt + x;\n    return cnt;\n}\n";
    const std::string stem = src.path().string() + "/";
    const std::string cmd = std::string(QVBUILD_PATH) + " +debug -o " + stem + "s2.o " + stem + "sa.c " + stem +
                            "sb.c >" + stem + "s2.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(src.file("s2.log"));
    auto& frame = open(stem + "s2.o");
    sendcmd(frame, "break bfun()");
    sendcmd(frame, "go");
    SourcePane* main = views->sources.mainpane();
    ASSERT_EQ(main->file(), "sb.c");
    const std::string picked = views->sources.expression(*main, 4, "cnt").expr;
    EXPECT_EQ(picked, "sb.c:cnt");
    EXPECT_EQ(vekwindowstest::printedby(frame, "x " + picked), "    " + picked + " = 44\n");
    // a global keeps its plain name there
    EXPECT_EQ(views->sources.expression(*main, 4, "g").expr, "g");
}

// A double click on a line number sets a breakpoint, and its mark is on the
// screen at once (no other window needs to repaint first); a second double
// click switches it off, shown at once too.
TEST_F(Windows, ABreakpointSetOnALineNumberShowsAtOnce) {
    auto& frame = open();
    frame.dispatch(203);
    SourcePane* main = views->sources.mainpane();
    ASSERT_EQ(main->file(), "main.c");
    EXPECT_EQ(vekshelltest::stale(frame), "");
    auto enabled = [&] {
        for (const auto& e : d->events)
            if (e && !e->removed && e->user && e->kind == 't') return e->enabled ? 1 : 0;
        return -1;
    };
    QTest::mouseDClick(main, Qt::LeftButton, {}, cell(main, 16, 0));
    ASSERT_EQ(enabled(), 1);
    EXPECT_EQ(vekshelltest::stale(frame), "") << "set";
    QTest::mouseDClick(main, Qt::LeftButton, {}, cell(main, 16, 0));
    ASSERT_EQ(enabled(), 0);
    EXPECT_EQ(vekshelltest::stale(frame), "") << "switched off";
}

// A statement label of the function (done, in defs.c) is listed in the
// Locals window at its code address, not at the frame's.
TEST_F(Windows, ALabelIsListedInLocalsAtItsAddress) {
    auto& frame = stoppedindefs();
    frame.dispatch(335);
    ASSERT_NE(views->locals, nullptr);
    auto* model = views->locals->pane(0)->model();
    const QModelIndex head = model->index(0, 0);
    std::string done;
    for (int i = 0; i < model->rowCount(head); ++i)
        if (model->index(i, 0, head).data().toString().startsWith("done"))
            done = model->index(i, 0, head).data().toString().toStdString();
    ASSERT_FALSE(done.empty());
    const char* p = "main():done";
    int error = 0;
    vek::ExprPtr label(vek::xexpr(p, error, 1));
    ASSERT_TRUE(label && !error);
    EXPECT_NE(done.find("at " + vek::hextext(label->address)), std::string::npos) << done;
}

// Executions past five hexadecimal digits widen the whole count column, so
// that every line keeps the same indentation.
TEST_F(Windows, ALargeCountWidensTheCountColumnOfEveryLine) {
    auto& frame = open();
    sendcmd(frame, "break main.c:16");
    frame.dispatch(201);
    SourcePane* main = views->sources.mainpane();
    ASSERT_EQ(main->currentline(), 16);
    frame.action(10012)->trigger();   // executions
    EXPECT_EQ(main->columns().countwidth, 5);
    for (vek::LineRecord* r : d->di().lines)
        if (r->file == "main.c" && r->line == 15) r->hits = 0x123456;
    sendcmd(frame, "x 1");
    EXPECT_EQ(main->columns().countwidth, 6);
    EXPECT_EQ(extracell(main->columns(), true, 0, 0x123456, 0), "123456 ");
    EXPECT_EQ(extracell(main->columns(), true, 0, 0x1a, 0), "00001a ");
    EXPECT_EQ(extracell(main->columns(), false, 0, 0, 0), "       ");
    EXPECT_EQ(main->prefixcols(), 2 + 1 + 7);
}

// With free positions each window that has a rectangle of its own in the
// settings opens there, and the rectangle follows where it is moved: the
// next opening, a saved configuration and a session have it.
TEST_F(Windows, FreeWindowsOpenAtTheirOwnRectanglesAndRecordTheirMoves) {
    using vek::shell::Rect;
    using vek::shell::Window;
    auto& frame = open();
    frame.dispatch(193);
    struct Case {
        int32_t id;
        Window window;
    };
    const Case cases[] = {{300, Window::Cmd},   {310, Window::Reg}, {320, Window::Disa}, {330, Window::Stack},
                          {340, Window::Mon},   {335, Window::Locals}, {336, Window::Globals}};
    int shift = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        shift += 7;
        if (frame.viewhost(c.id)) frame.dispatch(c.id);
        QApplication::processEvents();
        settle();
        ASSERT_EQ(frame.viewhost(c.id), nullptr);
        frame.config.rect(c.window) = {30 + shift, 20 + shift, 530 + shift, 420 + shift};
        frame.dispatch(c.id);
        QApplication::processEvents();
        QMdiSubWindow* host = frame.viewhost(c.id);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->geometry(), QRect(30 + shift, 20 + shift, 500, 400));
        host->setGeometry(60 + shift, 50 + shift, 520, 410);
        QApplication::processEvents();
        EXPECT_EQ(frame.config.rect(c.window), (Rect{60 + shift, 50 + shift, 580 + shift, 460 + shift}));
        frame.dispatch(c.id);
        QApplication::processEvents();
        settle();
        EXPECT_EQ(frame.viewhost(c.id), nullptr);
        EXPECT_EQ(frame.config.rect(c.window), (Rect{60 + shift, 50 + shift, 580 + shift, 460 + shift}));
        frame.dispatch(c.id);
        QApplication::processEvents();
        ASSERT_NE(frame.viewhost(c.id), nullptr);
        EXPECT_EQ(frame.viewhost(c.id)->geometry(), QRect(60 + shift, 50 + shift, 520, 410));
        // minimised, the window keeps the rectangle it had
        frame.viewhost(c.id)->showMinimized();
        QApplication::processEvents();
        EXPECT_EQ(frame.config.rect(c.window), (Rect{60 + shift, 50 + shift, 580 + shift, 460 + shift}));
        frame.viewhost(c.id)->showNormal();
    }
}

// The Disassembly window's Dump asks, in the "Memory Code Dump" dialog
// preset to the pane's first and last line, for a range and a file, and
// writes there what a code memory window's Dump writes; a code memory
// window's Dump asks in the same dialog.
TEST_F(Windows, TheDisassemblyWindowDumpsCodeAsACodeMemoryWindowDoes) {
    auto& frame = open();
    ASSERT_NE(views->machine.disasm, nullptr);
    const DisasmPane& p = views->machine.dviews[0]->model();
    ASSERT_LT(p.start, p.end);
    const std::string path = src.file("code.dump");
    QString title;
    std::string from, to;
    formanswer() = [&](FormDialog& f) {
        title = f.windowTitle(), from = f.field(0), to = f.field(1);
        f.setfield(2, QString::fromStdString(path));
        f.ok();
    };
    QAction* dump = nullptr;
    for (QMenuBar* bar : views->machine.disasm->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == "Dump") dump = a;
    ASSERT_NE(dump, nullptr);
    dump->trigger();
    EXPECT_EQ(title, "Memory Code Dump");
    EXPECT_EQ(from, QString("0x%1").arg(p.start, 0, 16).toStdString());
    EXPECT_EQ(to, QString("0x%1").arg(p.end, 0, 16).toStdString());
    std::ifstream in(path);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text, codedump(memenv(*d), p.start, p.end));
    EXPECT_NE(text, "");
    // a code memory window's Dump
    title.clear();
    MemoryView code(views->machine.host, memenv(*d), codewindow(p.start));
    memcommand(*d, code, 364, &frame, [](const std::string&) {});
    EXPECT_EQ(title, "Memory Code Dump");
}
