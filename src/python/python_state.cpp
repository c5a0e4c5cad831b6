#include "python_state.h"

#include <chrono>
#include <limits>
#include <stdexcept>

namespace tessaline::python {

namespace {

// How long a wait for the state's lock goes between two looks at the signals.
constexpr std::chrono::milliseconds kLockPatience{50};

}  // namespace

std::unique_lock<std::timed_mutex> LockState(PythonState& state) {
  std::unique_lock lock(state.lock, std::defer_lock);
  while (!lock.try_lock_for(kLockPatience)) {
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  return lock;
}

void CheckStepRoom(const TaonState& taons, std::int64_t steps) {
  if (taons.StepCount > 0 && steps > std::numeric_limits<std::int64_t>::max() - taons.StepCount)
    throw std::overflow_error("the step count would pass 2**63 - 1");
}

}  // namespace tessaline::python
