#include "field/image.h"

#include <algorithm>

namespace tessaline {

Image FilledImage(int width, int height, Rgb colour) {
  Image image;
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.pixels.assign(
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), colour);
  return image;
}

PixelView ViewOf(const Image& image) {
  return PixelView{image.pixels.data(), image.width, image.height,
                   static_cast<std::size_t>(image.width)};
}

void CopyRgbBytes(PixelView pixels, unsigned char* out) {
  for (int y = 0; y < pixels.height; ++y) {
    const Rgb* row = pixels.pixels + static_cast<std::size_t>(y) * pixels.stride;
    for (int x = 0; x < pixels.width; ++x) {
      *out++ = static_cast<unsigned char>(RedOf(row[x]));
      *out++ = static_cast<unsigned char>(GreenOf(row[x]));
      *out++ = static_cast<unsigned char>(BlueOf(row[x]));
    }
  }
}

}  // namespace tessaline
