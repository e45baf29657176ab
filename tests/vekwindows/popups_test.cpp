// Right clicks on the words of the windows, as a user makes them: the
// symbol popup of the Disassembly and of an assembler file, the label
// popup, the explanations of a C file's words, and the stop location after
// the pc was changed by hand.
#include <QTest>

#include "tests/vekwindows/windowsfixture.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/output.h"
#include "vek/views/machineviews.h"

using namespace vek::views;
using vekwindowstest::Windows;
using vekwindowstest::kDefsLines;

namespace {

std::string esc(int c) { return std::string{'\x01', char(c)}; }

// Every command id of a menu and of its submenus, in order.
std::vector<int> menuids(const QMenu& m) {
    std::vector<int> ids;
    for (QAction* a : m.actions()) {
        if (a->menu()) {
            for (int id : menuids(*a->menu())) ids.push_back(id);
        } else if (!a->isSeparator()) {
            ids.push_back(a->data().toInt());
        }
    }
    return ids;
}

class Popups : public Windows {
protected:
    // Stopped at line 9 of defs.c, with the Source window showing it.
    vek::shell::MainWindow& stopped() { return stoppedindefs(); }
    uint32_t lineaddress(int line) {
        const vek::LineRecord* r = vek::lineaddr(d->di(), "defs.c", uint32_t(line), -1);
        EXPECT_NE(r, nullptr) << line;
        return r ? r->address : 0;
    }
    // The centre of the cell of a word in the line of a source pane.
    static QPoint wordcell(SourcePane* p, int line, const std::string& word) {
        const std::string text = kDefsLines[line - 1];
        return cell(p, line, p->prefixcols() + int(text.find(word)) + 1);
    }
    // The centre of a cell of the word in the Disassembly (escapes take no
    // cell); a null point when no line shows it.
    static QPoint disasmcell(DisasmView* v, const std::string& word) {
        for (size_t row = 0; row < v->model().lines.size(); ++row) {
            std::string shown;
            const std::string& l = v->model().lines[row];
            for (size_t i = 0; i < l.size(); ++i)
                if (l[i] == '\x01') ++i;
                else shown += l[i];
            if (size_t at = shown.find(" " + word); at != std::string::npos)
                return QPoint(int(at + 2) * v->cellwidth() + v->cellwidth() / 2,
                              int(row) * v->lineheight() + v->lineheight() / 2);
        }
        return {};
    }
    DisasmView* disassembly(vek::shell::MainWindow& frame) {
        if (!views->machine.disasm) frame.dispatch(320);
        frame.mdi()->setActiveSubWindow(views->machine.disasm);
        return views->machine.dviews[0];
    }
    // A right click with the keys; the Disassembly opens its popup once the
    // press has been handled.
    static void rightclick(QWidget* w, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseClick(w, Qt::RightButton, keys, at);
        QApplication::processEvents();
    }
    // Chooses each entry of the symbol popup (first 920) or the label
    // popup (960, no update entries) that click opens on name at value, and
    // sees it done; the breakpoint set last stops the next run there.
    void everyentry(vek::shell::MainWindow& frame, const std::function<void()>& click, int first,
                    const std::string& name, uint32_t value) {
        auto& mem = d->s.target.mem;
        std::vector<std::string> forms;
        formanswer() = [&](FormDialog& f) {
            forms.push_back(f.windowTitle().toStdString() + "|" + f.field(0));
            f.ok();
        };
        auto choose = [&](int id) {
            views->popupanswer = [first, id](QMenu&) { return first + id; };
            click();
        };
        auto hex = [](uint32_t x) { return vek::hextext(x); };
        choose(0);
        EXPECT_EQ(lastbox(), "Address of: " + name + "|&" + name + " = " + hex(value));
        const uint32_t sized[] = {mem.getbyte(value), mem.getword(value), mem.getlong(value)};
        for (int k = 0; k < 3; ++k) {
            choose(1 + k);
            EXPECT_EQ(lastbox(), "Evaluate " + name + "|[" + name + "]." + "bwl"[k] + " = " + hex(sized[k]));
        }
        if (first == 920) {
            // the update dialogs show the value at the symbol; OK writes it back
            for (int k = 0; k < 3; ++k) {
                choose(4 + k);
                EXPECT_EQ(forms.back(), "Update  " + name + "|" + vek::hextextb(sized[k]));
            }
            EXPECT_EQ(mem.getlong(value), sized[2]);
        }
        for (int k = 0; k < 3; ++k) choose(7 + k);
        std::vector<std::string> monitors;
        for (const vek::MonitorRecord& m : d->monitors) monitors.push_back(m.text);
        EXPECT_EQ(monitors, (std::vector<std::string>{"[" + name + "].b", "[" + name + "].w", "[" + name + "].l"}));
        // the Monitors window opened with the first and shows them
        ASSERT_NE(views->monitors, nullptr);
        EXPECT_TRUE(vek::shell::isopen(vek::views::hostof(views->monitors)));
        EXPECT_EQ(views->monitors->view()->topLevelItemCount(), 3);
        choose(10);
        EXPECT_TRUE(hastitle(QString::fromStdString(name)));
        forms.clear();
        choose(11);
        EXPECT_EQ(forms, (std::vector<std::string>{"Memory|" + name}));
        EXPECT_TRUE(hastitle(QString::fromStdString("data:" + name)));
        for (int id : {13, 12}) {
            sendcmd(frame, "delete *");
            choose(id);
            ASSERT_EQ(d->events.size(), 1u);
            EXPECT_EQ(d->events[0]->address, value);
            EXPECT_EQ(d->events[0]->watch, id == 13);
        }
        views->popupanswer = nullptr;
        sendcmd(frame, "go");
        EXPECT_EQ(d->pc(), value);
    }
    // The last box shown: its caption, '|' and its text.
    std::string lastbox() const { return boxes.empty() ? "" : boxes.back().caption + "|" + boxes.back().text; }
};

// A program symbol under the mouse in the Disassembly: its popup, Shift its
// address, Ctrl its data window, both its code window.
TEST_F(Popups, DisassemblyWordsOpenTheSymbolPopupOrItsKeys) {
    auto& frame = stopped();
    DisasmView* v = disassembly(frame);
    ASSERT_NE(v, nullptr);
    const QPoint at = disasmcell(v, "_abs");
    ASSERT_FALSE(at.isNull());
    const vek::ProgramSymbol* abs = vek::rensym("_abs");
    ASSERT_NE(abs, nullptr);
    std::vector<int> offered;
    QString first;
    views->popupanswer = [&](QMenu& m) {
        offered = menuids(m);
        first = m.actions().value(0) ? m.actions()[0]->text() : QString();
        return 0;
    };
    rightclick(v->viewport(), at);
    EXPECT_EQ(first, "Address &of _abs");
    std::vector<int> all;
    for (int id = 920; id <= 933; ++id) all.push_back(id);
    EXPECT_EQ(offered, all);

    offered.clear();
    const size_t before = boxes.size();
    rightclick(v->viewport(), at, Qt::ShiftModifier);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(lastbox(), "Address of: _abs|&_abs = " + vek::hextext(abs->value));
    QString field;
    formanswer() = [&](FormDialog& f) {
        field = QString::fromStdString(f.field(0));
        f.ok();
    };
    rightclick(v->viewport(), at, Qt::ControlModifier);
    EXPECT_EQ(field, "_abs");
    EXPECT_TRUE(hastitle("data:_abs"));
    rightclick(v->viewport(), at, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(hastitle("_abs"));
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(boxes.size(), before + 1);
    // a mnemonic is the assembler's: no popup, no error
    const uint32_t errors = vek::outstate().errors;
    rightclick(v->viewport(), disasmcell(v, "bl"));
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(vek::outstate().errors, errors);
    views->popupanswer = nullptr;
}

// Each entry of the symbol popup, chosen in the Disassembly, does its work.
TEST_F(Popups, EveryEntryOfTheSymbolPopupRunsFromTheDisassembly) {
    auto& frame = stopped();
    DisasmView* v = disassembly(frame);
    ASSERT_NE(v, nullptr);
    const QPoint at = disasmcell(v, "_abs");
    ASSERT_FALSE(at.isNull());
    everyentry(frame, [&] { rightclick(v->viewport(), at); }, 920, "_abs", vek::rensym("_abs")->value);
    EXPECT_EQ(d->events[0]->kind, 's');   // a symbol event
}

// A label of the C file: its popup, each entry doing its work on the label
// as the Source window names it (function and label).
TEST_F(Popups, EveryEntryOfTheLabelPopupRunsFromTheSourceWindow) {
    auto& frame = stopped();
    SourcePane* src = views->sources.mainpane();
    const QPoint at = wordcell(src, 10, "done");
    std::vector<int> offered;
    QString first;
    views->popupanswer = [&](QMenu& m) {
        offered = menuids(m);
        first = m.actions()[0]->text();
        return 0;
    };
    rightclick(src, at);
    EXPECT_EQ(first, "Address &of main():done");
    EXPECT_EQ(offered, (std::vector<int>{960, 961, 962, 963, 967, 968, 969, 970, 971, 972, 973}));
    everyentry(frame, [&] { rightclick(src, at); }, 960, "main():done", lineaddress(11));
}

// A session holding every kind of event (code, counted, with a body,
// switched off, a watch, the symbol and label popups', data breakpoints of
// each kind on and off), monitors typed and made by each popup (memory
// monitors of the symbol and label popups, a format chosen in the Monitors
// window), the source path and the windows' places, loaded into a fresh
// debugger and saved again: the same file, the same listings and monitors.
TEST_F(Popups, ASessionLoadsBackWhatItSaved) {
    auto& frame = stopped();
    SourcePane* pane = views->sources.mainpane();
    auto choose = [&](int id, const std::function<void()>& click) {
        views->popupanswer = [id](QMenu&) { return id; };
        click();
        views->popupanswer = nullptr;
    };
    for (const char* line : {"break defs.c:8 {x total}", "break /C:3 defs.c:9", "break /i defs.c:11",
                             "watch defs.c:12", "break @0x1000", "break total", "monit /x total+1", "monit k"})
        sendcmd(frame, line);
    // the variable popup: a monitor and the three data breakpoints
    choose(902, [&] { rightclick(pane, cell(pane, 8, pane->prefixcols() + 4)); });   // k
    const QPoint total = wordcell(pane, 9, "total");
    for (int id : {913, 914, 915}) choose(id, [&] { rightclick(pane, total); });
    sendcmd(frame, "dwatch /T:W total");
    sendcmd(frame, "dbreak /s 8");
    // each access kind also the other way, switched off or on
    for (const char* line : {"dbreak /T:A /i total", "dwatch /T:R total", "dbreak /T:W /i total"})
        sendcmd(frame, line);
    // the label popup: a watchpoint and a memory monitor
    const QPoint done = wordcell(pane, 10, "done");
    for (int id : {973, 968}) choose(id, [&] { rightclick(pane, done); });
    // the symbol popup of the Disassembly: a breakpoint, memory monitors,
    // its data window
    DisasmView* v = disassembly(frame);
    ASSERT_NE(v, nullptr);
    const QPoint abs = disasmcell(v, "_abs");
    ASSERT_FALSE(abs.isNull());
    formanswer() = [](FormDialog& f) { f.ok(); };
    for (int id : {932, 927, 929, 931}) choose(id, [&] { rightclick(v->viewport(), abs); });
    // the project tree: a monitor of a variable, a breakpoint at a
    // function's entry
    frame.dispatch(301);
    ASSERT_NE(views->project, nullptr);
    auto node = [&](int tab, const std::string& name) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(views->project->tree(tab)); *it; ++it)
            if (vek::ProjNode* n = views->project->nodeof(*it);
                n && ((n->var && n->var->name == name) || (n->func && n->func->name == name)))
                return *it;
        return nullptr;
    };
    ASSERT_NE(node(2, "total"), nullptr);
    ASSERT_NE(node(1, "main"), nullptr);
    views->project->command(vek::projcmd::Monitor, node(2, "total"));
    views->project->command(vek::projcmd::BreakEntry, node(1, "main"));
    // a format chosen in the Monitors window
    ASSERT_NE(views->monitors, nullptr);
    ASSERT_EQ(views->monitors->view()->topLevelItemCount(), 7);
    views->monitors->command(346, views->monitors->view()->topLevelItem(0));   // total+1 in decimal
    ASSERT_TRUE(views->monitors->view()->topLevelItem(4)->text(0).startsWith("[_abs].b"));
    views->monitors->command(352, views->monitors->view()->topLevelItem(4));   // in binary
    // the path and the windows, placed freely
    sendcmd(frame, "path \"" + src.path().string() + "|nowhere\"");
    for (int32_t id : {193, 310, 330, 300}) frame.dispatch(id);
    frame.cmdhost()->setGeometry(12, 24, 300, 120);
    hostof(views->monitors)->setGeometry(40, 60, 320, 200);

    // what a user sees of it
    auto seen = [&] {
        std::string t;
        for (const char* list : {"break", "watch", "dbreak", "dwatch", "path"})
            t += list + std::string(":\n") + vekwindowstest::printedby(shell->frame(), list);
        for (const vek::MonitorRecord& m : d->monitors)
            t += std::to_string(m.number) + " " + m.text + " /" + (m.format ? m.format : '0') + " " +
                 (m.size ? m.size : '0') + " " + vek::hextext(m.address) + "\n";
        if (views->monitors)
            for (int i = 0; i < views->monitors->view()->topLevelItemCount(); ++i)
                t += views->monitors->view()->topLevelItem(i)->text(0).toStdString() + "\n";
        return t;
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = seen();
    // every access kind of a data breakpoint, switched on and off
    for (const char* kind : {"access", "read", "write"})
        for (const char* state : {"(on)", "(off)"})
            EXPECT_NE(before.find(std::string("total (") + kind + ")   {} (user) (count = 1, left = 1) " + state),
                      std::string::npos)
                << kind << " " << state << "\n" << before;
    vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
    const std::string first = src.file("first.ssn"), second = src.file("second.ssn");
    sendcmd(frame, "session " + first);
    const std::string saved = read(first);
    ASSERT_NE(saved.find("[Monitors]"), std::string::npos) << saved;

    // a fresh debugger in a fresh main window
    views.reset();
    shell.reset();
    d.reset();
    session.reset();
    auto& again = open(vekwindowstest::defsprogram());
    vek::usesessionfiles(*d, vek::shell::sessionwindows(again));
    sendcmd(again, "session /l " + first);
    // at the program's start, where main's local k is not in scope yet
    std::string expected = before;
    for (const std::string local : {"k", "main():k"}) {
        const size_t at = expected.find("\n" + local + " = 7\n");
        ASSERT_NE(at, std::string::npos) << local << "\n" << before;
        expected.replace(at + 1, local.size() + 4, local + "   <not in scope>");
    }
    EXPECT_EQ(seen(), expected);
    sendcmd(again, "session " + second);
    EXPECT_EQ(read(second), saved);
    EXPECT_EQ(vekshelltest::misplaced(again), "");
}

// A word of the C file that no variable takes is explained: a #define, a
// typedef, a keyword, a library function; none of them is an error.
TEST_F(Popups, TheSourceWindowExplainsDefinesTypedefsKeywordsAndLibraryFunctions) {
    stopped();
    SourcePane* src = views->sources.mainpane();
    const uint32_t errors = vek::outstate().errors;
    const size_t before = boxes.size();
    rightclick(src, wordcell(src, 8, "LIMIT"));
    EXPECT_EQ(lastbox(), "#define |" + esc(16) + "LIMIT" + esc(1) + " 7");
    rightclick(src, wordcell(src, 7, "count_t"));
    EXPECT_EQ(lastbox(), "count_t|" + esc(1) + " typedef int count_t");
    rightclick(src, wordcell(src, 5, "int"));
    EXPECT_EQ(lastbox(), "C Keyword|" + esc(5) + "int\n\n" + esc(1) + "Integer Type");
    rightclick(src, wordcell(src, 11, "strlen"));
    EXPECT_EQ(lastbox(), "Library Function|" + esc(5) + "size_t " + esc(6) + "strlen" + esc(1) + "(" + esc(5) +
                                "const char" + esc(1) + " *s)\n\n" + esc(2) + "Length of a String");
    EXPECT_EQ(vek::outstate().errors, errors);
    EXPECT_EQ(boxes.size(), before + 4);
    // Shift on a library function: the C library's help at once
    rightclick(src, wordcell(src, 11, "strlen"), Qt::ShiftModifier);
    EXPECT_EQ(lastbox(), "Help|No help on the C library is shipped with Vek.");
    // a word that is none of them is still reported
    rightclick(src, wordcell(src, 11, "not"));
    EXPECT_EQ(vek::outstate().errors, errors + 1);
    // a library function the program calls (abs, in its code without debug
    // information) is explained too, and evaluates as a function, not as a
    // variable holding its first code word
    int popups = 0;
    views->popupanswer = [&](QMenu&) {
        ++popups;
        return 0;
    };
    rightclick(src, wordcell(src, 9, "abs"));
    views->popupanswer = nullptr;
    EXPECT_EQ(popups, 0);
    EXPECT_EQ(lastbox().substr(0, 17), "Library Function|");
    EXPECT_NE(lastbox().find("abs"), std::string::npos);
    EXPECT_EQ(vekwindowstest::printedby(shell->frame(), "x abs"), "    abs = (abs)\n");
    EXPECT_EQ(vek::outstate().errors, errors + 1);
}

// An assembler file in a source browser: a directive is explained, a
// mnemonic taken silently, a program symbol opens the symbol popup.
TEST_F(Popups, AnAssemblerFileExplainsDirectivesAndOpensTheSymbolPopup) {
    auto& frame = stopped();
    std::filesystem::copy_file(DEFS_SOURCE, src.file("defs.s"));
    vek::shell::responder().file = [&](const QString&) { return QString::fromStdString(src.file("defs.s")); };
    frame.dispatch(625);   // Browse, Source
    vek::shell::responder().file = nullptr;
    SourcePane* pane = nullptr;
    for (SourcePane* p : views->sources.panes())
        if (p->file().ends_with("defs.s")) pane = p;
    ASSERT_NE(pane, nullptr);
    // the lines of defs.s: its start-up
    std::ifstream in(DEFS_SOURCE);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    auto at = [&](const std::string& word, const std::string& in) {
        for (size_t n = 0; n < lines.size(); ++n)
            if (lines[n].find(in) != std::string::npos)
                return cell(pane, int(n) + 1, pane->prefixcols() + int(lines[n].find(word)) + 1);
        return QPoint();
    };
    const uint32_t errors = vek::outstate().errors;
    const size_t before = boxes.size();
    rightclick(pane, at("xdef", "xdef    __stext,_abs"));
    EXPECT_EQ(lastbox(), "Assembler Directive|" + esc(5) + "xdef\n\n" + esc(1) + "Declare a variable");
    int popups = 0;
    views->popupanswer = [&](QMenu&) { return ++popups, 0; };
    rightclick(pane, at("se_blr", "se_blr"));
    EXPECT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(popups, 0);
    EXPECT_EQ(vek::outstate().errors, errors);
    rightclick(pane, at("_abs", "xdef    __stext,_abs"), Qt::ShiftModifier);
    EXPECT_EQ(lastbox(), "Address of: _abs|&_abs = " + vek::hextext(vek::rensym("_abs")->value));
    QString first;
    views->popupanswer = [&](QMenu& m) {
        first = m.actions()[0]->text();
        return 0;
    };
    rightclick(pane, at("_abs", "xdef    __stext,_abs"));
    EXPECT_EQ(first, "Address &of _abs");
    views->popupanswer = nullptr;
}

// The pc typed into the Registers window: when the edit ends the Source
// window and the caption show the line there, and the next step goes on
// from it.
TEST_F(Popups, APcEditedInTheRegistersWindowMovesTheSourceWindow) {
    auto& frame = stopped();
    frame.dispatch(310);
    RegistersView* v = views->machine.rviews[0];
    ASSERT_NE(v, nullptr);
    const RegField* pc = nullptr;
    for (const RegField& f : regfields())
        if (f.reg == 37) pc = &f;
    ASSERT_NE(pc, nullptr);
    const uint32_t line11 = lineaddress(11);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {},
                       QPoint(pc->valuefirst * v->cellwidth() + 1, pc->line * v->lineheight() + 1));
    QTest::keyClicks(v, QString::asprintf("%08x", line11));
    EXPECT_EQ(d->pc(), line11);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 9);   // until the edit ends
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 11);
    EXPECT_TRUE(frame.windowTitle().contains("main():defs.c:11 ")) << frame.windowTitle().toStdString();
    sendcmd(frame, "step");
    EXPECT_EQ(views->sources.mainpane()->currentline(), 12);
    // an edit ended by a double click on another field moves it as well
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {},
                       QPoint(pc->valuefirst * v->cellwidth() + 1, pc->line * v->lineheight() + 1));
    QTest::keyClicks(v, QString::asprintf("%08x", lineaddress(8)));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(4 * v->cellwidth() + 1, 3 * v->lineheight() + 1));
    EXPECT_EQ(views->sources.mainpane()->currentline(), 8);
    // and the update dialog of the pc's label
    formanswer() = [&](FormDialog& f) {
        f.setfield(0, QString::asprintf("0x%x", line11));
        f.ok();
    };
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {},
                       QPoint(pc->labelfirst * v->cellwidth() + 1, pc->line * v->lineheight() + 1));
    EXPECT_EQ(views->sources.mainpane()->currentline(), 11);
}

// The same with the pc assigned by a command typed in the Command window.
TEST_F(Popups, APcAssignedByACommandMovesTheSourceWindow) {
    auto& frame = stopped();
    frame.dispatch(300);
    ASSERT_NE(frame.cmdedit(), nullptr);
    QTest::keyClicks(frame.cmdedit(), QString::asprintf("x $pc = 0x%x", lineaddress(11)));
    QTest::keyClick(frame.cmdedit(), Qt::Key_Return);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 11);
    EXPECT_TRUE(frame.windowTitle().contains("main():defs.c:11 ")) << frame.windowTitle().toStdString();
    // back to line 8: the source window follows backwards too
    QTest::keyClicks(frame.cmdedit(), QString::asprintf("x $pc = 0x%x", lineaddress(8)));
    QTest::keyClick(frame.cmdedit(), Qt::Key_Return);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 8);
    // into the middle of line 9 (past its first instruction) and into
    // main's prologue: the line the pc is in, the function's opening line
    QTest::keyClicks(frame.cmdedit(), QString::asprintf("x $pc = 0x%x", lineaddress(9) + 4));
    QTest::keyClick(frame.cmdedit(), Qt::Key_Return);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 9);
    QTest::keyClicks(frame.cmdedit(), "x $pc = main");
    QTest::keyClick(frame.cmdedit(), Qt::Key_Return);
    EXPECT_EQ(views->sources.mainpane()->currentline(), 6);
    EXPECT_TRUE(frame.windowTitle().contains("main():defs.c:6 ")) << frame.windowTitle().toStdString();
}

}  // namespace
