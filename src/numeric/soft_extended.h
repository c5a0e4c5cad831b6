#pragma once

// SoftExtended: the 80-bit x87 extended format computed in software, with the bits and the
// invalid, division-by-zero and overflow flags that the x87 gives at 64-bit precision with
// round to nearest. Normal operands with a normal result take the inline path below, and so
// does a zero with a normal operand in a sum or a product; other zeros, subnormals,
// infinities, NaNs, the encodings only a file can hold, overflow and tiny results go out of
// line (soft_extended.cpp). The sum, the difference, the product and their rounding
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

// The flag word of this thread, in <cfenv>'s bit values; only FE_INVALID, FE_DIVBYZERO and
// FE_OVERFLOW are ever raised. Initial-exec, so that reaching it costs no call in the
// position-independent code of the Python module.
inline constinit thread_local int flags [[gnu::tls_model("initial-exec")]] = 0;

}  // namespace soft_extended_detail

inline void ClearSoftFlags() { soft_extended_detail::flags = 0; }
inline int SoftFlags() { return soft_extended_detail::flags; }
inline void RaiseSoftFlags(int raised) { soft_extended_detail::flags |= raised; }

class SoftExtended {

 public:
  constexpr SoftExtended() = default;  // +0

  static constexpr SoftExtended FromFields(std::uint16_t sign_exponent, std::uint64_t significand) {
    return Make(sign_exponent, significand);
  }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr std::uint16_t sign_exponent() const { return static_cast<std::uint16_t>(sign_exponent_); }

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
        HardwareImage{significand_, sign_exponent(), {}});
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
    if (!(IsNormal(a) && IsNormal(b))) [[unlikely]] {
      // A zero times a normal operand, as common as the sums with one: a zero, its sign the
      // exclusive or of theirs.
      if ((IsZero(a) && IsNormal(b)) || (IsZero(b) && IsNormal(a)))
        return Make((a.sign_exponent_ ^ b.sign_exponent_) & kSignBit, 0);
      return MultiplySpecial(a, b);
    }
    return MultiplyFinite((a.sign_exponent_ ^ b.sign_exponent_) & kSignBit, a.Exponent(), a.significand_,
                          b.Exponent(), b.significand_);
  }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b) {
    if (!(IsNormal(a) && IsNormal(b))) return DivideSpecial(a, b);
    return DivideFinite((a.sign_exponent_ ^ b.sign_exponent_) & kSignBit, a.Exponent(), a.significand_,
                        b.Exponent(), b.significand_);
  }
  // As fchs and nothing: no flag, NaNs included.
  constexpr SoftExtended operator-() const {
    return Make(sign_exponent_ ^ kSignBit, significand_);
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
  constexpr int Exponent() const { return static_cast<int>(sign_exponent_ & kExponentAllOnes); }
  static constexpr bool IsZero(SoftExtended x) { return (x.significand_ | x.Exponent()) == 0; }
  // Exponent field 1 to 7FFE with the integer bit set.
  static constexpr bool IsNormal(SoftExtended x) {
    return static_cast<unsigned>(x.Exponent() - 1) < 0x7FFE &&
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

  // Operands: exponent fields (below 1 for subnormals brought to a normalized significand)
  // and significands with the integer bit set; signs as the word's sign bit, kSignBit or 0.
  // Rounds hi:lo·2^(e − 16383 − 63 − 64) to nearest even, hi with bit 63 set; the result is
  // normal unless e is below 1 or the rounding reaches exponent 7FFF. In two words, not one
  // u128: GCC keeps the sum of a u128 and a constant in memory, a store and a load on the
  // way of every product.
  [[gnu::always_inline]] static SoftExtended RoundWords(std::uint64_t sign, int e, std::uint64_t hi, std::uint64_t lo) {
    // Up when lo is above one half, or one half and hi odd: when lo + 2^63 − 1 + (hi & 1)
    // carries out of the word.
    std::uint64_t rest;
    const std::uint64_t up = __builtin_add_overflow(lo, (kIntegerBit - 1) + (hi & 1), &rest);
    const std::uint64_t m = hi + up;
    // m wraps to 0 when the rounding reaches 2^64, rare enough for the path out of line;
    // e below 1 or above 7FFE in one comparison (e − 1 wraps far above the range).
    if (m == 0 || static_cast<std::uint32_t>(e - 1) > 0x7FFD) [[unlikely]] return RoundBeyond(sign, e, hi, lo);
    return Make(sign | static_cast<unsigned>(e), m);
  }
  // The same of R·2^(E − 16383 − 127), R with bit 127 set.
  static SoftExtended RoundPack(bool negative, int e, u128 r) {
    return RoundWords(negative ? kSignBit : 0, e, static_cast<std::uint64_t>(r >> 64), static_cast<std::uint64_t>(r));
  }

  [[gnu::always_inline]] static SoftExtended AddFinite(std::uint64_t sa, int ea, std::uint64_t ma, std::uint64_t sb, int eb,
                                                       std::uint64_t mb) {
    // The operand of the larger exponent first, swapped by masks: which one it is, is a coin
    // toss that a branch would often guess wrong.
    const std::uint64_t swap = 0 - static_cast<std::uint64_t>(ea < eb);
    const std::uint64_t m_swap = (ma ^ mb) & swap;
    const int e_swap = (ea ^ eb) & static_cast<int>(swap);
    const std::uint64_t m_large = ma ^ m_swap;
    const std::uint64_t m_small = mb ^ m_swap;
    const int e_large = ea ^ e_swap;
    const auto d = static_cast<unsigned>(e_large - (eb ^ e_swap));
    const std::uint64_t sign = sa ^ ((sa ^ sb) & swap);
    if (d > 63) [[unlikely]] {
      // 66 or more apart, the smaller is below a quarter of the larger's last place: the sum
      // and the difference round back to the larger, even when a power of two halves the
      // spacing below it (and the larger is normal: subnormals are at most 62 apart).
      if (d > 65) return Make(sign | static_cast<unsigned>(e_large), m_large);
      return AddFar(sign != 0, e_large, m_large, sa != sb, m_small, d);
    }
    // The smaller operand aligned, exactly, in two words; the low word's shift in two steps
    // makes it 0 at d = 0 with no branch.
    const std::uint64_t b_hi = m_small >> d;
    const std::uint64_t b_lo = (m_small << 1) << (63 - d);
    if (sa == sb) {
      const std::uint64_t sum = m_large + b_hi;
      const std::uint64_t carry = sum < b_hi;  // then one bit more: shift right by one
      // b_lo is shifted left by at least one, so the shift right loses nothing.
      const std::uint64_t lo = (b_lo >> carry) | ((sum & carry) << 63);
      return RoundWords(sign, e_large + static_cast<int>(carry), (sum >> carry) | (carry << 63), lo);
    }
    std::uint64_t lo = 0 - b_lo;
    std::uint64_t hi;
    // A borrow out only at equal exponents (lo is 0 then), when the second is the larger: the
    // difference negated, and its sign flipped, by masks.
    const std::uint64_t borrow = __builtin_sub_overflow(m_large, b_hi + (b_lo != 0), &hi);
    const std::uint64_t negate = 0 - borrow;
    hi = (hi ^ negate) - negate;
    const std::uint64_t difference_sign = sign ^ (negate & kSignBit);
    if ((hi | lo) == 0) return SoftExtended();  // x − x is +0 in round to nearest
    const int shift = hi ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
    if (shift < 64) [[likely]] {
      // The low word's bits moved up in two steps, so that a shift of 0 moves none.
      hi = (hi << shift) | ((lo >> 1) >> (63 - shift));
      lo <<= shift;
    } else {
      hi = lo << (shift - 64);
      lo = 0;
    }
    return RoundWords(difference_sign, e_large - shift, hi, lo);
  }

  [[gnu::always_inline]] static SoftExtended MultiplyFinite(std::uint64_t sign, int ea, std::uint64_t ma, int eb, std::uint64_t mb) {
    const u128 p = static_cast<u128>(ma) * mb;
    const auto hi = static_cast<std::uint64_t>(p >> 64);
    const auto lo = static_cast<std::uint64_t>(p);
    // The product is in [2^126, 2^128): its top bit, or the one below, is the integer bit.
    const std::uint64_t low_top = 1 - (hi >> 63);  // 1 when the one below: shift left by one
    return RoundWords(sign, ea + eb - kExponentBias + 1 - static_cast<int>(low_top),
                      (hi << low_top) | ((lo >> 63) & low_top), lo << low_top);
  }

  // The quotient and the square root in two steps that each fall short by a margin, never
  // over: an estimate in double lowered by 2^14, then the remainder it leaves times a
  // reciprocal lowered likewise. The result is the integer one or one below it; a single
  // comparison, with no loop and no branch, settles which.

  // Q = ⌊n / mb⌋ of n = ma·2^(63 or 64), in [2^63, 2^64); the remainder against half the
  // divisor gives the rounding.
  static SoftExtended DivideFinite(std::uint64_t sign, int ea, std::uint64_t ma, int eb, std::uint64_t mb) {
    const bool below = ma < mb;
    const u128 n = static_cast<u128>(ma) << (63 + below);
    // The halves of the significands, whose halving cancels in the quotients.
    const double half_divisor = HalfInDouble(mb);
    // Three roundings of 2^-53 each (ma, mb and the quotient; the scaling is exact) put the
    // estimate within 3.01·2^-53 of n / mb < 2^64, under 2^13: q0 ≤ Q and Q − q0 < 2^15.
    const std::uint64_t q0 = Lowered(HalfInDouble(ma) * PowerOfTwo(63 + below) / half_divisor);
    const u128 rest0 = n - static_cast<u128>(q0) * mb;  // (n / mb − q0)·mb < 2^79
    // 2^125 / mb lies in [2^61, 2^62] and the double is within 2^10 of it (two roundings).
    const std::uint64_t reciprocal = LoweredReciprocal(0x1p124 / half_divisor);
    const std::uint64_t step = Correction(rest0, reciprocal);
    const std::uint64_t q1 = q0 + step;
    const u128 rest1 = rest0 - static_cast<u128>(step) * mb;  // in [0, 2·mb)
    const std::uint64_t short_by_one = rest1 >= mb;
    const std::uint64_t q = q1 + short_by_one;
    const std::uint64_t rem = static_cast<std::uint64_t>(rest1) - (mb & (0 - short_by_one));
    // Never a tie: mb·(2q + 1) = ma·2^(64 or 65) would need more factors of two than mb has;
    // it is still told apart, as a word of exactly one half.
    const std::uint64_t below_q = Fraction(rem > mb - rem, rem == mb - rem, rem != 0);
    return RoundWords(sign, ea - eb + kExponentBias - below, q, below_q);
  }

  // m / 2 within 2^-53 of it relatively, by the signed conversion, the fast one on x86-64.
  static double HalfInDouble(std::uint64_t m) { return static_cast<double>(static_cast<std::int64_t>(m >> 1)); }
  // 2^k for k in [0, 1023], from its bits: a choice of two scales with no branch.
  static double PowerOfTwo(int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + k) << 52); }
  // The part below the last place as a word RoundWords reads: above one half, exactly one
  // half, or below it and not zero. The masks keep these coin tosses off the branches.
  static std::uint64_t Fraction(bool above_half, bool half, bool nonzero) {
    return (0xC000000000000000ULL & (0 - static_cast<std::uint64_t>(above_half))) |
           (kIntegerBit & (0 - static_cast<std::uint64_t>(half))) |
           static_cast<std::uint64_t>(nonzero && !above_half && !half);
  }
  // An estimate within 2^13 of a value in [2^63, 2^64), less 2^14, as an integer: below the
  // value, and above it by less than 2^15. The difference from 2^63 + 2^14 is exact (a
  // multiple of the estimate's last place, 2^10 or more, below 2^63), and so is its
  // conversion; the signed conversion is the fast one.
  static std::uint64_t Lowered(double estimate) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(estimate - (0x1p63 + 0x1p14))) + kIntegerBit;
  }
  // A reciprocal 2^125 / x in (2^60, 2^62] within 2^11 in double, less 2^12: below the
  // reciprocal, and short of it by less than 2^13, under 2^-47 of it.
  static std::uint64_t LoweredReciprocal(double reciprocal) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(reciprocal)) - 0x1000;
  }
  // ⌊(rest / 2^17)·reciprocal / 2^108⌋, for a rest below 2^80 and a reciprocal below 2^125 / x
  // and short of it by less than 2^-47 of it, x at least 2^63: ⌊rest / x⌋ or one less, as long
  // as rest / x is below 2^15 (the truncations cost less than 2^17 / x + 2^15·2^-47 in all).
  static std::uint64_t Correction(u128 rest, std::uint64_t reciprocal) {
    const u128 product = static_cast<u128>(static_cast<std::uint64_t>(rest >> 17)) * reciprocal;
    return static_cast<std::uint64_t>(product >> 108);
  }

  // S = ⌊√n⌋ of n = m·2^(63 or 64), in [2^63, 2^64), the exponent's parity choosing the shift.
  static SoftExtended SqrtFinite(int e, std::uint64_t m) {
    const int unbiased = e - kExponentBias;
    const u128 n = static_cast<u128>(m) << (63 + (unbiased & 1));
    // n / 2^66, by a shift of a power of four, so that the root scales exactly.
    const double quarter = static_cast<double>(static_cast<std::int64_t>(n >> 66));  // in [2^60, 2^62]
    // The truncation and the rounding (2^-53, halved by the root) and the root's own rounding
    // put the estimate within 1.51·2^-53 of √n < 2^64, under 2^12: s0 ≤ S and √n − s0 < 2^15.
    const double estimate = std::sqrt(quarter) * 0x1p33;
    const std::uint64_t s0 = Lowered(estimate);
    // n − s0² = (√n − s0)(√n + s0) < 2^80, and the steps it holds, √n − s0, are that over
    // √n + s0, just below 2·√n: the reciprocal of x = 2·√n, 2^125 / x = √n·2^58 / quarter in
    // (2^60, 2^61], comes from the estimate and a quotient taken beside the root (four
    // roundings, 4.52·2^-53: within 2^11), and falls short of the steps by under
    // (√n − s0)² / (2·√n) < 2^-34 more. Still one step short at most.
    const u128 rest0 = n - static_cast<u128>(s0) * s0;
    const std::uint64_t reciprocal = LoweredReciprocal(estimate * (0x1p58 / quarter));
    const std::uint64_t s1 = s0 + Correction(rest0, reciprocal);
    const u128 rest1 = n - static_cast<u128>(s1) * s1;  // in [0, 4·s1 + 4)
    const u128 step = 2 * static_cast<u128>(s1) + 1;
    const std::uint64_t short_by_one = rest1 >= step;  // (s1 + 1)² ≤ n
    const std::uint64_t s = s1 + short_by_one;
    const u128 rest = rest1 - (step & (0 - static_cast<u128>(short_by_one)));  // in [0, 2·s]
    // Never a tie: n − s² is an integer, (s + 1/2)² = s² + s + 1/4 is not.
    const std::uint64_t below_s = Fraction(rest > s, false, rest != 0);
    return RoundWords(0, (unbiased >> 1) + kExponentBias, s, below_s);
  }

  [[gnu::always_inline]] static SoftExtended Add(SoftExtended a, SoftExtended b, std::uint16_t flip) {
    if (!(IsNormal(a) && IsNormal(b))) [[unlikely]] {
      // A zero and a normal operand, common (coordinates and speeds that stay 0): the sum is
      // the normal one, exactly.
      if (IsZero(b) && IsNormal(a)) return a;
      if (IsZero(a) && IsNormal(b)) return Make(b.sign_exponent_ ^ flip, b.significand_);
      return AddSpecial(a, b, flip);
    }
    return AddFinite(a.sign_exponent_ & kSignBit, a.Exponent(), a.significand_, (b.sign_exponent_ ^ flip) & kSignBit,
                     b.Exponent(), b.significand_);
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

  static SoftExtended RoundBeyond(std::uint64_t sign, int e, std::uint64_t hi, std::uint64_t lo);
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

  // The fields, the sign and exponent (below 2^16) in a 32-bit word: the arithmetic then
  // reads, builds and stores it with no 16-bit operation or partial-register write (the
  // software type's Rocket run some 5 % faster than with 16 bits, and faster than with 64).
  // Bytes 0 to 9 are still the layout's, and every use of the bytes goes through the fields.
  static constexpr SoftExtended Make(std::uint64_t sign_exponent, std::uint64_t significand) {
    SoftExtended x;
    x.significand_ = significand;
    x.sign_exponent_ = static_cast<std::uint32_t>(sign_exponent);
    return x;
  }

  std::uint64_t significand_ = 0;
  std::uint32_t sign_exponent_ = 0;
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
