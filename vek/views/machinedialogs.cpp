// The memory windows' dialogs.
#include "vek/views/machinedialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

#include "vek/command/control/control.h"
#include "vek/command/data/data.h"
#include "vek/core/support/symbols.h"
#include "vek/views/machinemodel/bind.h"

namespace vek::views {

// Each add method appends its widget to the vector of its kind and returns its position there;
// field, check, choice, radio and press take that same number back, so numbers of different kinds
// overlap (field 0 and check 0 are different widgets).
struct FormDialog::Impl {
    QFormLayout* form = nullptr;
    std::vector<QLineEdit*> fields;
    std::vector<QCheckBox*> checks;
    std::vector<QComboBox*> choices;
    std::vector<QPushButton*> buttons;
    std::vector<QButtonGroup*> radios;
};

namespace {

// A field's label, as wide as its text drawn letter by letter: a mnemonic
// ("&To") splits the text where the font would pair its letters closer
// ("To"), and a label only as wide as the pair cuts its last letter.
QLabel* formlabel(const QString& text, QWidget* buddy, QWidget* owner) {
    auto* l = new QLabel(text, owner);
    l->setBuddy(buddy);
    // Measures with the label's own font, so the widths match what the label draws.
    const QFontMetrics fm(l->font());
    int width = 0;
    const QString plain = QString(text).remove('&');
    for (const QChar c : plain) width += fm.horizontalAdvance(c);
    // The label gets the wider of Qt's size hint and the sum of each letter's advance plus one
    // space, with the ampersand removed: for "&To" that is the advance of 'T' plus that of 'o'
    // plus a space, not the kerned pair.
    l->setMinimumWidth(std::max(l->sizeHint().width(), width + fm.horizontalAdvance(' ')));
    return l;
}

}  // namespace

FormDialog::FormDialog(QWidget* parent, const QString& title) : QDialog(parent), d_(std::make_shared<Impl>()) {
    setWindowTitle(title);
    d_->form = new QFormLayout(this);
    // The OK and Cancel box is the form's first row; every add method inserts at rowCount() - 1,
    // so it stays the last row.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    d_->form->addRow(buttons);
    // OK goes through ok() so that onok can keep the dialog open; Cancel rejects at once without
    // any check.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int FormDialog::addfield(const QString& label, const QString& text) {
    auto* e = new QLineEdit(text, this);
    d_->form->insertRow(d_->form->rowCount() - 1, formlabel(label, e, this), e);
    d_->fields.push_back(e);
    return int(d_->fields.size()) - 1;
}

int FormDialog::addcheck(const QString& label, bool on) {
    auto* c = new QCheckBox(label, this);
    c->setChecked(on);
    d_->form->insertRow(d_->form->rowCount() - 1, c);
    d_->checks.push_back(c);
    return int(d_->checks.size()) - 1;
}

int FormDialog::addchoice(const QString& label, const QStringList& items, int index) {
    auto* c = new QComboBox(this);
    c->addItems(items);
    // The first index is set before the signal is connected, so onchoice does not run for it.
    c->setCurrentIndex(index);
    d_->form->insertRow(d_->form->rowCount() - 1, formlabel(label, c, this), c);
    d_->choices.push_back(c);
    const int i = int(d_->choices.size()) - 1;
    // The lambda captures the choice's number and reads onchoice only when the signal fires, so
    // onchoice may be set after addchoice.
    connect(c, &QComboBox::currentIndexChanged, this, [this, i] {
        if (onchoice) onchoice(*this, i);
    });
    return i;
}

int FormDialog::addradios(const QStringList& items, int index) {
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int k = 0; k < items.size(); ++k) {
        auto* b = new QRadioButton(items[k], this);
        // Each button's id is its position in items; an index outside them leaves none checked.
        group->addButton(b, k);
        row->addWidget(b);
        b->setChecked(k == index);
    }
    d_->form->insertRow(d_->form->rowCount() - 1, row);
    d_->radios.push_back(group);
    return int(d_->radios.size()) - 1;
}

// checkedId gives -1 when no button of the group is checked; at() throws for an unknown group
// number.
int FormDialog::radio(int i) const { return d_->radios.at(size_t(i))->checkedId(); }
void FormDialog::setradio(int i, int index) {
    // An index with no button changes nothing.
    if (QAbstractButton* b = d_->radios.at(size_t(i))->button(index)) b->setChecked(true);
}

void FormDialog::setitems(int i, const QStringList& items, int index) {
    QComboBox* c = d_->choices.at(size_t(i));
    // The blocker keeps clear, addItems and setCurrentIndex from emitting currentIndexChanged, so
    // onchoice does not run for this change.
    const QSignalBlocker quiet(c);
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(index);
}

int FormDialog::addbutton(const QString& text, std::function<void(FormDialog&)> action) {
    auto* b = new QPushButton(text, this);
    // Not auto-default, so the button does not become the dialog's default when it has the focus,
    // and Enter keeps pressing OK.
    b->setAutoDefault(false);
    d_->form->insertRow(d_->form->rowCount() - 1, b);
    connect(b, &QPushButton::clicked, this, [this, action] { action(*this); });
    d_->buttons.push_back(b);
    return int(d_->buttons.size()) - 1;
}

// click() emits clicked as a user's click would, running the button's action.
void FormDialog::press(int i) { d_->buttons.at(size_t(i))->click(); }

std::optional<uint32_t> pickvalue(Debugger& d, QWidget* owner, bool symbol, std::string* name) {
    std::vector<std::pair<std::string, uint32_t>> items;
    if (symbol) {
        // Symbols whose names start with '.' are left out; the list keeps the symbol table's
        // order.
        for (const ProgramSymbol* s = symtab().head; s; s = s->next)
            if (!s->name().starts_with('.')) items.emplace_back(s->name(), s->value);
    } else {
        // Files flagged Duplicate are skipped, and so are functions with no name, a name starting
        // with '.', or no first line.
        for (const auto& file : d.di().files)
            if (!(file->flags & fileflag::Duplicate))
                for (const auto& fn : file->funcs)
                    if (!fn->name.empty() && fn->name[0] != '.' && fn->start)
                        items.emplace_back(fn->name, fn->start->address);
    }
    // An empty list shows no dialog.
    if (items.empty()) return std::nullopt;
    QStringList names;
    for (const auto& item : items) names << QString::fromStdString(item.first);
    FormDialog pick(owner, symbol ? "Symbol Browser" : "Function Browser");
    const int choice = pick.addchoice(symbol ? "Symbol" : "Function", names, 0);
    if (!pick.ask()) return std::nullopt;
    const int at = pick.choice(choice);
    // A choice outside the list (-1 when none is current) gives no value.
    if (at < 0 || at >= int(items.size())) return std::nullopt;
    if (name) *name = items[size_t(at)].first;
    return items[size_t(at)].second;
}

// Leading and trailing blanks are cut, so a field of spaces reads as empty.
std::string FormDialog::field(int i) const { return d_->fields.at(size_t(i))->text().trimmed().toStdString(); }
void FormDialog::setfield(int i, const QString& text) { d_->fields.at(size_t(i))->setText(text); }
void FormDialog::focusfield(int i) {
    QLineEdit* e = d_->fields.at(size_t(i));
    e->setFocus();
    e->selectAll();
}
bool FormDialog::check(int i) const { return d_->checks.at(size_t(i))->isChecked(); }
void FormDialog::setcheck(int i, bool on) { d_->checks.at(size_t(i))->setChecked(on); }
int FormDialog::choice(int i) const { return d_->choices.at(size_t(i))->currentIndex(); }
void FormDialog::setchoice(int i, int index) { d_->choices.at(size_t(i))->setCurrentIndex(index); }

void FormDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A form without text fields keeps Qt's own focus.
    if (d_->fields.empty()) return;
    focusfield(0);
}

bool FormDialog::ok() {
    // Without onok any OK accepts.
    if (onok && !onok(*this)) return false;
    accept();
    return true;
}

bool FormDialog::ask() {
    // With a hook set the dialog is never shown; result() stays Rejected unless the hook's call of
    // ok() accepted it.
    if (formanswer()) {
        formanswer()(*this);
        return result() == QDialog::Accepted;
    }
    return exec() == QDialog::Accepted;
}

std::function<void(FormDialog&)>& formanswer() {
    // Empty until a test assigns it; one hook serves every FormDialog.
    static std::function<void(FormDialog&)> hook;
    return hook;
}

namespace {

// Lowercase hexadecimal, unpadded: 4096 gives "0x1000".
QString hexq(uint32_t v) { return QString("0x%1").arg(v, 0, 16); }

// From, To and the file of a dump; false on Cancel.
bool askrange(QWidget* owner, const QString& title, uint32_t& from, uint32_t& to, std::string& path) {
    FormDialog f(owner, title);
    const int ffrom = f.addfield("&From", hexq(from)), fto = f.addfield("&To", hexq(to));
    const int ffile = f.addfield("File", "");
    // from, to and path are written only when both numbers read and a file is named, so Cancel or
    // a bad entry leaves the caller's values as they were.
    f.onok = [&](FormDialog& x) {
        uint32_t a, b;
        if (!readnumber(x.field(ffrom), a) || !readnumber(x.field(fto), b) || x.field(ffile).empty()) {
            QApplication::beep();
            return false;
        }
        from = a, to = b, path = x.field(ffile);
        return true;
    };
    return f.ask();
}

}  // namespace

void dumpcode(Debugger& d, uint32_t from, uint32_t to, QWidget* owner,
              const std::function<void(const std::string&)>& error) {
    // Nothing while the target runs, not even the dialog.
    if (d.flags.running.load() != 0) return;
    std::string path;
    if (!askrange(owner, "Memory Code Dump", from, to, path)) return;
    // The listing is made only after the user confirms the range.
    writedump(path, codedump(memenv(d), from, to), error);
}

std::string memcommand(Debugger& d, MemoryView& view, int32_t id, QWidget* owner,
                       const std::function<void(const std::string&)>& error, FillDefaults* fill) {
    MemoryWindow& w = view.model();
    const MemEnv env = memenv(d);
    const bool running = d.flags.running.load() != 0;
    switch (id) {
    case 361: {   // Address
        FormDialog f(owner, "Data Window Address");
        const int text = f.addfield("Address", hexq(w.start));
        uint32_t address = 0;
        std::string picked;   // the symbol or function chosen with a button
        for (bool symbol : {true, false})
            f.addbutton(symbol ? "&Symbol" : "&C Function", [&d, &address, &picked, symbol](FormDialog& x) {
                // a choice ends the dialog at once with its address
                if (auto v = pickvalue(d, &x, symbol, &picked)) {
                    // accept() is called directly, bypassing onok, so the typed field is not read
                    // and picked keeps the chosen name.
                    address = *v;
                    x.accept();
                }
            });
        f.onok = [&](FormDialog& x) {
            if (x.field(text).empty() || !readaddress(d, x.field(text), address)) {
                QApplication::beep();
                return false;
            }
            // An address typed and confirmed with OK gives a caption of the typed text.
            picked.clear();
            return true;
        };
        if (!f.ask()) return {};
        w.start = address;
        view.refresh(true);
        // The caption is the window kind and the name or typed text, e.g. "data:main" after a pick
        // or "data:0x1000" when typed.
        return std::string(w.kind == CodeWindow ? "code:" : "data:") + (picked.empty() ? f.field(text) : picked);
    }
    case 362: {   // Format
        FormDialog f(owner, "Format");
        // Sizes 1, 2 and 4 map to choices 0, 1 and 2; formats are numbered from 1, so format 1 is
        // choice 0.
        const int size = f.addchoice("Size", {"Byte", "Word", "Long"}, w.size == 1 ? 0 : w.size == 2 ? 1 : 2);
        const int format = f.addchoice("Format", {"Binary", "Octal", "Decimal", "Hexadecimal"}, w.format - 1);
        const int ascii = f.addcheck("ASCII", w.ascii);
        if (!f.ask()) return {};
        const int fmt = f.choice(format) + 1;
        // The choice maps back (0 to 1, 1 to 2, 2 to 4); the last argument gives 4 values a line
        // for binary, 8 for the other formats.
        w.setformat(f.choice(size) == 0 ? 1 : f.choice(size) == 1 ? 2 : 4, fmt, f.check(ascii), fmt == FmtBinary ? 4 : 8);
        view.refresh(true);
        return {};
    }
    case 363: {   // Fill
        if (running) return {};
        FormDialog f(owner, "Fill");
        // the last fill's choices; its numbers when it had a range
        const FillDefaults last = fill ? *fill : FillDefaults{};
        // When the last fill had no range (From and To both 0) the number fields start empty
        // rather than showing 0x0.
        const bool numbers = last.from != 0 || last.to != 0;
        auto number = [numbers](uint32_t v) { return numbers ? hexq(v) : QString(); };
        const int size = f.addchoice("Size", {"Byte", "Word", "Long"}, last.size == 4 ? 2 : last.size == 2 ? 1 : 0);
        const int with = f.addfield("&With", number(last.value)), from = f.addfield("&From", number(last.from)),
                  to = f.addfield("&To", number(last.to));
        const int random = f.addcheck("&Random", last.random), verify = f.addcheck("&Verify", last.verify);
        f.onok = [&](FormDialog& x) {
            // Size choice 0 gives 1, 1 gives 2 and 2 gives 4 (choice * 2).
            FillFields fields{x.field(from), x.field(to), x.field(with), x.choice(size) == 0 ? 1 : x.choice(size) * 2,
                              x.check(verify), x.check(random)};
            // filldialog also records the choices into fill when given; a failure beeps and keeps
            // the form open.
            if (!filldialog(d, fields, fill)) {
                QApplication::beep();
                return false;
            }
            return true;
        };
        if (f.ask()) view.refresh(true);
        return {};
    }
    case 364:     // Dump
    case 367: {   // S-Records
        if (id == 364 && w.kind == CodeWindow) {
            // Dump of a code window goes to the code listing; To is the last address inside the
            // window (end - 1).
            dumpcode(d, w.start, w.end - 1, owner, error);
            return {};
        }
        if (running) return {};
        uint32_t from = w.start, to = w.end - 1;
        std::string path;
        if (!askrange(owner, "Memory Data Dump", from, to, path)) return {};
        // 367 writes S-records, 364 a data dump with the window's layout.
        writedump(path, id == 367 ? srecdump(env, from, to) : datadump(w, env, from, to), error);
        return {};
    }
    default: return {};
    }
}

}  // namespace vek::views
