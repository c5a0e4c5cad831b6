#pragma once

#include <QImage>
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

 private:
  QImage image_;
};

}  // namespace tessaline
