// The debugger's main window and the windows every view is built in.
//
// MainWindow is the frame: the menu bar built from the menu table, the
// tool bar, the status bar and the MDI area that holds every debugger
// window. Every menu item, tool-bar button, bound function key and command
// another window sends goes through dispatch(id), which turns it into a
// command line for the CommandHost or into a window action; the run state
// decides in one place (setrunstate) what may be used while the target
// runs. HostWindow is the MDI child every view lives in, with its menu strip
// and an optional second pane for core 1; the Command window is one.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolBar>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/window.h"
#include "vek/shell/commands.h"
#include "vek/shell/config.h"
#include "vek/shell/fields.h"
#include "vek/shell/gotill.h"
#include "vek/shell/keys.h"
#include "vek/resources/menus.h"

class QMdiArea;
class QMenu;
class QWheelEvent;

namespace vek::shell {

class MainWindow;
class HostWindow;

// Vertical scroll requests a host passes to its pane: a step or a page up
// or down, the top or the bottom of the text, and the end of a scroll
// action (the window is brought up to date; nothing moves).
enum class Scroll { LineUp, LineDown, PageUp, PageDown, Top, Bottom, EndScroll };

// A content window of a host. Views derive from it.
class Pane : public QWidget {
public:
    explicit Pane(QWidget* parent = nullptr) : QWidget(parent) {}
    virtual void vscroll(Scroll) {}
    // The target starts (true) or stops running: the pane greys what must
    // not be used meanwhile.
    virtual void setrunning(bool running) {
        if (onrunstate) onrunstate(running);
    }
    std::function<void(bool)> onrunstate;
    // The font kind the pane shows its text in (-1: none), and taking a
    // new font of that kind: the pane and every part of it that had a font
    // of its own take it, and it is repainted.
    int fontkind = -1;
    virtual void setkindfont(const QFont& font);
    // Taking the text colour of its font kind (the font dialog's): the
    // pane's plain text is drawn in it from then on (by default the text
    // of the content, below any menu strip).
    virtual void settextcolour(const QColor& colour);
    // The menu strip above the pane (nullptr: the pane fills the host).
    QMenuBar* strip = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override;
    // Menu strips inside the pane keep the menus' font and colours.
    void keepmenus();
};

// An MDI child holding one pane per core under their menu strips. Its
// least size is what its panes need (a window is never shrunk to a title
// strip); its default size is the one a new window of its kind gets where
// the arrangement leaves the size open.
class HostWindow : public QMdiSubWindow {
public:
    HostWindow(MainWindow& frame, const QString& title, uint32_t splitbit);
    ~HostWindow() override;
    // Gives the host the pane of a core (a core-1 pane splits the host
    // when the split mask has this host's bit).
    void setpane(int core, Pane* pane);
    Pane* pane(int core) const { return panes_[core & 1]; }
    // A menu strip for the pane from a menu table; its commands go to
    // handler. Each item (and each popup with an id) carries its id as
    // its action's data.
    QMenuBar* newmenubar(Pane* pane, std::span<const resources::MenuRow> menu, int core,
                         std::function<void(int32_t)> handler);
    void setbarstatus(QMenuBar* strip, const QString& text);
    // The core tag a strip shows (" z1 " / " z0 " when split, else empty).
    QString coretag(int core) const;
    bool split() const;
    // The wheel turned by delta (120 a notch, up positive) over one of
    // the host's panes: a line step up or down for each 120 and the end of
    // the scroll action, to the core-1 pane when it came from there, else
    // to the core-0 pane. Turns of less than a notch (touchpads, fine
    // wheels) add up per pane until they make a line.
    void wheel(int delta, const Pane* from = nullptr);
    void relayout();
    // The client area the panes need at least, or would like.
    QSize panesize(bool minimum) const;
    QWidget* body() const { return body_; }
    QSize sizeHint() const override;
    // A window that only the frame's end closes (the main source window).
    bool keep = false;
    // The size a new window of this kind opens with (empty: from the panes).
    QSize defaultsize;
    // Closed by the user or the program (the object may still be about).
    bool closed() const { return closed_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

public:
    // The title bar's close button (empty while minimised or maximised).
    QRect closebutton() const;
    // Its place; while minimised the one it comes back to, not its icon's.
    QRect normalgeometry() const;

private:
    MainWindow& frame_;
    uint32_t splitbit_;
    QRect normal_;  // the last place while neither minimised nor maximised
    QWidget* body_;
    std::array<Pane*, 2> panes_{};
    std::array<int, 2> wheelrest_{};   // the wheel's turn short of a line, per pane
    bool closed_ = false;
    bool pressedclose_ = false;
};
// Hands the wheel turned over a widget of a host's pane (the pane itself,
// or a view, its viewport or its scroll bar inside it) to the host; false
// when the widget is in no host.
bool hostwheel(QWidget* over, QWheelEvent* event);
// Makes the wheel turned over a widget inside a pane that would take it
// itself (a scroll bar, a scroll area's viewport) go to the host instead;
// a wheel turned only sideways stays with the widget.
void wheeltohost(QWidget* widget);
// Whether a host window is there and not closed.
inline bool isopen(const HostWindow* host) { return host && !host->closed(); }

// The Command window's edit line: output, the prompt "Vek>" and the line
// the user types, with a history of 20 lines.
class CmdEdit : public QPlainTextEdit {
public:
    CmdEdit(MainWindow& frame, QWidget* parent);
    void append(std::string_view text);
    void prompt();
    // kept by the frame: they outlive a closed window
    std::vector<std::string>& history;  // newest first
    size_t& outcount;                   // characters since the text was replaced
    bool& inline_;                      // a typed line runs (MainWindow::cmdinline)

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    // a window that showed its last line (the prompt) shows it after a
    // new size too (a re-tile, a cascade)
    void resizeEvent(QResizeEvent* event) override;

private:
    void showhistory(int position);
    void enter();
    int column() const;
    void keeptoline();
    MainWindow& frame_;
    int histpos_ = -1;
    bool unfinished_ = false;   // output above the prompt ends without its line end
};

// The program's own message box with colour markup.
class MultMessBox : public QDialog {
public:
    MultMessBox(QWidget* owner, const ColorPalette& palette, bool icon, bool second, const QString& caption,
                const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    // made wider than laid out (for its title): the buttons stay centred
    void resizeEvent(QResizeEvent* event) override;

private:
    const ColorPalette& palette_;
    bool icon_;
    std::string text_;
    int laidwidth_ = 0;
    std::vector<std::pair<QWidget*, int>> buttons_;   // each with its place across when laid out
};

// Answers a modal box or dialog instead of the user (tests).
struct Responder {
    std::function<platform::BoxAnswer(const platform::BoxRequest&)> box;
    // File dialogs: the chosen path, or empty for Cancel.
    std::function<QString(const QString& title)> file;
    // Any other dialog: called once it is shown; it ends it itself.
    std::function<void(QDialog*)> dialog;
};
Responder& responder();
// Lets the responder answer a dialog once its own event loop runs.
void answerlater(QDialog& dialog);
// Tests that run the program with its windows set VEK_TEST_NOWAIT=1 in its
// environment: a box or dialog that no responder answers, which would wait
// for a person, then prints its caption and text on standard error, is
// answered at once as closed (a box as the headless host answers it), and
// the program ends with status 3. Users never set it: for them every box
// shows and waits as ever. Whether a box or dialog is so answered now, and
// how many were:
bool nowaittest();
int& unanswered();
// The width a window needs to show its whole title under a window manager
// (the title, an icon and the title bar's buttons); every dialog opens at
// least so wide.
int titlewidth(const QWidget* window);
// A dialog asked for by a click (at, in screen coordinates) opens just below
// it; showing keeps it wholly on the screen.
void placeatclick(QWidget* dialog, QPoint at);

// A file or folder asked for in a dialog (start: the folder, or a file in
// it; filter: name filters separated by ";;"). Empty for Cancel; with a
// filter index, the 1-based filter chosen. The responder answers instead
// when it answers files.
enum class FileAsk { Open, Save, Directory };
QString askfile(QWidget* owner, FileAsk kind, const QString& title, const QString& start = {},
                const QString& filter = {}, int* filterindex = nullptr);

// Start-up options of the main window.
struct FrameOptions {
    bool normalshow = true;
};

// A window that a view subsystem opens and closes through the Show menu.
struct ViewToggle {
    std::function<bool()> isopen;
    std::function<bool()> isminimised;
    std::function<void(bool)> show;
    std::function<QWidget*()> host;   // the window it lives in, or null
};

class MainWindow : public QMainWindow, public platform::WindowHost, public RunControl {
public:
    MainWindow(Settings& settings, CommandHost* commands, FrameOptions options = {});
    ~MainWindow() override;

    // DispatchMenuCommand: runs a command id (param: the file name of 102).
    int dispatch(int32_t id, const QString& param = {});
    // FunctionKey: the binding of F(key+1) in the Shift/Ctrl state, sent
    // as a command; false when unbound.
    bool functionkey(int key, bool shift, bool ctrl);
    void setcommands(CommandHost* commands) { commands_ = commands; }
    CommandHost* commands() const { return commands_; }

    // RunControl
    void setrunstate(bool running) override;
    bool pumpmsgs() override;
    // Stop (the tool button) usable while a command line that lets the
    // windows work goes on, as during a run.
    void setstoppable(bool on) override;
    void setsourcemenus(bool haslines) override;
    // What the menus leave usable (run state, Command window, source lines).
    resources::MenuState menustate;
    bool running() const { return running_; }
    // The target runs, or a command line goes on that lets the windows
    // work (a typed loop, a command file, a long dump): a command, typed
    // or from a menu, waits for its end (it would run nested inside).
    bool busy() const { return running_ || stoppable_; }
    bool stoprequested() const { return stop_; }

    // platform::WindowHost
    platform::BoxAnswer messagebox(const platform::BoxRequest& box) override;
    bool cmdopen() override { return cmdhost_ != nullptr; }
    void opencmd() override;
    void cmdappend(std::string_view text) override;
    void setstatus(int part, std::string_view text) override;
    void setcursor(platform::Cursor cursor) override;
    void beep() override;
    void closemain() override { close(); }
    // The main window is closing (its windows go with it).
    bool closing() const { return closing_; }

    // Start-up after the window exists: bindings into the menu texts, the
    // layout of section LayOut, the arrangement and number format.
    void startup();
    // Exit: configuration when saving on exit, the key bindings.
    void shutdown();

    // Menus and tool bar.
    QAction* action(int32_t id) const;     // first main-menu item with the id
    QAction* toolaction(int32_t id) const;
    QMenu* menuat(int position) const;     // a main-menu popup by position
    QToolBar* toolbar() const { return toolbar_; }
    void tbcheck(int32_t id, bool shown);
    void tbrunstate(bool running);
    QString statustext(int part) const;
    void showmenuhelp(int32_t id);
    void checkmenuleft();
    void gauge(bool on, uint32_t total);
    void gaugeadd(uint32_t n);
    const Gauge& gaugestate() const { return gauge_; }

    // Windows.
    QMdiArea* mdi() const { return mdi_; }
    // Puts a new child into the MDI area where the arrangement says and
    // shows it: cascaded after the windows there, tiled with them, or, with
    // free positions, at its own geometry when it has one.
    void addchild(HostWindow* child);
    // A child shown in place of another (the Disassembly where a stop has
    // no source line): with cascaded windows and no third window shown it
    // takes the other's place and size.
    void inplaceof(QMdiSubWindow* child, QMdiSubWindow* other);
    // Brings a child in front of one that lies over part of it, and makes
    // it the active window when that one was.
    void bringover(QMdiSubWindow* child, QMdiSubWindow* over);
    // After a child closed or went: check marks, tool buttons, tiling.
    void childgone();
    // A child moved or sized: a window with a rectangle of its own in the
    // settings (Command, Registers, Disassembly, Stack, Monitors, Locals,
    // Globals) records where it now is, unless minimised or maximised.
    void childmoved(QMdiSubWindow* child);
    // The check marks and tool-bar buttons of the Show menu's windows.
    void syncchecks();
    void showcmdwin(bool on);
    CmdEdit* cmdedit() const { return cmdedit_; }
    HostWindow* cmdhost() const { return cmdhost_; }
    void mdiupdate();
    int arrangement() const { return arrangement_; }
    void registerview(int32_t id, ViewToggle toggle) { views_[id] = std::move(toggle); }
    // The host of a Show-menu window (the Command window's too) while it
    // is open, else null: the window itself, never one of a like title.
    QMdiSubWindow* viewhost(int32_t id) const;
    // The main source window's host, set by the views.
    std::function<QMdiSubWindow*()> mainsource;
    // Menu ids the views carry out (browsers, dialogs, view windows): true
    // when the id was taken.
    std::function<bool(int32_t)> viewcommand;
    // A child's rectangle in the MDI area as left, top, right, bottom.
    Rect childrect(QMdiSubWindow* child) const;
    // Places a child at a rectangle read from a file (its size less
    // inset), inside the MDI area whatever the numbers.
    void placechild(QMdiSubWindow* child, const Rect& rect, int inset = 0);
    // Places the main window at a rectangle read from a file (the frame's
    // outer edges), wholly on the screen whatever the numbers. A window
    // manager draws its frame (and takes a maximised window's state off)
    // after this: the frame is placed again once its edges are known.
    void placeframe(const Rect& rect);
    // The main window's rectangle as files keep it (its frame's edges).
    Rect framerect() const;
    QFont kindfont(FontKind kind) const;
    // The colour the windows of a font kind draw their text in (the font
    // dialog's; source and browser windows share one).
    QColor textcolour(FontKind kind) const;
    // The colour of a Setup, Colors item (411 to 426) is set and every
    // window shows it.
    void applycolour(int32_t id, Colour chosen);
    // The open windows of a kind take its font and text colour (and are
    // laid out again).
    void applyfont(FontKind kind);
    // Every window is repainted after a colour (its menu id) or the syntax
    // colouring (10000) changed; the views first rebuild what holds colours.
    void repaintviews(int32_t id);
    std::function<void(int32_t id)> colourschanged;   // set by the views
    void savelayout();
    void restorelayout();
    void saveconfiguration();

    Settings& settings() { return settings_; }
    Config config;
    KeyBindings keys;
    uint32_t splitmask = 0;        // which kinds of window show a core-1 pane
    bool saveonexit = true;
    bool loadcode = true;
    bool colouring = true;
    bool addresscolumn = false;
    int coverage = 10010;
    int varformat = 634;
    bool eventwhole = false;       // the code event editor's Whole (else On Entry), kept between its uses
    std::vector<std::string> journal;  // command lines sent, in order
    ProgramIndex programindex;         // files and functions for the dialogs
    int beeps = 0;
    std::set<int> heldletters;      // letter keys held down (W, A, R)
    std::vector<std::string> cmdhistory;  // the Command window's, newest first
    size_t cmdoutcount = 0;
    // The inline flag: a line typed in the Command window runs; the values
    // of structures, unions and arrays it shows print there, inline.
    bool cmdinline = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildmenus();
    // Dispatches what waits in the queue (at most every few milliseconds).
    void pump();
    // Greys or enables the menu places by menustate.
    void applymenustate();
    void buildtoolbar();
    void buildstatusbar();
    void dividestatus();
    void command(const std::string& line);
    bool refused();
    void setchecked(int32_t id, bool on);
    void radio(int32_t first, int32_t last, int32_t id);
    void arrange(int id);
    // The MDI children shown and not minimised, in creation or stacking order.
    QList<QMdiSubWindow*> shownchildren(bool stacking) const;
    // The open MDI children (minimised ones too), in creation order, and
    // their entries at the end of the Windows menu.
    QList<QMdiSubWindow*> openchildren() const;
    void listchildren(QMenu* menu);
    // The MDI area changed its size: tiles are made again, other windows
    // kept inside.
    void followarea();
    int cascadestep() const;
    void cmdfiledlg(bool input);
    void keybinddialog();
    void choosefont(int32_t id);
    // The Help menu's items: the help window, or a box for what is not shipped.
    void showhelp(int32_t id);
    void choosecolour(int32_t id);
    void setintformat(int32_t id, bool write);
    void updatekeytexts();
    void addrecentfiles();
    void closecmd();
    void recordframe();

    Settings& settings_;
    CommandHost* commands_;
    FrameOptions options_;
    QMdiArea* mdi_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::array<QLabel*, 4> parts_{};
    QWidget* gaugebar_ = nullptr;
    Gauge gauge_;
    std::map<int32_t, QAction*> tools_;
    HostWindow* cmdhost_ = nullptr;
    QPointer<QDialog> helpwindow_;
    CmdEdit* cmdedit_ = nullptr;
    std::map<int32_t, ViewToggle> views_;
    int arrangement_ = 190;
    QSize area_;             // the MDI area's size as last seen
    bool menuhelp_ = false;  // part 0 shows a menu's help
    bool running_ = false;
    bool stop_ = false;
    bool pumping_ = false;   // pumpmsgs is dispatching the queue
    bool stoppable_ = false; // a command line that lets the windows work goes on
    bool recentadded_ = false;
    bool closing_ = false;
    qint64 lastpump_ = 0;
    Rect placed_;            // where the frame was placed at start
    // The rectangle placeframe was given, while its frame may still be
    // placed again (until the user works in the windows)
    std::optional<Rect> framewanted_;
    int framefits_ = 0;      // how many more times
    // The main window's frame at the rectangle wanted, with the edges the
    // window system draws now.
    void fitframe();
    // The frame's rectangle on the screen for framewanted_ (wholly on the
    // screen) and the frame's edges round the window, as now drawn.
    QRect wantedframe() const;
    QSize frameedges() const;
    // The settings' rectangle of a child that has one of its own, else null.
    Rect* ownrect(const QMdiSubWindow* child);
    QRect startgeometry_;    // its geometry then
    std::array<uint32_t, 16> customcolours_{};
    std::array<uint32_t, static_cast<int>(FontKind::Count)> textcolours_{};
};

// The whole shell of a run: settings file, main window, command host.
// Installs the main window as the window host while it lives.
class Shell {
public:
    Shell(CommandHost* commands, FrameOptions options = {});
    ~Shell();
    MainWindow& frame() { return *frame_; }
    Settings settings;

private:
    std::unique_ptr<MainWindow> frame_;
};

// The label popup ("LBLPOPUP") or the assembler-variable popup
// ("ASMPOPUP") with its first entry named after a symbol ("Address &of "
// and the name); its commands go to handler. sympopup and nodepopup show
// it at a point of the window.
QMenu* symbolpopup(QWidget* owner, bool asmvariable, const QString& name, std::function<void(int32_t)> handler);
void sympopup(QWidget* window, QPoint at, const QString& name, std::function<void(int32_t)> handler);
void nodepopup(QWidget* window, QPoint at, const QString& item, std::function<void(int32_t)> handler);

// A picture of the debugger by its name (a tool-bar entry's bitmap name or
// a window's icon name), drawn sharp at each size and scale; null for an
// unknown name.
QIcon picture(std::string_view name);

// Whether a display can be opened (QT_QPA_PLATFORM, DISPLAY or
// WAYLAND_DISPLAY is set); without one the debugger runs headless.
bool displayavailable();

}  // namespace vek::shell
