// Host windows with their menu strips, the Command window, the message
// boxes and the key-binding dialog.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"
#include "vek/resources/menus.h"
#include "vek/shell/shell.h"

namespace vek::shell {

// The first pass covers the direct children; the second catches any deeper widget that had its own
// font set (WA_SetFont), which would not inherit the new one; menus and menu bars are skipped in
// both passes.
void Pane::setkindfont(const QFont& font) {
    // the content, not the menu strip
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QMenuBar*>(w)) w->setFont(font);
    for (QWidget* w : findChildren<QWidget*>())
        if (w->testAttribute(Qt::WA_SetFont) && !qobject_cast<QMenuBar*>(w) && !qobject_cast<QMenu*>(w))
            w->setFont(font);
    keepmenus();
    updateGeometry();
    update();
}

// Only direct children get the colours, for both Text and WindowText; deeper widgets inherit the
// palette.
void Pane::settextcolour(const QColor& colour) {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QMenuBar*>(w)) continue;
        QPalette text = w->palette();
        text.setColor(QPalette::Text, colour);
        text.setColor(QPalette::WindowText, colour);
        w->setPalette(text);
    }
    keepmenus();
    update();
}

void Pane::keepmenus() {
    // a strip inside the content (the Monitors window's) would inherit
    // the content's font and colour: it keeps the menus' own
    for (QMenuBar* bar : findChildren<QMenuBar*>()) {
        // A strip gets back the application's default font and palette for its class.
        bar->setFont(QApplication::font(bar));
        bar->setPalette(QApplication::palette(bar));
    }
}


namespace res = vek::resources;

namespace {
constexpr const char* kPrompt = "Vek>";
// Must equal the length of kPrompt ("Vek>" is 4 characters); column checks and prompt stripping
// depend on it.
constexpr int kPromptLength = 4;
// The number of typed lines the history keeps.
constexpr size_t kHistory = 20;
// Once this many characters of output have gone out, the next complete line replaces the whole
// text.
constexpr size_t kReplaceAfter = 53248;
// A split bit of 0 means a host never splits.
constexpr uint32_t kSplitNone = 0;
}  // namespace

// ---- panes and hosts ----

bool hostwheel(QWidget* over, QWheelEvent* event) {
    // While walking up the parents, pane keeps the nearest Pane below the host, so the host knows
    // which half the wheel was over. Returns false when no HostWindow is an ancestor.
    const Pane* pane = nullptr;
    for (QWidget* w = over; w; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<HostWindow*>(w)) {
            host->wheel(event->angleDelta().y(), pane);
            event->accept();
            return true;
        }
        if (!pane) pane = dynamic_cast<const Pane*>(w);
    }
    return false;
}

namespace {

// Passes the wheel events of the widget it watches to the host; a wheel
// turned only sideways stays with the widget.
class WheelToHost : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // A wheel turned only sideways (y delta 0) is not taken, so the widget scrolls
        // horizontally itself.
        return widget && wheel->angleDelta().y() != 0 && hostwheel(widget, wheel);
    }
};

}  // namespace

// The filter is parented to the widget, so it is deleted along with it.
void wheeltohost(QWidget* widget) { widget->installEventFilter(new WheelToHost(widget)); }

void Pane::wheelEvent(QWheelEvent* event) {
    if (!hostwheel(this, event)) QWidget::wheelEvent(event);
}

namespace {

// A host's client area: its size hints are what the panes ask for.
class HostBody : public QWidget {
public:
    explicit HostBody(HostWindow* host) : QWidget(host), host_(host) {}
    // Both hints come from the panes, so the MDI subwindow sizes itself around what they ask for.
    QSize sizeHint() const override { return host_->panesize(false); }
    QSize minimumSizeHint() const override { return host_->panesize(true); }

private:
    HostWindow* host_;
};

}  // namespace

HostWindow::HostWindow(MainWindow& frame, const QString& title, uint32_t splitbit)
    : frame_(frame), splitbit_(splitbit) {
    setWindowTitle(title);
    setWindowIcon(picture("VIEWIcon"));
    // Closing deletes the window, which is why the destructor tells the frame.
    setAttribute(Qt::WA_DeleteOnClose);
    body_ = new HostBody(this);
    setWidget(body_);
}

HostWindow::~HostWindow() {
    // the frame looks again once this window has quite gone
    QPointer<MainWindow> frame(&frame_);
    QMetaObject::invokeMethod(
        &frame_, [frame] { if (frame) frame->childgone(); }, Qt::QueuedConnection);
}

// Widths take the maximum and heights add up, strips included. For example, panes of 300x100 and
// 400x150, each with a 20-pixel strip, give 400x290. Only pane 0 counts when the window is not
// split.
QSize HostWindow::panesize(bool minimum) const {
    QSize total(0, 0);
    bool any = false;
    for (int core = 0; core < (split() ? 2 : 1); ++core) {
        const Pane* pane = panes_[static_cast<size_t>(core)];
        if (!pane) continue;
        any = true;
        QSize s = minimum ? pane->minimumSizeHint() : pane->sizeHint();
        // An invalid hint falls back to the pane's minimum size, or to 360x200 for the preferred
        // size.
        if (!s.isValid()) s = minimum ? pane->minimumSize() : QSize(360, 200);
        const int strip = pane->strip ? pane->strip->sizeHint().height() : 0;
        total.setWidth(std::max(total.width(), s.width()));
        total.setHeight(total.height() + s.height() + strip);
    }
    // With no panes, the size is 0x0 at least and 360x200 preferred.
    if (!any) return minimum ? QSize(0, 0) : QSize(360, 200);
    return total;
}

QSize HostWindow::sizeHint() const { return defaultsize.isValid() ? defaultsize : QMdiSubWindow::sizeHint(); }

QRect HostWindow::closebutton() const {
    // A minimised or maximised window reports no button rect, so no click counts as a close there.
    if (isMinimized() || isMaximized()) return {};
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = windowFlags();
    option.titleBarState = int(windowState());
    option.text = windowTitle();
    const int height = style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
    option.rect = QRect(0, 0, width(), height);
    return style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, this);
}

void HostWindow::mousePressEvent(QMouseEvent* event) {
    // the close button closes at the first click, also on a window that
    // was not active (it only became active on that click)
    pressedclose_ = event->button() == Qt::LeftButton && closebutton().contains(event->position().toPoint());
    QMdiSubWindow::mousePressEvent(event);
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event) {
    const bool close = pressedclose_ && event->button() == Qt::LeftButton &&
                       closebutton().contains(event->position().toPoint());
    pressedclose_ = false;
    if (close) {
        event->accept();
        this->close();
        return;
    }
    QMdiSubWindow::mouseReleaseEvent(event);
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // A kept window refuses to close unless the whole frame is closing.
    if (keep && !frame_.closing()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // The base handler or an event filter may still refuse; then the window stays and the frame is
    // not told.
    if (!event->isAccepted()) return;
    closed_ = true;
    frame_.childgone();
}

// Splitting needs a nonzero bit, that bit set in the frame's splitmask, and a second pane.
bool HostWindow::split() const { return splitbit_ != kSplitNone && (frame_.splitmask & splitbit_) && panes_[1]; }

void HostWindow::setpane(int core, Pane* pane) {
    // Any odd core goes to slot 1 and any even one to slot 0.
    panes_[core & 1] = pane;
    pane->setParent(body_);
    pane->show();
    if (pane->strip) pane->strip->setParent(body_);
    relayout();
}

QMenuBar* HostWindow::newmenubar(Pane* pane, std::span<const res::MenuRow> menu, int core,
                                 std::function<void(int32_t)> handler) {
    auto* strip = new QMenuBar(body_);
    strip->setNativeMenuBar(false);
    // items that do not fit go behind the strip's extension button
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    std::vector<QMenu*> stack;
    for (const res::MenuRow& row : menu) {
        // A row's depth picks its parent: the popup at depth-1 on the stack, or the strip itself
        // at depth 0 or when the depth runs past the stack. The stack is cut to the row's depth
        // first. For example, Popup "File"(0), Item(1), Popup "Recent"(1), Item(2), Item(1) puts
        // the last item back under File.
        QMenu* parent = row.depth > 0 && static_cast<size_t>(row.depth) <= stack.size()
                            ? stack[static_cast<size_t>(row.depth - 1)]
                            : nullptr;
        stack.resize(static_cast<size_t>(row.depth));
        if (row.kind == res::MenuKind::Popup) {
            stack.push_back(parent ? parent->addMenu(row.text) : strip->addMenu(row.text));
            stack.back()->menuAction()->setData(row.id);
        } else if (row.kind == res::MenuKind::Separator) {
            // A separator at the top level of the strip is ignored.
            if (parent) parent->addSeparator();
        } else {
            int32_t id = row.id;
            QAction* a = parent ? parent->addAction(row.text) : strip->addAction(row.text);
            a->setData(id);
            // Each action's lambda holds its own copy of the handler and id; the strip is the
            // context, so the connection ends with the strip.
            QObject::connect(a, &QAction::triggered, strip, [handler, id] { handler(id); });
        }
    }
    // The corner holds the "status" and "tag" labels, which setbarstatus and relayout find by
    // their object names.
    auto* corner = new QWidget(strip);
    auto* box = new QHBoxLayout(corner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    auto* status = new QLabel(corner);
    status->setObjectName("status");
    auto* tag = new QLabel(corner);
    tag->setObjectName("tag");
    box->addWidget(status);
    box->addWidget(tag);
    strip->setCornerWidget(corner, Qt::TopRightCorner);
    strip->setProperty("core", core);
    pane->strip = strip;
    relayout();
    return strip;
}

void HostWindow::setbarstatus(QMenuBar* strip, const QString& text) {
    if (!strip) return;
    if (auto* label = strip->cornerWidget()->findChild<QLabel*>("status")) label->setText(text);
}

QString HostWindow::coretag(int core) const {
    // Unsplit windows show no tag; when split, pane 0 shows " z1 " and pane 1 shows " z0 ".
    if (!split() || frame_.splitmask == 0) return QString();
    return core == 0 ? " z1 " : " z0 ";
}

void HostWindow::wheel(int delta, const Pane* from) {
    // A wheel over pane 1 goes to pane 1; any other pane, or none, goes to pane 0.
    const size_t core = from && from == panes_[1] ? 1 : 0;
    Pane* pane = panes_[core];
    if (!pane) return;
    // a touchpad or a fine wheel turns by less than a notch at a time: the
    // turns add up, a line for each 120, the rest kept for the next
    int& turned = wheelrest_[core];
    // For example, touchpad deltas of 40, 40 and 50 leave 130 turned: one notch (a LineUp) and 10
    // kept. A total of -250 gives -2 notches, rounded toward zero, so two LineDowns with -10 kept.
    // Each delta is clamped to ±1000 notches.
    turned += std::clamp(delta, -120 * 1000, 120 * 1000);
    const int notches = turned / 120;  // toward zero
    turned -= notches * 120;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i)
        pane->vscroll(notches > 0 ? Scroll::LineUp : Scroll::LineDown);
    // EndScroll is sent even when no whole notch was reached.
    pane->vscroll(Scroll::EndScroll);
}

void HostWindow::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    // Only a normal-state geometry is remembered, so normalgeometry can report it while the window
    // is minimised.
    if (!isMinimized() && !isMaximized()) normal_ = geometry();
    frame_.childmoved(this);
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    if (!isMinimized() && !isMaximized()) normal_ = geometry();
    frame_.childmoved(this);
    relayout();
}

QRect HostWindow::normalgeometry() const { return isMinimized() && normal_.isValid() ? normal_ : geometry(); }

void HostWindow::relayout() {
    QRect area = body_->rect();
    bool halves = split();
    for (int core = 0; core < 2; ++core) {
        Pane* pane = panes_[static_cast<size_t>(core)];
        if (!pane) continue;
        if (core == 1 && !halves) {
            pane->hide();
            if (pane->strip) pane->strip->hide();
            continue;
        }
        // Halves split the height, the bottom half taking the odd pixel: a height of 301 gives 150
        // and 151.
        int top = halves ? (core == 0 ? 0 : area.height() / 2) : 0;
        int height = halves ? (core == 0 ? area.height() / 2 : area.height() - area.height() / 2) : area.height();
        int stripheight = pane->strip ? pane->strip->sizeHint().height() : 0;
        if (pane->strip) {
            pane->strip->setGeometry(0, top, area.width(), stripheight);
            pane->strip->show();
            QWidget* corner = pane->strip->cornerWidget();
            if (auto* tag = corner ? corner->findChild<QLabel*>("tag") : nullptr) tag->setText(coretag(core));
        }
        // Clamped at 0, so a pane smaller than its strip is not given a negative height.
        pane->setGeometry(0, top + stripheight, area.width(), std::max(0, height - stripheight));
        pane->show();
    }
    // never smaller than the panes need (a minimised window is its icon)
    if (isMinimized()) return;
    body_->updateGeometry();
    // The subwindow's minimum hint includes the body's, which is panesize(true). It is set only
    // when it changes, to avoid extra layout passes.
    const QSize least = QMdiSubWindow::minimumSizeHint();
    if (least != minimumSize()) setMinimumSize(least);
}

// ---- the Command window ----

namespace {

// The pane of the Command window: its edit line fills it.
class CmdPane : public Pane {
public:
    explicit CmdPane(QWidget* parent = nullptr) : Pane(parent) {}
    CmdEdit* edit = nullptr;
    // two lines of text at least
    QSize minimumSizeHint() const override {
        // Without an edit the hint is invalid, and panesize then uses the pane's minimumSize.
        if (!edit) return {};
        const QFontMetrics m(edit->font());
        const int frame = 2 * edit->frameWidth();
        // 16 average characters wide and two lines high, plus the frame on both sides.
        return {16 * m.averageCharWidth() + frame, 2 * m.lineSpacing() + frame};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        Pane::resizeEvent(event);
        if (edit) edit->setGeometry(rect());
    }
};

}  // namespace

CmdEdit::CmdEdit(MainWindow& frame, QWidget* parent)
    : QPlainTextEdit(parent), history(frame.cmdhistory), outcount(frame.cmdoutcount), inline_(frame.cmdinline),
      frame_(frame) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUndoRedoEnabled(false);
}

int CmdEdit::column() const { return textCursor().positionInBlock(); }

void CmdEdit::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // A view that was scrolled to the end stays at the end after the resize.
    const bool atend = bar->value() >= bar->maximum();
    QPlainTextEdit::resizeEvent(event);
    if (atend) bar->setValue(bar->maximum());
}

void CmdEdit::append(std::string_view text) {
    if (text.empty()) return;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    // Output of a menu command, a tool-bar button or a command file goes
    // above the prompt line, which stays the last line with what was typed
    // after the prompt; an earlier piece of output without its line end
    // goes on.
    QString held;
    // Unless a typed line is running (inline_), the prompt line is taken out, the output goes in
    // its place, and the prompt line with its typed text is put back after it.
    const bool below = !inline_ && document()->lastBlock().text().startsWith(kPrompt);
    if (below) {
        held = document()->lastBlock().text();
        c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        // The previous piece ended without a line end, so a break was added before the prompt;
        // removing it lets this piece continue that line.
        if (unfinished_ && !c.atStart()) c.deletePreviousChar();
    }
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view piece = text.substr(0, lf);
        QString q = QString::fromLatin1(piece.data(), static_cast<int>(piece.size()));
        // A final piece without a line end is inserted and stops the loop, leaving the line open.
        if (lf == std::string_view::npos) {
            c.insertText(q);
            outcount += piece.size();
            break;
        }
        if (outcount <= kReplaceAfter) {
            c.insertText(q);
        } else {
            // a long output starts a fresh text
            setPlainText(q);
            c = QTextCursor(document());
            c.movePosition(QTextCursor::End);
            outcount = 0;
        }
        c.insertBlock();
        outcount += piece.size();
        text.remove_prefix(lf + 1);
    }
    if (below) {
        // A partial last line gets its own break before the prompt, and the flag lets the next
        // append join onto it.
        unfinished_ = c.positionInBlock() != 0;
        if (unfinished_) c.insertBlock();
        c.insertText(held);
    }
    setTextCursor(c);
    ensureCursorVisible();
}

void CmdEdit::prompt() {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(kPrompt);
    setTextCursor(c);
    ensureCursorVisible();
}

void CmdEdit::showhistory(int position) {
    histpos_ = position;
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // Replaces everything from the start of the caret's line to the end with the prompt and the
    // chosen entry.
    c.insertText(QString(kPrompt) + QString::fromStdString(history[static_cast<size_t>(position)]));
    setTextCursor(c);
}

void CmdEdit::enter() {
    // a line typed while another goes on waits, at the prompt
    if (frame_.busy()) {
        frame_.beep();
        return;
    }
    // the whole last line runs, however long it is
    QString last = document()->lastBlock().text();
    // mid(kPromptLength) strips the prompt; a line without it runs as it stands.
    if (last.startsWith(kPrompt)) last = last.mid(kPromptLength);
    std::string line = last.toStdString();
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    setTextCursor(c);
    // the windows open before the line: those it opens show above this one
    QList<QPointer<QMdiSubWindow>> before;
    for (QMdiSubWindow* w : frame_.mdi()->subWindowList()) before.push_back(w);
    if (!line.empty()) {
        QPointer<CmdEdit> self(this);
        MainWindow& frame = frame_;
        // (a line typed while this one runs keeps the flag for this one)
        const bool outer = frame.cmdinline;
        frame.cmdinline = true;
        if (frame.commands()) {
            // The line is journalled before it runs.
            frame.journal.push_back(line);
            frame.commands()->doblock(line);
        }
        frame.cmdinline = outer;
        // the line (or a window used while it ran) may have closed the window
        if (!self) return;
        // Newest first, at most kHistory entries; a repeated line is stored again.
        if (history.size() >= kHistory) history.pop_back();
        history.insert(history.begin(), line);
        histpos_ = -1;
    }
    // A Command window that was closed and reopened during the command has a new edit; this one
    // then stops.
    if (frame_.cmdedit() != this) return;
    frame_.mdi()->setActiveSubWindow(frame_.cmdhost());
    // (the focus stays here, for the next line; a window a command opened,
    // monit's Monitors window, is not hidden under this one)
    for (QMdiSubWindow* w : frame_.mdi()->subWindowList())
        if (w != frame_.cmdhost() && w->isVisible() && !before.contains(w)) w->raise();
    setFocus();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // A break is added only when the output left the caret mid-line, so the prompt starts a fresh
    // line.
    if (end.positionInBlock() != 0) end.insertBlock();
    setTextCursor(end);
    prompt();
}

// Only the text typed after the prompt on the last line is edited: a
// selection that reaches into the output or the prompt (Select All) is
// dropped before a key edits, the caret going to the end.
void CmdEdit::keeptoline() {
    QTextCursor c = textCursor();
    // A selection starting at or after the end of the prompt on the last line is kept.
    if (!c.hasSelection() || c.selectionStart() >= document()->lastBlock().position() + kPromptLength) return;
    c.clearSelection();
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
}

void CmdEdit::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // Only keys that move left, delete or insert text give up a selection that reaches outside the
    // line.
    if (key == Qt::Key_Left || key == Qt::Key_Backspace ||
        (!event->text().isEmpty() && event->text()[0].isPrint()))
        keeptoline();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Backspace:
        // the prompt stays
        if (column() <= kPromptLength) {
            frame_.beep();
            return;
        }
        break;
    case Qt::Key_Up:
        // Up steps from -1 (the line being typed) to 0 (the newest) and on to older entries,
        // stopping at the oldest; Down goes back toward 0 but never returns to -1.
        if (histpos_ < 0) {
            if (!history.empty()) showhistory(0);
        } else if (static_cast<size_t>(histpos_) + 1 < history.size()) {
            showhistory(histpos_ + 1);
        }
        return;
    case Qt::Key_Down:
        if (histpos_ > 0) showhistory(histpos_ - 1);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        frame_.beep();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enter();
        return;
    default:
        break;
    }
    if (key == Qt::Key_Right || key == Qt::Key_Backspace || key == Qt::Key_Left) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Printable text goes to the end only when the caret is on an earlier line; on the last line
    // it is inserted where the caret is.
    if (!event->text().isEmpty() && event->text()[0].isPrint()) {
        // typing always goes to the end of the current line
        if (textCursor().blockNumber() != document()->blockCount() - 1) moveCursor(QTextCursor::End);
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Any other key, Delete included, does nothing, apart from copy and select-all.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll))
        QPlainTextEdit::keyPressEvent(event);
}

void MainWindow::opencmd() {
    // Command 300 opens the Command window; nothing happens when it is already open.
    if (!cmdhost_) dispatch(300);
}

void MainWindow::showcmdwin(bool on) {
    if (!on) {
        if (cmdhost_) cmdhost_->close();
        return;
    }
    if (cmdhost_) return;
    cmdhost_ = new HostWindow(*this, "Command", kSplitNone);
    cmdhost_->setWindowIcon(picture("COMMANDmap"));
    auto* pane = new CmdPane;
    // Menu id 139 asks for an input command file; any other id asks for an output file.
    cmdhost_->newmenubar(pane, res::cmdmenu(), 0, [this](int32_t id) { cmdfiledlg(id == 139); });
    cmdhost_->setpane(0, pane);
    cmdedit_ = new CmdEdit(*this, pane);
    pane->edit = cmdedit_;
    cmdedit_->setFont(kindfont(FontKind::Command));
    QPalette text = cmdedit_->palette();
    text.setColor(QPalette::Text, textcolour(FontKind::Command));
    cmdedit_->setPalette(text);
    cmdedit_->setGeometry(pane->rect());
    // Half the MDI area's width and a third of its height, at least 200x120.
    cmdhost_->defaultsize = QSize(std::max(200, mdi_->width() / 2), std::max(120, mdi_->height() / 3));
    HostWindow* host = cmdhost_;
    // Only the current host clears the frame's pointers, so a stale destroyed signal cannot wipe
    // out a newer Command window.
    QObject::connect(cmdhost_, &QObject::destroyed, this, [this, host] {
        if (cmdhost_ == host) closecmd();
    });
    // closing the host records where it was
    cmdhost_->installEventFilter(this);
    tbcheck(300, true);
    setchecked(300, true);
    addchild(cmdhost_);
    cmdedit_->setFocus();
    cmdedit_->prompt();
}

void MainWindow::closecmd() {
    cmdhost_ = nullptr;
    cmdedit_ = nullptr;
    tbcheck(300, false);
    setchecked(300, false);
    // The menu action stays disabled while a run is going on.
    if (QAction* a = action(300)) a->setEnabled(!running_);
    mdiupdate();
}

void MainWindow::cmdappend(std::string_view text) {
    if (cmdedit_) cmdedit_->append(text);
}

void MainWindow::cmdfiledlg(bool input) {
    const char* dirkey = input ? "InDir" : "OutDir";
    const char* filekey = input ? "InFile" : "OutFile";
    QString title = input ? "Command Input" : "Command Output";
    const std::string lastdir = settings_.read("CommandFile", dirkey, "");
    const std::string lastfile = settings_.read("CommandFile", filekey, "");
    // The dialog starts at the last file, joined to the last folder when one was stored.
    QString start = QString::fromStdString(lastdir.empty() ? lastfile : lastdir + "/" + lastfile);
    QString filter = input ? "Command Files(*.in);;All Files(*.*)" : "Output Files(*.out);;All Files(*.*)";
    const QString name = askfile(this, input ? FileAsk::Open : FileAsk::Save, title, start, filter);
    if (name.isEmpty()) return;
    std::string path = name.toStdString();
    if (input) {
        if (commands_) commands_->runcmdfile(path);
    } else {
        redirectout(path.c_str(), 0);
    }
    std::string directory, file;
    platform::splitpath(path, directory, file);
    // The last character of the directory is dropped unless the directory is a single character
    // long.
    if (!directory.empty() && directory.size() > 1) directory.pop_back();
    settings_.write("CommandFile", filekey, file);
    settings_.write("CommandFile", dirkey, directory);
}

// ---- message boxes ----

MultMessBox::MultMessBox(QWidget* owner, const ColorPalette& palette, bool icon, bool second, const QString& caption,
                         const std::string& text)
    : QDialog(owner), palette_(palette), icon_(icon), text_(text) {
    if (!caption.isEmpty()) setWindowTitle(caption);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(fixed);
    QFontMetrics fm(fixed);
    BoxMetrics m;
    // Box sizes are measured in widths of "M" in the fixed system font.
    m.charwidth = fm.horizontalAdvance('M');
    m.lineheight = fm.height();
    m.borderwidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m.iconwidth = 32;
    auto* ok = new QPushButton("OK", this);
    m.buttonwidth = ok->sizeHint().width();
    BoxLayout layout = mboxlayout(text_, icon, second, m);
    setFixedSize(layout.width, layout.height);
    laidwidth_ = layout.width;
    // The buttons sit 12 pixels above the bottom edge, at the x positions mboxlayout gave.
    int y = layout.height - ok->sizeHint().height() - 12;
    ok->move(layout.button500x, y);
    buttons_.push_back({ok, layout.button500x});
    // exec() returns 0 for OK and 1 for More; Escape rejects with 0 too, so it counts as OK.
    QObject::connect(ok, &QPushButton::clicked, this, [this] { done(0); });
    if (second) {
        auto* more = new QPushButton("More", this);
        more->move(layout.button502x, y);
        buttons_.push_back({more, layout.button502x});
        QObject::connect(more, &QPushButton::clicked, this, [this] { done(1); });
    }
}

void MultMessBox::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // When the box is wider than laid out, the buttons shift by half the extra: from 300 to 340
    // pixels they move 20 to the right.
    const int shift = std::max(0, (width() - laidwidth_) / 2);
    for (auto [button, x] : buttons_) button->move(x + shift, button->y());
}

void MultMessBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(font());
    QFontMetrics fm(font());
    int x0 = 0;
    if (icon_) {
        QIcon info = style()->standardIcon(QStyle::SP_MessageBoxInformation);
        p.drawPixmap(20, 20, info.pixmap(32, 32));
        x0 = 32 + 20;
    }
    std::vector<BoxLine> lines = mboxlines(text_);
    int widest = 0;
    for (const BoxLine& line : lines) {
        int w = 0;
        for (const ColourRun& run : line.runs) w += fm.horizontalAdvance(QString::fromLatin1(run.text.c_str()));
        widest = std::max(widest, w);
    }
    // The lines share one left edge, centred as a block in the room right of the icon: with a
    // width of 400, x0 of 52 and the widest line at 200, x is 126.
    int x = x0 + std::max(0, (width() - x0 - widest) / 2);
    int y = 30;
    for (const BoxLine& line : lines) {
        int cx = x;
        for (const ColourRun& run : line.runs) {
            Colour c = palette_.get(run.colour);
            // The colour holds red in the low byte, then green, then blue: 0x00FF8040 draws as red
            // 0x40, green 0x80, blue 0xFF.
            p.setPen(QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
            QString t = QString::fromLatin1(run.text.c_str());
            p.drawText(cx, y + fm.ascent(), t);
            cx += fm.horizontalAdvance(t);
        }
        y += fm.height();
    }
}

namespace {

// A box with an OK button only takes no typed characters: the keys a user
// goes on typing for the next command (a blank presses a button, a letter
// its mnemonic) neither close it nor reach the command line. Return, Enter
// and Escape close it.
class TypingPassesOver : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return false;
        // Accepting the ShortcutOverride keeps the key from acting as a mnemonic or shortcut; the
        // key press itself is then swallowed too.
        if (type == QEvent::ShortcutOverride) event->accept();
        return true;
    }
};

void takesnotyping(QDialog& box) {
    auto* filter = new TypingPassesOver(&box);
    box.installEventFilter(filter);
    // Only the widgets present now are filtered; children added later are not.
    for (QWidget* w : box.findChildren<QWidget*>()) w->installEventFilter(filter);
}

}  // namespace

platform::BoxAnswer MainWindow::messagebox(const platform::BoxRequest& box) {
    // A responder set for the box answers it without any window.
    if (responder().box) return responder().box(box);
    if (nowaittest()) {
        // (in a test: its text on standard error, answered as the headless
        // host answers it)
        std::fputs("vek: a box waits for a person in a test: ", stderr);
        // The counter that makes shellmain exit with status 3.
        ++unanswered();
        return platform::WindowHost::messagebox(box);
    }
    QWidget* owner = box.owner ? static_cast<QWidget*>(box.owner) : this;
    // OK/More boxes and boxes without an icon use the custom coloured box; the rest use a
    // QMessageBox.
    if (box.buttons == platform::BoxButtons::OkMore || box.icon == platform::BoxIcon::None) {
        MultMessBox dialog(owner, config.palette, box.icon != platform::BoxIcon::None,
                           box.buttons == platform::BoxButtons::OkMore, QString::fromStdString(box.caption),
                           box.text);
        if (box.buttons != platform::BoxButtons::OkMore) takesnotyping(dialog);
        answerlater(dialog);
        // Any result other than 0, which only More produces, maps to More.
        return dialog.exec() == 0 ? platform::BoxAnswer::Ok : platform::BoxAnswer::More;
    }
    QMessageBox::Icon icon = box.icon == platform::BoxIcon::Information ? QMessageBox::Information
                             : box.icon == platform::BoxIcon::Question  ? QMessageBox::Question
                             : box.icon == platform::BoxIcon::Error     ? QMessageBox::Critical
                                                                        : QMessageBox::Warning;
    QMessageBox dialog(icon, QString::fromStdString(box.caption), QString::fromLatin1(box.text.c_str()),
                       box.buttons == platform::BoxButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                                  : QMessageBox::Ok,
                       owner);
    // A message box sizes itself to its layout again whenever the layout
    // asks (on an X server after it was shown too), which undoes a widening
    // from outside: a row as wide as the title keeps the whole title.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const QMargins m = grid->contentsMargins();
        // The spacer fills a new row across all columns, as wide as the title minus the grid's
        // side margins.
        grid->addItem(new QSpacerItem(titlewidth(&dialog) - m.left() - m.right(), 0, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Only Yes/No boxes take typed keys, so their Y and N mnemonics work.
    if (box.buttons != platform::BoxButtons::YesNo) takesnotyping(dialog);
    answerlater(dialog);
    int answer = dialog.exec();
    if (box.buttons == platform::BoxButtons::YesNo)
        return answer == QMessageBox::Yes ? platform::BoxAnswer::Yes : platform::BoxAnswer::No;
    // Every other button set answers Ok, whatever closed the box.
    return platform::BoxAnswer::Ok;
}

// ---- symbol popups ----

QMenu* symbolpopup(QWidget* owner, bool asmvariable, const QString& name, std::function<void(int32_t)> handler) {
    auto* menu = new QMenu(owner);
    // the menu of each depth: the popup itself, then its "... as" submenus
    std::vector<QMenu*> level{menu};
    bool first = true;
    for (const res::MenuRow& row : asmvariable ? res::asmpopup() : res::lblpopup()) {
        // The level stack is cut to depth+1 but is never emptied or grown, so a row deeper than
        // any open submenu goes into the deepest one.
        level.resize(std::clamp<size_t>(size_t(row.depth) + 1, 1, level.size()));
        QMenu* into = level.back();
        if (row.kind == res::MenuKind::Separator) {
            into->addSeparator();
        } else if (row.kind == res::MenuKind::Popup) {
            level.push_back(into->addMenu(QString::fromLatin1(row.text)));
        } else {
            // The first action's text is replaced by "Address of" and the name, with O as its
            // mnemonic.
            QString text = first ? QString("Address &of ") + name : QString::fromLatin1(row.text);
            first = false;
            int32_t id = row.id;
            QAction* a = into->addAction(text);
            a->setData(id);
            QObject::connect(a, &QAction::triggered, menu, [handler, id] { handler(id); });
        }
    }
    return menu;
}

void sympopup(QWidget* window, QPoint at, const QString& name, std::function<void(int32_t)> handler) {
    QMenu* menu = symbolpopup(window, false, name, std::move(handler));
    // exec blocks until the menu closes; the handler has already run when deleteLater is called.
    menu->exec(window->mapToGlobal(at));
    menu->deleteLater();
}

void nodepopup(QWidget* window, QPoint at, const QString& item, std::function<void(int32_t)> handler) {
    QMenu* menu = symbolpopup(window, true, item, std::move(handler));
    menu->exec(window->mapToGlobal(at));
    menu->deleteLater();
}

// ---- the key-binding dialog ----

namespace {

class KeyBindDialog : public QDialog {
public:
    KeyBindDialog(MainWindow& frame) : QDialog(&frame), frame_(frame) {
        setWindowTitle("Key Binding");
        setObjectName("KEYBIND");
        auto* grid = new QGridLayout(this);
        // Keys are laid out six to a row.
        for (int i = 0; i < KeyBindings::Keys; ++i) {
            auto* b = new QPushButton(QString("F%1").arg(i + 1), this);
            b->setObjectName(QString("F%1").arg(i + 1));
            // No button is an auto-default, so Return does not press any of them.
            b->setAutoDefault(false);
            grid->addWidget(b, i / 6, i % 6);
            connect(b, &QPushButton::clicked, this, [this, i] { selectkey(i); });
        }
        shift_ = new QPushButton("Shift", this);
        shift_->setObjectName("Shift");
        shift_->setCheckable(true);
        ctrl_ = new QPushButton("Ctrl", this);
        ctrl_->setObjectName("Ctrl");
        ctrl_->setCheckable(true);
        for (QPushButton* b : {shift_, ctrl_}) {
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this] { showkey(); });
        }
        grid->addWidget(shift_, 2, 0);
        grid->addWidget(ctrl_, 2, 1);
        keytext_ = new QLineEdit(this);
        keytext_->setObjectName("keytext");
        keytext_->setReadOnly(true);
        grid->addWidget(keytext_, 2, 2, 1, 4);
        list_ = new QComboBox(this);
        list_->setObjectName("commands");
        for (const res::BindableRow& row : res::bindables()) list_->addItem(row.text, row.id);
        // No command is selected until a key is chosen.
        list_->setCurrentIndex(-1);
        grid->addWidget(list_, 3, 0, 1, 6);
        connect(list_, &QComboBox::activated, this, [this] {
            // Picking a command with no key chosen only shows an error; nothing is bound.
            if (key_ < 0) errorboxw(this, {"No Key Selected"});
        });
        const char* names[] = {"&Set", "C&lear", "&Close", "&Cancel"};
        const char* objects[] = {"Set", "Clear", "Close", "Cancel"};
        for (int i = 0; i < 4; ++i) {
            auto* b = new QPushButton(names[i], this);
            b->setObjectName(objects[i]);
            b->setAutoDefault(false);
            grid->addWidget(b, 4, i);
            connect(b, &QPushButton::clicked, this, [this, i] { button(i); });
        }
        // This snapshot is what Cancel and Escape restore.
        frame_.keys.saved = frame_.keys.table;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        int k = event->key();
        if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
            // F1 to F12 pressed in the dialog pick their key directly, F1 as index 0.
            selectkey(k - Qt::Key_F1);
            return;
        }
        if (k == Qt::Key_Escape) {
            // Escape leaves the bindings as they were when the dialog opened
            frame_.keys.table = frame_.keys.saved;
            reject();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    void selectkey(int key) {
        key_ = key;
        showkey();
    }
    void showkey() {
        if (key_ < 0) return;
        keytext_->setText(QString::fromStdString(keytext(key_, shift_->isChecked(), ctrl_->isChecked())));
        int32_t id = frame_.keys.binding(key_, shift_->isChecked(), ctrl_->isChecked());
        // An id of 0 means the key combination is unbound and clears the selection.
        list_->setCurrentIndex(id ? list_->findData(id) : -1);
    }
    int32_t& slot() {
        // The row is the key; the column is the Shift/Ctrl combination chosen by
        // KeyBindings::slot.
        return frame_.keys.table[static_cast<size_t>(key_)][static_cast<size_t>(
            KeyBindings::slot(shift_->isChecked(), ctrl_->isChecked()))];
    }
    void button(int which) {
        switch (which) {
        case 0:  // Set
            if (key_ < 0) {
                errorboxw(this, {"No Key Selected"});
                return;
            }
            // With no command selected, Set does nothing.
            if (list_->currentIndex() < 0) return;
            // the command bound before loses its key text
            if (slot() != 0)
                if (QAction* a = frame_.action(slot()))
                    a->setText(QString::fromStdString(withoutkey(a->text().toStdString())));
            // Set and Clear change the frame's live table at once; only Cancel or Escape undo
            // them.
            slot() = list_->currentData().toInt();
            return;
        case 1:  // Clear
            if (key_ < 0) {
                errorboxw(this, {"No Key Selected"});
                return;
            }
            slot() = 0;
            return;
        case 2:  // Close
            accept();
            return;
        default:  // Cancel
            frame_.keys.table = frame_.keys.saved;
            reject();
            return;
        }
    }

    MainWindow& frame_;
    int key_ = -1;
    QPushButton* shift_;
    QPushButton* ctrl_;
    QLineEdit* keytext_;
    QComboBox* list_;
};

}  // namespace

void MainWindow::keybinddialog() {
    KeyBindDialog dialog(*this);
    answerlater(dialog);
    // Menu key texts are refreshed only when the dialog is closed with Close.
    if (dialog.exec() == QDialog::Accepted) updatekeytexts();
    // After either outcome the current table becomes the new saved copy.
    keys.saved = keys.table;
}

}  // namespace vek::shell
