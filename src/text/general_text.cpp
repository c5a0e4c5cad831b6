#include "text/general_text.h"

#include <array>
#include <bit>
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

// The digits of v < 10^8 as the values 0 to 9 in the 8 bytes of a word, the first digit in
// the lowest byte, so that the word stored is the digits in their order: split into two
// halves of 4 digits in 32-bit lanes, each into pairs in 16-bit lanes, each into digits in
// bytes, every lane at once. n x 10486 / 2^20 is n / 100 for n < 10^4, n x 103 / 2^10 is
// n / 10 for n < 100, and the products stay within their lanes.
static_assert(std::endian::native == std::endian::little);

[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t v) {
  const std::uint64_t fours = (v / 10'000) | (static_cast<std::uint64_t>(v % 10'000) << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((fours - 100 * hundreds) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  return tens | ((pairs - 10 * tens) << 8);
}

// The digits of n < 10^24, exactly 24 of them with leading zeros, as three words of digit
// values. 10^16 = 2^16 x 5^16 and n / 2^16 < 2^64, so the split into the first 8 and the last
// 16 is one division of 64 bits by a constant, which the compiler makes a product.
std::array<std::uint64_t, 3> TwentyFourDigits(u128 n) {
  constexpr std::uint64_t kFiveToTheSixteen = 152'587'890'625ULL;
  constexpr std::uint64_t kTenToTheEight = 100'000'000;
  constexpr std::uint64_t kTenToTheSixteen = kTenToTheEight * kTenToTheEight;
  const std::uint64_t high = static_cast<std::uint64_t>(n >> 16) / kFiveToTheSixteen;
  const auto low = static_cast<std::uint64_t>(n - static_cast<u128>(high) * kTenToTheSixteen);
  return {EightDigits(static_cast<std::uint32_t>(high)),
          EightDigits(static_cast<std::uint32_t>(low / kTenToTheEight)),
          EightDigits(static_cast<std::uint32_t>(low % kTenToTheEight))};
}

// The trailing zero digits of such words: zero bytes at the top of the last nonzero word.
int TrailingZeroDigits(const std::array<std::uint64_t, 3>& words) {
  if (words[2] != 0) return std::countl_zero(words[2]) / 8;
  if (words[1] != 0) return 8 + std::countl_zero(words[1]) / 8;
  return 16 + std::countl_zero(words[0]) / 8;
}

// Digits and layouts are moved in copies of this fixed size, longer than any run of digits
// (34 at most), so that the compiler makes each a few wide moves; the buffers leave room.
constexpr std::size_t kCopied = 48;

// The layout's buffer: its longest text (a sign, "0.000" and 34 digits, or a sign, 34 digits
// with their point and "e-4951") and a copy's room beyond.
using LayoutBuffer = std::array<char, 48 + kCopied>;

// Writes at `to` the general layout of the kept digits (their trailing zeros dropped, the
// first nonzero) with the first of them in the place of 10^order, and returns the end. The
// digits are readable to kCopied beyond the last; `to` is the start of a LayoutBuffer.
char* WriteLayout(char* to, bool negative, const char* digits, int kept, int order,
                  int fixed_below) {
  // A run of digits, copied whole and cut where the next write starts.
  const auto copy = [&to](const char* from, int count) {
    std::memcpy(to, from, kCopied);
    to += count;
  };
  if (negative) *to++ = '-';
  if (order >= -4 && order < fixed_below) {
    if (order < 0) {
      // "0." and from none to three zeros, written as four and partly overwritten.
      std::memcpy(to, "0.000", 5);
      to += 1 - order;
      copy(digits, kept);
    } else if (kept <= order + 1) {
      copy(digits, kept);
      std::memset(to, '0', kCopied);
      to += order + 1 - kept;
    } else {
      copy(digits, order + 1);
      *to++ = '.';
      copy(digits + order + 1, kept - order - 1);
    }
    return to;
  }
  *to++ = digits[0];
  if (kept > 1) {
    *to++ = '.';
    copy(digits + 1, kept - 1);
  }
  *to++ = 'e';
  *to++ = order < 0 ? '-' : '+';
  // At least two digits; at most 4951.
  const int magnitude = order < 0 ? -order : order;
  if (magnitude >= 1000) {
    WriteFour(to, static_cast<std::uint32_t>(magnitude));
    return to + 4;
  }
  if (magnitude >= 100) *to++ = static_cast<char>('0' + magnitude / 100);
  std::memcpy(to, &kPairs[2 * static_cast<std::size_t>(magnitude % 100)], 2);
  return to + 2;
}

// Appends the general layout of digits x 10^exponent, the significand's trailing zeros
// dropped. Made in a buffer of its own and appended at once: a trace writes millions.
void AppendLayout(std::string& text, bool negative, DecimalDigits decimal, int fixed_below) {
  DigitBuffer buffer;
  const std::string_view digits = DigitsOf(decimal.significand, buffer);
  const int order = decimal.exponent + static_cast<int>(digits.size()) - 1;
  const int kept = static_cast<int>(digits.find_last_not_of('0') + 1);
  std::array<char, sizeof(DigitBuffer) + kCopied> padded{};
  std::memcpy(padded.data(), digits.data(), digits.size());
  LayoutBuffer layout;
  const char* const end =
      WriteLayout(layout.data(), negative, padded.data(), kept, order, fixed_below);
  text.append(layout.data(), static_cast<std::size_t>(end - layout.data()));
}

// The same for a significand of exactly `count` digits, up to 24, as rounding to count
// digits gives: its digits are made in three words of 8 at once.
void AppendRoundedLayout(std::string& text, bool negative, DecimalDigits decimal, int count) {
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // '0' in every byte
  const std::array<std::uint64_t, 3> words = TwentyFourDigits(decimal.significand);
  std::array<char, 24 + kCopied> buffer{};
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::uint64_t characters = words[k] + kZeros;
    std::memcpy(buffer.data() + 8 * k, &characters, 8);
  }
  const char* const digits = buffer.data() + 24 - count;
  LayoutBuffer layout;
  const char* const end = WriteLayout(layout.data(), negative, digits,
                                      count - TrailingZeroDigits(words),
                                      decimal.exponent + count - 1, count);
  text.append(layout.data(), static_cast<std::size_t>(end - layout.data()));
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
  DecimalDigits rounded;
  if (!QuickRoundToDigits(bits, significant_digits, HalfWay::ToEven, rounded)) {
    rounded = ExactRoundToDigits(bits, significant_digits, HalfWay::ToEven);
  }
  if (significant_digits <= 24) {
    AppendRoundedLayout(text, bits.negative(), rounded, significant_digits);
  } else {
    AppendLayout(text, bits.negative(), rounded, significant_digits);
  }
}

std::string GeneralText(ExtendedBits bits, int significant_digits) {
  std::string text;
  AppendGeneralText(text, bits, significant_digits);
  return text;
}

}  // namespace tessaline
