// Source panes, their search dialog, and the source windows (see sourcepane.h).
#include "vek/views/qt/sourcepane.h"

#include <cctype>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"
#include "vek/resources/menus.h"
#include "vek/views/qt/listprint.h"

namespace vek::views {

// ---- the search dialog ------------------------------------------------

namespace {
// A modeless dialog that edits the pane's SearchRecord in place. The record belongs to the pane
// (search_), so it outlives the dialog, which deletes itself on close. Typing sets r_.changed, and
// take() copies the field into the record only while that flag is set. Find Next takes the text
// and then asks the pane to search, so the pane always searches with the record's text, not the
// field's.
class SearchDialog : public QDialog {
public:
    // Direction and text start from the record. Find Next is enabled only while the field holds
    // text.
    SearchDialog(SourcePane& pane, SearchRecord& r) : QDialog(&pane), pane_(pane), r_(r) {
        setWindowTitle("Search");
        setModal(false);
        setAttribute(Qt::WA_DeleteOnClose);
        edit_ = new QLineEdit(this);
        edit_->setObjectName("find");
        up_ = new QRadioButton("&Up", this);
        down_ = new QRadioButton("&Down", this);
        (r.dir == SearchDir::Up ? up_ : down_)->setChecked(true);
        next_ = new QPushButton("Find &Next", this);
        next_->setObjectName("next");
        auto* cancel = new QPushButton("&Cancel", this);
        // Only a text the record actually has is restored; otherwise the field starts empty.
        if (r.hastext) edit_->setText(QString::fromStdString(r.text));
        next_->setEnabled(!edit_->text().isEmpty());
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(edit_);
        auto* row = new QHBoxLayout;
        row->addWidget(up_);
        row->addWidget(down_);
        row->addWidget(next_);
        row->addWidget(cancel);
        lay->addLayout(row);
        // Every edit marks the record changed, so the next Find Next or close copies it.
        QObject::connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
            r_.changed = true;
            next_->setEnabled(!t.isEmpty());
        });
        // Only Up is connected: the two buttons are exclusive, so choosing Down untoggles Up,
        // which fires with false and sets Down.
        QObject::connect(up_, &QRadioButton::toggled, this, [this](bool on) {
            r_.dir = on ? SearchDir::Up : SearchDir::Down;
        });
        // The take comes first, so findnext sees the edited text. An emptied field leaves hastext
        // false, and the search is skipped.
        QObject::connect(next_, &QPushButton::clicked, this, [this] {
            take(true);
            if (r_.hastext) pane_.findnext();
        });
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    }

protected:
    // Closing, whether by Cancel or by the window, still stores the edited text without a beep, so
    // a later F3 searches for it.
    void closeEvent(QCloseEvent* e) override {
        take(false);
        QDialog::closeEvent(e);
    }

private:
    // With an empty field the record gets hastext false but changed stays true, so the next take
    // copies the field again. Only a non-empty text clears changed.
    void take(bool beep) {
        if (!r_.changed) return;
        std::string t = edit_->text().toStdString();
        r_.hastext = !t.empty();
        r_.text = t;
        if (t.empty()) {
            if (beep) pane_.frame().beep();
            return;
        }
        r_.changed = false;
    }
    // Neither reference is owned. The record lives in the pane's search_, and find() creates it
    // before any dialog.
    SourcePane& pane_;
    SearchRecord& r_;
    QLineEdit* edit_;
    QRadioButton *up_, *down_;
    QPushButton* next_;
};
}  // namespace

// ---- the pane ---------------------------------------------------------

SourcePane::SourcePane(shell::MainWindow& frame, uint16_t kind, std::string file, QWidget* parent)
    : TextPane(frame, kind == kind::Main ? shell::FontKind::Source : shell::FontKind::Browser, parent),
      kind_(kind), file_(std::move(file)) {
    // Coverage is taken from the frame only when the frame's setting is one of the column ids
    // 10010 to 10012. Otherwise the default of SourceColumns stays.
    cols_.address = frame.addresscolumn;
    if (frame.coverage >= 10010 && frame.coverage <= 10012) cols_.coverage = Coverage(frame.coverage);
}

// searchdlg_ is a QPointer: once the dialog has closed and deleted itself, it is null and this
// delete does nothing.
SourcePane::~SourcePane() {
    // the dialog is a child of the pane and goes with it; the record too
    delete searchdlg_.data();
}

// loaded_ is what hastext() reports, even for an empty text, as showlocation stores on a failed
// load.
void SourcePane::settext(std::string file, std::string text, SourceKind kind, int showline) {
    file_ = std::move(file);
    srckind_ = kind;
    loaded_ = true;
    text_.assign(std::move(text));
    textchanged(showline);
}

// Also drops the current line, so no statement is highlighted until the next setcurrent.
void SourcePane::cleartext(std::string file) {
    file_ = std::move(file);
    srckind_ = SourceKind::Other;
    loaded_ = false;
    curline_ = 0;
    text_.assign({});
    textchanged(0);
}

// Main (0x101) and Frame (0x201) share the Browser bit, so all three get a prefix and only other
// kinds get none. For example, 250 lines and no extra columns give 3 digits + 1 blank = 4.
int SourcePane::prefixcols() const {
    if (!(kind_ & kind::Browser)) return 0;
    return digits(text_.lines()) + 1 + cols_.extra();
}

void SourcePane::showline(int line) {
    metrics();
    int first = scroll_.firstline + 1, last = scroll_.firstline + scroll_.visiblelines;
    if (line < first + 3 || line > last - 3) makevisible(line > 3 ? line - 4 : 0);
}

// Only the main window follows the stop. curline_ <= firstline means above the top row, since the
// top row is line firstline+1.
void SourcePane::resizeEvent(QResizeEvent* event) {
    TextPane::resizeEvent(event);
    // a smaller window keeps the current line in view (a browser stays
    // where the user scrolled it)
    if (kind_ != kind::Main) return;
    // Re-centring is skipped while the current line is still visible, so a resize does not jump.
    if (curline_ > 0 && (curline_ <= scroll_.firstline || curline_ > scroll_.firstline + scroll_.visiblelines))
        showline(curline_);
    showstatement();
}

// statementrange gives character positions in the plain line. linecolumns turns them into display
// columns, because TABs expand on screen.
void SourcePane::showstatement() {
    if (curline_ <= 0 || curline_ > text_.lines() || text_.text().empty()) return;
    const std::string flat = plaintext(text_.line(curline_));
    int from, to;
    if (!statementrange(flat, curcol_, curend_, from, to)) return;
    metrics();
    // (in the text's columns: the prefix stays in view)
    const int start = linecolumns(flat.substr(0, size_t(from)));
    const int end = linecolumns(flat.substr(0, size_t(to) + 1));
    // in view: its start, and as much of it as the window is wide
    const int first = scroll_.firstcol, width = std::max(1, scroll_.visiblecols - prefixcols());
    // Nothing scrolls when the start is visible and the end, or a window's width of the statement,
    // fits.
    if (start >= first && std::min(end, start + width) <= first + width) return;
    // Example with width 40: a statement at columns 100–120 gives min(97, 80) = 80, ending at the
    // right edge. One at 100–200 gives 97, with its start three columns in. A statement ending
    // within the first 40 columns shows column 0.
    scroll_.firstcol = end <= width ? 0 : std::max(0, std::min(start - 3, end - width));
    // Keeps firstcol within the widest line plus the prefix.
    scroll_.clamp(text_.lines(), text_.widest() + prefixcols());
    syncbars();
    update();
}

void SourcePane::gotoline(int line) {
    metrics();
    makevisible(std::max(0, line - scroll_.visiblelines / 2));
}

// Unlike markcurrent, this also scrolls across to the statement and repaints even when unchanged.
void SourcePane::setcurrent(int line, uint32_t column, uint32_t endcolumn) {
    curline_ = line, curcol_ = column, curend_ = endcolumn;
    // a statement right of a narrow window is brought into view
    showstatement();
    update();
}

// Repaints only on a real change, so re-marking every browser at each stop is cheap.
void SourcePane::markcurrent(int line, uint32_t column, uint32_t endcolumn) {
    if (line == curline_ && column == curcol_ && endcolumn == curend_) return;
    curline_ = line, curcol_ = column, curend_ = endcolumn;
    update();
}

// first and last both 0 mark the whole line (see paintline). openframe uses that.
void SourcePane::setmark(int line, int first, int last) {
    markline_ = line, markfirst_ = first, marklast_ = last;
    update();
}

// Without a callback every line counts as code, with no event and no counts.
LineInfo SourcePane::info(int line) const { return lineinfo ? lineinfo(file_, line) : LineInfo{}; }

// Kinds without the Browser bit paint plainly through TextPane.
void SourcePane::paintline(QPainter& p, int line, int y) {
    if (!(kind_ & kind::Browser)) {
        TextPane::paintline(p, line, y);
        return;
    }
    const int cw = charwidth(), lh = lineheight();
    const auto& cfg = frame_.config;
    LineInfo li = info(line);
    // the prefix: number, blank, extra column; it stays where it is while
    // the text scrolls across (the first visible column is the text's)
    std::string number = std::to_string(line);
    const int x0 = 0;
    QColor white(Qt::white), grey(Qt::gray), black(Qt::black);
    // A line with code under an event shows its number white on the on or off breakpoint colour.
    // Otherwise the number is in the text colour, or grey when the line has no code.
    if (li.event && li.hascode) {
        QColor bg = qcolour(li.eventon ? cfg.colours[shell::Config::BkptOn] : cfg.colours[shell::Config::BkptOff]);
        drawruns(p, {Run{0, number, 1}}, x0, y, &white, &bg);
    } else {
        drawruns(p, {Run{0, number, 1}}, x0, y, li.hascode ? &textcolour_ : &grey);
    }
    // textx starts after the digits and the blank. The blank cell just left of it holds the iconic
    // mark.
    int textx = x0 + (digits(text_.lines()) + 1) * cw;
    // iconic coverage: the blank before the text shows whether the line ran
    if (cols_.coverage == Coverage::Iconic && li.hascode)
        p.drawImage(QRect(textx - cw, y, cw, lh), coverageicon(li.hits != 0));
    // The extra cell is drawn before the clip and scroll, so it stays fixed like the number. Its
    // colour depends only on whether the line has hits.
    std::string extra = extracell(cols_, li.hascode, li.address, li.hits, li.cycles);
    if (!extra.empty()) {
        QColor c = qcolour(li.hits ? 0x008000 : 0x0000FF);
        drawruns(p, {Run{0, extra, 1}}, textx, y, &c);
        textx += int(extra.size()) * cw;
    }
    std::string_view raw = text_.line(line);
    // The marked line is laid out without syntax colours, under its white-on-black overlay.
    bool colours = frame_.colouring && line != markline_;
    auto runs = layoutline(raw, 0, ListTab, colours);
    // The clip keeps the scrolled text out of the prefix. save/restore undo it for the next line.
    p.save();
    p.setClipRect(QRect(textx, y, std::max(0, width() - textx), lh), Qt::IntersectClip);
    // Shifted only after the prefix is drawn: the prefix never scrolls.
    textx -= scroll_.firstcol * cw;
    drawruns(p, runs, textx, y);
    // The overlays index the visible text. Ranges past its end are dropped, and overlong ones are
    // cut: with 10 characters, overlay(8, 20) draws 8–9.
    std::string visible = visibletext(raw);
    auto overlay = [&](int from, int to, const QColor& fg, const QColor& bg) {
        if (from > to || from >= int(visible.size())) return;
        to = std::min(to, int(visible.size()) - 1);
        drawruns(p, {Run{from, visible.substr(size_t(from), size_t(to - from + 1)), 1}}, textx, y, &fg, &bg);
    };
    // search_->end is one past the match, hence end - 1.
    if (search_ && search_->hastext && search_->matched() && search_->line == line) {
        QColor bg = qcolour(cfg.palette.get(18));
        overlay(search_->first, search_->end - 1, textcolour_, bg);
    }
    // With both mark bounds 0, the range runs to the line's length (cut to its last character), so
    // the whole line is marked.
    if (line == markline_) overlay(markfirst_, markfirst_ || marklast_ ? marklast_ : int(visible.size()), white, black);
    if (line == curline_) {
        // positions count characters with a TAB as one: map them to columns
        std::string flat = plaintext(raw);
        int from, to;
        // col(to + 1) - 1 is the last display column of the statement's last character, counting
        // TABs as expanded.
        if (statementrange(flat, curcol_, curend_, from, to)) {
            auto col = [&](int k) { return linecolumns(flat.substr(0, size_t(k))); };
            QColor bg = qcolour(cfg.colours[shell::Config::Source]);
            overlay(col(from), col(to + 1) - 1, white, bg);
        }
    }
    p.restore();
}

// Example: with a prefix of 4 and firstcol 10, screen column 2 stays 2 and column 6 becomes 16.
int SourcePane::shown(int x) const {
    // the prefix stays; the text's columns move by the first visible one
    const int col = columnat(x);
    return col < prefixcols() ? col : col + scroll_.firstcol;
}

// A left press only starts a drag. A right press acts at once as a single click.
void SourcePane::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == Qt::LeftButton) {
        dragstart_ = event->position().toPoint();
        dragging_ = true;
    } else if (event->button() == Qt::RightButton) {
        clickat(event->position().toPoint(), event->modifiers(), false);
    }
}

// A left release selects only when it lands in another cell or line. A click in place selects
// nothing; words are taken by a double click.
void SourcePane::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    QPoint end = event->position().toPoint();
    if (end != dragstart_ && (columnat(end.x()) != columnat(dragstart_.x()) || lineat(end.y()) != lineat(dragstart_.y())))
        selection(dragstart_, end);
}

// Ends the drag, so the release that follows a double click makes no selection.
void SourcePane::mouseDoubleClickEvent(QMouseEvent* event) {
    dragging_ = false;
    if (event->button() == Qt::LeftButton) clickat(event->position().toPoint(), event->modifiers(), true);
}

// Ignored in non-browser kinds and for texts of kind Other (including a file that failed to load).
// lineat returns 0 outside the lines.
void SourcePane::clickat(QPoint at, Qt::KeyboardModifiers mods, bool dbl) {
    if (!(kind_ & kind::Browser) || srckind_ == SourceKind::Other) return;
    int line = lineat(at.y());
    if (!line) return;
    int col = shown(at.x());
    int numw = digits(text_.lines()) + 1;
    LineInfo li = info(line);
    // In iconic mode the blank before the text is the icon cell; the extra columns follow it. With
    // 250 lines numw is 4: the icon is column 3, and the extras start at 4.
    const bool icon = cols_.coverage == Coverage::Iconic && col == numw - 1;
    if (icon || (col >= numw && col < numw + cols_.extra())) {
        if (!cols_.address && li.hascode) {
            std::string caption = file_ + ":" + std::to_string(line) + " ";
            MyMultMessShow(nullptr, 0, 0, caption.c_str(), {countmessage(li.hits, li.cycles)});
        }
        return;
    }
    if (col < int(std::to_string(line).size())) {
        if (!li.hascode) return;
        // A single (right) click reports id 0 with the point just right of the clicked digit.
        if (!dbl) {
            if (online) online(*this, line, 0, mapToGlobal(QPoint((col + 1) * charwidth(), at.y())), mods);
            return;
        }
        // The third key is whether the letter W is held in the frame.
        Keys keys{bool(mods & Qt::ShiftModifier), bool(mods & Qt::ControlModifier),
                  frame_.heldletters.count('W') != 0};
        // A double click first tries the command numberclick builds from the keys and event state.
        // Only when that is empty does it fall back to id 820.
        std::string c = numberclick(file_, line, keys, li.event, li.eventon);
        if (!c.empty()) sendcmd(frame_, c);
        else if (online) online(*this, line, 820, mapToGlobal(at), mods);
        return;
    }
    // Anywhere else, the word under the click goes to onselect; an empty word is ignored.
    if (onselect) {
        std::string word = wordat(at);
        if (!word.empty()) onselect(*this, line, word, mapToGlobal(at), mods);
    }
}

std::string SourcePane::wordat(QPoint at) const {
    const int line = lineat(at.y());
    if (!line) return {};
    const int col = shown(at.x()) - prefixcols();
    return sourceword(visibletext(text_.line(line)), col);
}

// Here numw includes the extra columns, so any end in the prefix counts as outside the text.
void SourcePane::selection(QPoint from, QPoint to) {
    int l1 = lineat(from.y()), l2 = lineat(to.y());
    int numw = digits(text_.lines()) + 1 + cols_.extra();
    int c1 = shown(from.x()), c2 = shown(to.x());
    // A drag within the prefix of one line is ignored silently. A drag across lines, outside the
    // lines, or from the prefix into the text is an error.
    if (l1 && l1 == l2 && c1 < numw && c2 < numw) return;   // over line numbers: nothing
    if (!l1 || l1 != l2 || std::min(c1, c2) < numw) {
        puterror({"Illegal Selection"});
        return;
    }
    std::string v = visibletext(text_.line(l1));
    // Example with numw 4, ends at 10 and 6: a = 2 and b = 6, giving five characters from index 2.
    // b is cut to the line's end, and a past it selects nothing.
    int a = std::min(c1, c2) - numw, b = std::max(c1, c2) - numw;
    if (a >= int(v.size())) return;
    lastselection = v.substr(size_t(a), size_t(std::min(b, int(v.size()) - 1) - a + 1));
    // The modifiers are read now, because the release event's own are not passed here.
    if (onselect) onselect(*this, l1, lastselection, mapToGlobal(to), QApplication::keyboardModifiers());
}

void SourcePane::keyPressEvent(QKeyEvent* event) {
    QString t = event->text();
    // Printable keys without Ctrl become commands only in the main window; other kinds just beep.
    // keycommand's "\a" means beep, and "go" while running beeps after sending.
    if (t.size() == 1 && t[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        if (kind_ != kind::Main) {
            frame_.beep();
            return;
        }
        std::string c = keycommand(char(t[0].toLatin1()), frame_.running());
        if (c == "\a") {
            frame_.beep();
        } else if (!c.empty()) {
            sendcmd(frame_, c);
            if (c == "go" && frame_.running()) frame_.beep();
        }
        return;
    }
    // Ctrl+F opens the dialog and F3 repeats. Every other key goes to TextPane.
    if (event->key() == Qt::Key_F && (event->modifiers() & Qt::ControlModifier)) {
        find();
        return;
    }
    if (event->key() == Qt::Key_F3) {
        findnext();
        return;
    }
    TextPane::keyPressEvent(event);
}

// ---- search -----------------------------------------------------------

void SourcePane::find() {
    // The record is made once and kept across dialogs. changed = true lets Next or close store the
    // restored text even if it is never edited.
    if (!search_) search_ = std::make_unique<SearchRecord>();
    search_->changed = true;
    // Only one dialog per pane: the old one goes first (a null QPointer once it closed itself).
    delete searchdlg_.data();
    searchdlg_ = new SearchDialog(*this, *search_);
    searchdlg_->show();
}

// F3 before any Find does nothing. A record without text reports an error instead.
void SourcePane::findnext() {
    if (!search_) return;
    if (!search_->hastext) {
        puterror({"NO defined String "});
        return;
    }
    // An empty text offers zero lines. Lines are given as visible text, so first and end match
    // paintline's overlay columns.
    SearchLines lines{text_.text().empty() ? 0 : text_.lines(),
                      [this](int n) { return visibletext(text_.line(n)); }};
    if (!searchnext(*search_, lines)) {
        infobox({" MATCH NOT FOUND "});
        return;
    }
    metrics();
    // (in the text's columns: the prefix stays in view)
    const int start = search_->first, end = search_->end;
    // Scrolls across only when the match is not wholly visible, putting its start three columns
    // in: a start of 50 gives firstcol 47, and a start below 4 gives 0.
    if (start < scroll_.firstcol || end > scroll_.firstcol + std::max(1, scroll_.visiblecols - prefixcols()))
        scroll_.firstcol = start < 4 ? 0 : start - 3;
    showline(search_->line);
    update();
}

// The repaint drops the match highlight once the record no longer reports a match.
void SourcePane::cancelsearch() {
    if (!search_) return;
    search_->cancel();
    update();
}

// ---- the strip ----------------------------------------------------------

void SourcePane::command(int32_t id) {
    // 121 goes to panecommand (Print). 127 to 129 are the search commands.
    switch (id) {
    case 121: panecommand(this, id, nullptr); return;
    case 127: find(); return;
    case 128: findnext(); return;
    case 129: cancelsearch(); return;
    default: break;
    }
    // Ids 10010–10014 are this window's column choices. owncols_ then makes followcolumns ignore
    // frame-wide changes that are not chosen.
    if (id < 10010 || id > 10014) return;
    columncommand(cols_, id);
    owncols_ = true;
    columnschanged();
}

// A frame-wide choice (chosen) overrides the strip and hands the window back to the frame. Equal
// columns cause no repaint.
void SourcePane::followcolumns(bool address, Coverage coverage, bool chosen) {
    if (owncols_ && !chosen) return;
    owncols_ = false;
    if (cols_.address == address && cols_.coverage == coverage) return;
    cols_.address = address;
    cols_.coverage = coverage;
    columnschanged();
}

// Only a count column (no address; Executions or Timing) is fitted: width is the digit count of
// the file's largest count, or of its cycles when timing.
void SourcePane::fitcounts() {
    const bool timing = cols_.coverage == Coverage::Timing;
    if (cols_.address || (!timing && cols_.coverage != Coverage::Executions) || !largestcount) return;
    const int width = countdigits(largestcount(file_, timing));
    if (width == cols_.countwidth) return;
    cols_.countwidth = width;
    columnschanged();
}

// fitcounts runs first so metrics and clamp see the final width. When it changes the width, it
// calls back here once, and the second fitcounts returns early.
void SourcePane::columnschanged() {
    fitcounts();
    if (strip)
        for (QAction* a : strip->findChildren<QAction*>()) {
            const int32_t id = a->data().toInt();
            // Only the column ids and the coverage popup get check marks.
            if ((id < 10010 || id > 10014) && id != CoveragePopup) continue;
            a->setCheckable(true);
            a->setChecked(columnchecked(cols_, id));
        }
    metrics();
    scroll_.clamp(text_.lines(), text_.widest() + prefixcols());
    update();
}

// ---- windows ----------------------------------------------------------

shell::HostWindow* hostof(QWidget* w) {
    // Walks up the parents. The result is null for a widget not yet placed in a host.
    for (; w; w = w->parentWidget())
        if (auto* h = dynamic_cast<shell::HostWindow*>(w)) return h;
    return nullptr;
}

SourceViews::SourceViews(shell::MainWindow& frame, SourcePath& path) : frame_(frame), path_(path) {}
// The popups are parented to the frame. The QPointers are null if the frame already deleted them.
SourceViews::~SourceViews() {
    delete funcpopup_.data();
    delete varpopup_.data();
}

// The pane's callbacks forward to this object's callbacks at call time, so callbacks set after the
// window opens still reach it. columnschanged sets the strip's check marks once the menu bar
// exists.
SourcePane* SourceViews::makewindow(const QString& title, uint16_t k, const std::string& file) {
    auto* host = new shell::HostWindow(frame_, title, 0);
    auto* pane = new SourcePane(frame_, k, file);
    host->newmenubar(pane, resources::srcmenu(), 0, [pane](int32_t id) { pane->command(id); });
    pane->columnschanged();
    host->setpane(0, pane);
    pane->lineinfo = [this](const std::string& f, int l) { return lineinfo ? lineinfo(f, l) : LineInfo{}; };
    pane->largestcount = [this](const std::string& f, bool timing) { return largestcount ? largestcount(f, timing) : 0u; };
    pane->onselect = [this](SourcePane& p, int line, const std::string& text, QPoint at,
                            Qt::KeyboardModifiers mods) {
        Expression e = expression(p, line, text);
        // The file is left empty for a pane without text.
        selection = {true, std::move(e.expr), text, p.hastext() ? p.file() : std::string(), e.call, e.returned};
        if (onword) onword(selection.expr, selection.text, at, mods);
    };
    pane->online = [this](SourcePane& p, int line, int id, QPoint at, Qt::KeyboardModifiers mods) {
        if (online) online(p, line, id, at, mods);
    };
    // The main window is placed at its saved rectangle only under arrangement 193 and when that
    // rectangle was ever set.
    if (k == kind::Main) {
        // over the whole area below the tool bar; with free positions where
        // it was last
        host->keep = true;
        const shell::Rect& r = frame_.config.rect(shell::Window::Src);
        if (frame_.arrangement() == 193 && r.left != shell::RectUnset) frame_.placechild(host, r);
    }
    // markstop after adding, so a browser opened later still shows the last stop's statement.
    frame_.addchild(host);
    markstop(pane);
    return pane;
}

void SourceViews::markstop(SourcePane* pane) const {
    // Main is skipped: it follows stops through setcurrent in showlocation. Browsers of other
    // files are cleared.
    if (pane->kind() == kind::Main || !(pane->kind() & kind::Browser)) return;
    if (!stop_.file.empty() && pane->file() == stop_.file)
        pane->markcurrent(stop_.line, stop_.column, stop_.endcolumn);
    else
        pane->markcurrent(0, 0, 0);
}

SourcePane* SourceViews::mainpane() {
    // main_ becomes null when the host is deleted, so the window is made again. shownfile_ is
    // cleared, so the next stop reloads the text.
    if (!main_) {
        mainpane_ = makewindow("Source", kind::Main, "Source");
        main_ = hostof(mainpane_);
        shownfile_.clear();
    }
    return mainpane_;
}

std::vector<SourcePane*> SourceViews::panes() const {
    std::vector<SourcePane*> v;
    // Each host has two pane slots; each SourcePane found in either is listed.
    for (auto* sub : frame_.mdi()->subWindowList())
        if (auto* h = dynamic_cast<shell::HostWindow*>(sub))
            for (int c = 0; c < 2; ++c)
                if (auto* p = dynamic_cast<SourcePane*>(h->pane(c))) v.push_back(p);
    return v;
}

bool SourceViews::loadsource(const std::string& name, bool ask, std::string& text, SourceKind& k) {
    // The loop ends on a read, when not asking, under a command file, on No, or when the path
    // editor is not accepted. After an edit it searches the new path.
    for (;;) {
        const std::string& path = path_.text;
        std::string found = findsource(debug ? sourcesearchpath(path, *debug) : path, name);
        std::string raw;
        if (!found.empty() && readfile(found, raw)) {
            k = sourcekind(debug, name);
            text = colortext(raw, k, debug ? colornames(*debug, name) : ColorNames{});
            return true;
        }
        if (!ask) return false;
        if (outstate().cmdfile) {
            puterror({"Can't Open ", name, "\n"});
            return false;
        }
        platform::BoxRequest box;
        box.caption = "Error";
        box.text = "Can't Open " + name + "\n Would you like to change the PATH ??";
        box.icon = platform::BoxIcon::Error;
        box.buttons = platform::BoxButtons::YesNo;
        if (frame_.messagebox(box) != platform::BoxAnswer::Yes) return false;
        if (!editpath(frame_, path_)) return false;
    }
}

SourcePane* SourceViews::opensrcwin(const std::string& name, int line) {
    if (name.empty()) return nullptr;
    // Only plain browsers are reused, and a match returns null just like a missing file; frame
    // browsers never match.
    for (auto* p : panes())
        if (p->kind() == kind::Browser && p->file() == name) {
            frame_.mdi()->setActiveSubWindow(hostof(p));
            return nullptr;
        }
    std::string text;
    SourceKind k;
    if (!loadsource(name, true, text, k)) return nullptr;
    SourcePane* pane = makewindow(QString::fromStdString("Browser: " + name), kind::Browser, name);
    pane->settext(name, std::move(text), k, 0);
    if (line) pane->gotoline(line);
    return pane;
}

SourcePane* SourceViews::openframe(const std::string& name, int line, uint32_t call) {
    // Always a new window, even when one for this file exists. Its line is centred and wholly
    // marked.
    std::string text;
    SourceKind k;
    if (!loadsource(name, true, text, k)) return nullptr;
    SourcePane* pane = makewindow(QString::fromStdString("Frame Browser: " + name), kind::Frame, name);
    pane->settext(name, std::move(text), k, 0);
    pane->gotoline(line);
    pane->setmark(line, 0, 0);
    pane->call = call;
    return pane;
}

void SourceViews::showlocation(const std::string& file, int line, uint32_t column, uint32_t endcolumn) {
    SourcePane* pane = mainpane();
    // every window of the stop's file shows its statement
    stop_ = {file, file.empty() ? 0 : line, column, endcolumn};
    for (auto* p : panes()) markstop(p);
    if (file.empty()) {
        pane->setcurrent(0, 0, 0);
        return;
    }
    // The same loaded file only scrolls. Any other file loads without asking.
    if (file == shownfile_ && pane->hastext()) {
        pane->showline(line);
    } else {
        std::string text;
        SourceKind k;
        if (loadsource(file, false, text, k)) {
            pane->settext(file, std::move(text), k, line);
            shownfile_ = file;
        } else {
            // a stop never waits for an answer nor fails the run: one
            // line of output per name and path
            if (reported_.insert(file).second) puttext({"Can't open ", file, "\n"});
            // The empty text of kind Other disables clicks. shownfile_ stays empty, so the next
            // stop tries the file again.
            pane->settext(file, {}, SourceKind::Other, 0);
            pane->setnote("Can't open " + file + ": not found on the source path (Setup, Path...)");
            shownfile_.clear();
            return;
        }
    }
    // Set after the text is in place so showstatement measures the new line. All panes then
    // repaint their marks.
    pane->setcurrent(line, column, endcolumn);
    for (auto* p : panes()) p->update();
}

// The pane is cleared only while the main window exists.
void SourceViews::forgetmain() {
    shownfile_.clear();
    stop_ = {};
    reported_.clear();
    if (main_) mainpane_->cleartext("Source");
}

void SourceViews::pathchanged() {
    // The main pane is skipped: it reloads at the next stop because shownfile_ is now empty. Panes
    // with a text keep it.
    shownfile_.clear();
    reported_.clear();
    for (auto* p : panes()) {
        if (p->hastext() || p->kind() == kind::Main) continue;
        std::string text;
        SourceKind k;
        if (loadsource(p->file(), false, text, k)) p->settext(p->file(), std::move(text), k, 0);
    }
}

}  // namespace vek::views

#include "vek/views/model/location.h"

namespace vek::views {

void showlocation(SourceViews& views, Debugger& d, const std::function<void()>& showdisassembly) {
    // Disassembly is requested for every stop not shown as Source alone. A Disassembly-only stop
    // also clears the main window's location.
    StopLocation loc = stoplocation(d);
    if (loc.show != StopLocation::Show::Source && showdisassembly) showdisassembly();
    if (loc.show == StopLocation::Show::Disassembly) {
        views.showlocation({}, 0, 0, 0);
        return;
    }
    views.showlocation(loc.file, int(loc.line), loc.column, loc.endcolumn);
}

}  // namespace vek::views
