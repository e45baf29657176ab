// vek in batch mode on a built program (see vekc.h).
#include "vekc.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vekc {

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

Result run(const std::string& dir, const std::string& object, const std::string& commands, const std::string& extra) {
    const std::string base = dir + "/vekc";
    // The commands go to a file in dir so the shell can feed them to vek's standard input; the
    // temporary stream closes, and so flushes, at the end of this statement, before the command
    // runs.
    std::ofstream(base + ".in", std::ios::binary) << commands;
    // vek starts in dir so that sources named by the object resolve there; extra sits unquoted
    // between -c and the object, so it may carry several options.
    const std::string cmd = "cd '" + dir + "' && '" + BIN_DIR + "/vek' -c " + extra + " '" + object + "' <'" + base +
                            ".in' >'" + base + ".out' 2>'" + base + ".err'";
    Result r;
    const int status = std::system(cmd.c_str());
    // system returns a wait status: only a normal exit yields its code, and a run ended by a
    // signal gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Each run in one dir overwrites the same .in, .out and .err files, so a result must be read
    // before the next run.
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    return r;
}

std::string output(const std::string& cmd) {
    std::string out;
    // A pipe that cannot be opened gives an empty string.
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

std::vector<CorpusCase> corpuscases() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(CORPUS_DIR))
        if (e.path().extension() == ".c") names.push_back(e.path().stem().string());
    // Sorted so that the cases come in one order whatever order the directory gives.
    std::sort(names.begin(), names.end());
    std::vector<CorpusCase> out;
    for (const std::string& n : names)
        for (bool o : {false, true}) out.push_back({n, o});
    return out;
}

std::string casename(const CorpusCase& c) { return c.program + (c.optimized ? "_optimized" : "_plain"); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops each '\n', so "a\nb" and "a\nb\n" both give two lines, with no empty last
    // line.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string DebugTest::build(const std::string& name, const std::string& source, std::vector<std::string> options) {
    write(name + ".c", source);
    // "+debug" goes first and the caller's options follow it, then -o, the object and the source
    // last.
    options.insert(options.begin(), "+debug");
    options.insert(options.end(), {"-o", path(name + ".o"), path(name + ".c")});
    // A failed build records the build's errors in the test failure and returns "", which the
    // caller must check before running vek.
    if (qvbuild(options) != 0) {
        ADD_FAILURE() << "qvbuild failed: " << errors;
        return "";
    }
    return path(name + ".o");
}

}  // namespace vekc
