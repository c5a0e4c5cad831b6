#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <exception>
#include <string>

#include "run/batch_run.h"

namespace tessaline::python {

namespace py = pybind11;

// A step or a plot that failed: where, the program's message and the number of the step
// (the failed step's, or the step count of the state whose plot failed).
struct StepFailure {
  StopPlace place;
  std::string message;
  std::int64_t step;
};

// Raises the package's StepError, or PlotError for a failed plot.
[[noreturn]] void RaiseStepError(const StepFailure& failure);
// Raises FileError for the file at `path` (as the system takes it, in the file system's
// encoding) that could not be read or written: the program's message and, as its text, what
// happened by name.
[[noreturn]] void RaiseFileError(const std::exception& error, const std::string& path);

}  // namespace tessaline::python
