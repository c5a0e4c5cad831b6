#pragma once

// The parts of Exp and Ln below their special cases, for the two functions and their tests:
// the fast paths (a double-double value with a stated error bound), the rounding test, and
// the accurate path that decides every case the test rejects.

#include <cstdint>

#include "numeric/double_double.h"
#include "numeric/exp_ln_rounding.h"
#include "numeric/extended_bits.h"

namespace tessaline::exp_ln {

// A finite nonzero argument: (-1)^negative m 2^(e-63) with bit 63 of m set (subnormals and
// pseudo-denormals are normalized).
struct Unpacked {
  bool negative = false;
  int e = 0;
  std::uint64_t m = 0;
};

Unpacked Unpack(ExtendedBits b);

// hi + lo times 2^exponent; |lo| < 2^-48 |hi| (not normalized: the rounding needs no more).
struct Scaled {
  DoubleDouble v;
  int exponent = 0;
};

// The fast paths' relative error bounds: |fast - exact| <= 2^-bits |exact|. The comments in
// exp_fast.h and ln_fast.h derive them; the tests measure the errors against MPFR.
inline constexpr int kExpErrorBits = 96;
inline constexpr int kLnErrorBits = 95;

// e^x for 2^-68 <= |x| < 11400: hi + lo near [1, 2), times 2^exponent.
Scaled ExpFastFma(const Unpacked& x);
Scaled ExpFastSplit(const Unpacked& x);

// ln x for positive x other than 1, as hi + lo with |lo| < 2^-48 |hi|.
DoubleDouble LnFastFma(const Unpacked& x);
DoubleDouble LnFastSplit(const Unpacked& x);

// Exp and Ln as a processor without FMA and without the x87 gets them: the exact products
// from Dekker's split and every result made from its bits. For the tests.
Extended ExpPortable(Extended x);
Extended LnPortable(Extended x);

// Whether this processor has FMA; asked once.
bool HasFma();

// The rounding test on a fast value of relative error below 2^-error_bits; a negative value
// rounds as its magnitude.
Rounded RoundFast(const Scaled& v, int error_bits);

// The accurate paths, in 256-bit fixed point: Exp within 2^-224.8 of the value relative, Ln
// within 2^-233 for |x - 1| <= 2^-8 and 2^-173.9 elsewhere (derived in exp_ln_accurate.cpp).
Rounded ExpAccurate(Unpacked x);
Rounded LnAccurate(Unpacked x, DoubleDouble estimate);  // estimate: from LnFast

}  // namespace tessaline::exp_ln
