#pragma once

// SHA-256 (FIPS 180-4), the hash that names a record in the programs' outputs, so that a
// colleague can check a result with sha256sum or Python's hashlib.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessaline {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> bytes);

// The digest as sha256sum writes it: 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string Sha256Hex(std::string_view bytes);  // the bytes of a file's text or an encoding
std::string HexOfDigest(const Sha256Digest& digest);

// The digest of bytes that come in pieces, for an output written as it is made: the same
// digest as Sha256 of the pieces joined.
class Sha256Stream {
 public:
  using CompressFunction = void (*)(std::array<std::uint32_t, 8>&, const std::uint8_t*);

  // With the processor's SHA instructions where it has them.
  Sha256Stream();
  // With the portable rounds only: for the tests that compare the two.
  static Sha256Stream Portable();

  void Add(std::span<const std::uint8_t> bytes);
  void Add(std::string_view bytes);
  // The digest of everything added so far; more may be added after.
  Sha256Digest Digest() const;
  std::string Hex() const { return HexOfDigest(Digest()); }

 private:
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};  // the bytes of an unfinished block
  std::size_t held_ = 0;                  // how many of block_ hold bytes
  std::uint64_t length_ = 0;              // bytes added in all
  CompressFunction compress_;

  explicit Sha256Stream(CompressFunction compress);
};

// Whether this processor has the SHA instructions (x86-64's), which Sha256Stream then uses.
bool HasShaInstructions();

}  // namespace tessaline
