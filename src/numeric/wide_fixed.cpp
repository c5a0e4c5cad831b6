#include "numeric/wide_fixed.h"

#include <cstring>

#include "numeric/int128.h"

namespace tessaline::exp_ln {

Wide WideOne() { return PowerOfTwoWide(kWideFraction); }

Wide PowerOfTwoWide(int n) {
  Wide w;
  w.limb[n / 64] = 1ULL << (n % 64);
  return w;
}

Wide WideFromUnsigned(std::uint64_t v) {
  Wide w;
  w.limb[0] = v;
  return w;
}

Wide Add(const Wide& a, const Wide& b) {
  Wide r;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<u128>(a.limb[i]) + b.limb[i];
    r.limb[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  return r;
}

Wide Negate(const Wide& a) {
  Wide r;
  for (int i = 0; i < 4; ++i) r.limb[i] = ~a.limb[i];
  return Add(r, WideFromUnsigned(1));
}

Wide Sub(const Wide& a, const Wide& b) { return Add(a, Negate(b)); }

bool IsNegative(const Wide& a) { return (a.limb[3] >> 63) != 0; }

bool IsZero(const Wide& a) { return (a.limb[0] | a.limb[1] | a.limb[2] | a.limb[3]) == 0; }

bool Less(const Wide& a, const Wide& b) {
  for (int i = 3; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
  return false;
}

Wide ShiftLeft(const Wide& a, int n) {
  Wide r;
  const int limbs = n / 64, bits = n % 64;
  for (int i = 3; i >= limbs; --i) {
    std::uint64_t v = a.limb[i - limbs] << bits;
    if (bits && i - limbs - 1 >= 0) v |= a.limb[i - limbs - 1] >> (64 - bits);
    r.limb[i] = v;
  }
  return r;
}

Wide ShiftRight(const Wide& a, int n) {
  Wide r;
  const int limbs = n / 64, bits = n % 64;
  for (int i = 0; i + limbs < 4; ++i) {
    std::uint64_t v = a.limb[i + limbs] >> bits;
    if (bits && i + limbs + 1 < 4) v |= a.limb[i + limbs + 1] << (64 - bits);
    r.limb[i] = v;
  }
  return r;
}

Wide LowBits(const Wide& a, int n) {
  Wide r = a;
  for (int i = 0; i < 4; ++i) {
    const int from = 64 * i;
    if (n <= from)
      r.limb[i] = 0;
    else if (n < from + 64)
      r.limb[i] &= (1ULL << (n - from)) - 1;
  }
  return r;
}

int LeadingBit(const Wide& a) {
  for (int i = 3; i >= 0; --i)
    if (a.limb[i]) return 64 * i + 63 - __builtin_clzll(a.limb[i]);
  return -1;
}

Wide MulSmall(const Wide& a, std::uint64_t k) {
  Wide r;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<u128>(a.limb[i]) * k;
    r.limb[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  return r;
}

Wide DivSmall(const Wide& a, std::uint64_t d) {
  Wide r;
  u128 rest = 0;
  for (int i = 3; i >= 0; --i) {
    rest = (rest << 64) | a.limb[i];
    r.limb[i] = static_cast<std::uint64_t>(rest / d);
    rest %= d;
  }
  return r;
}

namespace {

// Bits n .. n+255 of the eight-limb number p.
Wide Window(const std::uint64_t (&p)[8], int n) {
  Wide r;
  const int limbs = n / 64, bits = n % 64;
  for (int i = 0; i < 4; ++i) {
    const int at = i + limbs;
    if (at >= 8) break;
    std::uint64_t v = p[at] >> bits;
    if (bits && at + 1 < 8) v |= p[at + 1] << (64 - bits);
    r.limb[i] = v;
  }
  return r;
}

}  // namespace

Wide MulFixed(const Wide& a, const Wide& b) {
  std::uint64_t p[8] = {};
  for (int i = 0; i < 4; ++i) {
    u128 carry = 0;
    for (int j = 0; j < 4; ++j) {
      carry += static_cast<u128>(a.limb[i]) * b.limb[j] + p[i + j];
      p[i + j] = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
    p[i + 4] = static_cast<std::uint64_t>(carry);
  }
  return Window(p, kWideFraction);
}

Wide MulShiftRight(const Wide& a, std::uint64_t k, int n) {
  std::uint64_t p[8] = {};
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<u128>(a.limb[i]) * k;
    p[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  p[4] = static_cast<std::uint64_t>(carry);
  return Window(p, n);
}

Wide FixedFromDouble(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  if (field == 0) return Wide{};  // zero, or a subnormal far below 2^-240
  const std::uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  // d = m 2^(field - 1075); in fixed point m 2^(field - 1075 + 240).
  const int shift = field - 1075 + kWideFraction;
  Wide w;
  if (shift >= 0)
    w = ShiftLeft(WideFromUnsigned(m), shift);
  else if (shift > -64)
    w = WideFromUnsigned(m >> -shift);
  const bool negative = (bits >> 63) != 0;
  if (!negative) return w;
  // Truncating the magnitude rounds a negative value toward 0; one unit less floors it.
  const bool inexact = shift < 0 && (shift <= -64 || (m & ((1ULL << -shift) - 1)) != 0);
  Wide r = Negate(w);
  if (inexact) r = Sub(r, WideFromUnsigned(1));
  return r;
}

}  // namespace tessaline::exp_ln
