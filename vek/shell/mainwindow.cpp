// The frame: menus, tool bar, status bar, MDI area, the command dispatcher,
// run-state switching, function keys and the settings it reads and writes.
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDateTime>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "vek/core/support/callbacks.h"
#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"
#include "vek/resources/help.h"
#include "vek/resources/menus.h"
#include "vek/shell/loaddialogs.h"
#include "vek/shell/sessions.h"
#include "vek/shell/shell.h"
#include "vek/command/expr/expr.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/ext.h"
#include "vek/shell/extdialogs.h"
#include "vek/shell/gotill.h"
#include "vek/shell/amclink.h"
#include "vek/shell/arrange.h"

namespace vek::shell {

namespace res = vek::resources;

namespace {

// The Windows menu's entries of the open windows: this id, then on.
constexpr int32_t kFirstChild = 25000;

// Commands that carry a check mark.
const std::set<int32_t> kCheckable = {109, 110, 112, 190, 191, 192, 193, 300, 301, 310, 320, 330, 335, 336, 340,
                                      390, 460, 461, 462, 463, 633, 634, 635, 10000, 10014, 10010, 10011,
                                      10012, 10013};

// Commands refused (with a beep) while the target runs.
const std::set<int32_t> kNeedStopped = {101, 102, 103, 104, 107, 109, 110, 117, 146, 201, 202, 203, 204, 205, 206,
                                        207, 208, 209, 210, 211, 212, 213, 216};

// The tool-bar entries that only work on a stopped target.
const int32_t kStoppedTools[] = {101, 805, 806, 204, 203, 205, 201};

// A gauge drawn from its model: a sunken frame, filled in red.
class GaugeBar : public QWidget {
public:
    GaugeBar(const Gauge& g, QWidget* parent) : QWidget(parent), gauge_(g) { setFixedWidth(104); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!gauge_.on) return;
        QPainter p(this);
        QRect r = rect().adjusted(0, 2, -1, -3);
        QStyleOption frame;   // the style reads the option: never null
        frame.initFrom(this);
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r);
        int w = gauge_.fill(100);
        if (w > 0) p.fillRect(QRect(r.left() + 1, r.top() + 1, w, r.height() - 1), QColor(255, 0, 0));
    }

private:
    const Gauge& gauge_;
};

QColor qcolour(Colour c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
Colour colourref(const QColor& q) {
    return static_cast<Colour>(q.red()) | static_cast<Colour>(q.green()) << 8 | static_cast<Colour>(q.blue()) << 16;
}

struct FontChoice {
    int32_t id;
    FontKind kind;
};
constexpr FontChoice kFontChoices[] = {
    {401, FontKind::Source},  {402, FontKind::Assembler}, {403, FontKind::Register}, {404, FontKind::Monitor},
    {405, FontKind::Stack},   {406, FontKind::Command},   {408, FontKind::Memory},   {409, FontKind::Browser},
};

// Source and browser windows share one text colour (kept in the source
// font's place); every other font kind has its own.
FontKind textslot(FontKind kind) { return kind == FontKind::Browser ? FontKind::Source : kind; }

struct ColourChoice {
    int32_t id;
    int key;       // Config colour key, -1: palette only
    int palette;   // palette entry, -1: none
};
constexpr ColourChoice kColourChoices[] = {
    {411, Config::Source, -1},      {412, Config::Assembler, -1},   {413, Config::Instruction, -1},
    {414, Config::BkptOn, 12},      {415, Config::BkptOff, 13},     {416, Config::Memory, 10},
    {417, Config::CKeyword, 5},     {420, Config::CLibrary, 6},     {421, Config::Comments, 7},
    {422, Config::Mnemonics, 11},   {423, Config::Preprocessor, 14}, {424, Config::Defines, 16},
    {425, Config::Typedefs, 17},    {426, Config::Search, 18},
};

// The windows a layout keeps: the key of each, the command that opens it
// and its rectangle in the settings, in the order the settings list them.
struct LayoutRow {
    const char* key;
    int32_t id;
    Window window;
};
constexpr LayoutRow kLayoutRows[] = {{"Registers", 310, Window::Reg},  {"Command", 300, Window::Cmd},
                                     {"Locals", 335, Window::Locals},  {"Globals", 336, Window::Globals},
                                     {"Stack", 330, Window::Stack},    {"Monitors", 340, Window::Mon},
                                     {"Disassembly", 320, Window::Disa}};
// The order they open in at a start.
constexpr int32_t kRestoreOrder[] = {310, 320, 330, 340, 335, 336, 300};

const LayoutRow& layoutrow(int32_t id) {
    for (const LayoutRow& row : kLayoutRows)
        if (row.id == id) return row;
    return kLayoutRows[0];
}

}  // namespace

Responder& responder() {
    static Responder r;
    return r;
}

bool nowaittest() {
    const char* v = std::getenv("VEK_TEST_NOWAIT");
    return v && *v && !responder().box && !responder().dialog;
}

int& unanswered() {
    static int n = 0;
    return n;
}

void answerlater(QDialog& dialog) {
    if (responder().dialog) {
        QMetaObject::invokeMethod(&dialog, [&dialog] { responder().dialog(&dialog); }, Qt::QueuedConnection);
    } else if (nowaittest()) {
        QMetaObject::invokeMethod(
            &dialog,
            [&dialog] {
                if (!dialog.isModal()) return;   // (one shown beside the windows waits for nobody)
                std::fprintf(stderr, "vek: a dialog waits for a person in a test: %s\n",
                             dialog.windowTitle().toLocal8Bit().constData());
                ++unanswered();
                dialog.reject();
            },
            Qt::QueuedConnection);
    }
}

void placeatclick(QWidget* dialog, QPoint at) { dialog->move(at + QPoint(0, 18)); }

bool displayavailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

MainWindow::MainWindow(Settings& settings, CommandHost* commands, FrameOptions options)
    : settings_(settings), commands_(commands), options_(options) {
    setWindowTitle("Vek");
    // boxes from the start on (a settings file that cannot be written)
    platform::setwindowhost(this);
    customcolours_.fill(0xffffff);
    textcolours_.fill(0);
    ScreenMetrics screen;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        screen.width = s->geometry().width();
        screen.height = s->geometry().height();
    }
    screen.caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    screen.scrollbar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    readconfig(settings_, config, screen);
    // the arrangement is known before any window opens (free positions
    // place the first ones at their remembered rectangles)
    std::string tile = settings_.read("Options", "Tile", "Cascade");
    char t = tile.empty() ? 'c' : static_cast<char>(tile[0] | 0x20);
    arrangement_ = t == 'h' ? 191 : t == 'v' ? 192 : t == 'f' ? 193 : 190;

    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    buildmenus();
    buildstatusbar();
    dispatch(392);

    // size and place from the main window rectangle
    Rect r = config.rect(Window::Vek);
    const Box given = rectbox(r.left, r.top, r.right, r.bottom);
    int w = given.w, h = given.h;
    bool maximise = w >= screen.width && h >= screen.height;
    w = std::max(w, screen.width / 2);
    h = std::max(h, screen.height / 2);
    // no larger than the screen, its middle on a screen (else at the top
    // left), whatever numbers the file holds
    if (screen.width > 0) w = std::min(w, screen.width);
    if (screen.height > 0) h = std::min(h, screen.height);
    QPoint origin(r.left, r.top);
    const int64_t midx = int64_t(r.left) + w / 2, midy = int64_t(r.top) + h / 2;
    if (midx > std::numeric_limits<int>::max() || midy > std::numeric_limits<int>::max() ||
        !QGuiApplication::screenAt(QPoint(int(midx), int(midy))))
        origin = QPoint(0, 0);
    if (maximise) {
        w -= 20;
        h -= 20;
        origin += QPoint(10, 10);
    }
    placed_ = {origin.x(), origin.y(), origin.x() + w, origin.y() + h};
    resize(w, h);
    move(origin);
    // the numbers are the frame's: once the window manager framed the
    // window, its size is made less the frame's edges
    if (!maximise && options_.normalshow) {
        framewanted_ = placed_;
        framefits_ = 4;
    }
    if (maximise && options_.normalshow) setWindowState(Qt::WindowMaximized);
    if (!options_.normalshow) setWindowState(Qt::WindowMinimized);
    screen.width = r.right;
    screen.height = r.bottom;
    readrects(settings_, config, screen);
    qApp->installEventFilter(this);
    setstatus(0, " Command");
}

MainWindow::~MainWindow() {
    // the children go after this part of the window: they must not call back
    if (cmdhost_) QObject::disconnect(cmdhost_, nullptr, this, nullptr);
    QObject::disconnect(mdi_, nullptr, nullptr, nullptr);
    qApp->removeEventFilter(this);
    if (&platform::windowhost() == this) platform::setwindowhost(nullptr);
}

// ---- menus, tool bar, status bar ----

void MainWindow::buildmenus() {
    std::vector<QMenu*> stack;
    for (const res::MenuRow& row : res::mainmenu()) {
        QMenu* parent = row.depth > 0 && static_cast<size_t>(row.depth) <= stack.size()
                            ? stack[static_cast<size_t>(row.depth - 1)]
                            : nullptr;
        stack.resize(static_cast<size_t>(row.depth));
        switch (row.kind) {
        case res::MenuKind::Popup: {
            QMenu* menu = parent ? parent->addMenu(QString::fromLatin1(row.text))
                                 : menuBar()->addMenu(QString::fromLatin1(row.text));
            menu->menuAction()->setData(row.id);
            menu->menuAction()->setProperty("popup", true);
            connect(menu, &QMenu::hovered, this, [this](QAction* a) {
                showmenuhelp(a->isSeparator() ? -1 : a->data().toInt());
            });
            connect(menu, &QMenu::aboutToHide, this, [this] { showmenuhelp(-1); });
            if (row.depth == 0 && row.id == 19901)
                connect(menu, &QMenu::aboutToShow, this, [this] { addrecentfiles(); });
            if (row.depth == 0 && row.id == 19922)
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { listchildren(menu); });
            stack.push_back(menu);
            break;
        }
        case res::MenuKind::Separator:
            if (parent) parent->addSeparator();
            break;
        case res::MenuKind::Item: {
            if (!parent) break;
            QAction* a = parent->addAction(QString::fromLatin1(row.text));
            int32_t id = row.id;
            a->setData(id);
            a->setCheckable(kCheckable.count(id) != 0);
            connect(a, &QAction::triggered, this, [this, id] { dispatch(id); });
            break;
        }
        }
    }
    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction* a) { showmenuhelp(a->data().toInt()); });
    setchecked(109, true);
    setchecked(112, true);
    setchecked(10000, true);
    setchecked(10010, true);
    setchecked(634, true);
    setchecked(arrangement_, true);
    setchecked(460, true);
    setchecked(390, true);
}

void MainWindow::buildtoolbar() {
    toolbar_ = new QToolBar("Tool Bar", this);
    toolbar_->setObjectName("toolbar");
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(16, 16));
    for (const res::ToolRow& row : res::toolbar()) {
        if (row.id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        QIcon icon = row.id == 101 ? style()->standardIcon(QStyle::SP_DialogOpenButton) : picture(row.bitmap);
        const char* tip = res::tooltip(row.id);
        QAction* a = toolbar_->addAction(icon, tip ? QString::fromLatin1(tip) : QString());
        int32_t id = row.id;
        a->setData(id);
        a->setCheckable(row.check);
        if (row.check) a->setChecked(false);
        connect(a, &QAction::triggered, this, [this, id, a] {
            // a check button shows its window's state, not the click
            if (a->isCheckable()) a->setChecked(!a->isChecked());
            dispatch(id);
        });
        tools_[id] = a;
    }
    tools_[1]->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, toolbar_);
}

void MainWindow::buildstatusbar() {
    QStatusBar* bar = statusBar();
    for (size_t i = 0; i < parts_.size(); ++i) {
        parts_[i] = new QLabel(bar);
        parts_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(parts_[i]);
    }
    gaugebar_ = new GaugeBar(gauge_, bar);
    bar->addPermanentWidget(gaugebar_);
    dividestatus();
}

void MainWindow::dividestatus() {
    int w = width() - 20 - 120;
    if (w < 8) w = 8;
    const int edges[] = {w >> 2, w >> 1, (w >> 1) + (w >> 2), w};
    int left = 0;
    for (size_t i = 0; i < parts_.size(); ++i) {
        parts_[i]->setFixedWidth(std::max(1, edges[i] - left));
        left = edges[i];
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    dividestatus();
}

QAction* MainWindow::action(int32_t id) const {
    std::vector<QMenu*> todo;
    for (QAction* a : menuBar()->actions())
        if (a->menu()) todo.push_back(a->menu());
    while (!todo.empty()) {
        QMenu* m = todo.front();
        todo.erase(todo.begin());
        for (QAction* a : m->actions()) {
            if (a->menu()) todo.push_back(a->menu());
            else if (!a->isSeparator() && a->data().toInt() == id) return a;
        }
    }
    return nullptr;
}

QAction* MainWindow::toolaction(int32_t id) const {
    auto it = tools_.find(id);
    return it == tools_.end() ? nullptr : it->second;
}

QMenu* MainWindow::menuat(int position) const {
    QList<QAction*> list = menuBar()->actions();
    return position >= 0 && position < list.size() ? list[position]->menu() : nullptr;
}

namespace {
QAction* entryat(QMenu* menu, int position) {
    if (!menu) return nullptr;
    QList<QAction*> list = menu->actions();
    return position >= 0 && position < list.size() ? list[position] : nullptr;
}
}  // namespace

void MainWindow::setchecked(int32_t id, bool on) {
    if (QAction* a = action(id)) a->setChecked(on);
}

void MainWindow::radio(int32_t first, int32_t last, int32_t id) {
    for (int32_t i = first; i <= last; ++i) setchecked(i, i == id);
}

void MainWindow::tbcheck(int32_t id, bool shown) {
    if (QAction* a = toolaction(id)) {
        a->setEnabled(true);
        a->setChecked(shown);
    }
}

void MainWindow::tbrunstate(bool running) {
    for (int32_t id : kStoppedTools)
        if (QAction* a = toolaction(id)) a->setEnabled(!running && !stoppable_);
    if (QAction* a = toolaction(1)) a->setEnabled(running || stoppable_);
}

void MainWindow::setstoppable(bool on) {
    stoppable_ = on;
    tbrunstate(running_);
}

QString MainWindow::statustext(int part) const {
    return part >= 0 && part < 4 ? parts_[static_cast<size_t>(part)]->text() : QString();
}

void MainWindow::setstatus(int part, std::string_view text) {
    platform::WindowHost::setstatus(part, text);
    if (part >= 0 && part < 4 && parts_[static_cast<size_t>(part)])
        parts_[static_cast<size_t>(part)]->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

void MainWindow::showmenuhelp(int32_t id) {
    if (running_) return;
    menuhelp_ = id != -1;
    const char* text = id == -1 ? nullptr : res::menuhelp(id);
    setstatus(0, text && *text ? text : " Command ");
}

void MainWindow::checkmenuleft() {
    // the menu bar left (Escape, a click elsewhere) with its help shown:
    // the menu is closed as far as the help goes
    if (!menuhelp_ || menuBar()->activeAction()) return;
    // a popup of the menu bar keeps its help; any other (a window's) does not
    for (QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
        if (w == menuBar()) return;
    showmenuhelp(-1);
}

void MainWindow::gauge(bool on, uint32_t total) {
    gauge_.set(on, total);
    gaugebar_->update();
}

void MainWindow::gaugeadd(uint32_t n) {
    gauge_.add(n);
    gaugebar_->repaint();
}

void MainWindow::addrecentfiles() {
    if (recentadded_) return;
    recentadded_ = true;
    rebuildrecentmenu(*this);
}

// ---- run state ----

void MainWindow::setrunstate(bool running) {
    running_ = running;
    if (running) stop_ = false;
    menustate.running = running;
    menustate.cmdopen = cmdhost_ != nullptr;
    applymenustate();
    tbrunstate(running);
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* host = dynamic_cast<HostWindow*>(sub))
            for (int core = 0; core < 2; ++core)
                if (Pane* pane = host->pane(core)) pane->setrunning(running);
    setcursor(running ? platform::Cursor::Wait : platform::Cursor::Arrow);
    menuBar()->update();
    lastpump_ = 0;
    // (a stop asked for now is the starting run's; the one that ended has
    // no use for one)
    pump();
    if (!running) stop_ = false;
}

void MainWindow::setsourcemenus(bool haslines) {
    menustate.haslines = haslines;
    applymenustate();
    menuBar()->update();
}

void MainWindow::applymenustate() {
    auto place = [this](res::MenuPlace p) {
        QMenu* menu = menuat(p.menu);
        return p.entry < 0 ? (menu ? menu->menuAction() : nullptr) : entryat(menu, p.entry);
    };
    auto set = [&](res::MenuPlace p) {
        if (QAction* a = place(p)) a->setEnabled(menustate.enabled(p));
    };
    for (res::MenuPlace p : res::runninggreys()) set(p);
    set(res::ShowCommandPlace);
    set({res::BrowseMenu, -1});
    set({res::ShowMenu, -1});
    if (auto* popup = findChild<QMenu*>("VARPOPUP"))
        for (QAction* a : popup->actions())
            for (int32_t id : res::runningvarpopup())
                if (a->data().toInt() == id) a->setEnabled(menustate.popupenabled(id));
}

void MainWindow::pump() {
    // the queue is looked at every 10 ms at most: looking costs more than a
    // simulated instruction
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastpump_ >= 10) {
        lastpump_ = now;
        const bool outer = pumping_;
        pumping_ = true;
        QCoreApplication::processEvents();
        pumping_ = outer;
    }
}

bool MainWindow::pumpmsgs() {
    pump();
    // a stop request is handed over once: the run or loop that asked
    // takes it, the next one starts without it
    const bool stop = stop_;
    stop_ = false;
    return stop;
}

void MainWindow::setcursor(platform::Cursor cursor) {
    platform::WindowHost::setcursor(cursor);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (cursor == platform::Cursor::Wait) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::beep() {
    ++beeps;
    QApplication::beep();
}

bool MainWindow::refused() {
    if (!busy()) return false;
    beep();
    return true;
}

// ---- keys ----

bool MainWindow::functionkey(int key, bool shift, bool ctrl) {
    int32_t id = keys.binding(key, shift, ctrl);
    if (id == 0) return false;
    dispatch(id);
    return true;
}

int titlewidth(const QWidget* window) {
    // window managers draw titles in a font larger than the application's
    // text (a fifth is allowed for), with an icon and three buttons beside
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.2);
    else if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() * 6 / 5);
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 6 * bar;
}

// Every dialog at its showing: as wide as its title, wholly on the screen.
static void fitdialog(QWidget* dialog) {
    const int need = titlewidth(dialog);
    if (dialog->width() < need) {
        // a box of a fixed size keeps one, as wide as its title
        if (dialog->minimumWidth() == dialog->maximumWidth()) {
            dialog->setFixedWidth(need);
        } else {
            dialog->setMaximumWidth(std::max(dialog->maximumWidth(), need));
            dialog->resize(need, dialog->height());
        }
    }
    // wholly on the screen it opens on
    QScreen* screen = QGuiApplication::screenAt(dialog->geometry().center());
    if (!screen) screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = dialog->frameGeometry();
    QPoint at = frame.topLeft();
    // (5 pixels short of the right and bottom edges, as the update dialogs
    // placed at a click keep)
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width() - 5)));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height() - 5)));
    // (a window's position is its frame's)
    if (at != frame.topLeft()) dialog->move(at);
}

// Whether a key sent to watched goes to an open menu or dialog, which takes
// it itself (Escape closes it) before the windows see it: a menu popup, a
// menu bar working by keys, a modal dialog.
static bool menuordialog(QObject* watched) {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
    auto* bar = qobject_cast<QMenuBar*>(watched);
    return bar && bar->activeAction();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == mdi_) followarea();
    if (framewanted_) {
        // the frame placed from a file: once the window manager framed (or
        // restored) the window, its frame is fitted again (its size, or
        // wholly when off the screen); a move that keeps the size, or the
        // user's first click or key, leaves the window where it is
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
            framewanted_.reset();
        } else if (((type == QEvent::Move || type == QEvent::Resize) && watched == windowHandle()) ||
                   (type == QEvent::WindowStateChange && watched == this)) {
            QMetaObject::invokeMethod(this, [this] {
                if (!framewanted_ || !isVisible() || (windowState() & ~Qt::WindowActive) != Qt::WindowNoState) return;
                const QRect now = frameGeometry(), want = wantedframe();
                QScreen* s = screen();
                if (now.size() == want.size() && now.topLeft() != want.topLeft() && s &&
                    s->availableGeometry().contains(now))
                    framewanted_.reset();
                if (!framewanted_ || now == want) return;
                if (framefits_-- <= 0) {
                    framewanted_.reset();
                    return;
                }
                fitframe();
            }, Qt::QueuedConnection);
        }
    }
    if (menuhelp_ && (watched == menuBar() || type == QEvent::MouseButtonPress ||
                      (type == QEvent::Show && qobject_cast<QMenu*>(watched))))
        QMetaObject::invokeMethod(this, [this] { checkmenuleft(); }, Qt::QueuedConnection);
    if (type == QEvent::Close && cmdhost_ && watched == cmdhost_) {
        // the window goes now; its object a little later
        cmdhost_->removeEventFilter(this);
        QObject::disconnect(cmdhost_, nullptr, this, nullptr);
        cmdhost_->hide();
        closecmd();
        return false;
    }
    if (type == QEvent::Show)
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
            fitdialog(dialog);
            // a message box sizes itself as it shows, after this: once more
            // when it has
            if (qobject_cast<QMessageBox*>(dialog))
                QMetaObject::invokeMethod(dialog, [dialog] { fitdialog(dialog); }, Qt::QueuedConnection);
        }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    int k = key->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z && !key->isAutoRepeat() && type != QEvent::ShortcutOverride) {
        if (type == QEvent::KeyPress) heldletters.insert(k);
        else heldletters.erase(k);
    }
    if (type != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    // Escape typed while a command runs (a run, or a loop of the statement
    // language that lets the windows work) is a stop request, unless a menu
    // or a dialog takes it
    if ((running_ || pumping_) && k == Qt::Key_Escape && !menuordialog(watched)) {
        stop_ = true;
        activateWindow();
        return true;
    }
    // the dialogs (key binding among them) read function keys themselves
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12 && !QApplication::activeModalWidget() &&
        !QApplication::activePopupWidget()) {
        bool shift = key->modifiers() & Qt::ShiftModifier, ctrl = key->modifiers() & Qt::ControlModifier;
        int n = k - Qt::Key_F1;
        if (functionkey(n, shift, ctrl)) return true;
        if (k == Qt::Key_F10 && !menuBar()->actions().isEmpty()) {
            menuBar()->setFocus();
            menuBar()->setActiveAction(menuBar()->actions().first());
            return true;
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::updatekeytexts() {
    MenuTexts texts;
    texts.text = [this](int32_t id, std::string& text) {
        QAction* a = action(id);
        if (!a) return false;
        text = a->text().toStdString();
        return true;
    };
    texts.settext = [this](int32_t id, const std::string& text) {
        if (QAction* a = action(id)) a->setText(QString::fromStdString(text));
    };
    updatemenutexts(keys, texts);
}

// ---- start and end ----

void MainWindow::startup() {
    // the stored rectangle is the frame's: take the frame's margins off
    startgeometry_ = geometry();
    keys.read(settings_);
    updatekeytexts();
    restorelayout();
    dispatch(arrangement_);
    std::string base = settings_.read("Options", "DefIntFormat", "D");
    char b = base.empty() ? 'd' : static_cast<char>(base[0] | 0x20);
    // the menu's command without writing the format back
    setintformat(b == 'o' ? 461 : b == 'h' ? 462 : b == 'b' ? 463 : 460, false);
    std::string var = settings_.read("Options", "VarFormat", "YES");
    char v = var.empty() ? 's' : static_cast<char>(var[0] | 0x20);
    varformat = v == 'f' ? 635 : v == 'b' ? 633 : 634;
    radio(633, 635, varformat);
    std::string symb = settings_.read("Options", "LOAD_SYMB_ONLY", "N");
    if (!symb.empty() && (symb[0] | 0x20) == 'y') dispatch(110);
    std::string autocmd = settings_.read("OPTIONS", "AUTOCMD", "NO");
    outstate().autocmd = !autocmd.empty() && (autocmd[0] | 0x20) == 'y';
    setstatus(0, " Command");
}

void MainWindow::shutdown() {
    if (saveonexit) saveconfiguration();
    keys.write(settings_);
}

void MainWindow::saveconfiguration() {
    config.loadsymbolsonly = !loadcode;
    shell::saveconfig(settings_, config, commands_ ? commands_->sourcepath() : std::string());
}

void MainWindow::savelayout() {
    settings_.write("LayOut", "Save", saveonexit ? "YES" : "NO");
    for (const LayoutRow& row : kLayoutRows) {
        Shown shown = Shown::No;
        if (row.id == 300) {
            if (cmdhost_) shown = cmdhost_->isMinimized() ? Shown::Iconic : Shown::Yes;
        } else if (auto it = views_.find(row.id); it != views_.end() && it->second.isopen()) {
            shown = it->second.isminimised && it->second.isminimised() ? Shown::Iconic : Shown::Yes;
        }
        settings_.write("LayOut", row.key, showntext(shown));
    }
    const char* tile = arrangement_ == 191 ? "HORIZONTAL" : arrangement_ == 192 ? "VERTICAL"
                                                          : arrangement_ == 193 ? "FREE" : "CASCADE";
    settings_.write("Options", "Tile", tile);
}

void MainWindow::restorelayout() {
    bool save = parseshown(settings_.read("LayOut", "Save", "")) == Shown::Yes;
    if (save != saveonexit) dispatch(112);
    for (int32_t id : kRestoreOrder) {
        const LayoutRow& row = layoutrow(id);
        Shown shown = parseshown(settings_.read("LayOut", row.key, ""));
        if (shown == Shown::No) continue;
        if (row.id == 300) {
            if (!cmdhost_) dispatch(300);
            if (shown == Shown::Iconic && cmdhost_) cmdhost_->showMinimized();
            continue;
        }
        auto it = views_.find(row.id);
        if (it == views_.end()) continue;
        if (!it->second.isopen()) dispatch(row.id);
        if (shown != Shown::Iconic) continue;
        if (QWidget* host = it->second.host ? it->second.host() : nullptr) host->showMinimized();
    }
}

QMdiSubWindow* MainWindow::viewhost(int32_t id) const {
    if (id == 300) return cmdhost_;
    auto it = views_.find(id);
    if (it == views_.end() || !it->second.isopen() || !it->second.host) return nullptr;
    return qobject_cast<QMdiSubWindow*>(it->second.host());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    if (!closing_) {
        closing_ = true;
        savelayout();
        std::string endfile = settings_.read("OPTIONS", "ENDFILE", "");
        if (!endfile.empty() && commands_) commands_->runendfile(endfile);
    }
    // closed while a command line runs (a loop lets the windows work): the
    // line ends, so that the program can end with its window (after the
    // end file, which runs whole)
    if (pumping_) stop_ = true;
    recordframe();
    event->accept();
}

// ---- windows ----

Rect MainWindow::framerect() const {
    // a frame placed from a file and left there keeps its numbers, whatever
    // edges the window manager has yet to draw round it, and wherever the
    // fit to the screen has yet to move it
    if (framewanted_) return *framewanted_;
    const QRect g = frameGeometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void MainWindow::recordframe() {
    if (isMinimized() || isMaximized()) return;
    if (framewanted_) {
        config.rect(Window::Vek) = framerect();
        return;
    }
    // a window nobody moved keeps the rectangle it was given exactly,
    // whatever frame the window system drew round it
    if (geometry() == startgeometry_) {
        config.rect(Window::Vek) = placed_;
        return;
    }
    config.rect(Window::Vek) = framerect();
}

Rect MainWindow::childrect(QMdiSubWindow* child) const {
    QRect g = child->geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void MainWindow::placechild(QMdiSubWindow* child, const Rect& r, int inset) {
    if (!child) return;
    const QSize area = mdi_->contentsRect().size();
    const Box b = keepinside(rectbox(r.left, r.top, r.right, r.bottom, inset),
                             {child->minimumWidth(), child->minimumHeight()}, {area.width(), area.height()});
    child->setGeometry(b.x, b.y, b.w, b.h);
}

void MainWindow::placeframe(const Rect& r) {
    // (a maximised window takes no place; the frame of a normal one may
    // have other edges: fitframe runs again when the window manager drew it)
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    framewanted_ = r;
    framefits_ = 4;
    fitframe();
}

QRect MainWindow::wantedframe() const {
    if (!framewanted_) return frameGeometry();
    const Rect& r = *framewanted_;
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize edges = frameedges();
    Box b = rectbox(r.left, r.top, r.right, r.bottom);
    b.x = int(std::clamp<int64_t>(int64_t(r.left) - area.x(), std::numeric_limits<int>::min() / 2,
                                  std::numeric_limits<int>::max() / 2));
    b.y = int(std::clamp<int64_t>(int64_t(r.top) - area.y(), std::numeric_limits<int>::min() / 2,
                                  std::numeric_limits<int>::max() / 2));
    b = keepinside(b, {minimumWidth() + edges.width(), minimumHeight() + edges.height()},
                   {area.width(), area.height()});
    return QRect(area.x() + b.x, area.y() + b.y, std::max(1 + edges.width(), b.w), std::max(1 + edges.height(), b.h));
}

QSize MainWindow::frameedges() const {
    const QRect g = frameGeometry(), inner = geometry();
    return {g.width() - inner.width(), g.height() - inner.height()};
}

void MainWindow::fitframe() {
    if (!framewanted_) return;
    // (the numbers are the frame's; the window's own size is less its edges)
    const QRect want = wantedframe();
    const QSize edges = frameedges();
    move(want.topLeft());
    resize(want.width() - edges.width(), want.height() - edges.height());
}

QFont MainWindow::kindfont(FontKind kind) const {
    const LogFont& lf = config.fonts[static_cast<size_t>(kind)];
    QFont f(QString::fromStdString(lf.face));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    int size = lf.height < 0 ? -lf.height : lf.height;
    f.setPixelSize(size > 0 && size < 200 ? size : 13);
    if (lf.weight > 0 && lf.weight <= 1000) f.setWeight(static_cast<QFont::Weight>(lf.weight));
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeout);
    if (!QFontInfo(f).fixedPitch()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPixelSize(f.pixelSize());
        fixed.setWeight(f.weight());
        fixed.setItalic(f.italic());
        fixed.setUnderline(f.underline());
        fixed.setStrikeOut(f.strikeOut());
        return fixed;
    }
    return f;
}

QList<QMdiSubWindow*> MainWindow::shownchildren(bool stacking) const {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : mdi_->subWindowList(stacking ? QMdiArea::StackingOrder : QMdiArea::CreationOrder)) {
        auto* host = dynamic_cast<HostWindow*>(w);
        if (!w->isMinimized() && !w->isHidden() && !(host && host->closed())) shown.push_back(w);
    }
    return shown;
}

int MainWindow::cascadestep() const {
    // one title bar down and across, as the window system cascades
    return style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
}

namespace {
Extent extent(QSize s) { return {s.width(), s.height()}; }
}  // namespace

void MainWindow::arrange(int id) {
    arrangement_ = id;
    radio(190, 193, id);
    if (id != 190 && id != 191 && id != 192) return;
    // a cascade keeps the stacking (the active window last, on top); tiles
    // go in the order the windows were opened
    const QList<QMdiSubWindow*> shown = shownchildren(id == 190);
    if (shown.isEmpty()) return;
    std::vector<Extent> least;
    for (QMdiSubWindow* w : shown) least.push_back(extent(w->minimumSize().expandedTo(w->minimumSizeHint())));
    const Extent area = extent(mdi_->contentsRect().size());
    const std::vector<Box> boxes = id == 190 ? cascaderects(least, area, cascadestep())
                                             : tilerects(least, area, id == 191);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Box& b = boxes[static_cast<size_t>(i)];
        shown[i]->setGeometry(b.x, b.y, b.w, b.h);
    }
}

void MainWindow::followarea() {
    const QSize now = mdi_->contentsRect().size();
    const QSize before = area_;
    area_ = now;
    if (before.isEmpty() || before == now) return;
    if (arrangement_ == 191 || arrangement_ == 192) {
        arrange(arrangement_);
        return;
    }
    // a window over the whole area stays so; the others stay inside it
    for (QMdiSubWindow* w : shownchildren(false)) {
        QRect g = w->geometry();
        if (g == QRect(QPoint(0, 0), before)) g = QRect(QPoint(0, 0), now);
        const Box b = keepinside({g.x(), g.y(), g.width(), g.height()}, extent(w->minimumSize()), extent(now));
        w->setGeometry(b.x, b.y, b.w, b.h);
    }
}

void MainWindow::mdiupdate() {
    if (arrangement_ == 191 || arrangement_ == 192) arrange(arrangement_);
}

Rect* MainWindow::ownrect(const QMdiSubWindow* child) {
    for (const LayoutRow& row : kLayoutRows)
        if (viewhost(row.id) == child) return &config.rect(row.window);
    return nullptr;
}

void MainWindow::childmoved(QMdiSubWindow* child) {
    if (!child || child->isMinimized() || child->isMaximized()) return;
    if (Rect* r = ownrect(child)) *r = childrect(child);
}

void MainWindow::addchild(HostWindow* child) {
    // with free positions a window with a rectangle of its own opens there
    if (arrangement_ == 193 && !child->testAttribute(Qt::WA_Moved))
        if (const Rect* r = ownrect(child)) placechild(child, Rect(*r));
    // a child placed already keeps its place with free positions
    const bool placed = child->testAttribute(Qt::WA_Moved);
    const QRect given = child->geometry();
    mdi_->addSubWindow(child);
    if (placed) child->setGeometry(given);
    child->relayout();
    const QSize least = child->minimumSize();
    const Extent area = extent(mdi_->contentsRect().size());
    if (arrangement_ == 190) {
        // the next cascade place; the first window takes the whole area,
        // the others their own size, so that they leave those under them
        // in view
        const int count = static_cast<int>(shownchildren(true).size());
        const Extent size = count == 0 ? area : extent(child->sizeHint());
        const Box b = cascadeslot(size, extent(least), area, count, cascadestep());
        child->setGeometry(b.x, b.y, b.w, b.h);
    } else if (!placed || arrangement_ != 193) {
        const int count = static_cast<int>(shownchildren(true).size());
        const Box b = cascadeslot(extent(child->sizeHint()), extent(least), area, count, cascadestep());
        child->setGeometry(b.x, b.y, b.w, b.h);
    }
    child->show();
    mdiupdate();
    syncchecks();
}

void MainWindow::inplaceof(QMdiSubWindow* child, QMdiSubWindow* other) {
    if (arrangement_ != 190 || !child || !other) return;
    const QList<QMdiSubWindow*> shown = shownchildren(false);
    if (shown.size() != 2 || !shown.contains(child) || !shown.contains(other)) return;
    const QRect g = other->geometry();
    const Box b = keepinside({g.x(), g.y(), g.width(), g.height()}, extent(child->minimumSize()),
                             extent(mdi_->contentsRect().size()));
    child->setGeometry(b.x, b.y, b.w, b.h);
}

void MainWindow::bringover(QMdiSubWindow* child, QMdiSubWindow* over) {
    if (!child || !over || !over->geometry().intersects(child->geometry())) return;
    const QList<QMdiSubWindow*> stack = shownchildren(true);
    if (stack.indexOf(over) <= stack.indexOf(child) || stack.indexOf(child) < 0) return;
    if (mdi_->activeSubWindow() == over) {
        mdi_->setActiveSubWindow(child);
    } else {
        over->stackUnder(child);
    }
}

void MainWindow::listchildren(QMenu* menu) {
    for (QAction* a : menu->actions())
        if (a->property("child").toBool()) delete a;
    const QList<QMdiSubWindow*> children = openchildren();
    if (children.isEmpty()) return;
    menu->addSeparator()->setProperty("child", true);
    QMdiSubWindow* active = mdi_->activeSubWindow();
    for (qsizetype i = 0; i < children.size(); ++i) {
        // the first nine with their number as the key
        const QString number = i < 9 ? QString("&%1 ").arg(i + 1) : QString("%1 ").arg(i + 1);
        // (a title's '&' is shown, not taken as a key mark)
        QAction* a = menu->addAction(number + QString(children[i]->windowTitle()).replace('&', "&&"));
        a->setProperty("child", true);
        a->setCheckable(true);
        a->setChecked(children[i] == active);
        const int32_t id = kFirstChild + static_cast<int32_t>(i);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { dispatch(id); });
    }
}

QList<QMdiSubWindow*> MainWindow::openchildren() const {
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        auto* host = dynamic_cast<HostWindow*>(w);
        if (!w->isHidden() && !(host && host->closed())) open.push_back(w);
    }
    return open;
}

void MainWindow::childgone() {
    if (closing_) return;
    syncchecks();
    mdiupdate();
}

void MainWindow::syncchecks() {
    for (const auto& [id, view] : views_) {
        const bool open = view.isopen && view.isopen();
        setchecked(id, open);
        if (QAction* a = toolaction(id)) a->setChecked(open);
    }
}

// ---- the command dispatcher ----

void MainWindow::command(const std::string& line) {
    journal.push_back(line);
    if (commands_) commands_->docmd(line);
}

int MainWindow::dispatch(int32_t id, const QString& param) {
    if (kNeedStopped.count(id) && refused()) return 0;
    switch (id) {
    case 1:
        activateWindow();
        stop_ = true;
        return 0;
    case 101:
    case 103:
        if (openprogram(*this, id) && id == 103) command("go");
        return 0;
    case 104: {
        std::string start;
        if (askgofrom(*this, start) && openprogram(*this, 103, {}, start)) command("go");
        return 0;
    }
    case 102:
        openprogram(*this, 102, param.toStdString());
        return 0;
    case 107:
        setcursor(platform::Cursor::Wait);
        command("zero");
        setcursor(platform::Cursor::Arrow);
        return 1;
    case 109:
    case 110: {
        loadcode = id == 109;
        radio(109, 110, id);
        QAction* popup = entryat(menuat(res::SetupMenu), 0);
        if (popup) popup->setText(loadcode ? "Load &Options  (Code and Symbols)" : "Load &Options  (Symbols Only)");
        if (QAction* load = action(101)) {
            // a bound key stays after the tab
            std::string text = load->text().toStdString();
            size_t tab = text.find('\t');
            std::string key = tab == std::string::npos ? "" : text.substr(tab > 0 && text[tab - 1] == ' ' ? tab - 1 : tab);
            load->setText(QString::fromStdString((loadcode ? "&Load (Code and Symbols)" : "&Load (Symbols Only)") + key));
        }
        return 0;
    }
    case 111: {
        savelayout();
        recordframe();
        saveconfiguration();
        return 0;
    }
    case 112:
        saveonexit = !saveonexit;
        setchecked(112, saveonexit);
        return 0;
    case 113: {
        std::string text = "Vek for PPC SIMULATION\nKernel: V5.6.33 (26 JUN 2012 - 32 bits)\n"
                           "Processor: P2.4e (28 MAR 2011)\nOrbelt Format";
        infobox({text});
        return 0;
    }
    case 117:
    case 145:
        close();
        return 0;
    case 180:
    case 181:
    case 182:
    case 183:
    case 184:
        if (!refused()) openrecent(*this, id);
        return 0;
    case 189: {
        std::string name = settings_.read("Files", "1", "");
        if (!name.empty() && commands_ && !refused()) {
            journal.push_back("load " + name);
            commands_->reloadprogram(name);
        }
        return 0;
    }
    case 190:
    case 191:
    case 192:
    case 193:
        arrange(id);
        return 0;
    case 201: command("go"); return 0;
    case 203: command("step"); return 0;
    case 204: command("istep"); return 0;
    case 205: command("ostep"); return 0;
    case 207: command("go"); return 1;
    case 208:
        command("zero /r");
        command("go");
        return 1;
    case 209: command("zero /r"); return 1;
    case 210:
        if (commands_) commands_->animate();
        return 0;
    case 211: command("mstep"); return 0;
    case 216: command("mcstep"); return 0;
    case 146:
        reloadsegs(*this);
        return 0;
    case 131:
    case 132:
    case 133:
    case 134:
        sessionmenu(*this, id);
        return 0;
    case 9200: amcconnect(); return 0;
    case 9201: amcdisconnect(); return 0;
    case 14000: showhelp(id); return 0;
    case 202:
    case 206:
    case 212:
    case 213: {
        std::string line = gotilldlg(id, programindex, this);
        if (!line.empty()) command(line);
        return 0;
    }
    case 300:
        showcmdwin(!cmdhost_);
        return 0;
    case 390:
        statusBar()->setVisible(!statusBar()->isVisible());
        setchecked(390, statusBar()->isVisible());
        return 0;
    case 392:
        if (!toolbar_) buildtoolbar();
        else toolbar_->setVisible(!toolbar_->isVisible());
        return 0;
    case 401: case 402: case 403: case 404: case 405: case 406: case 407: case 408: case 409:
        choosefont(id);
        return 0;
    case 411: case 412: case 413: case 414: case 415: case 416: case 417: case 420: case 421: case 422:
    case 423: case 424: case 425: case 426:
        choosecolour(id);
        return 0;
    case 460:
    case 461:
    case 462:
    case 463:
        setintformat(id, true);
        return 0;
    case 633:
    case 634:
    case 635: {
        const char* names[] = {"BRIEF", "Standard", "Full"};
        settings_.write("Options", "VarFormat", names[id - 633]);
        varformat = id;
        radio(633, 635, id);
        return 0;
    }
    case 1100:
    case 13005:
        return 0;
    case 1310:
        keybinddialog();
        return 0;
    case 10000:
        colouring = !colouring;
        setchecked(10000, colouring);
        // the windows read the flag as they paint: each is painted again
        // whole, also where a window over it leaves it in view
        repaintviews(id);
        return 0;
    case 10014:
        addresscolumn = true;
        coverage = 0;
        setchecked(10014, true);
        radio(10010, 10013, 10013);
        return 0;
    case 10013:
        coverage = 0;
        addresscolumn = false;
        setchecked(10014, false);
        radio(10010, 10013, 10013);
        return 0;
    case 10010:
    case 10011:
    case 10012:
        coverage = id;
        addresscolumn = false;
        setchecked(10014, false);
        radio(10010, 10013, id);
        return 0;
    case 13001:
    case 13002:
    case 13003:
        showhelp(id);
        return 0;
    case 1350: availdlg(this); return 0;
    case 1351: loadeddlg(this); return 0;
    case 1352:
        if (extpathdlg(this)) config.extenpath = extensions().extenpath;
        setstatus(0, " Command");
        return 0;
    default:
        break;
    }
    if (id >= 118 && id <= 121) return 0;
    if (id >= kFirstChild) {
        // a window chosen by name in the Windows menu comes forward
        const QList<QMdiSubWindow*> children = openchildren();
        if (id - kFirstChild < children.size()) {
            QMdiSubWindow* w = children[id - kFirstChild];
            if (w->isMinimized()) w->showNormal();
            mdi_->setActiveSubWindow(w);
            return 0;
        }
    }
    if (auto it = views_.find(id); it != views_.end()) {
        it->second.show(!it->second.isopen());
        syncchecks();
    } else if (viewcommand && viewcommand(id)) {
        return 0;
    } else if (exportstate().menucommand) {
        // Ids of extension items (AllocateMenuIDs, tool-bar buttons).
        CallOut out;
        exportstate().menucommand(int(id));
    }
    return 0;
}

// Default Int Format (460 to 463): the display radix of the value printer
// (decimal 0, octal 1, hexadecimal 2, binary 4), its check mark, and, from
// the menu, the settings file.
void MainWindow::setintformat(int32_t id, bool write) {
    constexpr const char* names[] = {"Decimal", "Octal", "Hexadecimal", "Binary"};
    constexpr int radixes[] = {0, 1, 2, 4};
    if (id < 460 || id > 463) return;
    if (write) settings_.write("Options", "DefIntFormat", names[id - 460]);
    vek::setradix(radixes[id - 460]);
    radio(460, 463, id);
    // the open windows show their integers so at once
    if (write && viewcommand) viewcommand(id);
}

// ---- help ----

void MainWindow::showhelp(int32_t id) {
    auto say = [this](const std::string& text) {
        platform::BoxRequest box;
        box.caption = "Help";
        box.text = text;
        box.icon = platform::BoxIcon::Information;
        messagebox(box);
    };
    switch (id) {
    case 13002: return say("No help on the C language is shipped with Vek.");
    case 13003: return say("No help on the C library is shipped with Vek.");
    case 14000: return say("Vek has no web page: its help is on the Help menu, On Vek.");
    default: break;
    }
    const QString path = QCoreApplication::applicationDirPath() + "/" + res::usehelpfile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return say("The help file " + path.toStdString() + " is missing.");
    if (!helpwindow_) {
        helpwindow_ = new QDialog(this, Qt::Window);
        helpwindow_->setObjectName("VEKUSE");
        helpwindow_->setWindowTitle("On Vek");
        auto* layout = new QVBoxLayout(helpwindow_);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QTextBrowser(helpwindow_);
        text->setOpenExternalLinks(false);
        layout->addWidget(text);
        helpwindow_->resize(640, 560);
    }
    auto* text = helpwindow_->findChild<QTextBrowser*>();
    text->setHtml(QString::fromUtf8(file.readAll()));
    helpwindow_->show();
    helpwindow_->raise();
    helpwindow_->activateWindow();
}

// ---- font and colour choice ----

void MainWindow::choosefont(int32_t id) {
    FontKind kind = FontKind::Source;
    for (const FontChoice& c : kFontChoices)
        if (c.id == id) kind = c.kind;
    // the dialog shows the font as drawn (its family and point size), chosen
    // after the list is limited to fixed pitch
    const QFont current = kindfont(kind);
    const QFontInfo drawn(current);
    QFont shown(drawn.family());
    shown.setPointSizeF(drawn.pointSizeF() > 0 ? drawn.pointSizeF() : 10);
    shown.setWeight(current.weight());
    shown.setItalic(current.italic());
    shown.setUnderline(current.underline());
    shown.setStrikeOut(current.strikeOut());
    // the style by its name: the dialog picks the first of the family's
    // styles otherwise (an oblique one)
    if (!drawn.styleName().isEmpty()) shown.setStyleName(drawn.styleName());
    QFontDialog dialog(this);
    dialog.setOption(QFontDialog::MonospacedFonts);
    dialog.setCurrentFont(shown);
    dialog.setWindowTitle("Font");
    QPushButton* colourbutton = new QPushButton("&Color...", &dialog);
    colourbutton->setObjectName("Color");
    uint32_t colour = colourref(textcolour(kind));
    QObject::connect(colourbutton, &QPushButton::clicked, &dialog, [&colour, &dialog] {
        QColorDialog ask(qcolour(colour), &dialog);
        ask.setWindowTitle("Color");
        answerlater(ask);
        if (ask.exec() == QDialog::Accepted) colour = colourref(ask.selectedColor());
    });
    if (auto* layout = dialog.layout()) layout->addWidget(colourbutton);
    answerlater(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    QFont f = dialog.selectedFont();
    LogFont lf = config.fonts[static_cast<size_t>(kind)];
    lf.face = f.family().left(31).toStdString();
    lf.height = -(f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize());
    lf.weight = f.weight();
    lf.italic = f.italic();
    lf.underline = f.underline();
    lf.strikeout = f.strikeOut();
    if (id == 407) {
        for (LogFont& each : config.fonts) each = lf;
        textcolours_.fill(colour);
        for (int k = 0; k < static_cast<int>(FontKind::Count); ++k) applyfont(static_cast<FontKind>(k));
    } else {
        config.fonts[static_cast<size_t>(kind)] = lf;
        textcolours_[static_cast<size_t>(textslot(kind))] = colour;
        applyfont(kind);
        // the other kind that shares the colour shows it too
        if (textslot(kind) == FontKind::Source)
            applyfont(kind == FontKind::Source ? FontKind::Browser : FontKind::Source);
    }
}

QColor MainWindow::textcolour(FontKind kind) const { return qcolour(textcolours_[static_cast<size_t>(textslot(kind))]); }

void MainWindow::applyfont(FontKind kind) {
    const QFont font = kindfont(kind);
    const QColor colour = textcolour(kind);
    if (kind == FontKind::Command && cmdedit_) {
        cmdedit_->setFont(font);
        QPalette text = cmdedit_->palette();
        text.setColor(QPalette::Text, colour);
        cmdedit_->setPalette(text);
    }
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* host = dynamic_cast<HostWindow*>(sub);
        if (!host) continue;
        bool took = false;
        for (int core = 0; core < 2; ++core) {
            Pane* pane = host->pane(core);
            if (!pane || pane->fontkind != static_cast<int>(kind)) continue;
            pane->setkindfont(font);
            pane->settextcolour(colour);
            took = true;
        }
        // a larger font may need a larger window
        if (took) host->relayout();
    }
}

void MainWindow::repaintviews(int32_t id) {
    if (colourschanged) colourschanged(id);
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        sub->update();
        for (QWidget* w : sub->findChildren<QWidget*>()) w->update();
    }
}

void MainWindow::choosecolour(int32_t id) {
    for (const ColourChoice& c : kColourChoices) {
        if (c.id != id) continue;
        Colour current = c.key >= 0 ? config.colours[static_cast<size_t>(c.key)] : config.palette.get(c.palette);
        QColorDialog dialog(qcolour(current), this);
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, qcolour(customcolours_[static_cast<size_t>(i)]));
        answerlater(dialog);
        if (dialog.exec() != QDialog::Accepted) return;
        for (int i = 0; i < 16; ++i)
            customcolours_[static_cast<size_t>(i)] = colourref(QColorDialog::customColor(i));
        applycolour(id, colourref(dialog.selectedColor()));
        return;
    }
}

void MainWindow::applycolour(int32_t id, Colour chosen) {
    for (const ColourChoice& c : kColourChoices) {
        if (c.id != id) continue;
        if (c.key >= 0) config.colours[static_cast<size_t>(c.key)] = chosen;
        if (c.palette >= 0) config.palette.setcolor(c.palette, chosen);
        repaintviews(id);
    }
}

// ---- the shell as a whole ----

Shell::Shell(CommandHost* commands, FrameOptions options) : settings(settingspath()) {
    frame_ = std::make_unique<MainWindow>(settings, commands, options);
}

Shell::~Shell() { frame_.reset(); }

}  // namespace vek::shell
