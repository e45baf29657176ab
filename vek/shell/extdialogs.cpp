// The extension manager's dialogs (see extdialogs.h).
#include "vek/shell/extdialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/window.h"
#include "vek/command/control/srcpath.h"
#include "vek/command/ext/ext.h"
#include "vek/core/support/messages.h"
#include "vek/shell/shell.h"

namespace vek::shell {

namespace {

// Its own icon, else the program's.
QIcon iconof(const ExtensionDescriptor& d) {
    // Builds the icon from the descriptor's own picture rows, passed as an array of C-string
    // pointers that borrow from d.icon while the pixmap is made; rows that do not form a valid
    // pixmap fall through to the program's icon, just as an empty picture does.
    if (!d.icon.empty()) {
        std::vector<const char*> lines;
        for (const auto& l : d.icon) lines.push_back(l.c_str());
        QPixmap pm(lines.data());
        if (!pm.isNull()) return QIcon(pm);
    }
    return picture("VEKIcon");
}

// Tab 0 is Icons and tab 1 is List; the list starts in icon mode to match tab 0, which is current
// once added, and each later tab change switches the view mode.
QTabBar* viewtabs(QWidget* parent, QListWidget* list) {
    auto* tabs = new QTabBar(parent);
    tabs->addTab("Icons");
    tabs->addTab("List");
    list->setViewMode(QListView::IconMode);
    QObject::connect(tabs, &QTabBar::currentChanged, list, [list](int i) {
        list->setViewMode(i == 0 ? QListView::IconMode : QListView::ListMode);
    });
    return tabs;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The dialog's result is dropped, so callers read what they need from the dialog object after exec
// returns (ExtensionsDialog::pending, for one).
void runmodal(QDialog& dialog) {
    answerlater(dialog);
    dialog.exec();
}

}  // namespace

// ---- available extensions

ExtensionsDialog::ExtensionsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Extensions");
    list = new QListWidget(this);
    tabs = viewtabs(this, list);
    help = new QLabel(this);
    help->setWordWrap(true);
    version = new QLabel(this);
    load = new QPushButton("&Load", this);
    loaddone = new QPushButton("&Load and Done", this);
    done = new QPushButton("&Done", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs);
    v->addWidget(list);
    v->addWidget(help);
    v->addWidget(version);
    auto* h = new QHBoxLayout;
    h->addWidget(load);
    h->addWidget(loaddone);
    h->addWidget(done);
    v->addLayout(h);
    // Filled before currentRowChanged is connected, so the initial rows do not call select.
    fill();
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) { select(row); });
    connect(load, &QPushButton::clicked, this, [this] { loadselected(); });
    // Load and Done only records the chosen descriptor in pending; availdlg loads it after the
    // dialog has closed. With no current row, pending stays empty and the dialog still accepts. A
    // double-click takes the same path.
    auto loadanddone = [this] {
        const int row = list->currentRow();
        auto& av = extensions().available;
        if (row >= 0 && size_t(row) < av.size()) pending = av[size_t(row)];
        accept();
    };
    connect(loaddone, &QPushButton::clicked, this, loadanddone);
    connect(list, &QListWidget::itemDoubleClicked, this, loadanddone);
    // Done rejects, and pending stays empty because loadanddone never ran, so availdlg loads
    // nothing.
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
}

// Rebuilds the rows in the order of extensions().available, so row i stands for available[i];
// select and loadselected both rely on that match. No row is current afterwards, so the help and
// version labels are emptied.
void ExtensionsDialog::fill() {
    list->clear();
    for (const auto& d : extensions().available) list->addItem(new QListWidgetItem(iconof(*d), q(d->description)));
    help->clear();
    version->clear();
}

// Rows outside the list (-1 while the list is cleared) are ignored. An empty version string shows
// as "Unknown".
void ExtensionsDialog::select(int row) {
    auto& av = extensions().available;
    if (row < 0 || size_t(row) >= av.size()) return;
    help->setText(q(av[size_t(row)]->help));
    version->setText(av[size_t(row)]->version.empty() ? "Unknown" : q(av[size_t(row)]->version));
}

// A loaded extension leaves the available list, so that it is never
// initialised twice.
static bool loadavailable(const std::shared_ptr<ExtensionDescriptor>& d) {
    // A failed load leaves the available list unchanged. The erase compares shared pointers, so
    // every entry holding this same descriptor is removed.
    if (!loadext(d, false)) return false;
    auto& av = extensions().available;
    av.erase(std::remove(av.begin(), av.end(), d), av.end());
    return true;
}

// After a successful load the list is refilled, so the rows match the shorter available list
// again. On failure nothing is redrawn.
void ExtensionsDialog::loadselected() {
    const int row = list->currentRow();
    auto& av = extensions().available;
    if (row < 0 || size_t(row) >= av.size()) return;
    if (loadavailable(av[size_t(row)])) fill();
}

void availdlg(QWidget* parent) {
    // With nothing available the user gets an information box instead of an empty dialog.
    if (extensions().available.empty()) {
        infobox({"No available extensions"});
        return;
    }
    ExtensionsDialog dialog(parent);
    runmodal(dialog);
    // pending is a shared_ptr copy, so it is still valid here. For example, choosing row 2 and
    // pressing Load and Done sets pending to available[2]; loadavailable then loads it and removes
    // it from the list.
    if (dialog.pending) loadavailable(dialog.pending);
}

// ---- loaded extensions

LoadedDialog::LoadedDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Loaded Extensions");
    list = new QListWidget(this);
    tabs = viewtabs(this, list);
    help = new QLabel(this);
    help->setWordWrap(true);
    version = new QLabel(this);
    word = new QLabel(this);
    autoload = new QCheckBox("AutoLoad", this);
    autoload->setEnabled(false);
    options = new QLabel(this);
    showcalls = new QPushButton("Show Calls", this);
    closeext = new QPushButton("Close Extension", this);
    done = new QPushButton("&Done", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs);
    v->addWidget(list);
    for (QWidget* w : {static_cast<QWidget*>(help), static_cast<QWidget*>(version), static_cast<QWidget*>(word),
                       static_cast<QWidget*>(autoload), static_cast<QWidget*>(options)})
        v->addWidget(w);
    auto* h = new QHBoxLayout;
    h->addWidget(showcalls);
    h->addWidget(closeext);
    h->addWidget(done);
    v->addLayout(h);
    // Both buttons stay hidden until select shows them for a current row.
    showcalls->hide();
    closeext->hide();
    // shown keeps the loaded extensions in row order, so row i stands for shown[i]; selected and
    // closeselected index it by the list's current row.
    for (const auto& e : extensions().loaded) {
        shown.push_back(e.get());
        list->addItem(new QListWidgetItem(iconof(*e->desc), q(e->desc->description)));
    }
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) { select(row); });
    connect(showcalls, &QPushButton::clicked, this, [this] {
        if (LoadedExtension* e = selected()) {
            CallsDialog calls(e->calls, this);
            runmodal(calls);
        }
    });
    connect(closeext, &QPushButton::clicked, this, [this] { closeselected(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// Null when no row is current or the row is past the end of shown.
LoadedExtension* LoadedDialog::selected() const {
    const int row = list->currentRow();
    return row >= 0 && size_t(row) < shown.size() ? shown[size_t(row)] : nullptr;
}

void LoadedDialog::select(int) {
    LoadedExtension* e = selected();
    if (!e) return;
    help->setText(q(e->desc->help));
    version->setText(e->desc->version.empty() ? "Unknown" : q(e->desc->version));
    autoload->setChecked(e->autoload);
    options->setText(q(e->desc->options));
    // The word is shown only when the descriptor has both a word and a call; otherwise the label
    // is blanked.
    word->setText(!e->desc->word.empty() && e->desc->call ? q(e->desc->word) : QString());
    // Closing is offered only for an extension that is not autoloaded and has a close entry.
    closeext->setVisible(!e->autoload && e->close);
    showcalls->setVisible(!e->calls.empty());
}

// The row is read before closeextension runs. If no row is current or the close fails, nothing
// changes. On success shown and the list lose the same row, which keeps them aligned; takeItem
// hands the item over, so it is deleted here. The detail labels and buttons are then emptied and
// hidden.
void LoadedDialog::closeselected() {
    LoadedExtension* e = selected();
    const int row = list->currentRow();
    if (!e || !closeextension(e)) return;
    shown.erase(shown.begin() + row);
    delete list->takeItem(row);
    help->clear();
    version->clear();
    word->clear();
    options->clear();
    autoload->setChecked(false);
    closeext->hide();
    showcalls->hide();
}

CallsDialog::CallsDialog(const std::vector<std::string>& calls, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Calls");
    list = new QListWidget(this);
    for (const auto& c : calls) list->addItem(q(c));
    auto* done = new QPushButton("&Done", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(list);
    v->addWidget(done);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// With nothing loaded the user gets an information box and no dialog.
void loadeddlg(QWidget* parent) {
    if (extensions().loaded.empty()) {
        infobox({"No Loaded Extensions"});
        return;
    }
    LoadedDialog dialog(parent);
    runmodal(dialog);
}

// ---- the path editor

PathDialog::PathDialog(const std::string& path, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Path Editor");
    list = new QListWidget(this);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field = new QLineEdit(this);
    append = new QPushButton("&Append", this);
    before = new QPushButton("Add &Before", this);
    after = new QPushButton("Add A&fter", this);
    remove = new QPushButton("&Remove", this);
    choose = new QPushButton("&Select", this);
    ok = new QPushButton("&OK", this);
    cancel = new QPushButton("&Cancel", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(list);
    v->addWidget(field);
    auto* h = new QHBoxLayout;
    for (QPushButton* b : {append, before, after, remove, choose, ok, cancel}) h->addWidget(b);
    v->addLayout(h);
    // One row for each directory that pathdirs takes from the path; path() joins them back with
    // '|'.
    for (const std::string& entry : pathdirs(path)) list->addItem(q(entry));
    // The field starts empty, so all three add buttons start disabled; enable sets them again on
    // each edit, selection or click.
    append->setEnabled(false);
    before->setEnabled(false);
    after->setEnabled(false);
    connect(field, &QLineEdit::textChanged, this, [this] { enable(); });
    connect(list, &QListWidget::currentRowChanged, this, [this] { enable(); });
    connect(list, &QListWidget::itemClicked, this, [this] { enable(); });
    connect(append, &QPushButton::clicked, this, [this] { add(-1); });
    connect(before, &QPushButton::clicked, this, [this] { add(0); });
    connect(after, &QPushButton::clicked, this, [this] { add(1); });
    // Remove does nothing without a current row. Before and After are disabled until the next
    // field change or row selection calls enable.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (list->currentRow() >= 0) delete list->takeItem(list->currentRow());
        before->setEnabled(false);
        after->setEnabled(false);
    });
    connect(choose, &QPushButton::clicked, this, [this] {
        QString dir = askfile(this, FileAsk::Directory, "Select");
        if (!dir.isEmpty()) field->setText(dir);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Append needs only text in the field; Before and After also need a current row. For example, text
// with no row selected enables Append alone.
void PathDialog::enable() {
    const bool text = !field->text().isEmpty();
    append->setEnabled(text);
    const bool sel = text && list->currentRow() >= 0;
    before->setEnabled(sel);
    after->setEnabled(sel);
}

// where is -1 for append, 0 for before the current row and 1 for after it. An exact,
// case-sensitive duplicate only beeps, and text that is not an existing directory brings up a
// warning box; in both cases nothing is added.
void PathDialog::add(int where) {
    const QString text = field->text();
    if (text.isEmpty()) return;
    if (!list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        beep();
        return;
    }
    if (!QFileInfo(text).isDir()) {
        platform::BoxRequest box;
        box.caption = "Not a directory";
        box.text = text.toStdString();
        box.icon = platform::BoxIcon::Warning;
        platform::windowhost().messagebox(box);
        return;
    }
    const int row = list->currentRow();
    // With no current row, Before and After fall back to appending. Otherwise, with row 2 current,
    // Before inserts at 2 and After at 3.
    if (where < 0 || row < 0)
        list->addItem(text);
    else
        list->insertItem(row + (where > 0 ? 1 : 0), text);
}

// Entries are joined by '|' with no separator at either end; an empty list gives an empty string.
std::string PathDialog::path() const {
    std::string p;
    for (int i = 0; i < list->count(); ++i) {
        if (i) p += '|';
        p += list->item(i)->text().toStdString();
    }
    return p;
}

// Cancel leaves extenpath untouched and returns false. OK stores the edited path and then rescans
// it, in that order, so the scan sees the new directories.
bool extpathdlg(QWidget* parent) {
    PathDialog dialog(extensions().extenpath, parent);
    answerlater(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    extensions().extenpath = dialog.path();
    scanextpath();
    return true;
}

}  // namespace vek::shell
