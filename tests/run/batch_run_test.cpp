// The batch runner in-process: it starts where the window starts and steps as the window's
// run loop does, so its states are the window's states bit for bit.

#include "run/batch_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "file/sha256.h"
#include "file/taon_file.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "run/run_options.h"
#include "changed_fp_control.h"
#include "error_message.h"
#include "run_support.h"
#include "state_bytes.h"
#include "text/number_text.h"
#include "x87_value.h"

namespace tessaline {
namespace {

using testing::Hex;
using testing::MessageOf;
using testing::ScratchFolder;
using testing::StateBytes;
using testing::ValueBytes;

// A decimal as an independent reader takes it: the C library's where long double is the x87
// format, else the number text's (the texts here have a decimal point).
Extended Reading(const char* text) {
#if LDBL_MANT_DIG == 64
  return testing::FromX87(std::strtold(text, nullptr));
#else
  return TextToNumber(text, '.');
#endif
}

RunOptions Parsed(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"tessaline-run"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const ParsedArguments parsed =
      ParseRunArguments(static_cast<int>(argv.size()), argv.data(), out, err);
  EXPECT_TRUE(parsed.options.has_value()) << err.str();
  return parsed.options.value_or(RunOptions{});
}

// A run with no terminal, its messages kept.
struct QuietRun {
  std::ostringstream out, err;
  BatchResult Run(const RunOptions& options, char separator = '.') {
    return RunBatch(options, RunStreams{out, err, separator, false});
  }
};

// The window: Refresh with the preset (or the start-up state), then Go for `steps` steps.
TaonState WindowRun(const PresetTable& table, const StepOptions& options, int steps) {
  TaonState state;
  LoadPresetIntoState(table, state);
  for (int n = 0; n < steps; ++n) Step(state, options);
  return state;
}

struct AgreementCase {
  std::vector<std::string> arguments;
  const PresetTable* start;
  StepOptions options;
  int steps;
};

TEST(BatchRun, EndsInTheStateTheWindowReaches) {
  std::vector<AgreementCase> cases = {
      {{"--steps", "150"},
       &StartUpTable(),
       {Structure::TableOfData, InteractionForm::E, HandBrake::Brake1, false},
       150},
      {{"--preset", "ReversibleRotor", "--structure", "TableOfData", "--form", "PES", "--brake",
        "3", "--steps", "150"},
       &StartUpTable(),
       {Structure::TableOfData, InteractionForm::PES, HandBrake::Brake3, false},
       150},
      {{"--preset", "Rocket", "--structure", "Sling2", "--brake", "5", "--steps", "150"},
       PresetFor(Structure::Rocket),
       {Structure::Sling2, InteractionForm::E, HandBrake::Brake5, false},
       150},
      {{"--preset", "DispersibleRotor", "--form", "PESE", "--brake", "2", "--steps", "150"},
       PresetFor(Structure::DispersibleRotor),
       {Structure::DispersibleRotor, InteractionForm::PESE, HandBrake::Brake2, false},
       150},
  };
  // Every preset under its own Structure, as the window runs it after Refresh.
  for (const StructureRule& rule : StructureRules()) {
    if (PresetFor(rule.structure) == nullptr) continue;
    cases.push_back({{"--preset", std::string(rule.name), "--brake", "4", "--steps", "300"},
                     PresetFor(rule.structure),
                     {rule.structure, InteractionForm::E, HandBrake::Brake4, false},
                     300});
  }

  for (const AgreementCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    QuietRun run;
    const BatchResult result = run.Run(Parsed(c.arguments));
    EXPECT_EQ(result.exitStatus, kExitSuccess) << run.err.str();
    EXPECT_EQ(result.stepsDone, c.steps);
    const TaonState expected = WindowRun(*c.start, c.options, c.steps);
    EXPECT_EQ(StateBytes(result.state), StateBytes(expected));
    EXPECT_EQ(run.out.str(), "");
    EXPECT_TRUE(run.err.str().starts_with("steps " + std::to_string(c.steps) + ", "))
        << run.err.str();  // the summary line of a run without outputs
  }
}

// A record as Save writes it, with values that the table's 15 digits do not hold.
TEST(BatchRun, FileStartsWhereOpenLeavesTheModel) {
  struct ACase {
    Extended stored;
    const char* shown;  // the text the table shows, which the plot reads back
  };
  const ACase a[kTaonCount] = {{1.0L / 3, "0.333333333333333"},
                               {2.0L / 3, "0.666666666666667"},
                               {100, "100"},
                               {0, "0"},
                               {Extended(-1e-5L) / 3, "-3.33333333333333E-6"},
                               {1234567890123456, "1.23456789012346E15"},
                               {0.1L, "0.1"}};
  TaonRecord record;
  for (int i = 0; i < kTaonCount; ++i) {
    record.Set(RecordRow::A, i, a[i].stored);
    record.Set(RecordRow::B, i, 0.3L + Extended(i) / 7.0L);
    record.Set(RecordRow::C, i, 0.424L + Extended(i) / 3.0L);
    record.Set(RecordRow::D, i, 2.0L / Extended(i + 3));
    record.Set(RecordRow::X, i, -4.0L + Extended(i) / 9.0L);
    record.Set(RecordRow::Y, i, 1.0L / Extended(i + 11));
    record.Set(RecordRow::SpeedX, i, Extended(i) / 13.0L);
    record.Set(RecordRow::SpeedY, i, Extended(-i) / 17.0L);
  }
  record.SetDifferent(1.0L / 3000);
  ScratchFolder folder;
  const std::string path = folder.Path("saved.tess");
  WriteTaonFile(path, record);

  for (const char separator : {'.', ','}) {
    SCOPED_TRACE(std::string("separator ") + separator);
    RunOptions options;
    options.file = path;
    const TaonState start = StartState(options, separator);
    // Every number but A as stored, bit for bit, in every copy that Open fills.
    TaonState opened;
    LoadRecordIntoState(record, opened);
    for (int i = 0; i < kTaonCount; ++i) {
      SCOPED_TRACE("taon " + std::to_string(i + 1));
      EXPECT_EQ(Hex(ValueBytes(start.A[i])), Hex(ValueBytes(Reading(a[i].shown))));
      opened.A[i] = start.A[i];
    }
    EXPECT_EQ(StateBytes(start), StateBytes(opened));
    EXPECT_EQ(ValueBytes(start.Different), ValueBytes(1.0L / 3000));
  }
}

TEST(BatchRun, StepErrorStopsWithTheLastCompletedState) {
  // Taon 1 flies off so fast that the law overflows once it is far away: the first step
  // goes through, a later one fails.
  TaonState start;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), start);
  TaonRecord record = RecordOfState(start);
  record.Set(RecordRow::SpeedX, 0, 1e300L);
  ScratchFolder folder;
  WriteTaonFile(folder.Path("fast.tess"), record);

  TaonState expected;
  LoadRecordIntoState(record, expected);
  const StepOptions stepOptions{Structure::Rocket, InteractionForm::E, HandBrake::Brake1, false};
  int failing = 0;
  std::string message;
  while (message.empty() && failing < 100) {
    ++failing;
    message = MessageOf([&] { Step(expected, stepOptions); });
  }
  ASSERT_FALSE(message.empty());
  ASSERT_GT(failing, 1);

  QuietRun run;
  const BatchResult result = run.Run(
      Parsed({"--file", folder.Path("fast.tess"), "--structure", "Rocket", "--steps", "1000"}));
  EXPECT_EQ(result.exitStatus, kExitStepError);
  EXPECT_EQ(result.stepsDone, failing - 1);
  EXPECT_EQ(run.err.str(), "error at step " + std::to_string(failing) + ": " + message + "\n");
  EXPECT_EQ(StateBytes(result.state), StateBytes(expected));
}

// The SHA-256 of the record reached is that of the file --out writes; --hash prints it, after
// the --show table, and a run that asks for no output ends with a summary of where it got to,
// the time and centre as the trace's last row gives them, unless it is quiet.
TEST(BatchRun, HashAndSummaryNameTheRecordReached) {
  ScratchFolder folder;
  const std::vector<std::string> start{"--preset", "Rocket", "--steps", "300"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), start.begin(), start.end());
    return Parsed(more);
  };
  QuietRun reference;
  reference.Run(with({"--out", folder.Path("r.tess"), "--trace", folder.Path("r.csv"),
                      "--every", "300"}));
  const std::string bytes = testing::ContentOf(folder.Path("r.tess"));
  const std::string hash = Sha256Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  // The trace's header and its last row, the one of step 300.
  const auto cells = [](const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ',');) parts.push_back(cell);
    return parts;
  };
  std::istringstream lines(testing::ContentOf(folder.Path("r.csv")));
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = cells(line);
  std::vector<std::string> last;
  while (std::getline(lines, line)) last = cells(line);
  const auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < header.size(); ++c)
      if (header[c] == name) return last.at(c);
    return "no column " + name;
  };
  const std::string summary = "steps 300, time " + column("time") + ", centre_x " +
                              column("centre_x") + ", centre_y " + column("centre_y") +
                              ", sha256 " + hash + "\n";

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string out_ends_with, err;
  };
  const Case cases[] = {
      {"no output", {}, "", summary},
      {"--hash", {"--hash"}, hash + "\n", ""},
      {"--show --hash", {"--show", "--hash"}, "\n" + hash + "\n", ""},
      {"--out", {"--out", folder.Path("again.tess")}, "", ""},
      {"--quiet", {"--quiet"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuietRun run;
    EXPECT_EQ(run.Run(with(c.arguments)).exitStatus, kExitSuccess);
    EXPECT_TRUE(run.out.str().ends_with(c.out_ends_with)) << run.out.str();
    if (c.out_ends_with.empty()) {
      EXPECT_EQ(run.out.str(), "");
    }
    EXPECT_EQ(run.err.str(), c.err);
  }
  EXPECT_EQ(hash.size(), 64u);
}

// --verify and a checkpoint's identity rebuild a run's start from its 576-byte record: the
// record must give the very state that the run started from, every copy of every number.
TEST(BatchRun, TheStartRecordRebuildsTheStartStateBitForBit) {
  ScratchFolder folder;
  TaonState fromFile;
  LoadPresetIntoState(*PresetFor(Structure::BaronMandHorse), fromFile);
  fromFile.A[2] = 1.0L / 3;  // A passes through its text when the file is opened
  WriteTaonFile(folder.Path("start.tess"), RecordOfState(fromFile));
  std::vector<std::vector<std::string>> starts = {
      {"--steps", "0"},  // the start-up state
      {"--file", folder.Path("start.tess")},
      {"--preset", "Rocket", "--set", "X1=0.25", "--set", "SpeedY2=-1.5", "--set",
       "A3=1234.56789012345678", "--set", "Different=0.001"},
  };
  for (const std::string_view name : {"Rocket", "Sling2", "BaronM", "NoSwifter"})
    starts.push_back({"--preset", std::string(name)});
  for (const std::vector<std::string>& start : starts) {
    SCOPED_TRACE(::testing::PrintToString(start));
    const TaonState state = StartState(Parsed(start), '.');
    TaonState rebuilt;
    LoadRecordIntoState(RecordOfState(state), rebuilt);
    EXPECT_EQ(StateBytes(rebuilt), StateBytes(state));
  }
}

// Floating-point settings that the arithmetic cannot rely on stop the run before it starts:
// the message, its own exit status, no step and no output.
TEST(BatchRun, ChangedFloatingPointSettingsRunNothing) {
  ScratchFolder folder;
  const RunOptions options =
      Parsed({"--preset", "Rocket", "--steps", "10", "--out", folder.Path("never.tess")});
#if defined(__x86_64__)
  const FpControl changed{0x027F, 0x1F80};
#elif defined(__aarch64__)
  const FpControl changed{0x00C00000};
#else
  GTEST_SKIP() << "no floating-point settings are checked on this processor";
  const FpControl changed{};
#endif
  QuietRun run;
  BatchResult result;
  {
    const testing::ChangedFpControl scope(changed);
    result = run.Run(options);
  }
  EXPECT_EQ(result.exitStatus, kExitFpSettings);
  EXPECT_EQ(run.err.str(), FpControlFault(changed).value_or("no message") + "\n");
  EXPECT_EQ(result.stepsDone, 0);
  EXPECT_TRUE(folder.Names().empty());
}

// A stop signal that has come before the run ends it with no step and no output; the same
// flag at 0 changes nothing.
TEST(BatchRun, AStopSignalEndsTheRunWithNothingWritten) {
  struct Case {
    int signal;
    int exitStatus;
    std::int64_t steps;
    const char* message;
  };
  const Case cases[] = {
      {0, kExitSuccess, 10, ""},
      {SIGINT, 128 + SIGINT, 0, "stopped by SIGINT after step 0; no output written\n"},
      {SIGTERM, 128 + SIGTERM, 0, "stopped by SIGTERM after step 0; no output written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    ScratchFolder folder;
    const RunOptions options =
        Parsed({"--preset", "Rocket", "--steps", "10", "--show", "--out", folder.Path("x.tess"),
                "--trace", folder.Path("t.csv"), "--every", "1", "--png", folder.Path("p.png")});
    const std::atomic<int> stop{c.signal};
    std::ostringstream out, err;
    const BatchResult result = RunBatch(options, RunStreams{out, err, '.', false, &stop});
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.stepsDone, c.steps);
    EXPECT_EQ(err.str(), c.message);
    EXPECT_EQ(out.str().empty(), c.signal != 0);
    // Each of the three outputs with its sidecar.
    EXPECT_EQ(folder.Names().size(), c.signal != 0 ? 0u : 6u);
  }
}

// The trace holds every traced state exactly: each number reads back to the same bits.
TEST(BatchRun, TraceReadsBackToTheStatesOfTheRun) {
  constexpr int kSteps = 50;
  constexpr int kEvery = 7;
  ScratchFolder folder;
  const std::string path = folder.Path("trace.csv");
  QuietRun run;
  const BatchResult result =
      run.Run(Parsed({"--preset", "Sling1", "--steps", std::to_string(kSteps), "--trace", path,
                      "--every", std::to_string(kEvery)}));
  ASSERT_EQ(result.exitStatus, kExitSuccess) << run.err.str();

  std::istringstream csv(testing::ContentOf(path));
  std::string line;
  std::getline(csv, line);
  std::string header = "step,time";
  for (const char* taon : {"1", "2", "3", "4", "5", "6", "7"}) {
    for (const char* column : {",x", ",y", ",vx", ",vy"}) header += std::string(column) + taon;
  }
  EXPECT_EQ(line, header + ",centre_x,centre_y,centre_vx,centre_vy");

  TaonState expected;
  LoadPresetIntoState(*PresetFor(Structure::Sling1), expected);
  const StepOptions options{Structure::Sling1, InteractionForm::E, HandBrake::Brake1, false};
  int rows = 0;
  for (int step = 0; step <= kSteps; ++step) {
    if (step > 0) Step(expected, options);
    if (step % kEvery != 0) continue;
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_TRUE(std::getline(csv, line));
    ++rows;
    std::vector<Extended> wanted{static_cast<Extended>(step), step * expected.Different};
    Extended sums[4] = {0, 0, 0, 0};
    for (int i = 0; i < kTaonCount; ++i) {
      const Extended values[4] = {expected.CurX[i], expected.CurY[i], expected.CurSpeedX[i],
                                  expected.CurSpeedY[i]};
      for (int q = 0; q < 4; ++q) {
        wanted.push_back(values[q]);
        if (i < 3) sums[q] += values[q];  // Sling1 moves taons 1 to 3
      }
    }
    for (Extended sum : sums) wanted.push_back(sum / 3);

    std::istringstream fields(line);
    std::string field;
    std::size_t k = 0;
    for (; std::getline(fields, field, ','); ++k) {
      ASSERT_LT(k, wanted.size());
      EXPECT_EQ(Hex(ValueBytes(Reading(field.c_str()))), Hex(ValueBytes(wanted[k])))
          << "column " << k << ": " << field;
    }
    EXPECT_EQ(k, wanted.size());
  }
  EXPECT_EQ(rows, kSteps / kEvery + 1);
  EXPECT_FALSE(std::getline(csv, line)) << "a row too many: " << line;
}

}  // namespace
}  // namespace tessaline
