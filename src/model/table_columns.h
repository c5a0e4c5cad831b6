#pragma once

#include <string_view>

#include "model/taon_state.h"

namespace tessaline {

// The eight numbers of a taon that its page of the parameter table shows, in table order.
enum class TaonQuantity { A, B, C, D, X, Y, SpeedX, SpeedY };
inline constexpr int kTaonQuantityCount = 8;

// The quantities' names in the runner's table.
inline constexpr std::string_view kQuantityNames[kTaonQuantityCount] = {
    "A", "B", "C", "D", "X", "Y", "SpeedX", "SpeedY"};

// Where the table takes each quantity from: the parameters, and the committed positions and
// speeds. The window's ShowTable and the runner's --show both print these.
inline constexpr TaonArray TaonState::*kShownFrom[kTaonQuantityCount] = {
    &TaonState::A,    &TaonState::B,    &TaonState::C,         &TaonState::D,
    &TaonState::CurX, &TaonState::CurY, &TaonState::CurSpeedX, &TaonState::CurSpeedY,
};

}  // namespace tessaline
