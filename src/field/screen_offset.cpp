#include "field/screen_offset.h"

#include <cmath>
#include <limits>

#include "numeric/error.h"
#include "numeric/fp_check.h"

namespace tessaline {

std::int32_t ScreenOffset(Extended coordinate, Extended factor) {
  // The faults are told from the values rather than the flags, which are slow to read and
  // clear and which the plot would read 14 times per step: a finite product of finite
  // numbers is infinite only by overflow; rounding a NaN or an infinity is invalid.
  const Extended product = coordinate * factor;
  if (IsInf(product) && IsFinite(coordinate)) throw TessalineError(kOverflowMessage);

  // 2^63 is exact in the extended format; the rounded value must lie in [-2^63, 2^63).
  constexpr Extended kTwoTo63 = 9223372036854775808.0L;
  // The whole number nearest, ties to even. Below 2^63, adding 2^63 to the magnitude brings
  // the format's unit to 1, which rounds the fraction away as the default mode does, and
  // taking it off again is exact; from 2^63 up every finite value is whole already (and there
  // the sum would round to the unit 2). Infinities and NaNs are left as they are, unflagged.
  const Extended magnitude = Abs(product);
  const Extended whole_magnitude =
      IsFinite(product) && magnitude < kTwoTo63 ? (magnitude + kTwoTo63) - kTwoTo63 : magnitude;
  const Extended rounded = SignBit(product) ? -whole_magnitude : whole_magnitude;
  if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63)) throw TessalineError(kInvalidOperationMessage);

  const auto whole = static_cast<std::int64_t>(rounded);
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(whole < kLow ? kLow : (whole > kHigh ? kHigh : whole));
}

}  // namespace tessaline
