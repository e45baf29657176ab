// The line language's integer expressions (the point check they go with is
// vek/core/support/timepoint.h).
#pragma once

#include <cstdint>

#include "vek/core/support/timepoint.h"

namespace vek {

// Evaluates the integer expression at cursor and leaves cursor after it.
// Division by zero reports message 12, a missing ')' message 13.
int32_t lineexpr(const char*& cursor);

}  // namespace vek
