#pragma once

#include <pybind11/numpy.h>

#include <cstdint>

#include "model/time_step.h"
#include "python_state.h"

namespace tessaline::python {

// The numpy dtype of a trace row: step, time, x, y, speed_x, speed_y (each seven taons) and
// centre_x, centre_y, centre_speed_x, centre_speed_y, the means over the moving taons.
py::dtype TraceDtype();

// Runs the steps and gives the trace as tessaline-run's --trace computes it, the numbers
// kept: a row for the state at the start and one after every `every` steps. step is the
// state's step count and time step x Different. Raises StepError as State.step does.
py::array RunTrace(PythonState& state, std::int64_t steps, std::int64_t every,
                   const StepOptions& options);

}  // namespace tessaline::python
