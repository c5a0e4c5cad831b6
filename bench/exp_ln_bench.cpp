// Exp and Ln against expl and logl, per call: throughput (independent calls) and latency
// (each call waits for the one before), on arguments shaped like the law's: exponents in
// [-11000, 50], half of them below -1000, and logarithms of [1e-3, 1e3], log-uniform. And
// the accurate path alone, which the fast path's rounding test almost never calls. And the
// batches, per argument, in waves of 64 as the law makes them, on each set of lanes here.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "c_library.h"
#include "call_cost.h"
#include "numeric/exp_ln.h"
#include "numeric/exp_ln_batch.h"
#include "numeric/exp_ln_core.h"
#include "numeric/extended_bits.h"

namespace tessaline {
namespace {

using bench::Function;

const std::vector<Extended>& ExpArguments() {
  static const std::vector<Extended> xs = [] {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> far(-11000.0, -1000.0), near(-1000.0, 50.0);
    std::vector<Extended> v(1 << 14);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Extended x = (i % 2 ? far : near)(random);
      v[i] = x + x * 0x1p-60L;  // all 64 bits of the significand in use
    }
    return v;
  }();
  return xs;
}

const std::vector<Extended>& LnArguments() {
  static const std::vector<Extended> xs = [] {
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> exponent(-9.9, 9.9);
    std::vector<Extended> v(1 << 14);
    for (Extended& x : v) {
      const Extended y = std::exp2(exponent(random));
      x = y + y * 0x1p-60L;
    }
    return v;
  }();
  return xs;
}

using bench::Latency;
using bench::Throughput;

Extended OurExp(Extended x) { return Exp(x); }
Extended OurLn(Extended x) { return Ln(x); }
Extended LibraryExp(Extended x) { return bench::LibraryExp(x); }
Extended LibraryLn(Extended x) { return bench::LibraryLn(x); }

void BM_ExpThroughput(benchmark::State& s) { Throughput(s, ExpArguments(), OurExp); }
void BM_explThroughput(benchmark::State& s) { Throughput(s, ExpArguments(), LibraryExp); }
void BM_LnThroughput(benchmark::State& s) { Throughput(s, LnArguments(), OurLn); }
void BM_loglThroughput(benchmark::State& s) { Throughput(s, LnArguments(), LibraryLn); }
void BM_ExpLatency(benchmark::State& s) { Latency(s, ExpArguments(), OurExp); }
void BM_explLatency(benchmark::State& s) { Latency(s, ExpArguments(), LibraryExp); }
void BM_LnLatency(benchmark::State& s) { Latency(s, LnArguments(), OurLn); }
void BM_loglLatency(benchmark::State& s) { Latency(s, LnArguments(), LibraryLn); }

void BM_ExpAccuratePath(benchmark::State& state) {
  const std::vector<Extended>& xs = ExpArguments();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(exp_ln::ExpAccurate(exp_ln::Unpack(BitsOf(xs[k]))));
    if (++k == xs.size()) k = 0;
  }
}

void BM_LnAccuratePath(benchmark::State& state) {
  const std::vector<Extended>& xs = LnArguments();
  std::size_t k = 0;
  for (auto _ : state) {
    const exp_ln::Unpacked u = exp_ln::Unpack(BitsOf(xs[k]));
    benchmark::DoNotOptimize(exp_ln::LnAccurate(u, exp_ln::LnFastSplit(u)));
    if (++k == xs.size()) k = 0;
  }
}

using BatchOn = exp_ln::BatchRoutes (*)(exp_ln::LaneSet, std::span<const Extended>,
                                        std::span<Extended>);

void Batches(benchmark::State& state, const std::vector<Extended>& xs, BatchOn batch) {
  const auto set = static_cast<exp_ln::LaneSet>(state.range(0));
  if (!exp_ln::CanRun(set)) {
    state.SkipWithError("not on this processor");
    return;
  }
  constexpr std::size_t kWave = 64;
  std::vector<Extended> out(kWave);
  std::size_t start = 0;
  for (auto _ : state) {
    batch(set, std::span(xs).subspan(start, kWave), out);
    benchmark::DoNotOptimize(out.data());
    start = (start + kWave) % xs.size();
  }
  state.SetItemsProcessed(state.iterations() * kWave);
  state.SetLabel(exp_ln::NameOf(set));
}

void BM_ExpBatch(benchmark::State& s) { Batches(s, ExpArguments(), exp_ln::ExpBatchOn); }
void BM_LnBatch(benchmark::State& s) { Batches(s, LnArguments(), exp_ln::LnBatchOn); }

void EveryLaneSet(benchmark::internal::Benchmark* b) {
  for (auto set : {exp_ln::LaneSet::Scalar, exp_ln::LaneSet::Sse2, exp_ln::LaneSet::Avx2,
                   exp_ln::LaneSet::Neon})
    if (exp_ln::CanRun(set)) b->Arg(static_cast<int>(set));
}

BENCHMARK(BM_ExpThroughput);
BENCHMARK(BM_explThroughput);
BENCHMARK(BM_LnThroughput);
BENCHMARK(BM_loglThroughput);
BENCHMARK(BM_ExpLatency);
BENCHMARK(BM_explLatency);
BENCHMARK(BM_LnLatency);
BENCHMARK(BM_loglLatency);
BENCHMARK(BM_ExpAccuratePath);
BENCHMARK(BM_LnAccuratePath);
BENCHMARK(BM_ExpBatch)->Apply(EveryLaneSet);
BENCHMARK(BM_LnBatch)->Apply(EveryLaneSet);

}  // namespace
}  // namespace tessaline

BENCHMARK_MAIN();
