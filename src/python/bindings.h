#pragma once

#include <pybind11/pybind11.h>

namespace tessaline::python {

namespace py = pybind11;

// The parts of the extension _tessaline, each defined into the module by its own function in
// the file of what it binds. The package tessaline over it gives them their public names.
void BindErrors(py::module_& module);      // _stop_message, the texts of the exceptions
void BindNames(py::module_& module);       // STRUCTURES, PRESETS and FORMS
void BindState(py::module_& module);       // the class State
void BindPicture(py::module_& module);     // picture
void BindMovie(py::module_& module);       // movie, animation and the class Animation
void BindNumberText(py::module_& module);  // number_to_text and text_to_number

}  // namespace tessaline::python
