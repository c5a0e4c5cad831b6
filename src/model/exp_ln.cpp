// Exp and Ln: the special cases, then the fast path and its rounding test, then, for the
// few arguments that test rejects, the accurate path.

#include "model/exp_ln.h"

#include <cstring>

#include "model/exp_ln_core.h"
#include "model/exp_ln_special.h"

namespace tessaline {

namespace exp_ln {

bool HasFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
}

Rounded RoundFast(const Scaled& v, int error_bits) {
  const double hi = v.v.hi < 0 ? -v.v.hi : v.v.hi;
  const double lo = v.v.hi < 0 ? -v.v.lo : v.v.lo;
  std::uint64_t hi_bits, lo_bits;
  std::memcpy(&hi_bits, &hi, 8);
  std::memcpy(&lo_bits, &lo, 8);
  const int hi_field = static_cast<int>(hi_bits >> 52);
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

}  // namespace exp_ln

namespace {

struct FastPaths {
  exp_ln::Scaled (*exp)(const exp_ln::Unpacked&);
  exp_ln::DoubleDouble (*ln)(const exp_ln::Unpacked&);
};

const FastPaths& Chosen() {
  static const FastPaths paths = exp_ln::HasFma()
                                     ? FastPaths{exp_ln::ExpFastFma, exp_ln::LnFastFma}
                                     : FastPaths{exp_ln::ExpFastSplit, exp_ln::LnFastSplit};
  return paths;
}

}  // namespace

Extended Exp(Extended x) {
  const ExtendedBits bits = BitsOf(x);
  if (const std::optional<Extended> special = exp_ln::ExpSpecial(bits)) return *special;
  const exp_ln::Unpacked u = exp_ln::Unpack(bits);
  exp_ln::Rounded r = exp_ln::RoundFast(Chosen().exp(u), exp_ln::kExpErrorBits);
  if (!r.decided) r = exp_ln::ExpAccurate(u);
  if (r.overflow) return exp_ln::Overflowed();
  return FromBits(false, r.exponent_field, r.significand);
}

Extended Ln(Extended x) {
  const ExtendedBits bits = BitsOf(x);
  if (const std::optional<Extended> special = exp_ln::LnSpecial(bits)) return *special;
  const exp_ln::Unpacked u = exp_ln::Unpack(bits);
  const exp_ln::DoubleDouble v = Chosen().ln(u);
  exp_ln::Rounded r = exp_ln::RoundFast({v, 0}, exp_ln::kLnErrorBits);
  if (!r.decided) r = exp_ln::LnAccurate(u, v);
  // ln x < 0 exactly when x < 1.
  return FromBits(u.e < 0, r.exponent_field, r.significand);
}

}  // namespace tessaline
