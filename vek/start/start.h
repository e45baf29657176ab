// Start-up of the debugger program: the command line, the program file,
// the start command file, and the main loop without a screen (batch mode:
// commands from standard input, output on standard output, error boxes on
// standard error).
//
// A screen front end plugs in through ShellMain: the program's main passes
// one when it is linked with it, and vekmain calls it instead of the batch
// loop when a display is wanted (no -c, and a display to show on). The front
// end calls runstart once its windows exist and returns the exit status,
// normally exitstatus(state) when its loop ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "vek/command/control/control.h"

namespace vek {

struct StartOptions {
    bool banner = true, normalshow = true, quiet = false;
    bool nodisplay = false;          // -c: batch mode even with a display
    bool badoption = false;
    std::string illegal;             // an illegal option and the rest of the line
    bool help = false, version = false;  // -help, -vers (--help): the text, status 1
    std::string startfile;           // -i
    std::string path;                // -p
    std::vector<std::string> early;  // command lines of -r
    std::vector<std::string> sessions;  // command lines of -s, in order
    std::string program;             // what follows the options
};

// Reads the options; what follows the last one is the program file.
StartOptions parsecmdline(const std::vector<std::string>& args);

// The usage text (the options) and the version text on the error stream.
void putstartusage();
void putstartversion();

struct StartState {
    std::unique_ptr<Session> session;
    std::unique_ptr<Debugger> debugger;
    StartOptions options;
    bool failed = false;             // a load or the start file failed
    // A front end's own load of the program file (its Load menu); the
    // load command when empty.
    std::function<void(const std::string&)> load;
};

using ShellMain = int (*)(StartState& state);

// The source path the user starts with: the settings file's, then -p
// ("|dir" after it, "dir|" in front, else in its place).
std::string startpath(const platform::Profile& settings, const StartOptions& options);
// Early commands, the program (by the load command), the start file (-i,
// else STARTFILE of [OPTIONS] in the settings file).
void runstart(StartState& state);
// The batch loop over standard input; returns the exit status.
int batchloop(StartState& state);
// 0; 1 after any reported error; 2 after an interrupt outside a run.
int exitstatus(const StartState& state);

// The whole program; shell may be nullptr. Without a shell, when a display
// is wanted, screen names the program beside this one that has it (the
// screen front end and its libraries stay out of batch runs, which start
// faster without them): vekmain replaces the process by it.
int vekmain(int argc, char** argv, ShellMain shell, const char* screen = nullptr);

}  // namespace vek
