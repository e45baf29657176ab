// The machine-level windows' widgets.
#include "vek/views/machineviews.h"

#include "vek/shell/config.h"

#include <QPointer>
#include <QSignalBlocker>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace vek::views {

namespace {

// A palette colour where the frame gives none: the palette's first values.
QColor defaultcolour(int index) {
    static const shell::ColorPalette initial;
    const shell::Colour c = initial.get(index);
    // Colour packs red in the low byte, green in the next and blue in the third.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Fallback colours for events, the pc line and the source line range when the host gives no
// colour.
const QColor EventOn(0xFF, 0x80, 0x80), EventOff(0xC0, 0xC0, 0xC0), PcLine(0, 0, 0x80), RangeLine(0xFF, 0xFF, 0xC0);

// Only Shift and Ctrl are passed on.
unsigned keystate(Qt::KeyboardModifiers m) {
    unsigned k = 0;
    if (m & Qt::ShiftModifier) k |= KeyShift;
    if (m & Qt::ControlModifier) k |= KeyCtrl;
    return k;
}

}  // namespace

// ---- CellView

CellView::CellView(ViewHost& host, QWidget* parent) : QAbstractScrollArea(parent), host_(host) {
    // A fixed-pitch font keeps every cell the width of '0', which the column maths depends on.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(f);
    viewport()->setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // the host turns the wheel into line steps (vscroll)
    for (QWidget* w : std::initializer_list<QWidget*>{viewport(), verticalScrollBar(), horizontalScrollBar()})
        shell::wheeltohost(w);
}

void CellView::vscroll(shell::Scroll s) {
    // The base only repaints when a scroll ends.
    if (s == shell::Scroll::EndScroll) viewport()->update();
}

void CellView::settextcolour(const QColor& colour) {
    text_ = colour;
    viewport()->update();
}

void CellView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    viewport()->setFont(font());
    updateGeometry();
    // A resize with an unchanged size lets subclasses rebuild their lines for the new font
    // metrics.
    QResizeEvent again(size(), size());
    resizeEvent(&again);
    viewport()->update();
}

// At least 1, so divisions by it are safe.
int CellView::cellwidth() const { return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0'))); }
int CellView::lineheight() const { return std::max(1, fontMetrics().height()); }
int CellView::clientlines() const {
    const int h = viewport()->height();
    // Rounds up so a partly shown row counts, e.g. a height of 100 with lines of 16 gives 7.
    return std::max(1, (h + lineheight() - 1) / lineheight());
}

QSize CellView::cellsize(int cols, int lines) const {
    const int frame = 2 * frameWidth();
    // The bar's width counts only when the bar may show.
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
    return {cols * cellwidth() + frame + bar, lines * lineheight() + frame};
}

void CellView::cellat(const QPoint& p, int& row, int& col) const {
    row = p.y() / lineheight();
    // Columns count from firstcol_, the first column shown after a horizontal scroll.
    col = p.x() / cellwidth() + firstcol_;
}

void CellView::relativebar(std::function<void(ScrollAction)> scroll) {
    QScrollBar* bar = verticalScrollBar();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The slider sits in the middle of 0-2 and is put back after each action, so the arrows and
    // page areas always fire and only relative steps reach scroll; drags are ignored.
    bar->setRange(0, 2);
    bar->setPageStep(1);
    bar->setValue(1);
    connect(bar, &QScrollBar::actionTriggered, this, [this, scroll](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: scroll(LineUp); break;
        case QAbstractSlider::SliderSingleStepAdd: scroll(LineDown); break;
        case QAbstractSlider::SliderPageStepSub: scroll(PageUp); break;
        case QAbstractSlider::SliderPageStepAdd: scroll(PageDown); break;
        default: break;
        }
        verticalScrollBar()->setSliderPosition(1);
    });
}

void CellView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    const int cw = cellwidth(), lh = lineheight(), ascent = fontMetrics().ascent();
    // One more column for a partly shown cell at the right edge.
    const int cols = viewport()->width() / cw + 1;
    int caretrow = -1, caretcol = -1;
    // The caret stays at -1, -1 when there is none, matching no cell.
    caret(caretrow, caretcol);
    const int rows = int(textlines().size());
    for (int row = 0; row < rows; ++row) {
        std::vector<Cell> line = rowcells(row);
        // the background to the right edge
        for (int col = int(line.size()); col < firstcol_ + cols; ++col)
            line.push_back({' ', foreground(row, col, text_), background(row, col)});
        for (int col = firstcol_; col < int(line.size()); ++col) {
            Cell c = line[size_t(col)];
            // The caret cell is drawn with its colours swapped.
            if (row == caretrow && col == caretcol) std::swap(c.bg, c.fg);
            const int x = (col - firstcol_) * cw;
            painter.fillRect(x, row * lh, cw, lh, c.bg);
            painter.setPen(c.fg);
            painter.drawText(x, row * lh + ascent, QString(QChar(uchar(c.c))));
        }
    }
}

std::vector<CellView::Cell> CellView::rowcells(int row) const {
    std::vector<Cell> cells;
    const auto& lines = textlines();
    if (row < 0 || row >= int(lines.size())) return cells;
    const std::string& l = lines[size_t(row)];
    QColor escape = text_;
    for (size_t i = 0; i < l.size(); ++i) {
        // Esc and the byte after it set the colour and take no column; an Esc at the very end of a
        // line is drawn as a character.
        if (l[i] == Esc && i + 1 < l.size()) {
            const int index = uchar(l[++i]);
            // When colouring is off for the row, the escapes are read but the colour stays the
            // text colour. The host palette receives any index above 18 as 1.
            if (colouring(row))
                escape = index == textescape() ? text_
                         : host_.palette       ? host_.palette(index > 18 ? 1 : index)
                                               : defaultcolour(index);
            continue;
        }
        const int col = int(cells.size());
        cells.push_back({l[i], foreground(row, col, escape), background(row, col)});
    }
    return cells;
}

void CellView::act(const MemClick& c) {
    switch (c.what) {
    // Nothing and Edit clicks do nothing here; host hooks that are not set are skipped.
    case MemClick::Beep: beep(); break;
    case MemClick::Command: if (host_.command) host_.command(c.text); break;
    case MemClick::EventCommand:
    case MemClick::EventPopup: if (host_.eventcommand) host_.eventcommand(c.address, c.eventcmd); break;
    case MemClick::Symbol: if (host_.symbol) host_.symbol(c.text); break;
    default: break;
    }
}

// ---- CodeView

QColor CodeView::background(int row, int col) const {
    uint32_t a;
    // Rows without an address are white.
    if (!lineaddress(row, a)) return Qt::white;
    // the settings' colours where the frame gives them
    auto colour = [this](int key, const QColor& otherwise) { return host_.colour ? host_.colour(key) : otherwise; };
    // The address column shows events: the on colour when eventat is positive, the off colour at
    // 0, and white when there is no event.
    if (col < 8) {
        const int ev = env().eventat ? env().eventat(a) : -1;
        return ev > 0   ? colour(shell::Config::BkptOn, EventOn)
               : ev == 0 ? colour(shell::Config::BkptOff, EventOff)
                         : QColor(Qt::white);
    }
    // The pc line takes precedence over the source range.
    if (a == pcaddress()) return colour(shell::Config::Instruction, PcLine);
    if (inrange(a)) return colour(shell::Config::Assembler, RangeLine);
    return Qt::white;
}

QColor CodeView::foreground(int row, int col, QColor escape) const {
    uint32_t a;
    // The pc line's text is white from column 8, set against the pc background.
    return col >= 8 && lineaddress(row, a) && a == pcaddress() ? QColor(Qt::white) : escape;
}

void CodeView::vscroll(shell::Scroll s) {
    switch (s) {
    case shell::Scroll::LineUp: return scroll(LineUp);
    case shell::Scroll::LineDown: return scroll(LineDown);
    case shell::Scroll::PageUp: return scroll(PageUp);
    case shell::Scroll::PageDown: return scroll(PageDown);
    case shell::Scroll::Top:
    // A relative window has no top or bottom, so those are ignored.
    case shell::Scroll::Bottom: return;
    case shell::Scroll::EndScroll: return CellView::vscroll(s);
    }
}

bool CodeView::colouring(int row) const {
    uint32_t a;
    // a data window's changed values keep their colour; code lines are
    // coloured while syntax colouring is on, except the pc's line
    if (!lineaddress(row, a)) return true;
    return a != pcaddress() && (!host_.syntax || host_.syntax());
}

// ---- MemoryView

bool MemoryView::lineaddress(int row, uint32_t& address) const {
    // Data windows give no addresses, so CodeView's backgrounds stay white and their colour
    // escapes are kept.
    if (w_.kind != CodeWindow || row < 0 || size_t(row) >= w_.table.size()) return false;
    address = w_.table[size_t(row)];
    return true;
}

MemoryView::MemoryView(ViewHost& host, MemEnv env, MemoryWindow window, QWidget* parent)
    : CodeView(host, parent), env_(std::move(env)), w_(std::move(window)) {
    relativebar([this](ScrollAction a) { scroll(a); });
    // the horizontal bar moves the first visible column; like every scroll
    // it drops an edit and what was typed
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // While running, a horizontal scroll beeps and the bar goes back, with signals blocked so this
    // handler does not run again.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (env_.running && env_.running()) {
            beep();
            const QSignalBlocker block(horizontalScrollBar());
            horizontalScrollBar()->setValue(w_.firstcol);
            return;
        }
        w_.edit = NoEdit;
        w_.typed = 0;
        w_.firstcol = firstcol_ = v;
        viewport()->update();
    });
    // The first build takes a fresh baseline.
    w_.rebuild = true;
    refresh(true);
}

void MemoryView::refresh(bool rebuild) {
    // buildmemlines needs the current visible lines and columns.
    w_.visiblelines = clientlines();
    w_.visiblecols = std::max(1, viewport()->width() / cellwidth());
    if (rebuild) w_.rebuild = true;
    buildmemlines(w_, env_);
    firstcol_ = w_.firstcol;
    QScrollBar* bar = horizontalScrollBar();
    // Blocked so that setting the bar does not run the handler that drops an edit.
    const QSignalBlocker block(bar);
    // E.g. widest 80 with 60 visible gives values 0-20.
    bar->setRange(0, std::max(0, w_.widest - w_.visiblecols));
    bar->setPageStep(w_.visiblecols);
    bar->setValue(w_.firstcol);
    viewport()->update();
}

void MemoryView::scroll(ScrollAction a) {
    w_.visiblelines = clientlines();
    // A refused scroll (while running) beeps.
    if (!scrollmem(w_, env_, a)) beep();
    viewport()->update();
}

void MemoryView::click(int row, int col, unsigned keys) {
    const MemClick c = memclick(w_, env_, row, col, keys);
    act(c);
    // Focus moves here after a click so that typed keys reach the edit.
    setFocus();
    viewport()->update();
}

bool MemoryView::caret(int& row, int& col) const {
    if (w_.edit == NoEdit) return false;
    row = w_.caretrow;
    col = w_.caretcol;
    return true;
}

void MemoryView::resizeEvent(QResizeEvent* e) {
    CellView::resizeEvent(e);
    // A resize rebuilds with a fresh baseline, so the changed marks are cleared.
    refresh(true);
}

void MemoryView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Left double-clicks and right presses both act as clicks.
    if (e->button() != Qt::LeftButton) return;
    int row, col;
    cellat(e->position().toPoint(), row, col);
    click(row, col, keystate(e->modifiers()));
}

void MemoryView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) return;
    int row, col;
    cellat(e->position().toPoint(), row, col);
    click(row, col, keystate(e->modifiers()));
}

void MemoryView::keyPressEvent(QKeyEvent* e) {
    bool ok = true;
    switch (e->key()) {
    case Qt::Key_Left: ok = editarrow(w_, env_, KeyLeft); break;
    case Qt::Key_Right: ok = editarrow(w_, env_, KeyRight); break;
    case Qt::Key_Up: ok = editarrow(w_, env_, KeyUp); break;
    case Qt::Key_Down: ok = editarrow(w_, env_, KeyDown); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: ok = edittype(w_, env_, '\r'); break;
    default: {
        const QString t = e->text();
        // Keys with no text do nothing.
        if (t.isEmpty()) return;
        const char16_t c = t.at(0).unicode();
        // Characters from 256 up are refused with a beep.
        ok = c < 256 && edittype(w_, env_, char(c));
    }
    }
    if (!ok) beep();
    viewport()->update();
}

void MemoryView::focusOutEvent(QFocusEvent* e) {
    // Losing focus writes any pending digits and ends the edit.
    editend(w_, env_);
    viewport()->update();
    CellView::focusOutEvent(e);
}

// ---- DisasmView

bool DisasmView::lineaddress(int row, uint32_t& address) const {
    if (row < 0 || size_t(row) >= p_.table.size()) return false;
    address = p_.table[size_t(row)];
    return true;
}

DisasmView::DisasmView(ViewHost& host, MemEnv env, int core, QWidget* parent)
    : CodeView(host, parent), env_(std::move(env)) {
    p_.core = core;
    relativebar([this](ScrollAction a) { scroll(a); });
}

void DisasmView::refresh(uint32_t pc) {
    // The pc is kept for later scrolls and resizes.
    pc_ = pc;
    p_.linecount = clientlines();
    refreshdisasm(p_, env_, pc);
    viewport()->update();
}

void DisasmView::scroll(ScrollAction a) {
    p_.linecount = clientlines();
    if (!scrolldisasm(p_, env_, a, pc_)) beep();
    viewport()->update();
}

void DisasmView::resizeEvent(QResizeEvent* e) {
    CellView::resizeEvent(e);
    p_.linecount = clientlines();
    // Lines are rebuilt from the current start, but only once there are any.
    if (!p_.table.empty()) builddisalines(p_, env_, p_.start, true, pc_);
}

void DisasmView::click(QMouseEvent* e, bool right) {
    int row, col;
    cellat(e->position().toPoint(), row, col);
    const MemClick c = disasmclick(p_, env_, row, col, right, keystate(e->modifiers()));
    if (right && c.what == MemClick::Symbol) {
        // the popup opens once the press has been handled (the window
        // activated, the press's grab over), so that it stays open after
        // the button goes up
        QPointer<DisasmView> self(this);
        QMetaObject::invokeMethod(
            this, [self, c] { if (self) self->act(c); }, Qt::QueuedConnection);
        return;
    }
    act(c);
}

void DisasmView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) click(e, false);
}

void DisasmView::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() == Qt::RightButton) click(e, true);
}

void DisasmView::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    if (t.isEmpty()) return;
    std::string command;
    const char16_t c = t.at(0).unicode();
    // Characters that disasmkey refuses beep; an accepted one with an empty command does nothing.
    if (c >= 256 || !disasmkey(char(c), command)) return beep();
    if (!command.empty() && host_.command) host_.command(command);
}

// ---- RegistersView

RegistersView::RegistersView(ViewHost& host, std::function<RegSource()> source, QWidget* parent)
    : CellView(host, parent), source_(std::move(source)) {
    // The first paint marks nothing as changed.
    refresh(true);
}

// The minimum size fits the whole register text.
QSize RegistersView::minimumSizeHint() const { return cellsize(RegisterColumns, RegisterLines); }

void RegistersView::refresh(bool always) {
    // Nothing is redone when the text is unchanged and always is off.
    if (!paintregs(p_, registertext(source_()), always)) return;
    // Splits at each '\n'; the part after the last one becomes the last line.
    lines_.assign(1, {});
    for (char c : p_.last)
        if (c == '\n') lines_.emplace_back();
        else lines_.back() += c;
    viewport()->update();
}

bool RegistersView::caret(int& row, int& col) const {
    // The cycle edit's caret takes precedence over a register edit.
    if (cycles_.active) {
        row = cycles_.row;
        col = cycles_.caret;
        return true;
    }
    if (!p_.editing) return false;
    row = p_.caretrow;
    col = p_.caretcol;
    return true;
}

QColor RegistersView::foreground(int row, int col, QColor escape) const {
    // The offset of the cell in the text: rows are separated by one '\n'.
    size_t at = 0;
    // E.g. row 1, column 3, after a row of 40 characters is offset 44.
    for (int r = 0; r < row && size_t(r) < lines_.size(); ++r) at += lines_[size_t(r)].size() + 1;
    at += size_t(col);
    // Flagged characters are blue; columns past the line's end never are.
    if (size_t(row) < lines_.size() && size_t(col) < lines_[size_t(row)].size() && at < p_.changed.size() &&
        p_.changed[at])
        return Qt::blue;
    return escape;
}

void RegistersView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    int row, col;
    cellat(e->position().toPoint(), row, col);
    const RegSource s = source_();
    // Any cycle edit ends before the click is handled.
    cycles_.end();
    const RegClick c = regclick(p_, s, row, col, running && running());
    if (c.what == RegClick::Beep) beep();
    if (c.what == RegClick::CycleEdit) {
        // A register edit ends before the cycle edit starts.
        if (p_.editing) regendedit(p_, s);
        cycles_.start(col, row, s.cycles);
    }
    // The dialog receives the field's register number.
    if (c.what == RegClick::Dialog && dialog) dialog(regfields()[size_t(c.field)].reg);
    setFocus();
    viewport()->update();
}

void RegistersView::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    if (t.isEmpty()) return;
    const char16_t c = t.at(0).unicode();
    const RegSource s = source_();
    if (cycles_.active) {
        uint32_t counter = s.cycles;
        // During a cycle edit the key goes to it, and a digit stores the new counter.
        const auto typed = c < 256 ? cycles_.type(char(c), counter) : shell::CycleEdit::Typed::Beep;
        if (typed == shell::CycleEdit::Typed::Beep) beep();
        if (typed == shell::CycleEdit::Typed::Digit && s.setcycles) s.setcycles(counter);
    } else if (c >= 256 || !regtype(p_, s, char(c))) {
        beep();
    }
    // Repaints with the changed characters in blue, including a digit just stored.
    refresh(false);
    viewport()->update();
}

void RegistersView::endedit() {
    cycles_.end();
    regendedit(p_, source_());
    viewport()->update();
}

void RegistersView::focusOutEvent(QFocusEvent* e) {
    cycles_.end();
    regendedit(p_, source_());
    viewport()->update();
    CellView::focusOutEvent(e);
}

// ---- StackView

StackView::StackView(ViewHost& host, QWidget* parent) : CellView(host, parent) {
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int t) {
        if (settingbar_) return;
        // The bar's top is the highest offset, where the selected call sits on the top row.
        p_.offset = std::clamp(p_.maxoffset - t, 0, p_.maxoffset);
        layout();
    });
}

void StackView::setlines(std::vector<StackLine> lines) {
    // Only whole lines count here, unlike clientlines, which rounds up.
    p_.clientlines = std::max(1, viewport()->height() / lineheight());
    setstacklines(p_, std::move(lines));
    layout();
}

void StackView::layout() {
    // One text per client row; rows with no line stay empty.
    shown_.assign(size_t(std::max(p_.clientlines, 1)), {});
    for (int r = 0; r < int(shown_.size()); ++r)
        if (int k = stackrow(p_, r); k >= 0) shown_[size_t(r)] = p_.lines[size_t(k)].text;
    // (the bar's signals go out: the scroll area shows or hides the bar
    // by its range; its value is the offset's already)
    QScrollBar* bar = verticalScrollBar();
    // settingbar_ keeps the value handler from feeding the bar's value back into the offset.
    settingbar_ = true;
    bar->setRange(0, p_.maxoffset);
    bar->setValue(p_.maxoffset - p_.offset);
    settingbar_ = false;
    viewport()->update();
}

void StackView::resizeEvent(QResizeEvent* e) {
    CellView::resizeEvent(e);
    // Redoing the lines for the new height also puts the offset back to its maximum.
    std::vector<StackLine> lines = p_.lines;
    setlines(std::move(lines));
}

void StackView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    int row, col;
    cellat(e->position().toPoint(), row, col);
    // A double-click on a shown line opens its frame.
    if (int k = stackrow(p_, row); k >= 0 && host_.openframe) host_.openframe(p_.lines[size_t(k)].frame);
}

void StackView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        int row, col;
        cellat(e->position().toPoint(), row, col);
        // A right press on a shown line opens its frame.
        if (int k = stackrow(p_, row); k >= 0 && host_.openframe) host_.openframe(p_.lines[size_t(k)].frame);
    }
}

void StackView::vscroll(shell::Scroll s) {
    switch (s) {
    case shell::Scroll::LineUp: scrollstack(p_, StackLineUp); break;
    case shell::Scroll::LineDown: scrollstack(p_, StackLineDown); break;
    case shell::Scroll::PageUp: scrollstack(p_, StackPageUp); break;
    case shell::Scroll::PageDown: scrollstack(p_, StackPageDown); break;
    case shell::Scroll::Top: scrollstack(p_, StackTop); break;
    case shell::Scroll::Bottom: scrollstack(p_, StackBottom); break;
    case shell::Scroll::EndScroll: return CellView::vscroll(s);
    }
    layout();
}

void StackView::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_PageUp: return vscroll(shell::Scroll::PageUp);
    case Qt::Key_PageDown: return vscroll(shell::Scroll::PageDown);
    case Qt::Key_Home: return vscroll(shell::Scroll::Top);
    case Qt::Key_End: return vscroll(shell::Scroll::Bottom);
    case Qt::Key_Up: return vscroll(shell::Scroll::LineUp);
    case Qt::Key_Down: return vscroll(shell::Scroll::LineDown);
    // Left, Right and F1 are ignored without a beep.
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_F1: return;
    default:
        // Other keys beep when they are unmodified or give text.
        if (e->modifiers() == Qt::NoModifier || !e->text().isEmpty()) beep();
        return;
    }
}

}  // namespace vek::views
