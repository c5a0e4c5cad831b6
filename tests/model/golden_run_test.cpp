// Golden results: a long run from a preset gives the same bits on every build and every
// x86-64 processor, since the law's Exp and Ln are correctly rounded. CTest runs these again
// under qemu-x86_64 (GoldenRun.UnderQemu) and on each narrower set of the batches' lanes
// (GoldenRun.OnSse2Lanes, ...).

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "model/literal_step.h"
#include "numeric/exp_ln_batch.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::Hex;
using testing::StateHash;
using testing::ValueBytes;

using StepFunction = std::optional<std::string> (*)(TaonState&, const StepOptions&);

TaonState RunFrom(const PresetTable& table, Structure structure, int steps, StepFunction step) {
  TaonState state;
  LoadPresetIntoState(table, state);
  StepOptions options = DefaultStepOptions();
  options.structure = structure;
  for (int n = 0; n < steps; ++n) step(state, options);
  return state;
}

std::string HashText(std::uint64_t hash) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIx64 "ull", hash);
  return text;
}

// The golden results below hold for the build's own Extended: the software type where the
// build asks for it, which this names in the test's output and its XML report.
TEST(GoldenRun, ExtendedIsTheBuildsType) {
#if defined(TESSALINE_SOFT_EXTENDED)
  constexpr const char* kName = "SoftExtended";
  EXPECT_TRUE((std::is_same_v<Extended, SoftExtended>));
#else
  constexpr const char* kName = "long double";
  EXPECT_TRUE((std::is_same_v<Extended, long double>));
#endif
  std::printf("Extended is %s\n", kName);
  RecordProperty("Extended", kName);
}

// The batches of Ln and Exp run on the set of lanes that TESSALINE_LANES names, when it does:
// so the runs below are of that set.
TEST(GoldenRun, TakesTheLanesTheEnvironmentNames) {
  const char* name = std::getenv("TESSALINE_LANES");
  if (name == nullptr) GTEST_SKIP() << "TESSALINE_LANES is not set";
  EXPECT_STREQ(exp_ln::NameOf(exp_ln::ChosenLaneSet()), name);
}

// The whole state after 2000 steps of the start-up state under ReversibleRotor, from this
// program (the hash this test prints on a mismatch, with
// `build/tests/model/golden_run_test --gtest_filter=GoldenRun.*`).
constexpr std::uint64_t kStartUpAfter2000 = 0x264ebd1ae99a1cdcull;

TEST(GoldenRun, StartUpStateUnderReversibleRotor) {
  const TaonState state = RunFrom(StartUpTable(), Structure::ReversibleRotor, 2000, &Step);
  EXPECT_EQ(HashText(StateHash(state)), HashText(kStartUpAfter2000)) << "actual state hash";
}

// The literal law reaches the same state: the hash above is the law's, not the shared
// evaluation's.
TEST(GoldenRun, LiteralLawReachesTheSameStartUpState) {
  const TaonState state = RunFrom(StartUpTable(), Structure::ReversibleRotor, 2000, &LiteralStep);
  EXPECT_EQ(HashText(StateHash(state)), HashText(kStartUpAfter2000)) << "actual state hash";
}

// CurX[1] and CurSpeedY[1] after 2000 steps from a preset under its own Structure, as file
// bytes, from a separate evaluation with correctly rounded exp and ln, written apart from
// this program.
TEST(GoldenRun, AgreesWithAnIndependentEvaluation) {
  struct Case {
    Structure structure;
    const char* cur_x1;
    const char* cur_speed_y1;
  };
  const Case cases[] = {
      {Structure::ReversibleRotor, "79 AE 33 2B 26 1B E4 CB FE BF",
       "99 09 55 C9 1F 22 3F 8B 02 C0"},
      {Structure::Rocket, "4F DF 5D DD 36 9E 31 9A FF BF", "13 53 90 37 F9 66 9B 8C 00 C0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RuleOf(c.structure).name));
    const TaonState state = RunFrom(*PresetFor(c.structure), c.structure, 2000, &Step);
    EXPECT_EQ(Hex(ValueBytes(state.CurX[0])), c.cur_x1);
    EXPECT_EQ(Hex(ValueBytes(state.CurSpeedY[0])), c.cur_speed_y1);
  }
}

}  // namespace
}  // namespace tessaline
