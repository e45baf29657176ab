// Start-up and the batch main loop (see start.h).
#include "vek/start/start.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "toollib/options.h"
#include "toollib/quit.h"
#include "vek/command/control/sessionfile.h"
#include "vek/command/data/data.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/ext.h"
#include "vek/core/support/output.h"

namespace vek {

namespace {

// Counts the error boxes besides showing them as the headless host does;
// where a run or a long command lets the windows work, the calls of the
// extensions' threads are served.
struct BatchHost : platform::WindowHost {
    uint32_t errors = 0;
    platform::BoxAnswer messagebox(const platform::BoxRequest& box) override {
        if (box.caption == "Error" && !outstate().notice) ++errors;
        return WindowHost::messagebox(box);
    }
    bool pumpmsgs() override {
        pumpexports();
        return false;
    }
};

BatchHost& batchhost() {
    static BatchHost host;
    return host;
}

bool interruptedoutside = false;

constexpr const char* kTitle = "Vek for PPC SIMULATION";

// The options as the usage text shows them; parsecmdline reads them (an
// option's argument is the next word, and the rest of the line names the
// program file).
const std::vector<tl::OptionSpec>& startoptions() {
    static int32_t flag = 0;
    static const char* text = nullptr;
    static const std::vector<tl::OptionSpec> rows = {
        {"b   no banner", &flag},
        {"c   no screen: commands from standard input", &flag},
        {"i*  start command file", &text},
        {"m   start minimised, no banner", &flag},
        {"p*  source directories (dir|dir)", &text},
        {"r   remote", &flag},
        {"s*  session file to load", &text},
        {"v   quiet", &flag},
    };
    return rows;
}

// Whether the option of that letter takes an argument ("i*" in its row).
bool takesargument(char letter) {
    for (const tl::OptionSpec& row : startoptions())
        if (row.text[0] == letter) return row.text[1] == '*';
    return false;
}

// -help and -vers as every program of the tool chain reads them (the first
// four letters after the dash; --help too).
bool startsword(const std::string& arg, const char* word) {
    std::string_view w(arg);
    if (w.starts_with("--")) w.remove_prefix(2);
    else if (w.starts_with("-")) w.remove_prefix(1);
    else return false;
    return w.substr(0, 4) == word;
}

// Whether a read of standard input would not block (data, its end, an
// error, or an interrupt that ended the wait).
bool inputready() {
#ifdef __GLIBC__
    if (stdin->_IO_read_ptr < stdin->_IO_read_end) return true;
#endif
    pollfd p{0, POLLIN, 0};
    return poll(&p, 1, 20) != 0;
}

}  // namespace

StartOptions parsecmdline(const std::vector<std::string>& args) {
    StartOptions o;
    size_t i = 0;
    // an option's argument follows its letter at once (-istart.in) or is
    // the next word
    auto argument = [&](std::string& into) {
        if (args[i].size() > 2) {
            into = args[i].substr(2);
        } else if (i + 1 >= args.size()) {
            o.badoption = true;
            return false;
        } else {
            into = args[++i];
        }
        if (into.size() >= 2 && into.front() == '"' && into.back() == '"') into = into.substr(1, into.size() - 2);
        return true;
    };
    auto illegal = [&] {
        // nothing after it is read (start-up reports it with the rest of
        // the line)
        o.badoption = true;
        for (size_t k = i; k < args.size(); ++k) o.illegal += (k > i ? " " : "") + args[k];
        return o;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (startsword(a, "help") || startsword(a, "vers")) {
            (startsword(a, "help") ? o.help : o.version) = true;
            return o;
        }
        if (a.empty() || a[0] != '-') break;
        // a dash alone, and letters after one that takes no argument (-vb)
        if (a.size() == 1 || (a.size() > 2 && !takesargument(a[1]))) return illegal();
        std::string value;
        switch (a[1]) {
        case 'b': o.banner = false; break;
        case 'm': o.banner = o.normalshow = false; break;
        case 'v': o.quiet = true; break;
        case 'c': o.nodisplay = true; break;
        case 'r': o.early.push_back("remote"); break;
        case 'i':
            if (argument(value)) o.startfile = value;
            break;
        case 'p':
            if (argument(value)) o.path = value;
            break;
        case 's':
            if (argument(value)) o.sessions.push_back("session /l " + value);
            break;
        default: return illegal();
        }
        if (o.badoption) {
            tl::puterr("vek: option " + a + " needs an argument\n");
            return o;
        }
    }
    for (; i < args.size(); ++i) o.program += (o.program.empty() ? "" : " ") + args[i];
    return o;
}

void putstartusage() {
    tl::initprogname("vek");
    tl::setversion("V5.6.33", "26 JUN 2012");
    tl::putusage(kTitle, "[program]", startoptions());
}

void putstartversion() {
    tl::initprogname("vek");
    tl::setversion("V5.6.33", "26 JUN 2012");
    tl::putversion(kTitle);
}

std::string startpath(const platform::Profile& settings, const StartOptions& options) {
    const std::string saved = settings.read("Options", "Path", "");
    return options.path.empty() ? saved : combinepath(saved, options.path);
}

void runstart(StartState& st) {
    Debugger& d = *st.debugger;
    d.quiet = st.options.quiet;
    d.s.prog.quiet = st.options.quiet;
    // The paths of the settings file: the source path (where none is saved
    // the search looks in the current directory), then -p on it; the
    // extension path.
    const platform::Profile settings(exportstate().inifile);
    d.srcpath.replace(startpath(settings, st.options));
    // Extensions: the program folders, then the extension path.
    extensions().extenpath = settings.read("Options", "ExtenPath", "");
    exportstate().host.mainwindow = extensions().mainwindow;
    scanextensions();
    for (const std::string& line : st.options.early) {
        if (d.quitting) return;
        // "remote" is no command of the table: an extension with a remote
        // link takes it, and without one -r has nothing to start.
        if (line == "remote") {
            if (!(d.extcmd && d.extcmd(line.c_str())))
                puterror({"-r: no extension offers a remote link (none takes the command remote)\n"});
            continue;
        }
        d.docmd(line.c_str(), 1);
    }
    if (!st.options.illegal.empty()) puterror({"Illegal Option: ", st.options.illegal, "\n"});
    if (!st.options.program.empty() && !d.quitting) {
        const uint32_t before = outstate().errors;
        if (st.load)
            st.load(st.options.program);
        else
            d.docmd(("load " + st.options.program).c_str(), 1);
        if (outstate().errors != before) st.failed = true;
    }
    // A session after the program named here, which it keeps (a load
    // removes every event): the session's events and monitors are made on
    // that program.
    d.keepprogram = !st.options.program.empty();
    for (const std::string& line : st.options.sessions)
        if (!d.quitting) d.docmd(line.c_str(), 1);
    d.keepprogram = false;
    // the start command file: -i, else the settings file's
    const std::string startfile =
        st.options.startfile.empty() ? settings.read("OPTIONS", "STARTFILE", "") : st.options.startfile;
    if (!startfile.empty() && !d.quitting)
        if (!d.runcmdfile(startfile.c_str())) st.failed = true;
}

int batchloop(StartState& st) {
    Debugger& d = *st.debugger;
    const bool terminal = isatty(0);
    std::string line;
    while (!d.quitting) {
        if (terminal) {
            std::fputs("Vek>", stdout);
            std::fflush(stdout);
        }
        // Extensions' threads are served while the input is awaited (one
        // of their commands may end vek).
        while (!d.quitting && !inputready()) pumpexports();
        pumpexports();
        if (d.quitting) break;
        if (platform::interrupted()) {
            interruptedoutside = true;
            break;
        }
        const bool any = readwholeline(stdin, line);
        if (platform::interrupted()) {
            interruptedoutside = true;
            break;
        }
        if (!any) break;  // end of input is quit
        if (line.empty()) continue;
        d.doblock(line.c_str(), 1);
        pumpexports();
        if (platform::interrupted() && !d.flags.running) {
            // An interrupt after the run had ended (or with no run) ends vek.
            interruptedoutside = true;
            break;
        }
    }
    // (the end command file is the window program's: a settings file
    // read here runs no command file of its own choosing)
    return exitstatus(st);
}

int exitstatus(const StartState& st) {
    if (interruptedoutside) return 2;
    if (st.failed || st.options.badoption || outstate().errors || batchhost().errors) return 1;
    return 0;
}

namespace {

bool displaywanted(const StartOptions& options) {
    return !options.nodisplay &&
           (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"));
}

}  // namespace

int vekmain(int argc, char** argv, ShellMain shell, const char* screen) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    StartState st;
    st.options = parsecmdline(args);
    if (st.options.help || st.options.version) {
        st.options.help ? putstartusage() : putstartversion();
        return 1;
    }
    if (!shell && screen && displaywanted(st.options)) {
        const std::string self = platform::selfpath();
        const std::string program = self.substr(0, self.rfind('/') + 1) + screen;
        std::vector<std::string> all(argv, argv + argc);
        if (all.empty()) all.push_back(program);
        const std::string why = platform::replaceprocess(program, all);
        tl::puterr("vek: can't start " + program + ": " + why + "\n");
        return 1;
    }
    // In batch mode a start file that cannot be read stops vek before
    // anything runs: the commands piped to it were meant to follow that
    // file. The window program says so in a box and goes on, as with any
    // command file that does not open.
    const bool windows = shell && displaywanted(st.options);
    if (!windows && !st.options.startfile.empty() &&
        !cmdfilereadable(startpath(platform::Profile(platform::configpath("VEKSPPC.INI")), st.options),
                         st.options.startfile)) {
        tl::puterr("vek: can't open " + st.options.startfile + "\n");
        return 1;
    }
    resetoutput();
    platform::setwindowhost(&batchhost());
    st.session = freshsession();
    st.debugger = std::make_unique<Debugger>(*st.session);
    adddatacommands();
    resetextensions(st.debugger.get());
    resetexports();
    st.debugger->extcmd = extcmd;
    {
        // Without a screen sessions keep the events and monitors; a front
        // end with windows installs its own.
        SessionWindows w = headlesswindows(platform::configpath("VEKSPPC.INI"));
        w.extenpath = [] { return extensions().extenpath; };
        usesessionfiles(*st.debugger, std::move(w));
    }
    // The debug switch: every run one instruction at a time (the results
    // are the same as on the fast path).
    if (const char* literal = std::getenv("VEK_LITERAL")) st.debugger->literal = *literal == '1';
    platform::catchinterrupt();
    if (windows) {
        const int status = shell(st);
        closeextensions();
        return status;
    }
    runstart(st);
    int status = batchloop(st);
    pumpexports();
    closeextensions();
    resetdata();
    st.debugger.reset();
    platform::setwindowhost(nullptr);
    return status;
}

}  // namespace vek
