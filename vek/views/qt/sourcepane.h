// Source panes and the windows they live in: the main source window that
// follows each stop, source browsers, frame browsers, and the search dialog
// each pane owns. Panes change the debugger only through command lines.
#pragma once

#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vek/views/model/search.h"
#include "vek/views/model/srcfile.h"
#include "vek/views/model/srcview.h"
#include "vek/views/qt/textpane.h"

namespace vek {
struct FunctionRecord;
}

namespace vek::views {

// What the painter and the clicks need to know of one source line.
struct LineInfo {
    bool hascode = true;
    uint32_t address = 0, hits = 0;
    int32_t cycles = 0;
    int event = 0;          // number of the source-line event covering it, 0 none
    bool eventon = true;
};

namespace kind {
constexpr uint16_t Browser = 0x001, Main = 0x101, Frame = 0x201, Events = 0x008;
}

class SourcePane : public TextPane {
public:
    SourcePane(shell::MainWindow& frame, uint16_t kind, std::string file, QWidget* parent = nullptr);
    ~SourcePane() override;
    uint16_t kind() const { return kind_; }
    const std::string& file() const { return file_; }
    bool hastext() const { return loaded_; }
    // Stores a coloured text for a file of this kind.
    void settext(std::string file, std::string text, SourceKind kind, int showline);
    // No text (and no current line) until the next settext.
    void cleartext(std::string file);
    // 1036: brings the line into view when within 3 lines of an edge.
    void showline(int line);
    // Scrolls across so that the current statement is in view.
    void showstatement();
    // 1025: the line in the middle of the window.
    void gotoline(int line);
    // The current statement (line 0: none shown).
    void setcurrent(int line, uint32_t column, uint32_t endcolumn);
    // A browser's current statement: shown where it is, the window not
    // scrolled to it (line 0: none).
    void markcurrent(int line, uint32_t column, uint32_t endcolumn);
    int currentline() const { return curline_; }
    void setmark(int line, int first, int last);
    // A frame browser's call (its frame's serial; 0: none): its locals are
    // that call's while the call lasts.
    uint32_t call = 0;
    SourceColumns& columns() { return cols_; }
    // The frame's Source Information columns: chosen in its menu (chosen),
    // every window takes them; otherwise only a window whose strip has not
    // chosen columns of its own.
    void followcolumns(bool address, Coverage coverage, bool chosen);
    // The count column as wide as the file's largest count needs (after a
    // run: the counts grew).
    void fitcounts();
    // A command of the window's strip (CSRC_MENU): 121 Print, 127 Find,
    // 128 Find Next, 129 Cancel, 10010 to 10014 the window's own columns.
    void command(int32_t id);
    // The strip's check marks follow the columns; the widths and the
    // picture too.
    void columnschanged();
    int prefixcols() const override;
    int numberwidth() const { return digits(text_.lines()) + 1; }

    // Search (Find, Find Next, Cancel).
    void find();
    void findnext();
    void cancelsearch();
    SearchRecord* search() { return search_.get(); }
    QDialog* searchdialog() { return searchdlg_; }

    std::function<LineInfo(const std::string& file, int line)> lineinfo;
    std::function<uint32_t(const std::string& file, bool timing)> largestcount;
    std::string lastselection;   // the text of the last selection in the text
    // A click on a word of the text, or a selection within one line: the
    // line, the text, the point on screen and the keys held.
    std::function<void(SourcePane& pane, int line, const std::string& text, QPoint global,
                       Qt::KeyboardModifiers mods)> onselect;
    // A click on the number of a line with code: id 0 for a right click (the
    // line popup, or an event's command by the keys held), 820 for the
    // address of the line (a double click with Shift).
    std::function<void(SourcePane& pane, int line, int id, QPoint global, Qt::KeyboardModifiers mods)> online;
    // The word at a cell (letters, digits, '_', '$', '.', '[', ']' and
    // "->"); empty when none.
    std::string wordat(QPoint at) const;

protected:
    void paintline(QPainter& p, int line, int y) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    LineInfo info(int line) const;
    // The column of the line as shown (number, blank, extra columns, text)
    // at x: the prefix does not scroll.
    int shown(int x) const;
    void clickat(QPoint at, Qt::KeyboardModifiers mods, bool dbl);
    void selection(QPoint from, QPoint to);
    uint16_t kind_;
    std::string file_;
    SourceKind srckind_ = SourceKind::Other;
    bool loaded_ = false;
    SourceColumns cols_;
    bool owncols_ = false;   // the strip chose the columns
    int curline_ = 0;
    uint32_t curcol_ = 0, curend_ = 0;
    int markline_ = 0, markfirst_ = 0, marklast_ = 0;
    QPoint dragstart_;
    bool dragging_ = false;
    std::unique_ptr<SearchRecord> search_;
    QPointer<QDialog> searchdlg_;
};

// The source windows of one frame.
class SourceViews {
public:
    // The windows find files along path (the debugger's one source path).
    SourceViews(shell::MainWindow& frame, SourcePath& path);
    ~SourceViews();
    // The main source window ("Source"), made on first use.
    SourcePane* mainpane();
    // A source browser for a file (an existing one is activated and null
    // returned); null when the file is not found (the window goes).
    SourcePane* opensrcwin(const std::string& name, int line);
    // A frame browser at a line of a function's file, marked.
    SourcePane* openframe(const std::string& name, int line, uint32_t call = 0);
    // Brings the main window to a stop at file:line (column, end column of
    // the statement); an empty file shows no location.
    void showlocation(const std::string& file, int line, uint32_t column, uint32_t endcolumn);
    // After a change of the path: texts that failed load again, the main
    // pane forgets its file (it is shown again at the next location).
    void pathchanged();
    SourcePath& path() { return path_; }
    // After a load: the main pane shows no text until the next location.
    void forgetmain();
    std::vector<SourcePane*> panes() const;
    // Colours a file found along the path; false when it cannot be read.
    bool loadsource(const std::string& name, bool ask, std::string& text, SourceKind& kind);

    // opensrcfunc: a function's source; an existing browser of its file
    // scrolls to it, a line makes a frame browser marked there.
    SourcePane* opensrcfunc(const FunctionRecord& f, const std::string& file, int line);

    std::function<LineInfo(const std::string& file, int line)> lineinfo;
    // The largest execution count (timing: cycles) of a file's lines.
    std::function<uint32_t(const std::string& file, bool timing)> largestcount;
    // A word or selection of any pane as an expression and the text itself
    // (its popups).
    std::function<void(const std::string& expr, const std::string& text, QPoint global, Qt::KeyboardModifiers mods)>
        onword;
    // A line number of any pane clicked (see SourcePane::online).
    std::function<void(SourcePane& pane, int line, int id, QPoint global, Qt::KeyboardModifiers mods)> online;
    const DebugInfo* debug = nullptr;   // kinds, #define and typedef names
    // The function of the frame in scope when that is an outer call (after
    // a move up), else null: its locals are that call's, not the newest.
    std::function<const FunctionRecord*()> outercall;
    // The function of the call of that serial while it lasts, else null.
    std::function<const FunctionRecord*(uint32_t call)> callfunc;
    // The current selection: the expression a word or selection made, the
    // text itself and the file of the pane it was made in; call: the call
    // (frame serial) whose local it names, to be brought in scope first.
    struct Selection {
        bool has = false;
        std::string expr, text, file;
        uint32_t call = 0;
        bool returned = false;   // that call has returned: its locals are gone
    } selection;
    // The expression of a text selected in a line of a pane, and the call
    // it names a local of (0: the frame in scope's, or no local).
    struct Expression {
        std::string expr;
        uint32_t call = 0;
        bool returned = false;
    };
    Expression expression(const SourcePane& pane, int line, const std::string& text) const;
    // The persistent popups of functions and variables (extensions add
    // their items to them).
    QMenu* funcpopup();
    QMenu* varpopup();

private:
    SourcePane* makewindow(const QString& title, uint16_t kind, const std::string& file);
    shell::MainWindow& frame_;
    SourcePath& path_;
    QPointer<shell::HostWindow> main_;
    SourcePane* mainpane_ = nullptr;
    std::string shownfile_;
    // The stop shown (file empty: none): the browsers of its file show its
    // statement too, also those opened later.
    struct {
        std::string file;
        int line = 0;
        uint32_t column = 0, endcolumn = 0;
    } stop_;
    void markstop(SourcePane* pane) const;
    std::set<std::string> reported_;   // files reported missing on this path
    QPointer<QMenu> funcpopup_, varpopup_;
};

// The coverage marks of the iconic mode: a line that ran, or not.
QImage coverageicon(bool ran);
// The host window a pane lives in.
shell::HostWindow* hostof(QWidget* pane);
// The path editor over the main window on a path; true when OK replaced
// the path (through SourcePath::replace, which announces the change).
bool editpath(shell::MainWindow& frame, SourcePath& path);

}  // namespace vek::views

namespace vek {
struct Debugger;
}
namespace vek::views {
// `showlocation` for core 0: the main source window follows the stop; the
// Disassembly window is asked for through showdisassembly when the stop
// has no source line.
void showlocation(SourceViews& views, Debugger& d, const std::function<void()>& showdisassembly = {});
}  // namespace vek::views
