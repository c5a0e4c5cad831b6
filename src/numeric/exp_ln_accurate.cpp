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
// For |x - 1| > 2^-8, where |ln x| > 2^-8.01, the second is below 2^-216 of ln x and the
// whole below 2^-173.9. Nearer 1, where ln x goes down to 2^-64, the fixed point's absolute
// units would be large beside it, so there ln x = t S(t), t = x - 1 exact, S(t) = 1 - t/2 +
// t^2/3 - ..., with S near 1 in fixed point and t apart at full precision: below 2^-233 of
// ln x (see LnNearOne).
// How near a midpoint the hardest argument of this format lies is not known; among the 2^64
// significands of a binade the nearest is expected some 2^-64 to 2^-80 ulp away (the near-1
// cases of ln, worked out by hand, are 2^-64.6 ulp away), far outside the 2^-95 ulp that
// these bounds leave undecided. Should one ever be undecided, its result is still the
// nearest value of n.

#include <cstdint>

#include "numeric/exp_ln_core.h"
#include "numeric/exp_ln_tables.h"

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

// |x - 1| <= 2^-8 (e = 0 and m < 2^63 + 2^55, or e = -1 and m >= 2^64 - 2^56), x != 1.
// t is exact: x's last bit is 2^-64 or above. Each power of |t| <= 2^-8 is floored, and the
// error of the one before shrinks by |t|: each within 1.01 units; each term one unit more by
// its division: below 60 units in S over the 30 terms above 2^-240, and S >= 1 - 2^-9:
// 2^-234 relative. |t| is shifted to hold 240 significant bits, so its product with S floors
// by 2^-239 relative: in all below 2^-233.
Rounded LnNearOne(const Unpacked& x) {
  const Wide t = Sub(ShiftLeft(WideFromUnsigned(x.m), kWideFraction - 63 + x.e), WideOne());
  const bool above_one = !IsNegative(t);
  const Wide magnitude = above_one ? t : Negate(t);
  Wide sum = WideOne(), power = WideOne();
  for (std::uint64_t n = 1; n < 40; ++n) {
    power = MulFixed(power, magnitude);
    if (IsZero(power)) break;
    const Wide term = DivSmall(power, n + 1);
    sum = above_one && (n % 2) ? Sub(sum, term) : Add(sum, term);
  }
  const int shift = kWideFraction - 1 - LeadingBit(magnitude);
  const Wide product = MulFixed(ShiftLeft(magnitude, shift), sum);
  const Wide err = Add(ShiftRight(product, 230), WideFromUnsigned(2));
  return RoundToGrid(product, -kWideFraction - shift, err);
}

bool NearOne(const Unpacked& x) {
  return (x.e == 0 && (x.m >> 55) == 0x100) || (x.e == -1 && (x.m >> 56) == 0xFF);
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
  if (NearOne(x)) return LnNearOne(x);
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
