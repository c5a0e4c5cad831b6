#pragma once

#include <cstdint>
#include <vector>

namespace tessaline {

// A non-negative integer of any size, as 64-bit limbs, least significant first, with no
// zero limb at the top (zero has none). Only what the decimal conversions need: building a
// number from digits, scaling by powers of two and five, comparing, and a division whose
// quotient fits in 64 bits.
class BigInteger {
 public:
  BigInteger() = default;
  explicit BigInteger(std::uint64_t value);
  // From limbs, least significant first; zero limbs at the top are dropped.
  explicit BigInteger(std::vector<std::uint64_t> limbs);

  const std::vector<std::uint64_t>& limbs() const { return limbs_; }

  bool IsZero() const { return limbs_.empty(); }
  // The number of binary digits, 0 for zero.
  int BitLength() const;

  // *this = *this * factor + addend.
  void MultiplyAdd(std::uint64_t factor, std::uint64_t addend);
  // exponent >= 0.
  void MultiplyByPowerOfFive(int exponent);
  void ShiftLeft(int bits);
  // *this -= smaller; smaller must not exceed *this.
  void Subtract(const BigInteger& smaller);

  // floor(*this / divisor), which the caller knows to be below 2^64; *this becomes the
  // remainder. divisor must not be zero.
  std::uint64_t DivideSmallQuotient(const BigInteger& divisor);

  // Negative, zero or positive as a is below, equal to or above b.
  friend int Compare(const BigInteger& a, const BigInteger& b);

 private:
  void Trim();

  std::vector<std::uint64_t> limbs_;
};

}  // namespace tessaline
