// tessaline-run: the taons of Tessaline stepped without a window.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "run/batch_run.h"
#include "run/run_options.h"
#include "run/verify.h"
#include "text/locale_separator.h"

namespace {

// A signal handler can reach nothing but what lives at namespace scope; this is the run's
// one stop request, which main hands to the run.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch a lock-free atomic");

constexpr int kStopSignals[] = {SIGINT, SIGTERM};
// Which of kStopSignals have AskToStop as their handler; set before any is installed.
bool g_handled[std::size(kStopSignals)] = {};

// Its own signal is reset as it runs (SA_RESETHAND), the other one here, so that any second
// signal ends the program at once.
extern "C" void AskToStop(int signal) {
  g_stopSignal.store(signal, std::memory_order_relaxed);
  for (std::size_t k = 0; k < std::size(kStopSignals); ++k) {
    if (g_handled[k] && kStopSignals[k] != signal) ::signal(kStopSignals[k], SIG_DFL);
  }
}

// SIGINT and SIGTERM ask the run to stop after its current step, so that the outputs are
// dropped with their temporary files. A signal that the program was started with ignored
// (as a shell starts a job in the background) stays ignored.
void HandleStopSignals() {
  for (std::size_t k = 0; k < std::size(kStopSignals); ++k) {
    struct sigaction before {};
    g_handled[k] = ::sigaction(kStopSignals[k], nullptr, &before) == 0 &&
                   before.sa_handler != SIG_IGN;
  }
  for (std::size_t k = 0; k < std::size(kStopSignals); ++k) {
    if (!g_handled[k]) continue;
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    static_cast<void>(::sigaction(kStopSignals[k], &action, nullptr));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const tessaline::ParsedArguments parsed =
      tessaline::ParseRunArguments(argc, argv, std::cout, std::cerr);
  if (!parsed.options) return parsed.exitStatus;
  HandleStopSignals();
  tessaline::RunStreams streams{std::cout, std::cerr, tessaline::SystemDecimalSeparator(),
                                ::isatty(STDERR_FILENO) == 1};
  streams.stopSignal = &g_stopSignal;
  // The tests of checkpoints stop the program at a chosen place to kill it there.
  if (const char* place = std::getenv("TESSALINE_TEST_STOP_AT")) streams.testStop = place;
  const int exitStatus = parsed.options->verify
                             ? tessaline::VerifyRun(*parsed.options, streams).exitStatus
                             : tessaline::RunBatch(*parsed.options, streams).exitStatus;
  // The parent is told of the signal as if it had ended the program: the shell's 128 + N.
  if (const int signal = g_stopSignal.load(); signal != 0) {
    std::cout.flush();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return 128 + signal;
  }
  return exitStatus;
}
