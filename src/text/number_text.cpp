#include "text/number_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "numeric/error.h"
#include "numeric/extended_bits.h"
#include "text/decimal_conversion.h"

namespace tessaline {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits d1 d2 ... dn of 0.d1 d2 ... dn x 10^exponent, d1 not zero.
struct DecimalDigits {
  std::string digits;
  long exponent;
};

DecimalDigits WithoutTrailingZeros(FifteenDigits rounded) {
  std::string digits = std::to_string(rounded.significand);
  digits.erase(digits.find_last_not_of('0') + 1);
  return DecimalDigits{digits, rounded.exponent + 15L};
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

// Exponent digits beyond this stop counting; the value is out of range either way. The
// mantissa moves the scale by at most one per character of the text, and no text in memory
// has 10^17 characters (more than 2^56 bytes), so a saturated exponent still outweighs any
// mantissa; and the scale, below 10^18 plus the text's length, fits in a long long.
constexpr long long kExponentSaturation = 100'000'000'000'000'000;

}  // namespace

std::string ConversionMessage(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid floating point value";
  return message;
}

std::string NumberToText(Extended value, char separator) {
  const ExtendedBits bits = BitsOf(value);
  const bool negative = bits.negative();
  const int exponent = bits.exponent_field();
  if (exponent == kExponentAllOnes) {
    // Pseudo-infinities and pseudo-NaNs are invalid operands, NaNs to the arithmetic.
    if (bits.significand != kIntegerBit) return "NAN";
    return negative ? "-INF" : "INF";
  }
  if ((bits.significand & kIntegerBit) == 0) {
    // Zeros and subnormals show as zero; an unnormal is an invalid operand, so a NaN.
    return exponent == 0 ? "0" : "NAN";
  }
  // A pseudo-denormal has the value of the normal number with the smallest exponent.
  std::string text;
  if (negative) text.push_back('-');
  AppendLayout(WithoutTrailingZeros(RoundToFifteenDigits(bits)), separator, text);
  return text;
}

Extended TextToNumber(std::string_view text, char separator) {
  const std::size_t end = text.size();
  std::size_t i = 0;
  const auto fail = [text]() { throw TessalineError(ConversionMessage(text)); };

  while (i < end && text[i] == ' ') ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The mantissa as an integer (leading zeros dropped, at most kDigitsThatDecide digits and a
  // sticky digit) times 10^scale.
  std::string kept;
  bool sticky = false;
  long long scale = 0;
  std::size_t digit_count = 0;
  const auto take_digit = [&](char c, bool after_separator) {
    ++digit_count;
    if (after_separator) --scale;
    if (kept.empty() && c == '0') return;
    if (kept.size() < kDigitsThatDecide) {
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

  if (sticky) {
    kept.push_back('1');
    --scale;
  }
  const std::optional<ExtendedBits> nearest = NearestExtended(negative, kept, scale);
  if (!nearest) fail();
  return FromBits(*nearest);
}

}  // namespace tessaline
