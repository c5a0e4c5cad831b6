#include "text/general_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
// Before mpfr.h, which declares its functions of intmax_t only after <cstdint>.
#include <mpfr.h>
#include <random>
#include <string>

#include "hardware_extended.h"
#include "numeric/extended_bits.h"
#include "numeric/int128.h"

namespace tessaline {
namespace {

constexpr int kTraceDigits = 21;
constexpr std::uint16_t kNegative = 0x8000;
constexpr int kLargestField = 0x7FFE;

// Texts the x87 long double gives through to_chars, which every build must write alike.
struct KnownCase {
  const char* name;
  ExtendedBits bits;
  const char* shortest;
  const char* traced;  // 21 significant digits
};

class KnownTexts : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownTexts, AreWritten) {
  const KnownCase& c = GetParam();
  EXPECT_EQ(ShortestGeneralText(c.bits), c.shortest);
  EXPECT_EQ(GeneralText(c.bits, kTraceDigits), c.traced);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KnownTexts,
    ::testing::Values(
        KnownCase{"One", {kIntegerBit, 0x3FFF}, "1", "1"},
        KnownCase{"NegativeZero", {0, kNegative}, "-0", "-0"},
        KnownCase{"NearestToOneTenth", {0xCCCCCCCCCCCCCCCDULL, 0x3FFB}, "0.1",
                  "0.100000000000000000001"},
        KnownCase{"TwoToThe64", {kIntegerBit, 0x3FFF + 64}, "1.8446744073709551616e+19",
                  "18446744073709551616"},
        KnownCase{"NegativeMillion", {0xF424000000000000ULL, 0xC012}, "-1e+06", "-1000000"},
        KnownCase{"SmallestSubnormal", {1, 0}, "4e-4951", "3.64519953188247460253e-4951"},
        KnownCase{"LargestFinite", {~0ULL, kLargestField}, "1.189731495357231765e+4932",
                  "1.18973149535723176502e+4932"},
        KnownCase{"JustBelowTenToTheMinus5", {0xA7C5AC471B478423ULL, 0x3FEE}, "1e-05",
                  "9.99999999999999999995e-06"},
        // 58316764071156583874560: ...875e+22 is 440 away, ...874e+22 (the library's) 560.
        KnownCase{"NearestOfTheShortest", {0xC595BAD6B423EFDCULL, 0x404A},
                  "5.8316764071156583875e+22", "5.83167640711565838746e+22"},
        KnownCase{"Infinity", {kIntegerBit, 0x7FFF}, "inf", "inf"},
        KnownCase{"NegativeQuietNaN", {0xC000000000000000ULL, 0xFFFF}, "-nan", "-nan"},
        KnownCase{"Unnormal", {1, 0x3FFF}, "nan", "nan"}),
    [](const auto& info) { return std::string(info.param.name); });

// The writers store their digits eight at a time, a few bytes past the text's end: on values
// of the longest texts (a sign, four exponent digits, "0.000", 34 digits with a point), at
// every count, the text written in the middle of a buffer is the string form's, and nothing
// before the place given or beyond its room is touched.
struct LongCase {
  const char* name;
  ExtendedBits bits;
};

class WrittenText : public ::testing::TestWithParam<LongCase> {};

TEST_P(WrittenText, StaysWithinItsRoom) {
  constexpr std::size_t kGuard = 32;
  const ExtendedBits bits = GetParam().bits;
  for (int digits = 0; digits <= 34; ++digits) {
    std::string buffer(kGuard + kGeneralTextRoom + kGuard, '#');
    char* const to = buffer.data() + kGuard;
    // 0 stands for the shortest text.
    const char* const end =
        digits == 0 ? WriteShortestGeneralText(to, bits) : WriteGeneralText(to, bits, digits);
    const std::string expected =
        digits == 0 ? ShortestGeneralText(bits) : GeneralText(bits, digits);
    EXPECT_EQ(std::string(to, static_cast<std::size_t>(end - to)), expected) << digits << " digits";
    EXPECT_EQ(buffer.substr(0, kGuard), std::string(kGuard, '#')) << digits << " digits";
    EXPECT_EQ(buffer.substr(kGuard + kGeneralTextRoom), std::string(kGuard, '#'))
        << digits << " digits";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrittenText,
    ::testing::Values(LongCase{"NegativeSmallestSubnormal", {1, kNegative}},
                      LongCase{"NegativeSmallestNormal", {~0ULL, kNegative | 1}},
                      LongCase{"NegativeLargestFinite", {~0ULL, kNegative | kLargestField}},
                      LongCase{"NegativeBelowOneThousandth", {~0ULL, kNegative | (0x3FFF - 11)}},
                      LongCase{"NegativeNearTwoToThe100", {~0ULL, kNegative | (0x3FFF + 100)}},
                      LongCase{"NegativeNearTwoToThe110", {~0ULL, kNegative | (0x3FFF + 110)}}),
    [](const auto& info) { return std::string(info.param.name); });

#if TESSALINE_HARDWARE_X87

std::string Hardware(ExtendedBits bits) {
  char text[128];
  const auto end = std::to_chars(text, text + sizeof text, testing::HardwareValue(bits),
                                 std::chars_format::general).ptr;
  return std::string(text, end);
}

std::string Hardware(ExtendedBits bits, int digits) {
  char text[128];
  const auto end = std::to_chars(text, text + sizeof text, testing::HardwareValue(bits),
                                 std::chars_format::general, digits).ptr;
  return std::string(text, end);
}

std::string Hex(ExtendedBits bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

// |text - value| < |other - value|, to 1024 bits, plenty for texts of equal length that
// differ in their last digit and are not equally near.
bool Nearer(const std::string& text, const std::string& other, ExtendedBits bits) {
  mpfr_t value, a, b;
  mpfr_inits2(1024, value, a, b, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_ld(value, testing::HardwareValue(bits), MPFR_RNDN);
  mpfr_set_str(a, text.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(b, other.c_str(), 10, MPFR_RNDN);
  mpfr_sub(a, a, value, MPFR_RNDN);
  mpfr_sub(b, b, value, MPFR_RNDN);
  const bool nearer = mpfr_cmpabs(a, b) < 0;
  mpfr_clears(value, a, b, static_cast<mpfr_ptr>(nullptr));
  return nearer;
}

// The shortest text is the hardware's, or of the same length, reading back as the same
// value, and nearer to it than the hardware's: the library's shortest form gives some texts
// that are not the nearest of their length (digits of some large values come out one below),
// counted in not_nearest.
bool SameOrNearer(const std::string& shortest, const std::string& hardware, ExtendedBits bits,
                  int& not_nearest) {
  if (shortest == hardware) return true;
  const bool nearer = shortest.size() == hardware.size() &&
                      std::strtold(shortest.c_str(), nullptr) ==
                          std::strtold(hardware.c_str(), nullptr) &&
                      Nearer(shortest, hardware, bits);
  if (nearer) ++not_nearest;
  return nearer;
}

// Both forms against the hardware's; the first few differences are reported. The library
// writes a pseudo-denormal with rounded digits as the subnormal without its integer bit, a
// value that the x87 does not give it; it is compared with the normal number of its value.
void Compare(ExtendedBits bits, int digits, int& failures, int& not_nearest) {
  const std::string shortest = ShortestGeneralText(bits), expected_shortest = Hardware(bits);
  if (!SameOrNearer(shortest, expected_shortest, bits, not_nearest) && ++failures <= 10) {
    ADD_FAILURE() << Hex(bits) << " shortest: " << shortest << ", hardware "
                  << expected_shortest;
  }
  ExtendedBits same_value = bits;
  if (bits.exponent_field() == 0 && (bits.significand & kIntegerBit) != 0) {
    same_value.sign_exponent |= 1;
  }
  const std::string rounded = GeneralText(bits, digits), expected = Hardware(same_value, digits);
  if (rounded != expected && ++failures <= 10) {
    ADD_FAILURE() << Hex(bits) << " " << digits << " digits: " << rounded << ", hardware "
                  << expected;
  }
}

struct EdgeCase {
  const char* name;
  ExtendedBits bits;
};

class AgainstHardwareEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(AgainstHardwareEdges, WriteTheSameTexts) {
  const ExtendedBits bits = GetParam().bits;
  int failures = 0, not_nearest = 0;
  for (const int digits : {1, 2, 6, 15, 17, 20, 21, 22, 34}) {
    const auto negated = static_cast<std::uint16_t>(bits.sign_exponent ^ kNegative);
    Compare(bits, digits, failures, not_nearest);
    Compare(ExtendedBits{bits.significand, negated}, digits, failures, not_nearest);
  }
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, AgainstHardwareEdges,
    ::testing::Values(
        EdgeCase{"Zero", {0, 0}}, EdgeCase{"One", {kIntegerBit, 0x3FFF}},
        EdgeCase{"SmallestSubnormal", {1, 0}}, EdgeCase{"LargestSubnormal", {kIntegerBit - 1, 0}},
        EdgeCase{"SmallestNormal", {kIntegerBit, 1}},
        EdgeCase{"SmallestNormalAsPseudoDenormal", {kIntegerBit, 0}},
        EdgeCase{"PseudoDenormal", {kIntegerBit | 12345, 0}},
        EdgeCase{"LargestFinite", {~0ULL, kLargestField}},
        EdgeCase{"LargestPowerOfTwo", {kIntegerBit, kLargestField}},
        EdgeCase{"LargestInteger64", {~0ULL, 0x3FFF + 63}},
        EdgeCase{"TenToThe21Nearest", {0xD8D726B7177A8000ULL, 0x3FFF + 69}},
        EdgeCase{"JustBelowTenToThe6", {0xF423FFFFFFFFFFFFULL, 0x3FFF + 19}},
        EdgeCase{"JustBelowTenToTheMinus4", {0xD1B71758E219652BULL, 0x3FF1}},
        EdgeCase{"TenToTheMinus4Nearest", {0xD1B71758E219652CULL, 0x3FF1}},
        EdgeCase{"Infinity", {kIntegerBit, 0x7FFF}},
        EdgeCase{"QuietNaN", {0xC000000000000000ULL, 0x7FFF}},
        EdgeCase{"SignallingNaN", {kIntegerBit | 1, 0x7FFF}},
        EdgeCase{"PseudoInfinity", {0, 0x7FFF}}, EdgeCase{"PseudoNaN", {1, 0x7FFF}},
        EdgeCase{"Unnormal", {kIntegerBit - 1, 0x3FFF}}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
constexpr int kCountDivisor = 16;  // the sanitizers' build is many times slower
#else
constexpr int kCountDivisor = 1;
#endif

// Random bit patterns of one kind, compared in both forms, the trace's 21 digits.
struct RandomGroup {
  const char* name;
  int count;
  ExtendedBits (*make)(std::mt19937_64& random);
};

class AgainstHardwareRandom : public ::testing::TestWithParam<RandomGroup> {};

TEST_P(AgainstHardwareRandom, WriteTheSameTexts) {
  const RandomGroup& group = GetParam();
  std::mt19937_64 random(20261222);
  int failures = 0, not_nearest = 0;
  for (int k = 0; k < group.count / kCountDivisor; ++k) {
    Compare(group.make(random), kTraceDigits, failures, not_nearest);
  }
  EXPECT_EQ(failures, 0);
  if (not_nearest > 0) std::printf("%d shortest texts nearer than the library's\n", not_nearest);
}

std::uint16_t RandomSign(std::mt19937_64& random) { return (random() & 1) != 0 ? kNegative : 0; }

ExtendedBits AnyBits(std::mt19937_64& random) {
  return {random(), static_cast<std::uint16_t>(random())};
}

// The exponents that the model's values have.
ExtendedBits NearOne(std::mt19937_64& random) {
  const int field = 0x3FFF - 80 + static_cast<int>(random() % 161);
  return {random() | kIntegerBit, static_cast<std::uint16_t>(RandomSign(random) | field)};
}

ExtendedBits WholeRange(std::mt19937_64& random) {
  const int field = 1 + static_cast<int>(random() % kLargestField);
  return {random() | kIntegerBit, static_cast<std::uint16_t>(RandomSign(random) | field)};
}

ExtendedBits Subnormal(std::mt19937_64& random) {
  return {random() >> (random() % 64), RandomSign(random)};
}

// An integer of up to 64 bits, its low bits cleared at random so that it has few digits.
ExtendedBits Integer(std::mt19937_64& random) {
  const int length = 1 + static_cast<int>(random() % 64);
  const int zeros = static_cast<int>(random() % length);
  const std::uint64_t n = ((random() | kIntegerBit) >> (64 - length)) >> zeros << zeros;
  const int field = 0x3FFF + length - 1;
  return {n << (64 - length), static_cast<std::uint16_t>(RandomSign(random) | field)};
}

// A power of two, where the gap below is half the gap above.
ExtendedBits PowerOfTwo(std::mt19937_64& random) {
  const int field = 1 + static_cast<int>(random() % kLargestField);
  return {kIntegerBit, static_cast<std::uint16_t>(RandomSign(random) | field)};
}

// k / 2^j with k odd, exactly 22 significant digits ending in 5: a tie at the 21st digit.
ExtendedBits TieAtDigit21(std::mt19937_64& random) {
  const int j = 3 + static_cast<int>(random() % 10);
  u128 five_to_j = 1;
  for (int i = 0; i < j; ++i) five_to_j *= 5;
  u128 ten_to_21 = 1;
  for (int i = 0; i < 21; ++i) ten_to_21 *= 10;
  const u128 lowest = (ten_to_21 + five_to_j - 1) / five_to_j;
  u128 highest = 10 * ten_to_21 / five_to_j;
  if (highest > UINT64_MAX) highest = UINT64_MAX;
  const std::uint64_t k =
      static_cast<std::uint64_t>(lowest + random() % (highest - lowest)) | 1;
  const int zeros = __builtin_clzll(k);
  return {k << zeros, static_cast<std::uint16_t>(RandomSign(random) | (0x3FFF + 63 - zeros - j))};
}

// Values near one, as the model's mostly are, convert in 128-bit integers and are the most;
// values of large exponents each take big integers of thousands of bits, so fewer of them.
INSTANTIATE_TEST_SUITE_P(
    Groups, AgainstHardwareRandom,
    ::testing::Values(RandomGroup{"AnyBits", 5000, AnyBits},
                      RandomGroup{"NearOne", 600000, NearOne},
                      RandomGroup{"WholeRange", 5000, WholeRange},
                      RandomGroup{"Subnormal", 5000, Subnormal},
                      RandomGroup{"Integer", 200000, Integer},
                      RandomGroup{"PowerOfTwo", 5000, PowerOfTwo},
                      RandomGroup{"TieAtDigit21", 200000, TieAtDigit21}),
    [](const auto& info) { return std::string(info.param.name); });

// Near a power of ten, a few places either side: where the decimal order changes, where
// rounding carries into a new digit, and, for 10^count and 10^(count - 56), the bounds of the
// range that 128-bit and 192-bit integers cover.
ExtendedBits NearPowerOfTen(std::mt19937_64& random) {
  const int power = -60 + static_cast<int>(random() % 121);
  long double x = 1.0L;
  for (int k = 0; k < (power < 0 ? -power : power); ++k) x = power < 0 ? x / 10.0L : x * 10.0L;
  ExtendedBits bits = testing::HardwareBits(x);
  bits.significand += static_cast<std::uint64_t>(random() % 9) - 4;
  bits.significand |= kIntegerBit;
  bits.sign_exponent |= RandomSign(random);
  return bits;
}

// Every count from 1 to 34 in turn, against the C library's %.NLg of the same long double,
// an independent judge: glibc writes it from the exact value, ties to even. 10^6 values in
// all, most of the trace's range.
struct PrintfGroup {
  const char* name;
  int count;
  ExtendedBits (*make)(std::mt19937_64& random);
};

class AgainstPrintfRandom : public ::testing::TestWithParam<PrintfGroup> {};

TEST_P(AgainstPrintfRandom, WriteTheSameTexts) {
  const PrintfGroup& group = GetParam();
  std::mt19937_64 random(20270102);
  int failures = 0;
  for (int k = 0; k < group.count / kCountDivisor; ++k) {
    const ExtendedBits bits = group.make(random);
    const int digits = 1 + k % 34;
    // A pseudo-denormal, which the library does not print as the x87 reads it, as the normal
    // number of its value.
    ExtendedBits same_value = bits;
    if (bits.exponent_field() == 0 && (bits.significand & kIntegerBit) != 0) {
      same_value.sign_exponent |= 1;
    }
    char expected[96];
    std::snprintf(expected, sizeof expected, "%.*Lg", digits, testing::HardwareValue(same_value));
    const std::string text = GeneralText(bits, digits);
    if (text != expected && ++failures <= 10) {
      ADD_FAILURE() << Hex(bits) << " " << digits << " digits: " << text << ", printf "
                    << expected;
    }
  }
  EXPECT_EQ(failures, 0);
}

// The trace's values: magnitudes from 2^-30 to 2^10, about 1e-9 to 1e3.
ExtendedBits TraceRange(std::mt19937_64& random) {
  const int field = 0x3FFF - 30 + static_cast<int>(random() % 41);
  return {random() | kIntegerBit, static_cast<std::uint16_t>(RandomSign(random) | field)};
}

INSTANTIATE_TEST_SUITE_P(
    Groups, AgainstPrintfRandom,
    ::testing::Values(PrintfGroup{"TraceRange", 500000, TraceRange},
                      PrintfGroup{"NearOne", 200000, NearOne},
                      PrintfGroup{"NearPowerOfTen", 200000, NearPowerOfTen},
                      PrintfGroup{"Integer", 100000, Integer},
                      PrintfGroup{"WholeRange", 5000, WholeRange},
                      PrintfGroup{"Subnormal", 5000, Subnormal}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace tessaline
