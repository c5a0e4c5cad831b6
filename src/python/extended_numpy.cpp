#include "extended_numpy.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "numeric/extended_bits.h"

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

std::string TypeName(py::handle value) {
  return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

// The same value in a numpy.longdouble slot, padding zero.
void PutExtended(Extended value, NumpyLongDouble* slot) {
  auto* bytes = reinterpret_cast<unsigned char*>(slot);
  std::memset(bytes, 0, sizeof(NumpyLongDouble));
  StoreBytes(value, bytes);
}

// None, texts and True and False, which numpy would take as numbers, are not.
void RefuseNonNumber(py::handle value) {
  if (value.is_none()) throw py::type_error("expected a number, not None");
  if (py::isinstance<py::bool_>(value)) throw py::type_error("expected a number, not bool");
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value))
    throw py::type_error("expected a number, not a text: read texts with text_to_number");
}

// A Python int of any size as the nearest Extended, ties to even, as numpy converts those
// that fit in 64 bits; OverflowError for one beyond the largest finite number.
Extended IntegerToExtended(const py::int_& value) {
  const py::int_ zero(0), one(1);
  const bool negative = value < zero;
  const py::object magnitude = negative ? -value : py::object(value);
  const long long bits = magnitude.attr("bit_length")().cast<long long>();
  if (bits == 0) return FromBits(false, 0, 0);
  long long exponent = bits - 1;  // of the leading bit
  std::uint64_t significand = 0;
  if (bits <= 64) {
    significand = magnitude.cast<std::uint64_t>() << (64 - bits);
  } else {
    const py::int_ dropped(bits - 64);
    significand = (magnitude >> dropped).cast<std::uint64_t>();
    const py::object rest = magnitude & ((one << dropped) - one);
    const py::object half = one << py::int_(bits - 65);
    if (rest > half || (rest.equal(half) && (significand & 1) != 0)) {
      if (++significand == 0) {  // rounded up to the next power of two
        significand = kIntegerBit;
        ++exponent;
      }
    }
  }
  if (exponent > kExponentBias)
    throw std::overflow_error("int too large to convert to numpy.longdouble");
  return FromBits(negative, static_cast<int>(exponent + kExponentBias), significand);
}

py::array Converted(const py::array& numbers);

// One element of an array of Python objects: an int of any size, a float or a numpy number;
// anything else is refused with TypeError.
Extended ElementOf(py::handle element) {
  RefuseNonNumber(element);
  if (PyLong_Check(element.ptr()))
    return IntegerToExtended(py::reinterpret_borrow<py::int_>(element));
  const py::object numpy = py::module_::import("numpy");
  if (PyFloat_Check(element.ptr()) || py::isinstance(element, numpy.attr("generic"))) {
    const py::array number = Converted(numpy.attr("asarray")(element));
    return LoadBytes(static_cast<const unsigned char*>(number.data()));
  }
  throw py::type_error("expected real numbers, not " + TypeName(element));
}

// The numbers as a longdouble array of the same shape: by numpy's own exact conversion for
// its integers and floats, one by one for an array of Python objects.
py::array Converted(const py::array& numbers) {
  switch (numbers.dtype().kind()) {
    case 'i':
    case 'u':
    case 'f':
      return numbers.attr("astype")(py::dtype::of<NumpyLongDouble>());
    case 'O': {
      py::array_t<NumpyLongDouble> result(
          std::vector<py::ssize_t>(numbers.shape(), numbers.shape() + numbers.ndim()));
      NumpyLongDouble* slot = result.mutable_data();
      for (const py::handle element : numbers.attr("ravel")())
        PutExtended(ElementOf(element), slot++);
      return result;
    }
    case 'b':
      throw py::type_error("expected numbers, not bool");
    case 'U':
    case 'S':
      throw py::type_error("expected numbers, not texts: read texts with text_to_number");
    default:
      throw py::type_error("expected real numbers, not " +
                           py::str(numbers.dtype()).cast<std::string>());
  }
}

// The numbers of `value` as a longdouble array, refusing what is not a real number: texts,
// None, True and False, other objects, complex numbers, records. Python's own numbers and
// sequences of them are taken one by one, so that no int is rounded through a float on the
// way (numpy makes [-1, 2**63 + 1] floats) and no bool passes among them; numpy's arrays and
// scalars go by their dtype.
py::array NumbersOf(py::handle value) {
  RefuseNonNumber(value);
  const py::object numpy = py::module_::import("numpy");
  const bool fromNumpy =
      py::isinstance(value, numpy.attr("ndarray")) || py::isinstance(value, numpy.attr("generic"));
  return Converted(fromNumpy ? numpy.attr("asarray")(value)
                             : numpy.attr("asarray")(value, py::arg("dtype") = "O"));
}

}  // namespace

TaonArray RowOf(py::handle value, std::string_view name) {
  const py::object numpy = py::module_::import("numpy");
  const py::array numbers = NumbersOf(value);
  // One number for all seven, or seven: anything else is said in the row's own terms, not in
  // numpy's broadcasting.
  if (numbers.ndim() != 0 && !(numbers.ndim() == 1 && numbers.shape(0) == kTaonCount)) {
    const std::string given = numbers.ndim() == 1
                                  ? std::to_string(numbers.shape(0))
                                  : "an array of shape " + py::str(numbers.attr("shape")).cast<std::string>();
    throw py::value_error(std::string(name) + " needs " + std::to_string(kTaonCount) +
                          " numbers, got " + given);
  }
  const py::tuple shape = py::make_tuple(kTaonCount);
  const auto row = py::array_t<NumpyLongDouble, py::array::c_style>::ensure(
      numpy.attr("broadcast_to")(numbers, shape));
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
  PutExtended(value, array.mutable_data());
  return array[py::tuple()];
}

}  // namespace tessaline::python
