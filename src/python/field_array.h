#pragma once

#include <pybind11/numpy.h>

#include <cstdint>

#include "model/time_step.h"
#include "python_state.h"

namespace tessaline::python {

// The field that tessaline-run --png draws for a run of `steps` steps from a copy of the
// state (cleared and plotted at the start, plotted after every step) as a (526, 493, 3)
// array of red, green and blue bytes, rows from the top. The state itself does not change.
// Raises StepError when a step fails or a position is beyond the range of the plot.
py::array FieldArray(PythonState& state, std::int64_t steps, int scaleButton,
                     const StepOptions& options);

// The field of the taons where they stand (a run of no steps, at Sc1) as a PNG, what
// picture(state, 0) gives as an array: how a notebook shows a State.
py::bytes FieldPng(PythonState& state);

}  // namespace tessaline::python
