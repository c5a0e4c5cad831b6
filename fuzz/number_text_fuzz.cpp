// The text form of numbers on any input. The first byte picks the mode: '.' reads the rest
// as text with a decimal point, ',' (and any other byte below 0x80) as text with a decimal
// comma; a byte from 0x80 on takes the next 10 bytes as the bit pattern of an extended value
// to print, with the low bit picking the separator.
//
// Reading either gives a finite value or fails with exactly the conversion message; a value
// printed and read back is the value rounded to 15 digits, so printing that again gives the
// same text and reading it the same value. The one exception is a value just above the
// smallest normal number whose 15 digits round below it: the value read is then a
// subnormal, which prints as "0".

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/error.h"
#include "model/extended.h"
#include "state_bytes.h"
#include "text/number_text.h"

namespace {

using tessaline::Extended;

// By the 10 value bytes: == would call -0 and 0 the same and fail on every NaN.
using tessaline::testing::SameBits;

void CheckRoundTrip(Extended value, char separator) {
  const std::string first = tessaline::NumberToText(value, separator);
  if (!std::isfinite(value)) return;
  // Unnormals and pseudo-NaNs are invalid operands and print as "NAN", which reads nowhere.
  if (first == "NAN") return;
  Extended read = 0.0L;
  try {
    read = tessaline::TextToNumber(first, separator);
  } catch (const tessaline::TessalineError&) {
    __builtin_trap();  // a printed finite number must read back
  }
  const std::string second = tessaline::NumberToText(read, separator);
  if (std::fpclassify(read) == FP_SUBNORMAL) {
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
    Extended value = 0.0L;
    std::memcpy(&value, data + 1, 10);
    CheckRoundTrip(value, (mode & 1) != 0 ? '.' : ',');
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
    return 0;
  }
  if (!std::isfinite(value)) __builtin_trap();
  CheckRoundTrip(value, separator);
  return 0;
}
