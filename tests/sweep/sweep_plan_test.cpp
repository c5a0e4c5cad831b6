// The plan of a sweep: the NAMEs and their values, the order of the runs, the jitter's
// generator and the start of each run.

#include "sweep/sweep_plan.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/structure.h"
#include "presets/preset_tables.h"
#include "run/progress_bar.h"
#include "state_bytes.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_random.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_table.h"
#include "text/number_text.h"

namespace tessaline {
namespace {

using testing::Hex;
using testing::SameBits;
using testing::ValueBytes;

std::vector<std::string> TextsOf(const Vary& vary) {
  std::vector<std::string> texts;
  for (const KnobValue& value : vary.values) texts.push_back(value.text);
  return texts;
}

TEST(SweepProgress, AResumedSweepsRateCountsOnlyTheRunsOfThisStart) {
  // 90 of 100 runs done before this start and none since: no rate, whatever the clock says.
  struct Case {
    const char* name;
    std::int64_t startDone, done;
    const char* shown;
  };
  const Case cases[] = {
      {"no run since the resume", 90, 90, "90/100 runs  0.0 runs/s"},
      {"a fresh sweep with none done", 0, 0, "0/100 runs  0.0 runs/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream terminal;
    ProgressBar bar(terminal, 100, true, "runs", 1, c.startDone);
    bar.Finish(c.done);
    EXPECT_NE(terminal.str().find(c.shown), std::string::npos) << terminal.str();
  }
}

TEST(SweepJobs, TheDefaultIsTheCpusTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  // This thread confined to its first CPU, as taskset -c or a one-CPU Slurm task would.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const int confined = UsableCpus();
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(confined, 1);
  EXPECT_EQ(UsableCpus(), CPU_COUNT(&all));
}

TEST(SweepTable, AFieldWithACommaOrAQuoteIsQuotedAndReadBack) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"Floating point overflow", "Floating point overflow"},
      {"overflow, in the plot", "\"overflow, in the plot\""},
      {"the \"law\"", "\"the \"\"law\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CsvField(c.text), c.written);
    const std::string row = "7,ok," + CsvField(c.text) + ",0.5";
    const std::vector<std::string> fields = FieldsOf(row);
    ASSERT_EQ(fields.size(), 4u) << row;
    EXPECT_EQ(fields[2], c.text);
    EXPECT_EQ(fields[3], "0.5");
    EXPECT_EQ(RunOfRow(row, 4), 7);
  }
}

TEST(SweepTable, ARowEndsAtANewlineOutsideQuotes) {
  struct Case {
    const char* text;
    std::size_t end;
  };
  const Case cases[] = {
      {"1,ok,,0.5\n2,ok", 9},
      {"1,error,3,\"two\nlines\",\n2", 22},
      {"1,error,3,\"a \"\"quote\"\"\nand more\"\nnext", 32},
      {"1,error,3,\"cut\nshort", std::string_view::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RowEnd(c.text, 0), c.end);
  }
}

// A plan of 8 runs of 5 steps: B1 and brake, each grid point and one jittered sample.
struct RowPlan {
  SweepPlan plan;
  TaonState base;
  RowPlan() {
    plan.base.preset = Structure::Rocket;
    plan.base.step.structure = Structure::Rocket;
    plan.base.steps = 5;
    plan.varies = {ParseVary("B1=0.3,0.5"), ParseVary("brake=1,4")};
    plan.jitters = {ParseJitter("X1=0.001")};
    plan.samples = 1;
    plan.seed = 2;
    LoadPresetIntoState(*PresetFor(Structure::Rocket), base);
  }
  // The row the sweep writes for a run, without its newline, as fields.
  std::vector<std::string> Fields(std::int64_t run,
                                  std::optional<std::int64_t> errorStep = {}) const {
    const RunStart start = StartOfRun(plan, base, run);
    RunEnd end = RunSteps(start, plan.base.steps);
    // An error's message with a comma, which the row quotes.
    if (errorStep) {
      end = RunEnd{start.state, *errorStep - 1, errorStep, "Floating point overflow, here"};
    }
    const std::string row = RowOf(plan, run, start, end);
    return FieldsOf(std::string_view(row).substr(0, row.size() - 1));
  }
};

std::string Joined(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : ",") + CsvField(field);
  return line;
}

// Columns: run 0, B1 1, brake 2, sample 3, X1_jittered 4, status 5, error_step 6, message 7,
// centre_x 8, centre_y 9, drift 10, drift_x 11, drift_y 12, spread 13, spread0 14,
// final_sha256 15.
struct RowDamage {
  const char* name;
  bool error;  // of the error row, otherwise of the ok row
  void (*damage)(std::vector<std::string>& fields);
  bool planRight;   // PlanRowFault takes it
  bool tableRight;  // TableRowCheck takes it
};
const RowDamage kRowDamages[] = {
    {"the ok row as written", false, [](std::vector<std::string>&) {}, true, true},
    {"the error row as written", true, [](std::vector<std::string>&) {}, true, true},
    {"a measure that is no number", false, [](auto& f) { f[8] = "-x.3158"; }, false, false},
    {"an infinite measure", false, [](auto& f) { f[10] = "inf"; }, false, false},
    {"a NaN measure", false, [](auto& f) { f[13] = "nan"; }, false, false},
    {"a measure with a digit more", false, [](auto& f) { f[9] += "1"; }, false, false},
    {"a measure with a plus sign", false, [](auto& f) { f[14] = "+" + f[14]; }, false, false},
    {"a run with a leading zero", false, [](auto& f) { f[0] = "03"; }, false, false},
    {"another run's number", false, [](auto& f) { f[0] = "1"; }, false, true},
    {"a run beyond the plan", false, [](auto& f) { f[0] = "8"; }, false, true},
    {"another value of B1", false, [](auto& f) { f[1] = "0.5"; }, false, true},
    {"a value no --vary takes", false, [](auto& f) { f[2] = "6"; }, false, false},
    {"another sample", false, [](auto& f) { f[3] = "0"; }, false, true},
    {"a sample with a leading zero", false, [](auto& f) { f[3] = "01"; }, false, false},
    {"another jittered start", false, [](auto& f) { f[4] = "0"; }, false, true},
    {"a jittered start that is no number", false, [](auto& f) { f[4] = "abc"; }, false, false},
    {"a status of another spelling", false, [](auto& f) { f[5] = "OK"; }, false, false},
    {"an ok row with an error_step", false, [](auto& f) { f[6] = "2"; }, false, false},
    {"an ok row with one drift missing", false, [](auto& f) { f[11] = ""; }, false, false},
    {"an ok row without drifts", false, [](auto& f) { f[10] = f[11] = f[12] = ""; }, true, true},
    {"an error beyond the plan's steps", true, [](auto& f) { f[6] = "6"; }, false, true},
    {"an error step with a leading zero", true, [](auto& f) { f[6] = "03"; }, false, false},
    {"an error row with a measure", true, [](auto& f) { f[13] = "1"; }, false, false},
    {"an error row without its message", true, [](auto& f) { f[7] = ""; }, false, false},
    {"a digest in capitals", false,
     [](auto& f) {
       for (char& c : f[15]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
     },
     false, false},
    {"a digest cut short", false, [](auto& f) { f[15].pop_back(); }, false, false},
    {"an ok row without its digest", false, [](auto& f) { f[15] = ""; }, false, false},
    {"an error row without its digest", true, [](auto& f) { f[15] = ""; }, false, false},
    {"a run with no jittered start but a digest", true, [](auto& f) { f[4] = ""; }, false, false},
    {"a field missing", false, [](auto& f) { f.pop_back(); }, false, false},
    {"a field more", false, [](auto& f) { f.push_back("1"); }, false, false},
};

TEST(SweepTable, ARowOfThePlanIsTakenOnlyAsTheSweepWritesIt) {
  const RowPlan p;
  for (const RowDamage& d : kRowDamages) {
    SCOPED_TRACE(d.name);
    std::vector<std::string> fields =
        p.Fields(3, d.error ? std::optional<std::int64_t>(4) : std::nullopt);
    d.damage(fields);
    std::int64_t run = -1;
    const std::optional<std::string> fault =
        PlanRowFault(p.plan, p.base, RunCount(p.plan), Shard{}, Joined(fields), run);
    EXPECT_EQ(!fault.has_value(), d.planRight) << Joined(fields) << "\n" << fault.value_or("");
    if (!fault) {
      EXPECT_EQ(run, 3);
    }
  }
  // A run of another shard is not this shard's row.
  std::int64_t run = -1;
  EXPECT_NE(PlanRowFault(p.plan, p.base, 8, Shard{0, 2}, Joined(p.Fields(3)), run), std::nullopt);
  EXPECT_EQ(PlanRowFault(p.plan, p.base, 8, Shard{1, 2}, Joined(p.Fields(3)), run), std::nullopt);
}

TEST(SweepTable, AShardsRowIsTakenOnlyAsTheSweepWritesIt) {
  const RowPlan p;
  std::optional<TableRowCheck> check = TableRowCheck::ForHeader(TableColumns(p.plan));
  ASSERT_TRUE(check.has_value());
  for (const RowDamage& d : kRowDamages) {
    SCOPED_TRACE(d.name);
    std::vector<std::string> fields =
        p.Fields(3, d.error ? std::optional<std::int64_t>(4) : std::nullopt);
    d.damage(fields);
    std::int64_t run = -1;
    const std::optional<std::string> fault = check->Fault(Joined(fields), run);
    EXPECT_EQ(!fault.has_value(), d.tableRight) << Joined(fields) << "\n" << fault.value_or("");
    if (!fault) {
      EXPECT_EQ(std::to_string(run), fields[0]);
    }
  }
  const std::vector<std::vector<std::string>> notHeaders = {
      {"run", "B1", "status"},
      {"B1", "run", "status", "error_step", "message", "centre_x", "centre_y", "drift", "drift_x",
       "drift_y", "spread", "spread0"},
      {"run", "Q1", "status", "error_step", "message", "centre_x", "centre_y", "drift", "drift_x",
       "drift_y", "spread", "spread0"},
      {"run", "B1", "sample", "status", "error_step", "message", "centre_x", "centre_y", "drift",
       "drift_x", "drift_y", "spread", "spread0"},
  };
  for (const auto& columns : notHeaders) {
    EXPECT_FALSE(TableRowCheck::ForHeader(columns).has_value())
        << ::testing::PrintToString(columns);
  }
  // A header of an older sweep, without final_sha256, is known as such, and this one's is not.
  std::vector<std::string> older = TableColumns(p.plan);
  ASSERT_EQ(older.back(), "final_sha256");
  EXPECT_FALSE(TableRowCheck::IsOlderHeader(older));
  older.pop_back();
  EXPECT_TRUE(TableRowCheck::IsOlderHeader(older));
  EXPECT_FALSE(TableRowCheck::ForHeader(older).has_value());
}

TEST(SweepPlan, NamesReachTheirEntries) {
  struct Case {
    const char* name;
    Knob knob;
    TaonQuantity quantity;
    int taon;
  };
  const Case cases[] = {
      {"A1", Knob::TableEntry, TaonQuantity::A, 0},
      {"D7", Knob::TableEntry, TaonQuantity::D, 6},
      {"X4", Knob::TableEntry, TaonQuantity::X, 3},
      {"Y2", Knob::TableEntry, TaonQuantity::Y, 1},
      {"SpeedX1", Knob::TableEntry, TaonQuantity::SpeedX, 0},
      {"SpeedY7", Knob::TableEntry, TaonQuantity::SpeedY, 6},
      {"Different", Knob::Different, TaonQuantity::A, 0},
      {"brake", Knob::Brake, TaonQuantity::A, 0},
      {"form", Knob::Form, TaonQuantity::A, 0},
      {"structure", Knob::Structure, TaonQuantity::A, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<KnobTarget> target = KnobNamed(c.name);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->knob, c.knob);
    EXPECT_EQ(target->quantity, c.quantity);
    EXPECT_EQ(target->taon, c.taon);
  }
  for (const char* name :
       {"A0", "A8", "E1", "a1", "SpeedZ1", "Speed1", "X", "X12", "different", "Brake", ""}) {
    EXPECT_FALSE(KnobNamed(name).has_value()) << name;
  }
}

TEST(SweepPlan, ListsKeepTheirTextsAndReadAsTheTableReads) {
  const Vary vary = ParseVary("B3=0.3,1e-3, 2 ,-0.42395");
  EXPECT_EQ(TextsOf(vary), (std::vector<std::string>{"0.3", "1e-3", " 2 ", "-0.42395"}));
  for (const KnobValue& value : vary.values) {
    EXPECT_TRUE(SameBits(value.number, TextToNumber(value.text, '.'))) << value.text;
  }
  EXPECT_EQ(TextsOf(ParseVary("structure=Rocket,NoSwifter")),
            (std::vector<std::string>{"Rocket", "NoSwifter"}));
  EXPECT_EQ(ParseVary("structure=Sling2").values[0].choice, static_cast<int>(Structure::Sling2));
  EXPECT_EQ(ParseVary("form=PESE").values[0].choice, static_cast<int>(InteractionForm::PESE));
  EXPECT_EQ(ParseVary("brake=1,5").values[1].choice, static_cast<int>(HandBrake::Brake5));
}

TEST(SweepPlan, RangesIncludeBothEndsExactlyAndAreEvenlySpaced) {
  struct Case {
    const char* argument;
    std::vector<Extended> values;
  };
  const Case cases[] = {
      {"X1=0:1:5", {0.0L, 0.25L, 0.5L, 0.75L, 1.0L}},
      {"Different=0.001:0.0005:2", {0.001L, 0.0005L}},
      {"C2=-3:3:3", {-3.0L, 0.0L, 3.0L}},
      {"A7=7:9:1", {7.0L}},
      {"Y5=0.1:0.3:3", {0.1L, Extended(0.1L) + (Extended(0.3L) - Extended(0.1L)) * 1 / 2, 0.3L}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const Vary vary = ParseVary(c.argument);
    ASSERT_EQ(vary.values.size(), c.values.size());
    for (std::size_t k = 0; k < c.values.size(); ++k) {
      EXPECT_TRUE(SameBits(vary.values[k].number, c.values[k]))
          << k << ": " << Hex(ValueBytes(vary.values[k].number));
      // The text written for a range value reads back as that very value.
      EXPECT_TRUE(SameBits(TextToNumber(vary.values[k].text, '.'), vary.values[k].number))
          << vary.values[k].text;
    }
  }
}

// Ranges up to the largest Extended: each inner point is the formula's value on the range
// scaled down by 2^64 (exact, as is scaling back up), so no width x k overflows on the way;
// where width x k is finite, the plain formula's value, bit for bit.
TEST(SweepPlan, ARangesInnerPointsNeverOverflowAndKeepThePlainFormulasBits) {
  const char* cases[] = {
      "X1=-1e4932:0:4",       // width x 2 overflows
      "B1=0:1e4932:5",        // from k = 2 on
      "Y2=1e4932:1e4931:7",   // a falling range
      "X1=0:5e4931:3",        // wide, yet width x 1 is finite
      "C1=-1e4931:2e4931:4",  // wide, width x 2 still finite
      "D3=0.1:0.7:9",         // an everyday range
  };
  constexpr Extended kDown = 0x1p-64L, kUp = 0x1p64L;
  for (const char* argument : cases) {
    SCOPED_TRACE(argument);
    const Vary vary = ParseVary(argument);
    const std::vector<std::string_view> parts =
        SplitAt(std::string_view(argument).substr(std::string_view(argument).find('=') + 1), ':');
    const Extended from = TextToNumber(parts[0], '.'), to = TextToNumber(parts[1], '.');
    const auto count = static_cast<std::int64_t>(vary.values.size());
    ASSERT_EQ(std::to_string(count), parts[2]);
    EXPECT_TRUE(SameBits(vary.values.front().number, from));
    EXPECT_TRUE(SameBits(vary.values.back().number, to));
    const Extended width = to - from;
    for (std::int64_t k = 1; k + 1 < count; ++k) {
      const Extended value = vary.values[static_cast<std::size_t>(k)].number;
      const Extended scaled =
          (from * kDown + (to * kDown - from * kDown) * static_cast<Extended>(k) /
                              static_cast<Extended>(count - 1)) *
          kUp;
      EXPECT_TRUE(IsFinite(value)) << k;
      EXPECT_TRUE(SameBits(value, scaled))
          << k << ": " << vary.values[static_cast<std::size_t>(k)].text;
      const Extended product = width * static_cast<Extended>(k);
      if (IsFinite(product)) {
        EXPECT_TRUE(SameBits(value, from + product / static_cast<Extended>(count - 1))) << k;
      }
    }
  }
}

TEST(SweepPlan, APlanIsCountedFromItsTextsBeforeItsValuesAreMade) {
  struct Case {
    const char* argument;
    std::int64_t values;
  };
  const Case cases[] = {
      {"B1=1,2,3", 3},    {"B1=0:1:7", 7}, {"form=E,PE", 2}, {"B1=5", 1},
      {"B1=0:1:many", 1}, {"B1", 1},       {"B1=", 1},       {"B1=0:1:10000000", 10000000},
  };
  for (const Case& c : cases) EXPECT_EQ(VaryValueCount(c.argument), c.values) << c.argument;
  EXPECT_THROW(RefuseTooManyRuns({"B1=0:1:10000000", "C1=0:1:10000000"}, 0), PlanError);
  EXPECT_THROW(RefuseTooManyRuns({"B1=0:1:10000000", "C1=0:1:10000000", "D1=0:1:10000000"}, 0),
               PlanError);
  EXPECT_THROW(RefuseTooManyRuns({"B1=0:1:5000001"}, 1), PlanError);
  EXPECT_NO_THROW(RefuseTooManyRuns({"B1=0:1:5000000"}, 1));
  EXPECT_NO_THROW(RefuseTooManyRuns({"B1=0:1:1000", "C1=0:1:10000"}, 0));
}

TEST(SweepPlan, BadVariesAndJittersAreRefusedNamingTheFault) {
  struct Case {
    const char* argument;
    bool jitter;
    const char* named;  // what the message must contain
  };
  const Case cases[] = {
      {"E1=1,2", false, "'E1' is not a NAME"},
      {"B1", false, "NAME=VALUES"},
      {"B1=", false, "empty"},
      {"B1=1,,2", false, "'' is not a valid floating point value"},
      {"B1=0:1:0", false, "count '0'"},
      {"B1=0:1:-2", false, "count '-2'"},
      {"B1=0:1", false, "neither a list"},
      {"B1=1:2:3:4", false, "neither a list"},
      {"B1=abc", false, "'abc' is not a valid floating point value"},
      {"B1=0,5;", false, "'5;' is not a valid floating point value"},
      {"X1=1e5000", false, "'1e5000' is not a valid floating point value"},
      {"X1=-1e4932:1e4932:3", false, "too wide"},
      {"brake=0", false, "'0' is not a hand-brake button"},
      {"brake=1:5:5", false, "needs a numeric NAME"},
      {"form=X", false, "'X' is not a form"},
      {"structure=Rockt", false, "'Rockt' is not a Structure"},
      {"brake=0.1", true, "only a table entry or Different"},
      {"B1=-0.1", true, "0 or more"},
      {"B1=x", true, "'x' is not a valid floating point value"},
      {"Q1=0.1", true, "'Q1' is not a NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    try {
      if (c.jitter) {
        ParseJitter(c.argument);
      } else {
        ParseVary(c.argument);
      }
      ADD_FAILURE() << "accepted";
    } catch (const PlanError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

TEST(SweepPlan, RunsAreNumberedWithTheLastVaryFastestAndTheSamplesInnermost) {
  SweepPlan plan;
  plan.varies = {ParseVary("B1=1,2"), ParseVary("C1=1,2,3")};
  plan.jitters = {ParseJitter("X1=0.01")};
  plan.samples = 1;
  ASSERT_EQ(RunCount(plan), 12);
  struct Case {
    std::int64_t run;
    std::vector<std::size_t> valueIndex;
    std::int64_t sample;
  };
  const Case cases[] = {{0, {0, 0}, 0}, {1, {0, 0}, 1}, {2, {0, 1}, 0},
                        {5, {0, 2}, 1}, {6, {1, 0}, 0}, {11, {1, 2}, 1}};
  for (const Case& c : cases) {
    const RunPosition position = PositionOf(plan, c.run);
    EXPECT_EQ(position.valueIndex, c.valueIndex) << c.run;
    EXPECT_EQ(position.sample, c.sample) << c.run;
  }
}

TEST(SweepPlan, APlanBeyondItsMostRunsIsRefused) {
  SweepPlan plan;
  for (const char* name : {"A1", "A2", "A3", "A4", "A5"}) {
    plan.varies.push_back(ParseVary(std::string(name) + "=0:1:100000"));
  }
  EXPECT_THROW(RunCount(plan), PlanError);
  plan.varies.resize(1);
  plan.jitters = {ParseJitter("X1=0.1")};
  plan.samples = kMostRuns / 100000;
  EXPECT_THROW(RunCount(plan), PlanError);
  plan.samples -= 1;
  EXPECT_EQ(RunCount(plan), kMostRuns);
  EXPECT_THROW(ParseVary("A1=0:1:100000001"), PlanError);
}

// The reference numbers of splitmix64 from the seed 1234567, as its authors' generator and
// every faithful port give them.
TEST(SweepRandom, SplitMix64GivesItsReferenceNumbers) {
  SplitMix64 generator(1234567);
  const std::uint64_t expected[] = {6457827717110365317u, 3203168211198807973u,
                                    9817491932198370423u, 4593380528125082431u,
                                    16408922859458223821u};
  for (const std::uint64_t value : expected) EXPECT_EQ(generator.Next(), value);
}

TEST(SweepRandom, OffsetsStayWithinPlusMinusEps) {
  struct Case {
    std::uint64_t draw;
    Extended offset;
  };
  const Extended eps = 0.25L;
  const Case cases[] = {
      {0, -0.25L},
      {std::uint64_t{1} << 63, 0.0L},
      {std::uint64_t{3} << 62, 0.125L},
      {~std::uint64_t{0}, 0.25L - 0.25L * 0x1p-63L},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameBits(JitterOffset(c.draw, eps), c.offset)) << c.draw;
  }
  SplitMix64 generator = RunGenerator(42, 7);
  for (int k = 0; k < 1000; ++k) {
    const Extended offset = JitterOffset(generator.Next(), eps);
    EXPECT_GE(offset, -eps);
    EXPECT_LT(offset, eps);
  }
  // Each run has its own numbers, and the same run the same numbers.
  EXPECT_NE(RunGenerator(42, 7).Next(), RunGenerator(42, 8).Next());
  EXPECT_NE(RunGenerator(42, 7).Next(), RunGenerator(43, 7).Next());
  EXPECT_EQ(RunGenerator(42, 7).Next(), RunGenerator(42, 7).Next());
}

TEST(SweepPlan, ARunStartsWithItsValuesInEveryCopyOfThePosition) {
  SweepPlan plan;
  plan.base.preset = Structure::Rocket;
  plan.base.step.structure = Structure::Rocket;
  plan.varies = {ParseVary("X2=1.5,2.5"),      ParseVary("SpeedY3=0.125"),
                 ParseVary("Different=0.001"), ParseVary("A4=1.234567890123456789"),
                 ParseVary("brake=3"),         ParseVary("structure=Sling1")};
  TaonState base;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), base);
  const RunStart start = StartOfRun(plan, base, 1);
  const TaonState& s = start.state;
  for (const TaonArray TaonState::*array : {&TaonState::X, &TaonState::CurX, &TaonState::NextX}) {
    EXPECT_TRUE(SameBits((s.*array)[1], 2.5L));
  }
  EXPECT_TRUE(SameBits(s.CurSpeedY[2], 0.125L));
  EXPECT_TRUE(SameBits(s.NextSpeedY[2], 0.125L));
  EXPECT_TRUE(SameBits(s.Different, 0.001L));
  // A as the table shows it and the plot reads it back: 15 digits.
  EXPECT_TRUE(SameBits(s.A[3], 1.23456789012346L)) << Hex(ValueBytes(s.A[3]));
  EXPECT_EQ(start.step.brake, HandBrake::Brake3);
  EXPECT_EQ(start.step.structure, Structure::Sling1);
  // What the plan does not name stays as the preset has it.
  EXPECT_TRUE(SameBits(s.X[0], base.X[0]));
  EXPECT_TRUE(SameBits(s.B[1], base.B[1]));
}

TEST(SweepPlan, SamplesMoveTheJitteredValueAndTheGridPointItselfDoesNot) {
  SweepPlan plan;
  plan.varies = {ParseVary("Y1=0.5")};
  plan.jitters = {ParseJitter("Y1=0.001"), ParseJitter("Different=0.0001")};
  plan.samples = 3;
  plan.seed = 9;
  TaonState base;
  LoadPresetIntoState(StartUpTable(), base);
  const RunStart point = StartOfRun(plan, base, 0);
  EXPECT_TRUE(SameBits(point.state.CurY[0], 0.5L));
  EXPECT_TRUE(SameBits(point.jittered[0], 0.5L));
  for (std::int64_t run = 1; run <= 3; ++run) {
    const RunStart sample = StartOfRun(plan, base, run);
    SplitMix64 generator = RunGenerator(9, run);
    const Extended y = 0.5L + JitterOffset(generator.Next(), 0.001L);
    const Extended different = kPresetDifferent + JitterOffset(generator.Next(), 0.0001L);
    EXPECT_TRUE(SameBits(sample.state.CurY[0], y)) << run;
    EXPECT_TRUE(SameBits(sample.state.Y[0], y)) << run;
    EXPECT_TRUE(SameBits(sample.state.NextY[0], y)) << run;
    EXPECT_TRUE(SameBits(sample.state.Different, different)) << run;
    EXPECT_TRUE(SameBits(sample.jittered[0], y)) << run;
    EXPECT_FALSE(SameBits(y, 0.5L));
  }
}

TEST(SweepPlan, TheFingerprintChangesWithEveryArgumentOfThePlan) {
  TaonState base;
  LoadPresetIntoState(StartUpTable(), base);
  SweepPlan plan;
  plan.base.steps = 10;
  plan.varies = {ParseVary("B1=1,2")};
  const std::string first = PlanFingerprint(plan, base);
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(PlanFingerprint(plan, base), first);
  std::vector<SweepPlan> others(6, plan);
  others[0].base.steps = 11;
  others[1].varies = {ParseVary("B1=1,3")};
  others[2].varies = {ParseVary("B2=1,2")};
  others[3].base.step.brake = HandBrake::Brake2;
  others[4].jitters = {ParseJitter("X1=0.1")};
  others[4].samples = 1;
  others[5].seed = 1;
  for (const SweepPlan& other : others) EXPECT_NE(PlanFingerprint(other, base), first);
  TaonState moved = base;
  moved.CurX[6] += 1;
  EXPECT_NE(PlanFingerprint(plan, moved), first);
}

// A jitter of A below half a step of its 15 digits, 10^(e - 14) for 10^e <= |A| < 10^(e + 1),
// is refused with that step; one of half a step is taken. The steps are the nearest values
// of the powers of ten, so they read as such.
TEST(SweepJitter, BelowHalfAStepOfTheDigitsOfAIsRefused) {
  struct Case {
    const char* a;
    const char* eps;
    const char* step;  // nullptr: taken
  };
  const Case cases[] = {
      {"1", "4.9e-15", "1e-14"},
      {"1", "5e-15", nullptr},
      {"9.99999999999999", "4.9e-15", "1e-14"},
      {"10", "4.9e-14", "1e-13"},
      {"-1000", "4.9e-12", "1e-11"},
      {"0.1", "4.9e-16", "1e-15"},
      {"1e12", "0.0049", "0.01"},
      {"1e12", "0.005", nullptr},
      {"1e-300", "1e-320", "1e-314"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("A1=") + c.a + ", EPS " + c.eps);
    SweepPlan plan;
    plan.varies = {ParseVary(std::string("A1=") + c.a)};
    plan.jitters = {ParseJitter(std::string("A1=") + c.eps)};
    const std::optional<std::string> refusal = JitterBelowTheDigitsOfA(plan, TaonState{});
    if (!c.step) {
      EXPECT_EQ(refusal, std::nullopt);
      continue;
    }
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find(std::string("steps of ") + c.step + " at "), std::string::npos)
        << *refusal;
  }
}

}  // namespace
}  // namespace tessaline
