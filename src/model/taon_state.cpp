#include "model/taon_state.h"

namespace tessaline {

void SyncNextFromCur(TaonState& state) {
  state.NextX = state.CurX;
  state.NextY = state.CurY;
  state.NextSpeedX = state.CurSpeedX;
  state.NextSpeedY = state.CurSpeedY;
}

}  // namespace tessaline
