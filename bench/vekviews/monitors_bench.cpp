// A session of 1,000, 2,000 and 4,000 monitors loaded by the window program
// (offscreen) with its Monitors window open: each monitor is its own monit
// line, and the window shows them all at the end. The time grows with the
// number of monitors, not with its square (4,000 about twice 2,000).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "vek/command/control/control.h"
#include "vek/command/control/sessionfile.h"
#include "vek/command/data/data.h"
#include "vek/core/session/session.h"
#include "vek/core/support/output.h"
#include "vek/shell/sessions.h"
#include "vek/shell/shellmain.h"
#include "vek/views/windows.h"

namespace {

std::string folder;   // private, made in main

void LoadSessionOfMonitors(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::string path = folder + "/monitors.ssn";
    {
        std::ofstream f(path);
        f << "[Windows]\nVek=YES,0,0,9,9\nMonitors=YES,0,0,300,300\n[Monitors]\n";
        for (int n = 1; n <= count; ++n) f << n << "=monit " << n << "*2\n\n";
    }
    size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vek::resetoutput();
        auto session = vek::freshsession();
        auto d = std::make_unique<vek::Debugger>(*session);
        vek::adddatacommands();
        d->quiet = true;
        auto commands = std::make_unique<vek::shell::DebuggerCommands>(*d);
        auto shell = std::make_unique<vek::shell::Shell>(commands.get());
        vek::shell::MainWindow& frame = shell->frame();
        frame.show();
        auto views = std::make_unique<vek::views::ViewSet>(frame, *d);
        frame.startup();
        vek::usesessionfiles(*d, vek::shell::sessionwindows(frame));
        state.ResumeTiming();
        frame.commands()->docmd("session /l " + path);
        state.PauseTiming();
        shown = views->monitors ? size_t(views->monitors->view()->topLevelItemCount()) : 0;
        views.reset();
        shell.reset();
        commands.reset();
        d.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    if (shown != size_t(count)) state.SkipWithError("the Monitors window does not show every monitor");
}
BENCHMARK(LoadSessionOfMonitors)->Arg(1000)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string templ = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                        "/vekmonitors_XXXXXX";
    if (!mkdtemp(templ.data())) return 1;
    folder = templ;
    // (the settings file and Qt's runtime files in the private folder)
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        QApplication app(argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    return status;
}
