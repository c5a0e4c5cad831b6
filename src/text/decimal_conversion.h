#pragma once

// The two conversions between decimal numbers and the fields of the 80-bit format, exact and
// made of integer arithmetic only, so that they give the same bits whatever long double is.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "numeric/extended_bits.h"
#include "numeric/int128.h"

namespace tessaline {

// Digits of a decimal significand that decide its nearest 80-bit value: a text cut after
// this many significant digits, with one nonzero digit appended when anything nonzero was
// cut, rounds as the whole text does. Every rounding boundary of the format (a midpoint
// between neighbours, the overflow threshold, half the smallest subnormal) is n x 2^k with
// n odd, n < 2^65 and k >= -16446. For k < 0 its significant digits are those of the
// integer n x 5^-k < 2^65 x 5^16446 < 10^11515; for k >= 0 it is an integer below 2^16384:
// at most 11515 significant digits either way. So within one decade every boundary is a
// multiple of the unit of the 11515th digit. Cut after K >= 11515 digits, the text and its
// cut form both lie strictly between two neighbouring multiples of the unit of the K-th
// digit, in the same decade, where no boundary lies, so both round alike.
inline constexpr std::size_t kDigitsThatDecide = 12000;

// The extended value nearest to (digits) x 10^exponent, ties to even, with the sign given;
// digits holds '0' to '9' only, leading zeros allowed; exponent may be any long long. Below
// the normal range the nearest subnormal or zero. Empty when the nearest value is an
// infinity (too large).
std::optional<ExtendedBits> NearestExtended(bool negative, std::string_view digits,
                                            long long exponent);

// A positive value's decimal digits: significand x 10^exponent.
struct DecimalDigits {
  u128 significand;
  int exponent;
};

// How a remainder of exactly one half of the last digit kept is rounded.
enum class HalfWay { Up, ToEven };

// Significant digits that RoundToDigits can give.
inline constexpr int kMostRoundedDigits = 34;

// |value| rounded to count significant digits (1 to kMostRoundedDigits) from the exact binary
// value: the significand lies in [10^(count-1), 10^count). bits must be finite and nonzero,
// of a supported encoding: normal numbers, subnormals and pseudo-denormals (which have the
// value of the normal number with exponent field 1).
DecimalDigits RoundToDigits(ExtendedBits bits, int count, HalfWay half_way);

// The same, by big integers wherever 128 bits do not hold the scaled value, never by
// QuickRoundToDigits below, which it judges in the tests.
DecimalDigits ExactRoundToDigits(ExtendedBits bits, int count, HalfWay half_way);

namespace quick_rounding {

// The powers of a base that fit in 128 bits, as a table: every trace number looks some up.
template <int kBase, int kCount>
constexpr std::array<u128, kCount> WidePowers() {
  std::array<u128, kCount> powers{};
  u128 power = 1;
  for (u128& p : powers) {
    p = power;
    power *= kBase;
  }
  return powers;
}
inline constexpr auto kWidePowersOfFive = WidePowers<5, 56>();  // 5^0 to 5^55
inline constexpr auto kWidePowersOfTen = WidePowers<10, 39>();  // 10^0 to 10^38

inline u128 WidePowerOfFive(int n) { return kWidePowersOfFive[static_cast<std::size_t>(n)]; }

inline u128 WidePowerOfTen(int n) { return kWidePowersOfTen[static_cast<std::size_t>(n)]; }

// floor(b x log10 2) for |b| <= kQuickBinaryOrders: 78913 / 2^18 lies just above log10 2,
// too little above for the product to reach the next integer in this range, as the
// powers below show.
inline constexpr int kQuickBinaryOrders = 127;

constexpr int DecimalOrderOfPowerOfTwo(int b) { return (b * 78913) >> 18; }

// 10^e <= 2^m < 10^(e+1) for every m in range; for -m the order is -e - 1, as m log10 2 is
// not an integer for m > 0.
constexpr bool DecimalOrdersOfPowersOfTwoHold() {
  for (int m = 0; m <= kQuickBinaryOrders; ++m) {
    const int e = DecimalOrderOfPowerOfTwo(m);
    const u128 leading = (static_cast<u128>(1) << m) / kWidePowersOfTen[static_cast<std::size_t>(e)];
    if (leading < 1 || leading > 9) return false;
    if (m > 0 && DecimalOrderOfPowerOfTwo(-m) != -e - 1) return false;
  }
  return true;
}
static_assert(DecimalOrdersOfPowersOfTwoHold());

// The largest power of five by which the quick rounding multiplies: 5^55 < 2^128.
inline constexpr int kQuickPowersOfFive = 55;

// floor(n x 5^k / 2^shift), which the caller knows to be below 2^118, with the first bit
// shifted out (one half of its last place) and whether any bit after that one is set.
struct Truncated {
  u128 floor;
  bool half;
  bool beyond_half;
};

[[gnu::always_inline]] inline Truncated Truncate(std::uint64_t n, int k, int shift) {
  // n x 5^k in 192 bits: high x 2^64 + low.
  const u128 five = WidePowerOfFive(k);
  const u128 low_product = static_cast<u128>(n) * static_cast<std::uint64_t>(five);
  const u128 high = static_cast<u128>(n) * static_cast<std::uint64_t>(five >> 64) +
                    (low_product >> 64);
  const auto low = static_cast<std::uint64_t>(low_product);
  if (shift <= 0) {
    // An integer, below 2^118 before the shift too.
    return Truncated{((high << 64) | low) << -shift, false, false};
  }
  // The product shifted by one place less, and whether the bits below that are zero.
  const int t = shift - 1;
  u128 wider;
  bool beyond;
  if (t == 0) {
    wider = (high << 64) | low;
    beyond = false;
  } else if (t < 64) {
    wider = (high << (64 - t)) | (low >> t);
    beyond = (low << (64 - t)) != 0;
  } else {
    const int u = t - 64;  // below 128: the value is at least 2^-127
    wider = high >> u;
    beyond = low != 0 || (u > 0 && (high << (128 - u)) != 0);
  }
  return Truncated{wider >> 1, (wider & 1) != 0, beyond};
}

}  // namespace quick_rounding

// RoundToDigits in 128 and 192-bit integers, for normal values from 2^-127 to below
// 10^count whose last digit kept lies no further down than 10^-55, as nearly all of the
// trace's do; false for the others. Inlined, so that its 128-bit values stay in registers.
[[gnu::always_inline]] inline bool QuickRoundToDigits(ExtendedBits bits, int count,
                                                      HalfWay half_way, DecimalDigits& rounded) {
  using namespace quick_rounding;
  const std::uint64_t n = bits.significand;
  if ((n & kIntegerBit) == 0) return false;
  // value = n x 2^(binary_order - 63), in [2^binary_order, 2^(binary_order + 1)).
  const int binary_order = std::max(bits.exponent_field(), 1) - kExponentBias;
  if (binary_order < -kQuickBinaryOrders || binary_order > kQuickBinaryOrders) return false;
  const int last_place = binary_order - 63;
  // The value's decimal order is this or one more.
  const int order = DecimalOrderOfPowerOfTwo(binary_order);
  // The power of ten of the last digit kept: value / 10^place = n x 5^-place x
  // 2^(last_place - place).
  int place = order - count + 1;
  if (place > 0 || place < -kQuickPowersOfFive) return false;
  Truncated t = Truncate(n, -place, place - last_place);
  if (t.floor >= WidePowerOfTen(count)) {
    // count + 1 digits: the order was one more.
    ++place;
    if (place > 0) return false;
    t = Truncate(n, -place, place - last_place);
  }
  const bool up =
      t.half && (half_way == HalfWay::Up || t.beyond_half || (t.floor & 1) != 0);
  u128 kept = t.floor + (up ? 1 : 0);
  if (kept == WidePowerOfTen(count)) {
    kept = WidePowerOfTen(count - 1);
    ++place;
  }
  rounded = DecimalDigits{kept, place};
  return true;
}

// The fewest significant digits of |value| that read back as the same value under round to
// nearest, ties to even; among several, the nearest to the exact value, and of two equally
// near the one with an even last digit. The significand has no trailing zeros. bits as above.
DecimalDigits ShortestDigits(ExtendedBits bits);

// A positive value rounded to 15 significant digits: significand x 10^exponent.
struct FifteenDigits {
  std::uint64_t significand;  // from 10^14 to 10^15 - 1
  int exponent;
};

// |value| rounded to 15 significant digits, a remainder of exactly one half going up, from
// the exact binary value. bits must be finite with the integer bit set (normal numbers and
// pseudo-denormals, which have the value of the normal number with exponent field 1).
FifteenDigits RoundToFifteenDigits(ExtendedBits bits);

}  // namespace tessaline
