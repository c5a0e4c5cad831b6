#pragma once

#include <array>
#include <cstdint>

#include "numeric/extended.h"

namespace tessaline {

// The client-area pixel at which the model point (0, 0) is drawn.
inline constexpr int kFieldCentre = 260;

// Pixels per model unit of the scale buttons Sc1 to Sc6: 260 pixels cover 5, 10, 30, 90, 260
// and 520 units. The two inexact ones are the extended values nearest to the decimals.
inline constexpr std::array<Extended, 6> kScaleFactors = {52.0L,   26.0L, 8.6667L,
                                                          2.8889L, 1.0L,  0.5L};

// The pixel offset from the field centre of a coordinate at a scale: the product rounded to
// the nearest integer, ties to even. The product overflowing throws "Floating point overflow";
// a NaN or a product outside the 64-bit integer range throws "Invalid floating point
// operation". Offsets beyond the 32-bit range saturate, so they stay far off the field and
// draw nothing rather than wrapping onto it.
std::int32_t ScreenOffset(Extended coordinate, Extended factor);

}  // namespace tessaline
