// Exp and Ln: the special cases, then the fast path and its rounding test, then, for the
// few arguments that test rejects, the accurate path.

#include "numeric/exp_ln.h"

#include <cmath>
#include <cstring>

#include "numeric/exp_fast.h"
#include "numeric/exp_ln_core.h"
#include "numeric/ln_fast.h"
#include "numeric/exp_ln_special.h"

namespace tessaline {

namespace exp_ln {

bool HasFma() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
#elif defined(__aarch64__)
  return true;  // every ARMv8-A processor has fused multiply-add
#else
  return false;
#endif
}

namespace {

// The generic test on the 128-bit integer of hi + lo: for subnormal results, and where lo
// takes hi + lo out of hi's binade.
[[gnu::noinline]] Rounded RoundFastInteger(const Scaled& v, int error_bits) {
  const DoubleDouble normal = FastTwoSum(v.v.hi, v.v.lo);
  std::uint64_t hi_bits, lo_bits;
  std::memcpy(&hi_bits, &normal.hi, 8);
  std::memcpy(&lo_bits, &normal.lo, 8);
  lo_bits ^= hi_bits & (1ULL << 63);  // the magnitude: lo's sign taken relative to hi's
  const int hi_field = static_cast<int>((hi_bits >> 52) & 0x7FF);
  constexpr std::uint64_t kFraction = (1ULL << 52) - 1;
  // hi = (its 53 bits) 2^(field - 1075); n holds them with the leading bit at 124.
  u128 n = static_cast<u128>((hi_bits & kFraction) | (1ULL << 52)) << 72;
  const int lo_field = static_cast<int>((lo_bits >> 52) & 0x7FF);
  if (lo_field != 0) {
    const std::uint64_t lo_m = (lo_bits & kFraction) | (1ULL << 52);
    const int shift = lo_field - hi_field + 72;  // |lo| <= ulp(hi)/2: at most 20
    const u128 part = shift >= 0 ? static_cast<u128>(lo_m) << shift
                                 : (shift > -64 ? static_cast<u128>(lo_m >> -shift) : 0);
    n = (lo_bits >> 63) ? n - part : n + part;
  }
  // The bound, and two units for the bits of lo below n's last.
  const u128 err = (n >> error_bits) + 2;
  return RoundToGrid(n, hi_field - 1075 - 72 + v.exponent, err);
}

}  // namespace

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

Rounded RoundFast(const Scaled& v, int error_bits) { return RoundFastInline(v, error_bits); }

}  // namespace exp_ln

namespace {

// Where Extended is the x87's long double, which holds the result, the usual results are made
// there as hi + lo, rounded once: that is the rounding the test decided (no midpoint is within
// its bound), and the product by 2^scale, a double's power of two, is exact, the result being
// normal. The result's bits, written as integers for the caller's 10-byte load, would wait
// for the stores to reach the cache. Elsewhere (the software type too, whose sum would cost
// more than the bits), and for the other results, the result is made from its bits.
#if defined(__x86_64__) && !defined(TESSALINE_SOFT_EXTENDED)
constexpr bool kX87HoldsTheResult = true;
#else
constexpr bool kX87HoldsTheResult = false;
#endif

// The whole of Exp and Ln but the special cases, once for each exact product and way of
// making the result, each compiled as one function.
template <class P, bool kInRegisters>
Extended ExpWith(ExtendedBits bits) {
  exp_ln::Unpacked u;
  const int field = bits.exponent_field();
  // 2^-68 <= |x| < 2^13, the arguments of nearly every call, go straight to the fast path.
  if (static_cast<unsigned>(field - (kExponentBias - 68)) < 81 && (bits.significand >> 63)) {
    u = {bits.negative(), field - kExponentBias, bits.significand};
  } else {
    if (const std::optional<Extended> special = exp_ln::ExpSpecial(bits)) return *special;
    u = exp_ln::Unpack(bits);
  }
  const exp_ln::Scaled v = exp_ln::ExpFastWith<P>(u);
  exp_ln::Rounded r = exp_ln::RoundFastInline(v, exp_ln::kExpErrorBits);
  if constexpr (kInRegisters) {
    if (r.decided && static_cast<unsigned>(v.exponent + 1000) <= 2000)
      return (static_cast<Extended>(v.v.hi) + static_cast<Extended>(v.v.lo)) *
             static_cast<Extended>(exp_ln::PowerOfTwo(v.exponent));
  }
  if (!r.decided) r = exp_ln::ExpAccurate(u);
  if (r.overflow) return exp_ln::Overflowed();
  return FromBits(false, r.exponent_field, r.significand);
}

template <class P, bool kInRegisters>
Extended LnWith(ExtendedBits bits) {
  exp_ln::Unpacked u;
  // Positive normal numbers but 1 go straight to the fast path.
  if (static_cast<unsigned>(bits.sign_exponent - 1) < kExponentAllOnes - 1 &&
      (bits.significand >> 63) &&
      (bits.sign_exponent != kExponentBias || bits.significand != kIntegerBit)) {
    u = {false, bits.sign_exponent - kExponentBias, bits.significand};
  } else {
    if (const std::optional<Extended> special = exp_ln::LnSpecial(bits)) return *special;
    u = exp_ln::Unpack(bits);
  }
  const exp_ln::DoubleDouble v = exp_ln::LnFastWith<P>(u);
  exp_ln::Rounded r = exp_ln::RoundFastInline({v, 0}, exp_ln::kLnErrorBits);
  if constexpr (kInRegisters) {
    if (r.decided) return static_cast<Extended>(v.hi) + static_cast<Extended>(v.lo);
  }
  if (!r.decided) r = exp_ln::LnAccurate(u, v);
  // ln x < 0 exactly when x < 1.
  return FromBits(u.e < 0, r.exponent_field, r.significand);
}

TESSALINE_TARGET_FMA [[gnu::flatten]] Extended ExpFma(ExtendedBits bits) {
  return ExpWith<exp_ln::FmaProduct, kX87HoldsTheResult>(bits);
}
[[gnu::flatten]] Extended ExpSplit(ExtendedBits bits) {
  return ExpWith<exp_ln::SplitProduct, kX87HoldsTheResult>(bits);
}
TESSALINE_TARGET_FMA [[gnu::flatten]] Extended LnFma(ExtendedBits bits) {
  return LnWith<exp_ln::FmaProduct, kX87HoldsTheResult>(bits);
}
[[gnu::flatten]] Extended LnSplit(ExtendedBits bits) {
  return LnWith<exp_ln::SplitProduct, kX87HoldsTheResult>(bits);
}

struct Paths {
  Extended (*exp)(ExtendedBits);
  Extended (*ln)(ExtendedBits);
};

const Paths& Chosen() {
  static const Paths paths =
      exp_ln::HasFma() ? Paths{ExpFma, LnFma} : Paths{ExpSplit, LnSplit};
  return paths;
}

}  // namespace

namespace exp_ln {

Extended ExpAt(const Extended& x) { return Chosen().exp(BitsAt(x)); }

Extended LnAt(const Extended& x) { return Chosen().ln(BitsAt(x)); }

Extended ExpPortable(Extended x) { return ExpWith<SplitProduct, false>(BitsOf(x)); }

Extended LnPortable(Extended x) { return LnWith<SplitProduct, false>(BitsOf(x)); }

}  // namespace exp_ln

}  // namespace tessaline
