// Golden results: a long run from a preset must give the same bits on every build.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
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

// The whole state after 2000 steps of the start-up state under ReversibleRotor. Computed once
// by the literal law; a mismatch prints the new hash, which replaces this one only when the
// law was meant to change.
constexpr std::uint64_t kStartUpAfter2000 = 0xfa0307562302382dull;

TEST(GoldenRun, StartUpStateUnderReversibleRotor) {
  TaonState state;
  LoadPresetIntoState(StartUpTable(), state);
  StepOptions options = DefaultStepOptions();
  options.structure = Structure::ReversibleRotor;
  for (int n = 0; n < 2000; ++n) Step(state, options);
  char actual[32];
  std::snprintf(actual, sizeof actual, "0x%016" PRIx64 "ull", StateHash(state));
  EXPECT_EQ(StateHash(state), kStartUpAfter2000) << "actual state hash: " << actual;
}

// Values from a separate evaluation of the law and the step, written apart from this one.
TEST(GoldenRun, AgreesWithAnIndependentEvaluation) {
  struct Case {
    Structure structure;
    const char* cur_x1;
    const char* cur_speed_y1;
  };
  const Case cases[] = {
      {Structure::ReversibleRotor, "60 AE 33 2B 26 1B E4 CB FE BF", "3D 05 55 C9 1F 22 3F 8B 02 C0"},
      {Structure::Rocket, "44 AA A6 CF 95 B8 4E 9A FF BF", "A2 18 9A B2 AA 04 BE 91 00 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RuleOf(c.structure).name));
    const TaonState state = RunPreset(c.structure, 2000);
    EXPECT_EQ(Hex(ValueBytes(state.CurX[0])), c.cur_x1);
    EXPECT_EQ(Hex(ValueBytes(state.CurSpeedY[0])), c.cur_speed_y1);
  }
}

}  // namespace
}  // namespace tessaline
