#pragma once

// The bits of an Extended in the layout of numeric/extended_layout.h, for either type: a
// hardware long double carries 6 more bytes of padding, which are no part of the value; the
// software type holds the two fields.

#include <cstdint>
#include <cstring>

#include "numeric/extended.h"
#include "numeric/extended_layout.h"

namespace tessaline {

struct ExtendedBits {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;

  bool negative() const { return (sign_exponent & kSignBit) != 0; }
  int exponent_field() const { return sign_exponent & kExponentAllOnes; }
};

// The bits as the 10 bytes of a file, and back; every pattern survives unchanged.
inline void StoreBytes(ExtendedBits b, unsigned char* out) {
  for (int k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>(b.significand >> (8 * k));
  out[8] = static_cast<unsigned char>(b.sign_exponent);
  out[9] = static_cast<unsigned char>(b.sign_exponent >> 8);
}

inline ExtendedBits LoadBits(const unsigned char* bytes) {
  ExtendedBits b;
  for (int k = 0; k < 8; ++k) b.significand |= static_cast<std::uint64_t>(bytes[k]) << (8 * k);
  b.sign_exponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
  return b;
}

#if defined(TESSALINE_SOFT_EXTENDED)

inline ExtendedBits BitsOf(Extended x) { return {x.significand(), x.sign_exponent()}; }

inline ExtendedBits BitsAt(const Extended& x) { return BitsOf(x); }

inline Extended FromBits(ExtendedBits b) {
  return Extended::FromFields(b.sign_exponent, b.significand);
}

inline void SetBitsAt(Extended& x, ExtendedBits b) { x = FromBits(b); }

#else

// The x87 format in memory is the little-endian layout above, so its first 10 bytes are read
// as they lie.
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

// The padding bytes are zero, so that equal bits are equal objects.
inline Extended FromBits(ExtendedBits b) {
  unsigned char bytes[sizeof(Extended)] = {};
  std::memcpy(bytes, &b.significand, 8);
  std::memcpy(bytes + 8, &b.sign_exponent, 2);
  Extended x;
  std::memcpy(&x, bytes, sizeof(Extended));
  return x;
}

// FromBits into a place in memory, as two integer stores: a value made in the x87's registers
// would have to be stored from there with its slow 10-byte store.
inline void SetBitsAt(Extended& x, ExtendedBits b) {
  static_assert(sizeof(Extended) == 16);
  const std::uint64_t top = b.sign_exponent;  // the padding zero, as FromBits makes it
  auto* bytes = reinterpret_cast<unsigned char*>(&x);
  std::memcpy(bytes, &b.significand, 8);
  std::memcpy(bytes + 8, &top, 8);
}

#endif

inline Extended FromBits(bool negative, int exponent_field, std::uint64_t significand) {
  return FromBits(ExtendedBits{
      significand, static_cast<std::uint16_t>((negative ? kSignBit : 0) | exponent_field)});
}

// One number as its 10 bytes, and back: a bit copy, never through the arithmetic, so that
// signalling NaNs and the encodings the x87 does not support survive too.
inline void StoreBytes(Extended x, unsigned char* out) { StoreBytes(BitsOf(x), out); }

inline Extended LoadBytes(const unsigned char* bytes) { return FromBits(LoadBits(bytes)); }

// Equal as bit patterns, which also holds for NaNs and tells the zeros apart.
inline bool SameBits(Extended a, Extended b) {
  const ExtendedBits x = BitsOf(a), y = BitsOf(b);
  return x.significand == y.significand && x.sign_exponent == y.sign_exponent;
}

}  // namespace tessaline
