// Variable tree model and pane (see varviews.h).
#include "vek/views/varviews.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include "vek/shell/shell.h"
#include "vek/command/expr/expr.h"
#include "vek/core/support/output.h"
#include "vek/views/varmodel/varupdate.h"
#include "vek/views/model/savefile.h"

namespace vek {

// Each index's internal pointer is its Node; the invalid index stands for the top level, given as
// null.
VarTree::Node* VarTreeModel::node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<VarTree::Node*>(index.internalPointer()) : nullptr;
}

// Uses the row the node stores; a top-level node's null parent gives the invalid index.
QModelIndex VarTreeModel::indexof(VarTree::Node* n) const {
    return n ? createIndex(n->row, 0, n) : QModelIndex();
}

// Bounded by rowCount, which is 0 for an unexpanded node, so a collapsed node's children are never
// indexed.
QModelIndex VarTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
    VarTree::Node* c = tree_.child(node(parent), row);
    return c ? createIndex(row, 0, c) : QModelIndex();
}

QModelIndex VarTreeModel::parent(const QModelIndex& child) const {
    VarTree::Node* n = node(child);
    return n ? indexof(n->parent) : QModelIndex();
}

// Children exist only after fetchMore expands the node, so an unexpanded node reports none.
int VarTreeModel::rowCount(const QModelIndex& parent) const {
    VarTree::Node* n = node(parent);
    if (n && !n->expanded) return 0;
    return tree_.rowcount(n);
}

// An unexpanded but expandable node claims children before they exist, so the view draws its
// expander and later asks fetchMore.
bool VarTreeModel::hasChildren(const QModelIndex& parent) const {
    VarTree::Node* n = node(parent);
    if (!n) return !tree_.roots.empty();
    return n->expanded ? n->count != 0 : tree_.expandable(n);
}

bool VarTreeModel::canFetchMore(const QModelIndex& parent) const {
    VarTree::Node* n = node(parent);
    return n && !n->expanded && tree_.expandable(n);
}

void VarTreeModel::fetchMore(const QModelIndex& parent) {
    VarTree::Node* n = node(parent);
    if (!n || n->expanded || !tree_.expandable(n)) return;
    // count first, then announce the rows
    tree_.expand(n);
    int count = n->count;
    if (count == 0) return;
    // Count is zeroed while the insertion is announced so rowCount still reports the old zero
    // rows, then restored before endInsertRows; five new children announce rows 0 to 4. With none,
    // nothing is announced but the node stays expanded.
    n->count = 0;
    beginInsertRows(parent, 0, count - 1);
    n->count = count;
    endInsertRows();
}

// Rows are announced as removed before the tree drops them, so the view never holds indices to
// freed nodes.
void VarTreeModel::collapse(const QModelIndex& index) {
    VarTree::Node* n = node(index);
    if (!n || !n->expanded || n->count == 0) return;
    if (VarTree::isheading(n)) return;   // headings stay
    beginRemoveRows(index, 0, n->count - 1);
    tree_.collapse(n);
    endRemoveRows();
}

// Only the display role answers; the text is asked of the tree each time.
QVariant VarTreeModel::data(const QModelIndex& index, int role) const {
    VarTree::Node* n = node(index);
    if (!n || role != Qt::DisplayRole) return {};
    return QString::fromStdString(tree_.text(n));
}

// dataChanged spans only the top-level rows; layoutChanged makes the view ask again for deeper
// rows too. An empty tree gets only layoutChanged.
void VarTreeModel::refresh() {
    tree_.refresh();
    if (!tree_.roots.empty()) Q_EMIT dataChanged(index(0, 0), index(int(tree_.roots.size()) - 1, 0));
    Q_EMIT layoutChanged();
}

// The fill runs between begin and end, so the view never sees a half-built tree; a null fill
// leaves it empty.
void VarTreeModel::reset(const std::function<void()>& fill) {
    beginResetModel();
    tree_.clear();
    if (fill) fill();
    endResetModel();
}

// 64-bit formats go only to plain long long or unsigned long long records outside aggregate trees:
// Hex gives "0x%hL" in Locals but "0x%hl" in an aggregate window. Binary without 64 bits takes
// "0b%zl" only in Globals. An unknown id gives "", which command treats as nothing to do.
std::string formatofcmd(int id, const VarRecord& var, TreeKind kind) {
    bool ll = step::top(var.type) == step::None && (uint8_t(var.type) == tc::LLong || uint8_t(var.type) == tc::ULLong) &&
              kind != TreeKind::Aggregate;
    switch (id) {
    case varcmd::Character: return "%ac";
    case varcmd::Binary: return ll ? "0b%zL" : kind == TreeKind::Globals ? "0b%zl" : "0b%z";
    case varcmd::Octal: return ll ? "0%oL" : "0%ol";
    case varcmd::Decimal: return ll ? "%L" : "%l";
    case varcmd::Unsigned: return ll ? "%uL" : "%ul";
    case varcmd::Hex: return ll ? "0x%hL" : "0x%hl";
    case varcmd::String: return "%p";
    default: return "";
    }
}

VarTreePane::VarTreePane(TreeKind kind, VarSource src, FormatStore* formats, QWidget* parent)
    : QWidget(parent), tree(kind, std::move(src), formats) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    strip_ = new QMenuBar(this);
    strip_->setNativeMenuBar(false);
    // items that do not fit go behind the strip's extension button
    strip_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QAction* save = strip_->addAction(QStringLiteral("Save"));
    save->setData(varcmd::Save);
    connect(save, &QAction::triggered, this, [this] {
        QString path = shell::askfile(this, shell::FileAsk::Save, QStringLiteral("Save Data"), {},
                                      QStringLiteral("Variable Files(*.var);;All Files(*.*)"));
        if (!path.isEmpty()) {
            // ".var" is added only when no dot appears: "dump" becomes "dump.var", "dump.txt"
            // stays.
            if (!path.contains('.')) path += QStringLiteral(".var");
            this->save(path);
        }
    });
    status_ = new QLabel(strip_);
    status_->setObjectName("status");
    status_->setContentsMargins(0, 0, 10, 0);
    strip_->setCornerWidget(status_, Qt::TopRightCorner);
    lay->addWidget(strip_);
    view_ = new QTreeView(this);
    view_->setHeaderHidden(true);
    view_->setUniformRowHeights(true);
    model_ = new VarTreeModel(tree, this);
    view_->setModel(model_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Children are built when the view expands an item, not when the model is first shown.
    connect(view_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (model_->canFetchMore(i)) model_->fetchMore(i);
    });
    // Collapsing drops the children; the next expansion builds them again.
    connect(view_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { model_->collapse(i); });
    connect(view_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& p) {
        QModelIndex i = view_->indexAt(p);
        // Stored before the menu runs so the Update dialog can open at the same point; a dismissed
        // menu returns null and runs nothing.
        clickpoint = view_->viewport()->mapToGlobal(p);
        if (QMenu* m = popupfor(i)) {
            QAction* a = m->exec(clickpoint);
            if (a) command(a->data().toInt(), i);
        }
    });
    lay->addWidget(view_);
}

QMenu* VarTreePane::popupfor(const QModelIndex& index) {
    VarTree::Node* n = model_->node(index);
    if (!n || VarTree::isheading(n)) return nullptr;
    const VarRecord& v = n->var();
    if (step::top(v.type) == step::None && (uint8_t(v.type) == tc::Struct || uint8_t(v.type) == tc::Union))
        return nullptr;
    // The popup is rebuilt on each request, so a menu returned earlier is deleted by the next
    // call.
    delete popup_;
    popup_ = new QMenu(this);
    QMenu* fmt = popup_->addMenu(QStringLiteral("&Format"));
    const std::pair<int, const char*> items[] = {
        {varcmd::Character, "&Character"}, {varcmd::Binary, "&Binary"}, {varcmd::Octal, "&Octal"},
        {varcmd::Decimal, "&Decimal"},     {varcmd::Unsigned, "&Unsigned"}, {varcmd::Hex, "&Hexadecimal"},
        {varcmd::String, "&String"}};
    // only the formats that change what the item shows (none for a float)
    const std::string formats = displayformats(v.type);
    bool any = false;
    for (auto [id, text] : items) {
        QAction* a = fmt->addAction(QString::fromUtf8(text));
        a->setData(id);
        // String is enabled by whether the record is a string type, the others by their letter
        // being in the display formats; for a float none pass and the Format submenu itself is
        // disabled.
        a->setEnabled(id == varcmd::String ? isstringtype(v) : offersformat(formats, formatitemletter(id)));
        any |= a->isEnabled();
    }
    fmt->menuAction()->setEnabled(any);
    QAction* up = popup_->addAction(QStringLiteral("&Update"));
    up->setData(varcmd::Update);
    // Not offered for storage class 0, for array-topped records, or in a frozen pane.
    up->setEnabled(v.sclass != 0 && !hasarraytop(v) && !frozen);
    // Info exists only in Locals and Globals trees.
    if (tree.kind() == TreeKind::Locals || tree.kind() == TreeKind::Globals)
        popup_->addAction(QStringLiteral("&Info"))->setData(varcmd::Info);
    return popup_;
}

void VarTreePane::command(int id, const QModelIndex& index) {
    VarTree::Node* n = model_->node(index);
    if (!n) return;
    if (id == varcmd::Update) {
        if (frozen) return;
        // titled with the variable's name, at the click
        QInputDialog dialog(this);
        dialog.setWindowTitle(QString::fromStdString(n->var().name));
        dialog.setInputMode(QInputDialog::TextInput);
        const std::string proposed = tree.updatetext(n);
        dialog.setTextValue(QString::fromStdString(proposed));
        dialog.setOkButtonText(QStringLiteral("&Ok"));
        dialog.setCancelButtonText(QStringLiteral("&Cancel"));
        shell::placeatclick(&dialog, clickpoint);
        shell::answerlater(dialog);
        if (dialog.exec() != QDialog::Accepted) return;
        // (the value proposed is there already: Ok on it writes nothing)
        const std::string text = dialog.textValue().toStdString();
        // An empty text writes nothing either.
        if (updatewrites(text, proposed)) applyupdate(index, text);
        return;
    }
    if (id == varcmd::Info) {
        if (info) info(n->var().name, decltext(n->var()));
        return;
    }
    std::string f = formatofcmd(id, n->var(), tree.kind());
    if (f.empty()) return;
    // a character array shown as a string loses its children
    if (id == varcmd::String && displaycode(n->var()) == tc::Array) {
        // The view's collapsed signal already collapses the model; the second call then finds the
        // node collapsed and returns, and it removes the children itself when the view emits no
        // signal.
        view_->collapse(index);
        model_->collapse(index);
    }
    tree.setformat(n, f);
    // layoutChanged lets expanded children be asked for their texts again under the new format.
    Q_EMIT model_->dataChanged(index, index);
    Q_EMIT model_->layoutChanged();
}

bool VarTreePane::applyupdate(const QModelIndex& index, const std::string& text) {
    VarTree::Node* n = model_->node(index);
    // Checks run before evaluation: no item, a frozen pane, an empty text or no evaluator give
    // false without refuse being told.
    if (!n || frozen || text.empty()) return false;
    if (!evaluate) return false;
    if (const std::string why = evaluate(text); !why.empty()) {
        if (refuse) refuse(why);
        return false;
    }
    // (the command refreshes the windows: a rebuilt tree has lost the item)
    const QPersistentModelIndex kept(index);
    if (writeback) writeback(*n, text);
    if (kept.isValid()) {
        // Marking the item stale makes its text be recomputed when the view asks again.
        model_->node(kept)->stale = true;
        Q_EMIT model_->dataChanged(kept, kept);
    }
    return true;
}

bool VarTreePane::save(const QString& path) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string why;
    const bool ok = views::savewindowfile(path.toStdString(), tree.savetext(), why);
    // The wait cursor is restored before an error is reported, so the error is shown with the
    // normal cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) puterror({why});
    return ok;
}

void VarTreePane::setstatus(const QString& text) {
    status_->setText(text);
    // (a strip shown already shows a corner widget only when asked)
    status_->show();
    // The strip is resized to fit the label's new text width.
    strip_->adjustSize();
}

QString VarTreePane::status() const { return status_->text(); }

}  // namespace vek
