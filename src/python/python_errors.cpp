/*
 * Creates the module's exception classes by executing Python source in the module's namespace,
 * then raises them from C++. DefineErrors has to run first, since it stores the class objects that
 * RaiseStepError and RaiseFileError later call. Both go through Raise, which builds the Python
 * exception and throws it as a C++ one for pybind11 to hand to the Python caller. This works on
 * Python objects throughout, so the GIL must be held.
 */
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
        return _stop_message(0, self.step, self.message)


class PlotError(StepError):
    """The plot of the field failed, in picture, with no step failing.

    message: the program's message, "Invalid floating point operation" for a
        position beyond the range of the plot.
    step: the step count of the state whose plot failed.
    start: True when it failed on the start, before the first step.
    Its text is tessaline-run --png's: "error in the plot at step N: ..." for the
    start, "error in the plot after step N: ..." after a step.
    """

    def __init__(self, message: str, step: int, start: bool = False) -> None:
        """The error of the plot of the state at step `step`, with the program's message."""
        super().__init__(message, step)
        self.start = start

    def __reduce__(self):
        return type(self), (self.message, self.step, self.start)

    def __str__(self) -> str:
        return _stop_message(1 if self.start else 2, self.step, self.message)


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

// The handles are null until DefineErrors fills them.
struct ErrorClasses {
  py::object step, plot, file;
};

// Never deleted: a plain static object would drop its references at process exit, when the
// interpreter may already be finalized.
ErrorClasses& Classes() {
  // Lives as long as the interpreter, like the module that holds the classes too.
  static ErrorClasses* const kClasses = new ErrorClasses();
  return *kClasses;
}

// Calls the class with the arguments in the order of its __init__. If that call itself fails,
// pybind11 throws the resulting Python error from there instead.
template <class... Arguments>
[[noreturn]] void Raise(const py::object& type, Arguments&&... arguments) {
  const py::object error = type(std::forward<Arguments>(arguments)...);
  // error_already_set picks up the pending Python error as it is constructed, so the error must be
  // set before the throw.
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

}  // namespace

void DefineErrors(py::module_& module) {
  // The classes' texts are tessaline-run's, from the same function.
  module.def(
      "_stop_message",
      [](int place, std::int64_t step, const std::string& message) {
        // Checked before the cast, which would take any int. StepError passes 0, PlotError 1 when
        // start is true and 2 otherwise.
        if (place < 0 || place > 2) throw py::value_error("place is 0, 1 or 2");
        return StopMessage(static_cast<StopPlace>(place), step, message);
      },
      "_stop_message(place, step, message)\n--\n\n"
      "The text of a stopped run: place 0 a step, 1 the plot of the start, 2 a plot\n"
      "after a step.");
  // With the module's dictionary as globals, the classes become module attributes, and their
  // __str__ methods find _stop_message there when called.
  py::exec(kErrorClasses, module.attr("__dict__"));
  Classes().step = module.attr("StepError");
  Classes().plot = module.attr("PlotError");
  Classes().file = module.attr("FileError");
}

void RaiseStepError(const StepFailure& failure) {
  // Raise does not return, so the line below it handles plot failures only; there start is True
  // for StartPlot alone.
  if (failure.place == StopPlace::Step) Raise(Classes().step, failure.message, failure.step);
  Raise(Classes().plot, failure.message, failure.step, failure.place == StopPlace::StartPlot);
}

void RaiseFileError(const std::string& message, const std::string& path) {
  // Both arguments are strings, so swapping them would still compile; the message comes first, as
  // in FileError.__init__.
  Raise(Classes().file, message, path);
}

}  // namespace tessaline::python
