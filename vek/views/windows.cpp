// The views joined to the main window (see windows.h).
#include "vek/views/windows.h"
#include "vek/views/qt/listprint.h"

#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "platform/files.h"
#include "vek/command/control/control.h"
#include "vek/command/data/data.h"
#include "vek/command/expr/expr.h"
#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"
#include "vek/core/debuginfo/linecounts.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/symbols.h"
#include "vek/core/support/text.h"
#include "vek/resources/menus.h"
#include "vek/views/machinedialogs.h"
#include "vek/views/machineexports.h"
#include "vek/views/machinemodel/bind.h"
#include "vek/views/projectexports.h"
#include "vek/views/qt/sourceexports.h"
#include "vek/shell/sessions.h"
#include "vek/views/model/location.h"
#include "vek/views/model/browsers.h"
#include "vek/views/model/eventview.h"
#include "vek/views/qt/eventdialogs.h"
#include "vek/views/qt/pickdialogs.h"
#include "vek/views/varmodel/varbind.h"
#include "vek/views/varmodel/vartree.h"

namespace vek::views {

using shell::HostWindow;

namespace {

// Where the call of that serial is in the frame list, or -1 once it has
// returned.
int frameofcall(const Debugger& d, uint32_t call) {
    for (size_t k = 0; k < d.frames.size(); ++k)
        if (d.frames[k].serial == call) return int(k);
    return -1;
}

// Split bits of the variable windows.
constexpr uint32_t SplitLocals = 0x04, SplitGlobals = 0x02;

// A shell pane holding one view widget.
class HolderPane : public shell::Pane {
public:
    explicit HolderPane(QWidget* view) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(view);
    }
};

// What the Monitors window's items were made from: a change rebuilds them.
std::string monitorsignature(const std::vector<MonitorRecord>& monitors) {
    std::string signature;
    for (const MonitorRecord& m : monitors)
        signature += std::to_string(m.number) + '\1' + m.text + '\1' + m.format + '\2';
    return signature;
}

// One evaluation of a monitor through the expression evaluator; memory
// monitors read their bytes.
MonValue evalmonitor(const MonItem& m) {
    MonValue v;
    if (m.size && m.number) {
        // an unsigned byte, half-word or word read there, printed in the
        // monitor's format; no term of the evaluator, so nothing to update
        // or take the address of through it (kind 0)
        const unsigned n = m.size == 'b' ? 1 : m.size == 'w' ? 2 : 4;
        uint32_t value = 0;
        for (unsigned k = 0; k < n; ++k)
            value = value << 8 | (exprenv().mem ? exprenv().mem->getbyte(m.address + k) : 0);
        ExprValue x;
        x.type = n == 1 ? tc::UChar : n == 2 ? tc::UShort : tc::ULong;
        x.size = n;
        x.address = m.address;
        x.text = m.expr;
        x.setint(value);
        v.type.type = x.type;
        v.text = valuetext(x, m.format == ' ' ? 0 : m.format);
        return v;
    }
    const char* p = m.expr.c_str();
    int error = 0;
    ExprPtr x(xexpr(p, error, 1));
    if (!x) {
        v.error = error ? error : msgid::Syntax;
        return v;
    }
    v.error = error;
    v.kind = x->kind;
    if (error) return v;
    v.type = aggregaterecord(*x);
    v.text = valuetext(*x, m.format == ' ' ? 0 : m.format);
    return v;
}

// An update text is one expression (resolved only: an assignment in it
// runs once, in the command): empty when it is, else what the update
// command says of a value it cannot write.
std::string updatetext(const std::string& text) {
    const char* p = text.c_str();
    int error = 0;
    ExprPtr v(xexpr(p, error, 0));
    while (*p == ' ' || *p == '\t') ++p;
    if (v && !error && !*p) return {};
    // (a NaN or an infinity: the command takes it for a floating target;
    // a string, for a string target)
    if (double special; specialfloat(text, special)) return {};
    if (const size_t first = text.find_first_not_of(" \t"); first != std::string::npos && text[first] == '"')
        return {};
    return std::string(msgtext(error ? error : msgid::Syntax)) + ": " + text + "\n";
}

void errorbox(shell::MainWindow& frame, const std::string& caption, const std::string& text) {
    platform::BoxRequest box;
    box.caption = caption;
    box.text = text;
    frame.messagebox(box);
}

}  // namespace

// ---- the command host ----------------------------------------------------

template <class F> void RefreshingCommands::around(F run) {
    ++depth_;
    run();
    if (--depth_ == 0) views_.refresh();
}

void RefreshingCommands::docmd(const std::string& line) {
    around([&] { inner_->docmd(line); });
}
void RefreshingCommands::doblock(const std::string& line) {
    around([&] { inner_->doblock(line); });
}
void RefreshingCommands::runcmdfile(const std::string& path) {
    around([&] { inner_->runcmdfile(path); });
}
void RefreshingCommands::runendfile(const std::string& path) {
    around([&] { inner_->runendfile(path); });
}
void RefreshingCommands::loadprogram(const std::string& path) {
    around([&] { inner_->loadprogram(path); });
}
void RefreshingCommands::reloadprogram(const std::string& path) {
    around([&] { inner_->reloadprogram(path); });
}
void RefreshingCommands::animate() {
    around([&] { inner_->animate(); });
}
void RefreshingCommands::reloadsegments(const std::vector<size_t>& which) {
    around([&] { inner_->reloadsegments(which); });
}
void RefreshingCommands::sessionfile(const std::string& path, int kind, bool load) {
    around([&] { inner_->sessionfile(path, kind, load); });
}

// ---- the views -----------------------------------------------------------

ViewSet::ViewSet(shell::MainWindow& frame, Debugger& d)
    : sources(frame, d.srcpath), browsers(frame, sources), montree(evalmonitor), frame_(frame), d_(d),
      commands_(frame.commands(), *this) {
    frame_.setcommands(&commands_);
    frame_.viewcommand = [this](int32_t id) { return command(id); };
    sources.lineinfo = [this](const std::string& file, int line) { return lineinfo(file, line); };
    sources.outercall = [this]() -> const FunctionRecord* {
        const CallFrame* c = d_.currentframe();
        return c && c != d_.innermost() ? c->func : nullptr;
    };
    sources.callfunc = [this](uint32_t call) -> const FunctionRecord* {
        const int at = frameofcall(d_, call);
        return at >= 0 ? d_.frames[size_t(at)].func : nullptr;
    };
    sources.largestcount = [this](const std::string& file, bool timing) {
        uint32_t largest = 0;
        if (auto f = lines_.find(file); f != lines_.end() && d_.di().generation == generation_)
            for (const auto& [line, r] : f->second)
                if (r.first)
                    largest = std::max(largest, timing ? uint32_t(linecycles(r.counting)) : linehits(r.counting));
        return largest;
    };
    sources.debug = &d_.di();
    // a frame browser's local: its call is brought in scope, as `move`
    // would, when an item acts on it (Evaluate, Monitor and Update then
    // name that call's variable, and every window follows); a popup left
    // without a choice leaves the scope as it was; a call that has
    // returned has no locals to act on
    sources.onword = [this](const std::string& expr, const std::string& text, QPoint at,
                            Qt::KeyboardModifiers mods) {
        if (sources.selection.returned) {
            errorbox(frame_, "Frame Browser", "The call this window shows has returned: its locals are gone.");
            return;
        }
        const int call = sources.selection.call ? frameofcall(d_, sources.selection.call) : -1;
        if (call < 0 || call == d_.current) {
            wordpopup(expr, text, at, mods, sources.selection.file);
            return;
        }
        const int before = d_.current;
        d_.current = call;
        if (wordpopup(expr, text, at, mods, sources.selection.file)) {
            if (!d_.flags.running.load()) showstop(), refreshdata();
        } else if (d_.current == call) {
            d_.current = before;
        }
    };
    sources.online = [this](SourcePane& pane, int line, int id, QPoint at, Qt::KeyboardModifiers mods) {
        linepopup(pane, line, id, at, mods);
    };
    browsers.funcactive = [this](const std::string& name) {
        const FunctionRecord* f = findfunc(d_.di(), name, nullptr);
        return f && Debugger::funcstate(f) == 1;
    };

    followprintitem(frame_);
    // stack lines show the arguments as they were when the call was made
    d_.callentered = [this](int frame) {
        if (frame >= 0 && size_t(frame) < d_.frames.size()) d_.frames[size_t(frame)].entry = frametext(d_, frame);
    };
    registermachineviews(frame_, d_, machine);
    // the extensions' window exports reach these windows while the set lives
    bindmachineexports(frame_, d_, machine);
    bindsourceexports(frame_, d_, sources, browsers);
    // sessions keep the memory windows (their Data section)
    shell::SessionMemoryWindows& sm = shell::sessionmemorywindows();
    sm.list = [this] {
        std::vector<shell::DataWindowPlace> out;
        for (const QPointer<HostWindow>& h : machine.memory) {
            MemoryView* v = h && h->pane(0) ? h->pane(0)->findChild<MemoryView*>() : nullptr;
            if (!v) continue;
            const MemoryWindow& m = v->model();
            shell::DataWindowPlace p;
            p.code = m.kind == CodeWindow;
            p.start = m.start;
            p.bytesperline = uint32_t(m.bytesperline);
            p.ascii = m.ascii ? 1 : 0;
            p.size = uint32_t(m.size);
            p.format = uint32_t(m.format);
            const QRect g = h->geometry();
            p.left = g.x(), p.top = g.y(), p.right = g.x() + g.width() + 1, p.bottom = g.y() + g.height() + 1;
            out.push_back(p);
        }
        return out;
    };
    sm.closeall = [this] {
        for (const QPointer<HostWindow>& h : machine.memory)
            if (h) delete h.data();
        machine.memory.clear();
    };
    sm.open = [this](const shell::DataWindowPlace& p, bool placed) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", p.start);
        MemoryWindow m = p.code ? codewindow(p.start) : datawindow(p.start, int(p.size), int(p.format), p.ascii != 0);
        if (!p.code) m.setformat(int(p.size), int(p.format), p.ascii != 0, int(p.bytesperline));
        HostWindow* h = openmemwin(frame_, d_, machine, std::move(m), QString(p.code ? "code:" : "data:") + text, false);
        if (h && placed) frame_.placechild(h, {p.left, p.top, p.right, p.bottom}, 1);
    };
    machine.host.command = [this](const std::string& line) { sendcmd(frame_, line); };
    // memory or a register changed by hand: the data views show it once
    // the change is done (one refresh for a burst of changes)
    machine.host.datachanged = [this] {
        if (datapending_) return;
        datapending_ = true;
        QMetaObject::invokeMethod(
            later_.get(),
            [this] {
                datapending_ = false;
                refreshdata();
            },
            Qt::QueuedConnection);
    };
    // a code line's event (its popup for id 0) and a word's symbol popup
    machine.host.eventcommand = [this](uint32_t address, int id) {
        const EventRecord* ev = nullptr;
        for (const auto& e : d_.events)
            if (e && !e->removed && (e->kind == 'a' || e->kind == 's') && e->address == address) ev = &*e;
        if (!ev) return;
        if (!id) {
            QMenu menu(&frame_);
            for (auto [item, text] : {std::pair{801, "&On/Off"}, {802, "&Delete"}, {803, "&Edit"}, {808, "&Show"}}) {
                QAction* a = menu.addAction(text);
                a->setData(item);
                if (item == 808) a->setEnabled(ev->kind == 't');   // only a source-line event has lines to show
            }
            if (popupanswer) id = popupanswer(menu);
            else if (QAction* a = menu.exec(QCursor::pos())) id = a->data().toInt();
        }
        eventcommand(*ev, id);
    };
    machine.host.symbol = [this](const std::string& word) {
        wordpopup(word, word, QCursor::pos(), QGuiApplication::keyboardModifiers(), {}, true);
    };
    // a Stack window line shows its call's source; the commands' frame
    // stays (`move` changes it, and every window follows)
    machine.host.openframe = [this](int f) {
        if (f < 0 || f >= int(d_.frames.size())) return;
        const CallFrame& c = d_.frames[size_t(f)];
        if (c.func && c.func->file) sources.openframe(c.func->file->name, int(c.line), c.serial);
    };

    auto toggle = [](std::function<bool()> isopen, std::function<QWidget*()> widget, std::function<void(bool)> show) {
        return shell::ViewToggle{isopen,
                                 [widget] {
                                     QWidget* w = widget();
                                     return w && w->isMinimized();
                                 },
                                 std::move(show), widget};
    };
    auto hostof = [](QWidget* view) -> QWidget* { return view ? views::hostof(view) : nullptr; };
    // a window closed by its close box is no longer open while it goes
    auto open = [](QWidget* view) { return view && shell::isopen(views::hostof(view)); };
    frame_.registerview(335, toggle([this, open] { return open(locals); }, [this, hostof] { return hostof(locals); },
                                    [this](bool) { togglevars(335); }));
    frame_.registerview(336, toggle([this, open] { return open(globals); }, [this, hostof] { return hostof(globals); },
                                    [this](bool) { togglevars(336); }));
    frame_.registerview(340, toggle([this, open] { return open(monitors); }, [this, hostof] { return hostof(monitors); },
                                    [this](bool) { togglemonitors(); }));
    frame_.registerview(301, toggle([this] { return project && project->isVisible(); },
                                    [this] { return static_cast<QWidget*>(project.data()); },
                                    [this](bool) { toggleproject(false); }));

    // the Source Information choices of the frame reach every source pane
    for (int32_t id : {10010, 10011, 10012, 10013, 10014})
        if (QAction* a = frame_.action(id))
            QObject::connect(a, &QAction::triggered, &frame_, [this] { synccolumns(true); });
    d_.viewrefresh = [this] {
        if (d_.quitting) return;
        checkload();
        showstop();
        refreshmachineviews(d_, machine);
    };
    d_.windowcmd = [this](const std::string& word, const std::string& letters) { windowcommand(word, letters); };
    oldmonitorview_ = d_.monitorview;
    d_.monitorview = [this] {
        if (oldmonitorview_) oldmonitorview_();
        refreshdata();
    };
    // a new source path: the source windows with no text try again, and
    // the main source window shows the stop location again
    d_.srcpath.changed = [this] {
        sources.pathchanged();
        if (!d_.flags.running.load()) showstop();
    };
    ExprHooks& hooks = exprenv().hooks;
    hooks.showlocation = [this] { showstop(); };
    hooks.refreshregs = [this] {
        for (RegistersView* v : machine.rviews)
            if (machine.regs && v) v->refresh(false);
    };
    installaggregates(aggregates, exprsource(), [this] { return d_.now(); },
                      [](const std::string& e) { puterror({e, "\n"}); });
    // a line typed in the Command window prints the structures, unions and
    // arrays it shows there, inline (its inline flag), as vek does without
    // a screen; other commands open their aggregate windows
    hooks.aggregatewindow = [this, window = std::move(hooks.aggregatewindow)](const ExprValue& v, char letter) {
        return !frame_.cmdinline && window(v, letter);
    };
    aggregates.opened = [this](AggregateWindow& w) { openaggregate(w); };
    aggregates.closing = [this](AggregateWindow& w) {
        auto it = aggviews.find(&w);
        if (it == aggviews.end()) return;
        QPointer<AggregateView> view = it->second;
        aggviews.erase(it);
        if (view) delete views::hostof(view);
    };
    d_.dropaggregates = [this] {
        aggregates.drop();
        for (auto& [win, v] : aggviews)
            if (v) v->sync();
        d_.aggregatewins = int(aggregates.wins.size());
    };
    // the main source window is there from the start, over the whole area
    sources.mainpane();
    frame_.mainsource = [this]() -> QMdiSubWindow* { return views::hostof(sources.mainpane()); };
}

ViewSet::~ViewSet() {
    shell::sessionmemorywindows() = {};
    unbindprojectexports();
    unbindsourceexports();
    unbindmachineexports();
    frame_.setcommands(commands_.inner());
    frame_.viewcommand = nullptr;
    frame_.colourschanged = nullptr;
    d_.callentered = nullptr;
    for (int32_t id : {301, 310, 320, 330, 335, 336, 340})
        frame_.registerview(id, {[] { return false; }, [] { return false; }, [](bool) {}, [] { return nullptr; }});
    frame_.mainsource = nullptr;
    d_.monitorview = oldmonitorview_;
    d_.viewrefresh = nullptr;
    d_.srcpath.changed = nullptr;
    d_.windowcmd = nullptr;
    d_.dropaggregates = nullptr;
    d_.aggregatewins = 0;
    ExprHooks& hooks = exprenv().hooks;
    hooks.showlocation = nullptr;
    hooks.refreshregs = nullptr;
    hooks.aggregatewindow = nullptr;
    aggregates.opened = nullptr;
    aggregates.closing = nullptr;
    // the windows of the views hold references into this set; others stay
    for (QMdiSubWindow* sub : frame_.mdi()->subWindowList()) {
        auto* h = dynamic_cast<HostWindow*>(sub);
        if (!h || h == frame_.cmdhost()) continue;
        QWidget* pane = h->pane(0);
        bool ours = dynamic_cast<TextPane*>(pane) || dynamic_cast<HolderPane*>(pane) || h == machine.disasm ||
                    h == machine.regs || h == machine.stack;
        for (const QPointer<HostWindow>& m : machine.memory) ours |= h == m;
        if (ours) delete h;
    }
    if (project) QObject::disconnect(project, nullptr, &frame_, nullptr);
    delete project.data();
}

std::unique_ptr<shell::Views> attachviews(shell::MainWindow& frame, Debugger& d) {
    return std::make_unique<ViewSet>(frame, d);
}

HostWindow* ViewSet::host(const QString& title, QWidget* view, uint32_t splitbit, const char* icon) {
    auto* h = new HostWindow(frame_, title, splitbit);
    if (icon) h->setWindowIcon(shell::picture(icon));
    h->setpane(0, new HolderPane(view));
    h->defaultsize = QSize(360, 240);
    frame_.addchild(h);
    return h;
}

// ---- after commands ------------------------------------------------------

void ViewSet::checkload() {
    DebugInfo& di = d_.di();
    // every load makes fresh tables
    const bool newprogram = di.generation != generation_;
    if (!newprogram && di.lines.size() == loadedlines_) return;
    generation_ = di.generation;
    loadedlines_ = di.lines.size();
    lines_.clear();
    for (LineRecord* r : di.lines) {
        if (r->file.empty()) continue;
        if (countsline(*r)) lines_[r->file][int(r->line)].counting.push_back(r);
        if (!(r->kind & vek::kind::Line) || (r->kind & 0x43)) continue;
        LineRecords& line = lines_[r->file][int(r->line)];
        if (!line.first) line.first = r;
    }
    sources.debug = &di;
    sources.pathchanged();
    // trees of the old program hold its records
    for (auto& [kind, pane] : varbrowsers)
        if (pane) delete views::hostof(pane);
    varbrowsers.clear();
    aggregates.closeall();
    d_.aggregatewins = 0;
    formats.clear();
    if (locals) locals->refreshlocals(0, {}, {});
    if (globals)
        for (int core = 0; core < 2; ++core) globals->fillglobals(core, di, frameaddr(core));
    if (project) project->maketrees(&di);
    // the Monitors window shows what is left (a load leaves none)
    monsignature_.clear();
    montree.remove(-1);
    syncmonitors();
    if (newprogram) {
        closeoldwindows();
        retitlememory();
    }
}

void ViewSet::retitlememory() {
    // a window named after a symbol the program lacks is named by its address
    for (const QPointer<HostWindow>& h : machine.memory) {
        MemoryView* v = h && h->pane(0) ? h->pane(0)->findChild<MemoryView*>() : nullptr;
        if (!v) continue;
        const QString title = h->windowTitle();
        const qsizetype colon = title.indexOf(':');
        uint32_t address = 0;
        if (colon < 0 || knownaddress(d_, title.mid(colon + 1).toStdString(), address)) continue;
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", unsigned(v->model().start));
        h->setWindowTitle(title.left(colon + 1) + text);
    }
}

void ViewSet::closeoldwindows() {
    // the source browsers, lists and the events browser of the old program
    // go; the main source window shows nothing until the next stop
    for (QMdiSubWindow* sub : frame_.mdi()->subWindowList()) {
        auto* h = dynamic_cast<HostWindow*>(sub);
        QWidget* pane = h ? h->pane(0) : nullptr;
        auto* source = dynamic_cast<SourcePane*>(pane);
        if ((source && source->kind() != kind::Main) || dynamic_cast<ListPane*>(pane) ||
            dynamic_cast<EventsPane*>(pane))
            delete h;
    }
    sources.forgetmain();
}

void ViewSet::refresh() {
    if (d_.quitting || d_.flags.running.load()) return;
    checkload();
    refreshmachineviews(d_, machine);
    // monitors made or removed by a command that shows no data (delete /M)
    if (monitorsignature(d_.monitors) != monsignature_) syncmonitors();
    if (events) events->rebuild();
    synccolumns(false);
    // an event made, changed or removed: the source windows repaint their
    // line numbers (a silent command such as break shows no stop)
    std::string marks;
    for (const auto& e : d_.events)
        if (e && !e->removed && e->user)
            marks += std::to_string(e->number) + (e->enabled ? "+" : "-") + (e->file ? e->file->name : "") + ":" +
                     std::to_string(e->first) + "-" + std::to_string(e->last) + "@" + std::to_string(e->address) + ";";
    if (marks != eventmarks_) {
        eventmarks_ = std::move(marks);
        for (SourcePane* p : sources.panes()) p->update();
    }
}

void ViewSet::synccolumns(bool chosen) {
    const Coverage coverage =
        frame_.coverage >= 10010 && frame_.coverage <= 10012 ? Coverage(frame_.coverage) : Coverage::None;
    for (SourcePane* p : sources.panes()) {
        p->followcolumns(frame_.addresscolumn, coverage, chosen);
        p->fitcounts();
    }
}

void ViewSet::showstop() {
    const Program& prog = d_.s.prog;
    if (prog.loadstate == loadstate::None && prog.path.empty()) return;
    shell::HostWindow* source = hostof(sources.mainpane());
    views::showlocation(sources, d_, [this, source] {
        if (machine.disasm) return;
        // opened for the stop, in the place of the main source window
        frame_.dispatch(320);
        frame_.inplaceof(machine.disasm, source);
    });
    synccolumns(false);
    const StopLocation loc = stoplocation(d_);
    if (machine.disasm && source && machine.disasm->geometry() == source->geometry()) {
        // one in the other's place: the one that shows the stop in front
        if (loc.show == StopLocation::Show::Source) frame_.bringover(source, machine.disasm);
        if (loc.show == StopLocation::Show::Disassembly) frame_.bringover(machine.disasm, source);
    } else if (machine.disasm && source && loc.show == StopLocation::Show::Disassembly) {
        // a stop without a source line (a load's entry): not an empty Source
        // window over the instructions
        frame_.bringover(machine.disasm, source);
    }
    std::string function;
    if (loc.show != StopLocation::Show::Disassembly) function = loc.function.empty() ? "." : loc.function;
    // the program by its full path, however the load named it
    frame_.setWindowTitle(
        QString::fromStdString(maincaption(false, platform::fullpath(prog.path), function, loc.file, loc.line)));
    refreshvars();
}

void ViewSet::refreshdata() {
    if (d_.flags.running.load()) return;
    syncmonitors();
    refreshvars();
    refreshmachineviews(d_, machine);
}

void ViewSet::refreshvars() {
    if (locals)
        for (int core = 0; core < 2; ++core) locals->refreshlocals(core, currentlocals(core), frameaddr(core));
    if (globals) globals->refreshtexts();
    for (auto& [kind, pane] : varbrowsers)
        if (pane && !pane->frozen && kind != 1) refreshbrowser(*pane, kind);
    for (auto& [w, view] : aggviews)
        if (view) view->sync();
}

LineInfo ViewSet::lineinfo(const std::string& file, int line) {
    LineInfo info;
    auto f = lines_.find(file);
    const LineRecords* records = nullptr;
    // (the index holds the records of the tables it was made of: a load
    // that has put new ones in their place, and lets the windows paint
    // before it ends, leaves it nothing to show until checkload)
    if (f != lines_.end() && d_.di().generation == generation_) {
        auto l = f->second.find(line);
        if (l != f->second.end()) records = &l->second;
    }
    const LineRecord* r = records ? records->first : nullptr;
    if (!r) {
        info.hascode = false;
        return info;
    }
    // one count for the line, as `print /P` gives it: how often it ran
    info.address = r->address;
    info.hits = linehits(records->counting);
    info.cycles = linecycles(records->counting);
    for (const auto& e : d_.events) {
        if (e->removed || !e->user) continue;
        bool covers = e->kind == 't' ? e->file && e->file->name == file && uint32_t(line) >= e->first &&
                                           uint32_t(line) <= e->last
                                     : (e->kind == 'a' || e->kind == 's') && e->address == r->address;
        if (covers) {
            info.event = e->number;
            info.eventon = e->enabled;
            break;
        }
    }
    return info;
}

// ---- menu commands -------------------------------------------------------

bool ViewSet::command(int32_t id) {
    switch (id) {
    case 130: showmap(); return true;
    case 360: askmemwin(frame_, d_, machine); return true;
    case 703:
        // the selection of the active source window becomes a monitor
        if (auto* sub = frame_.mdi()->activeSubWindow())
            if (auto* h = dynamic_cast<HostWindow*>(sub))
                if (auto* p = dynamic_cast<SourcePane*>(h->pane(0)); p && !p->lastselection.empty())
                    sendcmd(frame_, "monit " + p->lastselection);
        return true;
    case 440:
        editpath(frame_, d_.srcpath);
        return true;
    case 620:
        if (std::string file = pickfile(frame_, d_); !file.empty()) sources.opensrcwin(file, 0);
        return true;
    case 621:
        if (events) frame_.mdi()->setActiveSubWindow(views::hostof(events));
        else if ((events = browsers.browseevents(d_))) {
            events->show = [this](const EventRecord& e) {
                if (e.file) sources.opensrcwin(e.file->name, int(e.first));
            };
            events->editdata = [this](int number) { dataevent(number); };
        }
        return true;
    case 622: {
        // the function of the row chosen (a static of one name in two files
        // is the one of its file); a name typed, the one it names
        const FunctionRecord* row = nullptr;
        if (std::string name = pickfunction(frame_, d_, false, &row); !name.empty())
            if (const FunctionRecord* f = row ? row : funcinscope(d_.di(), name, {})) sources.opensrcfunc(*f, {}, 0);
        return true;
    }
    case 625: browsesource(); return true;
    case 1010:
        // the performance analysis of a file chosen: each line's count
        if (std::string name = pickfile(frame_, d_); !name.empty())
            if (const FileRecord* f = findfile(d_.di(), name); f && f->lastline) {
                if (!frame_.cmdhost()) frame_.showcmdwin(true);
                sendcmd(frame_, "perf " + f->name + ":" + std::to_string(std::max<uint32_t>(1, f->firstline)) + ":" +
                                    std::to_string(f->lastline));
            }
        return true;
    case 626: toggleproject(true); return true;
    case 640: browsers.openfilebrowser(d_.di()); return true;
    case 650: browsers.openfuncbrowser(d_.di(), "", true); return true;
    case 670: symbolbrowser(); return true;
    case 671: listsymbols(false); return true;
    case 672: listsymbols(true); return true;
    case 630:
    case 631:
    case 632: openvarbrowser(id, frame_.varformat != 633, frame_.varformat == 635); return true;
    case 382:
    case 383:
    case 384: openvarbrowser(630, id >= 383, id == 384); return true;
    case 460:
    case 461:
    case 462:
    case 463:
        // a new default integer format: the data windows show it
        refreshdata();
        return true;
    case 805: codeevent("Code Event Editor"); return true;
    case 806: dataevent(0); return true;
    case 807: codeevent("Time Event Editor", false); return true;
    default: return false;
    }
}

void ViewSet::windowcommand(const std::string& word, const std::string& letters) {
    if (word == "disa") frame_.dispatch(320);
    else if (word == "wregs") frame_.dispatch(310);
    else if (word == "wstack") frame_.dispatch(330);
    else if (word == "maximize") frame_.showMaximized();
    else if (word == "minimize") frame_.showMinimized();
    else if (word == "cmdwin")
        for (char c : letters) frame_.showcmdwin(c == 'S');
    else if (word == "monitors" && !(monitors && shell::isopen(views::hostof(monitors))))
        togglemonitors();
    else if (word == "vars" && !varbrowsers[632] && !varbrowsers[1])
        // the application browser's place, filled once from the current frame
        openvarbrowser(1, true, letters.find('A') != std::string::npos);
}

PopupHooks ViewSet::popuphooks() {
    PopupHooks h;
    h.eval = [](const std::string& text) {
        ExprNote note;
        const char* p = text.c_str();
        int error = 0;
        ExprPtr v(xexpr(p, error, 0));
        note.error = v ? error : msgid::Syntax;
        if (!v) return note;
        note.kind = v->kind;
        note.type = aggregaterecord(*v);
        note.address = v->address;
        note.value2 = v->value2;
        note.framed = v->framed;
        // the file of its declaration (a member's or an element's: its
        // variable's)
        const FunctionRecord* owner = v->owner;
        if (const std::string base = leadingname(text); !owner && !base.empty() && base != text) {
            const char* b = base.c_str();
            int e = 0;
            ExprPtr whole(xexpr(b, e, 0));
            if (whole && !e) owner = whole->owner;
        }
        if (owner && owner->file) note.file = owner->file->name;
        return note;
    };
    h.findfunc = [this](const std::string& name) { return funcinscope(d_.di(), name, {}); };
    h.showfunc = [this](const FunctionRecord& f) { sources.opensrcfunc(f, {}, 0); };
    h.place = [](const std::string& text) -> std::string {
        const char* p = text.c_str();
        int error = 0;
        ExprPtr v(xexpr(p, error, 1));
        if (!v || error) return {};
        if (valueinreg(*v)) return regvarname(sc::Reg, v->address, v->address, v->type);
        return hextext(v->address);
    };
    h.docmd = [this](const std::string& line) { sendcmd(frame_, line); };
    h.capture = [this](const std::string& line) { return capture(line); };
    h.dbreak = [this](const std::string& rest) { sendcmd(frame_, "dbreak " + rest); };
    h.box = [this](const std::string& title, const std::string& text) { errorbox(frame_, title, text); };
    h.error = [](const std::string& text) { puterror({text}); };
    h.getbyte = [this](uint32_t a) { return d_.s.target.mem.getbyte(a); };
    h.putbyte = [this](uint32_t a, uint8_t v) { d_.s.target.mem.putbyte(a, v); };
    h.beep = [this] { frame_.beep(); };
    h.addmemmonit = [this](const std::string& name, uint32_t address, char size) {
        d_.addmemmonit(name, address, size == 'b' ? 927 : size == 'w' ? 928 : 929);
    };
    h.update = [this](const std::string& name) { updatevar(name, QCursor::pos()); };
    h.asmlookup = [this](const std::string& word) {
        const std::optional<Explanation> e = explainasm(word);
        if (e) explain(*e, 0);
        return e.has_value();
    };
    h.symbol = [](const std::string& name) -> std::optional<uint32_t> {
        if (const ProgramSymbol* s = rensym(name)) return s->value;
        return std::nullopt;
    };
    h.symupdate = [this](const std::string& name, uint32_t address, int size) { updatesymbol(name, address, size); };
    h.showcode = [this](const std::string& name, uint32_t address) {
        openmemwin(frame_, d_, machine, codewindow(address), QString::fromStdString(name), false);
    };
    h.showdata = [this](const std::string& name, bool symbolonly) {
        askmemwin(frame_, d_, machine, name, symbolonly);
    };
    return h;
}

void ViewSet::explain(const Explanation& e, int keys) {
    if (e.caption.empty()) return;
    // a library function's help (the C library's) by its second button, or
    // at once with Shift
    if (e.library && (keys & popkey::Shift)) {
        frame_.dispatch(13003);
        return;
    }
    if (MyMultMessShow(nullptr, 0, e.library, e.caption.c_str(), {e.text}) && e.library) frame_.dispatch(13003);
}

void ViewSet::updatesymbol(const std::string& name, uint32_t address, int size) {
    const PopupHooks hooks = popuphooks();
    FormDialog f(&frame_, QString::fromStdString("Update  " + name));
    const std::string proposed = symupdatefield(address, size, hooks);
    const int field = f.addfield("Value", QString::fromStdString(proposed));
    // an empty field, or the value proposed, writes nothing; a value that
    // is no number beeps
    f.onok = [&](FormDialog& x) {
        return !updatewrites(x.field(field), proposed) || symupdate(x.field(field), address, size, hooks);
    };
    if (f.ask() && updatewrites(f.field(field), proposed)) refreshdata();
}

bool ViewSet::wordpopup(const std::string& word, const std::string& text, QPoint at, Qt::KeyboardModifiers mods,
                        const std::string& file, bool quiet) {
    ExprPopup popup(popuphooks());
    int keys = 0;
    if (mods & Qt::ShiftModifier) keys |= popkey::Shift;
    if (mods & Qt::ControlModifier) keys |= popkey::Ctrl;
    if (frame_.heldletters.count('A')) keys |= popkey::A;
    if (frame_.heldletters.count('R')) keys |= popkey::R;
    if (frame_.heldletters.count('W')) keys |= popkey::W;
    // a word no variable takes: a C keyword, a library function, the file's
    // #define or typedef
    popup.hooks.helplookup = [this, file, keys](const std::string& selected) {
        const std::optional<Explanation> e = explainc(&d_.di(), file, selected);
        if (e) explain(*e, keys);
        return e.has_value();
    };
    // the function the word names where the window shows it
    popup.hooks.findfunc = [this, file](const std::string& name) { return funcinscope(d_.di(), name, file); };
    popup.hooks.filevar = [this, file](const std::string& selected) {
        return findfilevar(d_.di(), selected, file, sc::FixExt) != nullptr;
    };
    if (quiet) popup.hooks.error = nullptr, popup.hooks.helplookup = nullptr;
    // a C file's words are expressions; an assembler file's and those of a
    // window without a file are the assembler's or program symbols first
    const ExprPopup::Outcome outcome = !file.empty() && sourcekind(&d_.di(), file) != SourceKind::Asm
                                           ? popup.click(word, text, keys)
                                           : popup.textclick(word, text, keys, !file.empty());
    if (outcome == ExprPopup::Outcome::Ran) return true;
    if (outcome == ExprPopup::Outcome::Nothing || popup.items.empty()) return false;
    auto choose = [this, at](QMenu& menu) {
        if (popupanswer) return popupanswer(menu);
        QAction* a = menu.exec(at);
        return a ? a->data().toInt() : 0;
    };
    if (outcome == ExprPopup::Outcome::LabelPopup || outcome == ExprPopup::Outcome::SymbolPopup) {
        const bool symbol = outcome == ExprPopup::Outcome::SymbolPopup;
        std::unique_ptr<QMenu> menu(shell::symbolpopup(&frame_, symbol, QString::fromStdString(symbol ? text : word),
                                                       [](int32_t) {}));
        const int id = choose(*menu);
        if (id) symbol ? popup.symcommand(id) : popup.labelcommand(id);
        return id != 0;
    }
    // the persistent popups, with the items extensions added
    QMenu* menu = outcome == ExprPopup::Outcome::FuncPopup ? sources.funcpopup() : sources.varpopup();
    const int id = choosepopup(*menu, popup.items, at);
    if (id) popup.command(id);
    return id != 0;
}

void ViewSet::showmap() {
    std::vector<MapSection> sections;
    for (const LoadSegment& seg : d_.s.prog.segments) sections.push_back({seg.name, seg.address, seg.last});
    auto* pane = new ListPane(frame_, shell::FontKind::Browser);
    auto* h = new HostWindow(frame_, "Map", 0);
    h->setpane(0, pane);
    pane->buffer().assign(maptext(sections));
    pane->textchanged(0);
    frame_.addchild(h);
}

void ViewSet::browsesource() {
    QString name = shell::askfile(&frame_, shell::FileAsk::Open, "Source Browser", {}, "Source Files (*.c *.h *.s)");
    if (!name.isEmpty()) sources.opensrcwin(name.toStdString(), 0);
}

void ViewSet::listsymbols(bool byname) {
    std::vector<const ProgramSymbol*> symbols;
    for (const ProgramSymbol* s = symtab().head; s; s = s->next) symbols.push_back(s);
    SymbolPlaces places;
    places.sectionname = [](uint8_t) { return std::string(); };
    places.owner = [](uint32_t, uint8_t, bool& source) {
        source = false;
        return std::string();
    };
    frame_.setcursor(platform::Cursor::Wait);
    const QString before = frame_.statustext(2);
    if (byname) frame_.setstatus(2, "Sorting Symbols");
    browsers.listsymbols(symbols, byname, places);
    if (byname) frame_.setstatus(2, before.toStdString());
    frame_.setcursor(platform::Cursor::Arrow);
}

void ViewSet::symbolbrowser() {
    std::vector<std::string> names;
    for (const ProgramSymbol* s = symtab().head; s; s = s->next)
        if (!s->name().starts_with('.')) names.emplace_back(s->name());
    SymbolDialog dialog(frame_, names,
                        [](const std::string& name) -> std::optional<uint32_t> {
                            if (const ProgramSymbol* s = rensym(name)) return s->value;
                            return std::nullopt;
                        },
                        false);
    shell::answerlater(dialog);
    dialog.exec();
}

void ViewSet::dataevent(int number) {
    // the files, then "*.*" for them all; the file-scope variables of the
    // file chosen, in list order, each named with its file: a static of one
    // name may live in several files, and the event is on the one chosen.
    // An event on a file's static opens with that file chosen, so that the
    // user sees whose it is.
    std::vector<const FileRecord*> files;
    for (const FileRecord* file : listedfiles(d_.di()))
        if (!file->funcs.empty()) files.push_back(file);
    struct FileVar {
        std::string name, qualified;
        const VarRecord* var = nullptr;
        size_t file = 0;
    };
    auto variablesof = [&files](size_t which) {
        std::vector<FileVar> vars;
        for (size_t k = 0; k < files.size(); ++k) {
            if (which < files.size() && k != which) continue;
            for (const VarRecord& v : files[k]->funcs.back()->vars)
                if (v.sclass != sc::TType && v.sclass != sc::TLabel && v.sclass != sc::TGLabel && !v.name.empty())
                    vars.push_back({v.name, files[k]->name + ":" + v.name, &v, k});
        }
        return vars;
    };
    auto namesof = [](const std::vector<FileVar>& vars) {
        QStringList names;
        for (const FileVar& v : vars) names << QString::fromStdString(v.name);
        return names;
    };
    std::vector<FileVar> vars = variablesof(files.size());
    const EventRecord* old = number ? d_.findnumber(number) : nullptr;
    char access = 'A';
    int chosen = -1;
    size_t filechosen = files.size();
    if (old) {
        const std::string line = d_.eventcommand(*old);
        if (size_t t = line.find("/T:"); t != std::string::npos && t + 3 < line.size()) access = line[t + 3];
        else if (old->kind == 'R' || old->kind == 'W') access = old->kind;
        // the variable named with its file, or by its bare name the one the
        // event is on; any other text (a member, an element, a static
        // local) is offered as the event has it, so that Ok keeps it
        for (size_t i = 0; i < vars.size() && chosen < 0; ++i)
            if (vars[i].qualified == old->text || (vars[i].name == old->text && vars[i].var == old->named))
                chosen = int(i);
        if (chosen < 0) {
            vars.insert(vars.begin(), FileVar{old->text, old->text});
        } else if (const FileVar& on = vars[size_t(chosen)];
                   on.qualified == old->text || (on.var && on.var->sclass == sc::Fix)) {
            filechosen = on.file;
            const VarRecord* var = on.var;
            vars = variablesof(filechosen);
            for (size_t i = 0; i < vars.size(); ++i)
                if (vars[i].var == var) chosen = int(i);
        }
    }
    chosen = std::max(chosen, 0);
    if (vars.empty()) {
        frame_.beep();
        return;
    }
    QStringList filenames;
    for (const FileRecord* file : files) filenames << QString::fromStdString(file->name);
    filenames << QStringLiteral("*.*");
    FormDialog f(&frame_, "Data Event Editor");
    const int file = f.addchoice("File", filenames, int(filechosen));
    const int variable = f.addchoice("Variable", namesof(vars), chosen);
    const int kind = f.addradios({"&Breakpoint", "&Watchpoint"}, old && old->watch ? 1 : 0);
    const int status = f.addchoice("Status", {"Active", "Suspended"}, old && !old->enabled ? 1 : 0);
    const int count = f.addfield("Hit count", old ? QString::number(old->count) : QString());
    const int action = f.addfield("Action", old ? QString::fromStdString(old->body) : QString());
    // a file chosen narrows the variables to its own
    f.onchoice = [&](FormDialog& x, int which) {
        if (which != file) return;
        vars = variablesof(size_t(std::max(0, x.choice(file))));
        x.setitems(variable, namesof(vars), 0);
    };
    std::string command;
    f.onok = [&](FormDialog& x) {
        const int at = x.choice(variable);
        if (at < 0 || at >= int(vars.size())) return false;
        command = builddataevent(x.radio(kind) == 1, access, x.field(count), vars[size_t(at)].qualified,
                                 x.field(action));
        if (command.size() > MaxEventCommand) {
            errorbox(frame_, "Error", "Command too long");
            return false;
        }
        return true;
    };
    if (!f.ask()) return;
    puttext({"VAR EVENT DOCMD: ", command, "\n"});
    const bool suspended = f.choice(status) == 1;
    auto run = [this](const std::string& line, int) { sendcmd(frame_, line); };
    if (old) {
        replaceevent(d_, number, command, suspended, "dbreak", run);
        return;
    }
    d_.lastevent = 0;
    sendcmd(frame_, command);
    if (suspended && d_.lastevent) sendcmd(frame_, "dbreak /s " + std::to_string(d_.lastevent));
}

void ViewSet::codeevent(const QString& title, bool makescommand) {
    CodeEventDialog dialog(frame_, &d_, 0, title);
    dialog.makescommand = makescommand;
    dialog.issymbol = [](const std::string& name) { return rensym(name) != nullptr; };
    shell::answerlater(dialog);
    dialog.exec();
}

// ---- variable windows ----------------------------------------------------

void ViewSet::bindpane(VarTreePane& p) {
    p.refuse = [](const std::string& why) { puterror({why}); };
    p.info = [this](const std::string& title, const std::string& text) { errorbox(frame_, title, text); };
    p.evaluate = updatetext;
    // written by the update command on the item's path, where the window
    // shows the item
    p.writeback = [this, &p](const VarTree::Node& node, const std::string& text) {
        std::string error;
        std::string line = updatecommand(p.tree, node, text, error);
        // a string typed through a string pointer: with its NUL, within
        // the string there
        if (!line.empty()) {
            const std::string path = p.tree.path(&node);
            line = stringupdate(path, text, updatetarget(path), error);
        }
        if (line.empty()) puterror({error});
        else sendcmd(frame_, line);
    };
}

void ViewSet::togglevars(int id) {
    QPointer<VarWindow>& win = id == 335 ? locals : globals;
    if (win && shell::isopen(views::hostof(win))) {
        delete views::hostof(win);
        return;
    }
    // a window closed by its close box goes on its own
    const bool islocals = id == 335;
    const bool split = frame_.splitmask & (islocals ? SplitLocals : SplitGlobals);
    win = new VarWindow(islocals ? TreeKind::Locals : TreeKind::Globals, split, exprsource(), &formats);
    for (int core = 0; core < 2; ++core)
        if (VarTreePane* p = win->pane(core)) bindpane(*p);
    host(islocals ? "Locals" : "Globals", win, 0, islocals ? "LOCSmap" : "GLOBSmap");
    for (int core = 0; core < 2; ++core) {
        if (islocals) win->refreshlocals(core, currentlocals(core), frameaddr(core));
        else win->fillglobals(core, d_.di(), frameaddr(core));
    }
}

void ViewSet::openvarbrowser(int kind, bool values, bool locations) {
    // the `vars` browser counts as the application browser
    for (int k : {kind, kind == 632 ? 1 : kind})
        if (auto it = varbrowsers.find(k); it != varbrowsers.end() && it->second) {
            frame_.mdi()->setActiveSubWindow(views::hostof(it->second));
            return;
        }
    auto* pane = new VarTreePane(TreeKind::Browser, exprsource(), &formats);
    pane->tree.showvalues = values;
    pane->tree.showlocations = locations;
    bindpane(*pane);
    varbrowsers[kind] = pane;
    const char* title = kind == 630   ? "Current Function Variables Browser"
                        : kind == 631 ? "Current File Variables Browser"
                                      : "Application Variables Browser";
    host(title, pane);
    // the Status menu: a frozen browser keeps its contents until set back,
    // and says so at the strip's end
    pane->setstatus(QStringLiteral("Auto Refresh"));
    QMenu* menu = pane->strip()->addMenu(QStringLiteral("Status"));
    for (auto [id, text] : {std::pair{147, "Auto Refresh"}, {148, "Frozen"}}) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        QObject::connect(a, &QAction::triggered, pane, [this, pane, kind, id = id, text = text] {
            pane->frozen = id == 148;
            pane->setstatus(QString::fromLatin1(text));
            if (!pane->frozen && kind != 1) fillvarbrowser(*pane, kind);
        });
    }
    fillvarbrowser(*pane, kind);
}

void ViewSet::refreshbrowser(VarTreePane& pane, int kind) {
    const LocalsFrame frame = currentlocals(0);
    const bool refill = kind == 630 ? browserframes_[kind].change(frame)
                        : kind == 631 ? (frame.func ? frame.func->file : nullptr) != browserfiles_[kind]
                                      : false;
    if (refill) fillvarbrowser(pane, kind);
    else pane.model()->refresh();
}

void ViewSet::fillvarbrowser(VarTreePane& pane, int kind) {
    const LocalsFrame frame = currentlocals(0);
    const VarAddrFn addr = frameaddr(0);
    browserframes_[kind] = {};
    browserframes_[kind].change(frame);
    browserfiles_[kind] = frame.func ? frame.func->file : nullptr;
    pane.model()->reset([&] {
        if (kind == 630 || kind == 1) {
            browserframes_[kind].fill(pane.tree, addr);
        } else if (kind == 631) {
            pane.tree.frameset = frame.frameset;
            const FileRecord* f = frame.func ? frame.func->file : nullptr;
            if (!f || f->funcs.empty()) return;
            VarTree::Node* head = nullptr;
            for (const VarRecord& v : f->funcs.back()->vars) {
                if (v.sclass == sc::TType || v.sclass == sc::TLabel || v.sclass == sc::TGLabel) continue;
                if (!head) head = pane.tree.addheading(f->name);
                pane.tree.add(v, addr(v), head);
            }
        } else {
            vek::fillglobals(pane.tree, d_.di(), 0, addr, true);
        }
    });
    pane.view()->expandToDepth(0);
}

void ViewSet::togglemonitors() {
    if (monitors && shell::isopen(views::hostof(monitors))) {
        delete views::hostof(monitors);
        return;
    }
    monitors = new MonitorsView(montree);
    monitors->rmmonit = [this](int number) {
        d_.rmmonit(number);
        // the window shows it already: a monitor made again is new to it
        monsignature_ = monitorsignature(d_.monitors);
    };
    monitors->changed = [this](const MonItem& m) {
        for (MonitorRecord& r : d_.monitors)
            if (r.number == m.number) {
                r.format = m.format;
                r.text = m.expr;
            }
        monsignature_ = monitorsignature(d_.monitors);   // the window shows it already
    };
    monitors->outside = [this](int id, const MonItem& m) {
        if (id == 350) {
            updatevar(m.expr, monitors->clickpoint, m.format);
            return;
        }
        // a register variable has no address: the box names its register
        const char* p = m.expr.c_str();
        int error = 0;
        ExprPtr v(xexpr(p, error, 1));
        if (v && !error && valueinreg(*v)) {
            errorbox(frame_, "Address of", "&" + m.expr + " = " + regvarname(sc::Reg, v->address, v->address, v->type));
            return;
        }
        std::string text = capture("eval &" + m.expr);
        if (!text.empty()) errorbox(frame_, "Address of", text);
    };
    if (shell::Pane* pane = host("Monitors", monitors, 0, "MONITmap")->pane(0)) {
        pane->fontkind = int(shell::FontKind::Monitor);
        pane->setkindfont(frame_.kindfont(shell::FontKind::Monitor));
        pane->settextcolour(frame_.textcolour(shell::FontKind::Monitor));
    }
    monsignature_.clear();
    syncmonitors();
}

void ViewSet::syncmonitors() {
    const std::string signature = monitorsignature(d_.monitors);
    if (signature != monsignature_) {
        monsignature_ = signature;
        // (a monitor as it was keeps its item: the formats chosen on its
        // members stay)
        std::vector<MonitorTree::Entry> entries;
        for (const MonitorRecord& m : d_.monitors) entries.push_back({m.number, m.text, m.format, m.size, m.address});
        montree.sync(entries);
    } else {
        montree.refreshall();
    }
    if (monitors) monitors->rebuild();
}

void ViewSet::toggleproject(bool fill) {
    if (!project) {
        project = new ProjectPane(&frame_);
        project->docmd = [this](const std::string& line) { sendcmd(frame_, line); };
        project->box = [this](const std::string& title, const std::string& text) { errorbox(frame_, title, text); };
        project->update = [this](const std::string& name) { updatevar(name, QCursor::pos()); };
        project->capture = [this](const std::string& line) { return capture(line); };
        project->showdef = [this](const FunctionRecord& f) { sources.opensrcfunc(f, {}, 0); };
        frame_.addDockWidget(Qt::LeftDockWidgetArea, project);
        // closed by its own close box as by the menu: the check mark and
        // the tool-bar button follow
        QObject::connect(project, &QDockWidget::visibilityChanged, &frame_, [this] { frame_.syncchecks(); });
        bindprojectexports(*project);
        project->maketrees(&d_.di());
        project->show();
    } else if (fill) {
        project->maketrees(&d_.di());
        project->show();
    } else {
        project->setVisible(!project->isVisible());
    }
    frame_.tbcheck(301, project->isVisible());
}

std::string ViewSet::capture(const std::string& line) {
    // A capture of the windows' own starts on an empty buffer, as after
    // every window message: while the target stands nothing else empties
    // it, and a full buffer drops all that is printed into it.
    if (!outstate().ext.on) WinSetFakeIo();
    const char* text = WinitFakeIo();
    sendcmd(frame_, line);
    std::string out = text;
    WinStopFakeIo();
    return out;
}

void ViewSet::updatevar(const std::string& name, QPoint at, char shown) {
    // the field shows the value as eval prints it (in a format: "eval /x";
    // a string a window shows as one, as the string), the text after its
    // first '='; what Ok writes is the rule of UpdateDialogLogic
    UpdateDialogLogic logic;
    logic.run = [this](const std::string& line) { return capture(line); };
    logic.write = [this](const std::string& line) { sendcmd(frame_, line); };
    logic.describe = updatetarget;
    logic.open(name, shown);
    FormDialog f(&frame_, QString::fromStdString("Update  " + name));
    const int field = f.addfield(QString::fromStdString(name), QString::fromStdString(logic.field));
    f.addbutton("&Format", [this, field, &logic](FormDialog& x) {
        QMenu menu(&x);
        for (const resources::MenuRow& row : resources::fmtpopup()) {
            QAction* a = menu.addAction(QString::fromLatin1(row.text));
            a->setData(row.id);
            a->setEnabled(offersformat(logic.formats, resources::fmtletter(row.id)));
        }
        int id = 0;
        if (popupanswer) id = popupanswer(menu);
        else if (QAction* a = menu.exec(x.mapToGlobal(QPoint(60, 80)))) id = a->data().toInt();
        // the field again, whatever was chosen: the user types on there
        x.focusfield(field);
        const char letter = resources::fmtletter(id);
        if (!offersformat(logic.formats, letter)) return;
        logic.format(letter);
        x.setfield(field, QString::fromStdString(logic.field));
        x.focusfield(field);
    });
    shell::placeatclick(&f, at);
    logic.refuse = [this](const std::string& why) {
        platform::BoxRequest box;
        box.caption = "Error";
        box.text = why;
        box.icon = platform::BoxIcon::Error;
        frame_.messagebox(box);
    };
    f.onok = [this, field, &logic](FormDialog& x) {
        logic.field = x.field(field);
        if (logic.field.empty()) frame_.beep();
        return logic.ok();
    };
    f.ask();
}

void ViewSet::openaggregate(AggregateWindow& w) {
    auto* view = new AggregateView(w, exprsource());
    bindpane(*view->pane());
    aggviews[&w] = view;
    HostWindow* h = host(QString::fromStdString(w.title), view);
    // a window the user closes leaves the list
    QObject::connect(h, &QObject::destroyed, &frame_, [this, win = &w] {
        if (!aggviews.count(win)) return;
        aggviews.erase(win);
        std::erase_if(aggregates.wins, [win](const std::unique_ptr<AggregateWindow>& p) { return p.get() == win; });
        d_.aggregatewins = int(aggregates.wins.size());
    });
    d_.aggregatewins = int(aggregates.wins.size());
}

}  // namespace vek::views
