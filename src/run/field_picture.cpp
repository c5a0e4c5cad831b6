#include "run/field_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "numeric/error.h"
#include "view/field_plot.h"
#include "pixels/screen_offset.h"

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

std::string FieldPicture::Png() const { return PngOf(field_.image()); }

std::string PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw TessalineError("The picture could not be encoded as PNG");
  return bytes.toStdString();
}

}  // namespace tessaline
