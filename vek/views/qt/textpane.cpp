// Text panes: cells, scrolling and painting (see textpane.h).
#include "vek/views/qt/textpane.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace vek::views {

// The line goes into the frame's journal first, so it is recorded even when the frame has no
// command interpreter to run it.
void sendcmd(shell::MainWindow& frame, const std::string& line) {
    frame.journal.push_back(line);
    if (frame.commands()) frame.commands()->docmd(line);
}

// Red is the low byte, then green, then blue: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor qcolour(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

TextPane::TextPane(shell::MainWindow& frame, shell::FontKind font, QWidget* parent)
    : shell::Pane(parent), frame_(frame), fontkind_(font) {
    fontkind = int(font);
    // setkindfont runs here while hbar_ is still null, so it skips metrics; the bars must exist
    // before any later call lays them out.
    setkindfont(frame.kindfont(font));
    textcolour_ = frame.textcolour(font);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The buffer is indexed before the first resize or paint asks it for lines() and widest().
    text_.reindex();
    // Both bars are children drawn over the pane's own area; metrics places them and shows them
    // only while the text does not fit.
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        // the wheel over a bar moves the text by lines as over the text
        shell::wheeltohost(bar);
    }
    // Dragging a bar writes its value straight into the scroll state; syncbars blocks these
    // signals, so its own setValue calls do not come back here.
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        scroll_.firstcol = v;
        update();
    });
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        scroll_.firstline = v;
        update();
    });
}

void TextPane::setkindfont(const QFont& font) {
    font_ = font;
    font_.setFixedPitch(true);
    font_.setStyleHint(QFont::Monospace);
    // Every cell computation assumes one width for all characters, so a font that still resolves
    // to proportional is replaced by the system's fixed font.
    if (!QFontInfo(font_).fixedPitch()) font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font_);
    // the scroll bars exist once the pane is made
    if (hbar_) metrics();
    updateGeometry();
    update();
}

void TextPane::settextcolour(const QColor& colour) {
    textcolour_ = colour;
    update();
}

// The advance of '0' is the cell width; both sizes are at least 1, so metrics and columnat never
// divide by zero.
int TextPane::charwidth() const { return std::max(1, QFontMetrics(font_).horizontalAdvance('0')); }
int TextPane::lineheight() const { return std::max(1, QFontMetrics(font_).lineSpacing()); }

// Room for the prefix columns and for both bars is always included: with an 8x16 cell, bars 15
// pixels thick and no prefix, sizeHint gives 64*8+15 = 527 by 20*16+15 = 335.
QSize TextPane::textsize(int cols, int lines) const {
    return {(cols + prefixcols()) * charwidth() + vbar_->sizeHint().width(),
            lines * lineheight() + hbar_->sizeHint().height()};
}

void TextPane::metrics() {
    // a bar takes room from the other direction, which may need a bar then
    const int widest = text_.widest() + prefixcols(), lines = text_.lines();
    const int hh = hbar_->sizeHint().height(), vw = vbar_->sizeHint().width();
    bool h = false, v = false;
    // Take a width of 200, a cell width of 10, a bar 15 wide, a widest line of 19 columns and more
    // lines than fit. Round 0 has no bars and 20 columns, so h is false and v true. Round 1 takes
    // the vertical bar's width off, leaving 18 columns, and h becomes true.
    for (int round = 0; round < 2; ++round) {
        scroll_.visiblelines = std::max(1, (height() - (h ? hh : 0)) / lineheight());
        scroll_.visiblecols = std::max(1, (width() - (v ? vw : 0)) / charwidth());
        h = widest > scroll_.visiblecols;
        v = lines > scroll_.visiblelines;
    }
    // The counts are taken once more because the loop's last step changed h and v after computing
    // them.
    scroll_.visiblelines = std::max(1, (height() - (h ? hh : 0)) / lineheight());
    scroll_.visiblecols = std::max(1, (width() - (v ? vw : 0)) / charwidth());
    // When both bars show, each stops short of the other's thickness, which leaves the corner
    // square empty.
    hbar_->setGeometry(0, height() - hh, width() - (v ? vw : 0), hh);
    vbar_->setGeometry(width() - vw, 0, vw, height() - (h ? hh : 0));
    // An empty text shows a note instead, so no bar appears even when the counts would call for
    // one.
    hbar_->setVisible(h && !text_.text().empty());
    vbar_->setVisible(v && !text_.text().empty());
    syncbars();
}

// The maximum is content minus page, so the last position still shows a full page: 100 lines with
// 30 visible give a range of 0 to 70.
void TextPane::syncbars() {
    const int widest = text_.widest() + prefixcols(), lines = text_.lines();
    const QSignalBlocker hb(hbar_), vb(vbar_);
    hbar_->setRange(0, std::max(0, widest - scroll_.visiblecols));
    hbar_->setPageStep(scroll_.visiblecols);
    hbar_->setValue(scroll_.firstcol);
    vbar_->setRange(0, std::max(0, lines - scroll_.visiblelines));
    vbar_->setPageStep(scroll_.visiblelines);
    vbar_->setValue(scroll_.firstline);
}

void TextPane::setnote(std::string note) {
    note_ = std::move(note);
    update();
}

// metrics must follow reindex, because it reads the new line count and width. It must come before
// showline and clamp, which use the page size it sets. The bars catch up with the moved scroll at
// the next paint.
void TextPane::textchanged(int showline) {
    note_.clear();
    text_.reindex();
    metrics();
    scroll_.showline(showline);
    scroll_.clamp(text_.lines(), text_.widest() + prefixcols());
    update();
}

void TextPane::makevisible(int firstline) {
    scroll_.firstline = firstline;
    scroll_.clamp(text_.lines(), text_.widest() + prefixcols());
    syncbars();
    update();
}

// y counts whole rows below the top, and the +1 turns the 0-based first line into a 1-based
// number: firstline 10, line height 16 and y 40 give 10+2+1 = 13.
int TextPane::lineat(int y) const {
    int line = scroll_.firstline + y / lineheight() + 1;
    return line >= 1 && line <= text_.lines() && !text_.text().empty() ? line : 0;
}

// Out-of-range targets, such as -1 after LineUp at the top or lines() for Bottom, are left to the
// clamp in makevisible.
void TextPane::vscroll(shell::Scroll s) {
    int first = scroll_.firstline;
    switch (s) {
    case shell::Scroll::LineUp: --first; break;
    case shell::Scroll::LineDown: ++first; break;
    case shell::Scroll::PageUp: first -= scroll_.visiblelines; break;
    case shell::Scroll::PageDown: first += scroll_.visiblelines; break;
    case shell::Scroll::Top: first = 0; break;
    case shell::Scroll::Bottom: first = text_.lines(); break;
    // EndScroll ends a scroll action with a repaint and moves nothing.
    case shell::Scroll::EndScroll: update(); return;
    }
    makevisible(first);
}

void TextPane::resizeEvent(QResizeEvent* event) {
    shell::Pane::resizeEvent(event);
    // The page size changes with the widget size, so the visible counts are measured again before
    // the scroll is clamped to them.
    metrics();
    scroll_.clamp(text_.lines(), text_.widest() + prefixcols());
}

void TextPane::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // F1 to F12 reach the frame as 0 to 11, together with the Shift and Ctrl states, and never
    // reach the base class.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        frame_.functionkey(key - Qt::Key_F1, event->modifiers() & Qt::ShiftModifier,
                           event->modifiers() & Qt::ControlModifier);
        return;
    }
    // each vertical key is a scroll action and its end
    const auto scrolled = [this](shell::Scroll s) {
        vscroll(s);
        vscroll(shell::Scroll::EndScroll);
    };
    switch (key) {
    case Qt::Key_PageUp: return scrolled(shell::Scroll::PageUp);
    case Qt::Key_PageDown: return scrolled(shell::Scroll::PageDown);
    case Qt::Key_Up: return scrolled(shell::Scroll::LineUp);
    case Qt::Key_Down: return scrolled(shell::Scroll::LineDown);
    case Qt::Key_Home: return scrolled(shell::Scroll::Top);
    case Qt::Key_End: return scrolled(shell::Scroll::Bottom);
    // Left only needs a floor at column 0, while Right needs the clamp against the widest line.
    case Qt::Key_Left:
        scroll_.firstcol = std::max(0, scroll_.firstcol - 1);
        syncbars();
        update();
        return;
    case Qt::Key_Right:
        ++scroll_.firstcol;
        scroll_.clamp(text_.lines(), text_.widest() + prefixcols());
        syncbars();
        update();
        return;
    // Keys with no scroll meaning go on to the base pane.
    default: shell::Pane::keyPressEvent(event);
    }
}

void TextPane::drawruns(QPainter& p, const std::vector<Run>& runs, int x0, int y, const QColor* fg,
                        const QColor* bg) {
    const auto& pal = frame_.config.palette;
    QFontMetrics fm(font_);
    const int cw = charwidth();
    // A non-null fg overrides every run's own colour. Otherwise -1 and -2 take the configured
    // breakpoint on and off colours, 1 takes the pane's text colour, and any other value takes its
    // palette entry.
    for (auto& r : runs) {
        QColor c = fg ? *fg
                   : r.color == -1 ? qcolour(frame_.config.colours[shell::Config::BkptOn])
                   : r.color == -2 ? qcolour(frame_.config.colours[shell::Config::BkptOff])
                   : r.color == 1  ? textcolour_
                                   : qcolour(pal.get(r.color));
        // A run starts at its column times the cell width, so the runs of one line need no
        // measuring of the text before them.
        QRect cell(x0 + r.column * cw, y, int(r.text.size()) * cw, lineheight());
        if (bg) p.fillRect(cell, *bg);
        p.setPen(c);
        // Each character is drawn on its own at its cell on the font's baseline, which keeps
        // columns aligned whatever the glyph advances. The byte goes through uint8_t, so values
        // above 127 map to code points 128 to 255 instead of going negative.
        for (size_t k = 0; k < r.text.size(); ++k)
            p.drawText(cell.left() + int(k) * cw, y + fm.ascent(), QString(QChar(uint8_t(r.text[k]))));
    }
}

void TextPane::paintline(QPainter& p, int line, int y) {
    // Runs are laid out from the first visible column, which is how horizontal scrolling shifts
    // the text while x0 stays 0.
    drawruns(p, layoutline(text_.line(line), scroll_.firstcol), 0, y);
}

void TextPane::paintEvent(QPaintEvent*) {
    painted_ = true;
    syncbars();   // the first visible line and column may have been moved directly
    QPainter p(this);
    p.setFont(font_);
    // With no text, only the note is drawn, in grey, one cell in from the left edge of the top
    // row.
    if (text_.text().empty()) {
        const QColor grey(Qt::gray);
        if (!note_.empty()) drawruns(p, {Run{0, note_, 1}}, charwidth(), 0, &grey);
        return;
    }
    // the text stays beside the bars, out of the corner between them
    QRect area = rect();
    // QRect's right and bottom edges are inclusive, hence the -1 to stop just before each bar.
    if (vbar_->isVisible()) area.setRight(vbar_->x() - 1);
    if (hbar_->isVisible()) area.setBottom(hbar_->y() - 1);
    p.setClipRect(area);
    const int lh = lineheight();
    // A row that runs partly below the bottom edge is still drawn and then cut by the clip; the
    // loop stops early at the last line.
    for (int row = 0; row * lh < height(); ++row) {
        // firstline counts from 0, while lines count from 1.
        int line = scroll_.firstline + row + 1;
        if (line > text_.lines()) break;
        paintline(p, line, row * lh);
    }
}

ListHit ListPane::hitat(QPoint at) const {
    int line = lineat(at.y());
    // A point off the text gives an empty hit.
    if (!line) return {};
    return hittest(text_.line(line), scroll_.firstcol, columnat(at.x()));
}

void ListPane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    ListHit hit = hitat(event->position().toPoint());
    // Only a left double click on a letter or a word reaches ontag, which also gets the 1-based
    // line under the point.
    if (ontag && (hit.letter || !hit.word.empty())) ontag(hit, event->modifiers(), lineat(event->position().toPoint().y()));
}

void ListPane::mousePressEvent(QMouseEvent* event) {
    // A press with any button takes the keyboard focus, so the scroll keys work after a click; a
    // right press then acts like a left double click.
    setFocus();
    if (event->button() == Qt::RightButton) {
        ListHit hit = hitat(event->position().toPoint());
        if (ontag && (hit.letter || !hit.word.empty())) ontag(hit, event->modifiers(), lineat(event->position().toPoint().y()));
    }
}

}  // namespace vek::views
