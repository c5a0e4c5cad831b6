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

}  // namespace tessaline
