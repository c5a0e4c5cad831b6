#pragma once

#include "numeric/extended.h"
#include "model/structure.h"
#include "model/taon_quantities.h"
#include "model/taon_state.h"

namespace tessaline {

// The initial values of one Structure: a row of taons 1 to 7 per quantity.
using PresetTable = TableRows;

// The time step that every preset and the parameter table's load set.
inline constexpr Extended kPresetDifferent = 0.0005L;

// The start-up state, which is also the ReversibleRotor preset.
const PresetTable& StartUpTable();

// The preset of a Structure; nullptr for TableOfData, whose numbers come from the table.
const PresetTable* PresetFor(Structure structure);

// The state half of loading a preset: A to D, shown, committed and computed positions and
// speeds from the table, and Different := 0.0005. Nothing else of the state changes.
void LoadPresetIntoState(const PresetTable& table, TaonState& state);

}  // namespace tessaline
