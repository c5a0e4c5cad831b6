#include "python_errors.h"

#include "bindings.h"
#include "file/file_error.h"

namespace tessaline::python {

namespace {

// The package's own classes, from tessaline/_errors.py, which the package imports right after
// this extension; it is in sys.modules before anything can fail.
py::object ErrorClass(const char* name) {
  return py::module_::import("tessaline._errors").attr(name);
}

// A text that holds a path as the system takes it, decoded as os.fsdecode does, so that a
// name that is not UTF-8 comes back as Python spelt it.
py::str FileSystemText(const std::string& text) {
  PyObject* const decoded =
      PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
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

void BindErrors(py::module_& module) {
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
}

void RaiseStepError(const StepFailure& failure) {
  if (failure.place == StopPlace::Step)
    Raise(ErrorClass("StepError"), failure.message, failure.step);
  Raise(ErrorClass("PlotError"), failure.message, failure.step,
        failure.place == StopPlace::StartPlot);
}

void RaiseFileError(const std::exception& error, const std::string& path) {
  Raise(ErrorClass("FileError"), py::str(error.what()), FileSystemText(path),
        FileSystemText(FileFailure(path, error)));
}

}  // namespace tessaline::python
