#include "text/number_text.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "model/error.h"

namespace tessaline {
namespace {

// Sets a rounding mode for one conversion and gives the caller back its rounding mode and
// every exception flag as they were: the model detects its faults from those flags, and a
// conversion of an extreme text raises overflow or underflow inside the C library.
class FloatingPointScope {
 public:
  explicit FloatingPointScope(int rounding) : rounding_(std::fegetround()) {
    std::fegetexceptflag(&flags_, FE_ALL_EXCEPT);
    std::fesetround(rounding);
  }
  ~FloatingPointScope() {
    std::fesetround(rounding_);
    std::fesetexceptflag(&flags_, FE_ALL_EXCEPT);
  }
  FloatingPointScope(const FloatingPointScope&) = delete;
  FloatingPointScope& operator=(const FloatingPointScope&) = delete;

 private:
  int rounding_;
  std::fexcept_t flags_;
};

// The fields of the 80-bit format: the significand with its explicit integer bit, and
// the sign bit above the 15-bit biased exponent.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint16_t kExponentMask = 0x7FFF;

ExtendedBits BitsOf(Extended value) {
  ExtendedBits bits{};
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8,
              sizeof bits.sign_exponent);
  return bits;
}

Extended FromBits(ExtendedBits bits) {
  Extended value = 0.0L;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.sign_exponent,
              sizeof bits.sign_exponent);
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits d1 d2 ... dn of 0.d1 d2 ... dn x 10^exponent, d1 not zero.
struct DecimalDigits {
  std::string digits;
  long exponent;
};

// |value| rounded to 15 significant digits, a remainder of one half going up, for a
// positive normal value. The C library prints 16 digits truncated, which is exact; the
// 16th digit then tells whether the remainder reaches one half of the 15th.
DecimalDigits RoundTo15Digits(Extended magnitude) {
  char printed[80];
  {
    FloatingPointScope scope(FE_TOWARDZERO);
    std::snprintf(printed, sizeof printed, "%.15Le", magnitude);
  }
  // The decimal point is the global locale's, so only the digits and the exponent are read.
  std::string digits;
  const char* p = printed;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (IsDigit(*p)) digits.push_back(*p);
  }
  const long exponent = *p == 'e' ? std::strtol(p + 1, nullptr, 10) : 0;

  const bool round_up = digits.size() > 15 && digits[15] >= '5';
  digits.resize(15, '0');
  DecimalDigits result{digits, exponent + 1};
  if (round_up) {
    std::size_t i = result.digits.size();
    while (i > 0 && result.digits[i - 1] == '9') result.digits[--i] = '0';
    if (i == 0) {
      result.digits.insert(result.digits.begin(), '1');
      result.digits.pop_back();
      ++result.exponent;
    } else {
      ++result.digits[i - 1];
    }
  }
  result.digits.erase(result.digits.find_last_not_of('0') + 1);
  return result;
}

// Appends the fixed or scientific form of the digits to text.
void AppendLayout(const DecimalDigits& decimal, char separator, std::string& text) {
  const std::string& d = decimal.digits;
  const long e = decimal.exponent;
  const long n = static_cast<long>(d.size());
  if (e >= -3 && e <= 0) {
    text.push_back('0');
    text.push_back(separator);
    text.append(static_cast<std::size_t>(-e), '0');
    text.append(d);
  } else if (e > 0 && e <= 15) {
    text.append(d, 0, static_cast<std::size_t>(e));
    if (n < e) text.append(static_cast<std::size_t>(e - n), '0');
    if (n > e) {
      text.push_back(separator);
      text.append(d, static_cast<std::size_t>(e));
    }
  } else {
    text.push_back(d[0]);
    if (n > 1) {
      text.push_back(separator);
      text.append(d, 1);
    }
    text.push_back('E');
    text.append(std::to_string(e - 1));
  }
}

// Digits kept of a mantissa before the rest is folded into one sticky digit. Every
// value halfway between two neighbouring extended values has fewer than 11600 significant
// digits, so a text cut after more digits than that rounds the same as the whole text.
constexpr std::size_t kKeptDigits = 12000;

// A decimal exponent beyond which no digits can make a value the type holds: from
// 10^5000 up is too large, below 10^-5000 rounds to zero.
constexpr long long kExponentLimit = 5000;

// Exponent digits beyond this stop counting; the value is out of range either way.
constexpr long long kExponentSaturation = 1'000'000'000;

}  // namespace

std::string ConversionMessage(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid floating point value";
  return message;
}

std::string NumberToText(Extended value, char separator) {
  ExtendedBits bits = BitsOf(value);
  const bool negative = (bits.sign_exponent & 0x8000) != 0;
  const std::uint16_t exponent = bits.sign_exponent & kExponentMask;
  if (exponent == kExponentMask) {
    // Pseudo-infinities and pseudo-NaNs are invalid operands, NaNs to the arithmetic.
    if (bits.significand != kIntegerBit) return "NAN";
    return negative ? "-INF" : "INF";
  }
  if ((bits.significand & kIntegerBit) == 0) {
    // Zeros and subnormals show as zero; an unnormal is an invalid operand, so a NaN.
    return exponent == 0 ? "0" : "NAN";
  }
  // A pseudo-denormal has the value of the normal number with the smallest exponent.
  bits.sign_exponent = exponent == 0 ? 1 : exponent;

  std::string text;
  if (negative) text.push_back('-');
  AppendLayout(RoundTo15Digits(FromBits(bits)), separator, text);
  return text;
}

Extended TextToNumber(std::string_view text, char separator) {
  const std::size_t end = text.size();
  std::size_t i = 0;
  const auto fail = [text]() { throw TessalineError(ConversionMessage(text)); };

  while (i < end && text[i] == ' ') ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The mantissa as an integer (leading zeros dropped, at most kKeptDigits digits and a
  // sticky digit) times 10^scale.
  std::string kept;
  bool sticky = false;
  long long scale = 0;
  std::size_t digit_count = 0;
  const auto take_digit = [&](char c, bool after_separator) {
    ++digit_count;
    if (after_separator) --scale;
    if (kept.empty() && c == '0') return;
    if (kept.size() < kKeptDigits) {
      kept.push_back(c);
    } else {
      ++scale;
      sticky = sticky || c != '0';
    }
  };
  for (; i < end && IsDigit(text[i]); ++i) take_digit(text[i], false);
  if (i < end && text[i] == separator) {
    for (++i; i < end && IsDigit(text[i]); ++i) take_digit(text[i], true);
  }
  if (digit_count == 0) fail();

  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    long long exponent = 0;
    const std::size_t exponent_start = i;
    for (; i < end && IsDigit(text[i]); ++i) {
      if (exponent < kExponentSaturation) exponent = exponent * 10 + (text[i] - '0');
    }
    if (i == exponent_start) fail();
    scale += exponent_negative ? -exponent : exponent;
  }
  while (i < end && text[i] == ' ') ++i;
  if (i != end) fail();

  if (kept.empty()) return negative ? -0.0L : 0.0L;
  if (sticky) {
    kept.push_back('1');
    --scale;
  }
  // The value lies in [10^(order-1), 10^order).
  const long long order = scale + static_cast<long long>(kept.size());
  if (order > kExponentLimit) fail();
  if (order < -kExponentLimit) return negative ? -0.0L : 0.0L;

  // The copy has no decimal point, the one part of this syntax that the C library would
  // take from the global locale.
  std::string normalised = negative ? "-" : "";
  normalised += kept;
  normalised += 'e';
  normalised += std::to_string(scale);

  Extended value = 0.0L;
  {
    const int saved_errno = errno;
    FloatingPointScope scope(FE_TONEAREST);
    value = std::strtold(normalised.c_str(), nullptr);
    errno = saved_errno;
  }
  // The nearest value is an infinity only when the text is too large for the type.
  if (std::isinf(value)) fail();
  return value;
}

}  // namespace tessaline
