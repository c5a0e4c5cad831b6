#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "model/taon_state.h"

namespace tessaline {

// The eight numbers of a taon that its page of the parameter table shows, in table order,
// which is also the order of a record's rows.
enum class TaonQuantity { A, B, C, D, X, Y, SpeedX, SpeedY };
inline constexpr int kTaonQuantityCount = 8;

// What a quantity is to the law: a parameter, which no step changes, a position or a speed.
enum class QuantityKind { Parameter, Position, Speed };

// The numbers of the parameter table, one row per quantity with taons 1 to 7 (positions 0 to
// 6) in each: a preset, or what the window reads back from its edits.
struct TableRows {
  TaonArray A, B, C, D;
  TaonArray X, Y;
  TaonArray SpeedX, SpeedY;
};

// All that the program says about one quantity. The record, the parameter table, --show, the
// trace, Refresh, the sweep's names and the Python rows all read it from here.
struct QuantityInfo {
  TaonQuantity quantity;
  QuantityKind kind;
  std::string_view name;        // the table's head and --show's column: "SpeedX"
  TaonArray TaonState::*shown;  // what the table shows and a save writes: CurX for X
  TaonArray TaonState::*drawn;  // the shown position, which a load sets too; nullptr if none
  TaonArray TaonState::*computed;  // the computed copy, which a load sets too; nullptr if none
  TaonArray TableRows::*row;       // its row of a preset
  std::string_view editName;    // its edits' object names, before the taon digit: "EditSpeedX"
  std::string_view caption;     // its labels' text, before the taon digit: "Speed X"
  std::string_view pythonName;  // the State attribute of the Python module: "speed_x"
  std::string_view knobPrefix;  // a sweep NAME of one entry, before the taon digit: "SpeedX"
};

// One row per quantity, in table order.
// clang-format off
inline constexpr std::array<QuantityInfo, kTaonQuantityCount> kTaonQuantities{{
  {TaonQuantity::A, QuantityKind::Parameter, "A", &TaonState::A, nullptr, nullptr, &TableRows::A, "EditA", "Parametr A", "a", "A"},
  {TaonQuantity::B, QuantityKind::Parameter, "B", &TaonState::B, nullptr, nullptr, &TableRows::B, "EditB", "Parametr B", "b", "B"},
  {TaonQuantity::C, QuantityKind::Parameter, "C", &TaonState::C, nullptr, nullptr, &TableRows::C, "EditC", "Parametr C", "c", "C"},
  {TaonQuantity::D, QuantityKind::Parameter, "D", &TaonState::D, nullptr, nullptr, &TableRows::D, "EditD", "Parametr D", "d", "D"},
  {TaonQuantity::X, QuantityKind::Position, "X", &TaonState::CurX, &TaonState::X, &TaonState::NextX, &TableRows::X, "EditX", "Koordinat X", "x", "X"},
  {TaonQuantity::Y, QuantityKind::Position, "Y", &TaonState::CurY, &TaonState::Y, &TaonState::NextY, &TableRows::Y, "EditY", "Koordinat Y", "y", "Y"},
  {TaonQuantity::SpeedX, QuantityKind::Speed, "SpeedX", &TaonState::CurSpeedX, nullptr, &TaonState::NextSpeedX, &TableRows::SpeedX, "EditSpeedX", "Speed X", "speed_x", "SpeedX"},
  {TaonQuantity::SpeedY, QuantityKind::Speed, "SpeedY", &TaonState::CurSpeedY, nullptr, &TaonState::NextSpeedY, &TableRows::SpeedY, "EditSpeedY", "Speed Y", "speed_y", "SpeedY"},
}};
// clang-format on

// The row of a quantity.
constexpr const QuantityInfo& InfoOf(TaonQuantity quantity) {
  return kTaonQuantities[static_cast<std::size_t>(quantity)];
}

// A quantity's row stands at its place, so that InfoOf finds it.
static_assert([] {
  for (std::size_t q = 0; q < kTaonQuantities.size(); ++q) {
    if (static_cast<std::size_t>(kTaonQuantities[q].quantity) != q) return false;
  }
  return true;
}());

// The state arrays that a load of a quantity writes: the shown one, then the drawn and the
// computed copies where the quantity has them. `visit` takes a TaonArray TaonState::*.
template <typename Visit>
constexpr void ForEachLoaded(const QuantityInfo& info, Visit&& visit) {
  for (TaonArray TaonState::*member : {info.shown, info.drawn, info.computed}) {
    if (member != nullptr) visit(member);
  }
}

}  // namespace tessaline
