// vek in batch mode on a built program (see vekc.h).
#include "vekc.h"

#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace vekc {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

Result run(const std::string& dir, const std::string& object, const std::string& commands, const std::string& extra) {
    const std::string base = dir + "/vekc";
    std::ofstream(base + ".in", std::ios::binary) << commands;
    const std::string cmd = "cd '" + dir + "' && '" + BIN_DIR + "/vek' -c " + extra + " '" + object + "' <'" + base +
                            ".in' >'" + base + ".out' 2>'" + base + ".err'";
    Result r;
    const int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string DebugTest::build(const std::string& name, const std::string& source, std::vector<std::string> options) {
    write(name + ".c", source);
    options.insert(options.begin(), "+debug");
    options.insert(options.end(), {"-o", path(name + ".o"), path(name + ".c")});
    if (qvbuild(options) != 0) {
        ADD_FAILURE() << "qvbuild failed: " << errors;
        return "";
    }
    return path(name + ".o");
}

}  // namespace vekc
