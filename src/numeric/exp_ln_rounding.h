#pragma once

// Rounding a positive value n 2^scale, known only within err units of n, to the 80-bit grid:
// 64 significant bits, or the fixed grid of the subnormals, 2^-16445, below 2^-16382. The
// rounding is decided when n is farther than err from every midpoint of that grid (no value
// of Exp or Ln but the exact ones lies on a midpoint, so "nearest" needs nothing more);
// otherwise the caller computes n again, closer. The result is n rounded to nearest either
// way. One algorithm for both paths: the fast one holds n in 128 bits, the accurate one in
// 256.

#include <cstdint>

#include "numeric/extended_bits.h"
#include "numeric/int128.h"
#include "numeric/wide_fixed.h"

namespace tessaline::exp_ln {

struct Rounded {
  bool decided = false;
  bool overflow = false;  // beyond the largest finite value: the caller gives +inf
  int exponent_field = 0;
  std::uint64_t significand = 0;
};

inline int LeadingBit(u128 a) {
  const auto high = static_cast<std::uint64_t>(a >> 64);
  return high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(static_cast<std::uint64_t>(a));
}
inline u128 PowerOfTwoOf(u128, int n) { return static_cast<u128>(1) << n; }
inline Wide PowerOfTwoOf(const Wide&, int n) { return PowerOfTwoWide(n); }
inline u128 LowBits(u128 a, int n) { return n >= 128 ? a : a & ((static_cast<u128>(1) << n) - 1); }
inline u128 ShiftRight(u128 a, int n) { return n >= 128 ? 0 : a >> n; }
inline bool Less(u128 a, u128 b) { return a < b; }
inline u128 Sub(u128 a, u128 b) { return a - b; }
inline std::uint64_t LowLimb(u128 a) { return static_cast<std::uint64_t>(a); }
inline std::uint64_t LowLimb(const Wide& a) { return a.limb[0]; }

// n must be nonzero with its leading bit at 66 or above and below the type's top two bits.
template <class U>
Rounded RoundToGrid(const U& n, int scale, const U& err) {
  constexpr int kMinNormal = 1 - kExponentBias;  // 2^-16382
  const int p = LeadingBit(n);
  const int e = p + scale;  // n 2^scale in [2^e, 2^(e+1))
  int kept_bits = 64;
  if (e < kMinNormal) kept_bits = 64 - (kMinNormal - e);
  Rounded r;
  if (kept_bits < -1) {  // below 2^-16446, half the least subnormal, by a factor 2 or more
    r.decided = true;
    return r;
  }
  const int drop = p + 1 - kept_bits;
  const U tail = LowBits(n, drop);
  const U half = PowerOfTwoOf(n, drop - 1);
  const bool above = Less(half, tail);
  const U distance = above ? Sub(tail, half) : Sub(half, tail);
  r.decided = Less(err, distance);
  std::uint64_t kept = LowLimb(ShiftRight(n, drop));
  if (above) ++kept;
  if (kept_bits == 64) {
    int field = e + kExponentBias;
    if (kept == 0) {  // 2^64: the next binade
      kept = kIntegerBit;
      ++field;
    }
    if (field >= kExponentAllOnes) {
      r.overflow = true;
      return r;
    }
    r.exponent_field = field;
  } else {
    // A subnormal that rounds up to 2^-16382 is the least normal number.
    r.exponent_field = (kept & kIntegerBit) ? 1 : 0;
  }
  r.significand = kept;
  return r;
}

}  // namespace tessaline::exp_ln
