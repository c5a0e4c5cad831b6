#include "field/field_buffer.h"

#include <algorithm>

namespace tessaline {

FieldBuffer::FieldBuffer() : pixels_(static_cast<std::size_t>(kWidth * kHeight)) { ClearField(); }

void FieldBuffer::ClearField() {
  std::fill(pixels_.begin(), pixels_.end(), kBlack);
  changed_.set();
}

void FieldBuffer::SetPixel(std::int64_t x, std::int64_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  pixels_[static_cast<std::size_t>(y * kWidth + x)] = colour;
  changed_.set(static_cast<std::size_t>((y >> kTileShift) * kTileColumns + (x >> kTileShift)));
}

std::vector<PixelRect> FieldBuffer::TakeChanges() {
  std::vector<PixelRect> changes;
  constexpr int kTile = 1 << kTileShift;
  const auto changed = [this](int row, int column) {
    return changed_.test(static_cast<std::size_t>(row * kTileColumns + column));
  };
  for (int row = 0; row < kTileRows; ++row) {
    int column = 0;
    while (column < kTileColumns) {
      if (!changed(row, column)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < kTileColumns && changed(row, column)) ++column;
      // The tiles of the last column and row reach past the field's edge.
      const int x = first * kTile;
      const int y = row * kTile;
      changes.push_back(PixelRect{x, y, std::min(column * kTile, kWidth) - x,
                                  std::min(y + kTile, kHeight) - y});
    }
  }
  changed_.reset();
  return changes;
}

PixelView ViewOf(const FieldBuffer& field) {
  return PixelView{field.data(), FieldBuffer::kWidth, FieldBuffer::kHeight,
                   static_cast<std::size_t>(FieldBuffer::kWidth)};
}

}  // namespace tessaline
