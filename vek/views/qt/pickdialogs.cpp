// File and function pick dialogs (see pickdialogs.h). Only what the user
// does copies into the selection: a refill of a list by the dialog itself
// leaves it alone.
#include "vek/views/qt/pickdialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "vek/command/control/control.h"
#include "vek/views/model/browsers.h"

namespace vek::views {

namespace {

// Double clicks on the items of a combo box's list.
class DoubleClicks : public QObject {
public:
    // The filter is parented to the box, so it lives as long as the combo. It watches the popup
    // list's viewport, where the mouse events land.
    DoubleClicks(QComboBox* box, std::function<void(int)> act) : QObject(box), box_(box), act_(std::move(act)) {
        box->view()->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // A double click reports the list's current row and is consumed; every other event passes
        // on.
        if (e->type() != QEvent::MouseButtonDblClick) return false;
        act_(box_->view()->currentIndex().row());
        return true;
    }

private:
    QComboBox* box_;
    std::function<void(int)> act_;
};

QComboBox* combo(QDialog* owner, int number) {
    auto* c = new QComboBox(owner);
    c->setObjectName(QString::number(number));
    // Editable so a name can be typed; NoInsert keeps typed text from becoming a new item. The
    // object name is the control's number.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumContentsLength(24);
    return c;
}

QPushButton* button(QDialog* owner, QHBoxLayout* row, int number, const char* text) {
    auto* b = new QPushButton(text, owner);
    b->setObjectName(QString::number(number));
    b->setAutoDefault(false);
    b->setDefault(number == 601 || number == 609);   // Enter
    row->addWidget(b);
    return b;
}

void fill(QComboBox* c, const std::vector<std::string>& names) {
    c->clear();
    for (const std::string& n : names) c->addItem(QString::fromStdString(n));
    // After a fill nothing is chosen and the edit is empty. Callers set their filling flag around
    // fills, so the index changes a fill causes are not taken as the user's choice.
    c->setCurrentIndex(-1);
    c->setEditText({});
}

// Chooses an exact match with its edit text selected; false when none.
bool select(QComboBox* c, const std::string& name) {
    // An empty name never matches, even if the box has an empty item.
    const int at = name.empty() ? -1 : c->findText(QString::fromStdString(name), Qt::MatchExactly);
    if (at < 0) return false;
    c->setCurrentIndex(at);
    if (QLineEdit* e = c->lineEdit()) e->selectAll();
    c->setFocus();
    return true;
}

// Copies what the user typed in a combo box and, with chosen, the item
// the user chose.
void follow(QComboBox* c, const bool& filling, std::string& selection, bool chosen = true) {
    // filling is held by reference, so the handler sees the flag as it is when the signal fires.
    // Item changes made while it is set are ignored, but text the user edits is always copied.
    if (chosen)
        QObject::connect(c, &QComboBox::currentIndexChanged, c, [c, &filling, &selection](int at) {
            if (!filling && at >= 0) selection = c->itemText(at).toStdString();
        });
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c,
                     [&selection](const QString& text) { selection = text.toStdString(); });
}

}  // namespace

PickNames picknames(Debugger& d) {
    PickNames p;
    const DebugInfo* di = &d.di();
    // Only the listed files are offered, while the function lists below scan every file record.
    for (const FileRecord* f : listedfiles(*di)) p.files.push_back(f->name);
    // function lists take the functions of hidden and duplicate files too
    p.records = [di](const std::string& file) {
        std::vector<const FunctionRecord*> records;
        for (const auto& f : di->files)
            if (file == "*.*" || f->name == file)
                for (const FunctionRecord* fn : listedfuncs(*f)) records.push_back(fn);
        return records;
    };
    // The names are built from records, so both lists line up row for row, which the row-to-record
    // lookups in the dialog rely on.
    p.functions = [records = p.records](const std::string& file) {
        std::vector<std::string> names;
        for (const FunctionRecord* fn : records(file)) names.push_back(fn->name);
        return names;
    };
    // Without a current frame or function, the current fields stay empty and null, so Default
    // chooses nothing.
    if (const CallFrame* c = d.currentframe(); c && c->func) {
        p.current = c->func;
        p.currentfunction = c->func->name;
        if (c->func->file) p.currentfile = c->func->file->name;
    }
    return p;
}

// ---- FILEBROWSER ---------------------------------------------------------

FilePickDialog::FilePickDialog(shell::MainWindow& frame, PickNames names, std::string& selection)
    : QDialog(&frame), names_(std::move(names)), selection_(selection) {
    setWindowTitle("File Browser");
    setObjectName("FILEBROWSER");
    files_ = combo(this, 610);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(files_);
    auto* row = new QHBoxLayout;
    lay->addLayout(row);
    connect(button(this, row, 601, "Ok"), &QPushButton::clicked, this, [this] { done(1); });
    connect(button(this, row, 602, "Cancel"), &QPushButton::clicked, this, [this] { reject(); });
    connect(button(this, row, 603, "Default"), &QPushButton::clicked, this, [this] { choosedefault(); });
    filling_ = true;
    fill(files_, names_.files);
    filling_ = false;
    // Connected only after the fill; choosedefault then puts the current file into the box.
    follow(files_, filling_, selection_);
    new DoubleClicks(files_, [this](int at) { doubleclicked(at); });
    choosedefault();
}

void FilePickDialog::choosedefault() {
    // select changes the index, which the follow handler already copies, but the selection is set
    // here as well so it also holds when the index was already on that row and no signal fired.
    if (select(files_, names_.currentfile)) selection_ = names_.currentfile;
}

void FilePickDialog::doubleclicked(int index) {
    if (index < 0 || index >= files_->count()) return;
    selection_ = files_->itemText(index).toStdString();
    done(1);
}

void FilePickDialog::reject() {
    // The shared selection is emptied, so the caller sees no name after Cancel or Escape.
    selection_.clear();
    done(0);
}

// ---- FUNCBROWSER and FUNCSELECT -------------------------------------------

FunctionPickDialog::FunctionPickDialog(shell::MainWindow& frame, PickNames names, std::string& selection, bool sel)
    : QDialog(&frame), frame_(frame), names_(std::move(names)), selection_(selection) {
    setWindowTitle("Function Browser");
    setObjectName(sel ? "FUNCSELECT" : "FUNCBROWSER");
    files_ = combo(this, 610);
    funcs_ = combo(this, 611);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(files_);
    lay->addWidget(funcs_);
    auto* row = new QHBoxLayout;
    lay->addLayout(row);
    if (sel) {
        connect(button(this, row, 609, "&Select"), &QPushButton::clicked, this, [this] { choose(); });
        connect(button(this, row, 602, "&Cancel"), &QPushButton::clicked, this, [this] { reject(); });
    } else {
        connect(button(this, row, 601, "Ok"), &QPushButton::clicked, this, [this] { done(1); });
        connect(button(this, row, 602, "Cancel"), &QPushButton::clicked, this, [this] { reject(); });
        connect(button(this, row, 603, "Default"), &QPushButton::clicked, this, [this] { choosedefault(); });
    }
    filling_ = true;
    std::vector<std::string> files = names_.files;
    // "*.*" is offered only when there are files; the function list starts with the functions of
    // every file.
    if (!files.empty()) files.push_back("*.*");
    fill(files_, files);
    filling_ = false;
    fillfunctions("*.*");
    // For the file box only text the user edits is copied, so choosing a file from its list never
    // becomes the selection, but typing into it does overwrite the selection.
    follow(files_, filling_, selection_, false);
    follow(funcs_, filling_, selection_);
    // the row chosen names its function; a name typed names none
    connect(funcs_, &QComboBox::currentIndexChanged, this, [this](int at) {
        // A row maps by index into listed_; no row, or one past its end, gives null.
        if (!filling_) chosen_ = at >= 0 && size_t(at) < listed_.size() ? listed_[size_t(at)] : nullptr;
    });
    connect(funcs_->lineEdit(), &QLineEdit::textEdited, this, [this] { chosen_ = nullptr; });
    // another file: its functions
    connect(files_, &QComboBox::currentIndexChanged, this, [this](int at) {
        if (!filling_ && at >= 0) fillfunctions(files_->itemText(at).toStdString());
    });
    new DoubleClicks(funcs_, [this](int at) { doubleclicked(at); });
    choosedefault();
}

// Runs with filling set, so the fill's index changes touch neither the selection nor chosen_.
// chosen_ is reset because listed_ is replaced.
void FunctionPickDialog::fillfunctions(const std::string& file) {
    filling_ = true;
    fill(funcs_, names_.functions ? names_.functions(file) : std::vector<std::string>{});
    listed_ = names_.records ? names_.records(file) : std::vector<const FunctionRecord*>{};
    chosen_ = nullptr;
    filling_ = false;
}

void FunctionPickDialog::choosedefault() {
    // With no current function or no files, the boxes are left as they are.
    if (names_.currentfunction.empty() || names_.files.empty()) return;
    filling_ = true;
    // Going to "*.*" lists the current function whichever file it is in.
    select(files_, "*.*");
    filling_ = false;
    fillfunctions("*.*");
    // the current function's own row (a static of its name may come first)
    const auto row = std::find(listed_.begin(), listed_.end(), names_.current);
    if (names_.current && row != listed_.end() && size_t(row - listed_.begin()) < size_t(funcs_->count())) {
        // Filling is set so the index handler does not set chosen_ from the row; the selection and
        // chosen_ are set directly just below.
        filling_ = true;
        funcs_->setCurrentIndex(int(row - listed_.begin()));
        filling_ = false;
        if (QLineEdit* e = funcs_->lineEdit()) e->selectAll();
        funcs_->setFocus();
        selection_ = names_.currentfunction;
        chosen_ = names_.current;
    } else if (select(funcs_, names_.currentfunction)) {
        selection_ = names_.currentfunction;
    }
}

void FunctionPickDialog::choose() {
    // Beeps and stays open while the function box is empty. Any other text closes the dialog,
    // whether or not it names a listed function.
    if (funcs_->currentText().isEmpty()) {
        frame_.beep();
        return;
    }
    done(1);
}

void FunctionPickDialog::doubleclicked(int index) {
    if (index < 0 || index >= funcs_->count()) return;
    selection_ = funcs_->itemText(index).toStdString();
    // The row's record comes from listed_ by the same index; an index past listed_ gives null.
    chosen_ = size_t(index) < listed_.size() ? listed_[size_t(index)] : nullptr;
    done(1);
}

void FunctionPickDialog::reject() {
    selection_.clear();
    chosen_ = nullptr;
    done(0);
}

// ---- modal runs -----------------------------------------------------------

std::string pickfile(shell::MainWindow& frame, Debugger& d) {
    std::string chosen;
    // chosen is bound by reference into the dialog, which writes it while open, so after exec it
    // holds the selection, emptied on Cancel.
    FilePickDialog dialog(frame, picknames(d), chosen);
    shell::answerlater(dialog);
    return dialog.exec() == 1 ? chosen : std::string();
}

std::string pickfunction(shell::MainWindow& frame, Debugger& d, bool select, const FunctionRecord** record) {
    std::string chosen;
    FunctionPickDialog dialog(frame, picknames(d), chosen, select);
    shell::answerlater(dialog);
    const bool ok = dialog.exec() == 1;
    // (the row's function while its name is the one chosen)
    if (record)
        *record = ok && dialog.chosenrecord() && dialog.chosenrecord()->name == chosen ? dialog.chosenrecord() : nullptr;
    return ok ? chosen : std::string();
}

}  // namespace vek::views
