// The start options (--preset or --file, --structure, --form, --brake, --steps) through the
// real tessaline-run and the real tessaline-sweep: each command line is taken by both or
// refused by both, in the same words, with the same warnings, and a taken one starts the
// same run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file/taon_file.h"
#include "model/structure.h"
#include "presets/preset_tables.h"
#include "run_support.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::Hex;
using testing::ProgramResult;
using testing::RunProgram;
using testing::RunProgramAt;
using testing::ScratchFolder;
using Arguments = std::vector<std::string>;
using testing::With;

// "@/" in a text stands for the scratch folder.
Arguments InFolder(Arguments texts, const ScratchFolder& folder) {
  for (std::string& text : texts) {
    for (std::size_t at; (at = text.find("@/")) != std::string::npos;) {
      text.replace(at, 2, folder.Path(""));
    }
  }
  return texts;
}

// The folder's inputs: a taon file of the Rocket preset with taon 2 set moving, and a folder
// where a file is expected.
void MakeInputs(const ScratchFolder& folder) {
  TaonState state;
  LoadPresetIntoState(*PresetFor(Structure::Rocket), state);
  TaonRecord record = RecordOfState(state);
  record.Set(RecordRow::SpeedY, 1, Extended(0.25L));
  WriteTaonFile(folder.Path("start.tess"), record);
  std::filesystem::create_directory(folder.Path("folder"));
}

enum class Outcome { Taken, Warned, Refused, Unreadable };

struct Case {
  const char* name;
  Arguments arguments;  // the start options; "@/" is the scratch folder
  Outcome outcome;
  std::vector<std::string> named;  // what the one line on standard error must name
};

const Case kCases[] = {
    {"the start-up state", {"--steps", "3"}, Outcome::Taken, {}},
    {"no step at all", {"--steps", "0"}, Outcome::Taken, {}},
    {"a preset", {"--preset", "Rocket", "--steps", "20"}, Outcome::Taken, {}},
    {"a preset under TableOfData with a form and a brake",
     {"--preset", "Sling1", "--structure", "TableOfData", "--form", "PES", "--brake", "3",
      "--steps", "20"},
     Outcome::Taken,
     {}},
    {"a form of the start-up state, which runs under TableOfData",
     {"--form", "PE", "--steps", "5"},
     Outcome::Taken,
     {}},
    {"a file under a Structure", {"--file", "@/start.tess", "--structure", "Rocket", "--steps", "10"},
     Outcome::Taken, {}},
    {"a form under a preset's Structure",
     {"--preset", "Rocket", "--form", "PESE", "--steps", "5"},
     Outcome::Warned,
     {"--form PESE", "Rocket", "TableOfData"}},
    {"a form under a Structure given",
     {"--structure", "Sling1", "--form", "PE", "--steps", "5"},
     Outcome::Warned,
     {"--form PE", "Sling1", "TableOfData"}},
    {"the default form under a file's Structure",
     {"--file", "@/start.tess", "--structure", "NoSwifter", "--form", "E", "--steps", "5"},
     Outcome::Warned,
     {"--form E", "NoSwifter", "TableOfData"}},
    {"a preset without one",
     {"--preset", "TableOfData", "--steps", "1"},
     Outcome::Refused,
     {"--preset", "'TableOfData'", "Rocket", "NoSwifter"}},
    {"an empty preset", {"--preset", "", "--steps", "1"}, Outcome::Refused, {"--preset", "''"}},
    {"a preset left out", {"--steps", "1", "--preset"}, Outcome::Refused, {"--preset"}},
    {"a Structure misspelt",
     {"--structure", "Rockt", "--steps", "1"},
     Outcome::Refused,
     {"--structure", "'Rockt'", "TableOfData", "BaronMandHorse"}},
    {"a form in lower case",
     {"--form", "pe", "--steps", "1"},
     Outcome::Refused,
     {"--form", "'pe'", "E, PE, PES, PESE"}},
    {"brake 0", {"--brake", "0", "--steps", "1"}, Outcome::Refused, {"--brake", "'0'", "1 to 5"}},
    {"brake 6", {"--brake", "6", "--steps", "1"}, Outcome::Refused, {"--brake", "'6'", "1 to 5"}},
    {"brake 2.5", {"--brake", "2.5", "--steps", "1"}, Outcome::Refused, {"--brake", "'2.5'"}},
    {"steps below 0", {"--steps", "-1"}, Outcome::Refused, {"--steps", "0 to 9223372036854775807"}},
    {"steps beyond 2^63 - 1",
     {"--steps", "9223372036854775808"},
     Outcome::Refused,
     {"--steps", "0 to 9223372036854775807"}},
    {"steps in exponent form", {"--steps", "1e3"}, Outcome::Refused, {"--steps", "'1e3'"}},
    {"a preset and a file",
     {"--preset", "Rocket", "--file", "@/start.tess", "--steps", "1"},
     Outcome::Refused,
     {"--preset and --file cannot both be given: start from a preset or from a file"}},
    {"an empty file name", {"--file", "", "--steps", "1"}, Outcome::Refused,
     {"--file: '' is not a file name"}},
    {"a file that is not there",
     {"--file", "@/none.tess", "--steps", "1"},
     Outcome::Unreadable,
     {"--file @/none.tess"}},
    {"a folder for a file",
     {"--file", "@/folder", "--steps", "1"},
     Outcome::Unreadable,
     {"--file @/folder is a folder"}},
};

int ExitStatusOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Refused:
      return 2;
    case Outcome::Unreadable:
      return 3;
    case Outcome::Taken:
    case Outcome::Warned:
      break;
  }
  return 0;
}

TEST(StartOptions, BothProgramsTakeRefuseAndWarnAlikeAndStartTheSameRun) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    MakeInputs(folder);
    const Arguments start = InFolder(c.arguments, folder);
    // Each program's own options go first, so that a start option left without its value is
    // the last word of both command lines.
    const ProgramResult run = RunProgram(With({"--out", folder.Path("end.tess")}, start));
    const ProgramResult sweep = RunProgramAt(
        TESSALINE_SWEEP_PATH, With({"--keep", folder.Path("kept"), "--jobs", "1"}, start));

    const int exitStatus = ExitStatusOf(c.outcome);
    EXPECT_EQ(run.exitStatus, exitStatus) << run.err;
    EXPECT_EQ(sweep.exitStatus, exitStatus) << sweep.err;
    EXPECT_EQ(run.out, "");
    if (c.outcome == Outcome::Taken) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      if (c.outcome == Outcome::Warned) {
        EXPECT_EQ(run.err.rfind("warning: ", 0), 0u) << run.err;
      }
      for (const std::string& name : InFolder(c.named, folder)) {
        EXPECT_NE(run.err.find(name), std::string::npos) << name << " in " << run.err;
      }
    }

    // The sweep says what the runner says, word for word; a sweep that goes on then gives the
    // size of its plan of one run.
    const std::string planLine = exitStatus == 0 ? "tessaline-sweep: 1 run\n" : "";
    EXPECT_EQ(sweep.err, run.err + planLine);
    if (exitStatus != 0) {
      EXPECT_EQ(sweep.out, "");
      EXPECT_FALSE(std::filesystem::exists(folder.Path("end.tess")));
      EXPECT_FALSE(std::filesystem::exists(folder.Path("kept")));
      continue;
    }
    // The same options are the same run: the sweep's one kept state is the runner's, bit for
    // bit.
    EXPECT_EQ(Hex(ContentOf(folder.Path("kept/run-000000.tess"))),
              Hex(ContentOf(folder.Path("end.tess"))));
  }
}

// tessaline-run's --set NAME=VALUE starts the run that the sweep's --vary NAME=VALUE of one
// value starts, byte for byte, for every kind of NAME, and refuses what it cannot take in the
// words the sweep uses, under its own option.
TEST(StartOptions, SetStartsTheRunOfTheSweepsOneValueVary) {
  struct Case {
    const char* name;
    Arguments start;
    std::vector<std::string> sets;
  };
  const Case cases[] = {
      {"an A through its 15 digits", {"--preset", "Rocket"}, {"A2=123.456789012345678"}},
      {"a radius and a speed", {"--preset", "Rocket"}, {"B1=0.5", "SpeedY3=-0.25"}},
      {"a position: shown, committed and computed", {"--preset", "Sling1"}, {"X4=1.75"}},
      {"the time step", {"--file", "@/start.tess", "--structure", "Rocket"}, {"Different=0.001"}},
      {"the brake and the form", {"--structure", "TableOfData"}, {"brake=3", "form=PE"}},
      {"the Structure", {"--preset", "Rocket"}, {"structure=ReversibleRotor"}},
      {"one entry twice: the last counts", {"--preset", "Rocket"}, {"C5=0.2", "C5=0.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    MakeInputs(folder);
    Arguments run_arguments{"--out", folder.Path("end.tess"), "--steps", "200"};
    Arguments sweep_arguments{"--keep", folder.Path("kept"), "--jobs", "1", "--steps", "200"};
    for (const std::string& set : c.sets) {
      run_arguments.insert(run_arguments.end(), {"--set", set});
    }
    // The sweep takes a NAME once: the last value of each.
    std::vector<std::string> last;
    for (const std::string& set : c.sets) {
      const std::string name = set.substr(0, set.find('='));
      std::erase_if(last, [&](const std::string& v) { return v.starts_with(name + "="); });
      last.push_back(set);
    }
    for (const std::string& set : last) sweep_arguments.insert(sweep_arguments.end(), {"--vary", set});
    const ProgramResult run = RunProgram(With(run_arguments, InFolder(c.start, folder)));
    const ProgramResult sweep =
        RunProgramAt(TESSALINE_SWEEP_PATH, With(sweep_arguments, InFolder(c.start, folder)));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
    EXPECT_EQ(Hex(ContentOf(folder.Path("kept/run-000000.tess"))),
              Hex(ContentOf(folder.Path("end.tess"))));
  }

  struct Refusal {
    const char* set;
    std::string message;
  };
  const Refusal refusals[] = {
      {"A1", "--set 'A1' is not NAME=VALUE"},
      {"Q1=3", "--set: 'Q1' is not a NAME: one of A1 ... D7"},
      {"A1=1,5", "--set A1: "},
      {"brake=9", "--set brake: '9' is not a hand-brake button from 1 to 5"},
      {"form=PQ", "--set form: 'PQ' is not a form: one of "},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.set);
    const ProgramResult run = RunProgram({"--preset", "Rocket", "--set", r.set, "--steps", "1"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err.rfind(r.message, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// A sweep of Structures warns only when --form is lost on every run.
TEST(StartOptions, ASweepOfStructuresWarnsWhenNoneTakesTheForm) {
  struct SweepCase {
    const char* structures;  // the values of --vary structure
    const char* warning;     // what standard error says first, or nothing
  };
  const SweepCase cases[] = {
      {"Rocket,Sling1",
       "warning: --form PE has no effect: the Structures Rocket, Sling1 set the law's form "
       "themselves; only TableOfData takes --form\n"},
      {"Rocket",
       "warning: --form PE has no effect: the Structure Rocket sets the law's form itself; only "
       "TableOfData takes --form\n"},
      {"Rocket,TableOfData", ""},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.structures);
    // The base's Structure is TableOfData: only the varied ones step the runs.
    const ProgramResult sweep = RunProgramAt(
        TESSALINE_SWEEP_PATH, {"--form", "PE", "--steps", "2", "--vary",
                               std::string("structure=") + c.structures});
    EXPECT_EQ(sweep.exitStatus, 0) << sweep.err;
    EXPECT_EQ(sweep.err.substr(0, sweep.err.find("tessaline-sweep: ")), c.warning);
  }
}

// The help of both programs describes the start options in the same words; only --steps,
// which a sweep must give, is said otherwise.
TEST(StartOptions, BothHelpsDescribeThemInTheSameWords) {
  const ProgramResult run = RunProgram({"--help"});
  const ProgramResult sweep = RunProgramAt(TESSALINE_SWEEP_PATH, {"--help"});
  ASSERT_EQ(run.exitStatus, 0);
  ASSERT_EQ(sweep.exitStatus, 0);
  const auto lineOf = [](const std::string& help, const std::string& option) {
    const std::size_t at = help.find("  " + option + " ");
    if (at == std::string::npos) return std::string();
    return help.substr(at, help.find('\n', at) - at);
  };
  for (const char* option : {"--preset", "--file", "--structure", "--form", "--brake"}) {
    SCOPED_TRACE(option);
    const std::string line = lineOf(run.out, option);
    EXPECT_NE(line, "") << run.out;
    EXPECT_EQ(lineOf(sweep.out, option), line);
  }
}

// An unknown option one edit away from a known one is refused with the one it was meant to be,
// by both programs and by merge; one farther from every option gets no guess.
TEST(StartOptions, AnOptionOneEditAwaySaysWhichOneWasMeant) {
  struct Guess {
    Arguments arguments;
    const char* suggestion;  // "" for none
  };
  const Guess guesses[] = {
      {{"--preset", "Rocket", "--step", "3"}, "; did you mean --steps? (see --help)"},
      {{"--presett", "Rocket", "--steps", "3"}, "; did you mean --preset? (see --help)"},
      {{"--preset", "Rocket", "--steps", "3", "--qiuet"}, "; did you mean --quiet? (see --help)"},
      {{"--preset", "Rocket", "--steps", "3", "--brakes=2"}, "; did you mean --brake? (see --help)"},
      {{"--preset", "Rocket", "--steps", "3", "--bogus"}, " (see --help)"},
  };
  for (const Guess& guess : guesses) {
    SCOPED_TRACE(::testing::PrintToString(guess.arguments));
    for (const ProgramResult& result :
         {RunProgram(guess.arguments), RunProgramAt(TESSALINE_SWEEP_PATH, guess.arguments)}) {
      EXPECT_EQ(result.exitStatus, 2);
      ASSERT_FALSE(result.err.empty());
      EXPECT_TRUE(result.err.ends_with(std::string(guess.suggestion) + "\n")) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
  }
  const ProgramResult merge =
      RunProgramAt(TESSALINE_SWEEP_PATH, {"merge", "out.csv", "a.csv", "--mpa", "drift=m.png"});
  EXPECT_EQ(merge.exitStatus, 2);
  EXPECT_TRUE(merge.err.ends_with("; did you mean --map? (see merge --help)\n")) << merge.err;
}

}  // namespace
}  // namespace tessaline
