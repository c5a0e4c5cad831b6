// Exp and Ln: the special cases, then the fast path and its rounding test, then, for the
// few arguments that test rejects, the accurate path.

#include "numeric/exp_ln.h"

#include <cstring>

#include "numeric/exp_fast.h"
#include "numeric/exp_ln_core.h"
#include "numeric/exp_ln_special.h"
#include "numeric/exp_ln_steps.h"
#include "numeric/ln_fast.h"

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

// The generic test on the 128-bit integer of hi + lo, for the cases RoundFastInline leaves.
Rounded RoundFastInteger(const Scaled& v, int error_bits) {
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

Rounded RoundFast(const Scaled& v, int error_bits) { return RoundFastInline(v, error_bits); }

}  // namespace exp_ln

namespace {

using exp_ln::kX87HoldsTheResult;

// The whole of Exp and Ln but the special cases, once for each exact product and way of
// making the result, each compiled as one function.
template <class P, bool kInRegisters>
Extended ExpWith(ExtendedBits bits) {
  exp_ln::Unpacked u;
  if (!exp_ln::ExpEntry(bits, u)) [[unlikely]] {
    if (const std::optional<Extended> special = exp_ln::ExpSpecial(bits)) return *special;
    u = exp_ln::Unpack(bits);
  }
  const exp_ln::Scaled v = exp_ln::ExpFastWith<P>(u);
  return exp_ln::ExpResult<kInRegisters>(u, v,
                                         exp_ln::RoundFastInline(v, exp_ln::kExpErrorBits));
}

template <class P, bool kInRegisters>
Extended LnWith(ExtendedBits bits) {
  exp_ln::Unpacked u;
  if (!exp_ln::LnEntry(bits, u)) [[unlikely]] {
    if (const std::optional<Extended> special = exp_ln::LnSpecial(bits)) return *special;
    u = exp_ln::Unpack(bits);
  }
  const exp_ln::DoubleDouble v = exp_ln::LnFastWith<P>(u);
  return exp_ln::LnResult<kInRegisters>(u, v,
                                        exp_ln::RoundFastInline({v, 0}, exp_ln::kLnErrorBits));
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
