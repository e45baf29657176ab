// Decodes an object file of the assembler into readable text: the header,
// the section records with their data and relocation streams entry by entry,
// the symbol records and the debug-location records with their texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toollib/objwalk.h"

namespace objdump {

using DumpResult = tl::ObjectWalk;

// The walk of tl::walkobject with its description.
DumpResult dump(const std::vector<uint8_t>& image);

// qvobjdump files...: the dump on standard output, each problem as one line
// "qvobjdump: file: problem" on standard error; 0 when every file is sound,
// 1 otherwise.
int run(int argc, char** argv);

}  // namespace objdump
