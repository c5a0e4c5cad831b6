#include "text/decimal_conversion.h"

#include <gtest/gtest.h>

// Before mpfr.h, which declares its functions of intmax_t only after <cstdint>.
#include <cstdint>
#include <mpfr.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "hardware_extended.h"
#include "numeric/error.h"
#include "numeric/extended_bits.h"
#include "text/number_text.h"

namespace tessaline {
namespace {

constexpr std::uint64_t kLargestSignificand = ~std::uint64_t{0};
constexpr int kLargestField = 0x7FFE;

std::string Hex(ExtendedBits bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

std::string Hex(const std::optional<ExtendedBits>& bits) {
  return bits.has_value() ? Hex(bits.value_or(ExtendedBits{})) : "too large";
}

// Both too large, or the same fields.
bool Same(const std::optional<ExtendedBits>& a, const std::optional<ExtendedBits>& b) {
  if (!a || !b) return !a && !b;
  return a->significand == b->significand && a->sign_exponent == b->sign_exponent;
}

// The program's reading of a text with a decimal point; empty when it is refused.
std::optional<ExtendedBits> Read(const std::string& text) {
  try {
    return BitsOf(TextToNumber(text, '.'));
  } catch (const TessalineError&) {
    return std::nullopt;
  }
}

// The next value up in magnitude, from the fields: a carry out of the significand moves to
// the next exponent, and from the largest finite value on there is none (too large).
std::optional<ExtendedBits> NextUp(ExtendedBits bits) {
  if (++bits.significand == 0) {
    bits.significand = kIntegerBit;
    ++bits.sign_exponent;
  } else if (bits.exponent_field() == 0 && bits.significand == kIntegerBit) {
    bits.sign_exponent |= 1;  // the largest subnormal plus one unit is the smallest normal
  }
  if (bits.exponent_field() > kLargestField) return std::nullopt;
  return bits;
}

// The exact decimal digits of the midpoint between the value of some fields and the next
// one up, (2 significand + 1) x 2^(unit exponent - 1), as MPFR writes them: the value is
// 0.<digits> x 10^exponent.
struct Midpoint {
  bool negative;
  std::string digits;
  long exponent;
  std::string Text(const std::string& digits_written) const {
    return (negative ? "-0." : "0.") + digits_written + "e" + std::to_string(exponent);
  }
};

Midpoint ExactMidpoint(ExtendedBits bits) {
  const int field = bits.exponent_field();
  // A subnormal's unit is that of the smallest exponent field.
  const long unit_exponent = (field == 0 ? 1 : field) - kExponentBias - 63;
  const long binary = unit_exponent - 1;
  mpfr_t x;
  mpfr_init2(x, 80);
  mpfr_set_uj(x, bits.significand, MPFR_RNDN);
  mpfr_mul_2ui(x, x, 1, MPFR_RNDN);
  mpfr_add_ui(x, x, 1, MPFR_RNDN);
  mpfr_mul_2si(x, x, binary, MPFR_RNDN);
  // An odd 65-bit integer times 2^binary has at most 65 log10(2) + |binary| log10(5 or 2)
  // + 1 significant digits; more than that are written as zeros, so the text is exact.
  const long digits = 23 + (binary < 0 ? (-binary * 7) / 10 : (binary * 31) / 100);
  mpfr_exp_t exponent = 0;
  char* written = mpfr_get_str(nullptr, &exponent, 10, static_cast<std::size_t>(digits), x,
                               MPFR_RNDN);
  Midpoint midpoint{bits.negative(), written, exponent};
  mpfr_free_str(written);
  mpfr_clear(x);
  midpoint.digits.erase(midpoint.digits.find_last_not_of('0') + 1);
  return midpoint;
}

// The three texts at a midpoint: exactly on it (ties to the even neighbour), a hair below
// (the last digit one less, then nines) and a hair above (a one far beyond the last digit).
void CheckAroundMidpoint(ExtendedBits below, int& failures) {
  const Midpoint midpoint = ExactMidpoint(below);
  std::string lowered = midpoint.digits;
  --lowered.back();
  const std::optional<ExtendedBits> above = NextUp(below);
  const struct {
    std::string text;
    std::optional<ExtendedBits> expected;
  } cases[] = {
      {midpoint.Text(midpoint.digits), (below.significand & 1) == 0 ? std::optional(below) : above},
      {midpoint.Text(lowered + "99999999999999999999"), below},
      {midpoint.Text(midpoint.digits + "0000000000000000000001"), above},
  };
  for (const auto& c : cases) {
    const std::optional<ExtendedBits> read = Read(c.text);
    bool same = Same(read, c.expected);
#if TESSALINE_HARDWARE_X87
    // The C library on the same text, too large being an infinity.
    const long double reference = std::strtold(c.text.c_str(), nullptr);
    const std::optional<ExtendedBits> library =
        std::isinf(reference) ? std::nullopt : std::optional(testing::HardwareBits(reference));
    same = same && Same(read, library);
#endif
    if (!same && ++failures <= 10) {
      ADD_FAILURE() << "text " << c.text.substr(0, 80) << "... (" << c.text.size()
                    << " characters): read " << Hex(read) << ", expected " << Hex(c.expected);
    }
  }
}

struct MidpointGroup {
  const char* name;
  int count;
  int lowest_field;  // of the value below the midpoint; 0 for subnormals
  int highest_field;
};

class AroundMidpoints : public ::testing::TestWithParam<MidpointGroup> {};

TEST_P(AroundMidpoints, ReadToTheNearestWithTiesToEven) {
  const MidpointGroup& group = GetParam();
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<int> field(group.lowest_field, group.highest_field);
  int failures = 0;
  for (int k = 0; k < group.count; ++k) {
    const int f = field(random);
    const std::uint64_t significand = f == 0 ? random() >> 1 : random() | kIntegerBit;
    const std::uint16_t sign = (k & 1) != 0 ? 0x8000 : 0;
    CheckAroundMidpoint(ExtendedBits{significand, static_cast<std::uint16_t>(sign | f)}, failures);
  }
  EXPECT_EQ(failures, 0);
}

// Moderate values have midpoints of tens of digits, the extremes of thousands.
INSTANTIATE_TEST_SUITE_P(
    Groups, AroundMidpoints,
    ::testing::Values(MidpointGroup{"Near1", 60000, kExponentBias - 70, kExponentBias + 70},
                      MidpointGroup{"WholeRange", 300, 1, kLargestField},
                      MidpointGroup{"Subnormal", 100, 0, 0},
                      MidpointGroup{"Largest", 300, kLargestField - 3, kLargestField}),
    [](const auto& info) { return std::string(info.param.name); });

// The boundaries of the format, each a midpoint with its neighbours.
TEST(FormatBoundaries, ReadToTheNearestWithTiesToEven) {
  const ExtendedBits cases[] = {
      {0, 0},                                       // half the smallest subnormal
      {1, 0},                                       // the smallest subnormal and the next
      {kIntegerBit - 1, 0},                         // the largest subnormal, the smallest normal
      {kIntegerBit, 1},                             // the smallest normal and the next
      {kLargestSignificand, kExponentBias},         // the largest value below 2
      {kIntegerBit, kExponentBias},                 // 1 and 1 + 2^-63
      {kLargestSignificand - 1, kLargestField},     // below the largest finite value
      {kLargestSignificand, kLargestField},         // the largest finite value, then too large
      {kLargestSignificand, 0x8000 | kLargestField},
  };
  int failures = 0;
  for (const ExtendedBits& below : cases) CheckAroundMidpoint(below, failures);
  EXPECT_EQ(failures, 0);
}

struct ExtremeExponentCase {
  const char* name;
  bool negative;
  const char* digits;
  long long exponent;
  std::optional<ExtendedBits> expected;
};

class NearestExtendedAtExtremeExponents : public ::testing::TestWithParam<ExtremeExponentCase> {};

// Trailing zeros and the digit count add to the exponent, which must not overflow on the way.
TEST_P(NearestExtendedAtExtremeExponents, IsTooLargeOrZero) {
  const ExtremeExponentCase& c = GetParam();
  const std::optional<ExtendedBits> got = NearestExtended(c.negative, c.digits, c.exponent);
  EXPECT_TRUE(Same(got, c.expected)) << Hex(got) << ", expected " << Hex(c.expected);
}

constexpr long long kLargestExponent = std::numeric_limits<long long>::max();
constexpr long long kSmallestExponent = std::numeric_limits<long long>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestExtendedAtExtremeExponents,
    ::testing::Values(
        ExtremeExponentCase{"OneELargest", false, "1", kLargestExponent, std::nullopt},
        ExtremeExponentCase{"TenELargest", false, "10", kLargestExponent, std::nullopt},
        ExtremeExponentCase{"Minus1234ELargest", true, "001234", kLargestExponent, std::nullopt},
        ExtremeExponentCase{"OneESmallest", false, "1", kSmallestExponent, ExtendedBits{0, 0}},
        ExtremeExponentCase{"Minus999ESmallest", true, "999", kSmallestExponent,
                            ExtendedBits{0, 0x8000}},
        ExtremeExponentCase{"ZeroELargest", false, "00", kLargestExponent, ExtendedBits{0, 0}},
        // 10^-4950 is 2.74 times the smallest subnormal: the bounds leave it alone.
        ExtremeExponentCase{"OneEMinus4950", false, "1", -4950, ExtendedBits{3, 0}},
        ExtremeExponentCase{"OneE4933", false, "1", 4933, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A positive value rounded to 15 digits, decided by a remainder of one half or more.
struct Rounded {
  std::uint64_t significand;
  int exponent;
  bool operator==(const Rounded&) const = default;
};

Rounded Carried(std::uint64_t significand, int exponent) {
  if (significand == 1'000'000'000'000'000) return Rounded{significand / 10, exponent + 1};
  return Rounded{significand, exponent};
}

// Exact halves at the 15th digit: (d + 1/2) x 10^j = (2 d + 1) 5^j x 2^(j - 1) with d of 15
// digits, a value of the format when its odd part (2 d + 1) 5^j is an integer below 2^64.
// That takes j from -21 to 5: such ties exist only between about 1e-7 and 1e21.
TEST(RoundToFifteenDigits, ExactHalvesGoUpAndTheirNeighboursGoTheirWay) {
  std::mt19937_64 random(4127);
  int failures = 0;
  int made = 0;
  for (int k = 0; made < 100000; ++k) {
    const int j = static_cast<int>(random() % 27) - 21;
    // The odd number n = (2 d + 1) 5^j, so that the tie is n x 2^(j - 1).
    std::uint64_t five_to_j = 1;
    for (int i = 0; i < (j < 0 ? -j : j); ++i) five_to_j *= 5;
    std::uint64_t d = 0;
    std::uint64_t n = 0;
    if (j >= 0) {
      d = 100'000'000'000'000 + random() % 900'000'000'000'000;
      if (2 * d + 1 > kLargestSignificand / five_to_j) continue;
      n = (2 * d + 1) * five_to_j;
    } else {
      // 2 d + 1 = c 5^-j with c odd and d of 15 digits.
      const std::uint64_t lowest_c = (200'000'000'000'001 + five_to_j - 1) / five_to_j;
      const std::uint64_t highest_c = 1'999'999'999'999'999 / five_to_j;
      if (highest_c < lowest_c) continue;
      const std::uint64_t c = (lowest_c + random() % (highest_c - lowest_c + 1)) | 1;
      if (c > highest_c) continue;
      n = c;
      d = (c * five_to_j - 1) / 2;
    }
    ++made;
    // n x 2^(j - 1) from its fields: n shifted up to the integer bit.
    const int leading_zeros = std::countl_zero(n);
    const int field = kExponentBias + 63 - leading_zeros + j - 1;
    const ExtendedBits tie{n << leading_zeros, static_cast<std::uint16_t>(field)};
    ExtendedBits just_below = tie;
    --just_below.significand;
    ExtendedBits just_above = tie;
    ++just_above.significand;
    const struct {
      ExtendedBits bits;
      Rounded expected;
    } cases[] = {
        {tie, Carried(d + 1, j)},
        {just_below, Carried(d, j)},
        {just_above, Carried(d + 1, j)},
    };
    for (const auto& c : cases) {
      const FifteenDigits got = RoundToFifteenDigits(c.bits);
      if (!(Rounded{got.significand, got.exponent} == c.expected) && ++failures <= 10) {
        ADD_FAILURE() << Hex(c.bits) << ": " << got.significand << "e" << got.exponent
                      << ", expected " << c.expected.significand << "e" << c.expected.exponent;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

#if TESSALINE_HARDWARE_X87

// The C library's 16 digits truncated (exact, which the rounding mode toward zero makes it
// print), rounded half up to 15.
Rounded LibraryRounded(long double magnitude) {
  char printed[64];
  const int rounding = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  std::snprintf(printed, sizeof printed, "%.15Le", magnitude);
  std::fesetround(rounding);
  std::uint64_t sixteen = 0;
  const char* p = printed;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') sixteen = sixteen * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  const int exponent = std::atoi(p + 1);
  return Carried(sixteen / 10 + (sixteen % 10 >= 5 ? 1 : 0), exponent - 14);
}

struct BitsGroup {
  const char* name;
  int count;
  int lowest_field;
  int highest_field;
};

class NumberToTextAgainstTheLibrary : public ::testing::TestWithParam<BitsGroup> {};

// Random bit patterns: the class as the x87's own tests give it, the digits as the library
// prints them.
TEST_P(NumberToTextAgainstTheLibrary, RandomBitPatterns) {
  const BitsGroup& group = GetParam();
  std::mt19937_64 random(1122);
  std::uniform_int_distribution<int> field(group.lowest_field, group.highest_field);
  int failures = 0;
  for (int k = 0; k < group.count; ++k) {
    const std::uint64_t draw = random();
    ExtendedBits bits{random(), static_cast<std::uint16_t>((draw & 0x8000) | field(random))};
    // Mostly normal numbers, where the digits are; every encoding now and then.
    if ((draw >> 16) % 8 != 0) bits.significand |= kIntegerBit;
    const long double hardware = testing::HardwareValue(bits);
    const std::string shown = NumberToText(FromBits(bits), '.');
    bool same = false;
    if (std::isnan(hardware)) {
      same = shown == "NAN";
    } else if (std::isinf(hardware)) {
      same = shown == (std::signbit(hardware) ? "-INF" : "INF");
    } else if (std::fpclassify(hardware) != FP_NORMAL) {
      same = shown == "0";
    } else {
      // The library prints a pseudo-denormal as half its value; the x87 computes with it
      // as the normal number with exponent field 1, which the program shows.
      ExtendedBits magnitude{bits.significand, static_cast<std::uint16_t>(bits.exponent_field())};
      if (magnitude.sign_exponent == 0) magnitude.sign_exponent = 1;
      const FifteenDigits got = RoundToFifteenDigits(bits);
      same = (shown[0] == '-') == std::signbit(hardware) &&
             Rounded{got.significand, got.exponent} ==
                 LibraryRounded(testing::HardwareValue(magnitude));
    }
    if (!same && ++failures <= 10) ADD_FAILURE() << Hex(bits) << " shown " << shown;
  }
  EXPECT_EQ(failures, 0);
}

// Every encoding over the whole range, and the numbers that the table and the presets hold.
INSTANTIATE_TEST_SUITE_P(
    Groups, NumberToTextAgainstTheLibrary,
    ::testing::Values(BitsGroup{"WholeRange", 100000, 0, kExponentAllOnes},
                      BitsGroup{"Near1", 300000, kExponentBias - 70, kExponentBias + 70}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextGroup {
  const char* name;
  int count;
  int most_digits;
  int lowest_order;  // the value lies in [10^(order - 1), 10^order)
  int highest_order;
};

class TextToNumberAgainstTheLibrary : public ::testing::TestWithParam<TextGroup> {};

// Random decimal texts, with a decimal point anywhere or none, against strtold.
TEST_P(TextToNumberAgainstTheLibrary, RandomTexts) {
  const TextGroup& group = GetParam();
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> digit_count(1, group.most_digits);
  std::uniform_int_distribution<int> order(group.lowest_order, group.highest_order);
  int failures = 0;
  for (int k = 0; k < group.count; ++k) {
    const int n = digit_count(random);
    std::string digits;
    for (int i = 0; i < n; ++i) digits.push_back(static_cast<char>('0' + random() % 10));
    if (digits[0] == '0') digits[0] = '1';
    const int point = static_cast<int>(random() % static_cast<unsigned>(n + 1));
    std::string text = (k & 1) != 0 ? "-" : "";
    text += digits.substr(0, static_cast<std::size_t>(point));
    if (point < n || random() % 2 == 0) text += '.';
    text += digits.substr(static_cast<std::size_t>(point));
    // With point digits before the point, the value lies in [10^(order - 1), 10^order).
    text += "e" + std::to_string(order(random) - point);

    const std::optional<ExtendedBits> read = Read(text);
    const long double reference = std::strtold(text.c_str(), nullptr);
    const std::optional<ExtendedBits> library =
        std::isinf(reference) ? std::nullopt : std::optional(testing::HardwareBits(reference));
    if (!Same(read, library) && ++failures <= 10) {
      ADD_FAILURE() << "text " << text << ": read " << Hex(read) << ", library " << Hex(library);
    }
  }
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, TextToNumberAgainstTheLibrary,
    ::testing::Values(TextGroup{"Typed", 300000, 20, -20, 20},
                      TextGroup{"WholeRange", 60000, 40, -4960, 4940},
                      TextGroup{"Subnormal", 20000, 40, -4955, -4928},
                      TextGroup{"NearOverflow", 20000, 40, 4930, 4934}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

// The rounding in 128 and 192-bit integers against the exact path with big integers, for
// every count and both ways of rounding a half, where the quick one takes the value: random
// significands over the exponents it covers and beyond, and ties at the last digit kept
// (k / 2^j with k odd has j digits after the point, the last a 5).
TEST(QuickRoundToDigits, GivesTheExactDigits) {
  std::mt19937_64 random(20270102);
  int failures = 0, taken = 0;
  for (int k = 0; k < 300000; ++k) {
    ExtendedBits bits{random() | kIntegerBit,
                      static_cast<std::uint16_t>(0x3FFF - 140 + static_cast<int>(random() % 281))};
    if (k % 3 == 0) {
      // A tie at the count-th digit where one exists: few significant bits.
      const int width = 1 + static_cast<int>(random() % 64);
      bits.significand = ((random() | 1) << (64 - width)) | kIntegerBit;
    }
    const int count = 1 + k % kMostRoundedDigits;
    for (const HalfWay half_way : {HalfWay::Up, HalfWay::ToEven}) {
      DecimalDigits quick{};
      if (!QuickRoundToDigits(bits, count, half_way, quick)) continue;
      ++taken;
      const DecimalDigits exact = ExactRoundToDigits(bits, count, half_way);
      if ((quick.significand != exact.significand || quick.exponent != exact.exponent) &&
          ++failures <= 10) {
        ADD_FAILURE() << Hex(bits) << " " << count << " digits"
                      << (half_way == HalfWay::Up ? ", half up" : ", half to even")
                      << ": exponent " << quick.exponent << " against " << exact.exponent;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  // Most of these lie where the quick rounding applies.
  EXPECT_GT(taken, 300000);
}

}  // namespace
}  // namespace tessaline
