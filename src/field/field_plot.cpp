#include "field/field_plot.h"

#include <cstdint>

#include "field/screen_offset.h"

namespace tessaline {

void PlotTaons(TaonState& state, std::optional<Extended> scale, const AReader& readA,
               FieldBuffer& field) {
  for (int i = 0; i < kTaonCount; ++i) {
    if (scale) {
      state.ScreenX[i] = ScreenOffset(state.X[i], *scale);
      state.ScreenY[i] = ScreenOffset(state.Y[i], *scale);
    }
    // A is read before the first pixel; the edits cannot change within a plot, so the reads
    // before the later pixels would give the same values.
    if (i == 0)
      for (int j = 0; j < kTaonCount; ++j) state.A[j] = readA(j);
    const Rgb colour = state.A[i] == 0 ? kBlack : kTaonColours[i];
    field.SetPixel(std::int64_t{kFieldCentre} + state.ScreenX[i],
                   std::int64_t{kFieldCentre} + state.ScreenY[i], colour);
  }
}

}  // namespace tessaline
