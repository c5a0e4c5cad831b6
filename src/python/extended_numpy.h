#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cfloat>
#include <string_view>

#include "numeric/extended.h"
#include "model/taon_state.h"

namespace tessaline::python {

namespace py = pybind11;

// numpy.longdouble on x86-64 Linux is the x87 extended format, padded to 16 bytes, so values
// pass between it and Extended as their 10 bytes and no bit is lost. The state's rows and the
// traces are seen from numpy in place, so Extended must also lie in memory as it does (the
// hardware type is it; the software type keeps the same 10 bytes first in 16). Raises
// ImportError where that is not so.
using NumpyLongDouble = long double;
static_assert(LDBL_MANT_DIG == 64, "the module passes numbers as numpy.longdouble, the x87 format");
static_assert(sizeof(Extended) == sizeof(NumpyLongDouble));
void CheckLongDouble();

// A writable numpy view of one row of the state that keeps `owner`, the State, alive.
py::array RowView(py::handle owner, TaonArray& row);

// The seven numbers of `value`, or one for all seven, as numpy.longdouble: exactly from a
// float, a longdouble or an int that fits, to the nearest from a larger int, OverflowError
// for an int beyond the largest finite number. None, True and False, texts, complex numbers
// and other objects are refused with TypeError, a wrong length with ValueError ("x needs 7
// numbers, got 5", `name` the row's), before anything is written.
TaonArray RowOf(py::handle value, std::string_view name);

// One number as RowOf converts it; a text is refused with TypeError, so that no number is
// parsed by another reader than the program's.
Extended ToExtended(py::handle value);

// The value as a numpy.longdouble, bytes kept.
py::object ExtendedScalar(Extended value);

}  // namespace tessaline::python
