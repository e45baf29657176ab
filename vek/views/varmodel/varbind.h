// The variable windows bound to the debugger's expression environment: the
// target they read, the current frame of a core and the addresses of
// variables in it.
#pragma once

#include "vek/views/varmodel/varupdate.h"
#include "vek/views/varmodel/varwins.h"

namespace vek {

// Reads the environment's memory and debug registers (nothing when unbound).
VarSource exprsource();
// The current call frame of a core: function, base, frame-set-up flag and
// the record of its stop.
LocalsFrame currentlocals(int core);
// Addresses of variables through the core's call frames, innermost first.
VarAddrFn frameaddr(int core);

// The command line that writes text into an item's object ("updat path=text"
// with the item's path), or "" with the reason in error when the path
// names another object than the one the item shows (another variable of
// that name, or the same one in another place).
std::string updatecommand(const VarTree& tree, const VarTree::Node& node, const std::string& text, std::string& error);

// The target of an Update dialog's expression, read in the current frame.
UpdateTarget updatetarget(const std::string& expr);

}  // namespace vek
