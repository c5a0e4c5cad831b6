// The shared evaluation of the law in Step against the literal one in LiteralStep: the same
// bits after every step, the same error at the same step, and the same argument for every
// logarithm and exponential.

#include "model/fast_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/literal_step.h"
#include "model/parameter_terms.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "error_message.h"
#include "law_choices.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::StateBytes;
using testing::ValueBytes;
using testing::MessageOf;

struct CallLog {
  std::vector<Extended> ln, exp;
};

// An arithmetic policy that runs unchecked and writes down the argument of every Ln and Exp
// call into log.
struct Recording : Unchecked {
  static inline CallLog* log = nullptr;
  static Extended Ln(Extended x) {
    log->ln.push_back(x);
    return Unchecked::Ln(x);
  }
  static Extended Exp(Extended x) {
    log->exp.push_back(x);
    return Unchecked::Exp(x);
  }
};

using testing::AllLawChoices;
using testing::LawChoice;
using testing::LawChoiceName;

TaonState PresetState(Structure structure) {
  const PresetTable* table = PresetFor(structure);
  TaonState state;
  LoadPresetIntoState(table ? *table : StartUpTable(), state);
  return state;
}

// A loaded state with taons in a box where every term of the law shows, and positive B, C and
// D. With shared_values, the parameters come from a few values, so that many taons share them.
// Uniform in [low, high], from all 64 bits of one draw.
struct UniformExtended {
  Extended low, high;
  Extended operator()(std::mt19937_64& random) const {
    return low + (high - low) * (static_cast<Extended>(random()) * 0x1p-64L);
  }
};

TaonState RandomState(std::mt19937_64& random, bool shared_values) {
  const UniformExtended place{-3.0L, 3.0L}, strength{-150.0L, 150.0L}, radius{0.05L, 3.0L},
      speed{-2.0L, 2.0L}, time_step{0.0001L, 0.005L};
  const Extended pool[] = {0.3L, 0.424L, 1.03L, 2.0L};
  std::uniform_int_distribution<int> pick(0, 3);
  const auto parameter = [&] { return shared_values ? pool[pick(random)] : radius(random); };
  TaonState s;
  for (int i = 0; i < kTaonCount; ++i) {
    s.A[i] = shared_values ? Extended{100.0L} : strength(random);
    s.B[i] = parameter();
    s.C[i] = parameter();
    s.D[i] = parameter();
    s.X[i] = s.CurX[i] = place(random);
    s.Y[i] = s.CurY[i] = place(random);
    s.CurSpeedX[i] = speed(random);
    s.CurSpeedY[i] = speed(random);
  }
  SyncNextFromCur(s);
  s.Different = time_step(random);
  return s;
}

// Runs Step and LiteralStep side by side from one state and expects the same state bytes
// and label text after every step, or the same error at the same step with both states left
// as they were. Returns the index of the step that failed, or -1.
int ExpectSameRun(const TaonState& start, const StepOptions& options, int steps) {
  TaonState fast = start, literal = start;
  for (int n = 0; n < steps; ++n) {
    const std::string before = StateBytes(literal);
    std::optional<std::string> fast_text, literal_text;
    const std::string literal_error =
        MessageOf([&] { literal_text = LiteralStep(literal, options); });
    const std::string fast_error = MessageOf([&] { fast_text = Step(fast, options); });
    EXPECT_EQ(fast_error, literal_error) << "step " << n;
    EXPECT_EQ(fast_text, literal_text) << "step " << n;
    EXPECT_TRUE(StateBytes(fast) == StateBytes(literal)) << "states differ after step " << n;
    if (!literal_error.empty()) {
      EXPECT_TRUE(StateBytes(fast) == before) << "a failed step changed the state";
      return n;
    }
    if (::testing::Test::HasFailure()) return -1;
  }
  return -1;
}

class EveryPreset : public ::testing::TestWithParam<LawChoice> {};

TEST_P(EveryPreset, ThousandsOfStepsGiveTheLiteralBits) {
  const LawChoice c = GetParam();
  StepOptions options = DefaultStepOptions();
  options.structure = c.structure;
  options.form = c.form;
  EXPECT_EQ(ExpectSameRun(PresetState(c.structure), options, 3000), -1);
}

INSTANTIATE_TEST_SUITE_P(PresetsAndForms, EveryPreset, ::testing::ValuesIn(AllLawChoices()),
                         [](const auto& info) { return LawChoiceName(info.param); });

TEST(FastLaw, RandomStatesGiveTheLiteralBitsUnderEveryOption) {
  std::mt19937_64 random(20240611);
  for (const StructureRule& rule : StructureRules()) {
    for (int f = 0; f < kInteractionFormCount; ++f) {
      for (int b = 0; b < kHandBrakeCount; ++b) {
        const StepOptions options{rule.structure, static_cast<InteractionForm>(f),
                                  static_cast<HandBrake>(b), b % 2 == 0};
        const bool shared_values = (f + b) % 2 == 0;
        SCOPED_TRACE(std::string(rule.name) + " " + std::string(FormName(options.form)) + " Brake" +
                     std::to_string(b + 1) + (shared_values ? " shared" : ""));
        EXPECT_EQ(ExpectSameRun(RandomState(random, shared_values), options, 10), -1);
        if (HasFailure()) return;
      }
    }
  }
}

std::set<std::string> BitsOf(const std::vector<Extended>& values) {
  std::set<std::string> bits;
  for (Extended v : values) bits.insert(ValueBytes(v));
  return bits;
}

// Every Ln and Exp argument of the shared evaluation is one of the literal law, and the
// other way round but for the Exp arguments below kExpIsZeroBelow, which it answers with
// the +0 that Exp gives there: each sharing keeps the product y * ln x that reaches an exp.
// Where no two distances coincide, each distinct argument is taken only once.
TEST(FastLaw, TakesEveryLiteralLogAndExpOnceWithTheSameArguments) {
  struct Case {
    std::string name;
    TaonState state;
    LawChoice law;
    bool distances_distinct;
  };
  std::vector<Case> cases;
  for (const LawChoice& c : AllLawChoices())
    cases.push_back({LawChoiceName(c), PresetState(c.structure), c, false});
  std::mt19937_64 random(77);
  for (const LawChoice& c : AllLawChoices())
    for (bool shared_values : {false, true})
      cases.push_back({LawChoiceName(c) + (shared_values ? " random shared" : " random"),
                       RandomState(random, shared_values), c, true});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int moving = RuleOf(c.law.structure).movingCount;
    CallLog literal, fast;
    Recording::log = &literal;
    TaonArray literal_x{}, literal_y{};
    for (int i = 0; i < moving; ++i) {
      literal_x[i] = law::Force<Recording>(c.state, i, c.law.structure, c.law.form, law::Axis::X);
      literal_y[i] = law::Force<Recording>(c.state, i, c.law.structure, c.law.form, law::Axis::Y);
    }
    Recording::log = &fast;
    const law::StepForces forces =
        law::SharedForces<Recording>(c.state, c.law.structure, c.law.form, moving);
    Recording::log = nullptr;

    for (int i = 0; i < kTaonCount; ++i) {
      EXPECT_EQ(ValueBytes(forces.x[i]), ValueBytes(literal_x[i])) << i;
      EXPECT_EQ(ValueBytes(forces.y[i]), ValueBytes(literal_y[i])) << i;
    }
    std::vector<Extended> literal_exp_called;
    int answered_without_call = 0;
    for (Extended x : literal.exp) {
      if (x < law::shared::kExpIsZeroBelow) {
        ++answered_without_call;
        EXPECT_EQ(ValueBytes(Unchecked::Exp(x)), ValueBytes(0.0L)) << static_cast<double>(x);
      } else {
        literal_exp_called.push_back(x);
      }
    }
    const std::set<std::string> literal_ln = BitsOf(literal.ln);
    const std::set<std::string> literal_exp = BitsOf(literal_exp_called);
    EXPECT_TRUE(BitsOf(fast.ln) == literal_ln);
    EXPECT_TRUE(BitsOf(fast.exp) == literal_exp);
    EXPECT_GT(answered_without_call, 0);
    if (c.distances_distinct) {
      EXPECT_EQ(fast.ln.size(), literal_ln.size());
      EXPECT_EQ(fast.exp.size(), literal_exp.size());
    }
    EXPECT_LT(fast.ln.size() + fast.exp.size(), (literal.ln.size() + literal.exp.size()) / 4);
  }
}

// Faults: the same message at the same step as the literal law, and the state left as it was.
// Several put two faults into one step in an order that the shared evaluation meets the
// other way round.
TEST(FastLaw, FaultsGiveTheLiteralMessageAtTheSameStep) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const auto place = [](TaonState& s, int i, Extended x, Extended y) {
    s.X[i] = s.CurX[i] = s.NextX[i] = x;
    s.Y[i] = s.CurY[i] = s.NextY[i] = y;
  };
  struct Case {
    const char* name;
    Structure structure;
    InteractionForm form;
    std::function<void(TaonState&)> spoil;
    const char* message;  // "" when the step must succeed
    bool later;           // the fault arises only after some steps
  };
  const Case cases[] = {
      {"two taons at one point", Structure::TableOfData, InteractionForm::PES,
       [&](TaonState& s) { place(s, 4, s.CurX[5], s.CurY[5]); }, kDivisionByZeroMessage, false},
      {"two fixed taons at one point", Structure::Sling1, InteractionForm::E,
       [&](TaonState& s) { place(s, 4, s.CurX[5], s.CurY[5]); }, "", false},
      {"zero B", Structure::Rocket, InteractionForm::E, [](TaonState& s) { s.B[2] = 0.0L; },
       kDivisionByZeroMessage, false},
      {"zero C under E", Structure::TableOfData, InteractionForm::E,
       [](TaonState& s) { s.C[3] = 0.0L; }, kDivisionByZeroMessage, false},
      {"zero D of a fixed taon", Structure::NoSwifter, InteractionForm::E,
       [](TaonState& s) { s.D[6] = 0.0L; }, kDivisionByZeroMessage, false},
      {"negative zero D", Structure::TableOfData, InteractionForm::PESE,
       [](TaonState& s) { s.D[1] = -0.0L; }, kDivisionByZeroMessage, false},
      {"negative B", Structure::TableOfData, InteractionForm::PESE,
       [](TaonState& s) { s.B[5] = -0.3L; }, kInvalidOperationMessage, false},
      {"negative D under PE", Structure::TableOfData, InteractionForm::PE,
       [](TaonState& s) { s.D[0] = -1.03L; }, kInvalidOperationMessage, false},
      {"taons 1 and 2 at one point, then a negative B of taon 7", Structure::TableOfData,
       InteractionForm::E,
       [&](TaonState& s) {
         place(s, 1, s.CurX[0], s.CurY[0]);
         s.B[6] = -0.3L;
       },
       kDivisionByZeroMessage, false},
      {"a negative B of taon 2, then taons 6 and 7 at one point", Structure::Rocket,
       InteractionForm::E,
       [&](TaonState& s) {
         place(s, 5, s.CurX[6], s.CurY[6]);
         s.B[1] = -0.3L;
       },
       kInvalidOperationMessage, false},
      {"PE beyond the range", Structure::TableOfData, InteractionForm::PE,
       [&](TaonState& s) {
         s.B[1] = 40000.0L;
         place(s, 1, s.CurX[0] + 2.718281828L, s.CurY[0]);
       },
       kOverflowMessage, false},
      {"PE beyond the range once taon 1 comes near taon 7", Structure::ReversibleRotor,
       InteractionForm::E,
       [&](TaonState& s) {
         s.B[6] = 40000.0L;
         place(s, 6, 13.3L, 0.175L);
         s.CurSpeedX[0] = s.NextSpeedX[0] = 200.0L;
       },
       kOverflowMessage, true},
      {"the step's own arithmetic beyond the range", Structure::ElementarySwifter,
       InteractionForm::E,
       [](TaonState& s) {
         s.CurSpeedX[0] = s.NextSpeedX[0] = std::numeric_limits<Extended>::max();
         s.Different = 4.0L;
       },
       kOverflowMessage, false},
      {"a quiet NaN in a position", Structure::TableOfData, InteractionForm::PES,
       [&](TaonState& s) { place(s, 2, nan, s.CurY[2]); }, "", false},
      {"NaNs of opposite signs in two positions", Structure::Rocket, InteractionForm::E,
       [&](TaonState& s) {
         place(s, 2, nan, s.CurY[2]);
         place(s, 4, -nan, s.CurY[4]);
       },
       "", false},
      {"a NaN in a position meets the PESE comparison", Structure::TableOfData,
       InteractionForm::PESE, [&](TaonState& s) { place(s, 3, s.CurX[3], nan); },
       kInvalidOperationMessage, false},
      {"a pair at exactly four times B", Structure::TableOfData, InteractionForm::PESE,
       [&](TaonState& s) {
         s.B[0] = s.B[1] = 0.25L;
         place(s, 0, 0.0L, 0.0L);
         place(s, 1, 1.0L, 0.0L);
         for (int i = 2; i < kTaonCount; ++i) place(s, i, 40.0L * Extended(i), -30.0L);
       },
       "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaonState state = PresetState(Structure::ReversibleRotor);
    c.spoil(state);
    StepOptions options = DefaultStepOptions();
    options.structure = c.structure;
    options.form = c.form;
    const int failed_at = ExpectSameRun(state, options, c.later ? 200 : 3);
    if (*c.message == '\0') {
      EXPECT_EQ(failed_at, -1);
      continue;
    }
    ASSERT_GE(failed_at, 0) << "no error";
    EXPECT_EQ(failed_at > 0, c.later) << "failed at step " << failed_at;
    TaonState fast = state;
    for (int n = 0; n < failed_at; ++n) Step(fast, options);
    EXPECT_EQ(MessageOf([&] { Step(fast, options); }), c.message);
  }
}

// A run keeps the terms of its parameters between steps: every change of what they are
// computed from (a radius, the moving taons, the form) gives the bits of a step
// that computes them afresh, and a fault of their computation fails every step that uses
// them, with the state left as it was.
TEST(ParameterMemo, GivesTheStepsOfFreshTermsAndTheirFaultsAtEveryStep) {
  struct Change {
    const char* name;
    std::function<void(TaonState&, StepOptions&)> apply;
    const char* message;  // of the steps after the change; "" when they succeed
  };
  const Change changes[] = {
      {"B of a moving taon", [](TaonState& s, StepOptions&) { s.B[0] = 0.5L; }, ""},
      {"D of a fixed taon", [](TaonState& s, StepOptions&) { s.D[6] = 1.5L; }, ""},
      {"another Structure", [](TaonState&, StepOptions& o) { o.structure = Structure::Rocket; },
       ""},
      {"the PESE form", [](TaonState&, StepOptions& o) { o.form = InteractionForm::PESE; }, ""},
      {"a zero D of a fixed taon", [](TaonState& s, StepOptions&) { s.D[6] = 0.0L; },
       kDivisionByZeroMessage},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TaonState kept = PresetState(Structure::ReversibleRotor);
    StepOptions options = DefaultStepOptions();
    options.structure = Structure::TableOfData;
    options.form = InteractionForm::PES;
    law::ParameterMemo memo;
    for (int n = 0; n < 3; ++n) Step(kept, options, memo);
    change.apply(kept, options);
    TaonState fresh = kept;
    for (int n = 0; n < 3; ++n) {
      const std::string before = StateBytes(kept);
      const std::string kept_error = MessageOf([&] { Step(kept, options, memo); });
      const std::string fresh_error = MessageOf([&] { Step(fresh, options); });
      EXPECT_EQ(kept_error, change.message) << "step " << n;
      EXPECT_EQ(fresh_error, change.message) << "step " << n;
      EXPECT_TRUE(StateBytes(kept) == StateBytes(fresh)) << "states differ after step " << n;
      if (*change.message != '\0') {
        EXPECT_TRUE(StateBytes(kept) == before) << "a failed step changed the state";
      }
    }
  }
}

// The faults of the terms' computation are raised again by every use of the kept terms, even
// where nothing after them in the step would fault again.
TEST(ParameterMemo, RaisesTheFaultsOfItsTermsAtEveryUse) {
  TaonState s = PresetState(Structure::NoSwifter);
  s.D[6] = 0.0L;
  law::ParameterMemo memo;
  for (int use = 0; use < 3; ++use) {
    ClearFpFlags();
    memo.For(s, Structure::NoSwifter, InteractionForm::E);
    EXPECT_EQ(RaisedFpFlags(kFaultFlags), FE_DIVBYZERO) << "use " << use;
  }
  s.D[6] = 1.0L;
  ClearFpFlags();
  memo.For(s, Structure::NoSwifter, InteractionForm::E);
  EXPECT_EQ(RaisedFpFlags(kFaultFlags), 0);
}

}  // namespace
}  // namespace tessaline
