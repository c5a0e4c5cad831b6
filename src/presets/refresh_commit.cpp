#include "presets/refresh_commit.h"

#include <array>

namespace tessaline {

namespace {

// A record's rows are the table's columns, in the same order.
static_assert(static_cast<int>(RecordRow::A) == static_cast<int>(TaonQuantity::A));
static_assert(static_cast<int>(RecordRow::X) == static_cast<int>(TaonQuantity::X));
static_assert(static_cast<int>(RecordRow::SpeedY) == static_cast<int>(TaonQuantity::SpeedY));
static_assert(kRecordRowCount == kTaonQuantityCount);

bool IsParameter(TaonQuantity quantity) { return quantity < TaonQuantity::X; }

}  // namespace

void CommitRefresh(TaonState& state, const ShownTable& shown, TaonRecord& record) {
  const Extended different = shown.different();
  std::array<std::array<Extended, kTaonQuantityCount>, kTaonCount> columns{};
  for (int i = 0; i < kTaonCount; ++i) {
    for (int q = 0; q < kTaonQuantityCount; ++q) {
      const auto quantity = static_cast<TaonQuantity>(q);
      columns[i][q] = IsParameter(quantity) ? (state.*kShownFrom[q])[i] : shown.number(i, quantity);
    }
  }

  state.Different = different;
  // The positions go from the shown copy into the committed and computed ones: X and Y are
  // what the load has just written and the plot draws, and the law must start from them. The
  // speeds have no shown copy; the computed speed goes into the committed one, the direction
  // in which a step commits, so the next step starts from the speed the load left.
  for (int i = 0; i < kTaonCount; ++i) {
    state.NextX[i] = state.CurX[i] = state.X[i];
    state.CurSpeedX[i] = state.NextSpeedX[i];
  }
  for (int i = 0; i < kTaonCount; ++i) {
    state.NextY[i] = state.CurY[i] = state.Y[i];
    state.CurSpeedY[i] = state.NextSpeedY[i];
  }

  for (int q = 0; q < kTaonQuantityCount; ++q)
    for (int i = 0; i < kTaonCount; ++i) record.Set(static_cast<RecordRow>(q), i, columns[i][q]);
  record.SetDifferent(state.Different);
  state.StepCount = 0;
}

}  // namespace tessaline
