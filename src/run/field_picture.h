#pragma once

#include <string>

#include "numeric/extended.h"
#include "model/taon_state.h"
#include "view/field_image.h"

class QImage;

namespace tessaline {

// The window's field, drawn without a window: the window's own FieldImage and PlotTaons, so
// the picture has the very pixels that the window would show.
class FieldPicture {
 public:
  explicit FieldPicture(int scaleButton);  // Sc1 to Sc6 as 1 to 6

  // ClearField, then PlotTaons: the field right after a load.
  void Redraw(TaonState& state);
  // PlotTaons alone: the field after a step, trails kept. Throws TessalineError when a
  // position is beyond the pixel range.
  void Plot(TaonState& state);

  // The field as a PNG file's bytes.
  std::string Png() const;
  // The field's pixels, kWidth x kHeight of FieldImage.
  const QImage& image() const { return field_.image(); }

 private:
  FieldImage field_;
  Extended factor_;
};

// An image as a PNG file's bytes; throws TessalineError when it cannot be encoded.
std::string PngOf(const QImage& image);

}  // namespace tessaline
