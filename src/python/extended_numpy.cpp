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

namespace {

// The numbers of `value` as a longdouble array, refusing what is not a real number: texts,
// None and other objects, complex numbers, records.
py::array NumbersOf(py::handle value) {
  if (value.is_none()) throw py::type_error("expected a number, not None");
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value))
    throw py::type_error("expected a number, not a text: read texts with text_to_number");
  const py::array numbers = py::module_::import("numpy").attr("asarray")(value);
  const char kind = numbers.dtype().kind();
  if (kind == 'U' || kind == 'S')
    throw py::type_error("expected numbers, not texts: read texts with text_to_number");
  if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f')
    throw py::type_error("expected real numbers, not " +
                         py::str(numbers.dtype()).cast<std::string>());
  return numbers.attr("astype")(py::dtype::of<Extended>());
}

}  // namespace

TaonArray RowOf(py::handle value) {
  const py::object numpy = py::module_::import("numpy");
  const py::tuple shape = py::make_tuple(kTaonCount);
  const auto row = py::array_t<Extended, py::array::c_style>::ensure(
      numpy.attr("broadcast_to")(NumbersOf(value), shape));
  if (!row) throw py::error_already_set();
  TaonArray result;
  std::memcpy(&result, row.data(), sizeof result);
  return result;
}

Extended ToExtended(py::handle value) {
  const py::array number = NumbersOf(value);
  if (number.ndim() != 0) throw py::type_error("expected one number");
  Extended result;
  std::memcpy(&result, number.data(), sizeof result);
  return result;
}

py::object ExtendedScalar(Extended value) {
  py::array_t<Extended> array(std::vector<py::ssize_t>{});
  std::memcpy(array.mutable_data(), &value, sizeof value);
  return array[py::tuple()];
}

}  // namespace tessaline::python
