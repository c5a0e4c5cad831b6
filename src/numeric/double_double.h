#pragma once

// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi) / 2, from IEEE double
// operations whose results every machine rounds alike (round to nearest, no flush to zero).
// The exact product of two doubles comes from an FMA where the processor has one and from
// Dekker's split where it has none; being exact, both give the same pair. The functions
// that use them are templates over the product, instantiated once for each.

#include <cstdint>
#include <cstring>

namespace tessaline::exp_ln {

struct DoubleDouble {
  double hi = 0.0, lo = 0.0;
};

// a + b exactly, when the exponent of a is at least that of b (or a is 0).
inline DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, for any a and b.
inline DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double a_part = s - b;
  const double b_part = s - a_part;
  return {s, (a - a_part) + (b - b_part)};
}

// The functions that use FmaProduct are compiled for FMA where the processor may lack it.
#if defined(__x86_64__)
#define TESSALINE_TARGET_FMA [[gnu::target("fma")]]
#else
#define TESSALINE_TARGET_FMA
#endif

struct FmaProduct {
  TESSALINE_TARGET_FMA static DoubleDouble TwoProd(double a, double b) {
    const double p = a * b;
    return {p, __builtin_fma(a, b, -p)};
  }
};

// Exact while |a|, |b| < 2^996 and the product's error term is no subnormal, which holds
// for every operand Exp and Ln make (all within 2^-200 .. 2^30).
struct SplitProduct {
  static DoubleDouble Split(double a) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
  }
  static DoubleDouble TwoProd(double a, double b) {
    const double p = a * b;
    const DoubleDouble x = Split(a), y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
  }
};

// 2^n for -1022 <= n <= 1023, from its bits.
inline double PowerOfTwo(int n) {
  const std::uint64_t bits = static_cast<std::uint64_t>(n + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace tessaline::exp_ln
