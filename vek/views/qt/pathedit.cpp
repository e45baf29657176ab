// The path editor: the directories of the source path in a list, added,
// inserted and removed one by one; OK replaces the path with the list.
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "vek/views/qt/sourcepane.h"

namespace vek::views {

// Works on a copy of the path's directories. Only OK joins them and hands them to path.replace, so
// Cancel or closing leaves path untouched. Returns whether the path was replaced.
bool editpath(shell::MainWindow& frame, SourcePath& path) {
    QDialog dlg(&frame);
    dlg.setWindowTitle("Path");
    dlg.setObjectName("PATHEDIT");
    std::vector<std::string> dirs = pathdirs(path.text);
    auto* list = new QListWidget(&dlg);
    list->setObjectName("list");
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName("dir");
    auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(text, &dlg);
        b->setObjectName(name);
        // With autoDefault off, no button becomes the dialog's default when it takes focus.
        b->setAutoDefault(false);
        return b;
    };
    auto *append = button("&Append", "append"), *before = button("Add &Before", "before"),
         *after = button("Add A&fter", "after"), *remove = button("&Remove", "remove"),
         *select = button("&Select", "select"), *ok = button("&OK", "ok"), *cancel = button("&Cancel", "cancel");
    auto refill = [&] {
        list->clear();
        for (auto& d : dirs) list->addItem(QString::fromStdString(d));
    };
    auto enable = [&] {
        // Append needs text in the edit; Before and After also need a selected row. The other
        // buttons are never disabled.
        bool text = !edit->text().isEmpty(), sel = list->currentRow() >= 0;
        append->setEnabled(text);
        before->setEnabled(text && sel);
        after->setEnabled(text && sel);
    };
    refill();
    enable();
    auto add = [&](int offset) {
        std::string t = edit->text().toStdString();
        // An offset of -1 appends at dirs.size(); 0 inserts at the current row and 1 after it. For
        // example, with rows a and b and b current (row 1), Before inserts at 1 and After at 2.
        // Before and After are only enabled with a row selected, so the row is not -1.
        size_t at = offset < 0 ? dirs.size() : size_t(list->currentRow() + offset);
        // A directory already listed only beeps, and a non-directory shows a box; in both cases
        // dirs, the list and the edit are left as they were.
        switch (addpathdir(dirs, t, at)) {
        case PathAdd::Known: frame.beep(); return;
        case PathAdd::NotDirectory: {
            platform::BoxRequest box;
            box.caption = "Not a directory";
            box.text = t;
            frame.messagebox(box);
            return;
        }
        case PathAdd::Added: refill(); enable();
        }
    };
    QObject::connect(edit, &QLineEdit::textChanged, &dlg, enable);
    QObject::connect(list, &QListWidget::currentRowChanged, &dlg, enable);
    QObject::connect(append, &QPushButton::clicked, &dlg, [&] { add(-1); });
    QObject::connect(before, &QPushButton::clicked, &dlg, [&] { add(0); });
    QObject::connect(after, &QPushButton::clicked, &dlg, [&] { add(1); });
    QObject::connect(remove, &QPushButton::clicked, &dlg, [&] {
        int r = list->currentRow();
        if (r < 0) return;
        dirs.erase(dirs.begin() + r);
        refill();
        // After a removal no row is selected, so Before and After stay off until a row is picked
        // again.
        list->setCurrentRow(-1);
        enable();
    });
    QObject::connect(select, &QPushButton::clicked, &dlg, [&] {
        QString d = shell::askfile(&dlg, shell::FileAsk::Directory, "Select");
        if (!d.isEmpty()) edit->setText(d);
    });
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] { dlg.done(1); });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, [&] { dlg.done(0); });
    auto* lay = new QGridLayout(&dlg);
    lay->addWidget(list, 0, 0, 5, 1);
    lay->addWidget(edit, 5, 0);
    int row = 0;
    for (auto* b : {append, before, after, remove, select, ok, cancel}) lay->addWidget(b, row++, 1);
    shell::answerlater(dlg);
    // exec returns the done() code: 1 from OK, and 0 from Cancel or from a reject by Escape or
    // closing.
    if (dlg.exec() != 1) return false;
    path.replace(joinpath(dirs));
    return true;
}

}  // namespace vek::views
