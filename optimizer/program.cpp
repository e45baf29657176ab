// The coppc program: options, the disable switches, the main loop over the
// units of the input, the optimizer's .info records and the statistics.
//
// run() reads as the pass pipeline of one file: parse the options, open the
// input and the output, then read, optimize, pair and write one unit after
// the other. Any failure ends with status 1 and leaves no output file
// behind; an interrupt ends with status 2 the same way.
#include <cstdio>
#include <memory>

#include "optimizer/opt.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "toollib/options.h"
#include "toollib/quit.h"

namespace opt {

namespace {

constexpr const char* kTitle = "PPC Optimizer";
constexpr const char* kVersion = "V4.3.6";
constexpr const char* kDate = "02 Oct 2012";

std::vector<tl::OptionSpec> optiontable(Options& o) {
    return {
        {"c   keep original lines as comments", &o.c},
        {"d*  disable specific optimizations", &o.d},
        {"o*  output file name", &o.o},
        {"v   print efficiency statistics", &o.v},
        {"x   keep registers for debug", &o.x},
    };
}

bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int letterindex(char c) { return c >= 'a' ? c - 'a' : c - 'A'; }

// Puts the output in place; true when everything written reached it.
bool closeoutput(Optimizer& o) {
    if (!o.out) return true;
    std::FILE* out = o.out;
    o.out = nullptr;
    if (out != stdout) return o.outfile.commit();
    return std::fflush(out) == 0 && !std::ferror(out);
}

// A partial output goes: the next pass must never read it (a file that had
// its name stays as it was).
void dropoutput(Optimizer& o) {
    o.out = nullptr;
    o.outfile.discard();
}

[[noreturn]] void stopinterrupted(Optimizer& o) {
    dropoutput(o);
    tl::quit(2);
}

}  // namespace

Optimizer::~Optimizer() {
    unit.clear();
    if (in) std::fclose(in);
}

bool Optimizer::disabled(std::string_view code) const {
    if (code.size() != 2 || !isletter(code[0]) || code[1] < '0' || code[1] > '7') return false;
    return disable[static_cast<size_t>(letterindex(code[0]))] & (1u << (code[1] - '0'));
}

void parsedisable(Optimizer& o, const char* text) {
    for (const char* p = text; p && *p;) {
        if (isletter(p[0]) && p[1] >= '0' && p[1] <= '7') {
            o.disable[static_cast<size_t>(letterindex(p[0]))] |= static_cast<uint8_t>(1u << (p[1] - '0'));
            p += 2;
        } else {
            ++p;
        }
    }
}

std::string disablepairs(const char* text) {
    std::string out;
    for (const char* p = text; p && *p;) {
        if (isletter(p[0]) && p[1] >= '0' && p[1] <= '7') {
            if (!out.empty()) out += ',';
            out.append(p, 2);
            p += 2;
        } else {
            ++p;
        }
    }
    return out;
}

void optfatal(Optimizer& o, std::string_view text, std::string_view name) {
    std::string line = tl::toolcontext().progname;
    line += ": ";
    line += text;
    line += name;
    line += '\n';
    tl::puterr(line);
    dropoutput(o);
    tl::quit(1);
}

void putstats(const Optimizer& o) {
    char line[96];
    std::snprintf(line, sizeof line, "opt: %d destructions, %d modifications\n", o.destructions, o.modifications);
    tl::puterr(line);
}

void putoptinfo(Optimizer& o) {
    std::string block = "\t.info\n";
    auto record = [&](const std::string& value) { block += "\t.info\t\"" + value + "\"\n"; };
    record(tl::toolcontext().progname + " " + kVersion + ":");
    if (o.opt.c) record(" -c");
    if (o.opt.d) record(" -d " + disablepairs(o.opt.d));
    if (o.opt.x) record(" -x");
    std::fwrite(block.data(), 1, block.size(), o.out);
}

int run(int argc, char** argv) { return run(argc, argv, nullptr); }

int run(int argc, char** argv, ChangeHook hook) {
    auto optimizer = std::make_unique<Optimizer>();
    Optimizer& o = *optimizer;
    o.onchange = std::move(hook);
    platform::catchstops();
    tl::setversion(kVersion, kDate);
    tl::parsefileopts(argc, argv, kTitle, "file", optiontable(o.opt));

    o.inname = argv[0];
    // the input is read to its end: a FIFO (which would wait for a writer)
    // or a device (/dev/zero never ends) is no input
    o.in = platform::openregular(o.inname);
    if (!o.in) optfatal(o, "can't open ", o.inname);
    // the generator's text always has its heading and end line: an empty
    // input is the trace of a pass that failed, never a program
    int first = std::getc(o.in);
    if (first == EOF) optfatal(o, std::ferror(o.in) ? "can't read " : "empty input file ", o.inname);
    std::ungetc(first, o.in);
    if (o.opt.d) parsedisable(o, o.opt.d);
    initinsntab();

    if (o.opt.o) {
        o.outname = o.opt.o;
        if (!o.outfile.open(o.outname)) optfatal(o, "can't create ", o.outname);
        o.out = o.outfile.fp();
    } else {
        o.outname = "standard output";
        o.out = stdout;
    }

    while (readunit(o)) {
        if (platform::interrupted()) stopinterrupted(o);
        optunit(o);
        if (platform::interrupted()) stopinterrupted(o);
        writeunit(o);
        if (std::ferror(o.out)) optfatal(o, "can't write ", o.outname);
    }
    if (platform::interrupted()) stopinterrupted(o);
    // a read that failed is no end of the input
    if (std::ferror(o.in)) optfatal(o, "can't read ", o.inname);
    if (o.opt.v) putstats(o);
    std::fclose(o.in);
    o.in = nullptr;
    if (!closeoutput(o)) {
        // the stream is gone: report and remove what it left
        o.out = nullptr;
        optfatal(o, "can't write ", o.outname);
    }
    return 0;
}

}  // namespace opt
