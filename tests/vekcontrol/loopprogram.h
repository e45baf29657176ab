// The test program loop.s (with its main.c lines), assembled once per test
// process; the test target defines CAPPC_PATH and LOOP_SOURCE.
#pragma once

#include <cstdlib>
#include <string>

#include "scratch.h"

namespace vektest {

// An assembler source assembled with -a into the process's directory as
// object ("" when the assembler failed).
inline std::string assemble(const std::string& source, const std::string& object) {
    std::string obj = scratch::processdir().file(object);
    std::string cmd = std::string(CAPPC_PATH) + " -a -o " + obj + " " + source + " >/dev/null";
    return std::system(cmd.c_str()) == 0 ? obj : std::string();
}

// The object file of loop.s ("" when the assembler failed).
inline const std::string& program() {
    static std::string path = assemble(LOOP_SOURCE, "loop.o");
    return path;
}

}  // namespace vektest
