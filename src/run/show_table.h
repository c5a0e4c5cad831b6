#pragma once

#include <string>

#include "model/taon_state.h"

namespace tessaline {

// The state as the parameter table shows it, one line per taon:
// i, A, B, C, D, X, Y, SpeedX, SpeedY (positions and speeds the committed ones), separated
// by tabs, each number in the number text with the given decimal separator; then the line
// "Different", a tab and the time step.
std::string ShowTableText(const TaonState& state, char separator);

}  // namespace tessaline
