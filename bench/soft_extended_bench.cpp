// SoftExtended against the x87's long double, in ns per operation: + × ÷ and the square root,
// as throughput (independent operations, which the processor may overlap) and as latency
// (each operation waits for the one before). Operands are normal with all 64 bits in use and
// exponents within 2^±20, as the law's; results stay normal, the common case.

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "numeric/soft_extended.h"

namespace tessaline {
namespace {

#if LDBL_MANT_DIG == 64
SoftExtended Convert(SoftExtended x, SoftExtended*) { return x; }
long double Convert(SoftExtended x, long double*) { return x.ToHardware(); }
long double Root(long double x) { return sqrtl(x); }
#endif

// Random significands: their rounding, and so the branches a rounding could take, is a coin
// toss, as it is in the law.
template <typename T>
const std::vector<T>& Operands() {
  static const std::vector<T> xs = [] {
    std::mt19937_64 random(1);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::vector<T> v(1 << 12);
    for (T& x : v) {
      const auto field = static_cast<std::uint16_t>(kExponentBias + exponent(random));
      x = Convert(SoftExtended::FromFields(field, random() | kIntegerBit), static_cast<T*>(nullptr));
    }
    return v;
  }();
  return xs;
}

// Numbers and their rounded reciprocals in turn, so that a chain of products or quotients
// stays near where it began (an error of an ulp a step at most).
template <typename T>
const std::vector<T>& ReciprocalPairs() {
  static const std::vector<T> xs = [] {
    const std::vector<T>& v = Operands<T>();
    std::vector<T> pairs(v.size());
    const T one = Convert(SoftExtended(1), static_cast<T*>(nullptr));
    for (std::size_t i = 0; i < v.size(); i += 2) {
      pairs[i] = v[i];
      pairs[i + 1] = one / v[i];
    }
    return pairs;
  }();
  return xs;
}

enum class Operation { kAdd, kMultiply, kDivide, kSqrt };

template <typename T, Operation kOp>
T Apply(T a, T b) {
  if constexpr (kOp == Operation::kAdd) return a + b;
  if constexpr (kOp == Operation::kMultiply) return a * b;
  if constexpr (kOp == Operation::kDivide) return a / b;
  if constexpr (kOp == Operation::kSqrt) {
    (void)b;
    if constexpr (std::is_same_v<T, SoftExtended>) {
      return Sqrt(a);
    } else {
      return Root(a);
    }
  }
}

template <typename T, Operation kOp>
void Throughput(benchmark::State& state) {
  const std::vector<T>& v = Operands<T>();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Apply<T, kOp>(v[k], v[k + 1]));
    k = (k + 2) & (v.size() - 1);
  }
}

// The result of each operation is the next one's first operand; the second operand keeps it
// bounded: added with alternating signs, multiplied or divided by numbers and their
// reciprocals in turn; 1 is added to each square root (so it tends to 2.618), and counted in.
template <typename T, Operation kOp>
void Latency(benchmark::State& state) {
  const std::vector<T>& v = Operands<T>();
  const std::vector<T>& pairs = ReciprocalPairs<T>();
  const T one = Convert(SoftExtended(1), static_cast<T*>(nullptr));
  std::size_t k = 0;
  T x = v[0];
  for (auto _ : state) {
    if constexpr (kOp == Operation::kSqrt) {
      x = Apply<T, kOp>(x, x) + one;
    } else if constexpr (kOp == Operation::kAdd) {
      x = x + ((k & 1) ? -v[k - 1] : v[k]);
    } else {
      x = Apply<T, kOp>(x, pairs[k]);
    }
    k = (k + 1) & (v.size() - 1);
  }
  benchmark::DoNotOptimize(x);
}

#define TESSALINE_OPERATION_BENCHMARKS(label, op)                                             \
  BENCHMARK(Throughput<SoftExtended, Operation::op>)->Name("Soft" #label "Throughput");         \
  BENCHMARK(Throughput<long double, Operation::op>)->Name("Hardware" #label "Throughput");     \
  BENCHMARK(Latency<SoftExtended, Operation::op>)->Name("Soft" #label "Latency");               \
  BENCHMARK(Latency<long double, Operation::op>)->Name("Hardware" #label "Latency")

TESSALINE_OPERATION_BENCHMARKS(Add, kAdd);
TESSALINE_OPERATION_BENCHMARKS(Multiply, kMultiply);
TESSALINE_OPERATION_BENCHMARKS(Divide, kDivide);
TESSALINE_OPERATION_BENCHMARKS(Sqrt, kSqrt);

}  // namespace
}  // namespace tessaline

BENCHMARK_MAIN();
