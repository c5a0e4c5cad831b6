// Steps per second of the window's run loop (step, plot, event processing, the screen
// refreshed at screen rate) against the core's Step alone, in one run. The two alternate for
// a few rounds, each round of both starting from the state that the last loop left, from
// the start-up state on; the medians are compared. Needs an X server: bench/window_loop.sh
// provides one.
// Rates are given per second of wall-clock time and per second of this thread's CPU time;
// the latter does not count the time that other programs on a busy machine take.
// Usage: window_loop [SECONDS_PER_MEASUREMENT] [ROUNDS]   (defaults 3 and 3)
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "numeric/error.h"
#include "model/parameter_terms.h"
#include "model/time_step.h"
#include "ui/application.h"
#include "ui/main_form.h"
#include "ui/window_services.h"

namespace {

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Steps per second of wall-clock time and of CPU time.
struct Rate {
  double wall = 0;
  double cpu = 0;
};

// No dialog may wait for a person during a measurement: errors are printed instead.
class BenchServices : public tessaline::WindowServices {
 public:
  QString openFileName(QWidget*) override { return {}; }
  QString saveFileName(QWidget*) override { return {}; }
  void showError(QWidget*, const QString& message) override {
    std::fprintf(stderr, "error during the measurement: %s\n", qPrintable(message));
    failed = true;
  }
  bool failed = false;
};

// Steps per second of Step alone, with the options the window has at start and ShowTime
// ticked, as in the window's run.
Rate CoreRate(const tessaline::TaonState& start, double seconds) {
  tessaline::TaonState state = start;
  tessaline::StepOptions options = tessaline::DefaultStepOptions();
  options.showTime = true;
  constexpr int kBatch = 200;
  tessaline::law::ParameterMemo memo;  // as the window's run keeps one
  long long steps = 0;
  const double cpuStart = ThreadCpuSeconds();
  QElapsedTimer clock;
  clock.start();
  while (clock.nsecsElapsed() < static_cast<qint64>(seconds * 1e9)) {
    for (int i = 0; i < kBatch; ++i) (void)tessaline::Step(state, options, memo);
    steps += kBatch;
  }
  const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const double cpu = ThreadCpuSeconds() - cpuStart;
  return {static_cast<double>(steps) / wall, static_cast<double>(steps) / cpu};
}

// Steps per second of the window's run, started with Go and stopped by a timer.
Rate LoopRate(tessaline::TMainForm& form, QPushButton& go, double seconds) {
  const std::int64_t before = form.state().StepCount;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &form, [&go] { go.click(); });
  const double cpuStart = ThreadCpuSeconds();
  QElapsedTimer clock;
  clock.start();
  go.click();  // returns when the timer has stopped the run
  const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const auto steps = static_cast<double>(form.state().StepCount - before);
  return {steps / wall, steps / cpu};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  tessaline::PrepareApplication();
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (!(seconds > 0) || rounds < 1) {
    std::fprintf(stderr, "usage: window_loop [SECONDS_PER_MEASUREMENT] [ROUNDS]\n");
    return 2;
  }

  BenchServices services;
  tessaline::TMainForm form(services);
  form.show();
  QElapsedTimer waiting;
  waiting.start();
  while (!form.windowHandle()->isExposed() && waiting.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (!form.windowHandle()->isExposed()) {
    std::fprintf(stderr, "the window was never shown\n");
    return 1;
  }
  form.findChild<QCheckBox*>(QStringLiteral("ShowTime"))->setChecked(true);
  auto* go = form.findChild<QPushButton*>(QStringLiteral("Go"));

  std::vector<double> coreWall, coreCpu, loopWall, loopCpu;
  std::printf("steps per second          wall clock          CPU time\n");
  std::printf("                          core     loop       core     loop\n");
  for (int round = 1; round <= rounds; ++round) {
    Rate core;
    try {
      core = CoreRate(form.state(), seconds);
    } catch (const tessaline::TessalineError& error) {
      std::fprintf(stderr, "the core failed: %s\n", error.what());
      return 1;
    }
    const Rate loop = LoopRate(form, *go, seconds);
    if (services.failed) return 1;
    coreWall.push_back(core.wall);
    coreCpu.push_back(core.cpu);
    loopWall.push_back(loop.wall);
    loopCpu.push_back(loop.cpu);
    std::printf("round %-3d             %8.0f %8.0f   %8.0f %8.0f\n", round, core.wall, loop.wall,
                core.cpu, loop.cpu);
  }
  const double wallRatio = Median(loopWall) / Median(coreWall);
  const double cpuRatio = Median(loopCpu) / Median(coreCpu);
  std::printf("median                %8.0f %8.0f   %8.0f %8.0f\n", Median(coreWall),
              Median(loopWall), Median(coreCpu), Median(loopCpu));
  std::printf("loop / core           %17.3f   %17.3f\n", wallRatio, cpuRatio);
  return 0;
}
