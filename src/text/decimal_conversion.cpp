#include "text/decimal_conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "numeric/int128.h"
#include "text/big_integer.h"

namespace tessaline {
namespace {

constexpr int kLargestExponentField = 0x7FFE;

// Decimal orders beyond which no digits make a value that the type holds: a value from
// 10^5000 up is too large, one below 10^-5000 rounds to zero.
constexpr long long kOrderLimit = 5000;

constexpr std::uint64_t PowerOfTen(int n) {
  std::uint64_t power = 1;
  for (; n > 0; --n) power *= 10;
  return power;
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

int BitWidth(u128 n) {
  const auto high = static_cast<std::uint64_t>(n >> 64);
  return high != 0 ? 128 - std::countl_zero(high)
                   : 64 - std::countl_zero(static_cast<std::uint64_t>(n));
}

using quick_rounding::WidePowerOfFive;
using quick_rounding::WidePowerOfTen;

// floor(bit width x log10 2), which 1233 / 2^12 gives for every width up to 128, is the
// count of digits or one less.
int DigitCount(u128 n) {
  const int estimate = (BitWidth(n) * 1233) >> 12;
  return std::max(1, estimate + (n >= WidePowerOfTen(estimate) ? 1 : 0));
}

// n / d and n % d for a divisor known when compiled, below 2^32: in 32-bit pieces of n's low
// word, so that each division is by a constant of 64 bits, which the compiler makes a
// product, rather than a call of the 128-bit division.
template <std::uint64_t d>
u128 DivideByConstant(u128 n, u128& remainder) {
  static_assert(d > 0 && d < (std::uint64_t{1} << 32));
  const auto high = static_cast<std::uint64_t>(n >> 64);
  const auto low = static_cast<std::uint64_t>(n);
  const std::uint64_t q2 = high / d;
  std::uint64_t r = high % d;
  const std::uint64_t middle = (r << 32) | (low >> 32);
  const std::uint64_t q1 = middle / d;
  r = middle % d;
  const std::uint64_t bottom = (r << 32) | (low & 0xFFFFFFFFu);
  const std::uint64_t q0 = bottom / d;
  remainder = bottom % d;
  return (static_cast<u128>(q2) << 64) | (q1 << 32) | q0;
}

// n / 10^k and n % 10^k; k is 1 to 3 when rounding to digits.
u128 DivideByPowerOfTen(u128 n, int k, u128& remainder) {
  switch (k) {
    case 1: return DivideByConstant<10>(n, remainder);
    case 2: return DivideByConstant<100>(n, remainder);
    case 3: return DivideByConstant<1000>(n, remainder);
    default: {
      const u128 unit = WidePowerOfTen(k);
      remainder = n % unit;
      return n / unit;
    }
  }
}

BigInteger BigIntegerOf(u128 n) {
  return BigInteger(std::vector<std::uint64_t>{static_cast<std::uint64_t>(n),
                                               static_cast<std::uint64_t>(n >> 64)});
}

// floor(numerator / divisor), which the caller knows to be below 2^128, in two divisions of
// 64-bit quotients; numerator becomes the remainder.
u128 DivideWide(BigInteger& numerator, const BigInteger& divisor) {
  BigInteger shifted = divisor;
  shifted.ShiftLeft(64);
  const std::uint64_t high = numerator.DivideSmallQuotient(shifted);
  const std::uint64_t low = numerator.DivideSmallQuotient(divisor);
  return (static_cast<u128>(high) << 64) | low;
}

// The power of two of the value's leading binary digit: its binary exponent, with the leading
// zeros of a subnormal's significand counted off.
int BinaryOrder(ExtendedBits bits) {
  return std::max(bits.exponent_field(), 1) - kExponentBias - std::countl_zero(bits.significand);
}

// floor(log10(value)), or one or two less: the factors lie just below and just above
// log10(2) x 2^32, so that the product never rounds up, and the value lies in
// [2^e, 2^(e+1)).
int OrderEstimate(ExtendedBits bits) {
  const int binary_order = BinaryOrder(bits);
  const long long factor = binary_order >= 0 ? 1292913986LL : 1292913987LL;
  return static_cast<int>((binary_order * factor) >> 32);
}

// floor(n x 2^(place - quarters) / 10^scale), with place the power of two of the last place of
// bits' significand, and whether it is exact; the caller knows it to be below 2^128.
struct Quotient {
  u128 floor;
  bool exact;
};

Quotient Scaled(u128 n, int quarters, ExtendedBits bits, int scale) {
  const int twos = std::max(bits.exponent_field(), 1) - kExponentBias - 63 - quarters - scale;
  // Values of moderate size, as the model's mostly are: n x 5^-scale fits in 128 bits and is
  // only shifted right.
  if (scale <= 0 && scale >= -27 && twos <= 0 && twos > -128) {
    const u128 five = WidePowerOfFive(-scale);
    if (BitWidth(n) + BitWidth(five) <= 128) {
      const u128 product = n * five;
      const int shift = -twos;
      return Quotient{product >> shift, (product & ((static_cast<u128>(1) << shift) - 1)) == 0};
    }
  }
  BigInteger numerator = BigIntegerOf(n);
  BigInteger denominator(1);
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
  const u128 q = DivideWide(numerator, denominator);
  return Quotient{q, numerator.IsZero()};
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

DecimalDigits RoundToDigits(ExtendedBits bits, int count, HalfWay half_way) {
  if (DecimalDigits quick; QuickRoundToDigits(bits, count, half_way, quick)) return quick;
  return ExactRoundToDigits(bits, count, half_way);
}

DecimalDigits ExactRoundToDigits(ExtendedBits bits, int count, HalfWay half_way) {
  // value / 10^scale has count + 1 to count + 3 digits, fewer than 38: it fits in 128 bits.
  const int scale = OrderEstimate(bits) - count;
  const Quotient scaled = Scaled(bits.significand, 0, bits, scale);
  const u128 q = scaled.floor;

  // The remainder of the division is less than one unit of the last digit of q, so the
  // digits of q beyond the count-th alone tell on which side of one half of the last digit
  // kept the value lies; the remainder tells only whether it is exactly there.
  const int dropped_digits = DigitCount(q) - count;
  const u128 unit = WidePowerOfTen(dropped_digits);
  u128 rest;
  u128 kept = DivideByPowerOfTen(q, dropped_digits, rest);
  const bool up = rest > unit / 2 ||
                  (rest == unit / 2 && (half_way == HalfWay::Up || !scaled.exact ||
                                        (kept & 1) != 0));
  if (up) ++kept;
  int exponent = scale + dropped_digits;
  if (kept == WidePowerOfTen(count)) {
    kept = WidePowerOfTen(count - 1);
    ++exponent;
  }
  return DecimalDigits{kept, exponent};
}

DecimalDigits ShortestDigits(ExtendedBits bits) {
  // In units of a quarter of the last binary place the value is 4m, the midpoints to its
  // neighbours 4m + 2 above and 4m - 2 below, or 4m - 1 at a power of two whose lower
  // neighbour has the next smaller exponent. A text at a midpoint reads back as the value
  // when m is even.
  const std::uint64_t m = bits.significand;
  const bool narrow_below = m == kIntegerBit && bits.exponent_field() > 1;
  const bool bounds_read_back = (m & 1) == 0;
  const u128 quarters = static_cast<u128>(m) << 2;

  // Scaled to units of 10^scale, the three have 25 to 27 digits. The interval between the
  // midpoints is wider than 2^-65 of the value (three quarters of a place of a 64-bit
  // significand at the narrowest), above 10^(scale + 4), so it holds a multiple of
  // 10^(scale + 4): the digits dropped below are four at least.
  const int scale = OrderEstimate(bits) - 24;
  const Quotient low = Scaled(quarters - (narrow_below ? 1 : 2), 2, bits, scale);
  const Quotient value = Scaled(quarters, 2, bits, scale);
  const Quotient high = Scaled(quarters + 2, 2, bits, scale);

  // The integers, in units of 10^scale, that read back as the value.
  const u128 lowest = low.exact && bounds_read_back ? low.floor : low.floor + 1;
  const u128 highest = high.exact && !bounds_read_back ? high.floor - 1 : high.floor;

  // The coarsest power of ten with a multiple in [lowest, highest].
  u128 step = 1;
  int dropped_digits = 0;
  while ((lowest + 10 * step - 1) / (10 * step) * (10 * step) <= highest) {
    step *= 10;
    ++dropped_digits;
  }

  // The multiple nearest the value, ties to an even digit; moved inside the interval when it
  // lies just beyond, where the next multiple is inside.
  u128 digits = value.floor / step;
  const u128 rest = value.floor % step;
  if (rest > step / 2 || (rest == step / 2 && (!value.exact || (digits & 1) != 0))) ++digits;
  if (digits * step < lowest) ++digits;
  if (digits * step > highest) --digits;

  int exponent = scale + dropped_digits;
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  return DecimalDigits{digits, exponent};
}

FifteenDigits RoundToFifteenDigits(ExtendedBits bits) {
  const DecimalDigits rounded = RoundToDigits(bits, 15, HalfWay::Up);
  return FifteenDigits{static_cast<std::uint64_t>(rounded.significand), rounded.exponent};
}

}  // namespace tessaline
