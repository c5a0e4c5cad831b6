#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "numeric/extended.h"

namespace tessaline {

// The ten Structures, in the order in which the step tests them.
enum class Structure {
  TableOfData,
  Rocket,
  ReversibleRotor,
  DispersibleRotor,
  Sling1,
  Sling2,
  BaronM,
  BaronMandHorse,
  ElementarySwifter,
  NoSwifter,
};
inline constexpr int kStructureCount = 10;

// The form of the law under TableOfData.
enum class InteractionForm { E, PE, PES, PESE };
inline constexpr int kInteractionFormCount = 4;

// The five hand-brake buttons, Brake1 (no braking) to Brake5.
enum class HandBrake { Brake1, Brake2, Brake3, Brake4, Brake5 };
inline constexpr int kHandBrakeCount = 5;

// What a Structure switches on in the step and the law.
struct StructureRule {
  Structure structure;
  std::string_view name;   // the button's name, "TableOfData" ... "NoSwifter"
  int movingCount;         // taons 1 to movingCount move, the rest stay fixed
  bool brakesY;            // whether the hand-brake also damps the Y speed
  bool taon7PullsByPE;     // taon 7 acts by the PE kind, every other taon by PES
};

// One row per Structure, in enumeration order.
const std::array<StructureRule, kStructureCount>& StructureRules();
const StructureRule& RuleOf(Structure structure);
std::optional<Structure> StructureNamed(std::string_view name);

std::string_view FormName(InteractionForm form);  // "E", "PE", "PES", "PESE"
std::optional<InteractionForm> FormNamed(std::string_view name);

// The factor that damps a braked speed at every step.
Extended BrakeFactor(HandBrake brake);

}  // namespace tessaline
