#include "sweep/picture_style.h"

#include <cstdio>

#include "field/canvas.h"
#include "numeric/error.h"
#include "sweep/heat_map.h"
#include "text/number_text.h"

namespace tessaline {

std::string LegendNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string AxisLabel(const std::string& text) {
  constexpr std::size_t kLongest = 10;
  if (text.size() <= kLongest) return text;
  try {
    return LegendNumber(static_cast<double>(TextToNumber(text, '.')));
  } catch (const TessalineError&) {
    return text.substr(0, kLongest);
  }
}

void DrawCross(Image& image, PixelRect r, int penWidth) {
  const int right = r.x + r.width - 1, bottom = r.y + r.height - 1;
  DrawLine(image, {r.x, r.y}, {right, bottom}, penWidth, kBlack);
  DrawLine(image, {right, r.y}, {r.x, bottom}, penWidth, kBlack);
}

void DrawErrorKey(Image& image, PixelRect r) {
  FillRect(image, r, kErrorGrey);
  DrawCross(image, r, 1);
}

}  // namespace tessaline
