#pragma once

// The steps of Exp and Ln around their fast paths, which the scalar calls and the batches
// share: the test for the arguments that go straight to the fast path, the rounding test on
// its value, and the making of the result (through the accurate path when that test fails).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/exp_ln_core.h"
#include "numeric/exp_ln_special.h"

namespace tessaline::exp_ln {

// 2^-68 <= |x| < 2^13, the arguments of nearly every call: u is x.
inline bool ExpEntry(ExtendedBits bits, Unpacked& u) {
  const int field = bits.exponent_field();
  if (static_cast<unsigned>(field - (kExponentBias - 68)) >= 81 || !(bits.significand >> 63))
    return false;
  u = {bits.negative(), field - kExponentBias, bits.significand};
  return true;
}

// Positive normal numbers but 1: u is x.
inline bool LnEntry(ExtendedBits bits, Unpacked& u) {
  if (static_cast<unsigned>(bits.sign_exponent - 1) >= kExponentAllOnes - 1 ||
      !(bits.significand >> 63) ||
      (bits.sign_exponent == kExponentBias && bits.significand == kIntegerBit))
    return false;
  u = {false, bits.sign_exponent - kExponentBias, bits.significand};
  return true;
}

// The generic test on the 128-bit integer of hi + lo: for subnormal results, and where lo
// takes hi + lo out of hi's binade. Out of line, as rare; hidden, so that the call binds
// within the library even when it is built position-independent, and Exp and Ln, compiled
// after it in one file, know which registers it leaves alone (some 1 ns a call of Ln).
[[gnu::noinline, gnu::visibility("hidden")]] Rounded RoundFastInteger(const Scaled& v,
                                                                      int error_bits);

// The test on the pair itself, for the usual results.
inline Rounded RoundFastInline(const Scaled& v, int error_bits) {
  // hi is on the 64-bit grid of its binade, whose unit is 2^-11 of hi's: lo decides alone.
  // In that unit lo is s, |s| < 2^15 (|lo| < 2^-48 hi); the rounding adds the integer
  // nearest s, and is decided when s is farther from a midpoint than the bound, which is
  // below 2^(64 - error_bits) units; the subtractions below are exact but for 2^-50.
  std::uint64_t hi_bits, lo_bits;
  std::memcpy(&hi_bits, &v.v.hi, 8);
  std::memcpy(&lo_bits, &v.v.lo, 8);
  lo_bits ^= hi_bits & (1ULL << 63);  // the magnitude: lo's sign taken relative to hi's
  double lo;
  std::memcpy(&lo, &lo_bits, 8);
  const int hi_field = static_cast<int>((hi_bits >> 52) & 0x7FF);
  const std::uint64_t hi_m = (hi_bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int e = hi_field - 1023 + v.exponent;
  const double s = lo * PowerOfTwo(1086 - hi_field);
  const double nearest = (s + 0x1.8p52) - 0x1.8p52;
  const double from_midpoint = 0.5 - std::fabs(s - nearest);
  const std::uint64_t kept = (hi_m << 11) + static_cast<std::uint64_t>(
                                                static_cast<std::int64_t>(nearest));
  // Below 2^63, or past 2^64 and wrapped: hi + lo is in another binade than hi.
  if (e < 1 - kExponentBias || !(kept >> 63) || (hi_m == (1ULL << 52) && s < 0))
    return RoundFastInteger(v, error_bits);
  Rounded r;
  r.decided = from_midpoint > PowerOfTwo(64 - error_bits) + 0x1p-50;
  r.exponent_field = e + kExponentBias;
  r.overflow = r.exponent_field >= kExponentAllOnes;
  r.significand = kept;
  return r;
}

// Where Extended is the x87's long double, which holds the result, the usual results are made
// there as hi + lo, rounded once: that is the rounding the test decided (no midpoint is within
// its bound), and the product by 2^scale, a double's power of two, is exact, the result being
// normal. The result's bits, written as integers for the caller's 10-byte load, would wait
// for the stores to reach the cache. Elsewhere (the software type too, whose sum would cost
// more than the bits), and for the other results, the result is made from its bits.
#if defined(__x86_64__) && !defined(TESSALINE_SOFT_EXTENDED)
inline constexpr bool kX87HoldsTheResult = true;
#else
inline constexpr bool kX87HoldsTheResult = false;
#endif

// e^x from its fast value v and the rounding test's r on it; x is u.
template <bool kInRegisters>
Extended ExpResult(const Unpacked& u, const Scaled& v, Rounded r) {
  if constexpr (kInRegisters) {
    if (r.decided && static_cast<unsigned>(v.exponent + 1000) <= 2000)
      return (static_cast<Extended>(v.v.hi) + static_cast<Extended>(v.v.lo)) *
             static_cast<Extended>(PowerOfTwo(v.exponent));
  }
  if (!r.decided) r = ExpAccurate(u);
  if (r.overflow) return Overflowed();
  return FromBits(false, r.exponent_field, r.significand);
}

// ln x the same way.
template <bool kInRegisters>
Extended LnResult(const Unpacked& u, const DoubleDouble& v, Rounded r) {
  if constexpr (kInRegisters) {
    if (r.decided) return static_cast<Extended>(v.hi) + static_cast<Extended>(v.lo);
  }
  if (!r.decided) r = LnAccurate(u, v);
  // ln x < 0 exactly when x < 1.
  return FromBits(u.e < 0, r.exponent_field, r.significand);
}

}  // namespace tessaline::exp_ln
