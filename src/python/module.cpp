// The extension _tessaline under the package tessaline: its parts, and the functions of the
// module that belong to no class.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "bindings.h"
#include "extended_numpy.h"
#include "field_array.h"
#include "numeric/error.h"
#include "python_state.h"
#include "step_choices.h"
#include "text/number_text.h"

namespace tessaline::python {

namespace {

char SeparatorOf(const std::string& separator) {
  if (separator != "." && separator != ",")
    throw py::value_error("the decimal separator is '.' or ',', not '" + separator + "'");
  return separator[0];
}

}  // namespace

void BindPicture(py::module_& module) {
  module.def(
      "picture",
      [](PythonState& s, py::handle steps, py::handle scale, py::handle structure,
         py::handle form, py::handle brake) {
        return FieldArray(s, CountOf(steps, "steps"), ScaleButtonOf(scale),
                          ChosenOptions(s.options, structure, form, brake));
      },
      py::arg("state"), py::arg("steps"), py::kw_only(), py::arg("scale") = 1,
      py::arg("structure") = py::none(), py::arg("form") = py::none(),
      py::arg("brake") = py::none(),
      "picture(state, steps, *, scale=1, structure=None, form=None, brake=None)\n--\n\n"
      "The field the window shows after a run of `steps` steps from the state: black,\n"
      "one pixel per taon and step in the taon's colour, the taons' starting pixels\n"
      "included, as tessaline-run --png PNG --scale SCALE draws it, pixel for pixel.\n"
      "A (526, 493, 3) numpy uint8 array of red, green and blue: 526 rows from the\n"
      "top, 493 columns from the left; the model's (0, 0) is at row 260, column 260.\n"
      "scale is the scale button Sc1 to Sc6 as 1 to 6 (52, 26, 8.6667, 2.8889, 1 and\n"
      "0.5 pixels per unit). The run is made on a copy: the state does not change.\n"
      "A failed step raises StepError; a position beyond the range of the plot raises\n"
      "PlotError, a StepError whose text is tessaline-run --png's: \"error in the plot\n"
      "at step N: ...\" for the start, \"error in the plot after step N: ...\" after a step.");
}

void BindNumberText(py::module_& module) {
  module.def(
      "number_to_text",
      [](py::handle value, const std::string& separator) {
        return NumberToText(ToExtended(value), SeparatorOf(separator));
      },
      py::arg("value"), py::arg("separator") = ".",
      "number_to_text(value, separator='.')\n--\n\n"
      "The text that the parameter table shows for a number: 15 significant digits,\n"
      "fixed notation from 1E-4 to below 1E15 and scientific beyond (\"5E-5\"),\n"
      "\"NAN\", \"INF\", \"-INF\", and \"0\" for zeros and subnormals. separator is the\n"
      "decimal separator, '.' or ','. value is converted to numpy.longdouble first, an\n"
      "int of any size to the nearest (OverflowError beyond the largest number);\n"
      "True and False are refused with TypeError.");
  module.def(
      "text_to_number",
      [](const std::string& text, const std::string& separator) {
        const char sep = SeparatorOf(separator);
        try {
          return ExtendedScalar(TextToNumber(text, sep));
        } catch (const TessalineError&) {
          // From the text itself, not from what(), which would end at a NUL in it.
          PyErr_SetObject(PyExc_ValueError, py::str(ConversionMessage(text)).ptr());
          throw py::error_already_set();
        }
      },
      py::arg("text"), py::arg("separator") = ".",
      "text_to_number(text, separator='.')\n--\n\n"
      "The numpy.longdouble nearest to a number text as the parameter table reads it:\n"
      "spaces, an optional sign, digits with an optional decimal separator ('.' or\n"
      "','), an optional exponent, spaces. Anything else, or a value too large,\n"
      "raises ValueError(\"'TEXT' is not a valid floating point value\").");
}

}  // namespace tessaline::python

PYBIND11_MODULE(_tessaline, module) {
  using namespace tessaline::python;
  CheckLongDouble();
  // Each docstring begins with its signature in Python's own form, which help() and
  // inspect read; pybind11's would name the C++ types.
  py::options options;
  options.disable_function_signatures();
  module.doc() = "The core of the package tessaline; import tessaline, not this.";
  BindErrors(module);
  BindNames(module);
  BindState(module);
  BindPicture(module);
  BindMovie(module);
  BindNumberText(module);
}
