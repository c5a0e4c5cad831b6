#include "numeric/exp_ln_special.h"

#include <cfenv>

#include "numeric/exp_ln_core.h"
#include "numeric/fp_check.h"

namespace tessaline::exp_ln {

namespace {

// The x87's indefinite, which it gives for an invalid encoding, and the NaN that logl gives
// for a negative argument.
constexpr ExtendedBits kIndefinite{kIntegerBit | kQuietBit, 0xFFFF};
constexpr ExtendedBits kPositiveNaN{kIntegerBit | kQuietBit, kExponentAllOnes};
constexpr ExtendedBits kPlusInfinity{kIntegerBit, kExponentAllOnes};
constexpr ExtendedBits kMinusInfinity{kIntegerBit, 0xFFFF};
constexpr ExtendedBits kOne{kIntegerBit, kExponentBias};

Extended Raising(int flags, ExtendedBits result) {
  RaiseFpFlags(flags);
  return FromBits(result);
}

// The cases that Exp and Ln share: invalid encodings and NaNs.
std::optional<Extended> NotANumber(ExtendedBits x) {
  const int field = x.exponent_field();
  const bool integer_bit = (x.significand & kIntegerBit) != 0;
  if (field != 0 && !integer_bit) return Raising(FE_INVALID, kIndefinite);
  if (field != kExponentAllOnes || x.significand == kIntegerBit) return std::nullopt;
  if (x.significand & kQuietBit) return FromBits(x);
  x.significand |= kQuietBit;  // signalling: quieted, as every x87 operation does
  return Raising(FE_INVALID, x);
}

}  // namespace

Unpacked Unpack(ExtendedBits b) {
  Unpacked u;
  u.negative = b.negative();
  const int field = b.exponent_field();
  if (field != 0) {
    u.e = field - kExponentBias;
    u.m = b.significand;
  } else {
    // A subnormal is m 2^-16445; a pseudo-denormal (integer bit set) the same value.
    const int shift = __builtin_clzll(b.significand);
    u.e = 1 - kExponentBias - shift;
    u.m = b.significand << shift;
  }
  return u;
}

std::optional<Extended> ExpSpecial(ExtendedBits x) {
  if (const std::optional<Extended> nan = NotANumber(x)) return nan;
  if (x.exponent_field() == kExponentAllOnes) return x.negative() ? FromBits({}) : FromBits(x);
  if (x.significand == 0) return FromBits(kOne);
  const Unpacked u = Unpack(x);
  // |x| < 2^-68: e^x within 2^-67 of 1, far nearer than the midpoints 1 - 2^-65, 1 + 2^-64.
  if (u.e < -68) return FromBits(kOne);
  // e^11357 is beyond the largest finite value, about e^11356.52; e^-11400 is below
  // 2^-16446, half the least subnormal.
  const bool large = u.e > 13 || (u.e == 13 && u.m >= (u.negative ? 11400ULL : 11357ULL) << 50);
  if (!large) return std::nullopt;
  return u.negative ? FromBits({}) : Overflowed();
}

std::optional<Extended> LnSpecial(ExtendedBits x) {
  if (const std::optional<Extended> nan = NotANumber(x)) return nan;
  if (x.significand == 0) return Raising(FE_DIVBYZERO, kMinusInfinity);
  if (x.negative()) return Raising(FE_INVALID, kPositiveNaN);
  if (x.exponent_field() == kExponentAllOnes) return FromBits(kPlusInfinity);
  if (x.sign_exponent == kExponentBias && x.significand == kIntegerBit) return FromBits({});
  return std::nullopt;
}

Extended Overflowed() { return Raising(FE_OVERFLOW, kPlusInfinity); }

}  // namespace tessaline::exp_ln
