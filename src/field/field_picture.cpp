#include "field/field_picture.h"

#include <cstddef>

#include "field/field_plot.h"
#include "field/screen_offset.h"

namespace tessaline {

FieldPicture::FieldPicture(int scaleButton)
    : factor_(kScaleFactors.at(static_cast<std::size_t>(scaleButton - 1))) {}

void FieldPicture::Redraw(TaonState& state) {
  field_.ClearField();
  Plot(state);
}

void FieldPicture::Plot(TaonState& state) {
  // The runner has no table: A as loaded is what the window's A edits would read back.
  PlotTaons(
      state, factor_, [&state](int i) { return state.A[i]; }, field_);
}

std::string FieldPicture::Png(const std::vector<PngText>& texts) const {
  return EncodePng(ViewOf(field_), texts);
}

}  // namespace tessaline
