// The load front end of the File menu and the loader's progress dialogs.
#include "vek/shell/loaddialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "vek/resources/menus.h"
#include "vek/shell/controls.h"
#include "vek/shell/shell.h"

namespace vek::shell {

namespace {

// The open dialog's filters; the first also takes our assembler's *.o.
const char* const kFilters[] = {"PPC Files(*.PPC *.ppc *.o *.O)", "S19 Files(*.s19 *.S19)", "All Files(*.*)"};

// Stores the path at the top of the recent list, then splits it at its last ':', '/' or '\\'. For
// example, "/src/a.ppc" is stored as Directory "/src" and File "a.ppc". A path with no separator
// becomes the File, with an empty Directory. The open dialog's filter index is stored as well, and
// the File menu's entries are rebuilt.
void rememberload(MainWindow& frame, const std::string& path, int index) {
    Settings& s = frame.settings();
    rememberrecentfile(s, path);
    const size_t cut = path.find_last_of(":/\\");
    s.write("Load", "File", cut == std::string::npos ? path : path.substr(cut + 1));
    s.write("Load", "Directory", cut == std::string::npos ? std::string() : path.substr(0, cut));
    s.write("Load", "Index", std::to_string(index));
    rebuildrecentmenu(frame);
}

// A non-empty start runs "load /O:<start> <path>" as a command line; otherwise the program is
// loaded directly. Either way the journal records the equivalent command.
void load(MainWindow& frame, const std::string& path, const std::string& start = {}) {
    if (!start.empty()) {
        frame.journal.push_back("load /O:" + start + " " + path);
        frame.commands()->docmd("load /O:" + start + " " + path);
        return;
    }
    frame.journal.push_back("load " + path);
    frame.commands()->loadprogram(path);
}

}  // namespace

// Moves path to slot 1 and keeps up to four other names in their previous order, dropping empty
// slots and any earlier copy of path. For example, slots a,b,c,d,e with c loaded become c,a,b,d,e.
// With a new f they become f,a,b,c,d, and e is dropped. Slots left over are written empty.
void rememberrecentfile(Settings& settings, const std::string& path) {
    std::vector<std::string> older;
    for (int i = 1; i <= 5; ++i) {
        std::string p = settings.read("Files", std::to_string(i), "");
        if (!p.empty() && p != path) older.push_back(p);
    }
    settings.write("Files", "1", path);
    for (size_t i = 0; i < 4; ++i) settings.write("Files", std::to_string(i + 2), i < older.size() ? older[i] : "");
}

// Earlier recent entries (data 180 to 184) and the separator marked -180 are removed before new
// ones are added, so rebuilding never doubles them. Removed actions are deleted through the event
// loop rather than at once.
void rebuildrecentmenu(MainWindow& frame) {
    QMenu* file = frame.menuat(vek::resources::FileMenu);
    if (!file) return;
    for (QAction* a : file->actions()) {
        const int id = a->data().toInt();
        if ((id >= 180 && id <= 184) || id == -180) {
            file->removeAction(a);
            a->deleteLater();
        }
    }
    QAction* separator = file->addSeparator();
    separator->setData(-180);
    for (int i = 0; i < 5; ++i) {
        const std::string name = frame.settings().read("Files", std::to_string(i + 1), "");
        // The list ends at the first empty slot. Entry i gets key &i+1 and id 180+i, and dispatch
        // routes that id to openrecent.
        if (name.empty()) break;
        QAction* a = file->addAction(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(name)));
        const int32_t id = 180 + i;
        a->setData(id);
        QObject::connect(a, &QAction::triggered, &frame, [&frame, id] { frame.dispatch(id); });
    }
}

// Id 102 loads the given path without a dialog. Any other id asks for a file, starting from the
// remembered directory and file name. Returns false when there is no command host, no path, or the
// dialog is cancelled.
bool openprogram(MainWindow& frame, int32_t id, const std::string& path, const std::string& start) {
    if (!frame.commands()) return false;
    if (id == 102) {
        if (path.empty()) return false;
        // one form for a file from the command line, the recent files and
        // the dialog: its full path (the caption and the recent list show it)
        const std::string file = platform::fullpath(path);
        load(frame, file);
        // A file loaded directly is kept in the recent list only when hasdebug reports debug
        // information.
        if (frame.commands()->hasdebug()) rememberload(frame, file, 1);
        return true;
    }
    const QString title = id == 103 ? "Load and Start" : "Load";
    std::string dir = frame.settings().read("Load", "Directory", "");
    // The separator lets the remembered file name be appended straight onto the directory.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    QStringList filters;
    for (const char* f : kFilters) filters << f;
    int index = 1;
    const QString chosen =
        askfile(&frame, FileAsk::Open, title, QString::fromStdString(dir + frame.settings().read("Load", "File", "")),
                filters.join(";;"), &index);
    if (chosen.isEmpty()) return false;
    const std::string file = chosen.toStdString();
    load(frame, file, start);
    // askfile reports the chosen filter in index; the stored value is kept at 1 or above.
    rememberload(frame, file, std::max(1, index));
    return true;
}

void openrecent(MainWindow& frame, int32_t id) {
    // Recent id 180 reads slot "1", and so on up to 184 and slot "5". An absent slot gives the
    // name "ERROR.C".
    const std::string path = frame.settings().read("Files", std::to_string(id - 179), "ERROR.C");
    CommandHost* commands = frame.commands();
    const std::string loaded = commands ? commands->programpath() : std::string();
    // Both paths are made full before comparing, so a relative recent name still matches the
    // loaded program.
    if (!loaded.empty() && platform::fullpath(path) == platform::fullpath(loaded)) {
        // the program loaded now (built again, say): its new build keeps the
        // user's events and monitors, as the reload does
        const std::string file = platform::fullpath(path);
        frame.journal.push_back("load " + file);
        commands->reloadprogram(file);
        if (commands->hasdebug()) rememberload(frame, file, 1);
        return;
    }
    openprogram(frame, 102, path);
}

// Returns false when the dialog is not accepted. An empty Start field still returns true, and load
// then runs without /O.
bool askgofrom(MainWindow& frame, std::string& start) {
    QDialog dialog(&frame);
    dialog.setWindowTitle("Start From");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel("Start:", &dialog), 0, 0);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("start");
    grid->addWidget(field, 0, 1);
    auto* ok = new QPushButton("&Ok", &dialog);
    ok->setDefault(true);
    grid->addWidget(ok, 1, 1, Qt::AlignRight);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    answerlater(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    start = field->text().trimmed().toStdString();
    return true;
}

void reloadsegs(MainWindow& frame) {
    CommandHost* commands = frame.commands();
    if (!commands) return;
    const std::vector<std::string> lines = commands->segmentlines();
    if (lines.empty()) {
        commands->reloadsegments({});  // reports that there is no list
        return;
    }
    QDialog dialog(&frame);
    dialog.setWindowTitle("File Load");
    auto* grid = new QGridLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("segments");
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const std::string& line : lines) list->addItem(QString::fromStdString(line));
    grid->addWidget(list, 0, 0, 1, 3);
    auto* all = new QPushButton("&Select All", &dialog);
    auto* ok = new QPushButton("&Ok", &dialog);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    grid->addWidget(all, 1, 0);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    QObject::connect(all, &QPushButton::clicked, list, &QListWidget::selectAll);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    answerlater(dialog);
    // On Ok the selected rows are passed as indices in list order. With no row selected, nothing
    // is reloaded.
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<size_t> which;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) which.push_back(size_t(i));
    if (!which.empty()) commands->reloadsegments(which);
}

// ---- the bar

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 16); }

// A total of 0 makes paintEvent fill the bar with the window colour and draw no progress.
void ProgressBar::restart(uint32_t total) {
    total_ = total;
    done_ = 0;
    update();
}

void ProgressBar::add(uint32_t amount) {
    // A sum that would wrap past UINT32_MAX stays at UINT32_MAX. For example, done 0xFFFFFFF0 plus
    // 0x20 would wrap to 0x10, which is less than done, so the bar counts as full. repaint paints
    // at once because the loader calls add in its own loop.
    done_ = done_ + amount < done_ ? UINT32_MAX : done_ + amount;
    repaint();
}

// done is capped at total, and the product is computed in 64 bits so it cannot overflow. For
// example, done 50, total 200 and width 198 give 9900/200 = 49 pixels.
int ProgressBar::filled(uint32_t done, uint32_t total, int width) {
    if (total == 0 || width <= 0) return 0;
    return int(uint64_t(std::min(done, total)) * uint64_t(width) / total);
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    if (total_ == 0) {
        p.fillRect(r, palette().window());
    } else {
        const int red = filled(done_, total_, r.width());
        // The done part is red and the remaining part orange.
        p.fillRect(QRect(r.left(), r.top(), red, r.height()), QColor(255, 0, 0));
        p.fillRect(QRect(r.left() + red, r.top(), r.width() - red, r.height()), QColor(255, 128, 0));
    }
    draw3d(p, r, true);
}

// ---- the dialogs

ProgressDialog::ProgressDialog(QWidget* owner, int dialog, const QString& text, uint32_t total) : QDialog(owner) {
    // The dialog is not modal because the loader keeps working while it shows; step pumps events
    // so its Cancel can still be heard.
    setModal(false);
    setWindowTitle(dialog == 0 ? "File Load" : "Building Debug Data");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    // Slot 0 holds the file, 1 the function, and 2 to 4 the segment, address and size. Rows not
    // built for this dialog kind leave their slot unset, and title, clear and texts test slots 1
    // to 4 before use.
    auto row = [&](int at, const char* label, int slot) {
        grid->addWidget(new QLabel(label, this), at, 0);
        fields_[slot] = new QLabel(this);
        fields_[slot]->setMinimumWidth(240);
        grid->addWidget(fields_[slot], at, 1);
    };
    row(0, "File", 0);
    if (dialog == 0) {
        row(1, "Load Segment", 2);
        row(2, "At", 3);
        row(3, "Size", 4);
    } else {
        row(1, "Function", 1);
    }
    bar_ = new ProgressBar(this);
    grid->addWidget(bar_, 4, 0, 1, 2);
    auto* cancel = new QPushButton("&Cancel", this);
    grid->addWidget(cancel, 5, 1, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    fields_[0]->setText(text);
    bar_->restart(total);
}

QLabel* ProgressDialog::field(int id) const {
    // Maps odd ids two apart onto slots: 101 to 0, 103 to 1, up to 109 to 4. Results outside 0 to
    // 4 give null.
    const int slot = (id - 101) / 2;
    return slot >= 0 && slot < 5 ? fields_[slot] : nullptr;
}

void ProgressDialog::title(const QString& name, uint32_t address, uint32_t size) {
    if (fields_[2]) fields_[2]->setText(name);
    if (fields_[3]) fields_[3]->setText(QString("0x%1").arg(address, 0, 16));
    if (fields_[4]) fields_[4]->setText(QString::number(size));
    // Each new segment starts the bar again from zero, measured in that segment's size. The
    // address is shown in hexadecimal, for example 0x1f00.
    bar_->restart(size);
}

void ProgressDialog::step(uint32_t amount) {
    bar_->add(amount);
    // Cancel and Escape are heard; the windows are looked at every 10 ms.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastpump_ >= 10) {
        lastpump_ = now;
        QApplication::processEvents();
    }
}

void ProgressDialog::clear() {
    // The File Load dialog keeps its file field, which holds the loaded file; the debug-data
    // dialog clears that field too.
    for (int slot : {1, 2, 3, 4})
        if (fields_[slot]) fields_[slot]->clear();
    if (windowTitle() != "File Load") fields_[0]->clear();
    update();
}

void ProgressDialog::texts(const QString& file, const QString& function) {
    fields_[0]->setText(file);
    if (fields_[1]) fields_[1]->setText(function);
}

void ProgressDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect outer = rect().adjusted(3, 3, -4, -4);
    draw3d(p, outer, true);
    draw3d(p, outer.adjusted(4, 5, -4, -5), false);
}

// ---- the loader's calls

LoadProgress::~LoadProgress() { progressclose(); }

bool LoadProgress::stopped() {
    // Cancel, or the frame's stop request when this object started the run state, rejects the
    // dialog. Returns true once a stop was latched or the dialog is cancelled.
    if (dialog_ && (dialog_->cancelled() || (!wasrunning_ && frame_.stoprequested()))) dialog_->reject();
    return stopped_ || (dialog_ && dialog_->cancelled());
}

void LoadProgress::progressopen(int dialog, std::string_view text, uint32_t total) {
    // Only one progress dialog exists at a time, so an open one is closed first. Opening a File
    // Load dialog clears the stop flag, while a debug-data dialog keeps an earlier stop.
    if (dialog_) progressclose();
    if (dialog == 0) stopped_ = false;
    wasrunning_ = frame_.running();
    // The run state is set only if the frame was not already running; progressclose then turns it
    // back off under the same condition.
    if (!wasrunning_) frame_.setrunstate(true);
    dialog_ = new ProgressDialog(&frame_, dialog, QString::fromUtf8(text.data(), int(text.size())), total);
    dialog_->show();
    if (responder().dialog) responder().dialog(dialog_);
    // Events are processed once so the new dialog appears before the loader continues.
    QApplication::processEvents();
}

void LoadProgress::progressclose() {
    if (!dialog_) return;
    // The flag is set afresh on every close: it is true only when a File Load dialog was
    // cancelled, so cancelling the debug-data dialog leaves no stop behind.
    stopped_ = dialog_->cancelled() && dialog_->windowTitle() == "File Load";
    delete dialog_;
    dialog_ = nullptr;
    if (!wasrunning_) frame_.setrunstate(false);
}

void LoadProgress::progresstitle(std::string_view title, uint32_t address, uint32_t size) {
    if (dialog_) dialog_->title(QString::fromUtf8(title.data(), int(title.size())), address, size);
}

void LoadProgress::progressstep(uint32_t amount) {
    if (!dialog_) return;
    dialog_->step(amount);
    // Once stopped() reports a stop, the flag stays set until the dialog closes or a new File Load
    // dialog opens.
    if (stopped()) stopped_ = true;
}

void LoadProgress::progressclear() {
    if (dialog_) dialog_->clear();
}

void LoadProgress::progresstexts(std::string_view file, std::string_view function) {
    if (dialog_)
        dialog_->texts(QString::fromUtf8(file.data(), int(file.size())),
                       QString::fromUtf8(function.data(), int(function.size())));
}

}  // namespace vek::shell
