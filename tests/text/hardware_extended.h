#pragma once

// The x87 long double of the machine, where there is one, as the reference that the number
// text is compared with: its fields copied to and from the program's own.

#include <cfloat>

#if LDBL_MANT_DIG == 64 && defined(__x86_64__)
#define TESSALINE_HARDWARE_X87 1

#include <cstring>

#include "numeric/extended_bits.h"

namespace tessaline::testing {

inline ExtendedBits HardwareBits(long double x) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &x, 8);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
  return bits;
}

inline long double HardwareValue(ExtendedBits bits) {
  long double x = 0.0L;
  std::memcpy(&x, &bits.significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &bits.sign_exponent, 2);
  return x;
}

}  // namespace tessaline::testing

#endif
