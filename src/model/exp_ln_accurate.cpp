// The accurate path of Exp and Ln, for the arguments whose fast value lies too near a
// rounding midpoint: 256-bit fixed point with 240 fraction bits.
//
// e^z = 2^k e^r with r = z - k ln2, |r| <= 0.35, and e^r by its Taylor series to the last
// unit. Relative error: ln 2 truncated to 2^-240 times |k| < 2^15, 2^-225; the series, two
// units a term over at most 80 terms, 2^-232; in all below 2^-224.8.
//
// ln x by one Newton step from the fast value y (|y - ln x| = |d| <= 2^-95 |ln x|):
//   y' = y + (x e^-y - 1) = ln x + (e^d - 1 - d),  with |e^d - 1 - d| <= d^2 <= 2^-174 |ln x|
// for |ln x| < 2^14; the error of e^-y, 2^-224.8 relative, is 2^-224.7 absolute in x e^-y.
// With |ln x| >= 2^-64 both are below 2^-159 of ln x.
// How near a midpoint the hardest argument of this format lies is not known; among the 2^64
// significands of a binade the nearest is expected some 2^-64 to 2^-80 ulp away (the near-1
// cases of ln, worked out by hand, are 2^-64.6 ulp away), far outside the 2^-95 ulp that
// these bounds leave undecided. Should one ever be undecided, its result is still the
// nearest value of n.

#include <cstdint>

#include "model/exp_ln_core.h"
#include "model/exp_ln_tables.h"

namespace tessaline::exp_ln {

namespace {

constexpr double kInverseLn2 = 0x1.71547652b82fep0;

struct WideExp {
  Wide mantissa;  // e^r in fixed point, in [0.7, 1.42]
  int k = 0;
};

// e^z for |z| < 2^15 in signed fixed point.
WideExp ExpOfFixed(const Wide& z) {
  // z to 2^-48 from its top limb; k to 1/2 + 2^-40.
  const double approx =
      static_cast<double>(static_cast<std::int64_t>(z.limb[3])) * PowerOfTwo(-48);
  const double steps = approx * kInverseLn2;
  const auto k = static_cast<std::int64_t>(steps + (steps < 0 ? -0.5 : 0.5));
  const Wide r = k >= 0 ? Sub(z, MulSmall(kLn2Wide, static_cast<std::uint64_t>(k)))
                        : Add(z, MulSmall(kLn2Wide, static_cast<std::uint64_t>(-k)));
  const bool negative = IsNegative(r);
  const Wide magnitude = negative ? Negate(r) : r;
  Wide sum = WideOne(), term = WideOne();
  for (std::uint64_t n = 1; n < 80; ++n) {
    term = DivSmall(MulFixed(term, magnitude), n);
    if (IsZero(term)) break;
    sum = negative && (n % 2) ? Sub(sum, term) : Add(sum, term);
  }
  return {sum, static_cast<int>(k)};
}

}  // namespace

Rounded ExpAccurate(Unpacked x) {
  // Exact: x's last bit, 2^(e-63), is 2^-132 or above.
  Wide z = ShiftLeft(WideFromUnsigned(x.m), x.e - 63 + kWideFraction);
  if (x.negative) z = Negate(z);
  const WideExp w = ExpOfFixed(z);
  const Wide err = Add(ShiftRight(w.mantissa, 224), WideFromUnsigned(1));
  return RoundToGrid(w.mantissa, w.k - kWideFraction, err);
}

Rounded LnAccurate(Unpacked x, DoubleDouble estimate) {
  const Wide y = Add(FixedFromDouble(estimate.hi), FixedFromDouble(estimate.lo));
  const WideExp w = ExpOfFixed(Negate(y));
  // x e^-y = m 2^(e-63) mantissa 2^(k-240), near 1; in fixed point m mantissa 2^(e-63+k).
  const Wide product = MulShiftRight(w.mantissa, x.m, 63 - x.e - w.k);
  const Wide next = Add(y, Sub(product, WideOne()));
  const Wide magnitude = IsNegative(next) ? Negate(next) : next;
  const Wide err = Add(ShiftRight(magnitude, 170), PowerOfTwoWide(17));
  return RoundToGrid(magnitude, -kWideFraction, err);
}

}  // namespace tessaline::exp_ln
