// The real tessaline-sweep, started as a shell starts it: its runs against tessaline-run's,
// its table whatever the jobs and shards, merge, the journal and resume, and bad input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "file/sha256.h"
#include "file/taon_file.h"
#include "model/structure.h"
#include "presets/preset_tables.h"
#include "run/trace_writer.h"
#include "run_support.h"
#include "state_bytes.h"
#include "sweep/sweep_table.h"
#include "text/number_text.h"

extern char** environ;

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::ErrorStream;
using testing::Hex;
using testing::MakeFile;
using testing::ProgramResult;
using testing::RunProgram;
using testing::RunProgramAt;
using testing::ScratchFolder;
using Arguments = std::vector<std::string>;
using testing::With;

ProgramResult Sweep(const Arguments& arguments, ErrorStream error = ErrorStream::Pipe) {
  return RunProgramAt(TESSALINE_SWEEP_PATH, arguments, {}, error);
}

// The digest of a file's bytes, as sha256sum writes it.
std::string Sha256Of(const std::string& bytes) {
  return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The lines of a journal above its rows: the plan line and the line that describes the plan.
constexpr int kJournalHeaderLines = 2;

// A small Rocket grid over a parameter, a speed and the hand-brake: 8 runs of 40 steps.
const Arguments kGrid = {"--preset",   "Rocket", "--steps",         "40",     "--vary",
                         "B3=0.3,0.5", "--vary", "SpeedY2=0:0.2:2", "--vary", "brake=1,4"};

// The start state of a grid run, made without the sweep: the Rocket preset's record with the
// run's values put in by hand.
TaonRecord GridStart(int run) {
  TaonState state;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), state);
  TaonRecord record = RecordOfState(state);
  record.Set(RecordRow::B, 2, TextToNumber(run / 4 == 0 ? "0.3" : "0.5", '.'));
  record.Set(RecordRow::SpeedY, 1, run / 2 % 2 == 0 ? Extended{0.0L} : Extended{0.2L});
  return record;
}

// centre_x, centre_y, drift, drift_x, drift_y, spread and spread0 of a run, computed here in
// Extended over taons 1 to `moving`, as the table writes them.
std::vector<std::string> MeasureTexts(const TaonState& first, const TaonState& last, int moving,
                                      Extended time) {
  const auto centre = [&](const TaonArray& values) {
    Extended sum = 0;
    for (int i = 0; i < moving; ++i) sum += values[i];
    return sum / moving;
  };
  const auto spread = [&](const TaonState& s) {
    const Extended cx = centre(s.CurX), cy = centre(s.CurY);
    Extended sum = 0;
    for (int i = 0; i < moving; ++i) {
      sum += (s.CurX[i] - cx) * (s.CurX[i] - cx) + (s.CurY[i] - cy) * (s.CurY[i] - cy);
    }
    return Sqrt(sum / moving);
  };
  const Extended dx = centre(last.CurX) - centre(first.CurX);
  const Extended dy = centre(last.CurY) - centre(first.CurY);
  return {TraceNumber(centre(last.CurX)), TraceNumber(centre(last.CurY)),
          TraceNumber(Sqrt(dx * dx + dy * dy) / time), TraceNumber(dx / time),
          TraceNumber(dy / time), TraceNumber(spread(last)), TraceNumber(spread(first))};
}

TEST(SweepProgram, KeptStatesAreTessalineRunsBitForBitAndRowsTheirMeasures) {
  ScratchFolder folder;
  const ProgramResult sweep = Sweep(With(
      kGrid, {"--results", folder.Path("r.csv"), "--keep", folder.Path("kept"), "--jobs", "3"}));
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
  EXPECT_NE(sweep.err.find("8 runs (B3 2 x SpeedY2 2 x brake 2)"), std::string::npos) << sweep.err;
  const std::vector<std::string> lines = LinesOf(ContentOf(folder.Path("r.csv")));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0],
            "run,B3,SpeedY2,brake,status,error_step,message,centre_x,centre_y,drift,drift_x,"
            "drift_y,spread,spread0,final_sha256");
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE(run);
    const std::string start = folder.Path("start.tess"), end = folder.Path("end.tess");
    WriteTaonFile(start, GridStart(run));
    const ProgramResult single = RunProgram({"--file", start, "--structure", "Rocket", "--brake",
                                             run % 2 ? "4" : "1", "--steps", "40", "--out", end});
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    char name[32];
    std::snprintf(name, sizeof name, "kept/run-%06d.tess", run);
    const std::string kept = ContentOf(folder.Path(name));
    ASSERT_EQ(kept.size(), kTaonRecordSize);
    EXPECT_EQ(Hex(kept), Hex(ContentOf(end)));

    // The row's measures from the two states, computed here in Extended over taons 1 to 7.
    TaonState first, last;
    LoadRecordIntoState(GridStart(run), first);
    LoadRecordIntoState(ReadTaonFile(folder.Path(name)), last);
    const std::vector<std::string> fields = FieldsOf(lines[static_cast<std::size_t>(run + 1)]);
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[0], std::to_string(run));
    EXPECT_EQ(fields[1], run / 4 == 0 ? "0.3" : "0.5");
    EXPECT_EQ(fields[2], run / 2 % 2 == 0 ? "0" : "0.2");
    EXPECT_EQ(fields[3], run % 2 ? "4" : "1");
    EXPECT_EQ(fields[4], "ok");
    EXPECT_EQ(fields[5], "");
    EXPECT_EQ(fields[6], "");
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 7, fields.end() - 1),
              MeasureTexts(first, last, 7, 40 * kPresetDifferent));
    EXPECT_EQ(fields[14], Sha256Of(kept));
  }
  // The table is in place and its journal gone.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("r.csv.journal")));
}

TEST(SweepProgram, TheMeasuresAreOverTheStructuresMovingTaonsOnly) {
  // Sling1 moves taons 1 to 3; the other four stand, and are left out of every measure.
  ASSERT_EQ(RuleOf(Structure::Sling1).movingCount, 3);
  ScratchFolder folder;
  const ProgramResult sweep =
      Sweep({"--preset", "Sling1", "--steps", "30", "--vary", "SpeedY1=0,0.1", "--results",
             folder.Path("r.csv"), "--keep", folder.Path("kept")});
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
  const std::vector<std::string> lines = LinesOf(ContentOf(folder.Path("r.csv")));
  ASSERT_EQ(lines.size(), 3u);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    TaonState preset, first, last;
    LoadPresetIntoState(*PresetFor(Structure::Sling1), preset);
    TaonRecord record = RecordOfState(preset);
    record.Set(RecordRow::SpeedY, 0, run == 0 ? 0.0L : TextToNumber("0.1", '.'));
    LoadRecordIntoState(record, first);
    char name[32];
    std::snprintf(name, sizeof name, "kept/run-%06d.tess", run);
    LoadRecordIntoState(ReadTaonFile(folder.Path(name)), last);
    const std::vector<std::string> fields = FieldsOf(lines[static_cast<std::size_t>(run + 1)]);
    ASSERT_EQ(fields.size(), 13u) << lines[static_cast<std::size_t>(run + 1)];
    EXPECT_EQ(fields[2], "ok");
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 5, fields.end() - 1),
              MeasureTexts(first, last, 3, 30 * first.Different));
    // Over all seven the spread at the start is another number: the four standing taons count.
    EXPECT_NE(fields[11], MeasureTexts(first, last, 7, 30 * first.Different)[6]);
  }
}

TEST(SweepProgram, ARunThatMeetsAnErrorIsARowWithTheRunnersStepAndMessage) {
  ScratchFolder folder;
  const ProgramResult sweep =
      Sweep({"--preset", "Sling1", "--steps", "30", "--vary", "Different=0.0005,1e4000",
             "--results", folder.Path("r.csv"), "--keep", folder.Path("kept")});
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
  const std::vector<std::string> lines = LinesOf(ContentOf(folder.Path("r.csv")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(FieldsOf(lines[1])[2], "ok");

  TaonState state;
  LoadPresetIntoState(*PresetFor(Structure::Sling1), state);
  state.Different = TextToNumber("1e4000", '.');
  const std::string start = folder.Path("start.tess"), end = folder.Path("end.tess");
  WriteTaonFile(start, RecordOfState(state));
  const ProgramResult single =
      RunProgram({"--file", start, "--structure", "Sling1", "--steps", "30", "--out", end});
  ASSERT_EQ(single.exitStatus, 1) << single.err;
  // "error at step N: message"
  const std::size_t colon = single.err.find(": ");
  const std::string step = single.err.substr(14, colon - 14);
  const std::string message = single.err.substr(colon + 2, single.err.size() - colon - 3);
  // The state of its last completed step is the one hashed, as tessaline-run --out writes it.
  EXPECT_EQ(lines[2], "1,1e4000,error," + step + "," + message + ",,,,,,,," +
                          Sha256Of(ContentOf(end)))
      << single.err;
  EXPECT_EQ(Hex(ContentOf(folder.Path("kept/run-000001.tess"))), Hex(ContentOf(end)));
}

TEST(SweepProgram, MeasuresBeyondExtendedAreAnErrorAfterTheLastStep) {
  // X1 = 1e4000 is an Extended; the square of its distance from the centre is not.
  struct Case {
    Arguments arguments;
    std::vector<std::string> statuses;  // each row from its status on
  };
  const Case cases[] = {
      {{"--steps", "0", "--vary", "X1=1e4000"}, {"error,0,Floating point overflow,,,,,,,"}},
      {{"--steps", "0", "--vary", "X1=0.5,1e4000"}, {"ok,,,", "error,0,Floating point overflow,,,,,,,"}},
      {{"--steps", "0", "--vary", "SpeedX1=1e4000"}, {"ok,,,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramResult sweep = Sweep(With({"--preset", "Rocket"}, c.arguments));
    ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
    const std::vector<std::string> lines = LinesOf(sweep.out);
    ASSERT_EQ(lines.size(), c.statuses.size() + 1) << sweep.out;
    for (std::size_t k = 0; k < c.statuses.size(); ++k) {
      const std::string& row = lines[k + 1];
      const std::size_t status = FieldsOf(row)[0].size() + FieldsOf(row)[1].size() + 2;
      EXPECT_EQ(row.substr(status, c.statuses[k].size()), c.statuses[k]) << row;
      if (c.statuses[k][0] == 'e') {
        // Nothing after the empty measures but the state's digest.
        EXPECT_EQ(row.size(), status + c.statuses[k].size() + 1 + 64) << row;
        EXPECT_EQ(row[status + c.statuses[k].size()], ',') << row;
      }
    }
  }
}

TEST(SweepProgram, AnAValueInTheTableIsTheValueThatRan) {
  // A runs through its 15 digits; the table names the value that ran, not the one given.
  const ProgramResult given = Sweep({"--preset", "Rocket", "--steps", "20", "--vary",
                                     "A1=0.12345678901234567,0.25", "--vary", "A2=1:1.5000000000000000004:2"});
  const ProgramResult shown = Sweep({"--preset", "Rocket", "--steps", "20", "--vary",
                                     "A1=0.123456789012346,0.25", "--vary", "A2=1,1.5"});
  ASSERT_EQ(given.exitStatus, 0) << given.err;
  ASSERT_EQ(shown.exitStatus, 0) << shown.err;
  EXPECT_EQ(given.out, shown.out);
}

TEST(SweepProgram, AJitteredStartBeyondExtendedIsAnErrorAtStepZero) {
  ScratchFolder folder;
  const ProgramResult sweep =
      Sweep({"--preset", "Sling1", "--steps", "3", "--vary", "Y3=1.1e4932", "--jitter", "Y3=1e4932",
             "--samples", "8", "--seed", "3", "--keep", folder.Path("kept")});
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
  const std::vector<std::string> lines = LinesOf(sweep.out);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0].substr(0, 30), "run,Y3,sample,Y3_jittered,stat");
  // A start beyond Extended has no jittered value; one within it steps, and may fail later.
  int unstarted = 0;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> fields = FieldsOf(lines[k]);
    ASSERT_EQ(fields.size(), 15u) << lines[k];
    // A run that could not start has no state of its own, so nothing is kept of it.
    char kept[48];
    std::snprintf(kept, sizeof kept, "kept/run-%06zu.tess", k - 1);
    EXPECT_EQ(std::filesystem::exists(folder.Path(kept)), !fields[3].empty()) << lines[k];
    if (fields[3].empty()) {
      ++unstarted;
      EXPECT_EQ(fields[4], "error") << lines[k];
      EXPECT_EQ(fields[5], "0") << lines[k];
      EXPECT_EQ(fields[6], "Floating point overflow") << lines[k];
      EXPECT_EQ(fields[14], "") << "a digest of a state it never had: " << lines[k];
    } else {
      EXPECT_EQ(fields[14], Sha256Of(ContentOf(folder.Path(kept)))) << lines[k];
      EXPECT_NE(fields[5], "0") << lines[k];
    }
  }
  EXPECT_GT(unstarted, 0);
  EXPECT_LT(unstarted, 8);
}

TEST(SweepProgram, TheTableIsTheSameBytesWhateverTheJobs) {
  ScratchFolder folder;
  const Arguments plan = With(kGrid, {"--jitter", "X1=0.001", "--samples", "2", "--seed", "5"});
  const ProgramResult one = Sweep(With(plan, {"--jobs", "1", "--results", folder.Path("1.csv")}));
  const ProgramResult eight = Sweep(With(plan, {"--jobs", "8", "--results", folder.Path("8.csv")}));
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  ASSERT_EQ(eight.exitStatus, 0) << eight.err;
  const std::string table = ContentOf(folder.Path("1.csv"));
  EXPECT_EQ(LineCount(table), 1 + 24);
  EXPECT_EQ(table, ContentOf(folder.Path("8.csv")));
  // Without --results the same table goes to standard output.
  const ProgramResult out = Sweep(With(plan, {"--jobs", "4"}));
  EXPECT_EQ(out.out, table);
}

TEST(SweepProgram, FourShardsMergedAreTheUnshardedTable) {
  ScratchFolder folder;
  const Arguments plan = With(kGrid, {"--vary", "form=E,PES", "--structure", "TableOfData"});
  ASSERT_EQ(Sweep(With(plan, {"--results", folder.Path("all.csv")})).exitStatus, 0);
  Arguments merge{"merge", folder.Path("merged.csv")};
  for (int k = 3; k >= 0; --k) {
    const std::string shard = folder.Path("shard" + std::to_string(k) + ".csv");
    const ProgramResult result =
        Sweep(With(plan, {"--shard", std::to_string(k) + "/4", "--results", shard}));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("shard " + std::to_string(k) + "/4: 4 runs"), std::string::npos)
        << result.err;
    merge.push_back(shard);
  }
  const ProgramResult merged = Sweep(merge);
  ASSERT_EQ(merged.exitStatus, 0) << merged.err;
  EXPECT_EQ(ContentOf(folder.Path("merged.csv")), ContentOf(folder.Path("all.csv")));
}

TEST(SweepProgram, MergeRefusesShardsThatDoNotMakeOnePlanExactlyOnce) {
  ScratchFolder folder;
  const auto shard = [&](const Arguments& plan, const std::string& spec, const std::string& name) {
    const std::string path = folder.Path(name);
    EXPECT_EQ(Sweep(With(plan, {"--shard", spec, "--results", path})).exitStatus, 0);
    return path;
  };
  const Arguments other = {"--preset",   "Rocket", "--steps",         "41",     "--vary",
                           "B3=0.3,0.5", "--vary", "SpeedY2=0:0.2:2", "--vary", "brake=1,4"};
  const std::string s0 = shard(kGrid, "0/3", "s0.csv"), s1 = shard(kGrid, "1/3", "s1.csv"),
                    s2 = shard(kGrid, "2/3", "s2.csv"), o2 = shard(other, "2/3", "o2.csv");
  const std::string full = folder.Path("full.csv");
  ASSERT_EQ(Sweep(With(kGrid, {"--results", full})).exitStatus, 0);
  std::string torn = ContentOf(s2);
  torn.erase(torn.rfind('\n', torn.size() - 2) + 1);
  const std::string cut = folder.Path("cut.csv");
  MakeFile(cut, torn);
  // A shard line that claims more runs than a plan may have.
  const std::string huge = folder.Path("huge.csv");
  std::string claimed = ContentOf(s0);
  claimed.replace(claimed.find(" runs 8 "), 8, " runs 9223372036854775807 ");
  MakeFile(huge, claimed);
  // The shard line of the plan over another header.
  const std::string renamed = folder.Path("renamed.csv");
  std::string header = ContentOf(s1);
  header.replace(header.find(",B3,"), 4, ",B4,");
  MakeFile(renamed, header);
  // Shards of the plan with one row damaged: its third line, the shard's second run.
  const auto damaged = [&](const std::string& name,
                           const std::function<void(std::vector<std::string>&)>& damage) {
    std::vector<std::string> lines = LinesOf(ContentOf(s1));
    std::vector<std::string> fields = FieldsOf(lines[3]);
    damage(fields);
    std::string row;
    for (const std::string& field : fields) row += (row.empty() ? "" : ",") + field;
    lines[3] = row;
    std::string text;
    for (const std::string& line : lines) text += line.empty() ? "" : line + "\n";
    const std::string path = folder.Path(name);
    MakeFile(path, text);
    return path;
  };
  const auto rowRefused = [](const std::string& path) {
    return path + " line 4 is not a row of the plan: ";
  };
  const std::string badNumber = damaged("abc.csv", [](auto& f) { f[7] = "abc"; });
  const std::string infinite = damaged("inf.csv", [](auto& f) { f[9] = "inf"; });
  const std::string notANumber = damaged("nan.csv", [](auto& f) { f[12] = "nan"; });
  const std::string leadingZero = damaged("zero.csv", [](auto& f) { f[0] = "0" + f[0]; });
  const std::string otherShard = damaged("other.csv", [](auto& f) { f[0] = "2"; });
  const std::string badValue = damaged("value.csv", [](auto& f) { f[3] = "9"; });
  const std::string badDigest = damaged("digest.csv", [](auto& f) { f[14] = "0" + f[14]; });
  // A shard as an older sweep wrote it: the same table without its last column.
  const std::string older = folder.Path("older.csv");
  {
    std::string text;
    for (const std::string& line : LinesOf(ContentOf(s1))) {
      if (!line.empty()) text += line.substr(0, line.rfind(',')) + "\n";
    }
    MakeFile(older, text);
  }

  struct Case {
    const char* name;
    std::vector<std::string> shards;
    std::string named;  // what the message must say
  };
  const Case cases[] = {
      {"another plan", {s0, s1, o2}, o2 + " is a shard of another plan than " + s0},
      {"a missing shard", {s0, s2}, "run 1 is missing"},
      {"a shard cut short", {s0, s1, cut}, "run 5 is missing"},
      {"a shard twice", {s0, s1, s2, s1}, "run 1 is there twice: in " + s1 + " and in " + s1},
      {"a full table", {full}, full + " is not a shard table"},
      {"a shard of too many runs", {huge}, huge + " is not a shard table"},
      {"a header that differs", {s0, renamed, s2}, "its header differs"},
      {"a measure that is no number", {s0, badNumber, s2}, rowRefused(badNumber)},
      {"an infinite measure", {s0, infinite, s2}, rowRefused(infinite)},
      {"a NaN measure", {s0, notANumber, s2}, rowRefused(notANumber)},
      {"a run with a leading zero", {s0, leadingZero, s2}, rowRefused(leadingZero)},
      {"a run of another shard", {s0, otherShard, s2}, rowRefused(otherShard)},
      {"a value no --vary takes", {s0, badValue, s2}, rowRefused(badValue)},
      {"a final_sha256 that is no digest", {s0, badDigest, s2}, rowRefused(badDigest)},
      {"a shard of an older tessaline-sweep",
       {s0, older, s2},
       older + " is a shard of an older tessaline-sweep, whose table has no final_sha256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arguments arguments{"merge", folder.Path("out.csv")};
    arguments.insert(arguments.end(), c.shards.begin(), c.shards.end());
    const ProgramResult result = Sweep(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.csv")));
  }
  const ProgramResult unreadable =
      Sweep({"merge", folder.Path("out.csv"), folder.Path("none.csv")});
  EXPECT_EQ(unreadable.exitStatus, 3);
}

TEST(SweepProgram, BadInputGetsOneLineAndExitTwoBeforeAnyRun) {
  ScratchFolder folder;
  struct Case {
    Arguments arguments;
    std::string named;
  };
  const Arguments grid = {"--preset", "Rocket", "--steps", "5"};
  const Case cases[] = {
      {With(grid, {"--vary", "Q1=1,2"}), "'Q1' is not a NAME"},
      {With(grid, {"--vary", "B1="}), "empty"},
      {With(grid, {"--vary", "B1=0:1:0"}), "count '0'"},
      {With(grid, {"--vary", "B1=0;5"}), "'0;5' is not a valid floating point value"},
      {With(grid, {"--vary", "B1=1", "--vary", "B1=2"}), "twice"},
      {With(grid, {"--vary", "B1=1,2", "--map", "drift=" + folder.Path("m.png")}), "exactly two"},
      {With(grid,
            {"--vary", "B1=1,2", "--vary", "form=E,PE", "--map", "drift=" + folder.Path("m.png")}),
       "exactly two"},
      {With(grid, {"--vary", "B1=1,2", "--vary", "C1=1,2", "--map", "speed=m.png"}), "METRIC"},
      {With(grid,
            {"--vary", "B1=1,2", "--vary", "C1=1,2", "--plot", "drift=" + folder.Path("p.png")}),
       "--plot needs a sweep over exactly one numeric NAME (one --vary of a table entry, "
       "Different or brake); this plan varies B1 and C1"},
      {With(grid, {"--plot", "drift=" + folder.Path("p.png")}), "this plan varies no NAME"},
      {With(grid, {"--vary", "form=E,PE", "--plot", "drift=" + folder.Path("p.png")}),
       "exactly one numeric NAME"},
      {With(grid, {"--vary", "B1=1,2", "--plot", "speed=p.png"}),
       "--plot: 'speed=p.png' is not METRIC=OUT.png"},
      {With(grid, {"--vary", "B1=1,2", "--log"}), "--log needs --plot"},
      {With(grid,
            {"--vary", "B1=1,2", "--plot", "drift=" + folder.Path("p.png"), "--shard", "0/2"}),
       "merge --plot"},
      {With(grid, {"--vary", "B1=1,2", "--summary", folder.Path("s.csv"), "--shard", "0/2"}),
       "merge --summary"},
      {With(grid, {"--vary", "B1=1,2", "--vary", "C1=1,2", "--map", "drift=" + folder.Path("m.png"),
                   "--shard", "1/2"}),
       "merge --map"},
      {With(grid, {"--force"}), "--force needs --results"},
      {With(grid, {"--vary", "B1=1,2", "--vary", "C1=1,2", "--jitter", "X1=0.1", "--samples", "2",
                   "--map", "drift=" + folder.Path("m.png"), "--summary",
                   folder.Path("m-spread.png")}),
       "the spread map of --map and --summary are one file"},
      {With(grid, {"--vary", "B1=1,2", "--results", folder.Path("r.csv"), "--summary",
                   folder.Path("r.csv")}),
       "--results and --summary are one file"},
      {{"merge", folder.Path("out.csv"), folder.Path("s.csv"), "--log"}, "--log needs --plot"},
      {With(grid, {"--shard", "4/4"}), "'4/4'"},
      {With(grid, {"--shard", "1/0"}), "'1/0'"},
      {With(grid, {"--shard", "0/9223372036854775807"}), "'0/9223372036854775807'"},
      {With(grid, {"--jitter", "X1=0.1", "--samples", "9223372036854775807"}), "--samples"},
      {With(grid, {"--jitter", "X1=0.1"}), "--samples"},
      {With(grid, {"--samples", "3"}), "--jitter"},
      {With(grid, {"--resume"}), "--results"},
      {With(grid, {"--jobs", "0"}), "--jobs"},
      {With(grid, {"--vary", "B1=0.5,1,0.50"}), "'0.5' and '0.50' are one value"},
      {With(grid, {"--vary", "B1=1:1:3"}), "'1' and '1' are one value"},
      {With(grid, {"--vary", "brake=2,3,2"}), "'2' and '2' are one value"},
      {With(grid, {"--vary", "A1=0.1,0.1000000000000000001"}), "are one value"},
      {With(grid, {"--vary", "B1=0:1:1001", "--vary", "C1=1,2", "--map",
                   "drift=" + folder.Path("m.png")}),
       "B1 has 1001 values; a heat map has at most 1000 cells along an axis"},
      {With(grid, {"--jitter", "A1=1e-20", "--samples", "2"}), "A has 15 significant digits"},
      {With(grid, {"--vary", "A2=100,0.5", "--jitter", "A2=1e-14", "--samples", "2"}),
       "steps of 1e-12 at 100"},
      {With(grid, {"--vary", "B1=0:1:4000", "--vary", "C1=0:1:3000"}), "more than 10000000 runs"},
      {{"--preset", "Rocket", "--vary", "B1=1"}, "--steps"},
      {{"merge", folder.Path("out.csv")}, "SHARD"},
      {With(grid, {"--vary", "B1=1,2", "--vary", "C1=1,2", "--results", folder.Path("x.csv"),
                   "--map", "drift=" + folder.Path("x.csv")}),
       "--results and --map are one file"},
      {With(grid, {"--results", folder.Path("x.csv"), "--keep", folder.Path("./x.csv.journal")}),
       "the journal of --results and --keep are one file"},
      {With(grid, {"--results", folder.Path("x.csv"), "--keep", folder.Path("x.csv")}),
       "--results and --keep are one file"},
      {{"merge", folder.Path("out.csv"), "--map", "drift=" + folder.Path("s.csv"),
        folder.Path("s.csv")},
       "--map and SHARD are one file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramResult result = Sweep(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(SweepProgram, APlaceThatCannotBeReadOrWrittenIsExitThreeBeforeTheFirstRun) {
  ScratchFolder folder;
  MakeFile(folder.Path("plain"), "");
  const Arguments grid = {"--steps", "5", "--vary", "B1=1,2"};
  struct Case {
    Arguments arguments;
    std::string named;
  };
  const Case cases[] = {
      {With(grid, {"--file", folder.Path("none.tess")}), "--file " + folder.Path("none.tess")},
      {With(grid, {"--results", folder.Path("no/r.csv")}), "--results"},
      {With(grid, {"--keep", folder.Path("plain/kept")}), "--keep"},
      {With(grid, {"--keep", folder.Path("plain")}), "--keep"},
      {With(grid, {"--vary", "C1=1,2", "--map", "drift=" + folder.Path("no/m.png")}), "--map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramResult result = Sweep(c.arguments);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("tessaline-sweep: "), std::string::npos) << "a run began";
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"plain"});
}

TEST(SweepProgram, TheMemoryRunningOutAndAPlanTooLargeAreSaidAsSuch) {
  struct Case {
    const char* name;
    Arguments arguments;
    int exitStatus;
    const char* said;
  };
  // Each under 300 MB of address space, where the sanitizer's shadow memory allows a limit.
  const Case cases[] = {
      // 10000000 runs at 0 steps: their rows do not fit.
      {"rows beyond the memory",
       {"--vary", "B1=0:1:10000", "--vary", "C1=0:1:1000", "--jobs", "1"},
       3,
       "out of memory"},
      // Counted from the texts, before 10^7 values would be made.
      {"two ranges of 10^7 values",
       {"--vary", "B1=0:1:10000000", "--vary", "C1=0:1:10000000"},
       2,
       "the plan has more than 10000000 runs"},
      {"three ranges of 10^7 values",
       {"--vary", "B1=0:1:10000000", "--vary", "C1=0:1:10000000", "--vary", "D1=0:1:10000000"},
       2,
       "the plan has more than 10000000 runs"},
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kLimited = false;
#else
  constexpr bool kLimited = true;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!kLimited && c.exitStatus == 3) continue;  // only a limit makes the memory run out
    const std::string limit = kLimited ? "ulimit -v 300000; " : "";
    const ProgramResult result = RunProgramAt(
        "/bin/sh", With({"-c", limit + "exec \"$0\" \"$@\"", TESSALINE_SWEEP_PATH, "--preset",
                         "Rocket", "--steps", "0"},
                        c.arguments));
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(LineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
  }
}

TEST(SweepProgram, AThreadThatCannotStartIsTheMemoryRunningOutAndWhatFinishedIsKept) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not live under a small address-space limit";
#else
  ScratchFolder folder;
  const Arguments plan = {"--preset", "Rocket", "--steps", "300", "--vary", "B1=0:1:40"};
  ASSERT_EQ(Sweep(With(plan, {"--results", folder.Path("whole.csv")})).exitStatus, 0);
  const std::string results = folder.Path("r.csv");
  // A thread's stack is as large as the stack limit: 100 MB each, so that of 8 threads under
  // 400 MB of address space only the first few start.
  const ProgramResult starved =
      RunProgramAt("/bin/sh", With({"-c", "ulimit -v 400000; ulimit -s 100000; exec \"$0\" \"$@\"",
                                    TESSALINE_SWEEP_PATH, "--jobs", "8", "--results", results},
                                   plan));
  EXPECT_EQ(starved.exitStatus, 3) << starved.err;
  EXPECT_NE(starved.err.find("out of memory"), std::string::npos) << starved.err;
  EXPECT_NE(starved.err.find("the finished runs are kept; --resume goes on from them"),
            std::string::npos)
      << starved.err;
  // The workers that started may have finished a run or none before they were stopped;
  // whatever they finished is in the journal, and the resume takes it.
  const int kept = LineCount(ContentOf(results + ".journal")) - kJournalHeaderLines;
  EXPECT_GE(kept, 0) << "the journal is gone";
  EXPECT_LT(kept, 40);
  EXPECT_FALSE(std::filesystem::exists(results));

  const ProgramResult resumed = Sweep(With(plan, {"--results", results, "--resume"}));
  ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
  EXPECT_NE(resumed.err.find(std::to_string(kept) + " already done"), std::string::npos)
      << resumed.err;
  EXPECT_EQ(ContentOf(results), ContentOf(folder.Path("whole.csv")));
#endif
}

TEST(SweepProgram, AnEmptyPathOrARangeToTheLargestValueIsAMessageNeverACrash) {
  ScratchFolder folder;
  const std::string shard = folder.Path("shard.csv");
  ASSERT_EQ(Sweep(With(kGrid, {"--shard", "0/1", "--results", shard})).exitStatus, 0);
  const std::vector<std::string> before = folder.Names();
  struct Case {
    Arguments arguments;
    int exitStatus;
    std::string said;
  };
  const Arguments grid = {"--preset", "Rocket", "--steps", "2"};
  const Case cases[] = {
      {With(grid, {"--results", ""}), 3, "--results '': Invalid filename"},
      {With(grid, {"--keep", ""}), 3, "--keep '': Invalid filename"},
      {With(grid, {"--vary", "B1=1,2", "--vary", "C1=1,2", "--map", "drift="}), 2, "--map"},
      {{"--steps", "2", "--file", ""}, 2, "--file: '' is not a file name"},
      {{"merge", "", shard}, 3, "merge: '': Invalid filename"},
      {{"merge", folder.Path("out.csv"), ""}, 3, "merge: '': Invalid filename"},
      {{"merge", folder.Path("out.csv"), shard, "--map", "drift="}, 2, "--map"},
      {With(grid, {"--vary", "A1=0:1e4932:4"}), 0, "4 runs"},
      {With(grid, {"--vary", "X1=-1e4932:0:4"}), 0, "4 runs"},
      {With(grid, {"--vary", "B1=0:1e4932:5"}), 0, "5 runs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProgramResult result = Sweep(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    if (c.exitStatus != 0) continue;
    // Every value of the range is a number within Extended, each once.
    const std::vector<std::string> lines = LinesOf(result.out);
    std::vector<Extended> values;
    for (std::size_t k = 1; k < lines.size(); ++k) {
      values.push_back(TextToNumber(FieldsOf(lines[k])[1], '.'));
      EXPECT_TRUE(IsFinite(values.back())) << lines[k];
      if (k > 1) {
        EXPECT_NE(values[k - 1], values[k - 2]);
      }
    }
  }
  EXPECT_EQ(folder.Names(), before);
}

// The inner values of a range reaching the largest Extended: the plan's own values, exactly.
TEST(SweepProgram, ARangesInnerValuesAreThoseOfTheFormula) {
  const ProgramResult result =
      Sweep({"--preset", "Rocket", "--steps", "0", "--vary", "X1=-1e4932:0:4"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_EQ(lines.size(), 5u);
  const Extended from = TextToNumber("-1e4932", '.');
  for (int k = 1; k <= 2; ++k) {
    // -1e4932 + 1e4932 x k / 3, within a few units in the last place of the exact thirds.
    const Extended value = TextToNumber(FieldsOf(lines[static_cast<std::size_t>(k + 1)])[1], '.');
    const Extended expected = from / 3 * (3 - k);
    EXPECT_LT(Abs(value - expected), Abs(expected) * 1e-18L)
        << lines[static_cast<std::size_t>(k + 1)];
  }
}

// Starts the sweep without waiting for it.
pid_t StartSweep(const Arguments& arguments) {
  std::vector<std::string> strings{TESSALINE_SWEEP_PATH};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  return pid;
}

TEST(SweepProgram, ASweepKilledMidwayAndResumedIsTheUninterruptedTable) {
  ScratchFolder folder;
  // 24 runs of 1500 steps: long enough to be killed midway on any machine.
  const Arguments plan = {
      "--preset",       "ReversibleRotor", "--steps",          "1500",   "--vary",
      "C1=0.42:0.43:6", "--vary",          "D7=0.9,1,1.1,1.2", "--jobs", "2"};
  const std::string results = folder.Path("r.csv"), journal = results + ".journal";
  ASSERT_EQ(Sweep(With(plan, {"--results", folder.Path("whole.csv")})).exitStatus, 0);
  const std::string whole = ContentOf(folder.Path("whole.csv"));

  const pid_t pid = StartSweep(With(plan, {"--results", results}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (LineCount(ContentOf(journal)) < kJournalHeaderLines + 4 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the sweep ended before it was killed";
  std::string journalled = ContentOf(journal);
  const int rows = LineCount(journalled) - kJournalHeaderLines;
  EXPECT_GE(rows, 4);
  EXPECT_LT(rows, 24);
  EXPECT_FALSE(std::filesystem::exists(results));
  // A row torn by the kill, as a write cut short would leave it.
  MakeFile(journal, journalled + "17,0.428,1.1,ok,,,0.0");

  const ProgramResult resumed = Sweep(With(plan, {"--results", results, "--resume"}));
  ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
  EXPECT_NE(resumed.err.find(std::to_string(rows) + " already done"), std::string::npos)
      << resumed.err;
  EXPECT_EQ(ContentOf(results), whole);
  EXPECT_FALSE(std::filesystem::exists(journal));
}

// A run's final_sha256 is what tessaline-run --hash prints for it, the sweep's values given to
// the runner as --set, and what sha256sum prints of its kept state, error or not.
TEST(SweepProgram, AFinalDigestIsTheRunnersHashAndSha256sumOfTheKeptState) {
  ScratchFolder folder;
  const Arguments start = {"--preset", "Sling1", "--steps", "25"};
  const ProgramResult sweep =
      Sweep(With(start, {"--vary", "B1=0.3,0.45", "--vary", "Different=0.0005,1e4000", "--vary",
                         "brake=1,3", "--results", folder.Path("r.csv"), "--keep",
                         folder.Path("kept"), "--quiet"}));
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
  const std::vector<std::string> lines = LinesOf(ContentOf(folder.Path("r.csv")));
  ASSERT_EQ(lines.size(), 9u);
  ASSERT_EQ(FieldsOf(lines[0]).back(), "final_sha256");
  int errors = 0;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    SCOPED_TRACE(lines[k]);
    const std::vector<std::string> fields = FieldsOf(lines[k]);
    const std::string& digest = fields.back();
    const bool error = fields[4] == "error";
    errors += error;
    const ProgramResult single = RunProgram(
        With(start, {"--set", "B1=" + fields[1], "--set", "Different=" + fields[2], "--set",
                     "brake=" + fields[3], "--hash", "--quiet"}));
    EXPECT_EQ(single.exitStatus, error ? 1 : 0) << single.err;
    EXPECT_EQ(single.out, digest + "\n");
    char kept[48];
    std::snprintf(kept, sizeof kept, "kept/run-%06zu.tess", k - 1);
    const ProgramResult summed = RunProgramAt("/usr/bin/sha256sum", {folder.Path(kept)});
    ASSERT_EQ(summed.exitStatus, 0) << summed.err;
    EXPECT_EQ(summed.out, digest + "  " + folder.Path(kept) + "\n");
  }
  EXPECT_EQ(errors, 4) << "every run of Different 1e4000 meets an error";
}

// The plan line of a table beside its plan file, as a shard table or a journal begins.
std::string PlanLineOf(const Arguments& plan, const ScratchFolder& folder,
                       const std::string& name) {
  const std::string path = folder.Path(name);
  EXPECT_EQ(Sweep(With(plan, {"--shard", "0/1", "--results", path, "--quiet"})).exitStatus, 0);
  return LinesOf(ContentOf(path))[0] + "\n";
}

std::string FingerprintOf(const std::string& planLine) {
  const std::optional<ShardMark> mark = ReadShardLine(planLine.substr(0, planLine.size() - 1));
  return mark ? mark->fingerprint : "(no plan line)";
}

// What stands in a folder: each name with its bytes.
std::map<std::string, std::string> FilesIn(const ScratchFolder& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : folder.Names()) files[name] = ContentOf(folder.Path(name));
  return files;
}

// A typo in --results must not cost a finished table or a journal of another plan: each is
// refused with both plans named, left as it was, and replaced with --force.
TEST(SweepProgram, ATableOrAJournalOfAnotherPlanIsReplacedOnlyWithForce) {
  ScratchFolder reference;
  Arguments longer = kGrid;
  longer[3] = "41";
  const std::string results = reference.Path("whole.csv");
  ASSERT_EQ(Sweep(With(kGrid, {"--results", results, "--quiet"})).exitStatus, 0);
  const std::string whole = ContentOf(results), wholePlan = ContentOf(results + ".plan");
  ASSERT_EQ(Sweep(With(longer, {"--results", reference.Path("l.csv"), "--quiet"})).exitStatus, 0);
  ASSERT_EQ(Sweep(With(longer, {"--shard", "1/2", "--results", reference.Path("l1.csv"),
                                "--quiet"}))
                .exitStatus,
            0);
  const std::string ours = FingerprintOf(PlanLineOf(kGrid, reference, "s.csv"));
  const std::string otherLine = PlanLineOf(longer, reference, "ls.csv");
  const std::string other = FingerprintOf(otherLine);
  ASSERT_NE(ours, other);
  // A journal of the longer plan with one of its rows, as a killed sweep leaves it: its plan
  // line and description line, which its plan file holds too.
  const std::string otherPlanFile = ContentOf(reference.Path("l.csv.plan"));
  ASSERT_EQ(otherPlanFile.substr(0, otherLine.size()), otherLine);
  const std::string otherJournal =
      otherPlanFile + LinesOf(ContentOf(reference.Path("l.csv")))[1] + "\n";

  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // what stands beside the sweep's --results
    Arguments more;
    bool refused;  // without --force
    const char* said;
    bool described;  // the other plan's options are named, not only its fingerprint
  };
  const Case cases[] = {
      {"a finished table of another plan",
       {{"r.csv", ContentOf(reference.Path("l.csv"))},
        {"r.csv.plan", ContentOf(reference.Path("l.csv.plan"))}},
       {},
       true,
       "its plan file",
       true},
      {"a shard table of another plan, without its plan file",
       {{"r.csv", ContentOf(reference.Path("l1.csv"))}},
       {},
       true,
       "its shard line names shard 1/2 of plan ",
       false},
      {"a journal of another plan",
       {{"r.csv.journal", otherJournal}},
       {},
       true,
       "the journal",
       true},
      {"a journal of another plan, resumed",
       {{"r.csv.journal", otherJournal}},
       {"--resume"},
       true,
       "the journal",
       true},
      {"a finished table of this plan",
       {{"r.csv", whole}, {"r.csv.plan", wholePlan}},
       {},
       false,
       "",
       false},
      {"a table of no plan that can be known", {{"r.csv", "a,b\n1,2\n"}}, {}, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool force : {false, true}) {
      SCOPED_TRACE(force ? "with --force" : "without --force");
      ScratchFolder place;
      for (const auto& [name, content] : c.files) MakeFile(place.Path(name), content);
      const std::map<std::string, std::string> before = FilesIn(place);
      Arguments arguments = With(kGrid, With({"--results", place.Path("r.csv")}, c.more));
      if (force) arguments.push_back("--force");
      const ProgramResult result = Sweep(arguments);
      if (c.refused && !force) {
        EXPECT_EQ(result.exitStatus, 2) << result.err;
        EXPECT_EQ(LineCount(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("plan " + other + " of 8 runs"), std::string::npos) << result.err;
        if (c.described) {
          EXPECT_NE(result.err.find("(--preset Rocket --structure Rocket --form E --brake 1 "
                                    "--steps 41 --vary B3=0.3,0.5 --vary SpeedY2=0,0.2 --vary "
                                    "brake=1,4)"),
                    std::string::npos)
              << result.err;
        }
        EXPECT_NE(result.err.find("this sweep is plan " + ours + " of 8 runs (--preset Rocket"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("--force"), std::string::npos) << result.err;
        EXPECT_EQ(FilesIn(place), before);
      } else {
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(ContentOf(place.Path("r.csv")), whole);
        EXPECT_EQ(ContentOf(place.Path("r.csv.plan")), wholePlan);
        EXPECT_EQ(place.Names(),
                  (std::vector<std::string>{"r.csv", "r.csv.plan", "r.csv.provenance.json"}));
      }
    }
  }
}

TEST(SweepProgram, AResumeOfAnotherPlanIsRefused) {
  ScratchFolder folder;
  const std::string results = folder.Path("r.csv");
  MakeFile(results + ".journal", "# tessaline-sweep plan 0123456789abcdef runs 8 shard 0/1\n");
  const ProgramResult result = Sweep(With(kGrid, {"--results", results, "--resume"}));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("another plan"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(results));
}

TEST(SweepProgram, AResumeWithEveryRunJournalledRunsNoneAndKeepsRunOrder) {
  ScratchFolder folder;
  const std::string results = folder.Path("r.csv");
  ASSERT_EQ(Sweep(With(kGrid, {"--results", folder.Path("whole.csv")})).exitStatus, 0);
  const std::vector<std::string> rows = LinesOf(ContentOf(folder.Path("whole.csv")));
  // A whole sweep's journal names its plan as the one shard 0/1 does.
  ASSERT_EQ(Sweep(With(kGrid, {"--shard", "0/1", "--results", folder.Path("s.csv")})).exitStatus,
            0);
  std::string journal = LinesOf(ContentOf(folder.Path("s.csv")))[0] + "\n";
  // The rows in the order the runs finished, here the reverse of run order.
  for (std::size_t k = rows.size() - 1; k >= 1; --k) journal += rows[k] + "\n";
  MakeFile(results + ".journal", journal);
  const ProgramResult resumed =
      Sweep(With(kGrid, {"--results", results, "--resume", "--keep", folder.Path("kept")}));
  ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("8 already done"), std::string::npos) << resumed.err;
  EXPECT_EQ(ContentOf(results), ContentOf(folder.Path("whole.csv")));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path("kept")));
}

TEST(SweepProgram, AResumeOfAFinishedSweepTakesItsTableOnlyWhenItsPlanFileNamesThePlan) {
  ScratchFolder folder;
  ASSERT_EQ(Sweep(With(kGrid, {"--results", folder.Path("whole.csv")})).exitStatus, 0);
  const std::string whole = ContentOf(folder.Path("whole.csv"));
  const std::string planFile = ContentOf(folder.Path("whole.csv.plan"));
  // The table of a plan one step longer, with its own plan file.
  Arguments longer = kGrid;
  longer[3] = "41";
  ASSERT_EQ(Sweep(With(longer, {"--results", folder.Path("longer.csv")})).exitStatus, 0);
  const std::string longerTable = ContentOf(folder.Path("longer.csv"));
  const std::string longerPlan = ContentOf(folder.Path("longer.csv.plan"));
  std::string damaged = whole;
  damaged.replace(damaged.find(",ok,,,") + 6, 1, "x");
  struct Case {
    const char* name;
    std::string table, plan;  // a plan file of "" is none
    int exitStatus;
    const char* said;
  };
  const Case cases[] = {
      {"finished", whole, planFile, 0, "8 already done"},
      {"a table of another plan", longerTable, longerPlan, 2, "is of another plan or shard"},
      {"another plan's plan file", whole, longerPlan, 2, "is of another plan or shard"},
      {"no plan file", whole, "", 2, "has neither a journal nor a plan file"},
      {"a row missing", whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1), planFile, 0,
       "0 already done"},
      {"a damaged row", damaged, planFile, 0, "0 already done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder place;
    const std::string results = place.Path("r.csv");
    MakeFile(results, c.table);
    if (!c.plan.empty()) MakeFile(results + ".plan", c.plan);
    const ProgramResult resumed =
        Sweep(With(kGrid, {"--results", results, "--resume", "--keep", place.Path("kept")}));
    EXPECT_EQ(resumed.exitStatus, c.exitStatus) << resumed.err;
    EXPECT_NE(resumed.err.find(c.said), std::string::npos) << resumed.err;
    if (c.exitStatus == 0) {
      EXPECT_EQ(ContentOf(results), whole);
      EXPECT_EQ(ContentOf(results + ".plan"), planFile);
      EXPECT_EQ(std::filesystem::is_empty(place.Path("kept")), c.said[0] == '8');
      if (c.said[0] == '0') {
        EXPECT_NE(resumed.err.find("the table " + results + " of this plan is not whole"),
                  std::string::npos)
            << resumed.err;
      }
    } else {
      // Refused before any run: the table stands as it was, and nothing was made beside it.
      EXPECT_EQ(LineCount(resumed.err), 1) << resumed.err;
      EXPECT_NE(resumed.err.find("the table " + results), std::string::npos) << resumed.err;
      EXPECT_EQ(ContentOf(results), c.table);
      std::vector<std::string> names{"kept", "r.csv"};
      if (!c.plan.empty()) names.push_back("r.csv.plan");
      EXPECT_EQ(place.Names(), names);
      EXPECT_TRUE(std::filesystem::is_empty(place.Path("kept")));
    }
  }
}

TEST(SweepProgram, DamagedJournalRowsAreDroppedWithALineEachAndTheirRunsDoneAgain) {
  ScratchFolder folder;
  const std::string results = folder.Path("r.csv"), journal = results + ".journal";
  ASSERT_EQ(Sweep(With(kGrid, {"--results", folder.Path("whole.csv")})).exitStatus, 0);
  const std::vector<std::string> rows = LinesOf(ContentOf(folder.Path("whole.csv")));
  ASSERT_EQ(Sweep(With(kGrid, {"--shard", "0/1", "--results", folder.Path("s.csv")})).exitStatus,
            0);
  const std::string planLine = LinesOf(ContentOf(folder.Path("s.csv")))[0] + "\n";
  // Columns: run, B3, SpeedY2, brake, status, error_step, message, centre_x ... spread0.
  struct Damage {
    const char* name;
    void (*damage)(std::vector<std::string>& fields);
  };
  const Damage damages[] = {
      {"a measure that is no number", [](auto& f) { f[7] = "-x.3158"; }},
      {"an infinite measure", [](auto& f) { f[9] = "inf"; }},
      {"a NaN measure", [](auto& f) { f[12] = "nan"; }},
      {"a run with a leading zero", [](auto& f) { f[0] = "0" + f[0]; }},
      {"a run beyond the plan", [](auto& f) { f[0] = "8"; }},
      {"another run's values", [](auto& f) { f[1] = f[1] == "0.3" ? "0.5" : "0.3"; }},
      {"a status of another spelling", [](auto& f) { f[4] = "Ok"; }},
      {"an ok row with a message", [](auto& f) { f[6] = "Floating point overflow"; }},
      {"an error beyond the steps",
       [](auto& f) {
         f[4] = "error";
         f[5] = "41";
         f[6] = "x";
       }},
      {"a field missing", [](auto& f) { f.pop_back(); }},
      {"a measure cut short", [](auto& f) { f[13].pop_back(); }},
      {"a digit changed", [](auto& f) { f[11].back() = f[11].back() == '1' ? '2' : '1'; }},
  };
  // Line 1 is the plan line; each damaged row is of run 0 to 7 in turn, and the good rows of
  // runs 4 to 7 follow them.
  std::string text = planLine;
  for (std::size_t k = 0; k < std::size(damages); ++k) {
    std::vector<std::string> fields = FieldsOf(rows[1 + k % 8]);
    damages[k].damage(fields);
    std::string row;
    for (const std::string& field : fields) row += (row.empty() ? "" : ",") + field;
    text += row + "\n";
  }
  for (std::size_t run = 4; run < 8; ++run) text += rows[1 + run] + "\n";
  MakeFile(journal, text);

  const ProgramResult resumed = Sweep(With(kGrid, {"--results", results, "--resume"}));
  ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(damages[k].name);
    EXPECT_NE(resumed.err.find("the journal " + journal + " line " + std::to_string(k + 2) +
                               " is damaged ("),
              std::string::npos)
        << resumed.err;
  }
  EXPECT_NE(resumed.err.find("the journal " + journal + " has 2 more damaged lines"),
            std::string::npos)
      << resumed.err;
  EXPECT_EQ(LineCount(resumed.err), 10 + 1 + 1) << resumed.err;
  EXPECT_NE(resumed.err.find("4 already done"), std::string::npos) << resumed.err;
  EXPECT_EQ(ContentOf(results), ContentOf(folder.Path("whole.csv")));
}

TEST(SweepProgram, AJournalCutInItsPlanLineIsResumedAsANewOne) {
  ScratchFolder folder;
  ASSERT_EQ(Sweep(With(kGrid, {"--results", folder.Path("whole.csv")})).exitStatus, 0);
  ASSERT_EQ(Sweep(With(kGrid, {"--shard", "0/1", "--results", folder.Path("s.csv")})).exitStatus,
            0);
  const std::string planLine = LinesOf(ContentOf(folder.Path("s.csv")))[0] + "\n";
  struct Case {
    const char* name;
    std::string journal;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut in the plan line", planLine.substr(0, 20)},
      {"the plan line without its newline", planLine.substr(0, planLine.size() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string results = folder.Path("r.csv");
    MakeFile(results + ".journal", c.journal);
    const ProgramResult resumed = Sweep(With(kGrid, {"--results", results, "--resume"}));
    ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("0 already done"), std::string::npos) << resumed.err;
    EXPECT_EQ(ContentOf(results), ContentOf(folder.Path("whole.csv")));
    std::filesystem::remove(results);
  }
}

TEST(SweepProgram, ASecondSweepOnAJournalBeingWrittenIsRefused) {
  ScratchFolder folder;
  const std::string results = folder.Path("r.csv"), journal = results + ".journal";
  MakeFile(journal, "");
  // The lock a running sweep holds on its journal.
  const int held = ::open(journal.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  for (const Arguments& more : {Arguments{}, Arguments{"--resume"}}) {
    SCOPED_TRACE(::testing::PrintToString(more));
    const ProgramResult second = Sweep(With(kGrid, With({"--results", results}, more)));
    EXPECT_EQ(second.exitStatus, 3);
    EXPECT_NE(second.err.find("another tessaline-sweep is writing " + journal), std::string::npos)
        << second.err;
    EXPECT_EQ(second.err.find("tessaline-sweep: 8 runs"), std::string::npos) << "a run began";
  }
  ::close(held);
  EXPECT_FALSE(std::filesystem::exists(results));
}

// --quiet leaves only what went wrong: no plan line and no progress bar, and a refusal still
// says why.
TEST(SweepProgram, TheProgressBarCountsRunsOnATerminalAndQuietPrintsOnlyErrors) {
  const ProgramResult shown = Sweep(kGrid, ErrorStream::Terminal);
  ASSERT_EQ(shown.exitStatus, 0) << shown.err;
  EXPECT_NE(shown.err.find("8/8 runs"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("runs/s"), std::string::npos) << shown.err;
  const ProgramResult quiet = Sweep(With(kGrid, {"--quiet"}), ErrorStream::Terminal);
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, shown.out);
  const ProgramResult refused = Sweep(With(kGrid, {"--quiet", "--jobs", "0"}));
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("--jobs"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace tessaline
