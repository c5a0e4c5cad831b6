#pragma once

#include <cstddef>
#include <vector>

#include "field/colours.h"

namespace tessaline {

// A place on a picture, in pixels from its top-left corner, y downwards.
struct PixelPoint {
  int x = 0;
  int y = 0;
};

// The pixels x to x + width - 1 across and y to y + height - 1 down.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Pixels that someone else owns, read row by row: pixel (x, y) is pixels[y * stride + x].
struct PixelView {
  const Rgb* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // pixels from one row's start to the next's
};

// An opaque picture of width x height pixels, row by row, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  // The pixel at (x, y), which must lie on the picture.
  Rgb Pixel(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// A picture of the size given with every pixel the colour given; a size below 0 counts as 0.
Image FilledImage(int width, int height, Rgb colour);

// The image's pixels as a view, valid while the image lives unchanged in size.
PixelView ViewOf(const Image& image);

// The pixels as 8-bit red, green and blue bytes, row after row without gaps: 3 x width x
// height bytes from `out` on, as PNG rows and numpy's (height, width, 3) arrays take them.
void CopyRgbBytes(PixelView pixels, unsigned char* out);

}  // namespace tessaline
