// The sidecars beside the sweep's files, judged by sha256sum, by the plan file and by the
// real tessaline-run: its sidecar of the same run, and its --verify.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file/json_text.h"
#include "run_support.h"

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::MemberText;
using testing::ProgramResult;
using testing::RunProgram;
using testing::RunProgramAt;
using testing::ScratchFolder;
using testing::Sha256Sum;
using testing::SidecarOf;
using testing::With;
using Arguments = std::vector<std::string>;

ProgramResult Sweep(const Arguments& arguments) {
  return RunProgramAt(TESSALINE_SWEEP_PATH, arguments);
}

// The line of a plan file that describes its plan, without its "# ".
std::string PlanDescription(const std::string& planFile) {
  const std::string text = ContentOf(planFile);
  const std::size_t start = text.find('\n') + 1;
  EXPECT_EQ(text.substr(start, 2), "# ") << text;
  return text.substr(start + 2, text.find('\n', start) - start - 2);
}

std::vector<std::string> CommandLineOf(const JsonValue& sidecar) {
  std::vector<std::string> line;
  if (const JsonValue* array = sidecar.Member("command_line")) {
    for (const JsonValue& argument : array->items) line.push_back(argument.text);
  }
  return line;
}

// The members that only a sidecar of one run has.
const std::vector<std::string> kRunMembers = {"structure",    "form",         "brake",
                                              "steps",        "steps_done",   "start_sha256",
                                              "final_sha256", "start_record", "run"};

TEST(SweepProvenance, EveryFileOfASweepHasASidecarOfItsBytesItsPlanAndItsCommandLine) {
  struct Case {
    const char* name;
    Arguments arguments;  // the outputs' paths as names in the scratch folder
    std::vector<std::pair<std::string, std::string>> outputs;  // name, kind
    int runs;
  };
  const Case cases[] = {
      {"a jittered grid with its maps and summary",
       {"--preset", "Rocket", "--steps", "40", "--vary", "B3=0.3,0.5", "--vary",
        "SpeedY2=0,0.2", "--jitter", "X1=0.001", "--samples", "1", "--results", "r.csv",
        "--map", "drift=m.png", "--summary", "s.csv"},
       {{"r.csv", "table"}, {"m.png", "map"}, {"m-spread.png", "map"}, {"s.csv", "summary"}},
       8},
      {"a line with its plot",
       {"--preset", "Rocket", "--steps", "40", "--vary", "B3=0.3,0.4,0.5", "--results", "r.csv",
        "--plot", "spread=p.png"},
       {{"r.csv", "table"}, {"p.png", "plot"}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    Arguments arguments;
    for (const std::string& argument : c.arguments) {
      const bool named = argument.find(".csv") != std::string::npos ||
                         argument.find(".png") != std::string::npos;
      const std::size_t equals = argument.find('=');
      arguments.push_back(!named                      ? argument
                          : equals == std::string::npos ? folder.Path(argument)
                                                        : argument.substr(0, equals + 1) +
                                                              folder.Path(argument.substr(equals + 1)));
    }
    const ProgramResult sweep = Sweep(arguments);
    ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
    const std::string plan = PlanDescription(folder.Path("r.csv.plan"));
    for (const auto& [name, kind] : c.outputs) {
      SCOPED_TRACE(name);
      const std::string path = folder.Path(name);
      const JsonValue sidecar = SidecarOf(path);
      EXPECT_EQ(MemberText(sidecar, {"format"}), "tessaline-provenance");
      EXPECT_EQ(MemberText(sidecar, {"program"}), "tessaline-sweep");
      EXPECT_EQ(MemberText(sidecar, {"output", "kind"}), kind);
      EXPECT_EQ(MemberText(sidecar, {"output", "file"}), path);
      EXPECT_EQ(MemberText(sidecar, {"output", "sha256"}), Sha256Sum(path));
      EXPECT_EQ(MemberText(sidecar, {"plan"}), plan);
      EXPECT_EQ(MemberText(sidecar, {"runs"}), std::to_string(c.runs));
      EXPECT_EQ(CommandLineOf(sidecar), With({TESSALINE_SWEEP_PATH}, arguments));
      EXPECT_NE(MemberText(sidecar, {"machine", "processor"}), "(none)");
      EXPECT_NE(MemberText(sidecar, {"number_type"}), "(none)");
      for (const std::string& member : kRunMembers) {
        EXPECT_EQ(MemberText(sidecar, {member}), "(none)") << member;
      }
    }
  }
}

// A kept state is one run, as tessaline-run runs it: its sidecar has that run's start,
// options and end, and --verify replays it.
TEST(SweepProvenance, AKeptStatesSidecarIsTheRunnersOfTheSameRunAndVerifies) {
  ScratchFolder folder;
  const ProgramResult sweep =
      Sweep({"--preset", "Sling1", "--steps", "30", "--vary", "Different=0.0005,1e4000",
             "--vary", "brake=1,3", "--results", folder.Path("r.csv"), "--keep",
             folder.Path("kept")});
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
  struct Case {
    const char* kept;
    int run;
    Arguments set;  // the run's values, given to tessaline-run
  };
  const Case cases[] = {
      {"run-000001.tess", 1, {"--set", "Different=0.0005", "--brake", "3"}},
      {"run-000002.tess", 2, {"--set", "Different=1e4000", "--brake", "1"}},  // a step's error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    const std::string kept = folder.Path("kept/") + c.kept;
    const std::string single = folder.Path(std::string("single-") + c.kept);
    RunProgram(With({"--preset", "Sling1", "--steps", "30", "--out", single}, c.set));
    const JsonValue ours = SidecarOf(kept), runners = SidecarOf(single);
    EXPECT_EQ(MemberText(ours, {"program"}), "tessaline-sweep");
    EXPECT_EQ(MemberText(ours, {"run"}), std::to_string(c.run));
    EXPECT_EQ(MemberText(ours, {"plan"}), PlanDescription(folder.Path("r.csv.plan")));
    EXPECT_EQ(MemberText(ours, {"output", "kind"}), "tess");
    EXPECT_EQ(MemberText(ours, {"output", "sha256"}), Sha256Sum(kept));
    EXPECT_EQ(MemberText(ours, {"final_sha256"}), Sha256Sum(kept));
    for (const char* member : {"structure", "form", "brake", "steps", "steps_done",
                               "stop_message", "start_sha256", "final_sha256", "start_record"}) {
      EXPECT_EQ(MemberText(ours, {member}), MemberText(runners, {member})) << member;
    }
    const ProgramResult verify = RunProgram({"--verify", kept + ".provenance.json"});
    EXPECT_EQ(verify.exitStatus, 0) << verify.out << verify.err;
    EXPECT_EQ(verify.out, "same bits\n") << verify.err;
  }
  EXPECT_NE(MemberText(SidecarOf(folder.Path("kept/run-000002.tess")), {"stop_message"}),
            "(none)");
}

TEST(SweepProvenance, MergeWritesTheSidecarsOfTheFullTableAndVerifyRefusesThem) {
  ScratchFolder folder;
  const Arguments plan = {"--preset", "Rocket", "--steps", "40", "--vary", "B3=0.3,0.5",
                          "--vary",   "C3=0.3,0.5"};
  for (const char* shard : {"0", "1"}) {
    const std::string table = folder.Path(std::string("s") + shard + ".csv");
    ASSERT_EQ(Sweep(With(plan, {"--shard", std::string(shard) + "/2", "--results", table}))
                  .exitStatus,
              0);
    EXPECT_EQ(MemberText(SidecarOf(table), {"shard"}), std::string(shard) + "/2");
  }
  ASSERT_EQ(Sweep(With(plan, {"--results", folder.Path("whole.csv")})).exitStatus, 0);
  const Arguments merge = {"merge", folder.Path("m.csv"), folder.Path("s0.csv"),
                           folder.Path("s1.csv"), "--summary", folder.Path("ms.csv")};
  const ProgramResult merged = Sweep(merge);
  ASSERT_EQ(merged.exitStatus, 0) << merged.err;
  const JsonValue whole = SidecarOf(folder.Path("whole.csv"));
  for (const char* name : {"m.csv", "ms.csv"}) {
    SCOPED_TRACE(name);
    const JsonValue sidecar = SidecarOf(folder.Path(name));
    EXPECT_EQ(MemberText(sidecar, {"output", "sha256"}), Sha256Sum(folder.Path(name)));
    EXPECT_EQ(MemberText(sidecar, {"plan"}), MemberText(whole, {"plan"}));
    EXPECT_EQ(MemberText(sidecar, {"runs"}), "4");
    EXPECT_EQ(MemberText(sidecar, {"shard"}), "(none)");
    EXPECT_EQ(CommandLineOf(sidecar), With({TESSALINE_SWEEP_PATH}, merge));
  }
  EXPECT_EQ(MemberText(SidecarOf(folder.Path("m.csv")), {"output", "sha256"}),
            MemberText(whole, {"output", "sha256"}));

  const ProgramResult verify = RunProgram({"--verify", folder.Path("m.csv.provenance.json")});
  EXPECT_EQ(verify.exitStatus, 3);
  EXPECT_EQ(verify.out, "");
  EXPECT_EQ(verify.err, "--verify " + folder.Path("m.csv.provenance.json") +
                            " is the sidecar of a tessaline-sweep table of 4 runs, which --verify "
                            "cannot replay: it replays one run; run the sweep again with its "
                            "command_line and compare, or --verify the sidecar of a kept state\n");
}

}  // namespace
}  // namespace tessaline
