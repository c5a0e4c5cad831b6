#pragma once

// The rounding test of the usual results (RoundFastInline's), several lanes at a time: the
// same operations on each lane's pair, so that a lane it decides has the scalar test's bits.
// A lane is decided here only when its result is normal, finite, and hi + lo lies in hi's
// binade; every other lane (and one the test leaves undecided) the caller passes to the
// scalar test, which handles it as the scalar calls do.

#include <cstdint>

#include "numeric/double_double.h"
#include "numeric/extended_layout.h"

namespace tessaline::exp_ln {

// A lane's result when decided: its significand and exponent field; decided is all ones
// in the lanes whose result these are, zero in the others.
template <class U>
struct LaneRounding {
  U decided, significand, exponent_field;
};

// 16-byte lane masks (or any integer vectors) as GCC must take them: integers in vector
// registers, no longer comparisons' truths. Else GCC carries the tests' masks as truths and,
// for SSE2's 64-bit lanes, makes their integers, or ANDs them with integers, one lane at a
// time in the general registers. The wider lanes of AVX2 have the instructions for them.
template <class I>
void AsMask([[maybe_unused]] I& v) {
  if constexpr (sizeof(I) == 16) {
#if defined(__x86_64__)
    __asm__("" : "+x"(v));
#elif defined(__aarch64__)
    __asm__("" : "+w"(v));
#endif
  }
}

template <class... I>
void AsMasks(I&... v) {
  (AsMask(v), ...);
}

// c in every lane of v, which GCC makes one vector constant: from V{} + c it spread a double
// through the lanes at every pass. (v by reference: a 32-byte vector returned by value is
// passed otherwise with AVX than without.)
template <class V>
void InEveryLane(V& v, double c) {
  for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(double)); ++k) v[k] = c;
}

// v = (hi + lo) 2^exponent, its relative error below 2^-error_bits; V a vector of doubles,
// U and I the vectors of unsigned and signed 64-bit integers of as many lanes.
template <class U, class I, class V>
LaneRounding<U> RoundInLanes(const DoubleDoubleOf<V>& v, const I& exponent, int error_bits) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
  const V zero{};
  V magic, bound, one, least, past, far;
  InEveryLane(magic, 0x1.8p52);
  InEveryLane(bound, PowerOfTwo(64 - error_bits) + 0x1p-50);
  InEveryLane(one, 1.0);
  InEveryLane(least, 1 - kExponentBias);                // the least normal exponent
  InEveryLane(past, kExponentAllOnes - kExponentBias);  // past the greatest
  InEveryLane(far, 0x1p40);
  const U hi_bits = (U)v.hi;
  const V lo = (V)((U)v.lo ^ (hi_bits & kSign));  // lo's sign taken relative to hi's
  const I hi_field = (I)((hi_bits >> 52) & 0x7FF);
  const U hi_m = (hi_bits & (kHidden - 1)) | kHidden;
  const I e = hi_field - 1023 + exponent;
  const V s = lo * (V)((2109 - hi_field) << 52);  // lo PowerOfTwo(1086 - hi_field)
  // The integer nearest s, rounded as the scalar test rounds it, and its value as the low
  // bits of s + 1.5 2^52, whose unit is 1.
  const V shifted = s + magic;
  const V nearest = shifted - magic;
  const U nearest_integer = (U)shifted - (U)magic;
  const V from_midpoint = 0.5 - (V)((U)(s - nearest) & ~kSign);
  const U kept = (hi_m << 11) + nearest_integer;
  // Every test below compares doubles or takes a sign bit, never two 64-bit integers, which
  // SSE2 cannot compare in lanes: e exactly as a double (|e| is far below 2^51); hi_m is
  // the hidden bit alone when 1 + hi's fraction is 1; and |s|'s bits order as |s| does.
  const V e_value = (V)((U)e + (U)magic) - magic;
  const V fraction_plus_one = (V)((hi_bits & (kHidden - 1)) | (U)one);
  I far_from_midpoint = (I)(from_midpoint > bound);
  I above_subnormal = (I)(e_value >= least);
  I below_infinity = (I)(e_value < past);
  I in_binade = (I)kept >> 63;  // hi + lo in hi's binade: kept's top bit
  I fraction = (I)(fraction_plus_one != one);
  I s_not_negative = (I)(s >= zero);
  I s_small = (I)((V)((U)s & ~kSign) < far);  // |s| far below 2^51
  AsMasks(far_from_midpoint, above_subnormal, below_infinity, in_binade, fraction,
          s_not_negative, s_small);
  const I decided = far_from_midpoint & above_subnormal & below_infinity & in_binade &
                    (fraction | s_not_negative) & s_small;
  return {(U)decided, kept, (U)(e + kExponentBias)};
}

}  // namespace tessaline::exp_ln
