// The load command's whole sequence: the loader reads the program, the
// target is bound, the frames start afresh, and pc is positioned at its
// statement, or run to the first source line.
#include <cstdio>

#include "vek/command/control/control.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"
#include "vek/core/support/symbols.h"
#include "platform/files.h"
#include "platform/window.h"

namespace vek {

bool Debugger::loadprogram(const std::string& path, const char* entry, bool norun, bool symbolsonly) {
    clearframes();
    s.target.exec.takecounts(nullptr);  // counted for the lines of the program that goes
    pointsdirty = true;
    infocache.clear();
    eventchange();
    LoadOutcome o = vek::loadprogram(s.loadenv, path, entry, norun, false, symbolsonly);
    s.target.exec.flushcache();
    if (!o.ok) return false;
    s.bindloaded();
    bindexpr(s);
    s.entrychosen = o.entrychosen;
    clearframes();
    positionatpc();
    platform::windowhost().setsourcemenus(!di().lines.empty());
    if (o.runtofirstline) {
        mode.tracelines = mode.traceinsns = false;
        mode.countfree = false;
        mode.instrstep = false;
        mode.over = false;
        mode.stepping = true;
        mode.stepsleft = 1;
        runloop("", 0);
        puttext({"  ", msgtext(msgid::FirstLine), " ", hextextb(pc()), "\n"});
    }
    // the cycles of the last step or run start at 0 with the program
    mode.startcycles = now();
    return true;
}

bool Debugger::loadcommand(const std::string& name, const char* entry, bool symbolsonly) {
    if (mode.level > 0) {
        puterror({"load: not while the target runs\n"});
        return false;
    }
    // (the extensions' threads wait for the whole program)
    StateRebuild rebuild;
    std::string why;
    if (std::FILE* f = platform::openregular(name, &why))
        std::fclose(f);
    else {
        puterror({msgtext(5), name, why.empty() ? "" : ": ", why, "\n"});
        return false;
    }
    rmmonit(-1);
    rmevent(-1, 0);
    fireloadcbs(name.c_str(), 0);
    resetsteps();
    const bool ok = loadprogram(name, entry, true, symbolsonly);
    loadoptions = std::string(entry ? "/O:" + std::string(entry) + " " : "") + (symbolsonly ? "/S " : "");
    if (!ok) {
        di().clear();
        rmmonit(-1);
        rmevent(-1, 0);
        resetsteps();
        clearframes();
        clrsyms();
    } else {
        fireloadcbs(name.c_str(), 1);
    }
    return ok;
}

}  // namespace vek
