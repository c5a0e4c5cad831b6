#include "extended_numpy.h"

#include <cstring>
#include <limits>

namespace tessaline::python {

void CheckLongDouble() {
  const py::dtype type = py::dtype::of<Extended>();
  const py::object info = py::module_::import("numpy").attr("finfo")(type);
  if (type.itemsize() != static_cast<py::ssize_t>(sizeof(Extended)) ||
      info.attr("nmant").cast<int>() != std::numeric_limits<Extended>::digits - 1) {
    throw py::import_error("tessaline needs numpy.longdouble to be the 80-bit x87 extended format");
  }
}

py::array RowView(py::handle owner, TaonArray& row) {
  return py::array_t<Extended>({static_cast<py::ssize_t>(row.size())},
                               {static_cast<py::ssize_t>(sizeof(Extended))}, row.data(), owner);
}

void AssignRow(py::handle owner, TaonArray& row, py::handle value) {
  const py::array numbers = py::module_::import("numpy").attr("asarray")(value);
  if (const char kind = numbers.dtype().kind(); kind == 'U' || kind == 'S')
    throw py::type_error("expected numbers, not texts: read texts with text_to_number");
  RowView(owner, row).attr("__setitem__")(py::ellipsis(), numbers);
}

Extended ToExtended(py::handle value) {
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value))
    throw py::type_error("expected a number, not a text: read texts with text_to_number");
  const auto array = py::array_t<Extended, py::array::forcecast>::ensure(value);
  if (!array || array.ndim() != 0) throw py::type_error("expected one number");
  Extended result;
  std::memcpy(&result, array.data(), sizeof result);
  return result;
}

py::object ExtendedScalar(Extended value) {
  py::array_t<Extended> array(std::vector<py::ssize_t>{});
  std::memcpy(array.mutable_data(), &value, sizeof value);
  return array[py::tuple()];
}

}  // namespace tessaline::python
