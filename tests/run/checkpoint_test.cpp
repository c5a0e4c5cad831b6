// Long runs that survive a crash, the real tessaline-run: killed at each kind of moment (the
// test hook TESSALINE_TEST_STOP_AT stops it there, then SIGKILL), the same command with
// --resume ends with the very files of a run that was never stopped; SIGINT and SIGTERM keep a
// checkpoint and end the program by their signal; a checkpoint of another command, a damaged
// one and a cut journal are refused by name and left as they are.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run_support.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;
using testing::ContentOf;
using testing::MakeFile;
using testing::MemberText;
using testing::ProgramResult;
using testing::RunPath;
using testing::RunProgram;
using testing::ScratchFolder;
using testing::Sha256Sum;
using testing::SidecarOf;
using testing::StartedProgram;
using testing::With;

constexpr std::chrono::seconds kHang(20);

const std::vector<std::string> kOutputNames = {"o.tess", "p.png", "t.csv"};

// The run: 3000 steps of a preset with every output, a checkpoint every 500 steps.
std::vector<std::string> RunInto(const ScratchFolder& folder, const std::vector<std::string>& start = {
                                                                "--preset", "Rocket", "--brake", "2",
                                                                "--steps", "3000"}) {
  return With(start, {"--out", folder.Path("o.tess"), "--trace", folder.Path("t.csv"), "--every",
                      "10", "--png", folder.Path("p.png"), "--scale", "3", "--hash", "--quiet"});
}

std::vector<std::string> Checkpointed(const ScratchFolder& folder, std::vector<std::string> run) {
  return With(run, {"--checkpoint", folder.Path("ck"), "--checkpoint-every", "500"});
}

// The outputs of the run never stopped, and what --hash printed.
struct Reference {
  ScratchFolder folder;
  ProgramResult result = RunProgram(RunInto(folder));
};

// Starts the command stopped at `place`, waits for the stop and kills it there.
void KilledAt(const std::vector<std::string>& arguments, const std::string& place,
              const std::function<void(pid_t)>& whileStopped = {}) {
  StartedProgram program(RunPath(), arguments, {{"TESSALINE_TEST_STOP_AT", place}});
  ASSERT_TRUE(program.WaitUntilStopped(kHang)) << "it did not stop at " << place;
  if (whileStopped) whileStopped(program.pid());
  program.Signal(SIGKILL);
  EXPECT_EQ(program.Finish(kHang).exitStatus, 128 + SIGKILL);
}

// The folder holds the reference's outputs and their sidecars, byte for byte and hash for hash,
// and nothing else: no checkpoint, journal or temporary file.
void ExpectTheReferencesOutputs(const ScratchFolder& folder, const Reference& reference) {
  std::vector<std::string> names;
  for (const std::string& name : kOutputNames) {
    EXPECT_EQ(ContentOf(folder.Path(name)), ContentOf(reference.folder.Path(name))) << name;
    const auto sidecar = SidecarOf(folder.Path(name));
    const auto referenceSidecar = SidecarOf(reference.folder.Path(name));
    for (const std::vector<std::string>& field :
         {std::vector<std::string>{"final_sha256"}, {"start_sha256"}, {"steps_done"},
          {"output", "sha256"}}) {
      EXPECT_EQ(MemberText(sidecar, field), MemberText(referenceSidecar, field)) << name;
    }
    EXPECT_EQ(MemberText(sidecar, {"output", "sha256"}), Sha256Sum(folder.Path(name)));
    names.push_back(name);
    names.push_back(name + ".provenance.json");
  }
  EXPECT_EQ(folder.Names(), names);
}

TEST(Checkpoint, AKillAtAnyMomentThenAResumeGiveTheFilesOfARunNeverStopped) {
  const Reference reference;
  ASSERT_EQ(reference.result.exitStatus, 0) << reference.result.err;
  struct Case {
    const char* name;
    const char* place;  // where TESSALINE_TEST_STOP_AT stops it
    bool checkpointThere;  // a checkpoint is at the path when it is killed
  };
  const Case cases[] = {
      {"before the first checkpoint", "step:250", false},
      {"with the first checkpoint's trace in its journal and no checkpoint", "journal:1", false},
      {"in the write of a checkpoint, its temporary file whole", "checkpoint:2", true},
      {"between two checkpoints", "step:1750", true},
      {"with the journal ahead of its checkpoint", "journal:4", true},
      {"after the last step, before the outputs", "step:3000", true},
      {"once the outputs are in place, before the checkpoint goes", "outputs:1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::vector<std::string> arguments = Checkpointed(folder, RunInto(folder));
    KilledAt(arguments, c.place, [&](pid_t pid) {
      EXPECT_EQ(fs::exists(folder.Path("ck")), c.checkpointThere);
      if (std::string(c.place).starts_with("checkpoint")) {
        EXPECT_TRUE(fs::exists(folder.Path(".ck." + std::to_string(pid) + "-0.tmp")));
      }
    });
    const ProgramResult resumed = RunProgram(With(arguments, {"--resume"}));
    EXPECT_EQ(resumed.exitStatus, 0) << resumed.err;
    EXPECT_EQ(resumed.out, reference.result.out);  // the hash
    EXPECT_EQ(resumed.err, c.checkpointThere ? ""
                                             : "--resume: no checkpoint " + folder.Path("ck") +
                                                   " yet; the run starts at step 0\n");
    ExpectTheReferencesOutputs(folder, reference);
  }
}

TEST(Checkpoint, SigintAndSigtermKeepACheckpointAndEndTheProgramByTheirSignal) {
  const Reference reference;
  struct Case {
    int signal;
    const char* name;
  };
  for (const Case& c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::vector<std::string> arguments = Checkpointed(folder, RunInto(folder));
    // Stopped after step 1234, the signal waits for SIGCONT; the run stops after that step.
    StartedProgram program(RunPath(), arguments, {{"TESSALINE_TEST_STOP_AT", "step:1234"}});
    ASSERT_TRUE(program.WaitUntilStopped(kHang));
    program.Signal(c.signal);
    program.Signal(SIGCONT);
    const ProgramResult stopped = program.Finish(kHang);
    EXPECT_EQ(stopped.exitStatus, 128 + c.signal);
    EXPECT_EQ(stopped.err, std::string("stopped by ") + c.name + " after step 1234; checkpoint " +
                               folder.Path("ck") + " written; no output written\n");
    EXPECT_EQ(stopped.out, "");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"ck", "ck.trace"}));

    const ProgramResult resumed = RunProgram(With(arguments, {"--resume"}));
    EXPECT_EQ(resumed.exitStatus, 0) << resumed.err;
    EXPECT_EQ(resumed.out, reference.result.out);
    ExpectTheReferencesOutputs(folder, reference);
  }
}

TEST(Checkpoint, ACheckpointThatIsNotTheCommandsIsRefusedByNameAndKept) {
  ScratchFolder made;
  const std::vector<std::string> start = {"--preset", "Rocket", "--brake", "2", "--steps", "3000"};
  // The hash of the start record of "another start", as a run of no steps writes it.
  const std::string moved = made.Path("moved.tess");
  ASSERT_EQ(RunProgram({"--preset", "Rocket", "--set", "X1=0.5", "--out", moved}).exitStatus, 0);
  const std::string rocket = made.Path("rocket.tess");
  ASSERT_EQ(RunProgram({"--preset", "Rocket", "--out", rocket}).exitStatus, 0);

  struct Case {
    const char* name;
    std::vector<std::string> start;                     // instead of `start`
    std::function<void(const ScratchFolder&)> change;  // of the checkpoint or its journal
    int exitStatus;
    std::string message;  // after "--resume: ", "@" for the checkpoint
  };
  const std::string tail = "; start without --resume to replace it";
  const Case cases[] = {
      {"more steps", {"--preset", "Rocket", "--brake", "2", "--steps", "4000"}, nullptr, 2,
       "the checkpoint @ is another run's: its steps is 3000, this command's 4000" + tail},
      {"another brake", {"--preset", "Rocket", "--brake", "4", "--steps", "3000"}, nullptr, 2,
       "the checkpoint @ is another run's: its brake is 2, this command's 4" + tail},
      {"another start", {"--preset", "Rocket", "--set", "X1=0.5", "--brake", "2", "--steps", "3000"},
       nullptr, 2,
       "the checkpoint @ is another run's: its start state's SHA-256 is " + Sha256Sum(rocket) +
           ", this command's " + Sha256Sum(moved) + tail},
      {"a damaged checkpoint", start,
       [](const ScratchFolder& folder) {
         std::string bytes = ContentOf(folder.Path("ck"));
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
         MakeFile(folder.Path("ck"), bytes);
       },
       3, "the checkpoint @ is damaged: its content is not that of its SHA-256" + tail},
      {"a taon file for a checkpoint", start,
       [&](const ScratchFolder& folder) { MakeFile(folder.Path("ck"), ContentOf(rocket)); }, 3,
       "the checkpoint @ is not a tessaline-run checkpoint" + tail},
      {"a cut journal", start,
       [](const ScratchFolder& folder) {
         MakeFile(folder.Path("ck.trace"), ContentOf(folder.Path("ck.trace")).substr(0, 10));
       },
       3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    // The checkpoint of step 700 of the run, as SIGTERM leaves it.
    {
      StartedProgram program(RunPath(), Checkpointed(folder, RunInto(folder, start)),
                             {{"TESSALINE_TEST_STOP_AT", "step:700"}});
      ASSERT_TRUE(program.WaitUntilStopped(kHang));
      program.Signal(SIGTERM);
      program.Signal(SIGCONT);
      ASSERT_EQ(program.Finish(kHang).exitStatus, 128 + SIGTERM);
    }
    const std::string journalSize = std::to_string(fs::file_size(folder.Path("ck.trace")));
    if (c.change) c.change(folder);
    const std::string checkpoint = ContentOf(folder.Path("ck"));
    const std::string journal = ContentOf(folder.Path("ck.trace"));

    const ProgramResult result =
        RunProgram(With(Checkpointed(folder, RunInto(folder, c.start)), {"--resume"}));
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    std::string message = c.message.empty()
                              ? "the journal " + folder.Path("ck.trace") + " is damaged: it holds 10 "
                                "bytes of the trace, its checkpoint counts " + journalSize + tail
                              : c.message;
    if (const std::size_t at = message.find('@'); at != std::string::npos)
      message.replace(at, 1, folder.Path("ck"));
    EXPECT_EQ(result.err, "--resume: " + message + "\n");
    EXPECT_EQ(result.out, "");
    // Left as they were, and nothing else made.
    EXPECT_EQ(ContentOf(folder.Path("ck")), checkpoint);
    EXPECT_EQ(ContentOf(folder.Path("ck.trace")), journal);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"ck", "ck.trace"}));
  }
}

// Without --resume the run starts at step 0 and replaces a checkpoint there; once its outputs
// are in place it removes the checkpoint and its journal.
TEST(Checkpoint, ARunWithoutResumeStartsAfreshAndRemovesItsCheckpointAtTheEnd) {
  const Reference reference;
  ScratchFolder folder;
  MakeFile(folder.Path("ck"), "an old checkpoint");
  MakeFile(folder.Path("ck.trace"), "an old journal");
  const ProgramResult result = RunProgram(Checkpointed(folder, RunInto(folder)));
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ExpectTheReferencesOutputs(folder, reference);
}

}  // namespace
}  // namespace tessaline
