#pragma once

// Decimal texts of an extended value in the general form of the C++ library's to_chars, as
// the x87 long double gives them, made from the 80-bit fields alone so that every build
// writes the same characters: fixed notation for decimal exponents from -4 up to a limit,
// else d.ddde+NN (at least two exponent digits), trailing zeros dropped; "inf", "nan", "0",
// each with "-" before it when the sign bit is set. The encodings the x87 does not support
// (unnormals, pseudo-infinities, pseudo-NaNs) are "nan"; a pseudo-denormal has the value of
// the normal number with exponent field 1.

#include <cstddef>
#include <string>

#include "numeric/extended_bits.h"

namespace tessaline {

// The fewest significant digits that read back as the same value, the nearest of them to
// the exact value; fixed below 10^6.
std::string ShortestGeneralText(ExtendedBits bits);

// significant_digits (1 to 34) correctly rounded from the exact value, ties to even; fixed
// below 10^significant_digits.
std::string GeneralText(ExtendedBits bits, int significant_digits);
// The same, appended to `text`.
void AppendGeneralText(std::string& text, ExtendedBits bits, int significant_digits);

// The room that the writers below need at `to`: the longest text and the few bytes beyond
// its end that they may overwrite, as they store the digits eight at a time.
inline constexpr std::size_t kGeneralTextRoom = 64;

// The same texts written at `to`, with kGeneralTextRoom bytes of room; each returns the end.
char* WriteShortestGeneralText(char* to, ExtendedBits bits);
char* WriteGeneralText(char* to, ExtendedBits bits, int significant_digits);

}  // namespace tessaline
