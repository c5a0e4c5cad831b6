#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "numeric/error.h"
#include "model/taon_state.h"
#include "model/time_step.h"
#include "python_errors.h"
#include "run/step_loop.h"
#include "state_history.h"

namespace tessaline::python {

namespace py = pybind11;

// What one tessaline.State holds.
struct PythonState {
  TaonState taons;
  StepOptions options;  // what step, run and picture take when not told otherwise
  // Taken, with the GIL released, by every method that reads or writes taons, so two threads
  // that use one state take turns. The row arrays are views that do not take it. The rows
  // that the module shows are the committed ones and are written in place, so every method
  // that steps or copies the state begins with SyncAllFromCur.
  std::timed_mutex lock;
  // Where its numbers come from, for the sidecar of save; read and written under the lock.
  StateHistory history = HistoryOf(taons, "tessaline.State()");
};

// Takes the state's lock; to be called with the GIL released. While another thread holds it,
// the wait looks at the signals every 50 ms, so Ctrl-C ends it with KeyboardInterrupt.
std::unique_lock<std::timed_mutex> LockState(PythonState& state);

// Throws std::overflow_error (OverflowError in Python) when `steps` more steps would carry
// the step count past 2^63 - 1; to be called with the state locked.
void CheckStepRoom(const TaonState& taons, std::int64_t steps);

// Steps between two looks at the signals (Ctrl-C), about a tenth of a second of steps.
inline constexpr std::int64_t kSignalInterval = 4096;

// Raises KeyboardInterrupt (or what a signal handler raised) for a signal that came; to be
// called with the GIL released.
void CheckSignals();

// Runs `steps` steps with the runner's loop, calling after(taons) after each one; to be
// called with the GIL released and the state locked. A step that faults leaves the state as
// it was before it and ends the loop with its failure; so does a TessalineError from after(),
// as a failure of the plot after the step just made. A Ctrl-C ends the loop with
// KeyboardInterrupt after a whole step.
template <class After>
std::optional<StepFailure> StepLoop(TaonState& taons, std::int64_t steps,
                                    const StepOptions& options, After&& after) {
  std::int64_t done = 0;
  std::optional<StepFailure> plotFailure;
  const std::optional<std::string> stepFailure =
      StepUntil(taons, options, steps, done, [&](std::int64_t stepsDone) {
        try {
          after(taons);
        } catch (const TessalineError& error) {
          plotFailure = StepFailure{StopPlace::PlotAfterStep, error.what(), taons.StepCount};
          return false;
        }
        if (stepsDone % kSignalInterval == 0) CheckSignals();
        return true;
      });
  if (stepFailure) return StepFailure{StopPlace::Step, *stepFailure, taons.StepCount + 1};
  return plotFailure;
}

// Runs the steps that steps() makes, giving their failure, with the state's history noted
// around them; `call` is their call as text (".step(10)"). To be called with the state locked.
template <class Steps>
std::optional<StepFailure> StepsNoted(PythonState& state, const StepOptions& options,
                                      const std::string& call, Steps&& steps) {
  BeginSteps(state.history, state.taons, options);
  const std::int64_t before = state.taons.StepCount;
  const std::optional<StepFailure> failure = steps();
  EndSteps(state.history, state.taons, state.taons.StepCount - before,
           failure ? call + " (StepError at step " + std::to_string(failure->step) + ")" : call);
  return failure;
}

}  // namespace tessaline::python
