#pragma once

#include <QRgb>
#include <array>
#include <functional>
#include <optional>

#include "numeric/extended.h"
#include "model/taon_state.h"
#include "view/colours.h"
#include "view/field_image.h"

namespace tessaline {

// The colour of each taon on the field.
inline constexpr std::array<QRgb, kTaonCount> kTaonColours = {kLime, kRed,  kAqua, kLime,
                                                              kRed,  kAqua, kWhite};

// Reads the parameter A of the taon at position i (0 to 6) from wherever the window keeps it.
using AReader = std::function<Extended(int)>;

// Sets one pixel per taon at its shown position. For each taon in turn: its offsets from the
// field centre are computed at the scale factor (kept from the last plot when there is none);
// before the first taon's pixel, A of all seven taons is read afresh; then the taon's pixel
// is set to its colour, or to black when its A is zero. An error from the offsets or from
// readA stops the plot there, with what was stored before it kept.
void PlotTaons(TaonState& state, std::optional<Extended> scale, const AReader& readA,
               FieldImage& field);

}  // namespace tessaline
