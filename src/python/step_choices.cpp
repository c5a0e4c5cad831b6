#include "step_choices.h"

#include <string_view>

#include "bindings.h"
#include "field/screen_offset.h"
#include "presets/preset_tables.h"

namespace tessaline::python {

namespace {

std::string Joined(const py::tuple& names) {
  std::string text;
  for (const py::handle name : names) {
    if (!text.empty()) text += ", ";
    text += name.cast<std::string>();
  }
  return text;
}

std::string NameOf(py::handle name, const char* what) {
  if (!py::isinstance<py::str>(name))
    throw py::type_error(std::string(what) + " is named by a str, not " +
                         py::str(py::type::handle_of(name).attr("__name__")).cast<std::string>());
  return name.cast<std::string>();
}

// A whole number in [1, count], not a bool; `what` names it in the messages.
int LevelOf(py::handle level, int count, const std::string& what) {
  // Any integer, numpy's included, but not True or False.
  PyObject* const index = py::isinstance<py::bool_>(level) ? nullptr : PyNumber_Index(level.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error(what + " is a whole number from 1 to " + std::to_string(count));
  }
  const py::int_ value = py::reinterpret_steal<py::int_>(index);
  if (value < py::int_(1) || value > py::int_(count)) {
    throw py::value_error(py::str(py::handle(value)).cast<std::string>() + " is not " + what +
                          ": a whole number from 1 to " + std::to_string(count));
  }
  return value.cast<int>();
}

}  // namespace

Structure StructureOf(py::handle name) {
  const std::string text = NameOf(name, "a Structure");
  if (const auto structure = StructureNamed(text)) return *structure;
  throw py::value_error("'" + text + "' is not a Structure: one of " +
                        Joined(StructureNames(false)));
}

Structure PresetStructureOf(py::handle name) {
  const std::string text = NameOf(name, "a preset");
  const auto structure = StructureNamed(text);
  if (structure && PresetFor(*structure) != nullptr) return *structure;
  throw py::value_error("'" + text + "' is not a preset Structure: one of " +
                        Joined(StructureNames(true)));
}

InteractionForm FormOf(py::handle name) {
  const std::string text = NameOf(name, "a form of the law");
  if (const auto form = FormNamed(text)) return *form;
  throw py::value_error("'" + text + "' is not a form of the law: one of " + Joined(FormNames()));
}

HandBrake BrakeOf(py::handle level) {
  return static_cast<HandBrake>(LevelOf(level, kHandBrakeCount, "a hand-brake level") - 1);
}

int BrakeLevel(HandBrake brake) { return static_cast<int>(brake) + 1; }

StepOptions ChosenOptions(StepOptions options, py::handle structure, py::handle form,
                          py::handle brake) {
  if (!structure.is_none()) options.structure = StructureOf(structure);
  if (!form.is_none()) options.form = FormOf(form);
  if (!brake.is_none()) options.brake = BrakeOf(brake);
  options.showTime = false;
  return options;
}

py::tuple StructureNames(bool presetsOnly) {
  py::list names;
  for (const StructureRule& rule : StructureRules()) {
    if (!presetsOnly || PresetFor(rule.structure) != nullptr)
      names.append(py::str(rule.name.data(), rule.name.size()));
  }
  return py::tuple(names);
}

py::tuple FormNames() {
  py::list names;
  for (int f = 0; f < kInteractionFormCount; ++f) {
    const std::string_view name = FormName(static_cast<InteractionForm>(f));
    names.append(py::str(name.data(), name.size()));
  }
  return py::tuple(names);
}

int ScaleButtonOf(py::handle scale) {
  return LevelOf(scale, static_cast<int>(kScaleFactors.size()), "a scale button");
}

std::int64_t CountOf(py::handle count, const char* what) {
  PyObject* const index = py::isinstance<py::bool_>(count) ? nullptr : PyNumber_Index(count.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + " is a whole number of steps, not " +
                         py::str(py::type::handle_of(count).attr("__name__")).cast<std::string>());
  }
  const py::object value = py::reinterpret_steal<py::object>(index);
  const long long result = PyLong_AsLongLong(value.ptr());
  if (result == -1 && PyErr_Occurred()) throw py::error_already_set();
  return result;
}

void BindNames(py::module_& module) {
  module.attr("STRUCTURES") = StructureNames(false);
  module.attr("PRESETS") = StructureNames(true);
  module.attr("FORMS") = FormNames();
}

}  // namespace tessaline::python
