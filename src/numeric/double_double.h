#pragma once

// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi) / 2, from IEEE double
// operations whose results every machine rounds alike (round to nearest, no flush to zero).
// The exact product of two doubles comes from an FMA where the processor has one and from
// Dekker's split where it has none; being exact, both give the same pair. The functions
// that use them are templates over the product, instantiated once for each.
//
// Each function is also a template over the value type V: double, or a GCC vector of
// doubles (the batches' lanes), whose + - * act lane by lane and take a double on either
// side as the same double in every lane. A lane then runs the very operations of the double.
// Vectors are taken by reference: by value, a 32-byte vector would be passed otherwise with
// AVX than without, which GCC warns of in the functions compiled without it.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tessaline::exp_ln {

template <class V>
struct DoubleDoubleOf {
  V hi{}, lo{};
};

using DoubleDouble = DoubleDoubleOf<double>;

// a + b exactly, when the exponent of a is at least that of b (or a is 0).
template <class V>
DoubleDoubleOf<V> FastTwoSum(const V& a, const V& b) {
  const V s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, for any a and b.
template <class V>
DoubleDoubleOf<V> TwoSum(const V& a, const V& b) {
  const V s = a + b;
  const V a_part = s - b;
  const V b_part = s - a_part;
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
// for every operand Exp and Ln make (all within 2^-200 .. 2^30). For any V; b may also be
// a double, the same in every lane.
struct SplitProduct {
  template <class V>
  static DoubleDoubleOf<V> Split(const V& a) {
    const V t = 134217729.0 * a;  // 2^27 + 1
    const V hi = t - (t - a);
    return {hi, a - hi};
  }
  // a b exactly, from the splits x of a and y of b.
  template <class V, class B>
  static DoubleDoubleOf<V> TwoProdOfSplits(const V& a, const DoubleDoubleOf<V>& x, const B& b,
                                           const DoubleDoubleOf<B>& y) {
    const V p = a * b;
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
  }
  template <class V, class B>
  static DoubleDoubleOf<V> TwoProd(const V& a, const B& b) {
    return TwoProdOfSplits(a, Split(a), b, Split(b));
  }
};

// P::TwoProd(a, b) where a has at most 25 significant bits (an integer below 2^25, say):
// Split(a) is then a and +0, which SplitProduct takes as known rather than makes.
template <class P, class V, class B>
DoubleDoubleOf<V> TwoProdOfShort(const V& a, const B& b) {
  if constexpr (std::is_same_v<P, SplitProduct>)
    return SplitProduct::TwoProdOfSplits(a, {a, V{}}, b, SplitProduct::Split(b));
  else
    return P::TwoProd(a, b);
}

// 2^n for -1022 <= n <= 1023, from its bits.
inline double PowerOfTwo(int n) {
  const std::uint64_t bits = static_cast<std::uint64_t>(n + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace tessaline::exp_ln
