#include "text/big_integer.h"

#include <bit>
#include <cstddef>
#include <utility>

#include "numeric/int128.h"

namespace tessaline {
namespace {


// 5^27, the largest power of five below 2^64.
constexpr std::uint64_t kFiveToThe27 = 7450580596923828125ULL;

}  // namespace

BigInteger::BigInteger(std::uint64_t value) {
  if (value != 0) limbs_.push_back(value);
}

BigInteger::BigInteger(std::vector<std::uint64_t> limbs) : limbs_(std::move(limbs)) { Trim(); }

int BigInteger::BitLength() const {
  if (limbs_.empty()) return 0;
  return static_cast<int>(64 * limbs_.size()) - std::countl_zero(limbs_.back());
}

void BigInteger::MultiplyAdd(std::uint64_t factor, std::uint64_t addend) {
  std::uint64_t carry = addend;
  for (std::uint64_t& limb : limbs_) {
    const u128 product = static_cast<u128>(limb) * factor + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = static_cast<std::uint64_t>(product >> 64);
  }
  if (carry != 0) limbs_.push_back(carry);
  Trim();
}

void BigInteger::MultiplyByPowerOfFive(int exponent) {
  for (; exponent >= 27; exponent -= 27) MultiplyAdd(kFiveToThe27, 0);
  std::uint64_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 5;
  MultiplyAdd(rest, 0);
}

void BigInteger::ShiftLeft(int bits) {
  if (limbs_.empty() || bits == 0) return;
  const std::size_t whole = static_cast<std::size_t>(bits) / 64;
  const int part = bits % 64;
  if (part != 0) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs_) {
      const std::uint64_t shifted_out = limb >> (64 - part);
      limb = (limb << part) | carry;
      carry = shifted_out;
    }
    if (carry != 0) limbs_.push_back(carry);
  }
  limbs_.insert(limbs_.begin(), whole, 0);
}

void BigInteger::Subtract(const BigInteger& smaller) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    const std::uint64_t subtrahend = i < smaller.limbs_.size() ? smaller.limbs_[i] : 0;
    if (subtrahend == 0 && borrow == 0 && i >= smaller.limbs_.size()) break;
    const std::uint64_t difference = limbs_[i] - subtrahend - borrow;
    borrow = (limbs_[i] < subtrahend || (limbs_[i] == subtrahend && borrow != 0)) ? 1 : 0;
    limbs_[i] = difference;
  }
  Trim();
}

// One step of long division (Knuth's algorithm D): with the divisor shifted so that its top
// limb has its top bit set, the estimate from the top two limbs of the dividend and the top
// limb of the divisor is never below the quotient and at most 2 above it.
std::uint64_t BigInteger::DivideSmallQuotient(const BigInteger& divisor) {
  if (Compare(*this, divisor) < 0) return 0;
  const int normalising_shift = std::countl_zero(divisor.limbs_.back());
  BigInteger dividend = *this;
  BigInteger normalised = divisor;
  dividend.ShiftLeft(normalising_shift);
  normalised.ShiftLeft(normalising_shift);

  const std::size_t n = normalised.limbs_.size();
  const std::uint64_t top = dividend.limbs_.size() > n ? dividend.limbs_[n] : 0;
  const u128 leading = (static_cast<u128>(top) << 64) | dividend.limbs_[n - 1];
  const u128 estimate = leading / normalised.limbs_.back();
  std::uint64_t quotient =
      estimate > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(estimate);

  BigInteger product = normalised;
  product.MultiplyAdd(quotient, 0);
  while (Compare(product, dividend) > 0) {
    product.Subtract(normalised);
    --quotient;
  }
  BigInteger taken = divisor;
  taken.MultiplyAdd(quotient, 0);
  Subtract(taken);
  return quotient;
}

int Compare(const BigInteger& a, const BigInteger& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

void BigInteger::Trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

}  // namespace tessaline
