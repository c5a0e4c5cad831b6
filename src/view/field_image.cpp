#include "view/field_image.h"

namespace tessaline {

FieldImage::FieldImage() : image_(kWidth, kHeight, QImage::Format_RGB32) { image_.fill(Qt::black); }

void FieldImage::ClearField() { image_.fill(Qt::black); }

void FieldImage::SetPixel(std::int64_t x, std::int64_t y, QRgb colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  image_.setPixel(static_cast<int>(x), static_cast<int>(y), colour);
}

}  // namespace tessaline
