// The debugger program's screen front end: the main window over the run
// control's command interpreter.
#pragma once

#include <memory>
#include <string>

#include "vek/shell/commands.h"
#include "vek/start/start.h"

namespace vek {

struct Debugger;

// Opens the main window, runs the start-up (runstart), loads the program,
// runs the window loop and returns the exit status. A main window that
// cannot be opened ends with status 1.
int shellmain(StartState& state);

namespace shell {
class MainWindow;
class Shell;
class Splash;
class LoadProgress;
class Views;
class DebuggerCommands;
}  // namespace shell

// The windowed run between the application object and the window loop:
// the banner, the main window with the views, the start-up (settings,
// layout, arrangement), sessions, the exports and the animation link, then
// the early commands, the program and the start command file. Going, it
// takes them down in the order they need (extensions first).
class ScreenRun {
public:
    explicit ScreenRun(StartState& state);
    ~ScreenRun();
    ScreenRun(const ScreenRun&) = delete;
    ScreenRun& operator=(const ScreenRun&) = delete;
    // The main window opened (else nothing else was done).
    bool opened() const { return opened_; }
    shell::MainWindow& frame();

private:
    StartState& st_;
    bool opened_ = false;
    std::unique_ptr<shell::Splash> banner_;
    std::unique_ptr<shell::DebuggerCommands> commands_;
    std::unique_ptr<shell::Shell> screen_;
    std::unique_ptr<shell::Views> views_;
    std::unique_ptr<shell::LoadProgress> progress_;
};

namespace shell {

// The debugger's windows joined to the main window (they live in the views
// library): made once the main window is up, kept while it lives.
class Views {
public:
    virtual ~Views() = default;
    // Brings every open view to the debugger's state (after the start-up).
    virtual void refresh() {}
};
using AttachViews = std::unique_ptr<Views> (*)(MainWindow& frame, Debugger& debugger);
// Set by the program's main when the views are built in; null: none.
extern AttachViews attachviews;

// Menu commands, typed lines and command files go to the debugger's
// command interpreter with the user flag set.
class DebuggerCommands : public CommandHost {
public:
    explicit DebuggerCommands(Debugger& debugger) : d_(debugger) {}
    void docmd(const std::string& line) override;
    void doblock(const std::string& line) override;
    void runcmdfile(const std::string& path) override;
    void runendfile(const std::string& path) override;
    void sessionfile(const std::string& path, int kind, bool load) override;
    std::string sourcepath() override;
    bool hasdebug() override;
    std::string programpath() override;
    std::vector<std::string> segmentlines() override;
    void reloadsegments(const std::vector<size_t>& which) override;
    void reloadprogram(const std::string& path) override;
    void animate() override;

private:
    Debugger& d_;
};

}  // namespace shell
}  // namespace vek
