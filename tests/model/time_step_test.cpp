#include "model/time_step.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>

#include "numeric/fp_check.h"
#include "model/interaction_law.h"
#include "error_message.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::StateBytes;
using testing::ValueBytes;
using testing::MessageOf;

// A loaded state (Next equal to Cur, X equal to CurX) with all seven taons active and moving
// at different speeds.
TaonState MovingState() {
  TaonState s;
  const Extended x[kTaonCount] = {4.127L, 4.084L, 4.47L, -1.454L, -1.414L, -1.798L, 1.336L};
  const Extended y[kTaonCount] = {-0.032L, 0.388L, 0.215L, 0.403L, -0.0175L, 0.158L, 0.175L};
  for (int i = 0; i < kTaonCount; ++i) {
    s.A[i] = 100.0L;
    s.B[i] = 0.3L;
    s.C[i] = 0.424L;
    s.D[i] = 1.03L;
    s.X[i] = s.CurX[i] = x[i];
    s.Y[i] = s.CurY[i] = y[i];
    s.CurSpeedX[i] = 0.25L * Extended(i + 1);
    s.CurSpeedY[i] = -0.125L * Extended(i + 2);
  }
  SyncNextFromCur(s);
  s.Different = 0.0005L;
  return s;
}

StepOptions Options(Structure structure, HandBrake brake = HandBrake::Brake1) {
  StepOptions options = DefaultStepOptions();
  options.structure = structure;
  options.brake = brake;
  return options;
}

class EveryStructure : public ::testing::TestWithParam<StructureRule> {};

TEST_P(EveryStructure, MovesTaonsUpToItsMovingCountAndKeepsTheOthers) {
  const StructureRule rule = GetParam();
  TaonState before = MovingState();
  before.A[0] = 0.0L;  // a taon that pulls no one still moves when its Structure moves it
  TaonState s = before;
  for (int n = 0; n < 3; ++n) Step(s, Options(rule.structure));
  for (int i = 0; i < kTaonCount; ++i) {
    SCOPED_TRACE(i);
    if (i < rule.movingCount) {
      EXPECT_NE(s.CurX[i], before.CurX[i]);
      EXPECT_NE(s.CurY[i], before.CurY[i]);
      for (const auto& [shown, next, cur] :
           {std::tuple{s.X[i], s.NextX[i], s.CurX[i]}, std::tuple{s.Y[i], s.NextY[i], s.CurY[i]}}) {
        EXPECT_EQ(ValueBytes(shown), ValueBytes(cur));
        EXPECT_EQ(ValueBytes(next), ValueBytes(cur));
      }
      EXPECT_EQ(ValueBytes(s.NextSpeedX[i]), ValueBytes(s.CurSpeedX[i]));
      EXPECT_EQ(ValueBytes(s.NextSpeedY[i]), ValueBytes(s.CurSpeedY[i]));
    } else {
      for (const auto& [now, then] :
           {std::pair{s.X[i], before.X[i]}, std::pair{s.Y[i], before.Y[i]},
            std::pair{s.CurX[i], before.CurX[i]}, std::pair{s.CurY[i], before.CurY[i]},
            std::pair{s.NextX[i], before.NextX[i]}, std::pair{s.NextY[i], before.NextY[i]},
            std::pair{s.CurSpeedX[i], before.CurSpeedX[i]},
            std::pair{s.CurSpeedY[i], before.CurSpeedY[i]},
            std::pair{s.NextSpeedX[i], before.NextSpeedX[i]},
            std::pair{s.NextSpeedY[i], before.NextSpeedY[i]}})
        EXPECT_EQ(ValueBytes(now), ValueBytes(then));
    }
  }
  EXPECT_EQ(s.A, before.A);
  EXPECT_EQ(s.StepCount, 3);
}

// A Structure chosen between two steps takes over from the next step: taons that stop moving
// keep their committed values, and those that start moving start from theirs.
TEST(TimeStep, AStructureChosenBetweenStepsRulesFromTheNextStep) {
  TaonState s = MovingState();
  for (int n = 0; n < 3; ++n) Step(s, Options(Structure::Rocket));  // moves all seven
  const TaonState afterRocket = s;
  for (int n = 0; n < 3; ++n) Step(s, Options(Structure::BaronM));  // moves taons 1 to 3
  for (int i = 3; i < kTaonCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ValueBytes(s.CurX[i]), ValueBytes(afterRocket.CurX[i]));
    EXPECT_EQ(ValueBytes(s.CurSpeedY[i]), ValueBytes(afterRocket.CurSpeedY[i]));
  }
  for (int i = 0; i < 3; ++i) EXPECT_NE(s.CurX[i], afterRocket.CurX[i]) << i;

  // Back under Rocket, taon 7 moves on from the position and speed it kept: with zero time
  // passing only its speed is braked.
  TaonState still = s;
  still.Different = 0.0L;
  Step(still, Options(Structure::Rocket, HandBrake::Brake5));
  EXPECT_EQ(ValueBytes(still.CurX[6]), ValueBytes(afterRocket.CurX[6]));
  EXPECT_EQ(still.CurSpeedX[6], BrakeFactor(HandBrake::Brake5) * afterRocket.CurSpeedX[6]);
  Step(s, Options(Structure::Rocket));
  EXPECT_NE(s.CurX[6], afterRocket.CurX[6]);
}

// With no time passing no position changes, and each braked speed is multiplied by the factor.
TEST_P(EveryStructure, ZeroTimeStepOnlyBrakesTheSpeeds) {
  const StructureRule rule = GetParam();
  for (int b = 0; b < kHandBrakeCount; ++b) {
    const HandBrake brake = static_cast<HandBrake>(b);
    SCOPED_TRACE(b + 1);
    TaonState s = MovingState();
    s.Different = 0.0L;
    const TaonState before = s;
    Step(s, Options(rule.structure, brake));
    const Extended f = BrakeFactor(brake);
    for (int i = 0; i < rule.movingCount; ++i) {
      EXPECT_EQ(s.CurX[i], before.CurX[i]);
      EXPECT_EQ(s.CurY[i], before.CurY[i]);
      EXPECT_EQ(s.CurSpeedX[i], f * before.CurSpeedX[i]);
      EXPECT_EQ(s.CurSpeedY[i], rule.brakesY ? f * before.CurSpeedY[i] : before.CurSpeedY[i]);
    }
    EXPECT_EQ(s.StepCount, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(AllStructures, EveryStructure, ::testing::ValuesIn(StructureRules()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeStep, BrakeFactorsAreTheNearestValues) {
  EXPECT_EQ(BrakeFactor(HandBrake::Brake1), Extended{1.0L});
  EXPECT_EQ(BrakeFactor(HandBrake::Brake2), Extended{0.99994999875L});
  EXPECT_EQ(BrakeFactor(HandBrake::Brake3), Extended{0.999499875L});
  EXPECT_EQ(BrakeFactor(HandBrake::Brake4), Extended{0.995L});
  EXPECT_EQ(BrakeFactor(HandBrake::Brake5), Extended{0.949L});
}

// v' = f*v + F*dt, not f*(v + F*dt); the new position uses the new speed.
TEST(TimeStep, BrakesBeforeTheImpulseAndMovesWithTheNewSpeed) {
  const TaonState before = MovingState();
  TaonState s = before;
  Step(s, Options(Structure::Rocket, HandBrake::Brake5));
  const Extended f = 0.949L, dt = before.Different;
  for (int i = 0; i < kTaonCount; ++i) {
    const Extended fx = ForceX(before, i, Structure::Rocket, {}) * dt;
    const Extended speed = f * before.CurSpeedX[i] + fx;
    EXPECT_EQ(ValueBytes(s.CurSpeedX[i]), ValueBytes(speed)) << i;
    EXPECT_EQ(ValueBytes(s.CurX[i]), ValueBytes(before.CurX[i] + speed * dt)) << i;
  }
}

// Every force of a step comes from the positions at its start, whatever the order of taons.
TEST(TimeStep, ForcesComeFromTheStartOfTheStep) {
  const TaonState before = MovingState();
  TaonState s = before;
  Step(s, Options(Structure::TableOfData));
  for (int i = 0; i < kTaonCount; ++i) {
    const Extended fy = ForceY(before, i, Structure::TableOfData, InteractionForm::E) * before.Different;
    EXPECT_EQ(ValueBytes(s.CurSpeedY[i]), ValueBytes(before.CurSpeedY[i] + fy)) << i;
  }
}

TEST(TimeStep, FailedStepLeavesTheStateAsItWas) {
  struct Case {
    const char* name;
    void (*spoil)(TaonState&);
    Structure structure;
    const char* message;
  };
  const Case cases[] = {
      {"zero C of the last taon", [](TaonState& s) { s.C[6] = 0.0L; }, Structure::TableOfData,
       kDivisionByZeroMessage},
      {"two taons at one point late in the pass",
       [](TaonState& s) {
         s.CurX[5] = s.X[5] = s.NextX[5] = s.CurX[6];
         s.CurY[5] = s.Y[5] = s.NextY[5] = s.CurY[6];
       },
       Structure::TableOfData, kDivisionByZeroMessage},
      {"overflow in the step's own arithmetic",
       [](TaonState& s) {
         s.CurSpeedX[0] = s.NextSpeedX[0] = std::numeric_limits<Extended>::max();
         s.Different = 4.0L;
       },
       Structure::ElementarySwifter, kOverflowMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaonState s = MovingState();
    c.spoil(s);
    const std::string before = StateBytes(s);
    EXPECT_EQ(MessageOf([&] { Step(s, Options(c.structure)); }), c.message);
    EXPECT_EQ(StateBytes(s), before);
  }
}

TEST(TimeStep, TwoRunsFromOneStateAreBitIdentical) {
  // One run after the other, with other work between: nothing a step keeps from the last
  // one (a cache, the flags, the rounding) may reach the next run.
  const auto run = [] {
    TaonState s = MovingState();
    for (int n = 0; n < 200; ++n) Step(s, Options(Structure::TableOfData, HandBrake::Brake3));
    return StateBytes(s);
  };
  const std::string first = run();
  TaonState other = MovingState();
  other.B[2] = 0.7L;
  for (int n = 0; n < 50; ++n) Step(other, Options(Structure::Rocket, HandBrake::Brake5));
  RaiseFpFlags(FE_INEXACT | FE_UNDERFLOW);
  EXPECT_EQ(run(), first);
}

TEST(TimeStep, CountsPastThe32BitRangeAndShowsTheCountOnlyWhenAsked) {
  TaonState s = MovingState();
  s.StepCount = std::numeric_limits<std::int32_t>::max();
  StepOptions options = Options(Structure::NoSwifter);
  EXPECT_EQ(Step(s, options), std::nullopt);
  options.showTime = true;
  EXPECT_EQ(Step(s, options), std::optional<std::string>("2147483649"));
  EXPECT_EQ(s.StepCount, 2147483649);
}

}  // namespace
}  // namespace tessaline
