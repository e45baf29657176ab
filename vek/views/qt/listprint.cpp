// Save and Print of the list, source and events-browser windows (see
// listprint.h).
#include "vek/views/qt/listprint.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "vek/core/support/output.h"
#include "vek/resources/menus.h"
#include "vek/shell/printing.h"
#include "vek/views/model/eventview.h"
#include "vek/views/qt/browsers.h"
#include "vek/views/model/savefile.h"

namespace vek::views {

namespace {

// The lines of a source text without their markup.
std::string plainlines(const TextBuffer& text) {
    std::string out;
    // An empty text gives an empty string rather than one blank line per line; otherwise each line
    // from 1 to lines() is stripped by plaintext and ended with a newline.
    if (text.text().empty()) return out;
    for (int n = 1; n <= text.lines(); ++n) out += plaintext(text.line(n)) + "\n";
    return out;
}

// A pane showing a source file (with or without its text yet).
const SourcePane* sourcepane(const QWidget* pane) {
    // Only a SourcePane whose kind has the Browser bit counts. Any other widget, or a null pane,
    // since dynamic_cast of null is null, gives null.
    auto* p = dynamic_cast<const SourcePane*>(pane);
    return p && (p->kind() & kind::Browser) ? p : nullptr;
}

}  // namespace

// Picks the print title and text by pane type, tried in order: a source pane that has its text, an
// events pane, then a files or functions list, but the lists only when di is given. An empty title
// means there is nothing to print, which panecommand reads as not handled.
PaneText printedtext(const QWidget* pane, const DebugInfo* di) {
    if (const SourcePane* p = sourcepane(pane); p && p->hastext())
        return {"Source File", plainlines(const_cast<SourcePane*>(p)->buffer())};
    if (auto* e = dynamic_cast<const EventsPane*>(pane))
        return {"BREAKPOINTS", eventlistfile(const_cast<EventsPane*>(e)->buffer().text())};
    if (auto* l = dynamic_cast<const ListWindowPane*>(pane); l && di) {
        // Printing the functions list goes through funclistprint, while saving it below goes
        // through funclistfile; the files list uses filelistfile for both.
        if (l->kind == ListKind::Files) return {"Files List", filelistfile(*di)};
        if (l->kind == ListKind::Functions) return {"Functions List", funclistprint(*di)};
    }
    return {};
}

// Same dispatch as printedtext without source panes: gives the dialog title, filter, default
// extension and text. An empty title means the pane has nothing to save.
PaneSave savedtext(const QWidget* pane, const DebugInfo* di) {
    if (auto* e = dynamic_cast<const EventsPane*>(pane))
        return {"Save Cross Reference Data", "Breakpoint Files(*.bkp);;All Files(*.*)", ".bkp",
                eventlistfile(const_cast<EventsPane*>(e)->buffer().text())};
    if (auto* l = dynamic_cast<const ListWindowPane*>(pane); l && di) {
        if (l->kind == ListKind::Files) return {"File List", "Files(*.fls);;All Files(*.*)", ".fls", filelistfile(*di)};
        if (l->kind == ListKind::Functions)
            return {"File List", "Functions(*.fns);;All Files(*.*)", ".fns", funclistfile(*di)};
    }
    return {};
}

// Handles Print (121) and Save (118) for one pane. Returns false when the id is neither or the
// pane has nothing for that command, so the caller can try elsewhere. Returns true once the
// command is taken, even if the user cancels the file dialog or the save fails.
bool panecommand(QWidget* pane, int id, const DebugInfo* di) {
    if (id == 121) {
        const PaneText job = printedtext(pane, di);
        if (job.title.empty()) return false;
        shell::printlines(job.title.c_str(), job.text);
        return true;
    }
    if (id != 118) return false;
    const PaneSave save = savedtext(pane, di);
    if (save.title.isEmpty()) return false;
    QString path = shell::askfile(pane, shell::FileAsk::Save, save.title, {}, save.filter);
    // A cancelled file dialog still counts as handled.
    if (path.isEmpty()) return true;
    // a name without an extension gets the list's own (a dot in a folder does not count)
    if (!path.mid(path.lastIndexOf('/') + 1).contains('.')) path += save.extension;
    std::string why;
    // A failed save shows the reason that savewindowfile wrote into why.
    if (!savewindowfile(path.toStdString(), save.text, why)) puterror({why});
    return true;
}

void addsaveprint(TextPane* pane, std::function<void(int id)> handler) {
    // The strip is parented to the pane and stored in pane->strip; each action keeps its id in
    // data() and calls handler with that id.
    auto* strip = new QMenuBar(pane);
    strip->setNativeMenuBar(false);
    // items that do not fit go behind the strip's extension button
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    for (auto [id, text] : {std::pair{118, "Save"}, {121, "Print"}}) {
        QAction* a = strip->addAction(text);
        a->setData(id);
        // The init-capture copies the structured binding's id into the lambda.
        QObject::connect(a, &QAction::triggered, strip, [handler, id = id] { handler(id); });
    }
    // the host writes the core tag into the corner
    auto* corner = new QWidget(strip);
    (new QLabel(corner))->setObjectName("tag");
    strip->setCornerWidget(corner, Qt::TopRightCorner);
    pane->strip = strip;
}

void followprintitem(shell::MainWindow& frame) {
    // Keeps a source-only Print item in the File menu while the active subwindow hosts a source
    // pane. The item and a separator are inserted before the action fetched as 117, both marked
    // with the sourceprint property, and both are removed once a window without one becomes
    // active.
    QObject::connect(frame.mdi(), &QMdiArea::subWindowActivated, &frame, [&frame](QMdiSubWindow* sub) {
        QMenu* file = frame.menuat(resources::FileMenu);
        QAction* exit = frame.action(117);
        // Does nothing unless the File menu exists and still holds the 117 action used as the
        // insertion point.
        if (!file || !exit || !file->actions().contains(exit)) return;
        QAction* print = nullptr;
        for (QAction* a : file->actions())
            if (a->data().toInt() == 121 && a->property("sourceprint").toBool()) print = a;
        bool source = false;
        // A null sub, when no window is active, fails the cast, so source stays false and any
        // added item is removed. Either of the host's two panes being a source pane is enough.
        if (auto* host = dynamic_cast<shell::HostWindow*>(sub))
            for (int c = 0; c < 2; ++c) source |= sourcepane(host->pane(c)) != nullptr;
        if (source && !print) {
            print = new QAction("&Print", file);
            print->setData(121);
            print->setProperty("sourceprint", true);
            // the frame leaves 121 to the windows: the item prints the
            // source window current then
            QObject::connect(print, &QAction::triggered, &frame, [&frame] {
                // Looks up the window current when the item is triggered, not the one from
                // activation. The first pane that prints ends the search. With a null di, list
                // panes print nothing; source and events panes still can.
                if (auto* host = dynamic_cast<shell::HostWindow*>(frame.mdi()->currentSubWindow()))
                    for (int c = 0; c < 2; ++c)
                        if (host->pane(c) && panecommand(host->pane(c), 121, nullptr)) return;
            });
            QAction* separator = new QAction(file);
            separator->setSeparator(true);
            separator->setProperty("sourceprint", true);
            file->insertAction(exit, print);
            file->insertAction(exit, separator);
        } else if (!source && print) {
            // Removes both the Print item and its separator, which share the sourceprint mark.
            for (QAction* a : file->actions())
                if (a->property("sourceprint").toBool()) {
                    file->removeAction(a);
                    a->deleteLater();
                }
        }
    });
}

}  // namespace vek::views
