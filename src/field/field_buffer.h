#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "field/colours.h"
#include "field/image.h"

namespace tessaline {

// The black field on which each taon leaves one pixel per plot: the client area left of the
// window's panel, 493 x 526. A plain buffer with the layout of Qt's Format_RGB32 (one
// 0xffRRGGBB word per pixel, rows without padding), so that the window can show it through a
// QImage made over data() without a copy, and the runner can write it as a PNG.
class FieldBuffer {
 public:
  static constexpr int kWidth = 493;
  static constexpr int kHeight = 526;
  static constexpr int kBytesPerLine = kWidth * static_cast<int>(sizeof(Rgb));

  FieldBuffer();

  // Paints the whole field black.
  void ClearField();
  // Sets one pixel in client-area coordinates; a pixel off the field is not drawn.
  void SetPixel(std::int64_t x, std::int64_t y, Rgb colour);
  // The pixel at (x, y), which must lie on the field.
  Rgb Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * kWidth + x)]; }

  // The first pixel of the top row; kHeight rows of kWidth pixels follow one another.
  const Rgb* data() const { return pixels_.data(); }

  // The part of the field changed since the last call, in whole 32 x 32 tiles clipped to the
  // field, one rectangle per run of changed tiles in a row, top row first; and forgets it.
  // The screen needs to copy only that part, a few small squares around each trail's head.
  std::vector<PixelRect> TakeChanges();

 private:
  static constexpr int kTileShift = 5;  // tiles of 32 x 32 pixels
  static constexpr int kTileColumns = (kWidth + (1 << kTileShift) - 1) >> kTileShift;
  static constexpr int kTileRows = (kHeight + (1 << kTileShift) - 1) >> kTileShift;

  std::vector<Rgb> pixels_;
  std::bitset<kTileColumns * kTileRows> changed_;
};

// The field's pixels as a view, valid while the field lives.
PixelView ViewOf(const FieldBuffer& field);

}  // namespace tessaline
