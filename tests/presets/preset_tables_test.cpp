/*
 * Checks the preset tables in three ways and then the load that copies one into a TaonState.
 * Positions and the listed C and D rows are compared with decimals retyped as text, the other
 * parameters and the speeds with rules, and related presets with each other cell by cell. Pointers
 * to members let one loop walk the rows of a PresetTable or the arrays of a TaonState, so a
 * failure can name the row and the taon. The load tests first put other values into the state, so
 * that a number left unwritten shows up.
 */
#include "presets/preset_tables.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>

#include "state_bytes.h"
#include "text/number_text.h"
#include "x87_value.h"

namespace tessaline {
namespace {

// The nine Structures that have a preset.
const Structure kPresetStructures[] = {
    Structure::ReversibleRotor, Structure::DispersibleRotor,
    Structure::Sling1,          Structure::Sling2,
    Structure::BaronM,          Structure::BaronMandHorse,
    Structure::Rocket,          Structure::ElementarySwifter,
    Structure::NoSwifter,
};

// Dereferences without a check, so the Structure must be one of the nine in kPresetStructures;
// TableOfData has no table and would give a null pointer here.
const PresetTable& Preset(Structure structure) { return *PresetFor(structure); }
// Builds a std::string so that callers can append to the name with +.
std::string NameOf(Structure structure) { return std::string(RuleOf(structure).name); }

// The correctly rounded extended value of a decimal text: the C library's where long double is
// the x87 format, else the number text's, which reads to nearest too.
#if LDBL_MANT_DIG == 64
Extended Decimal(const char* text) { return testing::FromX87(std::strtold(text, nullptr)); }
#else
Extended Decimal(const char* text) { return TextToNumber(text, '.'); }
#endif

using testing::SameBits;

using Row = TaonArray PresetTable::*;
// Ties a row's member pointer to its name. The name serves in failure messages and is also the key
// that ExpectSameExcept looks up, so it has to match the spelling used in the sets of changed
// cells.
struct NamedRow {
  const char* name;
  Row row;
};
// The comparisons between presets loop over this list, so a row left out here would go unchecked
// by them.
const NamedRow kRows[] = {
    {"A", &PresetTable::A},           {"B", &PresetTable::B},           {"C", &PresetTable::C},
    {"D", &PresetTable::D},           {"X", &PresetTable::X},           {"Y", &PresetTable::Y},
    {"SpeedX", &PresetTable::SpeedX}, {"SpeedY", &PresetTable::SpeedY},
};

// The set holds addresses, not contents: two Structures sharing one table would collapse into one
// entry and leave fewer than nine. The start-up table must likewise be the very object that
// ReversibleRotor returns, not an equal copy.
TEST(PresetTablesTest, EveryPresetStructureHasItsOwnTable) {
  EXPECT_EQ(PresetFor(Structure::TableOfData), nullptr);
  EXPECT_EQ(PresetFor(Structure::ReversibleRotor), &StartUpTable());
  std::set<const PresetTable*> tables;
  for (Structure structure : kPresetStructures) {
    // Stops the test on null, because a single null pointer in the set would count as one more
    // distinct table and the size check below could still pass.
    ASSERT_NE(PresetFor(structure), nullptr) << NameOf(structure);
    tables.insert(PresetFor(structure));
  }
  EXPECT_EQ(tables.size(), std::size(kPresetStructures));
}

// The geometry of every preset and its C and D, typed in again from the tables as text, so
// that a mistyped literal or one that is not the nearest extended value shows up.
TEST(PresetTablesTest, NumbersAreTheNearestValuesOfTheTableDecimals) {
  // One row of one preset as text. Each row needs all seven texts, since a missing one would be a
  // null pointer handed to Decimal. The C and D rows of the slings are not listed; the comparison
  // of the slings with the rotors covers them.
  struct Case {
    Structure structure;
    const char* row_name;
    Row row;
    const char* values[kTaonCount];
  };
  // clang-format off
  const Case cases[] = {
      {Structure::ReversibleRotor, "C", &PresetTable::C, {"0.424", "0.42395", "0.424", "0.424", "0.42395", "0.424", "1"}},
      {Structure::ReversibleRotor, "D", &PresetTable::D, {"1.03", "1.03", "1.03", "1.03", "1.03", "1.03", "1"}},
      {Structure::ReversibleRotor, "X", &PresetTable::X, {"4.127", "4.084", "4.47", "-1.454", "-1.414", "-1.798", "1.336"}},
      {Structure::ReversibleRotor, "Y", &PresetTable::Y, {"-0.032", "0.388", "0.215", "0.403", "-0.0175", "0.158", "0.175"}},
      {Structure::DispersibleRotor, "C", &PresetTable::C, {"0.424", "0.42395", "0.424", "0.424", "0.42395", "0.424", "0.424"}},
      {Structure::DispersibleRotor, "D", &PresetTable::D, {"1.03", "1.03", "1.03", "1.03", "1.03", "1.03", "1.03"}},
      {Structure::DispersibleRotor, "X", &PresetTable::X, {"1.36", "0.98", "1", "-1.36", "-0.98", "-1", "0"}},
      {Structure::DispersibleRotor, "Y", &PresetTable::Y, {"0.12", "0.3", "-0.11", "-0.12", "-0.3", "0.11", "0"}},
      {Structure::Sling1, "X", &PresetTable::X, {"4.127", "4.084", "4.47", "-10110.454", "1100.414", "-1050.798", "1.336"}},
      {Structure::Sling1, "Y", &PresetTable::Y, {"-0.032", "0.388", "0.215", "0.403", "-0.0175", "0.158", "0.175"}},
      {Structure::Sling2, "X", &PresetTable::X, {"1.36", "0.98", "1", "-1110.36", "-1021.98", "-1061", "0"}},
      {Structure::Sling2, "Y", &PresetTable::Y, {"0.12", "0.3", "-0.11", "-0.12", "-0.3", "0.11", "0"}},
      {Structure::BaronM, "C", &PresetTable::C, {"0.424", "0.42395", "0.424", "0.424", "0.42395", "0.424", "0.42395"}},
      {Structure::BaronM, "D", &PresetTable::D, {"2", "2", "2", "1.03", "1.03", "1.03", "1.03"}},
      {Structure::BaronM, "X", &PresetTable::X, {"-4", "-3.65", "-4", "-1000.36", "-1010.98", "1090", "1001"}},
      {Structure::BaronM, "Y", &PresetTable::Y, {"0.216", "0", "-0.216", "100", "101", "0.11", "200"}},
      {Structure::BaronMandHorse, "C", &PresetTable::C, {"0.424", "0.42395", "0.424", "0.424", "0.424", "0.424", "0.424"}},
      {Structure::BaronMandHorse, "D", &PresetTable::D, {"2", "2", "2", "2", "2", "2", "2"}},
      {Structure::BaronMandHorse, "X", &PresetTable::X, {"-4", "-3.66", "-4", "-4.424", "-4.424", "1021", "1100"}},
      {Structure::BaronMandHorse, "Y", &PresetTable::Y, {"0.214", "0", "-0.214", "-0.214", "0.214", "0.214", "10"}},
      {Structure::Rocket, "C", &PresetTable::C, {"0.424", "0.42395", "0.424", "0.424", "0.424", "0.424", "0.424"}},
      {Structure::Rocket, "D", &PresetTable::D, {"2", "2", "2", "2", "2", "2", "2"}},
      {Structure::Rocket, "X", &PresetTable::X, {"-4", "-3.66", "-4", "-4.424", "-4.424", "-4.848", "-4.848"}},
      {Structure::Rocket, "Y", &PresetTable::Y, {"0.212", "0", "-0.212", "-0.212", "0.212", "0.216", "-0.216"}},
      {Structure::ElementarySwifter, "C", &PresetTable::C, {"0.424", "0.42395", "0.424", "0.424", "0.42395", "0.424", "0.42395"}},
      {Structure::ElementarySwifter, "D", &PresetTable::D, {"2", "2", "2", "1.03", "1.03", "1.03", "1.03"}},
      {Structure::ElementarySwifter, "X", &PresetTable::X, {"-4.074", "-3.65", "-40001", "-1000.36", "-1010.98", "1090", "1001"}},
      {Structure::ElementarySwifter, "Y", &PresetTable::Y, {"4", "4", "-0.216", "100", "101", "0.11", "200"}},
      {Structure::NoSwifter, "C", &PresetTable::C, {"0.424", "0.424", "0.424", "0.424", "0.42395", "0.424", "0.42395"}},
      {Structure::NoSwifter, "D", &PresetTable::D, {"4", "4", "2", "1.03", "1.03", "1.03", "1.03"}},
      {Structure::NoSwifter, "X", &PresetTable::X, {"-2.2", "2.2", "-4000", "-1000.36", "-1010.98", "1090", "1001"}},
      {Structure::NoSwifter, "Y", &PresetTable::Y, {"4", "4", "-0.216", "100", "101", "0.11", "200"}},
  };
  // clang-format on
  for (const Case& c : cases)
    for (int i = 0; i < kTaonCount; ++i)
      EXPECT_TRUE(SameBits((Preset(c.structure).*c.row)[i], Decimal(c.values[i])))
          << NameOf(c.structure) << " " << c.row_name << " of taon " << i + 1 << " is not "
          << c.values[i];
}

// A, B and the speeds follow a few rules across all nine tables.
TEST(PresetTablesTest, ParametersAndSpeedsFollowTheirRules) {
  for (Structure structure : kPresetStructures) {
    const PresetTable& table = Preset(structure);
    // In these two presets taon 7 has B = 2.718 and, if not zero, A = 1000, against 0.3 and 100
    // elsewhere. Sling1 belongs here because it differs from ReversibleRotor only in taons 4 to 6.
    const bool heavy_seventh =
        structure == Structure::ReversibleRotor || structure == Structure::Sling1;
    // These two presets start taons 1 and 2 with SpeedY = -0.1; every other starting speed is
    // zero.
    const bool swifter =
        structure == Structure::ElementarySwifter || structure == Structure::NoSwifter;
    for (int i = 0; i < kTaonCount; ++i) {
      const std::string where = NameOf(structure) + " taon " + std::to_string(i + 1);
      const bool seventh = i == 6;
      // Accepts zero for any taon; which taons may have it is settled by
      // TaonsWithoutMassAreTheOnesThatStayFixed.
      EXPECT_TRUE(table.A[i] == 0.0L || table.A[i] == (heavy_seventh && seventh ? Extended{1000.0L} : Extended{100.0L}))
          << where;
      // B keeps its usual value even where A is zero.
      EXPECT_TRUE(SameBits(table.B[i], Decimal(heavy_seventh && seventh ? "2.718" : "0.3")))
          << where;
      EXPECT_TRUE(SameBits(table.SpeedX[i], 0.0L)) << where;
      EXPECT_TRUE(SameBits(table.SpeedY[i], swifter && i < 2 ? Decimal("-0.1") : 0.0L)) << where;
    }
  }
}

// Ties the tables to the moving counts of the Structure rules, so a change to either can fail
// here. BaronM moves taons 1 to 3, for example, so its A must be zero for indexes 3 to 6 and for
// no others.
TEST(PresetTablesTest, TaonsWithoutMassAreTheOnesThatStayFixed) {
  for (Structure structure : kPresetStructures) {
    const int moving = RuleOf(structure).movingCount;
    // The rotors and slings also hold a taon 7 with mass in place; in the other presets
    // A = 0 marks exactly the parked taons.
    const bool parks_every_fixed_taon =
        structure != Structure::ReversibleRotor && structure != Structure::DispersibleRotor &&
        structure != Structure::Sling1 && structure != Structure::Sling2;
    for (int i = 0; i < kTaonCount; ++i) {
      const bool fixed = i >= moving;
      const bool massless = Preset(structure).A[i] == 0.0L;
      // Holds for all nine presets, but in one direction only: a taon with A = 0 must be fixed,
      // while a fixed taon may still have mass.
      if (massless) {
        EXPECT_TRUE(fixed) << NameOf(structure) << " moves the invisible taon " << i + 1;
      }
      if (parks_every_fixed_taon) {
        EXPECT_EQ(massless, fixed) << NameOf(structure) << " taon " << i + 1;
      }
    }
  }
}

// Every cell of one table equal to the same cell of another, except where listed.
void ExpectSameExcept(Structure derived, Structure base,
                      const std::set<std::pair<std::string, int>>& changed) {
  for (const NamedRow& row : kRows)
    for (int i = 0; i < kTaonCount; ++i) {
      const bool same = SameBits((Preset(derived).*row.row)[i], (Preset(base).*row.row)[i]);
      // Works both ways: an unlisted cell that differs fails, and so does a listed cell that turns
      // out equal. The set must therefore name the changed cells exactly, with taon indexes
      // counted from 0.
      EXPECT_EQ(same, changed.count({row.name, i}) == 0)
          << NameOf(derived) << " against " << NameOf(base) << ": " << row.name << " of taon "
          << i + 1;
    }
}

// Indexes 3 to 5 are taons 4 to 6. Taon 4, for instance, has X = -1.454 in ReversibleRotor and
// -10110.454 in Sling1, while its Y stays 0.403 in both.
TEST(PresetTablesTest, SlingsChangeTheRotorsOnlyInAAndXOfTaons4To6) {
  const std::set<std::pair<std::string, int>> changed{{"A", 3}, {"A", 4}, {"A", 5},
                                                      {"X", 3}, {"X", 4}, {"X", 5}};
  ExpectSameExcept(Structure::Sling1, Structure::ReversibleRotor, changed);
  ExpectSameExcept(Structure::Sling2, Structure::DispersibleRotor, changed);
}

// Starts at index 3 because the first three taons are where these presets differ: the X of taon 3
// is -4 in BaronM, -40001 in ElementarySwifter and -4000 in NoSwifter, while that of taon 4 is
// -1000.36 in all three.
TEST(PresetTablesTest, BaronAndSwiftersParkTaons4To7AtTheSamePlaces) {
  for (Structure structure : {Structure::ElementarySwifter, Structure::NoSwifter})
    for (const NamedRow& row : kRows)
      for (int i = 3; i < kTaonCount; ++i)
        EXPECT_TRUE(
            SameBits((Preset(structure).*row.row)[i], (Preset(Structure::BaronM).*row.row)[i]))
            << NameOf(structure) << " " << row.name << " of taon " << i + 1;
}

// Taon i + 3 is taon i reflected through the origin: taon 1 at (1.36, 0.12) faces taon 4 at
// (-1.36, -0.12). Taon 7 has no partner and must sit at the origin itself.
TEST(PresetTablesTest, DispersibleRotorIsPointSymmetric) {
  const PresetTable& table = Preset(Structure::DispersibleRotor);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(SameBits(table.X[i + 3], -table.X[i])) << "taon " << i + 4;
    EXPECT_TRUE(SameBits(table.Y[i + 3], -table.Y[i])) << "taon " << i + 4;
    for (const NamedRow& row : kRows)
      if (row.row != &PresetTable::X && row.row != &PresetTable::Y) {
        // Only positions change sign under the reflection; parameters and speeds must match as
        // they stand.
        EXPECT_TRUE(SameBits((table.*row.row)[i + 3], (table.*row.row)[i]))
            << row.name << " of taon " << i + 4;
      }
  }
  EXPECT_EQ(table.X[6], Extended{0.0L});
  EXPECT_EQ(table.Y[6], Extended{0.0L});
}

// Guards the spacing that the coordinates produce together, which a check of single cells does not
// state. Taons 1 and 3 share X = -4, so their distance is 0.212 + 0.212 = 0.424.
TEST(PresetTablesTest, RocketPairsStandTheirDistancesApart) {
  struct Case {
    int first, second;  // taons 1 to 7
    double distance;
  };
  const Case cases[] = {{1, 3, 0.424}, {4, 5, 0.424}, {1, 5, 0.424}, {3, 4, 0.424},
                        {5, 6, 0.424}, {4, 7, 0.424}, {6, 7, 0.432}};
  const PresetTable& table = Preset(Structure::Rocket);
  for (const Case& c : cases) {
    // The cases count taons from 1, the arrays from 0.
    const Extended dx = table.X[c.first - 1] - table.X[c.second - 1];
    const Extended dy = table.Y[c.first - 1] - table.Y[c.second - 1];
    // The tolerance is needed for pairs that are slightly askew: taons 5 and 6 are 0.424 apart in
    // X and 0.004 in Y, which gives about 0.42402.
    EXPECT_NEAR(static_cast<double>(Sqrt(dx * dx + dy * dy)), c.distance, 1e-4)
        << "taons " << c.first << " and " << c.second;
  }
}

// Every number that a preset load writes, with the array it must equal.
struct LoadedArray {
  const char* name;
  TaonArray TaonState::*array;
  Row row;
};
// One table row feeds several arrays: a position goes to the shown, Cur and Next arrays, a speed
// to Cur and Next.
const LoadedArray kLoaded[] = {
    {"A", &TaonState::A, &PresetTable::A},
    {"B", &TaonState::B, &PresetTable::B},
    {"C", &TaonState::C, &PresetTable::C},
    {"D", &TaonState::D, &PresetTable::D},
    {"X", &TaonState::X, &PresetTable::X},
    {"CurX", &TaonState::CurX, &PresetTable::X},
    {"NextX", &TaonState::NextX, &PresetTable::X},
    {"Y", &TaonState::Y, &PresetTable::Y},
    {"CurY", &TaonState::CurY, &PresetTable::Y},
    {"NextY", &TaonState::NextY, &PresetTable::Y},
    {"CurSpeedX", &TaonState::CurSpeedX, &PresetTable::SpeedX},
    {"NextSpeedX", &TaonState::NextSpeedX, &PresetTable::SpeedX},
    {"CurSpeedY", &TaonState::CurSpeedY, &PresetTable::SpeedY},
    {"NextSpeedY", &TaonState::NextSpeedY, &PresetTable::SpeedY},
};

// Compares all fourteen loaded arrays with the preset. Different is checked apart from them, as it
// must be 0.0005 whichever preset was loaded.
void ExpectStateHolds(const TaonState& state, Structure structure) {
  for (const LoadedArray& loaded : kLoaded)
    for (int i = 0; i < kTaonCount; ++i)
      EXPECT_TRUE(SameBits((state.*loaded.array)[i], (Preset(structure).*loaded.row)[i]))
          << NameOf(structure) << ": " << loaded.name << " of taon " << i + 1;
  EXPECT_TRUE(SameBits(state.Different, Decimal("0.0005"))) << NameOf(structure);
}

TEST(PresetTablesTest, LoadOverwritesEveryNumberAndNothingElse) {
  constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
  for (Structure structure : kPresetStructures) {
    TaonState state;
    // NaN equals no number in the tables, so an element that the load skips fails the comparison
    // afterwards.
    for (const LoadedArray& loaded : kLoaded) (state.*loaded.array).fill(kNaN);
    state.Different = kNaN;
    // From here on come fields that a load must leave alone, set to values that a reset to zero or
    // false would change.
    state.ScreenX.fill(3);
    state.ScreenY.fill(-3);
    state.StepCount = 99;
    state.Stopped = true;
    LoadPresetIntoState(Preset(structure), state);
    ExpectStateHolds(state, structure);
    EXPECT_EQ(state.ScreenX[0], 3);
    EXPECT_EQ(state.ScreenY[6], -3);
    EXPECT_EQ(state.StepCount, 99);
    EXPECT_TRUE(state.Stopped);
  }
}

TEST(PresetTablesTest, LoadingAnotherPresetLeavesNothingOfThePrevious) {
  TaonState state;
  LoadPresetIntoState(Preset(Structure::Sling1), state);
  // Confirms that Sling1 really left a zero, so that finding 100 after the second load proves it
  // was overwritten.
  EXPECT_EQ(state.A[3], Extended{0.0L});
  LoadPresetIntoState(Preset(Structure::ReversibleRotor), state);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(state.A[i], Extended{100.0L}) << "taon " << i + 1;
  // The three checks take a different position array each, so a stale copy in any of them can
  // show.
  EXPECT_TRUE(SameBits(state.CurX[3], Decimal("-1.454")));
  EXPECT_TRUE(SameBits(state.NextX[4], Decimal("-1.414")));
  EXPECT_TRUE(SameBits(state.X[5], Decimal("-1.798")));
  ExpectStateHolds(state, Structure::ReversibleRotor);
}

}  // namespace
}  // namespace tessaline
