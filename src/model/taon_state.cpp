#include "model/taon_state.h"

#include <cstring>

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

namespace {

void CopyRow(TaonArray& to, const TaonArray& from) { std::memcpy(&to, &from, sizeof to); }

}  // namespace

void SyncAllFromCur(TaonState& state) {
  CopyRow(state.X, state.CurX);
  CopyRow(state.Y, state.CurY);
  CopyRow(state.NextX, state.CurX);
  CopyRow(state.NextY, state.CurY);
  CopyRow(state.NextSpeedX, state.CurSpeedX);
  CopyRow(state.NextSpeedY, state.CurSpeedY);
}

}  // namespace tessaline
