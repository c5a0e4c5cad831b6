#include "view/field_plot.h"

#include "view/screen_offset.h"

namespace tessaline {

void PlotTaons(TaonState& state, std::optional<Extended> scale, const AReader& readA,
               FieldImage& field) {
  for (int i = 0; i < kTaonCount; ++i) {
    if (scale) {
      state.ScreenX[i] = ScreenOffset(state.X[i], *scale);
      state.ScreenY[i] = ScreenOffset(state.Y[i], *scale);
    }
    for (int j = 0; j < kTaonCount; ++j) state.A[j] = readA(j);
    const QRgb colour = state.A[i] == 0 ? qRgb(0, 0, 0) : kTaonColours[i];
    field.SetPixel(std::int64_t{kFieldCentre} + state.ScreenX[i],
                   std::int64_t{kFieldCentre} + state.ScreenY[i], colour);
  }
}

}  // namespace tessaline
