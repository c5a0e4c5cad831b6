#pragma once

#include <functional>

#include "file/taon_record.h"
#include "model/structure.h"
#include "model/taon_quantities.h"
#include "model/taon_state.h"
#include "numeric/extended.h"
#include "presets/preset_tables.h"
#include "presets/refresh_commit.h"

namespace tessaline {

// The parameter table as a front end holds it: its edits read back as numbers (each read
// throws the conversion error of a text that is none) and written from numbers.
struct TableEdits {
  ShownTable read;
  std::function<void(int taon, TaonQuantity quantity, Extended value)> show;
  std::function<void(Extended value)> showDifferent;
};

// The state's shown numbers into the 56 taon edits, taon by taon in table order; not
// EditDifferent.
void ShowTable(const TaonState& state, const TableEdits& edits);

// The 56 taon edits as numbers; throws at the first that is none, before anything is stored.
PresetTable ReadTable(const ShownTable& shown);

// A preset into the state and the table, with EditDifferent showing the time step 0.0005.
void LoadPreset(const PresetTable& table, TaonState& state, const TableEdits& edits);

// What TableOfData loads: the table's own numbers, as LoadPreset loads a preset's.
void LoadTable(TaonState& state, const TableEdits& edits);

// Refresh up to the redraw: the Structure's preset, or the table under TableOfData, then the
// time step, the record and the step count as CommitRefresh sets them.
void RefreshState(Structure structure, TaonState& state, const TableEdits& edits,
                  TaonRecord& fileRecord);

// Open once the file is read: the record becomes the one Save writes, and goes into the state
// and the table, EditDifferent included. The caller redraws, then loads the table if
// TableOfData is selected (which Open does even when no file was chosen).
void OpenRecord(const TaonRecord& record, TaonState& state, const TableEdits& edits,
                TaonRecord& fileRecord);

}  // namespace tessaline
