// The fast path of Exp. With k = round(x 2^14 / ln 2), x = k ln2/2^14 + r and |r| <= 2^-15.5:
//   e^x = 2^(k >> 14) * 2^(i/128) * 2^(j/16384) * e^r,   i, j = the two 7-bit parts of k mod 2^14,
// the powers of 2 from tables of pairs, e^r - 1 = r + r^2/2 + r^3 (1/6 + r/24 + r^2/120 + r^3/720),
// r and r^2/2 as pairs, the rest in doubles.
//
// Error, relative to e^x (u = 2^-53):
//   r: the step ln2/2^14 held to 2^-176 and k < 2^29, r exact to 2^-111;
//   the polynomial: the first term left out, r^7/5040, below 2^-121; the cubic part, below
//     2^-49.1, in doubles with a relative error below 5u: 2^-100; the cubic part of r^lo: 2^-100.5;
//     the sum of the low parts (below 2^-48.9): 2^-102;
//   the tables 2 * 2^-106, their product 2^-103, the final products and sums 2^-104.
// In all below 2^-98.4; the rounding test takes 2^-96.

#include <cstdint>
#include <cstring>

#include "model/exp_ln_core.h"
#include "model/exp_ln_tables.h"
#include "model/int128.h"

namespace tessaline::exp_ln {

namespace {

// x as a pair when |x| < 2^-16: no reduction.
DoubleDouble SmallArgument(const Unpacked& x) {
  const double hi = static_cast<double>(x.m >> 11) * PowerOfTwo(x.e - 52);
  const double lo = static_cast<double>(x.m & 0x7FF) * PowerOfTwo(x.e - 63);
  return x.negative ? DoubleDouble{-hi, -lo} : DoubleDouble{hi, lo};
}

// x - k ln2/2^14 for 2^-16 <= |x| < 2^14, in fixed point with 112 fraction bits: x exactly
// (its last bit is 2^-79 or above), k times the step within 2^-112.
DoubleDouble Reduced(const Unpacked& x, std::int64_t k) {
  i128 fixed = static_cast<i128>(x.m) << (x.e + 49);
  if (x.negative) fixed = -fixed;
  const i128 step = (static_cast<i128>(kExpStep.high) << 64) | kExpStep.low;
  const i128 r = fixed - static_cast<i128>(k) * step -
                 ((static_cast<i128>(k) * static_cast<i128>(kExpStep.below)) >> 64);
  // |r| < 2^97: its top 53 bits and the 45 below them, each exact as a double.
  const auto top = static_cast<std::int64_t>(r >> 45);
  const auto rest = static_cast<std::int64_t>(r & ((static_cast<i128>(1) << 45) - 1));
  return TwoSum(static_cast<double>(top) * PowerOfTwo(-67),
                static_cast<double>(rest) * PowerOfTwo(-112));
}

constexpr double kSixth = 0x1.5555555555555p-3;
constexpr double kTwentyFourth = 0x1.5555555555555p-5;
constexpr double kOneHundredTwentieth = 0x1.1111111111111p-7;
constexpr double kSevenHundredTwentieth = 0x1.6c16c16c16c17p-10;

template <class P>
Scaled ExpFastWith(const Unpacked& x) {
  std::int64_t k = 0;
  DoubleDouble r;
  if (x.e < -16) {
    r = SmallArgument(x);
  } else {
    // k within 2^-24 of x 2^14/ln2 rounded; the shift rounds to an integer.
    double approx = static_cast<double>(x.m >> 11) * PowerOfTwo(x.e - 52);
    if (x.negative) approx = -approx;
    k = static_cast<std::int64_t>((approx * kExpStepsPerUnit + 0x1.8p52) - 0x1.8p52);
    r = Reduced(x, k);
  }

  const DoubleDouble square = P::TwoProd(r.hi, r.hi);
  const double h = r.hi;
  const double cubic = square.hi * h *
                       (kSixth + h * (kTwentyFourth + h * (kOneHundredTwentieth +
                                                          h * kSevenHundredTwentieth)));
  DoubleDouble p = FastTwoSum(r.hi, 0.5 * square.hi);
  p = FastTwoSum(p.hi, ((p.lo + r.lo) + (0.5 * square.lo + r.hi * r.lo)) + cubic);

  const int index = static_cast<int>(k & 0x3FFF);
  const DoubleDouble t = Mul<P>(kExp2Coarse[index >> 7], kExp2Fine[index & 127]);
  DoubleDouble tp = P::TwoProd(t.hi, p.hi);
  tp.lo += t.hi * p.lo + t.lo * p.hi;
  DoubleDouble v = FastTwoSum(t.hi, tp.hi);
  v = FastTwoSum(v.hi, v.lo + (t.lo + tp.lo));
  return {v, static_cast<int>(k >> 14)};
}

}  // namespace

[[gnu::target("fma"), gnu::flatten]] Scaled ExpFastFma(const Unpacked& x) {
  return ExpFastWith<FmaProduct>(x);
}

[[gnu::flatten]] Scaled ExpFastSplit(const Unpacked& x) { return ExpFastWith<SplitProduct>(x); }

}  // namespace tessaline::exp_ln
