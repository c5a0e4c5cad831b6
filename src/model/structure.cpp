#include "model/structure.h"

namespace tessaline {

namespace {

constexpr std::array<StructureRule, kStructureCount> kRules{{
    {Structure::TableOfData, "TableOfData", 7, true, false},
    {Structure::Rocket, "Rocket", 7, true, false},
    {Structure::ReversibleRotor, "ReversibleRotor", 6, true, true},
    {Structure::DispersibleRotor, "DispersibleRotor", 6, true, false},
    {Structure::Sling1, "Sling1", 3, true, true},
    {Structure::Sling2, "Sling2", 3, true, false},
    {Structure::BaronM, "BaronM", 3, true, false},
    {Structure::BaronMandHorse, "BaronMandHorse", 5, true, false},
    {Structure::ElementarySwifter, "ElementarySwifter", 2, false, false},
    {Structure::NoSwifter, "NoSwifter", 2, false, false},
}};

constexpr std::array<std::string_view, kInteractionFormCount> kFormNames{"E", "PE", "PES", "PESE"};

// Each factor is the extended value nearest to its decimal.
constexpr std::array<Extended, kHandBrakeCount> kBrakeFactors{
    1.0L, 0.99994999875L, 0.999499875L, 0.995L, 0.949L};

}  // namespace

const std::array<StructureRule, kStructureCount>& StructureRules() { return kRules; }

const StructureRule& RuleOf(Structure structure) { return kRules[static_cast<int>(structure)]; }

std::optional<Structure> StructureNamed(std::string_view name) {
  for (const StructureRule& rule : kRules)
    if (rule.name == name) return rule.structure;
  return std::nullopt;
}

std::string_view FormName(InteractionForm form) { return kFormNames[static_cast<int>(form)]; }

std::optional<InteractionForm> FormNamed(std::string_view name) {
  for (int i = 0; i < kInteractionFormCount; ++i)
    if (kFormNames[i] == name) return static_cast<InteractionForm>(i);
  return std::nullopt;
}

Extended BrakeFactor(HandBrake brake) { return kBrakeFactors[static_cast<int>(brake)]; }

}  // namespace tessaline
