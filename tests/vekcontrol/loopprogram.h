// The test program loop.s (with its main.c lines), assembled once per test
// process; the test target defines CAPPC_PATH and LOOP_SOURCE.
#pragma once

#include <cstdlib>
#include <string>

#include "scratch.h"

namespace vektest {

// The object file of loop.s ("" when the assembler failed).
inline const std::string& program() {
    static std::string path = [] {
        std::string obj = scratch::processdir().file("loop.o");
        std::string cmd = std::string(CAPPC_PATH) + " -a -o " + obj + " " + LOOP_SOURCE + " >/dev/null";
        return std::system(cmd.c_str()) == 0 ? obj : std::string();
    }();
    return path;
}

}  // namespace vektest
