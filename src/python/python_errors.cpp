#include "python_errors.h"

#include <pybind11/eval.h>

namespace tessaline::python {

namespace {

// The classes are Python's own, so that they derive from the built-in exceptions, pickle and
// print like any other.
constexpr const char* kErrorClasses = R"(
class StepError(ArithmeticError):
    """A floating-point error stopped a step.

    message: the program's message, "Floating point overflow", "Floating point
        division by zero" or "Invalid floating point operation".
    step: the number that the failed step would have had, the state's step_count
        + 1; the state is left as it was before that step.
    """

    def __init__(self, message: str, step: int) -> None:
        """The error of step number `step`, with the program's message."""
        super().__init__(message, step)
        self.message = message
        self.step = step

    def __str__(self) -> str:
        return f"error at step {self.step}: {self.message}"


class FileError(OSError):
    """A taon file could not be read or written.

    message: the program's message, "File not found", "Read beyond end of file",
        "File access denied", "Disk full", "I/O error 5" ...
    filename: the path.
    """

    def __init__(self, message: str, filename: str) -> None:
        """The error of the file at `filename`, with the program's message."""
        # One argument: OSError would take two as an error number and its text.
        super().__init__(message)
        self.message = message
        self.filename = filename

    def __reduce__(self):
        return type(self), (self.message, self.filename)

    def __str__(self) -> str:
        return f"{self.filename}: {self.message}"
)";

struct ErrorClasses {
  py::object step, file;
};

ErrorClasses& Classes() {
  // Lives as long as the interpreter, like the module that holds the classes too.
  static ErrorClasses* const kClasses = new ErrorClasses();
  return *kClasses;
}

template <class... Arguments>
[[noreturn]] void Raise(const py::object& type, Arguments&&... arguments) {
  const py::object error = type(std::forward<Arguments>(arguments)...);
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

}  // namespace

void DefineErrors(py::module_& module) {
  py::exec(kErrorClasses, module.attr("__dict__"));
  Classes().step = module.attr("StepError");
  Classes().file = module.attr("FileError");
}

void RaiseStepError(const StepFailure& failure) {
  Raise(Classes().step, failure.message, failure.step);
}

void RaiseFileError(const std::string& message, const std::string& path) {
  Raise(Classes().file, message, path);
}

}  // namespace tessaline::python
