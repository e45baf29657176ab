// The one conversion of a floating value to a 32-bit integer that the
// compiled code performs, the compiler folds and the debugger evaluates, so
// that a value converted anywhere comes out the same.
#pragma once

#include <cmath>
#include <cstdint>

namespace tl {

// d truncated toward zero: values from 2^31 up to 2^32 as their unsigned
// value, others as signed 32-bit. Beyond, it saturates: 0xFFFFFFFF from 2^32
// up (for a signed target too) and 0x80000000 below -2^31; NaN gives 0. A
// char or short target keeps the low bits of the word. inrange tells whether
// d was within -2^31 .. 2^32.
inline uint32_t floatword(double d, bool& inrange) {
    inrange = d < 4294967296.0 && d >= -2147483648.0;
    if (std::isnan(d)) return 0;
    if (d >= 4294967296.0) return 0xFFFFFFFFu;
    if (d < -2147483648.0) return 0x80000000u;
    const double t = std::trunc(d);
    if (t >= 0) return static_cast<uint32_t>(t);
    return static_cast<uint32_t>(static_cast<int32_t>(t));
}

inline uint32_t floatword(double d) {
    bool inrange;
    return floatword(d, inrange);
}

}  // namespace tl
