#pragma once

// The cost of one call of a function of one Extended, measured two ways over a list of
// arguments that it cycles through.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "numeric/extended.h"

namespace tessaline::bench {

using Function = Extended (*)(Extended);

// Throughput: the calls do not depend on each other, so the processor may overlap them.
inline void Throughput(benchmark::State& state, const std::vector<Extended>& arguments,
                       Function f) {
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(arguments[k]));
    if (++k == arguments.size()) k = 0;
  }
}

// Latency: each call waits for the one before, whose result times 0 is added to the next
// argument (an exact +-0 for the finite results these arguments give); the multiply and the
// add are counted in.
inline void Latency(benchmark::State& state, const std::vector<Extended>& arguments,
                    Function f) {
  std::size_t k = 0;
  Extended carry = 0.0L;
  for (auto _ : state) {
    carry = f(arguments[k] + carry) * 0.0L;
    if (++k == arguments.size()) k = 0;
  }
  benchmark::DoNotOptimize(carry);
}

}  // namespace tessaline::bench
