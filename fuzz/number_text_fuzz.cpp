// The text form of numbers on any input. The first byte picks the mode: '.' reads the rest
// as text with a decimal point, ',' (and any other byte below 0x80) as text with a decimal
// comma; a byte from 0x80 on takes the next 10 bytes as the bit pattern of an extended value
// to print, with the low bit picking the separator.
//
// Reading either gives a finite value or fails with exactly the conversion message; on
// x86-64 it gives the bits that strtold gives for the same text, and fails exactly where
// strtold reads a number in this syntax as an infinity. A value printed and read back is the
// value rounded to 15 digits, so printing that again gives the same text and reading it the
// same value. The one exception is a value just above the smallest normal number whose 15
// digits round below it: the value read is then a subnormal, which prints as "0".

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numeric/error.h"
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "state_bytes.h"
#include "text/number_text.h"

namespace {

using tessaline::BitsOf;
using tessaline::Extended;
using tessaline::ExtendedBits;

// By the 10 value bytes: == would call -0 and 0 the same and fail on every NaN.
using tessaline::testing::SameBits;

bool IsFinite(ExtendedBits bits) { return bits.exponent_field() != tessaline::kExponentAllOnes; }

bool IsSubnormal(ExtendedBits bits) {
  return bits.exponent_field() == 0 && bits.significand != 0 &&
         (bits.significand & tessaline::kIntegerBit) == 0;
}

#if LDBL_MANT_DIG == 64 && defined(__x86_64__)
// The C library's reading of a text in the program's syntax, the separator made a point;
// false when it is an infinity, too large.
bool LibraryReads(std::string_view text, char separator, ExtendedBits& bits) {
  std::string c_text(text);
  for (char& c : c_text) {
    if (c == separator) c = '.';
  }
  const long double value = std::strtold(c_text.c_str(), nullptr);
  if (std::isinf(value)) return false;
  std::memcpy(&bits.significand, &value, 8);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return true;
}

// Only the characters of the syntax, and strtold takes all of it up to trailing spaces:
// then the text is a number in the syntax, which strtold and the program read alike.
bool LibraryTakesWhole(std::string_view text, char separator) {
  for (const char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' ||
                         c == 'E' || c == ' ' || c == separator;
    if (!allowed) return false;
  }
  std::string c_text(text);
  for (char& c : c_text) {
    if (c == separator) c = '.';
  }
  char* end = nullptr;
  std::strtold(c_text.c_str(), &end);
  if (end == c_text.c_str()) return false;
  while (*end == ' ') ++end;
  return *end == '\0';
}
#endif

void CheckRoundTrip(Extended value, char separator) {
  const std::string first = tessaline::NumberToText(value, separator);
  if (!IsFinite(BitsOf(value))) return;
  // Unnormals and pseudo-NaNs are invalid operands and print as "NAN", which reads nowhere.
  if (first == "NAN") return;
  Extended read = 0.0L;
  try {
    read = tessaline::TextToNumber(first, separator);
  } catch (const tessaline::TessalineError&) {
    __builtin_trap();  // a printed finite number must read back
  }
  const std::string second = tessaline::NumberToText(read, separator);
  if (IsSubnormal(BitsOf(read))) {
    if (second != "0") __builtin_trap();
    return;
  }
  if (second != first) __builtin_trap();
  if (!SameBits(tessaline::TextToNumber(second, separator), read)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];

  if (mode >= 0x80) {
    if (size < 11) return 0;
    ExtendedBits bits;
    std::memcpy(&bits.significand, data + 1, 8);
    std::memcpy(&bits.sign_exponent, data + 9, 2);
    CheckRoundTrip(tessaline::FromBits(bits), (mode & 1) != 0 ? '.' : ',');
    return 0;
  }

  const char separator = mode == '.' ? '.' : ',';
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  Extended value = 0.0L;
  try {
    value = tessaline::TextToNumber(text, separator);
  } catch (const tessaline::TessalineError& error) {
    // Compared as the C strings the error box shows, which end at a NUL in the text.
    if (std::strcmp(error.what(), tessaline::ConversionMessage(text).c_str()) != 0) {
      __builtin_trap();
    }
#if LDBL_MANT_DIG == 64 && defined(__x86_64__)
    ExtendedBits library;
    if (LibraryTakesWhole(text, separator) && LibraryReads(text, separator, library)) {
      __builtin_trap();  // a number that the library reads as finite was refused
    }
#endif
    return 0;
  }
  if (!IsFinite(BitsOf(value))) __builtin_trap();
#if LDBL_MANT_DIG == 64 && defined(__x86_64__)
  ExtendedBits library;
  if (!LibraryReads(text, separator, library)) __builtin_trap();
  const ExtendedBits read = BitsOf(value);
  if (read.significand != library.significand || read.sign_exponent != library.sign_exponent) {
    __builtin_trap();
  }
#endif
  CheckRoundTrip(value, separator);
  return 0;
}
