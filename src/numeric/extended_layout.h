#pragma once

// The 80-bit layout of an Extended, said once for the hardware and the software type alike:
// 10 value bytes, the 64-bit significand in bytes 0-7 (little-endian, with an explicit
// integer bit 63), then the sign (bit 15) and the exponent biased by 16383 (bits 0-14) in
// bytes 8-9.

#include <cstdint>

namespace tessaline {

inline constexpr int kExtendedValueBytes = 10;
inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kSignBit = 0x8000;          // of the sign and exponent word
inline constexpr std::uint16_t kExponentAllOnes = 0x7FFF;  // infinities and NaNs
inline constexpr std::uint64_t kIntegerBit = 1ULL << 63;
inline constexpr std::uint64_t kQuietBit = 1ULL << 62;  // of a NaN's significand

}  // namespace tessaline
