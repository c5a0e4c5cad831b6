// The real tessaline-run, started as a shell starts it: exit statuses, what goes to standard
// output and standard error, and the files it leaves.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "field/screen_offset.h"
#include "file/taon_file.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "run_support.h"

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::ErrorStream;
using testing::MakeFile;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchFolder;
using Names = std::vector<std::string>;

// Counts newline characters, so an empty text gives 0 and a last line without its newline is not
// counted. An expected count of 1 therefore also requires the message to end its line.
int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The cases only parse arguments and are refused with status 2, before any output is opened.
// Status 2 is kept apart from 3, for a file that fails, and 1, for an error while stepping or
// plotting.
TEST(RunProgram, BadArgumentsGetOneLineNamingTheArgumentAndItsValues) {
  ScratchFolder folder;
  const std::string csv = folder.Path("t.csv");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> named;  // what the message must name
  };
  // Numbers are tried just outside their limits: 0 and 6 around 1 to 5, and 9223372036854775808,
  // one above the largest signed 64-bit value. Options that depend on another, such as --trace and
  // --every, are given alone in both directions, and the message must name the missing partner as
  // well.
  const Case cases[] = {
      {{"--preset", "TableOfData"},
       {"--preset", "'TableOfData'", "Rocket", "ReversibleRotor", "NoSwifter"}},
      {{"--structure", "Rockt"},
       {"--structure", "'Rockt'", "TableOfData", "BaronMandHorse", "NoSwifter"}},
      {{"--form", "pe"}, {"--form", "'pe'", "E, PE, PES, PESE"}},
      {{"--brake", "0"}, {"--brake", "1 to 5"}},
      {{"--brake", "6"}, {"--brake", "1 to 5"}},
      {{"--steps", "-1"}, {"--steps", "0 to 9223372036854775807"}},
      {{"--steps", "9223372036854775808"}, {"--steps", "0 to 9223372036854775807"}},
      {{"--steps", "1e3"}, {"--steps", "'1e3'"}},
      {{"--png", folder.Path("p.png"), "--scale", "7"}, {"--scale", "1 to 6"}},
      {{"--trace", csv, "--every", "0"}, {"--every", "1 to 9223372036854775807"}},
      {{"--every", "5"}, {"--every", "--trace"}},
      {{"--trace", csv}, {"--trace", "--every"}},
      {{"--scale", "2"}, {"--scale", "--png"}},
      {{"--preset", "Rocket", "--file", folder.Path("a.tess")}, {"--preset", "--file"}},
      {{"--out", ""}, {"--out", "''"}},
      {{"--file", ""}, {"--file", "''"}},
      {{"--checkpoint", folder.Path("ck")}, {"--checkpoint", "--checkpoint-every"}},
      {{"--checkpoint-every", "10"}, {"--checkpoint-every", "--checkpoint"}},
      {{"--checkpoint", folder.Path("ck"), "--checkpoint-every", "0"},
       {"--checkpoint-every", "1 to 9223372036854775807"}},
      {{"--resume"}, {"--resume", "--checkpoint"}},
      {{"--verify", ""}, {"--verify", "''"}},
      {{"--verify", folder.Path("x.provenance.json"), "--steps", "5"}, {"--verify", "--steps"}},
      {{"--bogus"}, {"--bogus"}},
  };
  for (const Case& c : cases) {
    // Puts the arguments of the running case into the failure messages below, since the cases
    // share the same assertions.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramResult result = RunProgram(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    for (const std::string& name : c.named)
      EXPECT_NE(result.err.find(name), std::string::npos) << result.err;
  }
  // Checked once after the loop, because the cases share the folder. Several of them name a
  // picture, a trace or a checkpoint in it, so an output created before the refusal would show up
  // here.
  EXPECT_EQ(folder.Names(), Names{});
}

TEST(RunProgram, NoArgumentsPrintTheUsageAndRefuse) {
  const ProgramResult result = RunProgram({});
  // An empty command line counts as a mistake, so the usage goes to standard error with status 2.
  // With --help the same kind of text is an answer and goes to standard output with status 0.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Usage:"), std::string::npos) << result.err;
  for (const char* option : {"--preset", "--file", "--steps", "--show"})
    EXPECT_NE(result.err.find(option), std::string::npos) << option;
}

// An option that the chosen Structure ignores is run with, after one warning line.
TEST(RunProgram, FormUnderAStructureThatIgnoresItGetsAWarning) {
  struct Case {
    std::vector<std::string> arguments;
    bool warned;
  };
  // The warning follows the structure that is finally used, not the preset: Rocket with --form
  // warns, but Rocket with --structure TableOfData does not, because there the form takes effect.
  // The last case gives no --form and so has nothing to warn about.
  const Case cases[] = {
      {{"--preset", "Rocket", "--form", "PESE"}, true},
      {{"--structure", "Sling1", "--form", "PE"}, true},
      {{"--preset", "Rocket", "--structure", "TableOfData", "--form", "PES"}, false},
      {{"--form", "PE"}, false},  // the start-up state runs under TableOfData
      {{"--preset", "Rocket"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    // --quiet removes the summary line but must not remove the warning. That is why standard error
    // can be required to hold exactly one line in the warned cases and nothing in the others.
    arguments.insert(arguments.end(), {"--steps", "3", "--quiet"});  // no summary line
    const ProgramResult result = RunProgram(arguments);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    if (c.warned) {
      EXPECT_EQ(LineCount(result.err), 1) << result.err;
      // rfind with position 0 can only match at the very start, so this tests for a prefix. The
      // message must begin with the warning, not merely contain it.
      EXPECT_EQ(result.err.rfind("warning: --form ", 0), 0u) << result.err;
      EXPECT_NE(result.err.find("TableOfData"), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST(RunProgram, HelpListsTheOptions) {
  const ProgramResult result = RunProgram({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  for (const char* option :
       {"--preset", "--file", "--structure", "--form", "--brake", "--steps", "--out", "--show",
        "--trace", "--every", "--png", "--scale", "--quiet", "--checkpoint", "--checkpoint-every",
        "--resume", "--verify", "provenance.json"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

// Splitting a run must not change its result: 1000 steps, a save and 1000 more have to give the
// same bytes as 2000 steps at once. This holds only if the record keeps the state without rounding
// and carries over whatever the next step needs.
TEST(RunProgram, ContinuingFromTheOutputEqualsOneLongRun) {
  ScratchFolder folder;
  // The order matters, because the second run reads what the first wrote and the last one reads
  // and overwrites the file of the one before it. The continuing runs start from a file instead of
  // a preset, so they name the structure themselves. The number in each pair is the expected exit
  // status.
  const std::vector<std::pair<std::vector<std::string>, int>> runs = {
      {{"--preset", "Rocket", "--steps", "1000", "--out", folder.Path("half.tess")}, 0},
      {{"--file", folder.Path("half.tess"), "--structure", "Rocket", "--steps", "1000", "--out",
        folder.Path("continued.tess")},
       0},
      {{"--preset", "Rocket", "--steps", "2000", "--out", folder.Path("whole.tess")}, 0},
      // Continued in place: the file is read before the run and written after it.
      {{"--preset", "Rocket", "--steps", "1000", "--out", folder.Path("in-place.tess")}, 0},
      {{"--file", folder.Path("in-place.tess"), "--structure", "Rocket", "--steps", "1000",
        "--out", folder.Path("in-place.tess")},
       0},
  };
  for (const auto& [arguments, status] : runs) {
    const ProgramResult result = RunProgram(arguments);
    // Stops the test at the first failed run, since the later runs and the comparisons need the
    // files of the earlier ones.
    ASSERT_EQ(result.exitStatus, status) << result.err;
    // A run that writes an output prints no summary line, so both streams stay empty even without
    // --quiet.
    EXPECT_EQ(result.out + result.err, "");
  }
  const std::string continued = ContentOf(folder.Path("continued.tess"));
  // The size is checked first, so that two equally truncated files cannot pass as equal.
  EXPECT_EQ(continued.size(), kTaonRecordSize);
  EXPECT_EQ(continued, ContentOf(folder.Path("whole.tess")));
  // Shows that the second 1000 steps did change the state. Without this, the equality above would
  // also hold for a run that stands still.
  EXPECT_NE(continued, ContentOf(folder.Path("half.tess")));
  EXPECT_EQ(ContentOf(folder.Path("in-place.tess")), continued);
  // Each record has its provenance file beside it. The file continued in place still has one of
  // each, and no temporary is left over.
  EXPECT_EQ(folder.Names(),
            (Names{"continued.tess", "continued.tess.provenance.json", "half.tess",
                   "half.tess.provenance.json", "in-place.tess", "in-place.tess.provenance.json",
                   "whole.tess", "whole.tess.provenance.json"}));
}

// ---- --show in the locale's notation ----

struct Shown {
  // Holds extended precision, which is why the table's literals carry the L suffix: a value such
  // as 1.18973149535723E4932 lies far outside the range of a double.
  Extended value;
  const char* text;  // as the table shows it with a decimal point
};

const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
const Extended kInfinity = std::numeric_limits<Extended>::infinity();

// Finite values, which A may hold too: ties, 15 and 16 digits, the ends of the range.
const std::vector<Shown> kFinite = {
    {1000000000000005.0L, "1.00000000000001E15"},  // a tie at the 16th digit goes up
    {-999999999999999.5L, "-1E15"},                // and may carry into a new power of ten
    {0.5L, "0.5"},
    {123456789012345.0L, "123456789012345"},
    {1234567890123456.0L, "1.23456789012346E15"},
    {1.0L / 3, "0.333333333333333"},
    {std::numeric_limits<Extended>::max(), "1.18973149535723E4932"},
    {std::numeric_limits<Extended>::min(), "3.36210314311209E-4932"},
    {std::numeric_limits<Extended>::denorm_min(), "0"},  // subnormal
    {-0.0L, "0"},
    {0.0005L, "0.0005"},
    {5e-5L, "5E-5"},
    {1e15L, "1E15"},
    {999999999999999.0L, "999999999999999"},
    {-200.0L, "-200"},
    {0.00123456789012345678L, "0.00123456789012346"},
};
// Kept apart from the finite values because a file with one of these in A is refused on loading,
// while the other rows may hold them. The sign of a NaN is not shown, that of an infinity is.
const std::vector<Shown> kNotFinite = {
    {kNaN, "NAN"}, {-kNaN, "NAN"}, {kInfinity, "INF"}, {-kInfinity, "-INF"}};

// The first line of --show, which names its columns.
const std::string kShowHeader = "Taon\tA\tB\tC\tD\tX\tY\tSpeedX\tSpeedY\n";

// A record that holds every value above, A finite; and the table that --show prints for it.
std::pair<TaonRecord, std::string> AwkwardRecord() {
  // The 16 finite values come first and the 4 others after them, so indexes 16 to 19 are the ones
  // that are not finite.
  std::vector<Shown> all = kFinite;
  all.insert(all.end(), kNotFinite.begin(), kNotFinite.end());
  TaonRecord record;
  std::string table = kShowHeader;
  for (int i = 0; i < kTaonCount; ++i) {
    table += std::to_string(i + 1);
    for (int row = 0; row < kRecordRowCount; ++row) {
      // Row 0 is A and draws from the finite values only. For the other seven rows, i * 7 + row
      // runs through 1 to 49 without a gap, which modulo 20 reaches each value at least twice. For
      // example, taon 3 (i = 2) in row 2 gets index 16, the NaN, shown in column C.
      const Shown& shown = row == 0 ? kFinite[static_cast<std::size_t>(i) * 2 % kFinite.size()]
                                    : all[static_cast<std::size_t>(i * 7 + row) % all.size()];
      record.Set(static_cast<RecordRow>(row), i, shown.value);
      table += std::string("\t") + shown.text;
    }
    table += '\n';
  }
  // Different may be NaN in a file as well; unlike A, it does not stop the load.
  record.SetDifferent(kNaN);
  table += "Different\tNAN\n";
  return {record, table};
}

// Works on its own copy of the text. Replacing each point is right here because the table has
// points only inside numbers; the header and the labels have none.
std::string WithComma(std::string text) {
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// The comma locale that the build makes for the tests; the C library sees it too, so a
// number written through the C library's locale would show up with a comma.
bool HaveCommaLocale() {
  // The path macro is a string literal, so it joins with the suffix at compile time. Only the
  // presence of the numeric category is looked at, as that is what decides the decimal separator.
  return std::filesystem::exists(TESSALINE_TEST_LOCPATH "/de_DE.UTF-8/LC_NUMERIC");
}

TEST(RunProgram, ShowPrintsTheTableInTheLocalesNotation) {
  ScratchFolder folder;
  const auto [record, table] = AwkwardRecord();
  WriteTaonFile(folder.Path("awkward.tess"), record);

  struct Case {
    const char* locale;
    std::string expected;
  };
  const Case cases[] = {
      {"C.UTF-8", table}, {"en_US.UTF-8", table}, {"de_DE.UTF-8", WithComma(table)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Only this case is left out when the locale could not be built; the point-notation cases
    // still run.
    if (std::string(c.locale) == "de_DE.UTF-8" && !HaveCommaLocale()) {
      std::printf("skipped the comma locale: localedef did not make %s\n", TESSALINE_TEST_LOCPATH);
      continue;
    }
    // LC_ALL overrides the other locale variables of the environment, and LOCPATH makes the C
    // library look in the folder built for the tests. No --steps is given, so the table must show
    // the values exactly as they were loaded.
    const ProgramResult result =
        RunProgram({"--file", folder.Path("awkward.tess"), "--show"},
                   {{"LC_ALL", c.locale}, {"LOCPATH", TESSALINE_TEST_LOCPATH}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
    EXPECT_EQ(result.err, "");
  }
}

// The runner reads the user's locale for --show's separator; the trace must keep its point
// whatever the C library's locale is, and the picture must be drawn all the same.
TEST(RunProgram, TraceKeepsPointNotationUnderACommaLocale) {
  if (!HaveCommaLocale())
    GTEST_SKIP() << "localedef did not make the comma locale in " TESSALINE_TEST_LOCPATH;
  ScratchFolder folder;
  const ProgramResult result =
      RunProgram({"--preset", "NoSwifter", "--steps", "20", "--show", "--trace",
                  folder.Path("t.csv"), "--every", "10", "--png", folder.Path("p.png")},
                 {{"LC_ALL", "de_DE.UTF-8"}, {"LOCPATH", TESSALINE_TEST_LOCPATH}});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Proves that the comma locale was really in force in this run. Otherwise the checks of the
  // trace below would pass without testing anything.
  EXPECT_NE(result.out.find("Different\t0,0005\n"), std::string::npos) << result.out;
  const std::string trace = ContentOf(folder.Path("t.csv"));
  // The header and the rows of steps 0, 10 and 20. The loop below walks exactly four lines, so a
  // different count has to end the test here.
  ASSERT_EQ(LineCount(trace), 4) << trace;
  std::size_t start = 0;
  for (int line = 0; line < 4; ++line) {
    const std::size_t end = trace.find('\n', start);
    const std::string text = trace.substr(start, end - start);
    // A number written with a decimal comma would add a separator to its line, so counting commas
    // catches it in whichever column it occurs.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 33) << text;  // 34 columns
    start = end + 1;
  }
  EXPECT_NE(trace.find("\n10,0.00"), std::string::npos) << trace;
}

// ---- Errors ----

TaonRecord RecordWith(RecordRow row, int taon, Extended value) {
  // The taon index starts at 0, while messages and tables count from 1: RecordWith(RecordRow::A,
  // 2, kNaN) changes taon 3.
  TaonRecord record;
  record.Set(row, taon, value);
  return record;
}

TEST(RunProgram, FailuresReportTheirMessageAndLeaveNothingHalfWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the test's folder
    int exitStatus;
    std::string message;  // the whole of standard error, "@" for the folder
    Names names;          // what the folder holds afterwards
  };
  // With status 3 no output is left, not even one whose own path was good: a trace into a missing
  // folder also leaves no out.tess. With status 1 the requested outputs are there, together with
  // their provenance files, because an error in a step or a plot ends the run but keeps what was
  // reached.
  const std::vector<Case> cases = {
      {"missing file",
       {"--file", "@/missing.tess", "--out", "@/out.tess"},
       3,
       "--file @/missing.tess: File not found\n",
       {}},
      {"short file",
       {"--file", "@/short.tess", "--steps", "5", "--out", "@/out.tess"},
       3,
       "--file @/short.tess: Read beyond end of file\n",
       {"short.tess"}},
      {"A not a number",
       {"--file", "@/nan.tess", "--show", "--out", "@/out.tess"},
       3,
       "--file @/nan.tess: 'NAN' is not a valid floating point value\n",
       {"nan.tess"}},
      {"A infinite",
       {"--file", "@/inf.tess"},
       3,
       "--file @/inf.tess: '-INF' is not a valid floating point value\n",
       {"inf.tess"}},
      {"record into a missing folder",
       {"--preset", "Rocket", "--steps", "10", "--trace", "@/t.csv", "--every", "1", "--out",
        "@/none/out.tess"},
       3,
       "--out @/none/out.tess: File not found\n",
       {}},
      {"trace into a missing folder",
       {"--steps", "10", "--out", "@/out.tess", "--trace", "@/none/t.csv", "--every", "2"},
       3,
       "--trace @/none/t.csv: File not found\n",
       {}},
      {"picture onto a folder",
       {"--steps", "3", "--out", "@/out.tess", "--png", "@/pictures"},
       3,
       "--png @/pictures is a folder\n",
       {"pictures"}},
      {"step error",
       {"--file", "@/zero.tess", "--steps", "5", "--out", "@/out.tess", "--trace", "@/t.csv",
        "--every", "1", "--png", "@/p.png"},
       1,
       "error at step 1: Floating point division by zero\n",
       {"out.tess", "out.tess.provenance.json", "p.png", "p.png.provenance.json", "t.csv",
        "t.csv.provenance.json", "zero.tess"}},
      {"plot error",
       {"--file", "@/far.tess", "--steps", "5", "--png", "@/p.png", "--out", "@/out.tess"},
       1,
       "error in the plot at step 0: Invalid floating point operation\n",
       {"far.tess", "out.tess", "out.tess.provenance.json", "p.png", "p.png.provenance.json"}},
  };
  // Replaces one "@" at a time and searches again from the start, until none is left. The folder's
  // own path must therefore not contain an "@".
  const auto expand = [](std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
    return text;
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string base = folder.Path("");
    // Drops the last character, the separator, so that "@/out.tess" expands with a single slash.
    // The messages are compared whole and repeat the path as it was given.
    const std::string root = base.substr(0, base.size() - 1);
    // One byte less than a record, the smallest shortage the reader has to notice.
    MakeFile(folder.Path("short.tess"), std::string(kTaonRecordSize - 1, '\0'));
    MakeFile(folder.Path("zero.tess"),
             std::string(kTaonRecordSize, '\0'));  // B = 0: division by zero
    WriteTaonFile(folder.Path("nan.tess"), RecordWith(RecordRow::A, 2, kNaN));
    WriteTaonFile(folder.Path("inf.tess"), RecordWith(RecordRow::A, 4, -kInfinity));
    // Loads without complaint, since 1e300 is finite, but its pixel position cannot be held in an
    // integer. The first plot fails, before any step.
    WriteTaonFile(folder.Path("far.tess"), RecordWith(RecordRow::X, 0, 1e300L));
    std::filesystem::create_directory(folder.Path("pictures"));
    // Taken before the run, to tell the inputs made here from whatever the program adds.
    const Names made = folder.Names();

    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) arguments.push_back(expand(a, root));
    const ProgramResult result = RunProgram(arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err, expand(c.message, root));
    EXPECT_EQ(result.out, "");

    // The files the case made are the given ones, and nothing else appeared: no temporary.
    Names kept;
    for (const std::string& name : folder.Names()) {
      const bool input = std::find(made.begin(), made.end(), name) != made.end();
      const bool named = std::find(c.names.begin(), c.names.end(), name) != c.names.end();
      // Inputs that the case does not list are dropped, since all of them are made for each case.
      // Anything else stays: in the short file case nan.tess is ignored, but an out.tess would be
      // kept and fail the comparison. A listed input must still exist after the run.
      if (!input || named) kept.push_back(name);
    }
    Names expected = c.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
  }
}

TEST(RunProgram, AfterAStepErrorTheOutputsHoldTheLastCompletedState) {
  ScratchFolder folder;
  MakeFile(folder.Path("zero.tess"), std::string(kTaonRecordSize, '\0'));
  const ProgramResult result =
      RunProgram({"--file", folder.Path("zero.tess"), "--steps", "5", "--show", "--out",
                  folder.Path("out.tess"), "--trace", folder.Path("t.csv"), "--every", "1"},
                 {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(result.exitStatus, 1);
  // The first step fails on B = 0, so the last completed state is the loaded one and the record
  // must come back byte for byte.
  EXPECT_EQ(ContentOf(folder.Path("out.tess")), ContentOf(folder.Path("zero.tess")));
  const std::string trace = ContentOf(folder.Path("t.csv"));
  EXPECT_EQ(LineCount(trace), 2) << trace;  // the header and step 0
  // The only row is step 0: the step number, then a zero in the next column.
  EXPECT_EQ(trace.substr(trace.find('\n') + 1, 4), "0,0,");
  std::string zeros = kShowHeader;
  for (int i = 1; i <= kTaonCount; ++i) zeros += std::to_string(i) + "\t0\t0\t0\t0\t0\t0\t0\t0\n";
  EXPECT_EQ(result.out, zeros + "Different\t0\n");
}

TEST(RunProgram, APlotThatFailsAfterAStepKeepsTheStateOfThatStep) {
  // Taon 1 far out and fast: its pixel offset at Sc1 fits 64 bits at the start, not after
  // the first step.
  TaonState start;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), start);
  // At scale 1 a unit is about 52 pixels, so 1.7e17 gives about 8.8e18, just below the 64-bit
  // limit of about 9.2e18. The first plot succeeds, and the speed carries the taon past the limit
  // in one step. The copies of the position are set alike so that none holds the preset's old
  // value.
  start.X[0] = start.CurX[0] = start.NextX[0] = 1.7e17L;
  start.CurSpeedX[0] = start.NextSpeedX[0] = 1e22L;
  ScratchFolder folder;
  WriteTaonFile(folder.Path("fast.tess"), RecordOfState(start));
  const ProgramResult result =
      RunProgram({"--file", folder.Path("fast.tess"), "--structure", "Rocket", "--steps", "5",
                  "--png", folder.Path("p.png"), "--out", folder.Path("out.tess")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "error in the plot after step 1: Invalid floating point operation\n");

  // Repeats the one completed step in this process. The saved record must match it and not the
  // start, because the step itself succeeded and only its plot failed.
  TaonState stepped = start;
  StepOptions rocket;
  rocket.structure = Structure::Rocket;
  Step(stepped, rocket);
  const TaonRecord out = ReadTaonFile(folder.Path("out.tess"));
  EXPECT_EQ(out.bytes, RecordOfState(stepped).bytes);
  EXPECT_GT(out.Get(RecordRow::X, 0), Extended{5e18L});  // beyond the 64-bit range at Sc1
}

// ---- The picture ----

constexpr QRgb kBlack = 0xff000000;

// Uses EXPECT because a function that returns a value cannot use the ASSERT macros. Converting to
// RGB32 makes each pixel opaque, so that colours can be compared as whole values with kBlack.
QImage Picture(const std::string& path) {
  QImage image(QString::fromStdString(path));
  EXPECT_FALSE(image.isNull()) << path;
  EXPECT_EQ(image.width(), 493);
  EXPECT_EQ(image.height(), 526);
  return image.convertToFormat(QImage::Format_RGB32);
}

// Collects positions without their colours. As a set it ignores drawing order and counts a pixel
// that was drawn several times once.
std::set<std::pair<int, int>> LitPixels(const QImage& image) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != kBlack) lit.insert({x, y});
    }
  }
  return lit;
}

TEST(RunProgram, PictureRoundsLikeTheWindowAtEveryScale) {
  // Taons 1 to 5 on ties and plain points; taon 7, whose A is 0, on top of taon 6.
  const Extended x[kTaonCount] = {2.5L, 3.5L, -2.5L, 1, 3, 0, 0};
  const Extended y[kTaonCount] = {0, 0, 0, -1, 0, 2, 2};
  TaonRecord record;
  for (int i = 0; i < kTaonCount; ++i) {
    // Taon 7 has A = 0 and shares its place with taon 6. It is drawn later and in black, so it
    // must blank the pixel that taon 6 lit.
    record.Set(RecordRow::A, i, i == 6 ? 0 : 100);
    record.Set(RecordRow::X, i, x[i]);
    record.Set(RecordRow::Y, i, y[i]);
  }
  ScratchFolder folder;
  WriteTaonFile(folder.Path("points.tess"), record);

  struct Pixel {
    int x, y;
    QRgb colour;
  };
  constexpr QRgb lime = 0xff00ff00, red = 0xffff0000, aqua = 0xff00ffff;
  struct Case {
    int scale;
    std::vector<Pixel> pixels;  // every lit pixel and, last, the blackened one
  };
  // At scale 5 a unit is one pixel from the centre at 260, and ties go to the even number: 2.5
  // gives 262, 3.5 gives 264 and -2.5 gives 258. At scale 6 it is half a pixel: 1 gives 0.5 and
  // stays at 260, while 3.5 and 3 both land on 262, which is why that case lists one lit pixel
  // fewer.
  const Case cases[] = {
      {5,
       {{262, 260, lime},
        {264, 260, red},
        {258, 260, aqua},
        {261, 259, lime},
        {263, 260, red},
        {260, 262, kBlack}}},
      {6,
       {{261, 260, lime}, {262, 260, red}, {259, 260, aqua}, {260, 260, lime}, {260, 261, kBlack}}},
      {1,
       {{390, 260, lime},
        {442, 260, red},
        {130, 260, aqua},
        {312, 208, lime},
        {416, 260, red},
        {260, 364, kBlack}}},
      {3,
       {{282, 260, lime},
        {290, 260, red},
        {238, 260, aqua},
        {269, 251, lime},
        {286, 260, red},
        {260, 277, kBlack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    const std::string png = folder.Path("sc" + std::to_string(c.scale) + ".png");
    const ProgramResult result = RunProgram(
        {"--file", folder.Path("points.tess"), "--png", png, "--scale", std::to_string(c.scale)});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    const QImage image = Picture(png);
    std::set<std::pair<int, int>> lit;
    for (const Pixel& p : c.pixels) {
      EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
      if (p.colour != kBlack) lit.insert({p.x, p.y});
    }
    // The loop checks only the listed pixels; comparing the sets shows that nothing else in the
    // picture is lit.
    EXPECT_EQ(LitPixels(image), lit);
  }
}

TEST(RunProgram, PictureKeepsTheTrailOfEveryStep) {
  constexpr int kSteps = 300;
  ScratchFolder folder;
  const ProgramResult result = RunProgram(
      {"--preset", "Rocket", "--steps", std::to_string(kSteps), "--png", folder.Path("trail.png")});
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  // Where the window's run loop plots each taon, from the load on.
  TaonState state;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), state);
  StepOptions options = DefaultStepOptions();
  options.structure = Structure::Rocket;
  std::set<std::pair<int, int>> plotted;
  std::pair<int, int> last[kTaonCount];
  // Step 0 is the loaded state, plotted before any stepping, so 300 steps make 301 plots.
  for (int step = 0; step <= kSteps; ++step) {
    if (step > 0) Step(state, options);
    for (int i = 0; i < kTaonCount; ++i) {
      // Stored even when it falls outside the picture, because the last position of taon 7 is
      // looked up after the loop.
      last[i] = {kFieldCentre + ScreenOffset(state.X[i], kScaleFactors[0]),
                 kFieldCentre + ScreenOffset(state.Y[i], kScaleFactors[0])};
      const bool onField =
          last[i].first >= 0 && last[i].first < 493 && last[i].second >= 0 && last[i].second < 526;
      // A taon with A = 0 is drawn in black and lights nothing, and positions outside 493 by 526
      // have no pixel, so neither belongs in the expected set.
      if (state.A[i] != 0 && onField) plotted.insert(last[i]);
    }
  }
  const QImage image = Picture(folder.Path("trail.png"));
  EXPECT_EQ(LitPixels(image), plotted);
  EXPECT_GT(plotted.size(), 3u * kTaonCount);  // trails, not the pixels of one plot
  // Taon 7 is drawn last of all, so its last pixel shows its own colour.
  EXPECT_EQ(image.pixel(last[6].first, last[6].second), 0xffffffffu);  // taon 7 is white
}

// ---- Progress ----

TEST(RunProgram, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
  // The bar depends on where standard error leads, so this run gets a terminal there. The last run
  // repeats the same arguments with a pipe and must print the summary line instead.
  const ProgramResult shown =
      RunProgram({"--preset", "Rocket", "--steps", "3000"}, {}, ErrorStream::Terminal);
  EXPECT_EQ(shown.exitStatus, 0);
  EXPECT_NE(shown.err.find("3000/3000 steps"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("steps/s"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.out, "");

  const ProgramResult quiet =
      RunProgram({"--preset", "Rocket", "--steps", "3000", "--quiet"}, {}, ErrorStream::Terminal);
  EXPECT_EQ(quiet.exitStatus, 0);
  // --quiet silences the bar and the summary line alike, even on a terminal.
  EXPECT_EQ(quiet.err, "");

  // Piped, only the summary line of a run without outputs.
  const ProgramResult piped = RunProgram({"--preset", "Rocket", "--steps", "3000"});
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_TRUE(piped.err.starts_with("steps 3000, ")) << piped.err;
  EXPECT_EQ(LineCount(piped.err), 1) << piped.err;
}

}  // namespace
}  // namespace tessaline
