// One run of a pass in this process, as its program would run it: the
// status it ends with.
#pragma once

#include <string>
#include <vector>

#include "toollib/options.h"
#include "toollib/quit.h"

namespace genbench {

template <typename Main>
int runpass(Main entry, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    tl::resettoolcontext();
    return tl::runmain([&] { return entry(static_cast<int>(args.size()), argv.data()); });
}

}  // namespace genbench
