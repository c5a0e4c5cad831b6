#include "text/decimal_conversion.h"

#include <algorithm>

#include "model/int128.h"
#include "text/big_integer.h"

namespace tessaline {
namespace {

using exp_ln::u128;

constexpr std::uint16_t kSignBit = 0x8000;
constexpr int kLargestExponentField = 0x7FFE;

// Decimal orders beyond which no digits make a value that the type holds: a value from
// 10^5000 up is too large, one below 10^-5000 rounds to zero.
constexpr long long kOrderLimit = 5000;

constexpr std::uint64_t PowerOfTen(int n) {
  std::uint64_t power = 1;
  for (; n > 0; --n) power *= 10;
  return power;
}

int DigitCount(std::uint64_t n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

BigInteger FromDigits(std::string_view digits) {
  BigInteger n;
  // 19 digits at a time: 10^19 < 2^64.
  for (std::size_t i = 0; i < digits.size(); i += 19) {
    const std::string_view chunk = digits.substr(i, 19);
    std::uint64_t value = 0;
    for (const char c : chunk) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    n.MultiplyAdd(PowerOfTen(static_cast<int>(chunk.size())), value);
  }
  return n;
}

// Whether the value q + remainder/divisor rounds up to q + 1, to nearest with ties to even.
bool RoundsUp(std::uint64_t q, BigInteger remainder, const BigInteger& divisor) {
  remainder.ShiftLeft(1);
  const int against_half = Compare(remainder, divisor);
  return against_half > 0 || (against_half == 0 && (q & 1) != 0);
}

}  // namespace

std::optional<ExtendedBits> NearestExtended(bool negative, std::string_view digits,
                                            long long exponent) {
  const std::uint16_t sign = negative ? kSignBit : 0;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return ExtendedBits{0, sign};
  digits.remove_prefix(first);
  // Beyond these bounds the value is too large, or rounds to zero, whatever the digits; held
  // within them, the sums below cannot overflow.
  const long long length = static_cast<long long>(digits.size());
  exponent = std::clamp(exponent, -kOrderLimit - 1 - length, kOrderLimit + 1);
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<long long>(digits.size() - 1 - last);
  digits.remove_suffix(digits.size() - 1 - last);

  // The value lies in [10^(order-1), 10^order).
  const long long order = exponent + static_cast<long long>(digits.size());
  if (order > kOrderLimit) return std::nullopt;
  if (order < -kOrderLimit) return ExtendedBits{0, sign};

  // value = numerator / denominator x 2^exponent, as 10^e = 5^e x 2^e.
  BigInteger numerator = FromDigits(digits);
  BigInteger denominator(1);
  const int power = static_cast<int>(exponent);
  if (power >= 0) {
    numerator.MultiplyByPowerOfFive(power);
  } else {
    denominator.MultiplyByPowerOfFive(-power);
  }

  // Scaled by 2^shift, the quotient lies in [2^62, 2^64).
  int shift = 63 - (numerator.BitLength() - denominator.BitLength());
  if (shift >= 0) {
    numerator.ShiftLeft(shift);
  } else {
    denominator.ShiftLeft(-shift);
  }
  std::uint64_t q = numerator.DivideSmallQuotient(denominator);
  BigInteger& remainder = numerator;
  if (q < kIntegerBit) {
    // One more quotient bit, from the doubled remainder.
    q <<= 1;
    remainder.ShiftLeft(1);
    if (Compare(remainder, denominator) >= 0) {
      remainder.Subtract(denominator);
      q |= 1;
    }
    ++shift;
  }
  // value = (q + remainder/denominator) x 2^(power - shift), q in [2^63, 2^64).
  int field = 63 + power - shift + kExponentBias;

  if (field >= 1) {
    if (RoundsUp(q, remainder, denominator)) {
      ++q;
      if (q == 0) {
        q = kIntegerBit;
        ++field;
      }
    }
    if (field > kLargestExponentField) return std::nullopt;
    return ExtendedBits{q, static_cast<std::uint16_t>(sign | field)};
  }

  // Subnormal: the significand counts units of 2^(1 - 16383 - 63), so the low 1 - field
  // bits of q go, rounded once with the exact remainder as the sticky part. From 65 bits
  // on, the value is below half the smallest subnormal.
  const int dropped_bits = std::min(1 - field, 65);
  const u128 unit = static_cast<u128>(1) << dropped_bits;
  std::uint64_t kept = dropped_bits < 64 ? q >> dropped_bits : 0;
  const u128 dropped = q & (unit - 1);
  const u128 half = unit >> 1;
  const bool above_half = dropped > half || (dropped == half && !remainder.IsZero());
  const bool tie = dropped == half && remainder.IsZero();
  if (above_half || (tie && (kept & 1) != 0)) ++kept;
  // Rounded up to 2^63 units, it is the smallest normal number.
  const int result_field = kept == kIntegerBit ? 1 : 0;
  return ExtendedBits{kept, static_cast<std::uint16_t>(sign | result_field)};
}

FifteenDigits RoundToFifteenDigits(ExtendedBits bits) {
  const int binary_exponent = std::max(bits.exponent_field(), 1) - kExponentBias;
  // floor(binary_exponent x log10(2)) or one less: the factors lie just below and just above
  // log10(2) x 2^32, so that the product never rounds up. The value lies in [2^e, 2^(e+1)),
  // so its decimal order is then at most two above the estimate, and the quotient below
  // has 16 to 18 digits.
  const long long factor = binary_exponent >= 0 ? 1292913986LL : 1292913987LL;
  const int estimate = static_cast<int>((binary_exponent * factor) >> 32);
  const int scale = estimate - 15;

  // value / 10^scale = significand x 2^(binary_exponent - 63 - scale) x 5^-scale.
  BigInteger numerator(bits.significand);
  BigInteger denominator(1);
  const int twos = binary_exponent - 63 - scale;
  if (twos >= 0) {
    numerator.ShiftLeft(twos);
  } else {
    denominator.ShiftLeft(-twos);
  }
  if (scale <= 0) {
    numerator.MultiplyByPowerOfFive(-scale);
  } else {
    denominator.MultiplyByPowerOfFive(scale);
  }
  const std::uint64_t q = numerator.DivideSmallQuotient(denominator);

  // The remainder of the division is less than one unit of the last digit of q, so the
  // digits of q beyond the 15th alone tell whether one half of the 15th is reached.
  const int dropped_digits = DigitCount(q) - 15;
  const std::uint64_t unit = PowerOfTen(dropped_digits);
  std::uint64_t kept = q / unit;
  if (q % unit >= unit / 2) ++kept;
  int exponent = scale + dropped_digits;
  if (kept == PowerOfTen(15)) {
    kept = PowerOfTen(14);
    ++exponent;
  }
  return FifteenDigits{kept, exponent};
}

}  // namespace tessaline
