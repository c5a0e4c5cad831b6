#include "model/interaction_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "numeric/exp_ln.h"
#include "numeric/fp_check.h"
#include "law_choices.h"
#include "error_message.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::AllLawChoices;
using testing::LawChoice;
using testing::LawChoiceName;
using testing::MessageOf;
using testing::ValueBytes;

// Seven taons at the start-up places with varied parameters, none of them at a distance where
// a term vanishes, so that every contribution shows in the sum.
TaonState VariedState() {
  TaonState s;
  const Extended x[kTaonCount] = {4.127L, 4.084L, 4.47L, -1.454L, -1.414L, -1.798L, 1.336L};
  const Extended y[kTaonCount] = {-0.032L, 0.388L, 0.215L, 0.403L, -0.0175L, 0.158L, 0.175L};
  for (int i = 0; i < kTaonCount; ++i) {
    s.CurX[i] = x[i];
    s.CurY[i] = y[i];
    s.A[i] = 50.0L + 10.0L * Extended(i);
    s.B[i] = 0.3L + 0.05L * Extended(i);
    s.C[i] = 0.424L + 0.01L * Extended(i);
    s.D[i] = 1.03L + 0.1L * Extended(i);
  }
  s.B[6] = 2.718L;
  return s;
}

// Taon 1 at the origin and taon 2 at (0.6, 0.8), both with A = B = C = D = 1; the others
// far away with A = 0, so that they add nothing.
TaonState WorkedExample() {
  TaonState s;
  for (int j = 0; j < kTaonCount; ++j) {
    s.A[j] = s.B[j] = s.C[j] = s.D[j] = 1.0L;
    if (j >= 2) {
      s.A[j] = 0.0L;
      s.CurX[j] = 1000.0L * Extended(j);
      s.CurY[j] = -700.0L;
    }
  }
  s.CurX[1] = 0.6L;
  s.CurY[1] = 0.8L;
  return s;
}

TEST(InteractionLaw, WorkedExampleForEveryForm) {
  struct Case {
    InteractionForm form;
    Extended x, y;
  };
  const Case cases[] = {
      {InteractionForm::PES, 6.5316741L, 8.7088988L},
      {InteractionForm::E, 0.2207277L, 0.2943036L},
      {InteractionForm::PE, -0.6L, -0.8L},
      {InteractionForm::PESE, 4.3160853L, 5.7547804L},
  };
  const TaonState s = WorkedExample();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FormName(c.form)));
    EXPECT_NEAR(static_cast<double>(ForceX(s, 0, Structure::TableOfData, c.form)),
                static_cast<double>(c.x), 5e-8);
    EXPECT_NEAR(static_cast<double>(ForceY(s, 0, Structure::TableOfData, c.form)),
                static_cast<double>(c.y), 5e-8);
  }
}

// The E and PE kinds and ExpTerm with A and B other than 1, so that each factor of them shows;
// the expected values are those of the closed forms: E pulls by A*B*exp(-B/d)/d^2, PE by
// -A*B*(1 - ln d)*d^(B/d)/d^2, and ExpTerm is sign(d - 4b)*(2/2.72)*a*b*exp(-(2/2.72)*b/|d - 4b|)
// /(d - 4b)^2.
TEST(InteractionLaw, KindsFollowTheirClosedFormsForOtherParameters) {
  struct Case {
    const char* what;
    InteractionForm form;
    Extended a, b, x, y;  // taon 2's A and B and place; taon 1 at the origin
    Extended force_x, force_y, tolerance;
  };
  const Case cases[] = {
      {"E", InteractionForm::E, 2.0L, 0.5L, 0.6L, 0.8L, 0.3639183958L, 0.4852245278L, 5e-11L},
      {"PE at distance 1", InteractionForm::PE, 3.0L, 0.5L, 0.6L, 0.8L, -0.9L, -1.2L, 1e-15L},
      {"PE at distance e", InteractionForm::PE, 3.0L, 0.5L, 2.718281828459045235L, 0.0L, 0.0L,
       0.0L, 1e-15L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaonState s = WorkedExample();
    s.A[1] = c.a;
    s.B[1] = c.b;
    s.CurX[1] = c.x;
    s.CurY[1] = c.y;
    EXPECT_NEAR(static_cast<double>(ForceX(s, 0, Structure::TableOfData, c.form)),
                static_cast<double>(c.force_x), static_cast<double>(c.tolerance));
    EXPECT_NEAR(static_cast<double>(ForceY(s, 0, Structure::TableOfData, c.form)),
                static_cast<double>(c.force_y), static_cast<double>(c.tolerance));
    // The law is not reciprocal: taon 1 (A = B = 1) pulls taon 2 by its own parameters.
    EXPECT_NE(ForceX(s, 1, Structure::TableOfData, c.form),
              -ForceX(s, 0, Structure::TableOfData, c.form));
  }
  EXPECT_NEAR(static_cast<double>(ExpTerm(1.0L, 3.0L, 0.5L)), -0.7636340090, 5e-11);
  EXPECT_NEAR(static_cast<double>(ExpTerm(3.0L, 3.0L, 0.5L)), 0.7636340090, 5e-11);
  EXPECT_NEAR(static_cast<double>(ExpTerm(2.5L, 3.0L, 0.5L)), 2.1148431560, 5e-11);
}

TEST(InteractionLaw, TermsOfTheWorkedExample) {
  EXPECT_NEAR(static_cast<double>(ParamTerm(1.0L, 1.0L)), 3.6287078289, 5e-11);
  EXPECT_NEAR(static_cast<double>(ExpTerm(1.0L, 1.0L, 1.0L)), -0.0639401803, 5e-11);
  EXPECT_NEAR(static_cast<double>(CoreTerm(0.12L)), 78.16, 5e-3);
  // About -1.2e-880, far below the range of a double: compared as extended values.
  EXPECT_LT(CoreTerm(1.0L), Extended{-1e-881L});
  EXPECT_GT(CoreTerm(1.0L), Extended{-1e-879L});
}

// Power is exp(y * ln x) with its roundings, not another way to the same number such as 1/(x*x)
// for x^-2: the two differ in the last bit here.
TEST(InteractionLaw, PowerIsExpOfProductWithLogarithm) {
  EXPECT_EQ(ValueBytes(Power(0.09L, -2.0L)), ValueBytes(Exp(Ln(0.09L) * -2.0L)));
  const Extended d = 0.09L;
  EXPECT_NE(ValueBytes(Power(d, -2.0L)), ValueBytes(1.0L / (d * d)));
}

TEST(InteractionLaw, ExpTermChangesSignAtFourBAndIsZeroThere) {
  const Extended b = 0.5L;
  EXPECT_LT(ExpTerm(1.9L, 1.0L, b), Extended{0.0L});
  EXPECT_GT(ExpTerm(2.1L, 1.0L, b), Extended{0.0L});
  EXPECT_EQ(ExpTerm(2.0L, 1.0L, b), Extended{0.0L});
  EXPECT_LT(std::fabs(static_cast<double>(ExpTerm(0x1.fffffffffffffffep0L, 1.0L, b))), 1e-300);
  EXPECT_LT(std::fabs(static_cast<double>(ExpTerm(0x1.0000000000000002p1L, 1.0L, b))), 1e-300);
}

class EveryLaw : public ::testing::TestWithParam<LawChoice> {};

TEST_P(EveryLaw, TaonWithZeroAPullsNoOneYetIsPulled) {
  const LawChoice c = GetParam();
  TaonState s = VariedState();
  s.A[3] = 0.0L;
  TaonState moved = s;
  moved.CurX[3] += 0.37L;
  moved.CurY[3] -= 0.21L;
  for (int i = 0; i < kTaonCount; ++i) {
    if (i == 3) continue;
    EXPECT_EQ(ForceX(s, i, c.structure, c.form), ForceX(moved, i, c.structure, c.form)) << i;
    EXPECT_EQ(ForceY(s, i, c.structure, c.form), ForceY(moved, i, c.structure, c.form)) << i;
  }
  EXPECT_NE(ForceX(s, 3, c.structure, c.form), Extended{0.0L});
}

TEST_P(EveryLaw, PulledTaonsOwnParametersNeverMatter) {
  const LawChoice c = GetParam();
  const TaonState s = VariedState();
  for (int i = 0; i < kTaonCount; ++i) {
    TaonState changed = s;
    changed.A[i] = -3.0L;
    changed.B[i] = 7.0L;
    changed.C[i] = 0.01L;
    changed.D[i] = 123.0L;
    EXPECT_EQ(ValueBytes(ForceX(s, i, c.structure, c.form)),
              ValueBytes(ForceX(changed, i, c.structure, c.form)));
    EXPECT_EQ(ValueBytes(ForceY(s, i, c.structure, c.form)),
              ValueBytes(ForceY(changed, i, c.structure, c.form)));
  }
}

TEST_P(EveryLaw, MirrorAcrossTheDiagonalSwapsTheComponents) {
  const LawChoice c = GetParam();
  const TaonState s = VariedState();
  TaonState mirrored = s;
  mirrored.CurX = s.CurY;
  mirrored.CurY = s.CurX;
  for (int i = 0; i < kTaonCount; ++i) {
    EXPECT_EQ(ValueBytes(ForceY(mirrored, i, c.structure, c.form)),
              ValueBytes(ForceX(s, i, c.structure, c.form)));
    EXPECT_EQ(ValueBytes(ForceX(mirrored, i, c.structure, c.form)),
              ValueBytes(ForceY(s, i, c.structure, c.form)));
  }
}

TEST_P(EveryLaw, ZeroCStillDividesByZero) {
  const LawChoice c = GetParam();
  TaonState s = VariedState();
  s.C[4] = 0.0L;
  EXPECT_EQ(MessageOf([&] { ForceX(s, 0, c.structure, c.form); }), kDivisionByZeroMessage);
}

INSTANTIATE_TEST_SUITE_P(AllStructuresAndForms, EveryLaw, ::testing::ValuesIn(AllLawChoices()),
                         [](const auto& info) { return LawChoiceName(info.param); });

// Under the rotor and sling Structures taon 7 pulls by the PE kind and every other by PES.
TEST(InteractionLaw, Taon7AloneActsByPEUnderReversibleRotorAndSling1) {
  for (Structure structure : {Structure::ReversibleRotor, Structure::Sling1}) {
    SCOPED_TRACE(std::string(RuleOf(structure).name));
    TaonState s = VariedState();
    TaonState without7 = s;
    without7.A[6] = 0.0L;
    TaonState only7 = s;
    for (int j = 1; j < kTaonCount - 1; ++j) only7.A[j] = 0.0L;
    for (int i = 0; i < kTaonCount - 1; ++i) {
      EXPECT_EQ(ForceX(without7, i, structure, {}),
                ForceX(without7, i, Structure::TableOfData, InteractionForm::PES));
      EXPECT_EQ(ForceX(without7, i, structure, {}),
                ForceX(without7, i, Structure::DispersibleRotor, {}));
      EXPECT_NE(ForceX(s, i, structure, {}), ForceX(s, i, Structure::DispersibleRotor, {}));
    }
    EXPECT_EQ(ForceY(only7, 0, structure, {}),
              ForceY(only7, 0, Structure::TableOfData, InteractionForm::PE));
  }
}

TEST(InteractionLaw, UnderPeseDHasNoEffectAndUnderEAndPeNeitherCNorD) {
  const TaonState s = VariedState();
  TaonState other_d = s;
  other_d.D[2] = 0.43L;  // a radius at the distance of taons 1 and 3, where it shows
  TaonState other_c = other_d;
  other_c.C[2] = 0.44L;
  const auto x = [](const TaonState& st, InteractionForm f) {
    return ForceX(st, 0, Structure::TableOfData, f);
  };
  EXPECT_EQ(x(s, InteractionForm::PESE), x(other_d, InteractionForm::PESE));
  EXPECT_NE(x(s, InteractionForm::PES), x(other_d, InteractionForm::PES));
  for (InteractionForm f : {InteractionForm::E, InteractionForm::PE}) EXPECT_EQ(x(s, f), x(other_c, f));
}

// The faults of the law, and which message wins when a state holds two of them.
TEST(InteractionLaw, FaultsNameTheFirstFailingOperation) {
  struct Case {
    const char* name;
    std::function<void(TaonState&)> spoil;
    Structure structure;
    InteractionForm form;
    const char* message;
  };
  const Case cases[] = {
      {"two taons at one point", [](TaonState& s) { s.CurX[1] = s.CurX[0], s.CurY[1] = s.CurY[0]; },
       Structure::Rocket, InteractionForm::E, kDivisionByZeroMessage},
      {"zero B, whose inf then meets a zero", [](TaonState& s) { s.B[2] = 0.0L; },
       Structure::TableOfData, InteractionForm::PES, kDivisionByZeroMessage},
      {"negative D", [](TaonState& s) { s.D[5] = -1.03L; }, Structure::BaronM,
       InteractionForm::E, kInvalidOperationMessage},
      {"negative B", [](TaonState& s) { s.B[1] = -0.3L; }, Structure::TableOfData,
       InteractionForm::PESE, kInvalidOperationMessage},
      {"PE beyond the range", [](TaonState& s) { s.B[1] = 40000.0L; s.CurX[1] = s.CurX[0] + 2.718281828L, s.CurY[1] = s.CurY[0]; },
       Structure::TableOfData, InteractionForm::PE, kOverflowMessage},
      {"negative B met before a zero C", [](TaonState& s) { s.B[2] = -0.3L, s.C[4] = 0.0L; },
       Structure::TableOfData, InteractionForm::E, kInvalidOperationMessage},
      {"zero C met before a negative B", [](TaonState& s) { s.C[2] = 0.0L, s.B[4] = -0.3L; },
       Structure::TableOfData, InteractionForm::E, kDivisionByZeroMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaonState s = VariedState();
    c.spoil(s);
    EXPECT_EQ(MessageOf([&] { ForceX(s, 0, c.structure, c.form); }), c.message);
  }
}

TEST(InteractionLaw, PowerFaults) {
  struct Case {
    Extended x;
    const char* message;
  };
  for (const Case& c : {Case{0.0L, kDivisionByZeroMessage}, Case{-2.0L, kInvalidOperationMessage}}) {
    EXPECT_EQ(MessageOf([&] { Power(c.x, 2.0L); }), c.message) << static_cast<double>(c.x);
  }
}

}  // namespace
}  // namespace tessaline
