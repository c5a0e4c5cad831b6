#pragma once

// The 80-bit layout of an Extended, said once: 10 value bytes, the 64-bit significand in
// bytes 0-7 (little-endian, with an explicit integer bit 63), then the sign (bit 15) and the
// exponent biased by 16383 (bits 0-14) in bytes 8-9. A long double carries 6 more bytes of
// padding, which are no part of the value.

#include <cstdint>
#include <cstring>

#include "model/extended.h"

namespace tessaline {

inline constexpr int kExtendedValueBytes = 10;
inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kExponentAllOnes = 0x7FFF;  // infinities and NaNs
inline constexpr std::uint64_t kIntegerBit = 1ULL << 63;
inline constexpr std::uint64_t kQuietBit = 1ULL << 62;  // of a NaN's significand

struct ExtendedBits {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;

  bool negative() const { return (sign_exponent & 0x8000) != 0; }
  int exponent_field() const { return sign_exponent & kExponentAllOnes; }
};

inline ExtendedBits BitsOf(Extended x) {
  ExtendedBits b;
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &x, sizeof(Extended));
  std::memcpy(&b.significand, bytes, 8);
  std::memcpy(&b.sign_exponent, bytes + 8, 2);
  return b;
}

// The same, read in place as exactly the 10 value bytes.
inline ExtendedBits BitsAt(const Extended& x) {
  ExtendedBits b;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&x);
  std::memcpy(&b.significand, bytes, 8);
  std::memcpy(&b.sign_exponent, bytes + 8, 2);
  return b;
}

// The padding bytes are zero.
inline Extended FromBits(ExtendedBits b) {
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &b.significand, 8);
  std::memcpy(bytes + 8, &b.sign_exponent, 2);
  Extended x;
  std::memcpy(&x, bytes, sizeof(Extended));
  return x;
}

inline Extended FromBits(bool negative, int exponent_field, std::uint64_t significand) {
  return FromBits(ExtendedBits{
      significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent_field)});
}

}  // namespace tessaline
