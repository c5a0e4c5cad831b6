#pragma once

// The fast path of Exp. With k = round(x 2^14 / ln 2), x = k ln2/2^14 + r and |r| <= 2^-15.5:
//   e^x = 2^(k >> 14) T (1 + p),  T = 2^(i/128) 2^(j/16384),  i, j the 7-bit halves of k mod 2^14,
//   p = e^r - 1 = r + r^2/2 + r^3 (1/6 + r/24 + r^2/120 + r^3/720),
// T from two tables of pairs; T r and T r^2/2 as exact products, the rest in doubles.
// Written for a short chain of dependent operations: k and r come from integer arithmetic,
// and the sums of the leading terms are exact (FastTwoSum), their errors gathered apart.
//
// Error, relative to e^x (u = 2^-53):
//   r: the step ln2/2^14 held to 2^-176 and |k| < 2^29: r exact to 2^-111;
//   p: the first term left out, r^7/5040, below 2^-121; the cubic part, below 2^-49.1, in
//     doubles with a relative error below 5u: 2^-99.8; r^lo's terms beyond r^lo (1 + h + h^2/2),
//     2^-114; r^2/2 exact but for 2^-130; the cubic part's Estrin form within the 5u;
//   T: the tables 2 * 2^-106, their product 2^-103; T times the small terms, below 2^-48.9,
//     rounded: 2^-101.9; the sum of the low parts (below 2^-51): 2^-102.
// In all below 2^-99; the rounding test takes 2^-96.

#include <array>
#include <cstdint>

#include "numeric/exp_ln_core.h"
#include "numeric/exp_ln_tables.h"
#include "numeric/int128.h"

namespace tessaline::exp_ln {

namespace exp_fast {

// r = hi + lo exactly, not normalized: |lo| < 2^-67.
struct Reduced {
  double hi, lo;
  std::int64_t k;
};

// |x| < 2^-16: no reduction; hi has x's first 53 bits, lo the other 11.
inline Reduced Small(const Unpacked& x) {
  const double hi = static_cast<double>(x.m >> 11) * PowerOfTwo(x.e - 52);
  const double lo = static_cast<double>(x.m & 0x7FF) * PowerOfTwo(x.e - 63);
  return x.negative ? Reduced{-hi, -lo, 0} : Reduced{hi, lo, 0};
}

// 2^-16 <= |x| < 2^14, in fixed point with 112 fraction bits: |x| exactly (its last bit is
// 2^-79 or above), |k| times the step within 2^-112; the sign comes last, with the scale.
inline Reduced Reduce(const Unpacked& x) {
  // |x| 2^14/ln2 = m kExpStepsPerUnit 2^(e - 112), rounded to the nearest integer (within
  // 2^-40 of the nearest: the constant is truncated).
  const u128 scaled = static_cast<u128>(x.m) * kExpStepsPerUnit;
  const std::uint64_t twice = static_cast<std::uint64_t>(scaled >> 64) >> (47 - x.e);
  const auto k = static_cast<std::int64_t>((twice + 1) >> 1);
  const int shift = x.e + 49;  // 33 to 62
  // r = fixed - k step in 128 bits, two words with their borrows: as 128-bit integers, GCC
  // took them through memory on the way.
  const std::uint64_t fixed_high = x.m >> (64 - shift), fixed_low = x.m << shift;
  // k (below 2^29) times the step's high word (below 2^34) fits in one word: two products
  // rather than the three of a full 128-bit one.
  const auto uk = static_cast<std::uint64_t>(k);
  const u128 k_low = static_cast<u128>(uk) * kExpStep.low;
  const auto k_below = static_cast<std::uint64_t>((static_cast<u128>(uk) * kExpStep.below) >> 64);
  std::uint64_t r_low;
  const bool borrow = __builtin_sub_overflow(fixed_low, static_cast<std::uint64_t>(k_low), &r_low);
  const bool borrow_below = __builtin_sub_overflow(r_low, k_below, &r_low);
  const std::uint64_t r_high = fixed_high - static_cast<std::uint64_t>(k_low >> 64) -
                               uk * kExpStep.high - borrow - borrow_below;
  // |r| < 2^97: its top 53 bits and the 45 below them, each exact as a double.
  const auto top = static_cast<std::int64_t>((r_high << 19) | (r_low >> 45));
  const auto rest = static_cast<std::int64_t>(r_low & ((std::uint64_t{1} << 45) - 1));
  const double scale = x.negative ? -0x1p-67 : 0x1p-67;
  return {static_cast<double>(top) * scale, static_cast<double>(rest) * (scale * 0x1p-45),
          x.negative ? -k : k};
}

constexpr double kSixth = 0x1.5555555555555p-3;
constexpr double kTwentyFourth = 0x1.5555555555555p-5;
constexpr double kOneHundredTwentieth = 0x1.1111111111111p-7;
constexpr double kSevenHundredTwentieth = 0x1.6c16c16c16c17p-10;

}  // namespace exp_fast

// What the double-double part takes: r = r_hi + r_lo, and T = coarse fine from the rows
// of the tables as pairs; of one argument (V = double) or of a vector's lanes.
template <class V>
struct ExpTerms {
  V r_hi, r_lo, coarse_hi, coarse_lo, fine_hi, fine_lo;

  // For the batches, which keep each member of many arguments in an array of its own.
  static constexpr auto Members() {
    return std::array{&ExpTerms::r_hi,      &ExpTerms::r_lo,    &ExpTerms::coarse_hi,
                      &ExpTerms::coarse_lo, &ExpTerms::fine_hi, &ExpTerms::fine_lo};
  }
};

namespace exp_fast {

// The terms of x's value, with its power of two: e^x = 2^exponent T (1 + p).
struct Reduction {
  ExpTerms<double> terms;
  int exponent;
};

// The terms given to put one by one, in the order of ExpTerms' members, and the power of
// two returned: the batches write each term straight into the row of its member.
template <class Put>
int ReduceInto(const Unpacked& x, Put&& put) {
  const Reduced r = x.e < -16 ? Small(x) : Reduce(x);
  const int index = static_cast<int>(r.k & 0x3FFF);
  const DoubleDouble& coarse = kExp2Coarse[index >> 7];
  const DoubleDouble& fine = kExp2Fine[index & 127];
  put(r.hi, r.lo, coarse.hi, coarse.lo, fine.hi, fine.lo);
  return static_cast<int>(r.k >> 14);
}

inline Reduction ReduceToTerms(const Unpacked& x) {
  Reduction out;
  out.exponent = ReduceInto(x, [&](auto... term) { out.terms = {term...}; });
  return out;
}

}  // namespace exp_fast

// T (1 + p) with the exact product P, as hi + lo near [1, 2). The scalar path and the
// batches' lanes run this one expression, so its error bound above is each lane's.
template <class P, class V>
DoubleDoubleOf<V> ExpOfTerms(const ExpTerms<V>& in) {
  using namespace exp_fast;
  using DD = DoubleDoubleOf<V>;
  DD t = P::TwoProd(in.coarse_hi, in.fine_hi);  // T, not normalized: |t.lo| < 2^-51 t.hi
  t.lo += in.coarse_hi * in.fine_lo + in.coarse_lo * in.fine_hi;

  const V h = in.r_hi;
  const DD square = P::TwoProd(h, h);
  const V half_square = 0.5 * square.hi;
  const V cubic = (square.hi * h) * ((kSixth + h * kTwentyFourth) +
                                     square.hi * (kOneHundredTwentieth +
                                                  h * kSevenHundredTwentieth));
  // p - h - half_square; r_lo enters as r_lo (1 + h + h^2/2).
  const V rest = (in.r_lo + (h + half_square) * in.r_lo) + (0.5 * square.lo + cubic);

  // T (1 + p) = T.hi + T.hi h + T.hi half_square + T.hi rest + T.lo (1 + p)
  const DD first = P::TwoProd(t.hi, h);
  const DD second = P::TwoProd(t.hi, half_square);
  const DD s1 = FastTwoSum(t.hi, first.hi);
  const DD s2 = FastTwoSum(s1.hi, second.hi);
  const V lo = ((s1.lo + s2.lo) + (first.lo + second.lo)) +
               (t.hi * rest + (t.lo + t.lo * (h + half_square)));
  return {s2.hi, lo};
}

// The fast path with the exact product P.
template <class P>
Scaled ExpFastWith(const Unpacked& x) {
  const exp_fast::Reduction r = exp_fast::ReduceToTerms(x);
  return {ExpOfTerms<P>(r.terms), r.exponent};
}

}  // namespace tessaline::exp_ln
