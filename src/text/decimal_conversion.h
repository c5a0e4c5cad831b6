#pragma once

// The two conversions between decimal numbers and the fields of the 80-bit format, exact and
// made of integer arithmetic only, so that they give the same bits whatever long double is.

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
