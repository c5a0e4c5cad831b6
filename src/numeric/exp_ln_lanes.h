#pragma once

// The lanes of the batches of Exp and Ln: GCC vectors of doubles, on which the fast paths'
// double-double parts run as they run on a double, with the exact product for each
// instruction set (Dekker's SplitProduct serves any of them as it stands) and the loads and
// stores between a vector and an array of doubles.

#include <cstdint>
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
using Int2 = std::int64_t __attribute__((vector_size(16)));  // their bits, and integers
using Int4 = std::int64_t __attribute__((vector_size(32)));
using Bits2 = std::uint64_t __attribute__((vector_size(16)));
using Bits4 = std::uint64_t __attribute__((vector_size(32)));

// A set's lanes: V, its exact product P, and its moves to and from memory; with the
// integer vectors I and U of as many lanes (none for the scalar set, void).
template <class V, class P, class I = void, class U = void>
struct Lanes {
  using Value = V;
  using Product = P;
  using Int = I;
  using Bits = U;
  static constexpr int kCount = sizeof(V) / sizeof(double);
  template <class T, class E>
  static void Load(T& v, const E* from) {
    std::memcpy(&v, from, sizeof v);
  }
  template <class T, class E>
  static void Store(E* to, const T& v) {
    std::memcpy(to, &v, sizeof v);
  }
};

using ScalarLanes = Lanes<double, SplitProduct>;

#if defined(__x86_64__)

// SSE2 is in every x86-64.
using Sse2Lanes = Lanes<Double2, SplitProduct, Int2, Bits2>;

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
  using Int = Int4;
  using Bits = Bits4;
  static constexpr int kCount = 4;
  TESSALINE_TARGET_AVX2 static void Load(Double4& v, const double* from) {
    v = (Double4)_mm256_loadu_pd(from);
  }
  TESSALINE_TARGET_AVX2 static void Store(double* to, const Double4& v) {
    _mm256_storeu_pd(to, (__m256d)v);
  }
  TESSALINE_TARGET_AVX2 static void Load(Int4& v, const std::int64_t* from) {
    v = (Int4)_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  }
  TESSALINE_TARGET_AVX2 static void Store(std::uint64_t* to, const Bits4& v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), (__m256i)v);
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

using NeonLanes = Lanes<Double2, NeonProduct, Int2, Bits2>;

#endif

}  // namespace tessaline::exp_ln
