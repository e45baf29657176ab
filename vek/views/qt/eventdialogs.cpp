// Symbol and code event dialogs (see eventdialogs.h).
#include "vek/views/qt/eventdialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>

#include "vek/command/control/control.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/views/model/browsers.h"
#include "vek/views/qt/textpane.h"

namespace vek::views {

SymbolDialog::SymbolDialog(shell::MainWindow& frame, const std::vector<std::string>& names,
                           std::function<std::optional<uint32_t>(const std::string&)> lookup, bool select)
    : QDialog(&frame), frame_(frame), lookup_(std::move(lookup)) {
    setWindowTitle("Symbol Browser");
    combo_ = new QComboBox(this);
    combo_->setEditable(true);
    for (auto& n : names)
        if (n.empty() || n[0] != '.') combo_->addItem(QString::fromStdString(n));
    value_ = new QLabel(this);
    auto* lay = new QFormLayout(this);
    lay->addRow(combo_);
    lay->addRow(value_);
    if (select) {
        auto* b = new QPushButton("&Select", this);
        connect(b, &QPushButton::clicked, this, [this] { choose(); });
        lay->addRow(b);
    }
    auto* close = new QPushButton("&Close", this);
    connect(close, &QPushButton::clicked, this, [this] { done(0); });
    lay->addRow(close);
    connect(combo_, &QComboBox::currentTextChanged, this, [this](const QString& t) { changed(t); });
    // Run once here so the value line matches the starting text before any edit.
    changed(combo_->currentText());
}

void SymbolDialog::changed(const QString& text) {
    selection_ = text.toStdString();
    // Without a lookup, or for an unknown name, the value line is blank.
    auto v = lookup_ ? lookup_(selection_) : std::nullopt;
    char b[16] = "";
    // Sixteen bytes hold "0x" and up to eight hex digits with the terminator.
    if (v) std::snprintf(b, sizeof b, "0x%x", *v);
    value_->setText(b);
}

void SymbolDialog::choose() {
    // Select closes with 1 only for a name the lookup resolves; otherwise it beeps and stays open.
    if (lookup_ && lookup_(selection_))
        done(1);
    else
        frame_.beep();
}

CodeEventDialog::CodeEventDialog(shell::MainWindow& frame, Debugger* d, int editnumber, const QString& title)
    : QDialog(&frame), frame_(frame), d_(d), edit_(editnumber) {
    setWindowTitle(title);
    auto* lay = new QFormLayout(this);
    auto line = [&](const char* label, int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        lay->addRow(label, e);
        return e;
    };
    auto radio = [&](const char* text, int id) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::number(id));
        return r;
    };
    auto combo = [&](const char* label, int id) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        lay->addRow(label, c);
        return c;
    };
    whole = radio("&Whole", 101);
    onentry = radio("On Entr&y", 102);
    (frame_.eventwhole ? whole : onentry)->setChecked(true);
    lay->addRow(whole, onentry);
    file = combo("File", 610);
    function = combo("Function", 611);
    address = line("Address", 119);
    breakpoint = radio("&Breakpoint", 140);
    watchpoint = radio("&Watchpoint", 141);
    // the two pairs of radio buttons choose apart
    auto* span = new QButtonGroup(this);
    span->addButton(whole);
    span->addButton(onentry);
    auto* kind = new QButtonGroup(this);
    kind->addButton(breakpoint);
    kind->addButton(watchpoint);
    breakpoint->setChecked(true);
    lay->addRow(breakpoint, watchpoint);
    status = new QComboBox(this);
    status->setObjectName("115");
    status->addItems({"Active", "Suspended"});
    lay->addRow("Status", status);
    count = line("Hit count", 109);
    start = line("Start line", 111);
    end = line("End line", 113);
    action = line("Action", 117);
    auto* okb = new QPushButton("&Ok", this);
    auto* onoff = new QPushButton("O&n/off", this);
    auto* cancel = new QPushButton("&Cancel", this);
    okb->setObjectName("150");
    onoff->setObjectName("801");
    cancel->setObjectName("151");
    lay->addRow(okb);
    lay->addRow(onoff);
    lay->addRow(cancel);
    connect(okb, &QPushButton::clicked, this, [this] { ok(); });
    // On/off flips Status between Active (0) and Suspended (1) without closing the dialog.
    connect(onoff, &QPushButton::clicked, this, [this] { status->setCurrentIndex(1 - status->currentIndex()); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

    if (d_) {
        for (const FileRecord* f : listedfiles(d_->di())) file->addItem(QString::fromStdString(f->name));
        // "*.*" stands for every file: fillfunctions lists them all, and ok() passes no file.
        file->addItem("*.*");
    }
    // No file is chosen at first, so the function list holds every file's functions.
    file->setCurrentIndex(-1);
    fillfunctions();
    // An editnumber of 0, or no debugger, opens an empty dialog for a new event.
    EventRecord* e = d_ && edit_ ? d_->findnumber(edit_) : nullptr;
    if (e) {
        watchpoint->setChecked(e->watch);
        status->setCurrentIndex(e->enabled ? 0 : 1);
        count->setText(QString::number(e->count));
        action->setText(QString::fromStdString(e->body));
        if (e->kind == 't') {
            if (e->file) file->setCurrentText(QString::fromStdString(e->file->name));
            fillfunctions();
            if (e->func) function->setCurrentText(QString::fromStdString(e->func->name));
            if (e->first) start->setText(QString::number(e->first));
            if (e->last) end->setText(QString::number(e->last));
            // On Entry is chosen when the event's last line is not its function's last line, Whole
            // otherwise.
            if (e->func) (e->last != e->func->lastline ? onentry : whole)->setChecked(true);
        } else if (e->kind == 'a') {
            // Address events show their address in hex; other kinds show their text.
            address->setText(QString("0x%1").arg(e->address, 0, 16));
        } else {
            address->setText(QString::fromStdString(e->text));
        }
    }
    // The opening state is snapshotted so that ok() can tell an edited event left unchanged.
    opened_ = e ? fields() : std::string();
    // Choosing another file refills the functions and clears the lines belonging to the old
    // choice.
    connect(file, &QComboBox::activated, this, [this] {
        fillfunctions();
        start->clear();
        end->clear();
    });
    connect(function, &QComboBox::activated, this, [this] { functionlines(); });
    for (QRadioButton* r : {whole, onentry})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button turned off as well; only the one turned on records the
            // choice and refills the lines.
            if (!on) return;
            frame_.eventwhole = whole->isChecked();
            functionlines();
        });
}

void CodeEventDialog::fillfunctions() {
    const QString chosen = file->currentText();
    function->clear();
    if (d_)
        for (const FileRecord* f : listedfiles(d_->di()))
            if (chosen.isEmpty() || chosen == "*.*" || chosen.toStdString() == f->name)
                for (const FunctionRecord* fn : listedfuncs(*f)) function->addItem(QString::fromStdString(fn->name));
    function->setCurrentIndex(-1);
}

void CodeEventDialog::functionlines() {
    const std::string name = function->currentText().toStdString();
    const std::string in = file->currentText() == "*.*" ? std::string() : file->currentText().toStdString();
    const FunctionRecord* f = d_ && !name.empty() ? findfunc(d_->di(), name, in.empty() ? nullptr : in.c_str()) : nullptr;
    // Unknown functions, and ones without a first line, leave the line fields as they are.
    if (!f || !f->firstline) return;
    start->setText(QString::number(f->firstline));
    // Whole spans the function's first to last line; On Entry sets both ends to the first line.
    end->setText(QString::number(whole->isChecked() ? f->lastline : f->firstline));
}

std::string CodeEventDialog::fields() const {
    std::string all;
    // Text fields are joined with newlines, and each radio adds '1' or '0', so any change in a
    // field changes the string.
    for (const QComboBox* c : {file, function, status}) all += c->currentText().toStdString() + '\n';
    for (const QLineEdit* e : {address, count, start, end, action}) all += e->text().toStdString() + '\n';
    for (const QRadioButton* r : {whole, onentry, breakpoint, watchpoint}) all += r->isChecked() ? '1' : '0';
    return all;
}

void CodeEventDialog::ok() {
    if (!makescommand) {
        // a time event has no command of its own yet
        done(1);
        return;
    }
    // an event edited and left as it was stays as it is: a command made
    // again from its fields may name it otherwise (another file's static
    // function by its lines)
    if (edit_ && d_ && d_->findnumber(edit_) && fields() == opened_) {
        done(1);
        return;
    }
    CodeEventFields f;
    f.watch = watchpoint->isChecked();
    f.function = function->currentText().toStdString();
    f.file = file->currentText() == "*.*" ? std::string() : file->currentText().toStdString();
    f.address = address->text().toStdString();
    f.count = count->text().toStdString();
    f.start = start->text().toStdString();
    f.end = end->text().toStdString();
    f.action = action->text().toStdString();
    // a function of the file chosen that its bare name does not find (a
    // static of one name in several files): named by its file and lines
    if (d_ && !f.function.empty() && !f.file.empty()) {
        const FunctionRecord* chosen = findfunc(d_->di(), f.function, f.file.c_str());
        if (chosen && chosen != findfunc(d_->di(), f.function, nullptr)) {
            // Lines typed by the user are kept; only empty ones are filled.
            if (f.start.empty() && f.end.empty()) {
                f.start = std::to_string(chosen->firstline);
                f.end = std::to_string(whole->isChecked() ? chosen->lastline : chosen->firstline);
            }
            f.function.clear();
        }
    }
    const bool suspended = status->currentIndex() == 1;
    // A capture-free lambda converts, by the unary '+', to a plain function pointer; the dialog
    // reaches it through the void* argument.
    auto sym = [](const std::string& s, void* self) {
        auto* dlg = static_cast<CodeEventDialog*>(self);
        return dlg->issymbol && dlg->issymbol(s);
    };
    std::string cmd;
    // On failure cmd holds the message shown in the error box, and the dialog stays open.
    if (!buildcodeevent(f, +sym, this, cmd)) {
        platform::BoxRequest box;
        box.caption = "Error";
        box.text = cmd;
        box.icon = platform::BoxIcon::Error;
        frame_.messagebox(box);
        return;
    }
    auto run = [this](const std::string& line, int) { sendcmd(frame_, line); };
    if (d_ && edit_) {
        // An edited event is replaced through replaceevent, which also applies the chosen status.
        replaceevent(*d_, edit_, cmd, suspended, "break", run);
    } else {
        // lastevent is reset before sending, so a nonzero value afterwards is the new event's
        // number. A Suspended event is then switched off by that number.
        if (d_) d_->lastevent = 0;
        sendcmd(frame_, cmd);
        if (suspended && d_ && d_->lastevent) sendcmd(frame_, "break /s " + std::to_string(d_->lastevent));
    }
    done(1);
}

}  // namespace vek::views
