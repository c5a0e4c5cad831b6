#pragma once

#include <string>
#include <vector>

#include "field/field_buffer.h"
#include "field/png_image.h"
#include "numeric/extended.h"
#include "model/taon_state.h"

namespace tessaline {

// The window's field, drawn without a window: the same FieldBuffer and PlotTaons, so the
// picture has the very pixels that the window would show.
class FieldPicture {
 public:
  explicit FieldPicture(int scaleButton);  // Sc1 to Sc6 as 1 to 6

  // ClearField, then PlotTaons: the field right after a load.
  void Redraw(TaonState& state);
  // PlotTaons alone: the field after a step, trails kept. Throws TessalineError when a
  // position is beyond the pixel range.
  void Plot(TaonState& state);

  // The field as a PNG file's bytes, with the text chunks given.
  std::string Png(const std::vector<PngText>& texts = {}) const;
  // The field's pixels; a run that goes on from a checkpoint puts its trails back there.
  const FieldBuffer& buffer() const { return field_; }
  FieldBuffer& buffer() { return field_; }

 private:
  FieldBuffer field_;
  Extended factor_;
};

}  // namespace tessaline
