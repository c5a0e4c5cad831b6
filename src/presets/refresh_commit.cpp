#include "presets/refresh_commit.h"

#include <array>
#include <cstddef>

namespace tessaline {

void CommitRefresh(TaonState& state, const ShownTable& shown, TaonRecord& record) {
  const Extended different = shown.different();
  std::array<std::array<Extended, kTaonQuantityCount>, kTaonCount> columns{};
  for (int i = 0; i < kTaonCount; ++i) {
    for (const QuantityInfo& info : kTaonQuantities) {
      columns[i][static_cast<std::size_t>(info.quantity)] =
          info.kind == QuantityKind::Parameter ? (state.*info.shown)[i]
                                               : shown.number(i, info.quantity);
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

  for (const QuantityInfo& info : kTaonQuantities)
    for (int i = 0; i < kTaonCount; ++i)
      record.Set(info.quantity, i, columns[i][static_cast<std::size_t>(info.quantity)]);
  record.SetDifferent(state.Different);
  state.StepCount = 0;
}

}  // namespace tessaline
