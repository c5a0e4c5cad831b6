// One run, one set of hashes from every front end: the file that the window's Save writes,
// tessaline-run's --out and its sidecar, the sweep's kept state and its sidecar, and
// Python's save and its sidecar, for the same preset, steps and brake. The window's file
// holds the start that Refresh committed, so it is judged against the sidecars' start hash;
// the others hold the state after the run.

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "run_support.h"

namespace tessaline::testing {
namespace {

class SameHashesTest : public FormTest {
 protected:
  QTemporaryDir folder;

  std::string PathFor(const std::string& name) const {
    return folder.filePath(QString::fromStdString(name)).toStdString();
  }
};

constexpr const char* kPythonSave =
    "import sys, tessaline\n"
    "state = tessaline.State.preset(sys.argv[1])\n"
    "state.step(int(sys.argv[2]), brake=int(sys.argv[3]))\n"
    "state.save(sys.argv[4])\n";

TEST_F(SameHashesTest, TheWindowTheRunnerTheSweepAndPythonGiveOneStartAndOneEnd) {
  struct Case {
    const char* preset;
    const char* steps;
    const char* brake;
  };
  const Case cases[] = {{"Rocket", "500", "1"}, {"Sling2", "300", "3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    const std::string tag = c.preset;
    const std::string window = PathFor(tag + "-window.tess");
    Click(QString::fromLatin1(c.preset));
    Click("Refresh");
    services.saveNames.push_back(QString::fromStdString(window));
    Action("Save1")->trigger();
    ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();

    const std::string runner = PathFor(tag + "-run.tess");
    const ProgramResult run = RunProgramAt(
        TESSALINE_RUN_PATH,
        {"--preset", c.preset, "--steps", c.steps, "--brake", c.brake, "--out", runner});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string kept = PathFor(tag + "-kept");
    const ProgramResult sweep = RunProgramAt(
        TESSALINE_SWEEP_PATH,
        {"--preset", c.preset, "--steps", c.steps, "--vary", std::string("brake=") + c.brake,
         "--keep", kept, "--results", PathFor(tag + "-sweep.csv"), "--quiet"});
    ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
    const std::string python = PathFor(tag + "-python.tess");
    const ProgramResult save =
        RunProgramAt(TESSALINE_PYTHON, {"-c", kPythonSave, c.preset, c.steps, c.brake, python},
                     {{"PYTHONPATH", TESSALINE_PYTHON_PATH}});
    ASSERT_EQ(save.exitStatus, 0) << save.err;

    const std::string start = Sha256Sum(window);
    const std::string end = Sha256Sum(runner);
    EXPECT_NE(start, end);
    for (const std::string& output : {runner, kept + "/run-000000.tess", python}) {
      SCOPED_TRACE(output);
      const JsonValue sidecar = SidecarOf(output);
      EXPECT_EQ(MemberText(sidecar, {"start_sha256"}), start);
      EXPECT_EQ(MemberText(sidecar, {"final_sha256"}), end);
      EXPECT_EQ(Sha256Sum(output), end);
    }
  }
}

}  // namespace
}  // namespace tessaline::testing
