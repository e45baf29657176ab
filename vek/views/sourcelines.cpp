// The line popup of the source windows and the popups that extensions add
// items to: every action ends in a command line for the interpreter, a
// message box or an event editor.
#include <QAction>
#include <QMenu>

#include "vek/command/control/control.h"
#include "vek/command/data/data.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/support/symbols.h"
#include "vek/views/model/eventview.h"
#include "vek/views/qt/eventdialogs.h"
#include "vek/views/windows.h"

namespace vek::views {

// The ids are separate tests, so at most one branch runs. 803 opens the event editor modally. 808
// acts only on 't' events with a file, opening a source window at the event's first line and
// repainting every source pane.
void ViewSet::eventcommand(const EventRecord& ev, int id) {
    if (id == 801) sendcmd(frame_, onoffcommand(ev));
    if (id == 802) sendcmd(frame_, deletecommand(ev));
    if (id == 803) {
        CodeEventDialog dialog(frame_, &d_, ev.number);
        // The editor checks names through rensym: a name counts as a symbol when rensym returns
        // non-null.
        dialog.issymbol = [](const std::string& name) { return rensym(name) != nullptr; };
        shell::answerlater(dialog);
        dialog.exec();
    }
    if (id == 808 && ev.kind == 't' && ev.file) {
        sources.opensrcwin(ev.file->name, int(ev.first));
        for (SourcePane* p : sources.panes()) p->update();
    }
}

void ViewSet::linepopup(SourcePane& pane, int line, int id, QPoint at, Qt::KeyboardModifiers mods) {
    const std::string file = pane.file();
    // An event number of 0 means the line has no event, and ev stays null.
    const int number = lineinfo(file, line).event;
    const EventRecord* ev = number ? d_.findnumber(number) : nullptr;
    // id 0 asks for the popup, while any other id runs its command directly.
    if (id == 0) {
        // Shift, Ctrl or both on a line with an event: straight to its command
        const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
        if (ev && (shift || ctrl)) {
            // Shift and Ctrl together edit the event, Shift alone switches it on or off, and Ctrl
            // alone deletes it.
            eventcommand(*ev, shift && ctrl ? 803 : shift ? 801 : 802);
            return;
        }
        QMenu menu(&frame_);
        menu.setObjectName("CLINEPOPUP");
        for (auto [item, text] : {std::pair{804, "&Set Breakpoint"}, {801, "&On/Off"}, {802, "&Delete"},
                                  {803, "&Edit"}, {820, "Address &of"}}) {
            QAction* a = menu.addAction(text);
            a->setData(item);
            // Address of is always enabled. Set Breakpoint is enabled only on a line without an
            // event, and the three event items only on a line with one.
            a->setEnabled(item == 820 || (item == 804) == (ev == nullptr));
        }
        // When popupanswer is set, it picks the id without showing the menu; a menu closed with
        // nothing chosen leaves id 0, which does nothing.
        if (popupanswer) {
            id = popupanswer(menu);
        } else if (QAction* a = menu.exec(at)) {
            id = a->data().toInt();
        }
    }
    switch (id) {
    case 804: {
        char text[1100];
        // snprintf cuts a longer file name to fit the buffer.
        std::snprintf(text, sizeof text, "break %s:%i", file.c_str(), line);
        sendcmd(frame_, text);
        break;
    }
    case 801:
    case 802:
    case 803:
        // A caller may pass these ids for a line with no event, so ev is checked again.
        if (ev) eventcommand(*ev, id);
        break;
    case 820:
        // A file the debug information does not know shows nothing, but the pane is still
        // repainted.
        if (const FileRecord* f = findfile(d_.di(), file)) showlineaddr(d_, *f, uint32_t(line));
        pane.update();
        break;
    default: break;
    }
}

int ViewSet::choosepopup(QMenu& menu, const std::vector<PopupItem>& items, QPoint at) {
    // built-in items carry their ids; those this opening does not offer hide
    for (QAction* a : menu.actions()) {
        // Only ids 901 to 943 are managed here. Each one is shown just when items offers it, takes
        // that item's text, and is enabled when both the item and the frame's menu state allow it.
        const int id = a->data().toInt();
        if (id < 901 || id > 943) continue;
        auto it = std::find_if(items.begin(), items.end(), [id](const PopupItem& i) { return i.id == id; });
        a->setVisible(it != items.end());
        if (it == items.end()) continue;
        a->setText(QString::fromStdString(it->text));
        a->setEnabled(it->enabled && frame_.menustate.popupenabled(id));
    }
    QAction* chosen = nullptr;
    if (popupanswer) {
        const int answer = popupanswer(menu);
        // The answer must match a visible action; if several match, the last one wins.
        for (QAction* a : menu.actions())
            if (answer && a->data().toInt() == answer && a->isVisible()) chosen = a;
        // an extension's item runs as if clicked
        if (chosen && (answer < 901 || answer > 943)) chosen->trigger();
    } else {
        chosen = menu.exec(at);
    }
    // Only a built-in id comes back; an extension's item, or no choice at all, returns 0.
    const int id = chosen ? chosen->data().toInt() : 0;
    return id >= 901 && id <= 943 ? id : 0;
}

}  // namespace vek::views
