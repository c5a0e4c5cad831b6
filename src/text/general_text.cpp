#include "text/general_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Room for the digits of any 128-bit significand (39), written in pieces of 20 digits.
using DigitBuffer = std::array<char, 64>;

// Two digits at a time, from a table of the pairs 00 to 99.
constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> pairs{};
  for (int k = 0; k < 100; ++k) {
    pairs[2 * k] = static_cast<char>('0' + k / 10);
    pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();

// The digits of v < 10^4, 10^8 and 2^64, exactly 4, 8 and 20 of them with leading zeros. Split
// in halves rather than divided by 100 digit pair after digit pair, so that the divisions
// (products, by constants) do not wait on each other.
void WriteFour(char* to, std::uint32_t v) {
  std::memcpy(to, &kPairs[2 * (v / 100)], 2);
  std::memcpy(to + 2, &kPairs[2 * (v % 100)], 2);
}

void WriteEight(char* to, std::uint32_t v) {
  WriteFour(to, v / 10'000);
  WriteFour(to + 4, v % 10'000);
}

void WriteTwenty(char* to, std::uint64_t v) {
  constexpr std::uint64_t kTenToTheEight = 100'000'000;
  constexpr std::uint64_t kTenToTheSixteen = kTenToTheEight * kTenToTheEight;
  const std::uint64_t rest = v % kTenToTheSixteen;
  WriteFour(to, static_cast<std::uint32_t>(v / kTenToTheSixteen));
  WriteEight(to + 4, static_cast<std::uint32_t>(rest / kTenToTheEight));
  WriteEight(to + 12, static_cast<std::uint32_t>(rest % kTenToTheEight));
}

// The decimal digits of n > 0, most significant first, at the end of `buffer`. In 64-bit
// pieces of 19 digits, so that only one division of 128 bits is made at most.
std::string_view DigitsOf(u128 n, DigitBuffer& buffer) {
  constexpr std::uint64_t kPiece = 10'000'000'000'000'000'000ULL;  // 10^19
  constexpr int kPieceDigits = 19;
  // Below 2^83, as the trace's numbers are, n / 10^19 is (n / 2^19) / 5^19 with the first
  // quotient in 64 bits: a division by a constant of 64 bits, which the compiler makes a
  // product, rather than a call of the 128-bit division.
  constexpr std::uint64_t kFiveToThePieceDigits = 19'073'486'328'125ULL;  // 5^19
  char* const end = buffer.data() + buffer.size();
  char* at = end;
  while (n >> 64 != 0) {
    const u128 high = n >> 83 == 0
                          ? static_cast<std::uint64_t>(n >> 19) / kFiveToThePieceDigits
                          : n / kPiece;
    // A piece below 10^19: the twentieth digit, a zero, is overwritten by the next piece.
    at -= kPieceDigits;
    WriteTwenty(at - 1, static_cast<std::uint64_t>(n - high * kPiece));
    n = high;
  }
  // The leading piece digit pair after digit pair: it is short, as a rule.
  auto piece = static_cast<std::uint64_t>(n);
  while (piece >= 100) {
    at -= 2;
    std::memcpy(at, &kPairs[2 * (piece % 100)], 2);
    piece /= 100;
  }
  if (piece >= 10) {
    at -= 2;
    std::memcpy(at, &kPairs[2 * piece], 2);
  } else if (piece > 0 || at == end) {
    *--at = static_cast<char>('0' + piece);
  }
  return std::string_view(at, static_cast<std::size_t>(end - at));
}

// Appends the general layout of digits x 10^exponent, the significand's trailing zeros
// dropped. Written into `text` as it stands, without a string of its own: a trace writes
// millions of them.
void AppendLayout(std::string& text, bool negative, DecimalDigits decimal, int fixed_below) {
  DigitBuffer buffer;
  std::string_view digits = DigitsOf(decimal.significand, buffer);
  const int order = decimal.exponent + static_cast<int>(digits.size()) - 1;
  digits = digits.substr(0, digits.find_last_not_of('0') + 1);
  const int kept = static_cast<int>(digits.size());

  if (negative) text.push_back('-');
  if (order >= -4 && order < fixed_below) {
    if (order < 0) {
      text.append("0.");
      text.append(static_cast<std::size_t>(-order - 1), '0');
      text.append(digits);
    } else if (kept <= order + 1) {
      text.append(digits);
      text.append(static_cast<std::size_t>(order + 1 - kept), '0');
    } else {
      text.append(digits.substr(0, static_cast<std::size_t>(order + 1)));
      text.push_back('.');
      text.append(digits.substr(static_cast<std::size_t>(order + 1)));
    }
    return;
  }
  text.push_back(digits[0]);
  if (kept > 1) {
    text.push_back('.');
    text.append(digits.substr(1));
  }
  text.append(order < 0 ? "e-" : "e+");
  const int magnitude = order < 0 ? -order : order;
  if (magnitude < 10) text.push_back('0');
  DigitBuffer exponent;
  text.append(DigitsOf(static_cast<u128>(magnitude), exponent));
}

}  // namespace

std::string ShortestGeneralText(ExtendedBits bits) {
  std::string text;
  if (AppendSpecial(text, bits)) return text;
  AppendLayout(text, bits.negative(), ShortestDigits(bits), kShortestFixedBelow);
  return text;
}

void AppendGeneralText(std::string& text, ExtendedBits bits, int significant_digits) {
  if (AppendSpecial(text, bits)) return;
  AppendLayout(text, bits.negative(), RoundToDigits(bits, significant_digits, HalfWay::ToEven),
               significant_digits);
}

std::string GeneralText(ExtendedBits bits, int significant_digits) {
  std::string text;
  AppendGeneralText(text, bits, significant_digits);
  return text;
}

}  // namespace tessaline
