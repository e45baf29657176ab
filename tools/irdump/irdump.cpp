// irdump: the printer and checker of intermediate files. Decoding and the
// checks are toollib/ir's; the debug listing is irdebug.cpp's.
#include "tools/irdump/irdump.h"

#include <cstdio>
#include <optional>

#include "platform/files.h"
#include "toollib/options.h"
#include "toollib/quit.h"

namespace irdump {

using namespace ir;

int run(int argc, char** argv) {
    int32_t check = 0, debug = 0;
    std::vector<tl::OptionSpec> specs = {
        {"-check  check the file's invariants", &check},
        {"-debug  list the debug entries", &debug},
    };
    tl::parseopts(argc, argv, "Intermediate File Dumper", "file", specs);
    if (argc < 1) {
        tl::puterr("irdump: missing input file\n");
        return 1;
    }
    std::string input = argv[0];
    std::optional<std::string> bytes = platform::readregular(input);
    if (!bytes) {
        tl::puterr("irdump: can't open " + input + "\n");
        return 1;
    }
    File f;
    try {
        f = decodefile(*bytes);
    } catch (const DecodeError& e) {
        tl::puterr(input + ": offset " + hexoffset(e.offset) + ": " + e.message + "\n");
        return 1;
    }
    std::vector<Problem> problems;
    std::string out;
    // checkfile assigns the vector, so it must run before debuglisting, which appends. In the
    // other order the debug problems would be lost.
    if (check) problems = checkfile(f);
    if (debug) out += debuglisting(f, problems);
    // The text form is printed only when neither option is given; --check and --debug leave it
    // out.
    if (!check && !debug) {
        TextOptions opt;
        opt.offsets = true;
        out += printtext(f, opt);
    }
    // stdout is flushed before any problem goes to standard error, so the output comes first when
    // both reach one place.
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    for (const Problem& p : problems) tl::puterr(input + ": offset " + hexoffset(p.offset) + ": " + p.message + "\n");
    // Any problem from either option gives status 1.
    return problems.empty() ? 0 : 1;
}

}  // namespace irdump
