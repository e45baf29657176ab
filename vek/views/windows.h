// Every view of the debugger joined to its main window: the menu ids of the
// browsers, dialogs and view windows, the main source window that follows
// each stop, and the refresh of the machine and data windows after each
// command and each data change.
#pragma once

#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "vek/shell/shell.h"
#include "vek/shell/shellmain.h"
#include "vek/views/machinehosts.h"
#include "vek/views/qt/browsers.h"
#include "vek/views/varmodel/exprpopup.h"
#include "vek/views/varwindows.h"

namespace vek {
struct Debugger;
}

namespace vek::views {

class ViewSet;

// Runs the frame's commands through the debugger, then brings the views up
// to date once the outermost command has ended.
class RefreshingCommands : public shell::CommandHost {
public:
    RefreshingCommands(shell::CommandHost* inner, ViewSet& views) : inner_(inner), views_(views) {}
    void docmd(const std::string& line) override;
    void doblock(const std::string& line) override;
    void runcmdfile(const std::string& path) override;
    void runendfile(const std::string& path) override;
    void loadprogram(const std::string& path) override;
    void reloadprogram(const std::string& path) override;
    void animate() override;
    void reloadsegments(const std::vector<size_t>& which) override;
    void sessionfile(const std::string& path, int kind, bool load) override;
    // what the debugger knows, asked through
    bool hasdebug() override { return inner_->hasdebug(); }
    std::string programpath() override { return inner_->programpath(); }
    std::vector<std::string> segmentlines() override { return inner_->segmentlines(); }
    std::string sourcepath() override { return inner_->sourcepath(); }
    shell::CommandHost* inner() const { return inner_; }

private:
    template <class F> void around(F run);
    shell::CommandHost* inner_;
    ViewSet& views_;
    int depth_ = 0;
};

class ViewSet : public shell::Views {
public:
    ViewSet(shell::MainWindow& frame, Debugger& d);
    ~ViewSet() override;
    ViewSet(const ViewSet&) = delete;
    ViewSet& operator=(const ViewSet&) = delete;

    // After the outermost command of a frame action: the Disassembly,
    // Registers and Stack windows and the events' marks (also after silent
    // commands such as break); a new program rebuilds the trees. The stop
    // location follows every command that is not silent (viewrefresh).
    void refresh() override;
    // After a run or a data change: monitors, variable windows, memory and
    // registers.
    void refreshdata();
    // The Locals and Globals windows and the variable browsers.
    void refreshvars();
    // The main source window at core 0's stop (the Disassembly when no
    // source line starts at the pc).
    void showstop();
    // The menu ids the views carry out; false for others.
    bool command(int32_t id);
    // The popups of an expression under the mouse (text: the text selected
    // itself) in a window showing file ("": none). A C file's words are
    // expressions, and one no variable takes is explained (a C keyword, a
    // library function, the file's #define or typedef); the words of an
    // assembler file or of a window without a file are first the
    // assembler's (a directive explained), then a program symbol's (its
    // popup), then expressions. quiet: a word that is none of these does
    // nothing (the Disassembly's registers), else it is reported. True
    // when an item was chosen or the click itself acted.
    bool wordpopup(const std::string& expr, const std::string& text, QPoint at, Qt::KeyboardModifiers mods,
                   const std::string& file, bool quiet = false);
    // A line number clicked in a source pane: the line popup (id 0), or
    // one of its commands (804 set, 801 on/off, 802 delete, 803 edit, 820
    // address of).
    void linepopup(SourcePane& pane, int line, int id, QPoint at, Qt::KeyboardModifiers mods);
    // A command on the event of a source line or code address (801, 802,
    // 803).
    void eventcommand(const EventRecord& event, int id);
    // Tests choose a popup's item here instead of a user (0: none).
    std::function<int(QMenu&)> popupanswer;

    SourceViews sources;
    Browsers browsers;
    MachineWindows machine;
    QPointer<EventsPane> events;
    QPointer<VarWindow> locals, globals;
    QPointer<MonitorsView> monitors;
    QPointer<ProjectPane> project;
    std::map<int, QPointer<VarTreePane>> varbrowsers;   // 630, 631, 632 (and 1: `vars`)
    MonitorTree montree;
    AggregateWindows aggregates;
    std::map<AggregateWindow*, QPointer<AggregateView>> aggviews;
    FormatStore formats;
    // The update dialog of an expression, placed at the point the user
    // clicked: "updat name=value" on OK.
    void updatevar(const std::string& name, QPoint at, char shown = 0);

private:
    void checkload();
    void closeoldwindows();
    void retitlememory();
    void togglevars(int id);
    // Beep, Info and Update of a variable pane.
    void bindpane(VarTreePane& pane);
    void togglemonitors();
    void toggleproject(bool fill);
    void openvarbrowser(int kind, bool values, bool locations);
    void fillvarbrowser(VarTreePane& pane, int kind);
    // After a stop or a data command: the current function's browser is
    // filled again when its frame changed, the current file's when its
    // file changed; otherwise (and always the application's) the texts
    // are recomputed, so that expanded items and their formats stay.
    void refreshbrowser(VarTreePane& pane, int kind);
    void syncmonitors();
    void showmap();
    PopupHooks popuphooks();
    // Shows the explanation of a word (keys: those of the click).
    void explain(const Explanation& e, int keys);
    // The update dialog of a program symbol: a byte, word or long at its
    // address.
    void updatesymbol(const std::string& name, uint32_t address, int size);
    void windowcommand(const std::string& word, const std::string& letters);
    // The frame's Source Information columns reach the source windows: all
    // of them when the user chose them there (chosen), else those that
    // have no columns of their own.
    void synccolumns(bool chosen);
    // Renames the built-in items of a persistent popup, opens it and
    // returns the built-in command chosen (0: none, or an extension's item,
    // which runs its own command).
    int choosepopup(QMenu& menu, const std::vector<PopupItem>& items, QPoint at);
    void browsesource();
    void listsymbols(bool byname);
    void symbolbrowser();
    // The code and time event editors (a new event).
    void codeevent(const QString& title, bool makescommand = true);
    // The data event editor (number: the event edited, 0 a new one).
    void dataevent(int number);
    void openaggregate(AggregateWindow& w);
    // A command's output, captured.
    std::string capture(const std::string& line);
    // A host for a view (icon: its picture's name, else the page of text).
    shell::HostWindow* host(const QString& title, QWidget* view, uint32_t splitbit = 0, const char* icon = nullptr);
    LineInfo lineinfo(const std::string& file, int line);

    shell::MainWindow& frame_;
    Debugger& d_;
    RefreshingCommands commands_;
    std::function<void()> oldmonitorview_;
    uint64_t generation_ = 0;        // the debug information the views were built on
    size_t loadedlines_ = 0;
    // A source line's records: the first line record (its address, its
    // events), and every record that counts its runs.
    struct LineRecords {
        const LineRecord* first = nullptr;
        std::vector<LineRecord*> counting;
    };
    std::map<std::string, std::map<int, LineRecords>> lines_;   // by file and line
    std::map<QString, QPointer<shell::HostWindow>> hosts_;
    std::string monsignature_;
    std::string eventmarks_;   // the user's events as the source windows last showed them
    // What each variable browser was filled with (by kind).
    std::map<int, LocalsFill> browserframes_;
    std::map<int, const FileRecord*> browserfiles_;
    // Deferred refreshes run in its name: they die with the set.
    std::unique_ptr<QObject> later_ = std::make_unique<QObject>();
    bool datapending_ = false;
};

// Joins the views to the main window (the program's main installs it as
// shell::attachviews).
std::unique_ptr<shell::Views> attachviews(shell::MainWindow& frame, Debugger& d);

}  // namespace vek::views
