#pragma once

// The fast path of Ln. With x = m 2^e, m in [1, 2), and two factors c1, c2 of few bits from
// tables, r = m c1 c2 - 1 is exact in 128-bit integers and |r| <= 2^-14.96:
//   ln x = e ln2 - ln c1 - ln c2 + ln(1 + r),
//   ln(1 + r) = r - r^2/2 + r^3/3 + r^4 (-1/4 + r/5 - r^2/6 + r^3/7),
// e ln2 in three parts, the first product exact; ln c1 and ln c2 from tables of pairs; r^2/2
// and r^3/3 from exact products, the rest in doubles. Written for a short chain of dependent
// operations: the leading terms are summed exactly (FastTwoSum, TwoSum), their errors
// gathered apart. Where x is near 1, e = 0 and c1 = 1, and c2 = 1 when |x - 1| < 2^-15: no
// term is large beside the result.
//
// Error, relative to ln x (u = 2^-53):
//   ln(1 + r): the terms left out, r^8/8 and beyond, below 2^-107.7 |r|, and h^4 l, 2^-126;
//     the quartic part, r^4/4 within 4u, u |r|^4: 2^-97.9 |r|; the cubic part's rounded
//     products, 2^-105 |r|;
//   e = 0, c1 = c2 = 1: the result is ln(1 + r), within 2^-97.8;
//   e = 0, c2 != 1: |ln c2| >= 2^-14.01 and |ln(1 + r)| <= 2^-14.96, so |ln x| >= |ln c2| / 2.1,
//     and the tables' 2^-106 and the low parts' sum give below 2^-97.5;
//   e != 0: |ln x| >= 0.34 and every term below 3 |ln x| in all: below 2^-100.
// The rounding test takes 2^-95.

#include <array>
#include <cstdint>

#include "numeric/exp_ln_core.h"
#include "numeric/exp_ln_tables.h"
#include "numeric/int128.h"

namespace tessaline::exp_ln {

namespace ln_fast {

constexpr double kFifth = 0x1.999999999999ap-3;
constexpr double kSixth = 0x1.5555555555555p-3;
constexpr double kSeventh = 0x1.2492492492492p-3;
// kThird.hi, known here so that the compiler splits it for Dekker's product in compiling,
// not in every pass of the lanes (a test holds it to the tables' value).
constexpr double kThirdHigh = 0x1.5555555555555p-2;

// r = hi + lo exactly, not normalized (0 <= lo < 2^-66), with the tables' rows and the
// exponent of m / 2 when up.
struct Reduction {
  double hi, lo;
  const LnCoarse* coarse;
  const LnFine* fine;
  int e;
};

inline Reduction Reduce(const Unpacked& x) {
  const LnCoarse& coarse = kLnCoarse[(x.m >> 56) & 127];
  // m' c1 = base / 2^73: m has 63 fraction bits, c1024 10.
  const u128 base = static_cast<u128>(x.m) * coarse.c1024;
  const i128 r1 = static_cast<i128>(base) - (static_cast<i128>(1) << 73);
  const int j = static_cast<int>((r1 + (static_cast<i128>(1) << 58)) >> 59);
  const LnFine& fine = kLnFine[j + 128];
  // Below 2^95, and r2 = d / 2^93 below 2^-14.96: |d| < 2^78.1.
  const i128 d = static_cast<i128>(base * fine.c2p20) - (static_cast<i128>(1) << 93);
  const auto top = static_cast<std::int64_t>(d >> 27);
  const auto rest = static_cast<std::int64_t>(d & ((1 << 27) - 1));
  return {static_cast<double>(top) * 0x1p-66, static_cast<double>(rest) * 0x1p-93, &coarse,
          &fine, x.e + coarse.up};
}

}  // namespace ln_fast

// What the double-double part takes: the exponent e (of m / 2 when up), -ln c1 and -ln c2
// from the rows of the tables, and r = h + l; of one argument (V = double) or of a vector's
// lanes.
template <class V>
struct LnTerms {
  V e, t1_hi, t1_lo, t2_hi, t2_lo, h, l;

  // For the batches, which keep each member of many arguments in an array of its own.
  static constexpr auto Members() {
    return std::array{&LnTerms::e,     &LnTerms::t1_hi, &LnTerms::t1_lo, &LnTerms::t2_hi,
                      &LnTerms::t2_lo, &LnTerms::h,     &LnTerms::l};
  }
};

namespace ln_fast {

// The terms given to put one by one, in the order of LnTerms' members: the batches write
// each term straight into the row of its member.
template <class Put>
void ReduceInto(const Unpacked& x, Put&& put) {
  const Reduction red = Reduce(x);
  const DoubleDouble& t1 = red.coarse->minus_ln_c;
  const DoubleDouble& t2 = red.fine->minus_ln_c;
  put(static_cast<double>(red.e), t1.hi, t1.lo, t2.hi, t2.lo, red.hi, red.lo);
}

inline LnTerms<double> ReduceToTerms(const Unpacked& x) {
  LnTerms<double> out;
  ReduceInto(x, [&](auto... term) { out = {term...}; });
  return out;
}

}  // namespace ln_fast

// ln x from its terms with the exact product P, as hi + lo. The scalar path and the
// batches' lanes run this one expression, so its error bound above is each lane's.
template <class P, class V>
DoubleDoubleOf<V> LnOfTerms(const LnTerms<V>& in) {
  using namespace ln_fast;
  using DD = DoubleDoubleOf<V>;
  const V e = in.e;
  const DD t1{in.t1_hi, in.t1_lo}, t2{in.t2_hi, in.t2_lo};

  // e ln2 - ln c1, exactly as three doubles.
  const DD middle = TwoProdOfShort<P>(e, kLn2Parts[1]);  // |e| < 2^15
  const DD u1 = FastTwoSum(e * kLn2Parts[0], t1.hi);
  const DD u2 = FastTwoSum(u1.hi, middle.hi);

  // ln(1 + r): r - r^2/2 + r^3/3 + quartic, h = r.hi, l = r.lo; l enters as l/(1 + h),
  // l (1 - h + h^2 - h^3), since |h^3 l| is up to 2^-111.
  const V h = in.h, l = in.l;
  const DD square = P::TwoProd(h, h);
  const DD cube = P::TwoProd(square.hi, h);
  const DD third = P::TwoProd(cube.hi, kThirdHigh);
  const V cube_rest = third.lo + cube.hi * kThird.lo + (cube.lo + square.lo * h) * kThirdHigh +
                      (square.hi - cube.hi) * l;
  const V quartic = (square.hi * square.hi) *
                    ((-0.25 + h * kFifth) + square.hi * (-kSixth + h * kSeventh));

  // -ln c2 + h - h^2/2 + h^3/3, exactly as four doubles.
  const DD v1 = TwoSum(t2.hi, h);
  const DD v2 = FastTwoSum(v1.hi, -0.5 * square.hi);
  const DD v3 = FastTwoSum(v2.hi, third.hi);
  const DD w = TwoSum(u2.hi, v3.hi);

  const V lo = ((u1.lo + u2.lo) + (middle.lo + e * kLn2Parts[2])) + (t1.lo + t2.lo) +
               ((v1.lo + v2.lo) + (v3.lo + w.lo)) +
               ((l - 0.5 * square.lo - h * l) + (cube_rest + quartic));
  return {w.hi, lo};
}

// The fast path with the exact product P.
template <class P>
DoubleDouble LnFastWith(const Unpacked& x) {
  return LnOfTerms<P>(ln_fast::ReduceToTerms(x));
}

}  // namespace tessaline::exp_ln
