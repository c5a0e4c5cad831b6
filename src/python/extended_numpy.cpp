#include "extended_numpy.h"

#include <cstring>
#include <limits>

#include "model/extended_bits.h"

namespace tessaline::python {

namespace {

// The value bytes of a number laid out as Extended lays out its own: the 80-bit layout first.
bool SameObjectBytes(Extended value, NumpyLongDouble number) {
  unsigned char a[sizeof value], b[sizeof number];
  std::memcpy(a, &value, sizeof value);
  std::memcpy(b, &number, sizeof number);
  return std::memcmp(a, b, kExtendedValueBytes) == 0;
}

}  // namespace

void CheckLongDouble() {
  const py::dtype type = py::dtype::of<NumpyLongDouble>();
  const py::object info = py::module_::import("numpy").attr("finfo")(type);
  if (type.itemsize() != static_cast<py::ssize_t>(sizeof(Extended)) ||
      info.attr("nmant").cast<int>() != std::numeric_limits<Extended>::digits - 1 ||
      !SameObjectBytes(-200, -200.0L) || !SameObjectBytes(0.0005L, 0.0005L)) {
    throw py::import_error("tessaline needs numpy.longdouble to be the 80-bit x87 extended format");
  }
}

py::array RowView(py::handle owner, TaonArray& row) {
  return py::array_t<NumpyLongDouble>({static_cast<py::ssize_t>(row.size())},
                                      {static_cast<py::ssize_t>(sizeof(Extended))},
                                      reinterpret_cast<NumpyLongDouble*>(row.data()), owner);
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
  return numbers.attr("astype")(py::dtype::of<NumpyLongDouble>());
}

}  // namespace

TaonArray RowOf(py::handle value) {
  const py::object numpy = py::module_::import("numpy");
  const py::tuple shape = py::make_tuple(kTaonCount);
  const auto row = py::array_t<NumpyLongDouble, py::array::c_style>::ensure(
      numpy.attr("broadcast_to")(NumbersOf(value), shape));
  if (!row) throw py::error_already_set();
  TaonArray result;
  for (int i = 0; i < kTaonCount; ++i)
    result[i] = LoadBytes(reinterpret_cast<const unsigned char*>(row.data() + i));
  return result;
}

Extended ToExtended(py::handle value) {
  const py::array number = NumbersOf(value);
  if (number.ndim() != 0) throw py::type_error("expected one number");
  return LoadBytes(static_cast<const unsigned char*>(number.data()));
}

py::object ExtendedScalar(Extended value) {
  py::array_t<NumpyLongDouble> array(std::vector<py::ssize_t>{});
  auto* bytes = reinterpret_cast<unsigned char*>(array.mutable_data());
  std::memset(bytes, 0, sizeof(NumpyLongDouble));
  StoreBytes(value, bytes);
  return array[py::tuple()];
}

}  // namespace tessaline::python
