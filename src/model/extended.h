#pragma once

#include <limits>

namespace tessaline {

// The 80-bit extended type of every model number: 64-bit significand with an explicit
// integer bit, 15-bit exponent biased by 16383, sign bit.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Tessaline needs long double to be the 80-bit x87 extended format");

}  // namespace tessaline
