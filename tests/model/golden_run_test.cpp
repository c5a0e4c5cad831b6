// Golden results: a long run from a preset must give the same bits on every build for the
// same processor.

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::Hex;
using testing::StateHash;
using testing::ValueBytes;

TaonState RunPreset(Structure structure, int steps) {
  TaonState state;
  LoadPresetIntoState(*PresetFor(structure), state);
  StepOptions options = DefaultStepOptions();
  options.structure = structure;
  for (int n = 0; n < steps; ++n) Step(state, options);
  return state;
}

// The law calls the C library's expl and logl, which on x86-64 use the x87 instructions
// f2xm1 and fyl2x; their last bit differs between Intel's and AMD's processors, and after
// 2000 steps so does every result. So the golden results are kept per processor maker.
std::string CpuVendor() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return {};
  char vendor[13] = {};
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  return vendor;
}

struct GoldenResults {
  const char* vendor;
  // The whole state after 2000 steps of the start-up state under ReversibleRotor, computed
  // once by the literal law (the hash this test prints on a mismatch, with
  // `build/tests/model/golden_run_test --gtest_filter=GoldenRun.*`).
  std::uint64_t start_up_after_2000;
  // CurX[1] and CurSpeedY[1] after 2000 steps from the ReversibleRotor and the Rocket
  // preset under their own Structure, from a separate evaluation written apart from this one.
  const char* rotor_cur_x1;
  const char* rotor_cur_speed_y1;
  const char* rocket_cur_x1;
  const char* rocket_cur_speed_y1;
};

// The AMD rows: the hash from this program on an AMD EPYC, and the cross-check bytes that the
// project was given from its own separate evaluation. The Intel rows: the hash from this
// program on an Intel Xeon, and bytes that a second evaluation, written from the description
// of the law alone, gave there; both evaluations agreed with this one on their machine.
constexpr GoldenResults kGolden[] = {
    {"AuthenticAMD", 0xa115a4b00ef1789full,  //
     "92 B0 33 2B 26 1B E4 CB FE BF", "A6 08 55 C9 1F 22 3F 8B 02 C0",
     "27 96 25 C5 0B 7F 53 9A FF BF", "FC 7A A0 85 2A 2D C3 C8 00 40"},
    {"GenuineIntel", 0xfa0307562302382dull,  //
     "60 AE 33 2B 26 1B E4 CB FE BF", "3D 05 55 C9 1F 22 3F 8B 02 C0",
     "44 AA A6 CF 95 B8 4E 9A FF BF", "A2 18 9A B2 AA 04 BE 91 00 40"},
};

// The results for this processor, or null (and the test skips) for a maker none were kept for.
const GoldenResults* GoldenForThisProcessor() {
  const std::string vendor = CpuVendor();
  for (const GoldenResults& golden : kGolden) {
    if (vendor == golden.vendor) return &golden;
  }
  return nullptr;
}

// A few results of the library itself, printed on a mismatch: when they change too, the
// library is no longer the one the golden results came from, rather than the law being wrong.
std::string LibraryResults() {
  volatile Extended x = 0.75L;  // volatile: evaluated by the library at run time
  return "expl(0.75) = " + Hex(ValueBytes(std::exp(x))) + ", logl(0.75) = " +
         Hex(ValueBytes(std::log(x))) + " on a processor by " + CpuVendor();
}

std::string NoGoldenReason() {
  return "no golden results kept for processors by \"" + CpuVendor() + '"';
}

TEST(GoldenRun, StartUpStateUnderReversibleRotor) {
  const GoldenResults* golden = GoldenForThisProcessor();
  if (golden == nullptr) GTEST_SKIP() << NoGoldenReason();
  TaonState state;
  LoadPresetIntoState(StartUpTable(), state);
  StepOptions options = DefaultStepOptions();
  options.structure = Structure::ReversibleRotor;
  for (int n = 0; n < 2000; ++n) Step(state, options);
  char actual[32];
  std::snprintf(actual, sizeof actual, "0x%016" PRIx64 "ull", StateHash(state));
  EXPECT_EQ(StateHash(state), golden->start_up_after_2000)
      << "actual state hash: " << actual << "; " << LibraryResults();
}

TEST(GoldenRun, AgreesWithAnIndependentEvaluation) {
  const GoldenResults* golden = GoldenForThisProcessor();
  if (golden == nullptr) GTEST_SKIP() << NoGoldenReason();
  struct Case {
    Structure structure;
    const char* cur_x1;
    const char* cur_speed_y1;
  };
  const Case cases[] = {
      {Structure::ReversibleRotor, golden->rotor_cur_x1, golden->rotor_cur_speed_y1},
      {Structure::Rocket, golden->rocket_cur_x1, golden->rocket_cur_speed_y1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RuleOf(c.structure).name));
    const TaonState state = RunPreset(c.structure, 2000);
    EXPECT_EQ(Hex(ValueBytes(state.CurX[0])), c.cur_x1) << LibraryResults();
    EXPECT_EQ(Hex(ValueBytes(state.CurSpeedY[0])), c.cur_speed_y1) << LibraryResults();
  }
}

}  // namespace
}  // namespace tessaline
