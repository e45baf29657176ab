// The runner: one Session, the files loaded in order with the entry point
// chosen as the load command chooses it, one run, one report. Everything
// printed goes through the debugger's output sink, so a test that captures
// the sink sees exactly what the terminal would.
#include "tools/vekrun/vekrun.h"

#include <cinttypes>
#include <string>
#include <vector>

#include "toollib/options.h"
#include "toollib/quit.h"
#include "tools/vekrun/stop.h"
#include "platform/files.h"
#include "vek/core/loader/loader.h"
#include "vek/core/session/session.h"
#include "vek/core/support/output.h"

namespace vekrun {

namespace {

constexpr int32_t kDefaultCount = 10000000;

// A file given by mistake (a source file, a listing) would load as a raw
// image and run as whatever its bytes decode to: only a file that is an
// object, S-record or hex file, or one named as a raw image with -raw, runs.
bool runnable(const std::string& path) {
    std::string why;
    std::FILE* in = platform::openregular(path, &why);
    if (!in) return true;  // the loader names what is wrong (a FIFO is refused there too)
    const int first = std::fgetc(in);
    std::fclose(in);
    if (first == EOF) return true;
    if (vek::imagekind(static_cast<uint8_t>(first)) != vek::ImageKind::Raw) return true;
    tl::puterr("vekrun: " + path + " is no object, S-record or hex file (-raw loads it as a raw image)\n");
    return false;
}

}  // namespace

int run(int argc, char** argv) {
    int32_t count = kDefaultCount;
    int32_t millions = 0;
    int32_t trace = 0;
    int32_t raw = 0;
    const char* stopname = nullptr;
    tl::CountdownList prints;
    tl::setversion("V1.0", "");
    tl::parseopts(argc, argv, "Simulator Runner", "files",
                  {
                      {"m#  maximum number of instructions, in millions (instead of -n)", &millions},
                      {"n#  maximum number of instructions", &count},
                      {"p*> print words at a symbol: name[:count]", &prints},
                      {"raw load the files as raw images", &raw},
                      {"s*  stop symbol (default __stop)", &stopname},
                      {"t   trace each instruction", &trace},
                  });
    if (count < 0 || millions < 0) {
        tl::puterr("vekrun: negative instruction count\n");
        return 1;
    }
    // -m reaches past what a 32-bit -n can say (a program that loops
    // billions of times)
    const uint64_t limit = millions ? uint64_t(millions) * 1000000 : uint64_t(count);
    std::vector<std::string> files(argv, argv + argc);
    // (an option that takes a value and was given none took the file)
    if (files.empty()) {
        tl::puterr("vekrun: no file to run\n");
        return 1;
    }
    for (const std::string& item : prints.items)
        if (item.empty() || item[0] == ':') {
            tl::puterr("vekrun: -p needs a symbol name\n");
            return 1;
        }
    if (stopname && !*stopname) {
        tl::puterr("vekrun: -s needs a symbol name\n");
        return 1;
    }
    if (!raw)
        for (const std::string& path : files)
            if (!runnable(path)) return 1;
    // a bad VEK_MEMORY is said as the session starts (its output counts
    // errors from there): nothing runs
    auto session = vek::freshsession();
    if (vek::outstate().errors != 0) return 1;
    // -raw asked for what the raw loader tells (the image is absolute)
    session->loadreport.plainnotices = true;
    // a file that failed to load, or no entry point ("Cannot Find entry
    // Point" was reported): nothing to run
    if (!session->load(files, nullptr, raw != 0) || !session->entrychosen) return 1;
    StopPlan plan;
    if (!planstop(*session, stopname, prints, plan)) return 1;
    armstop(*session, plan);
    // a program without a stop symbol ends at a halfword that no
    // instruction decodes: its stop line says so, it is no error
    session->illegalends = plan.name.empty();
    vek::RunResult r = session->run(limit, trace != 0);
    bool atstop = disarmstop(*session, plan);
    // The run's own count: the target's instruction counter is a 32-bit
    // word, which a run past 2^32 instructions (-m) wraps.
    char line[160];
    std::snprintf(line, sizeof line, "stop: %s at 0x%08" PRIx32 "\ninstructions: %" PRIu64 "  cycles: %" PRIu32 "\n",
                  atstop ? plan.name.c_str() : vek::stopreasontext(r.reason), session->target.regs.getpc(),
                  r.executed, session->cycles());
    vek::puttext({line, session->regdump(), "\n", resulttext(*session, plan, atstop)});
    // a program whose first instruction cannot be decoded never ran: that
    // is no end (an entry point in the wrong place, a file that is no program)
    if (r.reason == vek::StopReason::Illegal && r.executed == 0 && !atstop) {
        tl::puterr("vekrun: the first instruction is illegal: nothing ran\n");
        return 1;
    }
    // A program with a stop symbol that ends elsewhere did not finish; one
    // without ends at an undecodable instruction (the demo's dc.w 0), and a
    // run that the count (or the memory bound, or an interrupt) cut did not.
    if (plan.name.empty()) return r.reason == vek::StopReason::Illegal ? 0 : 3;
    return atstop ? 0 : 3;
}

}  // namespace vekrun
