#pragma once

// SHA-256 (FIPS 180-4), the hash that names a record in the programs' outputs, so that a
// colleague can check a result with sha256sum or Python's hashlib.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tessaline {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> bytes);

// The digest as sha256sum writes it: 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace tessaline
