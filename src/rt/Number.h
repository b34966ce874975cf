// The runtime's one rule for "this number is a whole int", the game's one conversion of a computed
// figure to an int, and the one hexadecimal digit reader.
#pragma once

#include <cstdint>

#include "rt/Value.h"

namespace rt {

// True when f is a whole number inside the int range: -2^31 and 2^31-1 are, 2^31, fractions,
// infinities and NaN are not (-0 counts as 0).
inline bool isWholeInt(double f) noexcept {
    return f >= -2147483648.0 && f <= 2147483647.0 && f == double(int32_t(f));
}

// An int, or a float that isWholeInt.
inline bool isWholeInt(const Value& v) noexcept { return v.isInt() || (v.isFloat() && isWholeInt(v.asNumber())); }

// A computed figure (damage, life, gold, a count) as an int: truncation toward zero, NaN gives 0
// and a value past the int range its nearest end. Every such conversion in the game goes through
// it: huge rows make products past the int range, where the plain conversion is undefined.
inline int32_t clampToInt(double f) noexcept {
    if (f != f) return 0;
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return int32_t(f);
}

// The value of one hexadecimal digit (either case), or -1.
inline int hexDigit(int c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace rt
