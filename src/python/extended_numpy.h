#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "model/extended.h"
#include "model/taon_state.h"

namespace tessaline::python {

namespace py = pybind11;

// numpy.longdouble on x86-64 Linux is the x87 extended format of Extended, padded to 16 bytes
// like it, so values pass between the two as bytes and no bit is lost. Raises ImportError
// where that is not so.
void CheckLongDouble();

// A writable numpy view of one row of the state that keeps `owner`, the State, alive.
py::array RowView(py::handle owner, TaonArray& row);

// Writes `value` into the row as numpy writes into a slice of it: seven numbers, or one for
// all seven, converted to longdouble (exactly, from float, int and longdouble). Texts are
// refused with TypeError, as by ToExtended.
void AssignRow(py::handle owner, TaonArray& row, py::handle value);

// A number as numpy.longdouble converts it, bytes kept; a text is refused with TypeError,
// so that no number is parsed by another reader than the program's.
Extended ToExtended(py::handle value);

// The value as a numpy.longdouble, bytes kept.
py::object ExtendedScalar(Extended value);

}  // namespace tessaline::python
