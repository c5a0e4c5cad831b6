#pragma once

#include <QImage>
#include <QRegion>
#include <bitset>
#include <cstdint>

namespace tessaline {

// The black field on which each taon leaves one pixel per plot: the client area left of the
// window's panel, 493 x 526. It needs no window, so the batch runner draws the same pixels.
class FieldImage {
 public:
  static constexpr int kWidth = 493;
  static constexpr int kHeight = 526;

  FieldImage();

  // Paints the whole field black.
  void ClearField();
  // Sets one pixel in client-area coordinates; a pixel off the field is not drawn.
  void SetPixel(std::int64_t x, std::int64_t y, QRgb colour);

  const QImage& image() const { return image_; }

  // The part of the field changed since the last call, in whole tiles, and forgets it: the
  // screen needs to copy only that part, a few small squares around each trail's head.
  QRegion TakeChanges();

 private:
  static constexpr int kTileShift = 5;  // tiles of 32 x 32 pixels
  static constexpr int kTileColumns = (kWidth + (1 << kTileShift) - 1) >> kTileShift;
  static constexpr int kTileRows = (kHeight + (1 << kTileShift) - 1) >> kTileShift;

  QImage image_;
  std::bitset<kTileColumns * kTileRows> changed_;
};

}  // namespace tessaline
