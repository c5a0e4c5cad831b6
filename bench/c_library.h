#pragma once

// The C library's logl and expl, on the x87's long double, which the program's Ln and Exp are
// measured against; with the software type its values pass to and from them as their bits.

#include <cmath>

#include "numeric/extended.h"

namespace tessaline::bench {

#if defined(TESSALINE_SOFT_EXTENDED)
inline Extended LibraryLn(Extended x) { return SoftExtended::FromHardware(logl(x.ToHardware())); }
inline Extended LibraryExp(Extended x) { return SoftExtended::FromHardware(expl(x.ToHardware())); }
#else
inline Extended LibraryLn(Extended x) { return logl(x); }
inline Extended LibraryExp(Extended x) { return expl(x); }
#endif

}  // namespace tessaline::bench
