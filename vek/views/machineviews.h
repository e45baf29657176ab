// The machine-level windows' widgets: memory windows, the Disassembly,
// Registers and Stack panes. Each draws the lines of its model cell by
// cell in a fixed font and passes mouse and keys to the model; the
// vertical bar of memory and Disassembly panes is a relative control
// (range 0..2, the thumb back at 1 after each move).
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <functional>
#include <string>
#include <vector>

#include "vek/views/machinemodel/disasm.h"
#include "vek/views/machinemodel/memwin.h"
#include "vek/views/machinemodel/regwin.h"
#include "vek/views/machinemodel/stackwin.h"
#include "vek/shell/fields.h"
#include "vek/shell/shell.h"

namespace vek::views {

// What the widgets ask of the frame.
struct ViewHost {
    std::function<void()> beep;
    std::function<void(const std::string&)> command;       // a typed command line
    std::function<void(uint32_t address, int command)> eventcommand;   // 801-803, 0 the popup
    std::function<void(const std::string&)> symbol;        // the symbol popup on a word
    std::function<QColor(int)> palette;                     // colour index -> colour
    std::function<QColor(int)> colour;                      // a settings colour (shell::Config::ColourKey)
    std::function<bool()> syntax;                           // Show, Syntax Coloring is checked
    std::function<void(int frame)> openframe;              // the Stack window's click
    std::function<void()> datachanged;                      // the user changed memory or a register
};

// A pane drawing text lines cell by cell.
class CellView : public QAbstractScrollArea {
public:
    explicit CellView(ViewHost& host, QWidget* parent = nullptr);
    int cellwidth() const;
    int lineheight() const;
    int clientlines() const;     // whole or partial lines that fit
    // The size that shows cols by lines cells (with the frame and a
    // vertical bar when the view may have one).
    QSize cellsize(int cols, int lines) const;
    QSize minimumSizeHint() const override { return cellsize(16, 3); }
    QSize sizeHint() const override { return cellsize(48, 12); }
    // The cell under a point of the viewport.
    void cellat(const QPoint& p, int& row, int& col) const;
    // The colour of text outside coloured stretches (the font's text colour).
    void settextcolour(const QColor& colour);
    // A row's cells from column 0 as they are painted (escape pairs take
    // none): character, text and background colour.
    struct Cell {
        char c;
        QColor fg, bg;
    };
    std::vector<Cell> rowcells(int row) const;
    const QColor& textcolour() const { return text_; }
    // A vertical scroll request of the host (the wheel turned over the
    // view, its viewport or its bars comes as these): the view moves as its
    // own bar or keys move it; the end of the scroll action repaints.
    virtual void vscroll(shell::Scroll s);

protected:
    void paintEvent(QPaintEvent*) override;
    // A new font: the viewport takes it and the lines are counted again.
    void changeEvent(QEvent* event) override;
    // The lines, the caret cell (row < 0: none) and per-cell styling.
    virtual const std::vector<std::string>& textlines() const = 0;
    virtual bool caret(int& row, int& col) const { (void)row, (void)col; return false; }
    virtual QColor background(int row, int col) const { (void)row, (void)col; return Qt::white; }
    virtual QColor foreground(int row, int col, QColor escape) const { (void)row, (void)col; return escape; }
    virtual bool colouring(int row) const { (void)row; return true; }
    // The escape index that returns to the text colour (others select a
    // palette colour).
    virtual int textescape() const { return ColText; }
    int firstcol_ = 0;
    QColor text_ = Qt::black;
    ViewHost& host_;
    void beep() { if (host_.beep) host_.beep(); }
    // Carries out what a click on a code line asks for.
    void act(const MemClick& c);
    // The relative vertical bar: its arrows and page areas scroll.
    void relativebar(std::function<void(ScrollAction)> scroll);
};

// A pane of code lines: the address cells show the event there, the pc's
// line and the highlighted range their own backgrounds.
class CodeView : public CellView {
public:
    using CellView::CellView;
    // One step of the relative bar (an arrow or a page area).
    virtual void scroll(ScrollAction a) = 0;
    // Line and page steps act as the bar's; the relative bar has no top
    // or bottom.
    void vscroll(shell::Scroll s) override;

protected:
    // The address of a shown code line (false: not a code line).
    virtual bool lineaddress(int row, uint32_t& address) const = 0;
    virtual uint32_t pcaddress() const = 0;
    virtual bool inrange(uint32_t address) const = 0;
    virtual const MemEnv& env() const = 0;
    QColor background(int row, int col) const override;
    QColor foreground(int row, int col, QColor escape) const override;
    bool colouring(int row) const override;
};

class MemoryView : public CodeView {
public:
    MemoryView(ViewHost& host, MemEnv env, MemoryWindow window, QWidget* parent = nullptr);
    MemoryWindow& model() { return w_; }
    void refresh(bool rebuild);
    void scroll(ScrollAction a) override;
    void click(int row, int col, unsigned keys);

protected:
    const std::vector<std::string>& textlines() const override { return w_.lines; }
    bool caret(int& row, int& col) const override;
    bool lineaddress(int row, uint32_t& address) const override;
    uint32_t pcaddress() const override { return w_.pc; }
    bool inrange(uint32_t a) const override { return w_.haverange && a >= w_.linestart && a < w_.linenext; }
    const MemEnv& env() const override { return env_; }
    void resizeEvent(QResizeEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    MemEnv env_;
    MemoryWindow w_;
};

class DisasmView : public CodeView {
public:
    DisasmView(ViewHost& host, MemEnv env, int core, QWidget* parent = nullptr);
    DisasmPane& model() { return p_; }
    void refresh(uint32_t pc);
    void scroll(ScrollAction a) override;

protected:
    const std::vector<std::string>& textlines() const override { return p_.lines; }
    bool lineaddress(int row, uint32_t& address) const override;
    uint32_t pcaddress() const override { return pc_; }
    bool inrange(uint32_t a) const override { return a >= p_.hlstart && a < p_.hlnext; }
    const MemEnv& env() const override { return env_; }
    int textescape() const override { return ColDisasmText; }
    void resizeEvent(QResizeEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void click(QMouseEvent* e, bool right);
    MemEnv env_;
    DisasmPane p_;
    uint32_t pc_ = 0;
};

class RegistersView : public CellView {
public:
    RegistersView(ViewHost& host, std::function<RegSource()> source, QWidget* parent = nullptr);
    RegisterPane& model() { return p_; }
    const shell::CycleEdit& cycleedit() const { return cycles_; }
    // Ends an edit in progress (register or cycle counter).
    void endedit();
    // Rebuilds the text; paints only when it changed unless always.
    void refresh(bool always);
    std::function<bool()> running;
    std::function<void(unsigned reg)> dialog;   // the update dialog of a label
    // The whole text: 57 characters by 14 lines.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    const std::vector<std::string>& textlines() const override { return lines_; }
    bool caret(int& row, int& col) const override;
    QColor foreground(int row, int col, QColor escape) const override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    std::function<RegSource()> source_;
    RegisterPane p_;
    shell::CycleEdit cycles_;
    std::vector<std::string> lines_;
};

class StackView : public CellView {
public:
    StackView(ViewHost& host, QWidget* parent = nullptr);
    StackPane& model() { return p_; }
    void setlines(std::vector<StackLine> lines);
    // Line and page steps, top (the newest lines) and bottom (the oldest).
    void vscroll(shell::Scroll s) override;

protected:
    const std::vector<std::string>& textlines() const override { return shown_; }
    void resizeEvent(QResizeEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void layout();
    StackPane p_;
    std::vector<std::string> shown_;   // one per client row
    bool settingbar_ = false;          // layout sets the bar to the offset
};

}  // namespace vek::views
