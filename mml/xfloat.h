// Extended precision: the x87 80-bit format with its 64-bit significand, in
// which the library carries its real intermediates.  It is the compiler's
// long double where that is the x87 format; elsewhere (and with
// PELMO_SOFT_X87) the same format in software, which gives the same values.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#ifdef PELMO_SOFT_X87
#include "mml/x87.h"
#endif

namespace pelmo {

#ifdef PELMO_SOFT_X87

using xfloat = X87;

// The extended-format value of pi (pi rounded to a 64-bit significand).
inline constexpr xfloat kPi = X87::FromParts(false, 1, 0xC90FDAA22168C235u);

#else

using xfloat = long double;
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 extended format (64-bit significand)");

// Rounds to the nearest integer, ties to even, whatever the rounding mode.
inline xfloat RoundHalfEven(xfloat v)
{
    xfloat r = std::floor(v);
    xfloat diff = v - r;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(r, 2.0L) != 0)) r += 1;
    return r;
}

// Rounds to the nearest integer, ties away from zero.
inline xfloat RoundHalfAway(xfloat v)
{
    return std::round(v);
}

// The extended-format value of pi (pi rounded to a 64-bit significand).
inline constexpr xfloat kPi = 3.14159265358979323851280895940618620443274267017841339111328125L;

#endif

}  // namespace pelmo
