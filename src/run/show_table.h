#pragma once

#include <string>

#include "model/taon_state.h"

namespace tessaline {

// The state as the parameter table shows it: the header line "Taon", "A", "B", "C", "D",
// "X", "Y", "SpeedX", "SpeedY"; one line per taon: i, A, B, C, D, X, Y, SpeedX, SpeedY
// (positions and speeds the committed ones), each number in the number text with the given
// decimal separator; fields separated by tabs. Then the line "Different", a tab and the time
// step.
std::string ShowTableText(const TaonState& state, char separator);

}  // namespace tessaline
