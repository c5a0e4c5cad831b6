#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "numeric/error.h"
#include "numeric/extended_bits.h"
#include "error_message.h"
#include "hardware_extended.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using namespace std::string_view_literals;
using Limits = std::numeric_limits<Extended>;
using testing::MessageOf;
using testing::SameBits;

constexpr char kSeparators[] = {',', '.'};

// The tables are written with a comma; the point form swaps the two signs, so a text that
// uses the other sign stays the other sign.
std::string WithSeparator(std::string_view comma_text, char separator) {
  std::string text(comma_text);
  if (separator == '.') {
    for (char& c : text) {
      if (c == ',') {
        c = '.';
      } else if (c == '.') {
        c = ',';
      }
    }
  }
  return text;
}

Extended FromBits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return tessaline::FromBits(ExtendedBits{significand, sign_exponent});
}

// 1e-4940, a subnormal, by its fields as the compiler rounds the literal on x86-64: a literal
// of a subnormal does not convert where long double is wider than the x87 format.
Extended Subnormal1EMinus4940() { return FromBits(0x0000, 0x0000000663278E62); }

// The neighbour towards zero of a value whose significand is not a power of two, from its
// fields, so that it means the same with any long double.
Extended OneBelow(Extended value) {
  ExtendedBits bits = BitsOf(value);
  --bits.significand;
  return tessaline::FromBits(bits);
}

struct ShownCase {
  Extended value;
  std::string_view comma_text;
};

TEST(NumberToText, WritesFifteenDigitsInFixedOrScientificForm) {
  const ShownCase cases[] = {
      {0.0005L, "0,0005"},
      {5e-5L, "5E-5"},
      {-200.0L, "-200"},
      {4.127L, "4,127"},
      {1e15L, "1E15"},
      {1e15L - 1.0L, "999999999999999"},
      {1.0L / 3.0L, "0,333333333333333"},
      {2.0L / 3.0L, "0,666666666666667"},
      {1.0L, "1"},
      {1.5L, "1,5"},
      {0.001L, "0,001"},
      {-0.0001L, "-0,0001"},
      {0.00001L, "1E-5"},
      {123456789012345.0L, "123456789012345"},
      {1234567890123456.0L, "1,23456789012346E15"},
      {1e100L, "1E100"},
      {-1.25e-300L, "-1,25E-300"},
      {Limits::max(), "1,18973149535723E4932"},
      {-Limits::min(), "-3,36210314311209E-4932"},
  };
  for (const char separator : kSeparators) {
    for (const ShownCase& c : cases) {
      const std::string expected = WithSeparator(c.comma_text, separator);
      EXPECT_EQ(NumberToText(c.value, separator), expected) << "separator " << separator;
    }
  }
}

// Values whose exact binary value ends in a remainder of exactly one half at the 15th
// digit: they go up, where rounding half to even would go down for an even 15th digit.
TEST(NumberToText, RoundsAnExactHalfUpAndJustBelowHalfDown) {
  const ShownCase cases[] = {
      {100000000000000.5L, "100000000000001"},
      {-100000000000000.5L, "-100000000000001"},
      {100000000000002.5L, "100000000000003"},
      {-100000000000002.5L, "-100000000000003"},
      {12345678901234.25L, "12345678901234,3"},
      {123456789012346500000.0L, "1,23456789012347E20"},
      {999999999999999.5L, "1E15"},
      {OneBelow(100000000000000.5L), "100000000000000"},
      {OneBelow(-100000000000002.5L), "-100000000000002"},
  };
  for (const char separator : kSeparators) {
    for (const ShownCase& c : cases) {
      EXPECT_EQ(NumberToText(c.value, separator), WithSeparator(c.comma_text, separator));
    }
  }
}

TEST(NumberToText, WritesSpecialValuesAndZeroForSubnormals) {
  const ShownCase cases[] = {
      {0.0L, "0"},
      {-0.0L, "0"},
      {Limits::denorm_min(), "0"},
      {-Limits::denorm_min(), "0"},
      {Limits::min() - Limits::denorm_min(), "0"},
      {Limits::infinity(), "INF"},
      {-Limits::infinity(), "-INF"},
      {Limits::quiet_NaN(), "NAN"},
      {FromBits(0xFFFF, 0xC000000000000000), "NAN"},
      // Encodings that only a file can bring: an unnormal and a pseudo-infinity are
      // invalid operands; a pseudo-denormal has the value of the smallest normal number.
      {FromBits(0x3FFF, 0x4000000000000000), "NAN"},
      {FromBits(0x7FFF, 0), "NAN"},
      {FromBits(0x8000, 0x8000000000000000), "-3,36210314311209E-4932"},
  };
  for (const char separator : kSeparators) {
    for (const ShownCase& c : cases) {
      EXPECT_EQ(NumberToText(c.value, separator), WithSeparator(c.comma_text, separator));
    }
  }
}

struct ReadCase {
  std::string_view comma_text;
  Extended value;
};

TEST(TextToNumber, ReadsTheNumberSyntax) {
  const ReadCase cases[] = {
      {"0,5", 0.5L},
      {"  -2,5E-3  ", -2.5e-3L},
      {"1e3", 1000.0L},
      {"+7", 7.0L},
      {"5,", 5.0L},
      {",5", 0.5L},
      {"-,5", -0.5L},
      {"007", 7.0L},
      {"1E+2", 100.0L},
      {"1,5e0", 1.5L},
      {"0,1", 0.1L},
      {"4,127", 4.127L},
      {"   12", 12.0L},
      {"0", 0.0L},
      {"-0", -0.0L},
      {"-0,0E5", -0.0L},
      {"1E4932", 1e4932L},
      {"-1,18973149535723E4932", -1.18973149535723e4932L},
      {"1E-4940", Subnormal1EMinus4940()},
      {"1E-5000", 0.0L},
      {"0E99999999999999999999999", 0.0L},
      {"1E-99999999999999999999999", 0.0L},
      {"-1E-18446744073709551616", -0.0L},
  };
  for (const char separator : kSeparators) {
    for (const ReadCase& c : cases) {
      const std::string text = WithSeparator(c.comma_text, separator);
      SCOPED_TRACE("text '" + text + "'");
      const Extended value = TextToNumber(text, separator);
      EXPECT_TRUE(SameBits(value, c.value));
    }
  }
  const ExtendedBits subnormal = BitsOf(TextToNumber("1E-4940", ','));
  EXPECT_EQ(subnormal.exponent_field(), 0);
  EXPECT_NE(subnormal.significand, 0u);
}

TEST(TextToNumber, RefusesEverythingElseWithTheWholeText) {
  const std::string_view cases[] = {
      "",
      "   ",
      "0.5",
      "  0.5 ",
      "1.000,5",
      "1,000,5",
      "1 000",
      "- 1",
      "1 E3",
      "1E 3",
      "\t1",
      "1\t",
      ",",
      "+",
      "-",
      "+-1",
      "--1",
      "E3",
      ",E3",
      "1E",
      "1E+",
      "1e3,5",
      "1e3e3",
      "0x10",
      "1f",
      "1_000",
      "NAN",
      "INF",
      "-INF",
      "nan",
      "inf",
      "infinity",
      "1E4933",
      "-1E4933",
      "1,2E4932",
      "1E99999999999999999999999",
      "1E18446744073709551616",  // 2^64, zero to an exponent that wraps
      "1\0"sv,
      "\0"sv,
      "\xd9\xa1",      // an Arabic-Indic digit one
      "\xef\xbc\x91",  // a fullwidth digit one
      "1\xc2\xa0",     // a no-break space
  };
  for (const char separator : kSeparators) {
    for (const std::string_view comma_text : cases) {
      const std::string text = WithSeparator(comma_text, separator);
      SCOPED_TRACE("text '" + text + "'");
      // The message is a C string, so a text with a NUL shows up to the NUL.
      const std::string expected = "'" + text + "' is not a valid floating point value";
      EXPECT_STREQ(MessageOf([&] { TextToNumber(text, separator); }).c_str(), expected.c_str());
    }
  }
}

TEST(TextToNumber, TheMessageQuotesTheTextAsTyped) {
  EXPECT_EQ(ConversionMessage(""), "'' is not a valid floating point value");
  EXPECT_EQ(ConversionMessage(" 0.5 "), "' 0.5 ' is not a valid floating point value");
}

// Texts far longer than any edit holds, where the digits beyond those the nearest value
// needs must still decide which way it rounds.
TEST(TextToNumber, ReadsLongTextsExactly) {
  // 1 + 2^-64, halfway between 1 and the next extended value.
  const std::string halfway = "1,0000000000000000000542101086242752217003726400434970855712890625";
  const std::string just_below =
      "1,0000000000000000000542101086242752217003726400434970855712890624";
  const Extended after_one = FromBits(0x3FFF, 0x8000000000000001);
  const struct {
    std::string text;
    Extended value;
  } cases[] = {
      {halfway, 1.0L},
      {halfway + std::string(20000, '0') + "1", after_one},
      {just_below + std::string(20000, '9'), 1.0L},
      {"0," + std::string(100000, '0') + "1E100001", 1.0L},
      {"1" + std::string(30000, '0') + "E-30000", 1.0L},
      {std::string(100000, ' ') + "-3" + std::string(100000, ' '), -3.0L},
  };
  for (const char separator : kSeparators) {
    for (const auto& c : cases) {
      EXPECT_EQ(TextToNumber(WithSeparator(c.text, separator), separator), c.value);
    }
  }
  EXPECT_THROW(TextToNumber(std::string(100000, '9'), ','), TessalineError);
  EXPECT_THROW(TextToNumber(std::string(100000, '1') + "\t", ','), TessalineError);
}

// What is shown is read back without error as the value rounded to 15 digits.
TEST(NumberTextRoundTrip, ReadsBackTheValueRoundedToFifteenDigits) {
  const Extended third = TextToNumber(NumberToText(1.0L / 3.0L, ','), ',');
  EXPECT_EQ(third, Extended(0.333333333333333L));
  EXPECT_NE(third, Extended(1.0L / 3.0L));

  // Random significands are never exact halves at the 15th digit, so the library's
  // rounding of the reference text agrees with rounding half up.
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> binary_exponent(-16300, 16300);
  for (int k = 0; k < 2000; ++k) {
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    const int field = binary_exponent(random) + kExponentBias;
    const Extended value = FromBits(static_cast<std::uint16_t>((k % 2 == 1 ? 0x8000 : 0) | field),
                                    significand);
    for (const char separator : kSeparators) {
      const std::string shown = NumberToText(value, separator);
      const Extended read = TextToNumber(shown, separator);
      SCOPED_TRACE("shown '" + shown + "'");
      // Read back, the rounded value shows the same text.
      EXPECT_EQ(NumberToText(read, separator), shown);
#if TESSALINE_HARDWARE_X87
      char reference_text[64];
      std::snprintf(reference_text, sizeof reference_text, "%.14Le",
                    testing::HardwareValue(BitsOf(value)));
      const Extended expected =
          tessaline::FromBits(testing::HardwareBits(std::strtold(reference_text, nullptr)));
      EXPECT_TRUE(SameBits(read, expected)) << "reference " << reference_text;
#endif
    }
  }
}

// The model finds its faults in the exception flags, so a conversion must leave the
// caller's flags and rounding mode as they were, and not depend on that mode.
TEST(NumberTextEnvironment, KeepsTheCallersFlagsAndRoundingMode) {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_DIVBYZERO);
  std::fesetround(FE_UPWARD);
  bool too_large_refused = false;
  try {
    TextToNumber("1E4933", ',');
  } catch (const TessalineError&) {
    too_large_refused = true;
  }
  const Extended subnormal = TextToNumber("1E-4940", ',');
  const Extended tenth = TextToNumber("0,1", ',');
  const std::string shown_half = NumberToText(100000000000000.5L, ',');
  const std::string shown_below = NumberToText(OneBelow(100000000000000.5L), ',');
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  const int rounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);

  EXPECT_TRUE(too_large_refused);
  EXPECT_EQ(subnormal, Subnormal1EMinus4940());
  EXPECT_EQ(tenth, Extended(0.1L));
  EXPECT_EQ(shown_half, "100000000000001");
  EXPECT_EQ(shown_below, "100000000000000");
  EXPECT_EQ(flags, FE_DIVBYZERO);
  EXPECT_EQ(rounding, FE_UPWARD);
}

// The window's toolkit sets the global C locale from the user's; the separator passed in
// must be the only one that counts.
TEST(NumberTextEnvironment, IgnoresTheGlobalLocale) {
  const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8"};
  const char* found = nullptr;
  for (const char* name : names) {
    if (std::setlocale(LC_ALL, name) != nullptr &&
        std::string_view(std::localeconv()->decimal_point) == ",") {
      found = name;
      break;
    }
  }
  if (found == nullptr) {
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  const std::string shown = NumberToText(4.127L, '.');
  const Extended read = TextToNumber("-2.5E-3", '.');
  bool comma_refused = false;
  try {
    TextToNumber("0,5", '.');
  } catch (const TessalineError&) {
    comma_refused = true;
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(shown, "4.127") << "locale " << found;
  EXPECT_EQ(read, Extended(-2.5e-3L));
  EXPECT_TRUE(comma_refused);
}

}  // namespace
}  // namespace tessaline
