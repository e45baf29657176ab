// The file dialogs of the debugger (see askfile in shell.h).
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include "vek/shell/shell.h"

namespace vek::shell {

QString askfile(QWidget* owner, FileAsk kind, const QString& title, const QString& start, const QString& filter,
                int* filterindex) {
    if (responder().file) return responder().file(title);
    QFileDialog dialog(owner, title, start);
    if (kind == FileAsk::Directory) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        const QStringList filters = filter.split(";;", Qt::SkipEmptyParts);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        dialog.setFileMode(kind == FileAsk::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setAcceptMode(kind == FileAsk::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    }
    dialog.setViewMode(QFileDialog::Detail);
    // the columns as wide as what they show (a name too long for the
    // dialog scrolls rather than being cut), in a dialog wide enough for
    // the usual names, sizes and dates
    // (the dialog makes its widgets when it shows)
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog] {
            if (auto* files = dialog.findChild<QTreeView*>("treeView")) {
                files->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
                files->header()->setStretchLastSection(false);
                files->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            }
        },
        Qt::QueuedConnection);
    QSize size = QSize(760, 440);
    if (QScreen* screen = owner ? owner->screen() : nullptr)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
    answerlater(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (filterindex) *filterindex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().front();
}

}  // namespace vek::shell
