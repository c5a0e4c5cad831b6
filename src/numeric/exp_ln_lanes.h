#pragma once

// The lanes of the batches of Exp and Ln: GCC vectors of doubles, on which the fast paths'
// double-double parts run as they run on a double, with the exact product for each
// instruction set (Dekker's SplitProduct serves any of them as it stands) and the loads and
// stores between a vector and an array of doubles.

#include <cstring>

#include "numeric/double_double.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace tessaline::exp_ln {

using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

// A set's lanes: V, its exact product P, and its moves to and from memory.
template <class V, class P>
struct Lanes {
  using Value = V;
  using Product = P;
  static constexpr int kCount = sizeof(V) / sizeof(double);
  static void Load(V& v, const double* from) { std::memcpy(&v, from, sizeof v); }
  static void Store(double* to, const V& v) { std::memcpy(to, &v, sizeof v); }
};

using ScalarLanes = Lanes<double, SplitProduct>;

#if defined(__x86_64__)

using Sse2Lanes = Lanes<Double2, SplitProduct>;  // SSE2 is in every x86-64

// AVX2 with FMA: the attribute of the entries that run these lanes, and of the functions
// below, so that their intrinsics compile inline into those entries. The functions are AVX2
// code: only functions compiled for AVX2 call them.
#define TESSALINE_TARGET_AVX2 [[gnu::target("avx2,fma")]]

// FmaProduct's operations, four at a time.
struct Avx2Product {
  TESSALINE_TARGET_AVX2 static DoubleDoubleOf<Double4> TwoProd(const Double4& a,
                                                               const Double4& b) {
    const Double4 p = a * b;
    return {p, (Double4)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)-p)};
  }
  TESSALINE_TARGET_AVX2 static DoubleDoubleOf<Double4> TwoProd(const Double4& a, double b) {
    return TwoProd(a, Double4{b, b, b, b});
  }
};

// The moves as single 32-byte loads and stores (a memcpy would be split in two 16-byte
// halves for the processors GCC tunes for by default).
struct Avx2Lanes {
  using Value = Double4;
  using Product = Avx2Product;
  static constexpr int kCount = 4;
  TESSALINE_TARGET_AVX2 static void Load(Double4& v, const double* from) {
    v = (Double4)_mm256_loadu_pd(from);
  }
  TESSALINE_TARGET_AVX2 static void Store(double* to, const Double4& v) {
    _mm256_storeu_pd(to, (__m256d)v);
  }
};

#elif defined(__aarch64__)

// FmaProduct's operations, two at a time: vfmaq_f64(c, a, b) is c + a b rounded once.
struct NeonProduct {
  static DoubleDoubleOf<Double2> TwoProd(const Double2& a, const Double2& b) {
    const Double2 p = a * b;
    return {p, (Double2)vfmaq_f64((float64x2_t)-p, (float64x2_t)a, (float64x2_t)b)};
  }
  static DoubleDoubleOf<Double2> TwoProd(const Double2& a, double b) {
    return TwoProd(a, Double2{b, b});
  }
};

using NeonLanes = Lanes<Double2, NeonProduct>;

#endif

}  // namespace tessaline::exp_ln
