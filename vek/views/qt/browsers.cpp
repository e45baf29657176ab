// Browser windows and the events browser (see browsers.h).
#include "vek/views/qt/browsers.h"
#include "platform/files.h"

#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

#include "vek/command/control/control.h"
#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"
#include "vek/views/model/eventview.h"
#include "vek/views/qt/eventdialogs.h"
#include "vek/views/qt/listprint.h"
#include "vek/core/support/symbols.h"
#include "vek/views/model/savefile.h"

namespace vek::views {

// Places the pane in slot 0 of a new host window and adds it to the frame; the callers here ignore
// the returned host.
static shell::HostWindow* hostfor(shell::MainWindow& frame, const QString& title, TextPane* pane) {
    auto* host = new shell::HostWindow(frame, title, 0);
    host->setpane(0, pane);
    frame.addchild(host);
    return host;
}

ListWindowPane* Browsers::makelist(const QString& title, ListKind kind, std::string text) {
    auto* pane = new ListWindowPane(frame_, kind);
    // Symbol lists get no save or print commands. The others pass them to panecommand with the
    // last debug info opened.
    if (kind != ListKind::Symbols)
        addsaveprint(pane, [this, pane](int id) { panecommand(pane, id, di_); });
    hostfor(frame_, title, pane);
    // The text is loaded and the pane refreshed before the tag handler is set.
    pane->buffer().assign(std::move(text));
    pane->textchanged(0);
    pane->ontag = [this, pane](const ListHit& hit, Qt::KeyboardModifiers mods, int line) {
        dispatchtag(pane, hit, mods, line);
    };
    return pane;
}

ListWindowPane* Browsers::openfilebrowser(const DebugInfo& di) {
    // Remembered so that a later Shift click on an F tag can open a function browser for that
    // file.
    di_ = &di;
    return makelist("File Browser", ListKind::Files, filebrowsertext(di));
}

ListWindowPane* Browsers::openfuncbrowser(const DebugInfo& di, const std::string& file, bool types) {
    di_ = &di;
    QString title = "Function Browser";
    if (!file.empty()) title += QString::fromStdString(" for " + file);
    auto* pane = makelist(title, ListKind::Functions, funcbrowsertext(di, file, types));
    pane->file = file;
    return pane;
}

ListWindowPane* Browsers::listsymbols(const std::vector<const ProgramSymbol*>& symbols, bool byname,
                                      const SymbolPlaces& places) {
    return makelist("Symbols", ListKind::Symbols, symbolstext(symbols, byname, places));
}

void Browsers::dispatchtag(ListWindowPane* pane, const ListHit& hit, Qt::KeyboardModifiers mods, int line) {
    // Each tag letter is handled differently. F opens a function browser with Shift and a source
    // window otherwise. L opens the named file, and E opens the file named above it. S switches a
    // function. Unknown letters are reported as an error.
    switch (hit.letter) {
    case 0: return;   // plain words: the popups of symbols and keywords
    case 'F':
        if ((mods & Qt::ShiftModifier) && di_) {
            openfuncbrowser(*di_, hit.tag, true);
            return;
        }
        [[fallthrough]];
    case 'L': sources_.opensrcwin(hit.tag, 0); return;
    case 'E': {
        // the file named by the last L tag above the line
        std::string file;
        for (int l = line; l >= 1 && file.empty(); --l) {
            std::string_view t = pane->buffer().line(l);
            size_t at = t.find("\x15" "L");
            // The file name runs from after "\x15L" to the next '\x1A'. For "\x15Lmain.c\x1A", at
            // is 0 and the substring from 2 of length 6 is "main.c".
            if (at != std::string_view::npos) file = std::string(t.substr(at + 2, t.find('\x1A', at) - at - 2));
        }
        if (!file.empty()) sources_.opensrcwin(file, 0);
        return;
    }
    case 'S': {
        std::string_view text = pane->buffer().line(line);
        // A line that yields no switch command does nothing.
        std::string cmd = switchcommand(text);
        if (cmd.empty()) return;
        sendcmd(frame_, cmd);
        std::string name = functag(pane->buffer().line(line));
        // funcactive reports the function's state after the command ran. Without it, the state is
        // guessed from whether the command begins with "activ".
        bool active = funcactive ? funcactive(name) : cmd.rfind("activ", 0) == 0;
        pane->buffer().overwrite(line, switchtext(active));
        pane->update();
        return;
    }
    case 'V': return;   // the variable popup
    default: puterror({"!!! SELECT ", std::string(1, hit.letter) + hit.tag});
    }
}

bool Browsers::savelist(const std::string& path, const std::string& text) {
    std::string why;
    // On failure savewindowfile fills why, which is shown as the error.
    if (savewindowfile(path, text, why)) return true;
    puterror({why});
    return false;
}

EventsPane* Browsers::browseevents(Debugger& d) {
    // With no events, an information box is shown and no window is opened.
    if (d.events.empty()) {
        platform::BoxRequest box;
        box.caption = "Info";
        box.text = "NO DEFINED EVENTS";
        box.icon = platform::BoxIcon::Information;
        frame_.messagebox(box);
        return nullptr;
    }
    auto* pane = new EventsPane(frame_, d);
    addsaveprint(pane, [pane](int id) { panecommand(pane, id, nullptr); });
    hostfor(frame_, "BREAKPOINTS", pane);
    pane->rebuild();
    return pane;
}

// ---- events browser ---------------------------------------------------

EventsPane::EventsPane(shell::MainWindow& frame, Debugger& d) : TextPane(frame, shell::FontKind::Browser), d_(d) {}

void EventsPane::rebuild() {
    text_.assign(eventbrowsertext(d_));
    bool still = false;
    // The chosen event is kept only while it is still among the user events, so a deleted one is
    // not used after the list is rebuilt.
    for (auto* e : userevents(d_)) still |= e == chosen_;
    if (!still) chosen_ = nullptr;
    textchanged(0);
}

void EventsPane::command(int id) {
    // Every command needs a chosen event; without one, nothing happens.
    if (!chosen_) return;
    if (id == 801) sendcmd(frame_, onoffcommand(*chosen_));
    if (id == 802) {
        // The command text is made first and chosen_ cleared before it runs, so nothing here
        // refers to the event the command deletes.
        std::string c = deletecommand(*chosen_);
        chosen_ = nullptr;
        sendcmd(frame_, c);
    }
    if (id == 803) {
        // the code event editor; data events have their own
        if (chosen_->cls == 'D') {
            if (editdata) editdata(chosen_->number);
            else frame_.beep();
            return;
        }
        CodeEventDialog dialog(frame_, &d_, chosen_->number);
        // The dialog checks names against the program's symbols.
        dialog.issymbol = [](const std::string& name) { return rensym(name) != nullptr; };
        shell::answerlater(dialog);
        dialog.exec();
    }
    // Show applies only to kind 't' events and needs the show callback.
    if (id == 808 && chosen_->kind == 't' && show) show(*chosen_);
}

void EventsPane::paintline(QPainter& p, int line, int y) {
    const auto list = userevents(d_);
    // Buffer lines count from 1, so line n is event n - 1; every other line is painted normally.
    if (!chosen_ || line < 1 || line > int(list.size()) || list[size_t(line) - 1] != chosen_)
        return TextPane::paintline(p, line, y);
    const QColor white(Qt::white);
    // The bar's colour follows whether the event is enabled.
    const QColor bg = qcolour(frame_.config.colours[chosen_->enabled ? shell::Config::BkptOn : shell::Config::BkptOff]);
    p.fillRect(QRect(0, y, width(), lineheight()), bg);
    // (whole white pixels: white smoothed into the event's colour reads as
    // a dark red on it)
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont plain = p.font();
    plain.setStyleStrategy(QFont::NoAntialias);
    p.setFont(plain);
    drawruns(p, layoutline(text_.line(line), scroll_.firstcol), 0, y, &white, &bg);
    p.restore();
}

void EventsPane::clickat(QPoint at, Qt::KeyboardModifiers mods) {
    auto list = userevents(d_);
    // Rows are 0-based event indexes here, one per line height below the first visible line.
    int index = scroll_.firstline + at.y() / lineheight();
    // A click below the last event, or above the first, clears the choice.
    if (index < 0 || index >= int(list.size())) {
        chosen_ = nullptr;
        update();
        return;
    }
    chosen_ = list[size_t(index)];
    // (shown at once, before the popup opens over it)
    repaint();
    bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    // Shift switches the event, Ctrl deletes it and both open the editor, without the popup.
    if (shift && !ctrl) return command(801);
    if (ctrl && !shift) return command(802);
    if (shift && ctrl) return command(803);
    QMenu menu(this);
    for (auto [id, text] : {std::pair{801, "&On/Off"}, {802, "&Delete"}, {803, "&Edit"}, {808, "&Show"}}) {
        QAction* a = menu.addAction(text);
        a->setData(id);
        // Show is offered only for kind 't' events, as command requires.
        if (id == 808) a->setEnabled(chosen_->kind == 't');
    }
    // exec returns null when the menu is dismissed, so nothing runs.
    if (QAction* a = menu.exec(mapToGlobal(at))) command(a->data().toInt());
}

void EventsPane::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double click or a right press chooses an event.
    if (event->button() == Qt::LeftButton) clickat(event->position().toPoint(), event->modifiers());
}

void EventsPane::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == Qt::RightButton) clickat(event->position().toPoint(), event->modifiers());
}

}  // namespace vek::views
