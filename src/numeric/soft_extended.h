#pragma once

// SoftExtended: the 80-bit x87 extended format computed in software, with the bits and the
// invalid, division-by-zero and overflow flags that the x87 gives at 64-bit precision with
// round to nearest. Normal operands with a normal result take the inline path below; zeros,
// subnormals, infinities, NaNs, the encodings only a file can hold, overflow and tiny results
// go out of line (soft_extended.cpp). The sum, the difference, the product and their rounding
// are always inlined, operators included: the compiler's own measure finds them too large, and
// a call doubles their cost (the law's step in the software type: some 6 % more steps a second).

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "numeric/emscripten_shims.h"
#include "numeric/extended_layout.h"
#include "numeric/int128.h"

namespace tessaline {

namespace soft_extended_detail {

inline constexpr std::uint64_t kLowHalf = 0x7FFFFFFFFFFFFFFFULL;

// The flag word of this thread, in <cfenv>'s bit values; only FE_INVALID, FE_DIVBYZERO and
// FE_OVERFLOW are ever raised. Initial-exec, so that reaching it costs no call in the
// position-independent code of the Python module.
inline constinit thread_local int flags [[gnu::tls_model("initial-exec")]] = 0;

// An approximation of r good to a few units of 2^-53, for the estimates of a quotient and a
// square root that the integer arithmetic then corrects.
inline double Approximate(i128 r) {
  return static_cast<double>(static_cast<std::int64_t>(r >> 64)) * 0x1p64 +
         static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(r) >> 1)) * 2.0;
}
// The same of a significand, by the signed conversion, which is the fast one on x86-64.
inline double Approximate(std::uint64_t m) { return static_cast<double>(static_cast<std::int64_t>(m >> 1)) * 2.0; }

}  // namespace soft_extended_detail

inline void ClearSoftFlags() { soft_extended_detail::flags = 0; }
inline int SoftFlags() { return soft_extended_detail::flags; }
inline void RaiseSoftFlags(int raised) { soft_extended_detail::flags |= raised; }

class SoftExtended {

 public:
  constexpr SoftExtended() = default;  // +0

  static constexpr SoftExtended FromFields(std::uint16_t sign_exponent, std::uint64_t significand) {
    SoftExtended x;
    x.significand_ = significand;
    x.sign_exponent_ = sign_exponent;
    return x;
  }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }

  // Exact, as fild.
  constexpr SoftExtended(int v) : SoftExtended(FromSigned(v)) {}
  constexpr SoftExtended(long v) : SoftExtended(FromSigned(v)) {}
  constexpr SoftExtended(long long v) : SoftExtended(FromSigned(v)) {}
  constexpr SoftExtended(unsigned v) : SoftExtended(FromMagnitude(false, v)) {}
  constexpr SoftExtended(unsigned long v) : SoftExtended(FromMagnitude(false, v)) {}
  constexpr SoftExtended(unsigned long long v) : SoftExtended(FromMagnitude(false, v)) {}

  // Exact, as fld m64; a signalling NaN is quieted and raises invalid (at run time).
  constexpr SoftExtended(double v) : SoftExtended(FromDouble(v)) {}

  // A literal. Where long double is the x87 format its bits; where it is binary128, its value
  // rounded to nearest, refused (no constant) when that rounding could differ from the
  // nearest 80-bit value of the decimal, or the value is beyond the normal range.
  consteval SoftExtended(long double v) : SoftExtended(FromLiteral(v)) {}

  // The binary128 value with these halves of its bits rounded to nearest; throws (refused in
  // a constant expression) when it lies exactly halfway between two 80-bit values, rounds
  // beyond the largest finite value, or is a nonzero value below the smallest normal.
  static constexpr SoftExtended FromBinary128(std::uint64_t high, std::uint64_t low);

#if LDBL_MANT_DIG == 64
  static SoftExtended FromHardware(long double v) { return FromLiteral(v); }
  long double ToHardware() const {
    return std::bit_cast<long double>(
        HardwareImage{significand_, sign_exponent_, {}});
  }
#endif

  // As fstp m64 / m32: round to nearest, overflow to infinity, NaN payload kept from the top.
  explicit operator double() const { return std::bit_cast<double>(ToBinary(53, 11)); }
  explicit operator float() const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(ToBinary(24, 8)));
  }
  // Truncation, as GCC's code on x86-64: a type below 64 bits through fisttp of the smallest
  // of 16, 32 and 64 bits wider than its value bits, then its low bits (out of range or not a
  // number: the low bits of the x87's integer indefinite, and invalid; a negative value to an
  // unsigned type wraps); a 64-bit signed type as fisttp; a 64-bit unsigned type below 2^63
  // (and any NaN) through the signed form, so a negative value wraps unless below −2^63 − 1,
  // from 2^63 to 2^64 exact, at or above 2^64 zero and invalid.
  template <std::integral T>
    requires(!std::same_as<T, bool> && sizeof(T) <= 8)
  explicit operator T() const {
    constexpr int bits = std::numeric_limits<T>::digits + 1;
    if constexpr (std::is_unsigned_v<T> && bits > 64) {
      return static_cast<T>(TruncateUnsigned64());
    } else {
      return static_cast<T>(Truncate(bits <= 16 ? 16 : bits <= 32 ? 32 : 64));
    }
  }

  [[gnu::always_inline]] friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b, 0); }
  [[gnu::always_inline]] friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return Add(a, b, kSignBit);
  }
  [[gnu::always_inline]] friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    if (!(IsNormal(a) && IsNormal(b))) return MultiplySpecial(a, b);
    return MultiplyFinite(Negative(a) != Negative(b), a.Exponent(), a.significand_, b.Exponent(),
                          b.significand_);
  }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
    if (!(IsNormal(a) && IsNormal(b))) return DivideSpecial(a, b);
    return DivideFinite(Negative(a) != Negative(b), a.Exponent(), a.significand_, b.Exponent(),
                        b.significand_);
  }
  // As fchs and nothing: no flag, NaNs included.
  constexpr SoftExtended operator-() const {
    return FromFields(sign_exponent_ ^ kSignBit, significand_);
  }
  constexpr SoftExtended operator+() const { return *this; }

  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // == and != are quiet (as fucomi), the others signalling (as fcomi).
  friend bool operator==(SoftExtended a, SoftExtended b) {
    return Compare(a, b, false) == Order::kEqual;
  }
  friend bool operator<(SoftExtended a, SoftExtended b) { return Compare(a, b, true) == Order::kLess; }
  friend bool operator>(SoftExtended a, SoftExtended b) {
    return Compare(a, b, true) == Order::kGreater;
  }
  friend bool operator<=(SoftExtended a, SoftExtended b) {
    const Order o = Compare(a, b, true);
    return o == Order::kLess || o == Order::kEqual;
  }
  friend bool operator>=(SoftExtended a, SoftExtended b) {
    const Order o = Compare(a, b, true);
    return o == Order::kGreater || o == Order::kEqual;
  }

  friend SoftExtended Sqrt(SoftExtended x) {
    if (!IsNormal(x) || Negative(x)) return SqrtSpecial(x);
    return SqrtFinite(x.Exponent(), x.significand_);
  }

 private:
  enum class Order { kLess, kEqual, kGreater, kUnordered };

  struct HardwareImage {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    unsigned char padding[sizeof(long double) - 10];
  };

  static constexpr bool Negative(SoftExtended x) { return (x.sign_exponent_ >> 15) != 0; }
  constexpr int Exponent() const { return sign_exponent_ & kExponentAllOnes; }
  // Exponent field 1 to 7FFE with the integer bit set.
  static constexpr bool IsNormal(SoftExtended x) {
    return static_cast<std::uint16_t>(x.Exponent() - 1) < 0x7FFE &&
           static_cast<std::int64_t>(x.significand_) < 0;
  }

  static constexpr SoftExtended FromMagnitude(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) return SoftExtended();
    const int shift = std::countl_zero(magnitude);
    return FromFields(static_cast<std::uint16_t>((negative ? kSignBit : 0) |
                                                 (kExponentBias + 63 - shift)),
                      magnitude << shift);
  }
  static constexpr SoftExtended FromSigned(long long v) {
    const auto u = static_cast<unsigned long long>(v);
    return FromMagnitude(v < 0, v < 0 ? 0 - u : u);
  }
  static constexpr SoftExtended FromDouble(double v);
  static constexpr SoftExtended FromLiteral(long double v);

  // Rounds the value R·2^(E − 16383 − 127) to nearest even, R with bit 127 set; the result
  // is normal unless E is below 1 or the rounding reaches exponent 7FFF.
  [[gnu::always_inline]] static SoftExtended RoundPack(bool negative, int e, u128 r) {
    const auto high = static_cast<std::uint64_t>(r >> 64);
    const u128 rounded = r + (soft_extended_detail::kLowHalf + (high & 1));
    auto m = static_cast<std::uint64_t>(rounded >> 64);
    const int carry = m == 0;
    m |= static_cast<std::uint64_t>(carry) << 63;
    const int field = e + carry;
    if (e < 1 || field > 0x7FFE) return RoundSpecial(negative, e, r);
    return FromFields(static_cast<std::uint16_t>((negative ? kSignBit : 0) | field), m);
  }

  // Operands: exponent fields (below 1 for subnormals brought to a normalized significand)
  // and significands with the integer bit set.
  // Rounds hi:lo·2^(e − 16383 − 63 − 64), hi with bit 63 set, as RoundPack.
  [[gnu::always_inline]] static SoftExtended RoundWords(bool negative, int e, std::uint64_t hi, std::uint64_t lo) {
    const std::uint64_t up = lo > kIntegerBit - (hi & 1);
    std::uint64_t m = hi + up;
    const int carry = m == 0;
    m |= static_cast<std::uint64_t>(carry) << 63;
    const int field = e + carry;
    if (e < 1 || field > 0x7FFE) return RoundSpecial(negative, e, (static_cast<u128>(hi) << 64) | lo);
    return FromFields(static_cast<std::uint16_t>((negative ? kSignBit : 0) | field), m);
  }

  [[gnu::always_inline]] static SoftExtended AddFinite(bool na, int ea, std::uint64_t ma, bool nb, int eb, std::uint64_t mb) {
    // The operand of the larger exponent first, swapped by masks: which one it is, is a coin
    // toss that a branch would often guess wrong.
    const std::uint64_t swap = 0 - static_cast<std::uint64_t>(ea < eb);
    const std::uint64_t m_swap = (ma ^ mb) & swap;
    const int e_swap = (ea ^ eb) & static_cast<int>(swap);
    const std::uint64_t m_large = ma ^ m_swap;
    const std::uint64_t m_small = mb ^ m_swap;
    const int e_large = ea ^ e_swap;
    const auto d = static_cast<unsigned>(e_large - (eb ^ e_swap));
    const bool negative = swap ? nb : na;
    if (d > 63) [[unlikely]] return AddFar(negative, e_large, m_large, na != nb, m_small, d);
    // The smaller operand aligned, exactly, in two words.
    const std::uint64_t b_hi = m_small >> d;
    const std::uint64_t b_lo = d == 0 ? 0 : m_small << ((64 - d) & 63);
    if (na == nb) {
      const std::uint64_t sum = m_large + b_hi;
      const std::uint64_t carry = sum < b_hi;  // then one bit more: shift right by one
      // (b_lo & carry) is always 0: b_lo is shifted left by at least one, so the shift loses nothing.
      const std::uint64_t lo = (b_lo >> carry) | (b_lo & carry) | ((sum & carry) << 63);
      return RoundWords(negative, e_large + static_cast<int>(carry), (sum >> carry) | (carry << 63), lo);
    }
    std::uint64_t lo = 0 - b_lo;
    std::uint64_t hi = m_large - b_hi - (b_lo != 0);
    bool sign = negative;
    if (d == 0 && m_small > m_large) {  // equal exponents: the second may be the larger
      hi = m_small - m_large;
      sign = !sign;
    }
    if ((hi | lo) == 0) return SoftExtended();  // x − x is +0 in round to nearest
    const int shift = hi ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
    if (shift < 64) {
      hi = (hi << shift) | (shift ? lo >> ((64 - shift) & 63) : 0);
      lo <<= shift;
    } else {
      hi = lo << (shift - 64);
      lo = 0;
    }
    return RoundWords(sign, e_large - shift, hi, lo);
  }

  [[gnu::always_inline]] static SoftExtended MultiplyFinite(bool negative, int ea, std::uint64_t ma, int eb, std::uint64_t mb) {
    const u128 p = static_cast<u128>(ma) * mb;
    const int top = static_cast<int>(p >> 127);
    return RoundPack(negative, ea + eb - kExponentBias + top, p << (1 - top));
  }

  // The 64-bit quotient from an estimate in double, corrected in integers; the remainder
  // against half the divisor gives the rounding.
  static SoftExtended DivideFinite(bool negative, int ea, std::uint64_t ma, int eb, std::uint64_t mb) {
    using soft_extended_detail::Approximate;
    const bool below = ma < mb;
    const u128 n = static_cast<u128>(ma) << (63 + below);
    const double inverse = 1.0 / Approximate(mb);
    std::uint64_t q = FromEstimate(Approximate(ma) * inverse * (below ? 0x1p64 : 0x1p63));
    const auto error = static_cast<i128>(n - static_cast<u128>(q) * mb);
    q = Clamped(static_cast<i128>(q) + static_cast<std::int64_t>(Approximate(error) * inverse));
    u128 qm = static_cast<u128>(q) * mb;
    while (qm > n) {
      --q;
      qm -= mb;
    }
    u128 rest = n - qm;
    while (rest >= mb) {
      ++q;
      rest -= mb;
    }
    const auto rem = static_cast<std::uint64_t>(rest);
    // Never a tie: mb·(2q + 1) = ma·2^(64 or 65) would need more factors of two than mb has.
    const std::uint64_t below_q = rem == 0 ? 0
                                  : rem > mb - rem ? 0xC000000000000000ULL
                                  : rem == mb - rem ? kIntegerBit
                                                    : 1;
    return RoundWords(negative, ea - eb + kExponentBias - below, q, below_q);
  }

  // An estimate near [2^63, 2^64] as an integer, without the slow unsigned conversions.
  static std::uint64_t FromEstimate(double estimate) {
    const double centred = estimate - 0x1p63;
    if (centred >= 0x1p63) return ~0ULL;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(centred)) + kIntegerBit;
  }
  // A corrected significand, kept within [2^63, 2^64).
  static std::uint64_t Clamped(i128 v) {
    return v < static_cast<i128>(kIntegerBit) ? kIntegerBit
           : v > static_cast<i128>(~0ULL)                            ? ~0ULL
                                                                     : static_cast<std::uint64_t>(v);
  }

  // The integer square root from an estimate in double, corrected in integers; never a tie.
  static SoftExtended SqrtFinite(int e, std::uint64_t m) {
    using soft_extended_detail::Approximate;
    const int unbiased = e - kExponentBias;
    const u128 n = static_cast<u128>(m) << (63 + (unbiased & 1));
    const double estimate = std::sqrt(Approximate(static_cast<std::uint64_t>(n >> 64))) * 0x1p32;
    std::uint64_t s = FromEstimate(estimate);
    const auto error = static_cast<i128>(n - static_cast<u128>(s) * s);
    s = Clamped(static_cast<i128>(s) + static_cast<std::int64_t>(Approximate(error) / (2.0 * estimate)));
    u128 square = static_cast<u128>(s) * s;
    while (square > n) {
      square -= 2 * static_cast<u128>(s) - 1;
      --s;
    }
    while (n - square > 2 * static_cast<u128>(s)) {
      square += 2 * static_cast<u128>(s) + 1;
      ++s;
    }
    const u128 rest = n - square;
    const std::uint64_t below_s = rest == 0 ? 0 : rest > s ? 0xC000000000000000ULL : 1;
    return RoundWords(false, (unbiased >> 1) + kExponentBias, s, below_s);
  }

  [[gnu::always_inline]] static SoftExtended Add(SoftExtended a, SoftExtended b, std::uint16_t flip) {
    if (!(IsNormal(a) && IsNormal(b))) return AddSpecial(a, b, flip);
    return AddFinite(Negative(a), a.Exponent(), a.significand_,
                     ((b.sign_exponent_ ^ flip) >> 15) != 0, b.Exponent(), b.significand_);
  }

  // Zeros, subnormals and normals but for pseudo-denormals, whose order is that of their
  // sign and magnitude fields.
  static constexpr bool IsOrdinaryFinite(SoftExtended x) {
    const int e = x.Exponent();
    return e != kExponentAllOnes && (x.significand_ >> 63) == static_cast<std::uint64_t>(e != 0);
  }
  static Order Compare(SoftExtended a, SoftExtended b, bool signalling) {
    if (!(IsOrdinaryFinite(a) && IsOrdinaryFinite(b))) return CompareSpecial(a, b, signalling);
    const i128 ka = OrderKey(a);
    const i128 kb = OrderKey(b);
    return ka < kb ? Order::kLess : ka > kb ? Order::kGreater : Order::kEqual;
  }
  static i128 OrderKey(SoftExtended x) {
    const i128 magnitude = static_cast<i128>((static_cast<u128>(x.Exponent()) << 64) | x.significand_);
    return Negative(x) ? -magnitude : magnitude;
  }

  static SoftExtended RoundSpecial(bool negative, int e, u128 r);
  static SoftExtended AddFar(bool negative, int e, std::uint64_t m_large, bool subtract, std::uint64_t m_small,
                             unsigned d);
  static SoftExtended AddSpecial(SoftExtended a, SoftExtended b, std::uint16_t flip);
  static SoftExtended MultiplySpecial(SoftExtended a, SoftExtended b);
  static SoftExtended DivideSpecial(SoftExtended a, SoftExtended b);
  static SoftExtended SqrtSpecial(SoftExtended x);
  static Order CompareSpecial(SoftExtended a, SoftExtended b, bool signalling);
  std::uint64_t ToBinary(int digits, int exponent_bits) const;
  std::int64_t Truncate(int width) const;
  std::uint64_t TruncateUnsigned64() const;

  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

SoftExtended Sqrt(SoftExtended x);  // as fsqrt

static_assert(sizeof(SoftExtended) <= 16);
static_assert(std::is_trivially_copyable_v<SoftExtended>);

// As fabs: clears the sign, no flag.
constexpr SoftExtended Abs(SoftExtended x) {
  return SoftExtended::FromFields(x.sign_exponent() & kExponentAllOnes, x.significand());
}
// As std::isnan & co. of the same bits on x86-64: the encodings the x87 refuses (unnormals,
// pseudo-infinities, pseudo-NaNs) are NaNs, neither infinite nor finite.
constexpr bool IsNan(SoftExtended x) {
  const int e = x.sign_exponent() & kExponentAllOnes;
  const bool integer_bit = (x.significand() >> 63) != 0;
  if (e == 0) return false;
  if (!integer_bit) return true;
  return e == kExponentAllOnes && (x.significand() << 1) != 0;
}
constexpr bool IsInf(SoftExtended x) {
  return (x.sign_exponent() & kExponentAllOnes) == kExponentAllOnes && x.significand() == kIntegerBit;
}
constexpr bool IsFinite(SoftExtended x) { return !IsNan(x) && !IsInf(x); }
constexpr bool SignBit(SoftExtended x) { return (x.sign_exponent() & kSignBit) != 0; }

constexpr SoftExtended SoftExtended::FromDouble(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const auto sign = static_cast<std::uint16_t>((bits >> 48) & kSignBit);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((1ULL << 52) - 1);
  if (field == 0x7FF) {
    std::uint64_t m = kIntegerBit | (fraction << 11);
    if (fraction != 0 && !(m & kQuietBit)) {
      m |= kQuietBit;
      if (!std::is_constant_evaluated()) RaiseSoftFlags(FE_INVALID);
    }
    return FromFields(sign | kExponentAllOnes, m);
  }
  if (field == 0) {
    if (fraction == 0) return FromFields(sign, 0);
    const int shift = std::countl_zero(fraction);
    return FromFields(static_cast<std::uint16_t>(sign | (kExponentBias - 1074 + 63 - shift)),
                      fraction << shift);
  }
  return FromFields(static_cast<std::uint16_t>(sign | (field - 1023 + kExponentBias)),
                    kIntegerBit | (fraction << 11));
}

constexpr SoftExtended SoftExtended::FromBinary128(std::uint64_t high, std::uint64_t low) {
  const auto sign = static_cast<std::uint16_t>((high >> 48) & kSignBit);
  const int field = static_cast<int>((high >> 48) & 0x7FFF);
  const std::uint64_t fraction_high = high & ((1ULL << 48) - 1);  // 112 fraction bits in all
  // The top 63 fraction bits, and the 49 below them that the rounding drops.
  const std::uint64_t kept = (fraction_high << 15) | (low >> 49);
  const std::uint64_t dropped = low & ((1ULL << 49) - 1);
  const std::uint64_t half = 1ULL << 48;
  if (field == kExponentAllOnes) {
    if (fraction_high == 0 && low == 0) return FromFields(sign | kExponentAllOnes, kIntegerBit);
    return FromFields(sign | kExponentAllOnes, kIntegerBit | kQuietBit | kept);
  }
  if (field == 0) {
    if (fraction_high == 0 && low == 0) return FromFields(sign, 0);
    throw std::domain_error("a literal below the smallest normal 80-bit value");
  }
  if (dropped == half) throw std::domain_error("a literal halfway between two 80-bit values");
  std::uint64_t m = kIntegerBit | kept;
  int e = field;
  if (dropped > half) {
    ++m;
    if (m == 0) {
      m = kIntegerBit;
      ++e;
    }
  }
  if (e == kExponentAllOnes) throw std::domain_error("a literal beyond the largest finite 80-bit value");
  return FromFields(static_cast<std::uint16_t>(sign | e), m);
}

constexpr SoftExtended SoftExtended::FromLiteral(long double v) {
#if LDBL_MANT_DIG == 64
  const auto image = std::bit_cast<HardwareImage>(v);
  return FromFields(image.sign_exponent, image.significand);
#elif LDBL_MANT_DIG == 113
  struct Halves {
    std::uint64_t low;
    std::uint64_t high;
  };
  const auto halves = std::bit_cast<Halves>(v);
  return FromBinary128(halves.high, halves.low);
#else
#error "long double is neither the x87 format nor binary128"
#endif
}

}  // namespace tessaline

template <>
class std::numeric_limits<tessaline::SoftExtended> {
  using T = tessaline::SoftExtended;

 public:
  static constexpr bool is_specialized = true;
  static constexpr T min() noexcept { return T::FromFields(0x0001, 0x8000000000000000ULL); }
  static constexpr T max() noexcept { return T::FromFields(0x7FFE, 0xFFFFFFFFFFFFFFFFULL); }
  static constexpr T lowest() noexcept { return T::FromFields(0xFFFE, 0xFFFFFFFFFFFFFFFFULL); }
  static constexpr int digits = 64;
  static constexpr int digits10 = 18;
  static constexpr int max_digits10 = 21;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr int radix = 2;
  static constexpr T epsilon() noexcept { return T::FromFields(0x3FC0, 0x8000000000000000ULL); }
  static constexpr T round_error() noexcept { return T::FromFields(0x3FFE, 0x8000000000000000ULL); }
  static constexpr int min_exponent = -16381;
  static constexpr int min_exponent10 = -4931;
  static constexpr int max_exponent = 16384;
  static constexpr int max_exponent10 = 4932;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool has_signaling_NaN = true;
  static constexpr std::float_denorm_style has_denorm = std::denorm_present;
  static constexpr bool has_denorm_loss = false;
  static constexpr T infinity() noexcept { return T::FromFields(0x7FFF, 0x8000000000000000ULL); }
  static constexpr T quiet_NaN() noexcept { return T::FromFields(0x7FFF, 0xC000000000000000ULL); }
  static constexpr T signaling_NaN() noexcept { return T::FromFields(0x7FFF, 0xA000000000000000ULL); }
  static constexpr T denorm_min() noexcept { return T::FromFields(0x0000, 0x0000000000000001ULL); }
  static constexpr bool is_iec559 = true;
  static constexpr bool is_bounded = true;
  static constexpr bool is_modulo = false;
  static constexpr bool traps = false;
  static constexpr bool tinyness_before = false;
  static constexpr std::float_round_style round_style = std::round_to_nearest;
};
