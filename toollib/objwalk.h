// The structure of an object file of the assembler, walked with checked
// accessors only: the header, the section records with their data and
// relocation streams entry by entry, the symbol records and the
// debug-location records. The dumper prints what the walk describes; the
// debugger's loader refuses a file in which it finds a problem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tl {

struct ObjectWalk {
    std::string text;                   // the readable description (when asked for)
    std::vector<std::string> problems;  // inconsistencies found; empty when sound
};

// Every offset, count and length read from the image is checked against
// its size; a relocation stream is walked and its skips and field sizes must
// stay inside the section's data. An image too short for its header or with
// a bad magic byte gives only that problem. With describe false the text
// stays empty (the problems are the same). With sameorigins false a section
// whose two origins differ is not a problem (the loader moves such a
// section by their difference).
ObjectWalk walkobject(const std::vector<uint8_t>& image, bool describe, bool sameorigins = true);

}  // namespace tl
