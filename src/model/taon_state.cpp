#include "model/taon_state.h"

namespace tessaline {

void SyncNextFromCur(TaonState& state) {
  state.NextX = state.CurX;
  state.NextY = state.CurY;
  state.NextSpeedX = state.CurSpeedX;
  state.NextSpeedY = state.CurSpeedY;
}

Extended MovingMean(const TaonArray& values, int movingCount) {
  Extended sum = 0;
  for (int i = 0; i < movingCount; ++i) sum += values[i];
  return sum / movingCount;
}

}  // namespace tessaline
