// The sine of a double, computed with some 300 bits, rounded once to the
// extended format's 64-bit significand and then to a double: the result the
// extended-precision sine gives, for processors without that format.
#pragma once

namespace pelmo {

// Exact for |x| < 2^62 (every phase a tone reaches); beyond, the double
// sine of the standard library.
double SineThroughExtended(double x);

}  // namespace pelmo
