// Variable windows (see varwindows.h).
#include "vek/views/varwindows.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "vek/shell/shell.h"
#include "vek/core/support/output.h"
#include "vek/views/varmodel/varupdate.h"
#include "vek/views/model/savefile.h"

namespace vek {

// The upper pane always exists; the lower pane is made only when split, so lower_ stays null
// otherwise and pane(1) returns null, which every caller here checks before use.
VarWindow::VarWindow(TreeKind kind, bool split, VarSource src, FormatStore* formats, QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    setWindowTitle(kind == TreeKind::Locals ? QStringLiteral("Locals") : QStringLiteral("Globals"));
    auto* split2 = new QSplitter(Qt::Vertical, this);
    upper_ = new VarTreePane(kind, src, formats, split2);
    split2->addWidget(upper_);
    if (split) {
        lower_ = new VarTreePane(kind, src, formats, split2);
        split2->addWidget(lower_);
    }
    // (they always follow the target)
    for (VarTreePane* p : {upper_, lower_})
        if (p) p->setstatus(QStringLiteral("Auto Refresh"));
    lay->addWidget(split2);
}

// Rebuilds the pane's tree only when the LocalsFill for that core reports a changed frame listing;
// otherwise it keeps the tree and only refreshes its texts, so open and closed nodes survive a
// step within the same listing.
void VarWindow::refreshlocals(int core, const LocalsFrame& frame, const VarAddrFn& addr) {
    VarTreePane* p = pane(core);
    if (!p) return;
    // Every core other than 1 uses slot 0, matching pane(), which maps every core but 1 to upper_.
    LocalsFill& shown = shown_[core == 1 ? 1 : 0];
    if (!shown.change(frame)) {
        p->model()->refresh();
        return;
    }
    // The fill runs inside the model's reset call, and the whole tree is then expanded.
    p->model()->reset([&] { shown.fill(p->tree, addr); });
    p->view()->expandAll();
}

// Unlike refreshlocals, this always refills, with no check for a change; the caller decides when
// the globals listing must be rebuilt.
void VarWindow::fillglobals(int core, const DebugInfo& di, const VarAddrFn& addr) {
    VarTreePane* p = pane(core);
    if (!p) return;
    p->model()->reset([&] { vek::fillglobals(p->tree, di, core, addr); });
    // Only the top-level rows are opened; deeper nodes stay closed, whereas the locals tree is
    // fully expanded.
    for (int i = 0; i < p->model()->rowCount(); ++i) p->view()->expand(p->model()->index(i, 0));
}

// Re-reads values into the existing trees of both panes without rebuilding them; a null lower pane
// is skipped.
void VarWindow::refreshtexts() {
    for (VarTreePane* p : {upper_, lower_})
        if (p) p->model()->refresh();
}

AggregateView::AggregateView(AggregateWindow& win, VarSource src, QWidget* parent)
    : QWidget(parent), win_(win) {
    setWindowTitle(QString::fromStdString(win.title));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // the window's tree is the snapshot's own
    pane_ = new VarTreePane(TreeKind::Aggregate, std::move(src), nullptr, this);
    QMenu* st = pane_->strip()->addMenu(QStringLiteral("Status"));
    // Both Status actions change the window's mode and then call sync, so the pane's frozen flag
    // and status text follow at once.
    st->addAction(QStringLiteral("Auto Remove"), this, [this] { win_.setauto(true); sync(); });
    st->addAction(QStringLiteral("Manual Remove (Frozen)"), this, [this] { win_.setauto(false); sync(); });
    lay->addWidget(pane_);
    // The roots are moved out of the window's own tree into the pane's, so the window's tree is
    // left moved-from and the pane becomes the only holder of the nodes.
    pane_->model()->reset([&] { pane_->tree.roots = std::move(win.tree->roots); });
    // Only the first root row is opened.
    pane_->view()->expand(pane_->model()->index(0, 0));
    sync();
}

QString AggregateView::status() const { return QString::fromStdString(win_.status()); }

// The pane's frozen flag and status text are copied from the AggregateWindow; this is the only
// place here that sets the pane's frozen flag, so it must be called after each change of the
// window's mode.
void AggregateView::sync() {
    pane_->frozen = win_.frozen;
    pane_->setstatus(status());
}

MonitorsView::MonitorsView(MonitorTree& tree, QWidget* parent) : QWidget(parent), tree_(tree) {
    setWindowTitle(QStringLiteral("Monitors"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    strip_ = new QMenuBar(this);
    strip_->setNativeMenuBar(false);
    // items that do not fit go behind the strip's extension button
    strip_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QAction* save = strip_->addAction(QStringLiteral("Save"));
    save->setData(118);
    connect(save, &QAction::triggered, this, [this] {
        QString path = shell::askfile(this, shell::FileAsk::Save, QStringLiteral("Save Monitors"), {},
                                      QStringLiteral("Usage Files(*.mon);;All Files(*.*)"));
        if (path.isEmpty()) return;
        // A name with no dot gets the extension: "mymons" becomes "mymons.mon", while "mymons.txt"
        // is kept as typed.
        if (!path.contains('.')) path += QStringLiteral(".mon");
        this->save(path);
    });
    lay->addWidget(strip_);
    view_ = new QTreeWidget(this);
    view_->setHeaderHidden(true);
    view_->setRootIsDecorated(true);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The screen point is stored before the item is checked, so the outside handler can place
        // its dialogs where the user clicked.
        clickpoint = view_->viewport()->mapToGlobal(p);
        QTreeWidgetItem* it = view_->itemAt(p);
        MonItem* m = itemof(it);
        if (!m) return;
        // Shift with the right click runs 342, the Delete entry of popupfor, without showing the
        // menu.
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
            command(342, it);
            return;
        }
        if (QMenu* menu = popupfor(it))
            if (QAction* a = menu->exec(clickpoint)) command(a->data().toInt(), it);
    });
    // Children are built lazily: the first expansion asks the tree to expand the MonItem, drops
    // the placeholder that additem put at child 0, and adds the real children.
    connect(view_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        MonItem* m = itemof(it);
        if (m && !m->expanded) {
            tree_.expand(m);
            delete it->takeChild(0);
            for (auto& c : m->children) additem(it, c.get());
        }
    });
    // Collapsing discards the child items and restores a single placeholder, so the arrow stays
    // and the next expansion builds the children again.
    connect(view_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
        MonItem* m = itemof(it);
        if (m && m->expanded) {
            tree_.collapse(m);
            qDeleteAll(it->takeChildren());
            it->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("Dummy"))));
        }
    });
    lay->addWidget(view_);
    rebuild();
}

MonItem* MonitorsView::itemof(QTreeWidgetItem* item) const {
    // Placeholder items carry no UserRole data, so they map to null and every handler ignores
    // them.
    return item ? static_cast<MonItem*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Each widget item holds a raw pointer into tree_, so items must be rebuilt whenever the tree's
// items change; expanded items get their children recursively, and collapsed ones get a
// placeholder only when the tree says they have something to show.
void MonitorsView::additem(QTreeWidgetItem* parent, MonItem* m) {
    auto* it = new QTreeWidgetItem(QStringList(QString::fromStdString(m->text)));
    it->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(m)));
    if (parent) parent->addChild(it);
    else view_->addTopLevelItem(it);
    if (m->expanded) {
        for (auto& c : m->children) additem(it, c.get());
        it->setExpanded(true);
    } else if (tree_.placeholder(m))
        it->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("Dummy"))));
}

void MonitorsView::rebuild() {
    // Signals are blocked so that clear and setExpanded in additem do not reach the expand and
    // collapse handlers, which would call tree_.expand or tree_.collapse again.
    QSignalBlocker block(view_);
    view_->clear();
    for (auto& m : tree_.items) additem(nullptr, m.get());
}

QMenu* MonitorsView::popupfor(QTreeWidgetItem* item) {
    MonItem* m = itemof(item);
    if (!m) return nullptr;
    const MonitorTree::Popup p = tree_.popupfor(*m);
    // The previous popup is deleted here, so a returned menu stays valid only until the next call.
    delete popup_;
    popup_ = new QMenu(this);
    auto add = [](QMenu* menu, int id, const char* text, bool on) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        a->setEnabled(on);
    };
    add(popup_, 353, "Delete &All", p.deleteall);
    add(popup_, 350, "&Update", p.update);
    add(popup_, 341, "Address &of", p.addressof2);
    add(popup_, 342, "&Delete", p.del);
    QMenu* format = popup_->addMenu(QStringLiteral("&Format"));
    // only the formats that change what the item shows (none for a float)
    auto shows = [&p](int id) { return offersformat(p.formats, formatitemletter(id)); };
    add(format, 344, "&Character", shows(344));
    add(format, 352, "&Binary", shows(352));
    add(format, 345, "&Octal", shows(345));
    add(format, 346, "&Decimal", shows(346));
    add(format, 347, "&Unsigned", shows(347));
    add(format, 348, "&Hexadecimal", shows(348));
    add(format, 349, "&String", p.string);
    add(format, 343, "&Address of", p.addressof);
    // The Format submenu is enabled only when the tree allows formats and at least one of its
    // eight entries is enabled.
    bool any = false;
    for (QAction* a : format->actions()) any |= a->isEnabled();
    format->setEnabled(p.format && any);
    return popup_;
}

bool MonitorsView::save(const QString& path) {
    std::string why;
    // On failure the reason goes to the error output, and false is returned.
    if (!views::savewindowfile(path.toStdString(), tree_.savetext(), why)) {
        puterror({why});
        return false;
    }
    return true;
}

void MonitorsView::command(int id, QTreeWidgetItem* item) {
    MonItem* m = itemof(item);
    // Address of (341) and Update (350) are handed to outside and return without a rebuild.
    if (m && (id == 341 || id == 350)) {
        if (outside) outside(id, *m);
        return;
    }
    // (Character and String in capitals, as `monit /c` and `/s` keep
    // them: a session that writes the letter in lower case gives it back)
    static const std::pair<int, char> letters[] = {{344, 'C'}, {352, 'b'}, {345, 'o'}, {346, 'd'},
                                                   {347, 'u'}, {348, 'x'}, {349, 'S'}};
    if (id == 353) {
        // Delete All passes -1 both to the owner's callback and to the tree; the callback runs
        // first.
        if (rmmonit) rmmonit(-1);
        tree_.remove(-1);
    } else if (m && id == 342) {
        // The monitor number is read before tree_.remove, after which m may no longer point at a
        // live item.
        if (rmmonit) rmmonit(m->number);
        tree_.remove(m->number);
    } else if (m && id == 343) {
        // Repeated use stacks prefixes: "x" becomes "&x", then "&&x".
        m->expr = "&" + m->expr;
        // Only numbered monitors (number not 0) are reported through changed.
        if (m->number && changed) changed(*m);
        return;
    } else if (m)
        for (auto [cmd, letter] : letters)
            if (cmd == id) {
                tree_.setformat(m, letter);
                if (m->number && changed) changed(*m);
            }
    // All items are re-created, because removed monitors leave stale pointers in the old widget
    // items.
    rebuild();
}

ProjectPane::ProjectPane(QWidget* parent) : QDockWidget(QStringLiteral("Project"), parent) {
    tabs_ = new QTabWidget(this);
    tabs_->setTabPosition(QTabWidget::South);
    setWidget(tabs_);
}

// Returns null for an index with no widget or one whose widget is not a QTreeWidget.
QTreeWidget* ProjectPane::tree(int tab) const { return qobject_cast<QTreeWidget*>(tabs_->widget(tab)); }

ProjNode* ProjectPane::nodeof(QTreeWidgetItem* item) const {
    return item ? static_cast<ProjNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

namespace {
// Each item stores a raw ProjNode pointer into trees_, so the items must not outlive the trees
// they were built from; function folders start expanded.
void addnodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<std::unique_ptr<ProjNode>>& list) {
    for (const auto& n : list) {
        auto* it = new QTreeWidgetItem(QStringList(QString::fromStdString(n->text)));
        it->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(n.get())));
        if (parent) parent->addChild(it);
        else tree->addTopLevelItem(it);
        addnodes(it, tree, n->children);
        if (n->kind == ProjNode::FuncFolder) it->setExpanded(true);
    }
}
}  // namespace

void ProjectPane::maketrees(const DebugInfo* di) {
    // The old tab widgets, whose items point into the current trees_, are deleted before trees_ is
    // replaced.
    while (tabs_->count()) {
        QWidget* w = tabs_->widget(0);
        tabs_->removeTab(0);
        delete w;
    }
    // A null DebugInfo gives empty trees, and empty trees leave the pane with no tabs at all.
    trees_ = di ? buildprojtrees(*di) : ProjTrees{};
    if (trees_.empty()) return;
    const std::pair<const char*, const char*> names[] = {{"Files", "File View"}, {"Functions", "Function View"},
                                                         {"Variables", "Variable View"}};
    const std::vector<std::unique_ptr<ProjNode>>* lists[] = {&trees_.files, &trees_.funcs, &trees_.vars};
    // The tab index equals the position in names and lists: 0 Files, 1 Functions, 2 Variables.
    for (int i = 0; i < 3; ++i) {
        auto* t = new QTreeWidget(tabs_);
        t->setHeaderHidden(true);
        t->setWindowTitle(QStringLiteral("Tree View"));
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        addnodes(nullptr, t, *lists[i]);
        int at = tabs_->addTab(t, QString::fromUtf8(names[i].first));
        tabs_->setTabToolTip(at, QString::fromUtf8(names[i].second));
        connect(t, &QTreeWidget::customContextMenuRequested, this, [this, t](const QPoint& p) {
            QTreeWidgetItem* it = t->itemAt(p);
            // A click on empty space shows no menu; otherwise the item is made current first.
            if (!it) return;
            t->setCurrentItem(it);
            if (QMenu* m = popupfor(it))
                if (QAction* a = m->exec(t->viewport()->mapToGlobal(p))) command(a->data().toInt(), it);
        });
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) {
            ProjNode* n = nodeof(it);
            // A node with both a variable and a function runs both commands, and each still passes
            // the projenabled check in command.
            if (n && n->var) command(projcmd::Monitor, it);
            if (n && n->func) command(projcmd::ShowDef, it);
        });
    }
}

QMenu* ProjectPane::popupfor(QTreeWidgetItem* item) {
    ProjNode* n = nodeof(item);
    // Nodes with neither a function nor a variable have no popup; a function node gets five
    // entries, and any other node gets eight.
    if (!n || (!n->func && !n->var)) return nullptr;
    delete popup_;
    popup_ = new QMenu(this);
    using namespace projcmd;
    std::vector<std::pair<int, const char*>> items;
    if (n->func)
        items = {{FuncInfo, "&Info"}, {ShowDef, "&Show Definition"}, {FuncXref, "&Cross References"},
                 {BreakEntry, "&Set Breakpoint On Entry"}, {GotoEntry, "&Goto Function Entry"}};
    else
        items = {{VarInfo, "&Info"},         {VarXref, "&Cross References"}, {Evaluate, "&Evaluate"},
                 {Monitor, "&Monitor"},      {Update, "&Update"},            {AccessBreak, "A&ccess Break"},
                 {ReadBreak, "&Read Break"}, {WriteBreak, "&Write Break"}};
    for (auto [id, text] : items) {
        QAction* a = popup_->addAction(QString::fromUtf8(text));
        a->setData(id);
        a->setEnabled(projenabled(id, *n, xref));
    }
    return popup_;
}

void ProjectPane::command(int id, QTreeWidgetItem* item) {
    ProjNode* n = nodeof(item);
    // The enabled rule is checked again here, so a double-click obeys the same rules as the popup.
    if (!n || !projenabled(id, *n, xref)) return;
    if (id == projcmd::FuncInfo || id == projcmd::VarInfo) {
        if (box) box("Info", projinfo(*n));
        return;
    }
    if (id == projcmd::Update) {
        if (update) update(projexpr(*n));
        return;
    }
    if (id == projcmd::ShowDef) {
        if (n->func && showdef) showdef(*n->func);
        return;
    }
    std::string line = projcommand(id, *n);
    if (id == projcmd::Evaluate && capture && !n->aggregateimage) {
        // its text in a box, as the source popup's Evaluate (a structure
        // or array opens its window)
        const std::string out = capture(line);
        // An empty captured output shows no box, and because this branch returns, the line is
        // never run again through docmd.
        if (!out.empty() && box) box("Evaluate", out);
        return;
    }
    // Evaluate on an aggregate image, and every other command, runs its command line directly; an
    // empty line does nothing.
    if (!line.empty() && docmd) docmd(line);
}

}  // namespace vek
