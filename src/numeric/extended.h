#pragma once

// The 80-bit extended type of every model number: 64-bit significand with an explicit
// integer bit, 15-bit exponent biased by 16383, sign bit. Where long double is that format,
// it is long double, unless the build asks for the software type, which has the same bits
// everywhere (and is the only choice where long double is another format).

#include <cfloat>
#include <cmath>

#if defined(TESSALINE_SOFT_EXTENDED)

#include "numeric/soft_extended.h"

namespace tessaline {

using Extended = SoftExtended;

}  // namespace tessaline

#else

namespace tessaline {

static_assert(LDBL_MANT_DIG == 64,
              "long double is not the 80-bit x87 format here: build with TESSALINE_SOFT_EXTENDED");

using Extended = long double;

// The operations of Extended that C names after long double, under the names that the
// software type has too.
inline Extended Sqrt(Extended x) { return sqrtl(x); }
inline Extended Abs(Extended x) { return fabsl(x); }
inline bool IsNan(Extended x) { return std::isnan(x); }
inline bool IsInf(Extended x) { return std::isinf(x); }
inline bool IsFinite(Extended x) { return std::isfinite(x); }
inline bool SignBit(Extended x) { return std::signbit(x); }

}  // namespace tessaline

#endif
