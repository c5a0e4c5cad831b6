#include "view/field_image.h"

#include "view/colours.h"

namespace tessaline {

FieldImage::FieldImage() : image_(kWidth, kHeight, QImage::Format_RGB32) { ClearField(); }

void FieldImage::ClearField() {
  image_.fill(QColor::fromRgb(kBlack));
  changed_.set();
}

void FieldImage::SetPixel(std::int64_t x, std::int64_t y, QRgb colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  image_.setPixel(static_cast<int>(x), static_cast<int>(y), colour);
  changed_.set(static_cast<std::size_t>((y >> kTileShift) * kTileColumns + (x >> kTileShift)));
}

QRegion FieldImage::TakeChanges() {
  QRegion region;
  constexpr int kTile = 1 << kTileShift;
  for (int row = 0; row < kTileRows; ++row) {
    // Each run of changed tiles in a row becomes one rectangle.
    int column = 0;
    while (column < kTileColumns) {
      if (!changed_.test(static_cast<std::size_t>(row * kTileColumns + column))) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < kTileColumns &&
             changed_.test(static_cast<std::size_t>(row * kTileColumns + column))) {
        ++column;
      }
      region += QRect(first * kTile, row * kTile, (column - first) * kTile, kTile)
                    .intersected(image_.rect());
    }
  }
  changed_.reset();
  return region;
}

}  // namespace tessaline
