// vek in batch mode on a built program, as a user runs it: commands on
// standard input, output and errors apart, the exit status.
#pragma once

#include <string>
#include <vector>

#include "rig.h"

namespace vekc {

struct Result {
    int status = -1;
    std::string out, err;
};

// vek -c [extra] object < commands, in dir (the sources are found there).
Result run(const std::string& dir, const std::string& object, const std::string& commands,
        const std::string& extra = "");

// The lines of a text.
std::vector<std::string> lines(const std::string& text);

// What a shell command writes to its standard output.
std::string output(const std::string& cmd);

// Each program of corpus/ (its name without ".c"), in the build without and
// with the optimizer: the cases of the tests that go through the corpus.
struct CorpusCase {
    std::string program;
    bool optimized;
};
std::vector<CorpusCase> corpuscases();
std::string casename(const CorpusCase& c);  // "loops_plain", "loops_optimized"

class DebugTest : public rt::RuntimeTest {
protected:
    // qvbuild +debug [options] -o name.o name.c (the source written first);
    // "" (with the errors in a failure) when the build fails.
    std::string build(const std::string& name, const std::string& source, std::vector<std::string> options = {});
    Result vek(const std::string& object, const std::string& commands) { return run(dir.string(), object, commands); }
};

// Whether text holds part.
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The build options of a loop over the builds {"", "-O"}.
inline std::vector<std::string> options(const char* opt) {
    return *opt ? std::vector<std::string>{opt} : std::vector<std::string>{};
}

}  // namespace vekc
