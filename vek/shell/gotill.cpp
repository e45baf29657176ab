// The go-till dialogs (see gotill.h).
#include "vek/shell/gotill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "vek/core/support/messages.h"
#include "vek/core/support/text.h"
#include "vek/shell/controls.h"
#include "vek/shell/shell.h"

namespace vek::shell {

namespace {

// Ids 212 and 213 ask only for a function and a file, so their dialogs have no line, address or
// count field.
bool entryonly(int id) { return id == 212 || id == 213; }

}  // namespace

// Returns an empty string when the answer can be taken, else the text for the error box.
// Entry-only ids need just a function. An address must stand alone and be accepted by wholeulong.
// Any other answer needs at least one of function, file, count or line.
std::string gotillcheck(int id, const GoTillAnswer& a) {
    if (entryonly(id)) return a.function.empty() ? gotillerror::kNothing : "";
    if (!a.address.empty()) {
        if (!a.file.empty() || !a.function.empty() || !a.line.empty() || !a.count.empty())
            return gotillerror::kAddressAndPlace;
        uint32_t value = 0;
        if (!wholeulong(a.address, &value, 1))
            return gotillerror::kBadAddress;
        return "";
    }
    if (a.function.empty() && a.file.empty() && a.count.empty() && a.line.empty()) return gotillerror::kNothing;
    return "";
}

std::string gotillcommand(int id, const GoTillAnswer& a, const ProgramIndex& index) {
    // Ids 202 and 212 build a "go" line. The others build "istep" when the Assembler box is
    // checked, else "step". The 202 dialog has no such box, so its assembler flag stays false.
    std::string line = id == 202 || id == 212 ? "go" : a.assembler ? "istep" : "step";
    line += ' ';
    // Only one target kind is written, in this order: an address, then a count, then a function,
    // then a file.
    if (!a.address.empty()) {
        line += "@" + a.address;
    } else if (!a.count.empty()) {
        line += a.count;
    } else if (!a.function.empty()) {
        line += a.function + "():";
        // For the entry-only ids, the function's first line is added when firstline is set and
        // finds it. For example, "go main():" becomes "go main():17" when firstline returns 17; a
        // result of 0 leaves the line as it was.
        if (entryonly(id) && index.firstline)
            if (uint32_t first = index.firstline(a.function, a.file)) line += std::to_string(first);
    } else if (!a.file.empty()) {
        line += a.file + ":";
    }
    if (!a.line.empty()) {
        // This avoids a doubled colon. With function "main" and line "12" the result is "step
        // main():12". With file "a.c" and line "5" it is "step a.c:5".
        if (line.back() != ':') line += ':';
        line += a.line;
    }
    return line;
}

GoTillDialog::GoTillDialog(int id, const ProgramIndex& index, QWidget* parent)
    : QDialog(parent), id_(id), index_(index) {
    setWindowTitle(id == 202 ? "Go Editor" : "Step Editor");
    auto* form = new QFormLayout;
    function_ = new QComboBox(this);
    function_->setEditable(true);
    file_ = new QComboBox(this);
    file_->setEditable(true);
    form->addRow("&Function:", function_);
    form->addRow("F&ile:", file_);
    // For the entry-only ids these fields are never built. Their pointers stay null, and answer()
    // leaves line, address and count empty.
    if (!entryonly(id)) {
        line_ = new FilterEdit(EditKind::Num, this);
        form->addRow("&Line:", line_);
        // The reference binds to either count_ or address_, so the single widget made next fills
        // whichever of the two the id uses.
        QLineEdit*& other = id == 206 ? count_ : address_;
        other = id == 206 ? static_cast<QLineEdit*>(new FilterEdit(EditKind::Num, this)) : new QLineEdit(this);
        form->addRow(id == 206 ? "&Count:" : "&Address:", other);
        // the line and the address (or the count) exclude each other
        connect(line_, &QLineEdit::textEdited, this, [other] { other->clear(); });
        connect(other, &QLineEdit::textEdited, this, [this] { line_->clear(); });
    }
    if (id != 202) {
        assembler_ = new QCheckBox("Assembler", this);
        form->addRow(assembler_);
    }
    auto* buttons = new QHBoxLayout;
    auto* okbutton = new QPushButton("Ok", this);
    auto* cancel = new QPushButton("Cancel", this);
    okbutton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(okbutton);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(12, 12, 12, 12);
    all->addLayout(form);
    all->addLayout(buttons);
    connect(okbutton, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The leading empty entry stands for every file, since functions("") lists the functions of
    // all files.
    if (index_.files) {
        file_->addItem("");
        for (const std::string& f : index_.files()) file_->addItem(QString::fromStdString(f));
    }
    fillfunctions("");
    connect(file_, &QComboBox::activated, this,
            [this](int row) { fillfunctions(file_->itemText(row).toStdString()); });
}

// The typed text is saved before clear() empties the box. It is put back only when every file is
// listed; picking a particular file empties the function text.
void GoTillDialog::fillfunctions(const std::string& file) {
    if (!index_.functions) return;
    const QString typed = function_->currentText();
    function_->clear();
    for (const std::string& f : index_.functions(file)) function_->addItem(QString::fromStdString(f));
    function_->setEditText(file.empty() ? typed : QString());
}

GoTillAnswer GoTillDialog::answer() const {
    GoTillAnswer a;
    a.file = file_->currentText().trimmed().toStdString();
    a.function = function_->currentText().trimmed().toStdString();
    if (line_) a.line = line_->text().trimmed().toStdString();
    if (address_) a.address = address_->text().trimmed().toStdString();
    if (count_) a.count = count_->text().trimmed().toStdString();
    a.assembler = assembler_ && assembler_->isChecked();
    return a;
}

void GoTillDialog::ok() {
    // A refused answer shows the error and leaves the dialog open so the user can correct it.
    std::string error = gotillcheck(id_, answer());
    if (!error.empty()) {
        errorboxw(this, {error});
        return;
    }
    accept();
}

void GoTillDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    // Two nested draw3d frames are drawn over the dialog's edge, three pixels apart.
    draw3d(p, rect().adjusted(2, 2, -3, -3), false);
    draw3d(p, rect().adjusted(5, 5, -6, -6), true);
}

std::string gotilldlg(int id, const ProgramIndex& index, QWidget* parent) {
    GoTillDialog dialog(id, index, parent);
    // This lets a test responder answer the dialog, or reject it when nobody can answer. A
    // rejected dialog yields an empty line, and dispatch sends no command for it.
    answerlater(dialog);
    if (dialog.exec() != QDialog::Accepted) return "";
    return gotillcommand(id, dialog.answer(), index);
}

}  // namespace vek::shell
