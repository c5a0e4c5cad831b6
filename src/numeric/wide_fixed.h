#pragma once

// 256-bit integers for the accurate path of Exp and Ln, as four 64-bit limbs (least
// significant first). As fixed-point numbers they carry 240 fraction bits; signed values
// are two's complement. Only what the accurate path needs, and none of it fast.

#include <cstdint>

namespace tessaline::exp_ln {

struct Wide {
  std::uint64_t limb[4] = {0, 0, 0, 0};
};

inline constexpr int kWideFraction = 240;

Wide WideOne();                          // 1 in fixed point
Wide PowerOfTwoWide(int n);              // 2^n as an integer, 0 <= n < 256
Wide WideFromUnsigned(std::uint64_t v);  // v as an integer
Wide Add(const Wide& a, const Wide& b);  // modulo 2^256
Wide Sub(const Wide& a, const Wide& b);  // modulo 2^256
Wide Negate(const Wide& a);
bool IsNegative(const Wide& a);
bool IsZero(const Wide& a);
bool Less(const Wide& a, const Wide& b);  // unsigned
Wide ShiftLeft(const Wide& a, int n);     // 0 <= n < 256
Wide ShiftRight(const Wide& a, int n);    // unsigned, 0 <= n < 256
Wide LowBits(const Wide& a, int n);       // a mod 2^n, 0 <= n <= 256
int LeadingBit(const Wide& a);            // of a nonzero a
Wide MulSmall(const Wide& a, std::uint64_t k);          // modulo 2^256
Wide DivSmall(const Wide& a, std::uint64_t d);          // floor, unsigned
Wide MulFixed(const Wide& a, const Wide& b);            // floor(a b / 2^240), unsigned
Wide MulShiftRight(const Wide& a, std::uint64_t k, int n);  // floor(a k / 2^n) mod 2^256
Wide FixedFromDouble(double d);  // d in fixed point, truncated toward -inf; |d| < 2^15

}  // namespace tessaline::exp_ln
