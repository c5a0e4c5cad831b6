#pragma once

#include <cfloat>

#include "numeric/extended.h"

namespace tessaline::testing {

#if LDBL_MANT_DIG == 64
// A long double of this machine's x87, which a test compares with on purpose (the C
// library's reading of a decimal, say), as the Extended of the same bits.
inline Extended FromX87(long double x) {
#if defined(TESSALINE_SOFT_EXTENDED)
  return SoftExtended::FromHardware(x);
#else
  return x;
#endif
}
#endif

}  // namespace tessaline::testing
