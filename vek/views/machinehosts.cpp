// The Disassembly, Registers and Stack windows in the main window.
#include "vek/views/machinehosts.h"

#include <QMdiArea>
#include <QVBoxLayout>

#include "vek/command/control/control.h"
#include "vek/command/expr/expr.h"
#include "vek/core/support/symbols.h"
#include "vek/core/target/registers.h"
#include "platform/files.h"
#include "vek/core/support/output.h"
#include "vek/shell/printing.h"
#include "vek/shell/shell.h"
#include "vek/views/machinedialogs.h"
#include "vek/views/machinemodel/bind.h"
#include "vek/views/model/savefile.h"

#include <QMenuBar>

namespace vek::views {

using shell::HostWindow;
using shell::MainWindow;
using shell::Pane;

namespace {

// Bits of the frame's splitmask, passed to makehost and to cores(); cores() gives a window two
// panes when its bit is set. For example, a splitmask of 0x03 gives Disassembly (0x01) and
// Registers (0x02) two panes each. Stack (0x40) is always built with one pane, whatever its bit.
constexpr uint32_t SplitDisasm = 0x01, SplitStack = 0x40, SplitRegs = 0x02;

// A shell pane holding one of our views.
class ViewPane : public Pane {
public:
    // The view shows its text in the frame's font of that kind and its
    // text colour.
    ViewPane(CellView* view, MainWindow& frame, shell::FontKind kind) : view_(view) {
        // The pane owns this layout. Zero margins let the view fill the pane. addstrip and
        // openmemwin later insert their strips at index 0 of this same layout, which is why they
        // cast pane->layout() to QVBoxLayout.
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(view);
        // The kind is stored as an int on the Pane base, next to the font and colour the view
        // receives below.
        fontkind = int(kind);
        view->setFont(frame.kindfont(kind));
        view->settextcolour(frame.textcolour(kind));
    }
    // The shell's colour and scroll requests go straight to the wrapped view.
    void settextcolour(const QColor& colour) override { view_->settextcolour(colour); }
    void vscroll(shell::Scroll s) override { view_->vscroll(s); }

private:
    // The layout reparents the view to this pane, so Qt deletes the view along with the pane.
    CellView* view_;
};

// Null when the host is gone (the QPointer is cleared) or has no pane 0. Otherwise it is the first
// MemoryView under pane 0, which is the only pane that openmemwin sets.
MemoryView* memview(const QPointer<HostWindow>& host) {
    return host && host->pane(0) ? host->pane(0)->findChild<MemoryView*>() : nullptr;
}

// A host for a machine window; it goes into the main window once its
// panes are in (addchild).
HostWindow* makehost(MainWindow& frame, const QString& title, uint32_t bit, const char* icon) {
    // Callers may replace the 420x220 default size. Registers clears it to an empty QSize, and
    // memory windows set their own size.
    auto* host = new HostWindow(frame, title, bit);
    host->setWindowIcon(shell::picture(icon));
    host->defaultsize = QSize(420, 220);
    return host;
}

// Example: with splitmask 0x40, cores(frame, SplitDisasm) is 1 and cores(frame, SplitStack) is 2.
int cores(MainWindow& frame, uint32_t bit) { return frame.splitmask & bit ? 2 : 1; }

// An error of a window's command, in a box.
std::function<void(const std::string&)> boxerror(MainWindow& frame) {
    // The lambda holds frame by reference, so it must not outlive the frame. Each call shows one
    // box with the caption "Error" and the message as its text.
    return [&frame](const std::string& e) {
        platform::BoxRequest box;
        box.caption = "Error";
        box.text = e;
        frame.messagebox(box);
    };
}

// Asks where a window's text goes and writes it there ("Can't write " and
// the path when it cannot).
void savetext(QWidget* owner, const QString& title, const QString& filter, const QString& extension,
              const std::string& text) {
    // An empty path means the user cancelled; nothing is written and nothing is reported.
    QString path = shell::askfile(owner, shell::FileAsk::Save, title, {}, filter);
    if (path.isEmpty()) return;
    // Example: "regs" becomes "regs.reg", while "regs.txt" is kept as typed.
    if (!path.contains('.')) path += extension;
    std::string why;
    // savewindowfile puts its reason in why. The reason goes to the error output, not to a box.
    if (!savewindowfile(path.toStdString(), text, why)) puterror({why});
}

// A strip of plain items above a view.
QMenuBar* addstrip(Pane* pane, std::initializer_list<std::pair<int32_t, const char*>> items,
                   std::function<void(int32_t)> handler) {
    // The strip's parent is the pane, so it is deleted with the pane. A non-native bar stays
    // inside the pane even on platforms with a global menu bar.
    auto* strip = new QMenuBar(pane);
    strip->setNativeMenuBar(false);
    // items that do not fit go behind the strip's extension button
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Each action stores its id as data. The lambda captures the id and a copy of the handler, so
    // one handler serves every item and learns which item was chosen.
    for (auto [id, text] : items) {
        QAction* a = strip->addAction(text);
        a->setData(id);
        // Using strip as the context object drops the connection when the strip is destroyed.
        QObject::connect(a, &QAction::triggered, strip, [handler, id = id] { handler(id); });
    }
    // The pane's layout must be a QVBoxLayout, which ViewPane provides. Index 0 puts the strip
    // above the view.
    static_cast<QVBoxLayout*>(pane->layout())->insertWidget(0, strip);
    return strip;
}

// The update dialog of a register label: "Update $" and the register's
// name; OK takes a program symbol's exact name or a whole number, else it
// beeps and stays. True when a value was written.
bool updatereg(MainWindow& frame, Debugger& d, int core, unsigned reg) {
    // The core's pc is read before the dialog so that, after the store, it can be told whether the
    // write moved the pc.
    const RegSource src = regsource(d, core);
    const uint32_t pc = d.s.target.regs.getcorepc(unsigned(core));
    FormDialog dialog(&frame, QString("Update $") + regname(reg));
    // The field opens with the current value in hex; for example, a register holding 31 shows
    // "0x1f".
    const int field = dialog.addfield("Value", QString::asprintf("0x%x", src.getreg(reg)));
    // Two buttons are made from one loop. "Symbol" calls pickvalue with symbol true and "C
    // Function" with false; either writes the picked value into the field in hex.
    for (bool symbol : {true, false})
        dialog.addbutton(symbol ? "&Symbol" : "&C Function", [&d, field, symbol](FormDialog& f) {
            if (auto v = pickvalue(d, &f, symbol)) f.setfield(field, QString::asprintf("0x%x", *v));
        });
    // onok writes this value by reference and it is stored after ask() returns true. On every
    // other path it is unused.
    uint32_t value = 0;
    dialog.onok = [&](FormDialog& f) {
        const std::string text = f.field(field);
        // The text is first tried as a program symbol's name, and only then read as a number. If
        // neither works, onok beeps and returns false, which keeps the dialog open.
        if (const ProgramSymbol* s = text.empty() ? nullptr : rensym(text)) value = s->value;
        else if (!readnumber(text, value)) return frame.beep(), false;
        return true;
    };
    // On cancel, no register is written and no views are synced.
    if (!dialog.ask()) return false;
    src.storereg(reg, value);
    // syncregs gets true only when this store changed the core's pc, for example when the pc
    // register itself was edited.
    syncregs(d.s.target.regs.getcorepc(unsigned(core)) != pc);
    return true;
}

}  // namespace

// Only windows still alive with a MemoryView of the requested kind are refreshed and counted.
// Closed windows stay in w.memory as null QPointers and are skipped. A non-zero flag becomes
// refresh(true).
int memupdate(MachineWindows& w, bool code, int flag) {
    int n = 0;
    for (const QPointer<HostWindow>& host : w.memory)
        if (MemoryView* v = memview(host); v && (v->model().kind == CodeWindow) == code) {
            v->refresh(flag != 0);
            ++n;
        }
    return n;
}

void registermachineviews(MainWindow& frame, Debugger& d, MachineWindows& w) {
    // Every w.host callback captures frame or d by reference, so both must outlive all views that
    // use w.host.
    w.host.beep = [&frame] { frame.beep(); };
    // Example: c = 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF, i.e. QColor(0, 128, 255).
    const auto qcolour = [](shell::Colour c) {   // 0x00BBGGRR
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    // The key indexes config.colours with no range check here, so callers must pass a valid index.
    w.host.colour = [&frame, qcolour](int key) { return qcolour(frame.config.colours[size_t(key)]); };
    w.host.palette = [&frame, qcolour](int index) { return qcolour(frame.config.palette.get(index)); };
    // The flag is read on each call, so views see a change to frame.colouring without being
    // rebound.
    w.host.syntax = [&frame] { return frame.colouring; };
    // Setup, Colors, Memory refreshes every memory window, Mnemonics and
    // Show, Syntax Coloring the code windows (the Disassembly and the
    // source windows only need the repaint that follows)
    frame.colourschanged = [&w](int32_t id) {
        if (id == 416) memupdate(w, false, 1);
        if (id == 416 || id == 422 || id == 10000) memupdate(w, true, 1);
    };
    // Commands coming from a view run through the debugger's command line.
    w.host.command = [&d](const std::string& line) { d.docmd(line.c_str(), 1); };

    // A Show-menu toggle over a host: open makes it, closing forgets the panes.
    auto toggle = [&frame](QPointer<HostWindow>& host, std::function<void()> open, std::function<void()> forget) {
        // The four parts are: is the window open, is it minimized, switch it on or off, and which
        // widget it is. They hold host by reference, so the QPointer member of w must outlive the
        // frame's toggles.
        return shell::ViewToggle{[&host] { return shell::isopen(host); }, [&host] { return host && host->isMinimized(); },
                                 [&host, open, forget](bool on) {
                                     if (!on) {
                                         // Closing comes before forget(), which clears the view
                                         // arrays. After that, refreshmachineviews no longer
                                         // reaches views of the closed window.
                                         if (host) host->close();
                                         forget();
                                     } else if (!shell::isopen(host)) {
                                         open();
                                     }
                                 },
                                 [&host]() -> QWidget* { return host.data(); }};
    };
    frame.registerview(320, toggle(
                                w.disasm,
                                [&frame, &d, &w] {
                                    w.disasm = makehost(frame, "Disassembly", SplitDisasm, "DISAmap");
                                    for (int c = 0; c < cores(frame, SplitDisasm); ++c) {
                                        // Each pane follows core c's pc. dviews is indexed by core
                                        // and has two entries, so there are at most two panes.
                                        auto* v = new DisasmView(w.host, memenv(d), c);
                                        w.dviews[size_t(c)] = v;
                                        auto* pane = new ViewPane(v, frame, shell::FontKind::Assembler);
                                        // Dump covers the model's start to end, i.e. the lines
                                        // currently built. Its errors appear in a box.
                                        addstrip(pane, {{122, "Dump"}}, [&frame, &d, v](int32_t) {
                                            dumpcode(d, v->model().start, v->model().end, &frame, boxerror(frame));
                                        });
                                        w.disasm->setpane(c, pane);
                                    }
                                    frame.addchild(w.disasm);
                                    // The first lines are built after the host is in the frame,
                                    // each one from its own core's pc.
                                    for (int c = 0; c < cores(frame, SplitDisasm); ++c)
                                        w.dviews[size_t(c)]->refresh(d.s.target.regs.getcorepc(unsigned(c)));
                                },
                                [&w] { w.dviews = {}; }));
    frame.registerview(310, toggle(
                                w.regs,
                                [&frame, &d, &w] {
                                    w.regs = makehost(frame, "Registers", SplitRegs, "REGSmap");
                                    for (int c = 0; c < cores(frame, SplitRegs); ++c) {
                                        // The view gets its RegSource from this function. The
                                        // returned source wraps storereg so that any typed value
                                        // also raises datachanged, letting the other data views
                                        // follow.
                                        auto* v = new RegistersView(w.host, [&d, &w, c] {
                                            // a register typed in: every data view follows
                                            RegSource r = regsource(d, c);
                                            r.storereg = [store = r.storereg, &w](unsigned n, uint32_t value) {
                                                store(n, value);
                                                if (w.host.datachanged) w.host.datachanged();
                                            };
                                            // the end of an edit: a new pc moves the views
                                            r.editended = [](bool pcchanged) { syncregs(pcchanged); };
                                            return r;
                                        });
                                        // The running flag is read atomically at each call.
                                        v->running = [&d] { return d.flags.running.load() != 0; };
                                        // A value written through the dialog refreshes every
                                        // machine view. A typed edit only goes through editended
                                        // and datachanged.
                                        v->dialog = [&frame, &d, &w, c](unsigned reg) {
                                            if (updatereg(frame, d, c, reg)) {
                                                refreshmachineviews(d, w);
                                                if (w.host.datachanged) w.host.datachanged();
                                            }
                                        };
                                        w.rviews[size_t(c)] = v;
                                        auto* pane = new ViewPane(v, frame, shell::FontKind::Register);
                                        // The ids map to the labels: 119 is Refresh, 118 is Save
                                        // and 121 is Print.
                                        addstrip(pane, {{119, "Refresh"}, {118, "Save"}, {121, "Print"}},
                                                 [&d, v, c](int32_t id) {
                                                     // Refresh ends any edit in progress before the view
                                                     // rebuilds with refresh(true).
                                                     if (id == 119) v->endedit(), v->refresh(true);
                                                     // Save and Print use the same text of core c's bank;
                                                     // Save adds a final newline.
                                                     const std::string text = registertext(regsource(d, c));
                                                     if (id == 118)
                                                         savetext(v, "Save Variable Usage", "Register Files(*.reg)",
                                                                  ".reg", text + "\n");
                                                     if (id == 121) shell::printlines("Registers", text);
                                                 });
                                        w.regs->setpane(c, pane);
                                    }
                                    // no larger than its text needs
                                    w.regs->defaultsize = QSize();
                                    frame.addchild(w.regs);
                                },
                                [&w] { w.rviews = {}; }));
    frame.registerview(330, toggle(
                                w.stack,
                                [&frame, &d, &w] {
                                    // The window is always built with one pane at index 0, so
                                    // sviews[1] stays null.
                                    w.stack = makehost(frame, "Stack", SplitStack, "STACKmap");
                                    auto* v = new StackView(w.host);
                                    w.sviews[0] = v;
                                    auto* pane = new ViewPane(v, frame, shell::FontKind::Stack);
                                    addstrip(pane, {{118, "Save"}, {121, "Print"}}, [v](int32_t id) {
                                        if (id == 118)
                                            savetext(v, "Save Stack", "Stack Files(*.mon)", ".mon",
                                                     stacklayout(v->model()));
                                        if (id == 121) shell::printlines("STACK LAYOUT", stackprint(v->model()));
                                    });
                                    w.stack->setpane(0, pane);
                                    frame.addchild(w.stack);
                                    // The stack lines are set after the host is in the frame, from
                                    // the debugger's current call frames.
                                    v->setlines(stacklines(d));
                                },
                                [&w] { w.sviews = {}; }));
}

HostWindow* openmemwin(MainWindow& frame, Debugger& d, MachineWindows& w, MemoryWindow window, const QString& title,
                       bool runtime) {
    struct Item {
        int32_t id;
        const char* text;
    };
    // These tables are static and shared by all memory windows. Each item's id is passed to
    // memcommand.
    static const std::vector<Item> code{{361, "Address"}, {364, "Dump"}};
    static const std::vector<Item> data{{361, "Address"}, {362, "Format"}, {364, "Dump"}, {363, "Fill"},
                                        {367, "S-Records"}};
    static const std::vector<Item> rtdata{{361, "Address"}, {362, "Format"}};
    const bool iscode = window.kind == CodeWindow;
    HostWindow* host = makehost(frame, title, 0, "MEMORYmap");
    // The width depends on the kind: 400 for code, 350 for data with ASCII, 250 otherwise. The
    // height is always 150.
    host->defaultsize = QSize(iscode ? 400 : window.ascii ? 350 : 250, 150);
    // a value typed in: every data view follows
    MemEnv env = memenv(d);
    // The original updated callback from memenv still fires. The wrapper then adds datachanged so
    // that other data views follow the edit.
    env.updated = [fire = env.updated, &w] {
        if (fire) fire();
        if (w.host.datachanged) w.host.datachanged();
    };
    auto* view = new MemoryView(w.host, std::move(env), std::move(window));
    auto* pane = new ViewPane(view, frame, shell::FontKind::Memory);
    auto* strip = new QMenuBar(pane);
    strip->setNativeMenuBar(false);
    // items that do not fit go behind the strip's extension button
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // guard becomes null if the host is destroyed, so the title is only ever set on a live host.
    QPointer<HostWindow> guard(host);
    // A code window ignores runtime. A run-time data window gets only Address and Format.
    for (const Item& item : iscode ? code : runtime ? rtdata : data) {
        const int32_t id = item.id;
        QAction* entry = strip->addAction(item.text);
        entry->setData(id);
        QObject::connect(entry, &QAction::triggered, strip, [&frame, &d, &w, view, guard, id] {
            // memcommand returns an empty caption when the title should stay. w.fill carries the
            // Fill dialog's defaults from one window's fill to the next.
            const std::string caption = memcommand(d, *view, id, &frame, boxerror(frame), &w.fill);
            if (!caption.empty() && guard) guard->setWindowTitle(QString::fromStdString(caption));
            // Fill writes memory
            if (id == 363 && w.host.datachanged) w.host.datachanged();
        });
    }
    static_cast<QVBoxLayout*>(pane->layout())->insertWidget(0, strip);
    // no new address while the target runs
    pane->onrunstate = [strip](bool running) {
        // Actions are matched by their data id 361, so only the Address item is switched and the
        // others stay enabled.
        for (QAction* a : strip->actions())
            if (a->data().toInt() == 361) a->setEnabled(!running);
    };
    // The starting state comes from the frame, so a window opened while the target runs starts
    // with Address disabled.
    pane->setrunning(frame.running());
    host->setpane(0, pane);
    frame.addchild(host);
    // This code only appends to w.memory. Closed windows remain as null entries, which memupdate
    // skips.
    w.memory.push_back(host);
    return host;
}

HostWindow* askmemwin(MainWindow& frame, Debugger& d, MachineWindows& w, const std::string& name, bool symbolonly) {
    const bool named = !name.empty();
    FormDialog f(&frame, "Memory");
    // Without a name, the field opens with the address text of the last data window.
    const int address = f.addfield("Address", named ? QString::fromStdString(name) : w.lastdata);
    // a name's window is a data window
    const int kind = named ? -1 : f.addchoice("Kind", {"Code", "Data"}, w.codekind ? 0 : 1);
    // w.size stores the byte count: 1, 2 or 4 maps to choice 0, 1 or 2, and any other value shows
    // Long.
    const int size = f.addchoice("Size", {"Byte", "Word", "Long"}, w.size == 1 ? 0 : w.size == 2 ? 1 : 2);
    // w.format is one more than the choice index. For example, Hexadecimal is index 3 and is
    // stored as 4.
    const int format = f.addchoice("Format", {"Binary", "Octal", "Decimal", "Hexadecimal"}, w.format - 1);
    const int ascii = f.addcheck("ASCII", w.ascii);
    uint32_t start = 0;
    // An empty field keeps the dialog open without a message. start is written only when the text
    // reads as an address.
    f.onok = [&](FormDialog& x) {
        const std::string text = x.field(address);
        if (text.empty()) return false;
        // readaddress reports a failure itself, and false keeps the dialog open.
        if (!symbolonly) return readaddress(d, text, start);
        const ProgramSymbol* s = rensym(text);
        if (!s) return puterror({"Can't evaluate ", text}), false;
        start = s->value;
        return true;
    };
    if (!f.ask()) return nullptr;
    // The kind is remembered only from an unnamed dialog, because a named dialog has no Kind
    // choice.
    if (!named) w.codekind = f.choice(kind) == 0;
    // The choice index becomes a byte count: 0 gives 1, 1 gives 2, and 2 gives 4.
    w.size = f.choice(size) == 0 ? 1 : f.choice(size) == 1 ? 2 : 4;
    w.format = f.choice(format) + 1;
    w.ascii = f.check(ascii);
    const QString text = QString::fromStdString(f.field(address));
    // A code window leaves lastdata unchanged, so the next dialog still offers the last data
    // address.
    if (!named && w.codekind) return openmemwin(frame, d, w, codewindow(start), "code:" + text, false);
    w.lastdata = text;
    // The title is "data:" followed by the typed text, for example "data:0x2000".
    return openmemwin(frame, d, w, datawindow(start, w.size, w.format, w.ascii), "data:" + text, false);
}

void refreshmachineviews(Debugger& d, MachineWindows& w) {
    // While the target runs, nothing is refreshed; the refresh is expected after a stop.
    if (d.flags.running.load()) return;
    // Both core slots are checked. Null entries, from a single pane or a forgotten window, are
    // skipped.
    if (w.disasm)
        for (int c = 0; c < 2; ++c)
            if (w.dviews[size_t(c)]) w.dviews[size_t(c)]->refresh(d.s.target.regs.getcorepc(unsigned(c)));
    if (w.regs)
        for (RegistersView* v : w.rviews)
            if (v) v->refresh(false);
    if (w.stack && w.sviews[0]) w.sviews[0]->setlines(stacklines(d));
    // Data windows keep their baseline: changed values stay coloured.
    memupdate(w, true, 0);
    memupdate(w, false, 0);
}

}  // namespace vek::views
