#include "text/general_text.h"

#include <algorithm>
#include <cstddef>

#include "text/decimal_conversion.h"

namespace tessaline {
namespace {

// The decade below which the shortest text is fixed, as %g's default precision 6.
constexpr int kShortestFixedBelow = 6;

enum class Kind { Zero, Finite, Infinity, NotANumber };

// As the x87 classifies the bits when it loads them.
Kind KindOf(ExtendedBits bits) {
  const int field = bits.exponent_field();
  const bool integer_bit = (bits.significand & kIntegerBit) != 0;
  if (field == kExponentAllOnes) {
    return bits.significand == kIntegerBit ? Kind::Infinity : Kind::NotANumber;
  }
  if (field == 0) return bits.significand == 0 ? Kind::Zero : Kind::Finite;
  return integer_bit ? Kind::Finite : Kind::NotANumber;
}

// The sign and the text of a value that has no digits, or nothing.
bool AppendSpecial(std::string& text, ExtendedBits bits) {
  const Kind kind = KindOf(bits);
  if (kind == Kind::Finite) return false;
  if (bits.negative()) text.push_back('-');
  text.append(kind == Kind::Zero ? "0" : kind == Kind::Infinity ? "inf" : "nan");
  return true;
}

// The general layout of digits x 10^exponent, the significand's trailing zeros dropped.
std::string Layout(bool negative, DecimalDigits decimal, int fixed_below) {
  std::string digits;
  for (u128 n = decimal.significand; n != 0; n /= 10) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(n % 10)));
  }
  std::reverse(digits.begin(), digits.end());
  const int n = static_cast<int>(digits.size());
  const int order = decimal.exponent + n - 1;
  digits.erase(digits.find_last_not_of('0') + 1);
  const int kept = static_cast<int>(digits.size());

  std::string text = negative ? "-" : "";
  if (order >= -4 && order < fixed_below) {
    if (order < 0) {
      text.append("0.");
      text.append(static_cast<std::size_t>(-order - 1), '0');
      text.append(digits);
    } else if (kept <= order + 1) {
      text.append(digits);
      text.append(static_cast<std::size_t>(order + 1 - kept), '0');
    } else {
      text.append(digits, 0, static_cast<std::size_t>(order + 1));
      text.push_back('.');
      text.append(digits, static_cast<std::size_t>(order + 1));
    }
    return text;
  }
  text.push_back(digits[0]);
  if (kept > 1) {
    text.push_back('.');
    text.append(digits, 1);
  }
  text.append(order < 0 ? "e-" : "e+");
  const int magnitude = order < 0 ? -order : order;
  if (magnitude < 10) text.push_back('0');
  text.append(std::to_string(magnitude));
  return text;
}

}  // namespace

std::string ShortestGeneralText(ExtendedBits bits) {
  std::string text;
  if (AppendSpecial(text, bits)) return text;
  return Layout(bits.negative(), ShortestDigits(bits), kShortestFixedBelow);
}

std::string GeneralText(ExtendedBits bits, int significant_digits) {
  std::string text;
  if (AppendSpecial(text, bits)) return text;
  return Layout(bits.negative(), RoundToDigits(bits, significant_digits, HalfWay::ToEven),
                significant_digits);
}

}  // namespace tessaline
