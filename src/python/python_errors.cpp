#include "python_errors.h"

#include <pybind11/eval.h>

#include "file/file_error.h"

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

    Its text says what happened, as tessaline-run says it: "x.tess is a folder",
    "x.tess is not a file" (a FIFO, a device, a socket), "x.tess is a loop of
    symbolic links", "x.tess has no reader" (a FIFO that nothing reads),
    "x.tess: File not found", "x.tess: Disk full" ...
    message: the program's message, the window's: "File not found", "Read
        beyond end of file", "File access denied" (also for a folder or a file
        of another kind than a regular one), "Disk full", "I/O error 40" ...
    filename: the path.
    """

    def __init__(self, message: str, filename: str, text: str | None = None) -> None:
        """The error of the file at `filename`, with the program's message and the text
        that says what happened, "FILENAME: MESSAGE" unless given."""
        # One argument: OSError would take two as an error number and its text.
        super().__init__(f"{filename}: {message}" if text is None else text)
        self.message = message
        self.filename = filename

    def __reduce__(self):
        return type(self), (self.message, self.filename, str(self))

    def __str__(self) -> str:
        return self.args[0]
)";

struct ErrorClasses {
  py::object step, plot, file;
};

ErrorClasses& Classes() {
  // Lives as long as the interpreter, like the module that holds the classes too.
  static ErrorClasses* const kClasses = new ErrorClasses();
  return *kClasses;
}

// A text that holds a path as the system takes it, decoded as os.fsdecode does, so that a
// name that is not UTF-8 comes back as Python spelt it.
py::str FileSystemText(const std::string& text) {
  PyObject* const decoded =
      PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

template <class... Arguments>
[[noreturn]] void Raise(const py::object& type, Arguments&&... arguments) {
  const py::object error = type(std::forward<Arguments>(arguments)...);
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

}  // namespace

void DefineErrors(py::module_& module) {
  // The classes' texts are tessaline-run's, from the same function.
  module.def(
      "_stop_message",
      [](int place, std::int64_t step, const std::string& message) {
        if (place < 0 || place > 2) throw py::value_error("place is 0, 1 or 2");
        return StopMessage(static_cast<StopPlace>(place), step, message);
      },
      "_stop_message(place, step, message)\n--\n\n"
      "The text of a stopped run: place 0 a step, 1 the plot of the start, 2 a plot\n"
      "after a step.");
  py::exec(kErrorClasses, module.attr("__dict__"));
  Classes().step = module.attr("StepError");
  Classes().plot = module.attr("PlotError");
  Classes().file = module.attr("FileError");
}

void RaiseStepError(const StepFailure& failure) {
  if (failure.place == StopPlace::Step) Raise(Classes().step, failure.message, failure.step);
  Raise(Classes().plot, failure.message, failure.step, failure.place == StopPlace::StartPlot);
}

void RaiseFileError(const std::exception& error, const std::string& path) {
  Raise(Classes().file, py::str(error.what()), FileSystemText(path),
        FileSystemText(FileFailure(path, error)));
}

}  // namespace tessaline::python
