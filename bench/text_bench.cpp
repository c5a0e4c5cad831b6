// The number text per number: the trace's 21 significant digits on the numbers of a real
// trace (the Rocket preset's first steps, read off at start-up), on generated values of the
// trace's range, on the edge values that take the exact path with big integers, and on other
// counts; and the shortest text, which the settings and the table write, on the same values.
// Each iteration appends one number (or writes it, as the trace does), so the time per
// iteration is the time per number.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/structure.h"
#include "model/time_step.h"
#include "numeric/extended_bits.h"
#include "presets/preset_tables.h"
#include "run/trace_writer.h"
#include "text/general_text.h"

namespace tessaline {
namespace {

constexpr int kTraceDigits = 21;

// The time and the 32 taon numbers of every row of the Rocket preset's first steps.
const std::vector<ExtendedBits>& TraceValues() {
  static const std::vector<ExtendedBits> values = [] {
    constexpr int kSteps = 3000;
    StepOptions options = DefaultStepOptions();
    options.structure = Structure::Rocket;
    TaonState state;
    LoadPresetIntoState(*PresetFor(Structure::Rocket), state);
    const int moving = RuleOf(Structure::Rocket).movingCount;
    std::vector<ExtendedBits> v;
    for (int step = 0; step < kSteps; ++step) {
      const TraceRow row = TraceRowOf(step, state, moving);
      v.push_back(BitsOf(row.time));
      for (const auto& taon : row.taons)
        for (const Extended x : taon) v.push_back(BitsOf(x));
      for (const Extended x : row.mean) v.push_back(BitsOf(x));
      Step(state, options);
    }
    return v;
  }();
  return values;
}

// Log-uniform magnitudes from 1e-8 to 1e2 with every significand bit in use, either sign;
// one in twenty exactly zero and one in twenty a small integer.
const std::vector<ExtendedBits>& TraceRangeValues() {
  static const std::vector<ExtendedBits> values = [] {
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> decade(-8.0, 2.0);
    std::vector<ExtendedBits> v(1 << 14);
    for (ExtendedBits& bits : v) {
      const std::uint64_t kind = random() % 20;
      Extended x = 0.0L;
      if (kind == 1) {
        x = static_cast<Extended>(random() % 1000);
      } else if (kind != 0) {
        const Extended y = std::pow(10.0, decade(random));
        x = y + y * 0x1p-60L * static_cast<Extended>(random() % 1024);
      }
      bits = BitsOf((random() & 1) != 0 ? -x : x);
    }
    return v;
  }();
  return values;
}

// Values that the 128-bit arithmetic does not cover: subnormals, large and tiny exponents,
// integers beyond 10^21.
const std::vector<ExtendedBits>& EdgeValues() {
  static const std::vector<ExtendedBits> values = [] {
    std::mt19937_64 random(22);
    std::vector<ExtendedBits> v(1 << 10);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::uint64_t significand = random() | kIntegerBit;
      switch (i % 4) {
        case 0: v[i] = {significand >> (random() % 64), 0}; break;
        case 1: v[i] = {significand, static_cast<std::uint16_t>(0x3FFF + 70 + random() % 16000)}; break;
        case 2: v[i] = {significand, static_cast<std::uint16_t>(0x3FFF - 200 - random() % 16000)}; break;
        default: v[i] = {significand, static_cast<std::uint16_t>(0x3FFF + 70 + random() % 40)}; break;
      }
    }
    return v;
  }();
  return values;
}

template <typename Write>
void PerNumber(benchmark::State& state, const std::vector<ExtendedBits>& values, Write write) {
  std::string text;
  text.reserve(1 << 13);
  std::size_t i = 0;
  for (auto _ : state) {
    write(text, values[i]);
    if (++i == values.size()) i = 0;
    if (text.size() > (1 << 12)) text.clear();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void TraceDigits(benchmark::State& state, const std::vector<ExtendedBits>& (*values)(),
                 int digits) {
  PerNumber(state, values(), [digits](std::string& text, ExtendedBits bits) {
    AppendGeneralText(text, bits, digits);
  });
}

// The same numbers written straight into a char buffer, as the trace writes its rows.
void TraceDigitsWritten(benchmark::State& state, const std::vector<ExtendedBits>& (*values)(),
                        int digits) {
  const std::vector<ExtendedBits>& v = values();
  std::vector<char> buffer((1 << 12) + kGeneralTextRoom);
  char* to = buffer.data();
  std::size_t i = 0;
  for (auto _ : state) {
    to = WriteGeneralText(to, v[i], digits);
    if (++i == v.size()) i = 0;
    if (to - buffer.data() > (1 << 12)) to = buffer.data();
    benchmark::DoNotOptimize(to);
  }
  benchmark::ClobberMemory();
  state.SetItemsProcessed(state.iterations());
}

void Shortest(benchmark::State& state, const std::vector<ExtendedBits>& (*values)()) {
  PerNumber(state, values(),
            [](std::string& text, ExtendedBits bits) { text += ShortestGeneralText(bits); });
}

BENCHMARK_CAPTURE(TraceDigits, RocketTrace, TraceValues, kTraceDigits);
BENCHMARK_CAPTURE(TraceDigits, TraceRange, TraceRangeValues, kTraceDigits);
BENCHMARK_CAPTURE(TraceDigits, EdgeValues, EdgeValues, kTraceDigits);
BENCHMARK_CAPTURE(TraceDigits, TraceRange17, TraceRangeValues, 17);
BENCHMARK_CAPTURE(TraceDigits, TraceRange34, TraceRangeValues, 34);
BENCHMARK_CAPTURE(TraceDigitsWritten, RocketTrace, TraceValues, kTraceDigits);
BENCHMARK_CAPTURE(TraceDigitsWritten, TraceRange, TraceRangeValues, kTraceDigits);
BENCHMARK_CAPTURE(Shortest, RocketTrace, TraceValues);
BENCHMARK_CAPTURE(Shortest, TraceRange, TraceRangeValues);

}  // namespace
}  // namespace tessaline

BENCHMARK_MAIN();
