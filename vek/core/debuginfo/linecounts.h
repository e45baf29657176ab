// How often a source line ran and what it took, one rule for every view
// of the counts (the source windows' Executions and Timing columns and
// their box, `print /P`, `perf` of a file's lines).
#pragma once

#include <cstdint>
#include <vector>

#include "vek/core/debuginfo/debuginfo.h"

namespace vek {

// The records that count a line's runs: its line records and the start
// record of a function that begins on it.
bool countsline(const LineRecord& r);

// How often the line of these records ran. A line holds statements (a
// `for` line its start, its test, its step and its body), each with the
// records of its columns; the code of a statement may lie in several
// places (a loop's test before the loop and at its end), whose runs add
// up. The line ran as often as its most run statement (the test: once
// more than the body), not the sum of them all. Records at one address
// are one piece of code.
uint32_t linehits(const std::vector<LineRecord*>& records);
// The cycles the line took: those of all its code.
int32_t linecycles(const std::vector<LineRecord*>& records);

}  // namespace vek
