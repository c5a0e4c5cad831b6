#include "text/general_text.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// The sign and the text of a value that has no digits, at `to`; returns the end.
char* WriteSpecial(char* to, ExtendedBits bits, Kind kind) {
  if (bits.negative()) *to++ = '-';
  const std::string_view text = kind == Kind::Zero ? "0" : kind == Kind::Infinity ? "inf" : "nan";
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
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

// (x86-64 makes them in SSE2 lanes below, and has no call of this one.)
[[maybe_unused, gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t v) {
  const std::uint64_t fours = (v / 10'000) | (static_cast<std::uint64_t>(v % 10'000) << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((fours - 100 * hundreds) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  return tens | ((pairs - 10 * tens) << 8);
}

// The digits of n < 10^24, exactly 24 of them with leading zeros, as three words of digit
// values. 10^16 = 2^16 x 5^16 and n / 2^16 < 2^64, so the split into the first 8 and the last
// 16 is one division of 64 bits by a constant, which the compiler makes a product. On x86-64
// the pieces of 4 digits are split on in SSE2's 16-bit lanes, all six at once: x / 100 is the
// high half of x x 5243 shifted by 3 for x < 10^4, y / 10 the high half of y x 6592 for
// y < 100.
[[gnu::always_inline]] inline std::array<std::uint64_t, 3> TwentyFourDigits(u128 n) {
  constexpr std::uint64_t kFiveToTheSixteen = 152'587'890'625ULL;
  constexpr std::uint64_t kTenToTheEight = 100'000'000;
  constexpr std::uint64_t kTenToTheSixteen = kTenToTheEight * kTenToTheEight;
  const std::uint64_t high = static_cast<std::uint64_t>(n >> 16) / kFiveToTheSixteen;
  const auto low = static_cast<std::uint64_t>(n - static_cast<u128>(high) * kTenToTheSixteen);
  const std::array<std::uint32_t, 3> eights = {static_cast<std::uint32_t>(high),
                                               static_cast<std::uint32_t>(low / kTenToTheEight),
                                               static_cast<std::uint32_t>(low % kTenToTheEight)};
#if defined(__x86_64__)
  const auto four = [&eights](int k) {
    const std::uint32_t v = eights[static_cast<std::size_t>(k / 2)];
    return static_cast<short>(k % 2 == 0 ? v / 10'000 : v % 10'000);
  };
  const __m128i fours = _mm_setr_epi16(four(0), four(1), four(2), four(3), four(4), four(5), 0, 0);
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  const __m128i rest = _mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
  // Each pair in a 16-bit lane into its two digits, the first in the lower byte.
  const auto digits = [](__m128i pairs) {
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6592));
    const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    return _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
  };
  const __m128i first = digits(_mm_unpacklo_epi16(hundreds, rest));
  const __m128i last = digits(_mm_unpackhi_epi16(hundreds, rest));
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(first)),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(first, first))),
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(last))};
#else
  return {EightDigits(eights[0]), EightDigits(eights[1]), EightDigits(eights[2])};
#endif
}

// The trailing zero digits of such words: zero bytes at the top of the last nonzero word.
int TrailingZeroDigits(const std::array<std::uint64_t, 3>& words) {
  if (words[2] != 0) return std::countl_zero(words[2]) / 8;
  if (words[1] != 0) return 8 + std::countl_zero(words[1]) / 8;
  return 16 + std::countl_zero(words[0]) / 8;
}

// The first digits of a significand as characters in words, digit i in byte i % 8 of word
// i / 8, so that a word stored is eight digits in their order; '0's follow the significand's
// digits, which an integer's text takes as its zeros.
struct DigitWords {
  std::array<std::uint64_t, 5> words;
  int count;  // the significand's digits
  int kept;   // those up to the last nonzero one
};

constexpr std::uint64_t kZeros = 0x3030303030303030ULL;  // '0' in every byte

// 10^0 to 10^19, the powers of ten of 64 bits.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The digits of n, which has `count` digits, up to 24.
[[gnu::always_inline]] inline DigitWords WordsOfTwentyFour(u128 n, int count) {
  // Scaled to 24 digits, so that the first is in the first byte: by powers of ten of 64 bits,
  // 10^19 at most, so that each product is of 128 by 64 bits.
  const int scale = 24 - count;
  const u128 scaled = scale <= 19 ? n * kPowersOfTen[static_cast<std::size_t>(scale)]
                                  : n * kPowersOfTen[static_cast<std::size_t>(scale - 19)] *
                                        kPowersOfTen[19];
  const std::array<std::uint64_t, 3> values = TwentyFourDigits(scaled);
  return {{values[0] + kZeros, values[1] + kZeros, values[2] + kZeros, kZeros, kZeros},
          count,
          24 - TrailingZeroDigits(values)};
}

// The digits of any n > 0: below 10^24 as the shortest are, else (up to 39 digits) one by one.
DigitWords WordsOf(u128 n) {
  if (n < quick_rounding::WidePowerOfTen(24)) {
    // floor(bit width x log10 2), which 1233 / 2^12 gives for these widths, is the count of
    // digits or one less.
    const auto high = static_cast<std::uint64_t>(n >> 64);
    const int width = high != 0 ? 128 - std::countl_zero(high)
                                : 64 - std::countl_zero(static_cast<std::uint64_t>(n));
    const int estimate = (width * 1233) >> 12;
    const int count = estimate + (n >= quick_rounding::WidePowerOfTen(estimate) ? 1 : 0);
    return WordsOfTwentyFour(n, count);
  }
  DigitBuffer buffer;
  const std::string_view digits = DigitsOf(n, buffer);
  std::array<char, 40> characters;
  characters.fill('0');
  std::memcpy(characters.data(), digits.data(), digits.size());
  DigitWords words{{}, static_cast<int>(digits.size()),
                   static_cast<int>(digits.find_last_not_of('0') + 1)};
  std::memcpy(words.words.data(), characters.data(), characters.size());
  return words;
}

// Stores the first `count` digits at `to`, a word at a time, and returns the end; up to 7
// bytes beyond it are written too, which what follows overwrites or leaves beyond the text.
char* StoreDigits(char* to, const DigitWords& digits, int count) {
  for (int k = 0; 8 * k < count; ++k) std::memcpy(to + 8 * k, &digits.words[k], 8);
  return to + count;
}

// The same with a point after the first `before` of them: the words wholly before the point
// as they are, then the point's word put together in registers from the digits' word (the
// bytes before the point), the point, and the word moved up by one byte (the bytes after
// it), then the words moved up by one byte, each with the top byte of the word before it.
char* StoreDigitsWithPoint(char* to, const DigitWords& digits, int before, int count) {
  const int whole = before / 8;
  StoreDigits(to, digits, 8 * whole);
  const int point = 8 * (before % 8);
  const std::uint64_t word = digits.words[static_cast<std::size_t>(whole)];
  const std::uint64_t carried =
      whole > 0 ? digits.words[static_cast<std::size_t>(whole - 1)] >> 56 : 0;
  const std::uint64_t below = (std::uint64_t{1} << point) - 1;
  const std::uint64_t joined = (word & below) | (std::uint64_t{'.'} << point) |
                               (((word << 8) | carried) & ~(below << 8 | 0xFF));
  std::memcpy(to + 8 * whole, &joined, 8);
  for (int k = whole + 1; 8 * k < count + 1; ++k) {
    const std::uint64_t moved = (digits.words[static_cast<std::size_t>(k)] << 8) |
                                (digits.words[static_cast<std::size_t>(k - 1)] >> 56);
    std::memcpy(to + 8 * k, &moved, 8);
  }
  return to + count + 1;
}

// Writes at `to` the general layout of the digits with the first of them in the place of
// 10^order, their trailing zeros dropped, and returns the end.
char* WriteLayout(char* to, bool negative, const DigitWords& digits, int order,
                  int fixed_below) {
  const int kept = digits.kept;
  if (negative) *to++ = '-';
  if (order >= -4 && order < fixed_below) {
    if (order < 0) {
      // "0." and from none to three zeros, written as four and partly overwritten.
      std::memcpy(to, "0.000", 5);
      return StoreDigits(to + 1 - order, digits, kept);
    }
    if (kept <= order + 1) return StoreDigits(to, digits, order + 1);
    return StoreDigitsWithPoint(to, digits, order + 1, kept);
  }
  to = kept > 1 ? StoreDigitsWithPoint(to, digits, 1, kept) : StoreDigits(to, digits, 1);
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

// The longest text is 42 characters (a sign, 34 digits with their point and "e-4951"), and
// a store of digits may reach 7 bytes beyond where the text goes on.
static_assert(kGeneralTextRoom >= 42 + 8);

}  // namespace

char* WriteShortestGeneralText(char* to, ExtendedBits bits) {
  const Kind kind = KindOf(bits);
  if (kind != Kind::Finite) return WriteSpecial(to, bits, kind);
  const DecimalDigits shortest = ShortestDigits(bits);
  const DigitWords digits = WordsOf(shortest.significand);
  return WriteLayout(to, bits.negative(), digits, shortest.exponent + digits.count - 1,
                     kShortestFixedBelow);
}

char* WriteGeneralText(char* to, ExtendedBits bits, int significant_digits) {
  const Kind kind = KindOf(bits);
  if (kind != Kind::Finite) return WriteSpecial(to, bits, kind);
  DecimalDigits rounded;
  if (!QuickRoundToDigits(bits, significant_digits, HalfWay::ToEven, rounded)) {
    rounded = ExactRoundToDigits(bits, significant_digits, HalfWay::ToEven);
  }
  // Exactly significant_digits digits, as rounding gives: up to 24 made eight at once.
  const DigitWords digits =
      significant_digits <= 24
          ? WordsOfTwentyFour(rounded.significand, significant_digits)
          : WordsOf(rounded.significand);
  return WriteLayout(to, bits.negative(), digits, rounded.exponent + significant_digits - 1,
                     significant_digits);
}

std::string ShortestGeneralText(ExtendedBits bits) {
  std::array<char, kGeneralTextRoom> buffer;
  const char* const end = WriteShortestGeneralText(buffer.data(), bits);
  return std::string(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void AppendGeneralText(std::string& text, ExtendedBits bits, int significant_digits) {
  std::array<char, kGeneralTextRoom> buffer;
  const char* const end = WriteGeneralText(buffer.data(), bits, significant_digits);
  text.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

std::string GeneralText(ExtendedBits bits, int significant_digits) {
  std::string text;
  AppendGeneralText(text, bits, significant_digits);
  return text;
}

}  // namespace tessaline
