#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

#include <string>

#include "model/structure.h"
#include "model/time_step.h"

namespace tessaline::python {

namespace py = pybind11;

// The window's options as the module takes them: a Structure and a form of the law by their
// names, the hand-brake by its button's number 1 to 5, as tessaline-run takes them. A name
// or number not among them raises ValueError naming those it takes; another type TypeError.
Structure StructureOf(py::handle name);
Structure PresetStructureOf(py::handle name);  // one with a preset: not TableOfData
InteractionForm FormOf(py::handle name);
HandBrake BrakeOf(py::handle level);
int BrakeLevel(HandBrake brake);  // 1 to 5

// The options of one call: each given one replaces the state's, None keeps it.
StepOptions ChosenOptions(StepOptions options, py::handle structure, py::handle form,
                          py::handle brake);

// The names, as tuples for the module's STRUCTURES, PRESETS and FORMS.
py::tuple StructureNames(bool presetsOnly);
py::tuple FormNames();

// The scale button Sc1 to Sc6 as 1 to 6; ValueError otherwise.
int ScaleButtonOf(py::handle scale);

// A count of steps (n, steps, every): any integer, numpy's included, but not True or False,
// which TypeError refuses; OverflowError beyond 64 bits. `what` names it in the messages.
std::int64_t CountOf(py::handle count, const char* what);

}  // namespace tessaline::python
