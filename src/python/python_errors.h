#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace tessaline::python {

namespace py = pybind11;

// Defines the module's exception classes StepError and FileError; the module keeps them.
void DefineErrors(py::module_& module);

// A step that failed: the program's message and the number of the step.
struct StepFailure {
  std::string message;
  std::int64_t step;
};

[[noreturn]] void RaiseStepError(const StepFailure& failure);
// A file that could not be read or written: the program's message and the path.
[[noreturn]] void RaiseFileError(const std::string& message, const std::string& path);

}  // namespace tessaline::python
