#include "presets/table_commands.h"

namespace tessaline {

void ShowTable(const TaonState& state, const TableEdits& edits) {
  for (int i = 0; i < kTaonCount; ++i) {
    for (const QuantityInfo& info : kTaonQuantities) edits.show(i, info.quantity, (state.*info.shown)[i]);
  }
}

PresetTable ReadTable(const ShownTable& shown) {
  PresetTable table;
  for (int i = 0; i < kTaonCount; ++i) {
    for (const QuantityInfo& info : kTaonQuantities) (table.*info.row)[i] = shown.number(i, info.quantity);
  }
  return table;
}

void LoadPreset(const PresetTable& table, TaonState& state, const TableEdits& edits) {
  LoadPresetIntoState(table, state);
  ShowTable(state, edits);
  edits.showDifferent(state.Different);
}

void LoadTable(TaonState& state, const TableEdits& edits) {
  LoadPreset(ReadTable(edits.read), state, edits);
}

void RefreshState(Structure structure, TaonState& state, const TableEdits& edits,
                  TaonRecord& fileRecord) {
  if (const PresetTable* preset = PresetFor(structure)) {
    LoadPreset(*preset, state, edits);
  } else {
    LoadTable(state, edits);
  }
  CommitRefresh(state, edits.read, fileRecord);
}

void OpenRecord(const TaonRecord& record, TaonState& state, const TableEdits& edits,
                TaonRecord& fileRecord) {
  fileRecord = record;
  LoadRecordIntoState(record, state);
  ShowTable(state, edits);
  edits.showDifferent(state.Different);
}

}  // namespace tessaline
