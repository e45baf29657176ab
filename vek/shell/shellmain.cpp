// The debugger program with its windows (see shellmain.h).
#include "vek/shell/shellmain.h"
#include "vek/shell/exporthost.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "toollib/quit.h"
#include "vek/command/control/control.h"
#include "vek/command/ext/ext.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/shell/amclink.h"
#include "vek/shell/loaddialogs.h"
#include "vek/shell/sessions.h"
#include "vek/shell/shell.h"
#include "vek/shell/splash.h"

namespace vek {

namespace shell {

// When this stays null, ScreenRun makes no views, so views_ is empty and the refresh after the
// start-up is skipped.
AttachViews attachviews = nullptr;

void DebuggerCommands::docmd(const std::string& line) { d_.docmd(line.c_str(), 1); }

void DebuggerCommands::doblock(const std::string& line) { d_.doblock(line.c_str(), 1); }

void DebuggerCommands::runcmdfile(const std::string& path) { d_.runcmdfile(path.c_str()); }

void DebuggerCommands::runendfile(const std::string& path) { d_.runendfile(path.c_str()); }

std::string DebuggerCommands::sourcepath() { return d_.srcpath.user; }

// Any nonzero count of debug records counts as having debug information.
bool DebuggerCommands::hasdebug() { return d_.s.prog.debugrecords != 0; }

std::string DebuggerCommands::programpath() { return d_.s.prog.path; }

std::vector<std::string> DebuggerCommands::segmentlines() {
    std::vector<std::string> lines;
    // Segments are listed only for a program loaded as an object; in any other load state the list
    // is empty. Each line reads like "name at: <hex address> (<hex size> bytes)".
    if (d_.s.prog.loadstate != loadstate::Object) return lines;
    for (const LoadSegment& s : d_.s.prog.segments)
        lines.push_back(s.name + " at: " + hextextb(s.address) + " (" + hextextb(s.size) + " bytes)");
    return lines;
}

void DebuggerCommands::reloadsegments(const std::vector<size_t>& which) {
    vek::reloadsegments(d_.s.loadenv, which);
    // Flushed after the reload, so the target's executor reuses nothing it cached from the
    // segments' earlier contents.
    d_.s.target.exec.flushcache();
}

void DebuggerCommands::reloadprogram(const std::string& path) { d_.reload(path); }

void DebuggerCommands::animate() { d_.animate(); }

void DebuggerCommands::sessionfile(const std::string& path, int kind, bool load) {
    // The ScreenRun destructor clears sessionio, so a request made after that is dropped without a
    // word.
    if (d_.sessionio) d_.sessionio(path, kind, load);
}

}  // namespace shell

namespace {

// The dialogs' view of the loaded program's debug information.
shell::ProgramIndex programindex(Debugger& d) {
    shell::ProgramIndex index;
    // Each lambda captures the debugger by reference and reads di() at each call, so it sees
    // whatever program is loaded then; the index must not outlive the debugger.
    index.files = [&d] {
        std::vector<std::string> names;
        for (const auto& f : d.di().files) names.push_back(f->name);
        return names;
    };
    index.functions = [&d](const std::string& file) {
        std::vector<std::string> names;
        for (const auto& f : d.di().files)
            if (file.empty() || f->name == file)
                for (const auto& fn : f->funcs)
                    if (!fn->name.empty() && fn->name != ".") names.push_back(fn->name);
        return names;
    };
    index.firstline = [&d](const std::string& function, const std::string& file) -> uint32_t {
        FunctionRecord* f = findfunc(d.di(), function, file.empty() ? nullptr : file.c_str());
        // 0 when no function is found or it has no start record, so callers can read 0 as "no
        // line".
        return f && f->start ? f->start->line : 0;
    };
    return index;
}

}  // namespace

ScreenRun::ScreenRun(StartState& st) : st_(st) {
    // the program's icon: the banner's, the main window's, an extension's
    // without one of its own
    QApplication::setWindowIcon(shell::picture("VEKIcon"));
    if (st.options.banner) banner_ = shell::showsplash("Vek for PPC SIMULATION");
    commands_ = std::make_unique<shell::DebuggerCommands>(*st.debugger);
    shell::FrameOptions options;
    options.normalshow = st.options.normalshow;
    screen_ = std::make_unique<shell::Shell>(commands_.get(), options);
    shell::MainWindow& frame = screen_->frame();
    frame.programindex = programindex(*st.debugger);
    frame.show();
    // Without a visible main window, opened_ stays false and the destructor skips every teardown
    // step that assumes the later set-up ran.
    if (!frame.isVisible() || !frame.windowHandle()) return;
    opened_ = true;
    // the views, before the saved layout opens them; they go before the frame
    views_ = shell::attachviews ? shell::attachviews(frame, *st.debugger) : nullptr;
    frame.startup();
    progress_ = std::make_unique<shell::LoadProgress>(frame);
    // The destructor sets this back to null before progress_ is destroyed.
    st.session->loadreport.progress = progress_.get();
    {
        SessionWindows w = sessionwindows(frame);
        w.extenpath = [&frame] { return frame.config.extenpath; };
        usesessionfiles(*st.debugger, std::move(w));
    }
    shell::bindexports(frame);
    shell::amcload(frame, QCoreApplication::applicationDirPath().toStdString());
    // the program is loaded as the Load menu does (recent files, journal)
    st.load = [&frame](const std::string& file) { frame.dispatch(102, QString::fromStdString(file)); };
    runstart(st);
    st.load = nullptr;
    if (views_) views_->refresh();
    // The banner picture is saved only when the variable is non-empty and a banner is shown; the
    // banner is closed either way.
    if (const char* shot = std::getenv("VEK_BANNERSHOT"); shot && *shot && banner_)
        banner_->grab().save(QString::fromLocal8Bit(shot));
    banner_.reset();
}

ScreenRun::~ScreenRun() {
    if (opened_) {
        // Extensions close first, then the views, before the frame shuts down and the hooks that
        // point at it are cleared.
        closeextensions();   // while the frame they were given is there
        views_.reset();
        screen_->frame().shutdown();
        st_.session->loadreport.progress = nullptr;
        st_.debugger->sessionio = nullptr;  // it holds the main window
        shell::unbindexports();
        shell::amcunload();
    }
    // progress_ goes before screen_, so the progress object is gone before the window it was built
    // on.
    progress_.reset();
    screen_.reset();
    platform::setwindowhost(nullptr);
}

shell::MainWindow& ScreenRun::frame() { return screen_->frame(); }

int shellmain(StartState& st) {
    // QApplication requires argc and argv to stay valid for its whole life, so they live in this
    // frame.
    int argc = 1;
    char name[] = "vek";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    int status = 1;
    {
        ScreenRun run(st);
        // The early return still runs ScreenRun's destructor as the block ends.
        if (!run.opened()) {
            std::fputs("vek: cannot open the main window\n", stderr);
            return 1;
        }
        shell::MainWindow& frame = run.frame();
        status = 0;
        // In screenshot mode, one pass of the event loop lets the window paint; then the picture
        // is saved and the program ends without exec().
        if (const char* shot = std::getenv("VEK_SCREENSHOT"); shot && *shot) {
            // a picture of the main window once it is up, then the end
            QApplication::processEvents();
            if (!frame.grab().save(QString::fromLocal8Bit(shot))) {
                std::fprintf(stderr, "vek: cannot write %s\n", shot);
                status = 1;
            }
        } else if (!st.debugger->quitting && frame.isVisible()) {
            QApplication::exec();
        }
    }
    // exitstatus is consulted only when the window part succeeded.
    if (status == 0) status = exitstatus(st);
    // (a box that would have waited for a person in a test: see shell.h)
    if (shell::unanswered() > 0) status = 3;
    // The debugger is destroyed after ScreenRun, so nothing in the windows can still reach it.
    st.debugger.reset();
    platform::setwindowhost(nullptr);
    return status;
}

}  // namespace vek
