#include "field/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tessaline {

namespace {

void Put(Image& image, std::int64_t x, std::int64_t y, Rgb colour) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  image.pixels[static_cast<std::size_t>(y * image.width + x)] = colour;
}

// The whole number at or below a / b, for b > 0.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t quotient = a / b;
  return a % b != 0 && a < 0 ? quotient - 1 : quotient;
}

// One pixel per step along the longer axis, from end to end. The other coordinate is stepped
// in 16.16 fixed point as Qt steps it: from half a step in when the line rises along the
// longer axis, from the start otherwise, so a line is the same from either end.
void DrawThinLine(Image& image, PixelPoint from, PixelPoint to, Rgb colour) {
  const bool steep = std::abs(to.y - from.y) > std::abs(to.x - from.x);
  // Along the longer axis as `major`, across it as `minor`.
  std::int64_t major0 = steep ? from.y : from.x, minor0 = steep ? from.x : from.y;
  std::int64_t major1 = steep ? to.y : to.x, minor1 = steep ? to.x : to.y;
  if (major0 > major1) {
    std::swap(major0, major1);
    std::swap(minor0, minor1);
  }
  const std::int64_t run = major1 - major0;
  // The slope in 16.16, cut toward zero; a rising line starts half a step up, rounded up.
  const std::int64_t step = run > 0 ? (minor1 - minor0) * 65536 / run : 0;
  const std::int64_t start = minor0 * 65536 + (step > 0 ? step - step / 2 : 0);
  const std::int64_t limit = steep ? image.height : image.width;
  const std::int64_t first = std::max<std::int64_t>(major0, 0);
  const std::int64_t last = std::min<std::int64_t>(major1, limit - 1);
  for (std::int64_t major = first; major <= last; ++major) {
    const std::int64_t minor = FloorDivide(start + (major - major0) * step, 65536);
    if (steep) {
      Put(image, minor, major, colour);
    } else {
      Put(image, major, minor, colour);
    }
  }
}

// Whether value <= bound * sqrt(root), exactly in integers (bound >= 0, root >= 0); a tie
// goes to `onTie`.
bool AtMostScaledRoot(std::int64_t value, std::int64_t bound, std::int64_t root, bool onTie) {
  if (value <= 0) return value < 0 || (bound > 0 && root > 0) || onTie;
  const std::int64_t left = value * value;
  const std::int64_t right = bound * bound * root;
  return left < right || (left == right && onTie);
}

// A pen wider than one pixel: its rectangle filled at the pixels' centres. The tests are
// done in doubled coordinates, so that the centres are whole numbers and every comparison
// exact. A centre on the rectangle's edge counts as inside when it would be inside after a
// tiny move up and left, as in Qt's rasterizer.
void DrawWideLine(Image& image, PixelPoint from, PixelPoint to, int width, Rgb colour) {
  const std::int64_t dx = to.x - from.x;
  const std::int64_t dy = to.y - from.y;
  const std::int64_t lengthSquared = dx * dx + dy * dy;
  const std::int64_t x0 = std::max<std::int64_t>(std::min(from.x, to.x) - width, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::max(from.x, to.x) + width, image.width - 1);
  const std::int64_t y0 = std::max<std::int64_t>(std::min(from.y, to.y) - width, 0);
  const std::int64_t y1 = std::min<std::int64_t>(std::max(from.y, to.y) + width, image.height - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      // The centre, doubled, relative to `from`.
      const std::int64_t sx = 2 * (x - from.x) + 1;
      const std::int64_t sy = 2 * (y - from.y) + 1;
      bool inside;
      if (lengthSquared == 0) {
        // No direction: the pen's square around the point.
        inside = AtMostScaledRoot(sx, width, 1, true) && AtMostScaledRoot(-sx, width, 1, false) &&
                 AtMostScaledRoot(sy, width, 1, true) && AtMostScaledRoot(-sy, width, 1, false);
      } else {
        // along = twice the projection onto the line times its length; across, the same for
        // the normal. The rectangle: -w L <= along <= 2 L^2 + w L and |across| <= w L.
        const std::int64_t along = sx * dx + sy * dy;
        const std::int64_t across = sx * dy - sy * dx;
        inside = AtMostScaledRoot(-along, width, lengthSquared, dx + dy < 0) &&
                 AtMostScaledRoot(along - 2 * lengthSquared, width, lengthSquared, dx + dy > 0) &&
                 AtMostScaledRoot(across, width, lengthSquared, dy - dx > 0) &&
                 AtMostScaledRoot(-across, width, lengthSquared, dy - dx < 0);
      }
      if (inside) Put(image, x, y, colour);
    }
  }
}

}  // namespace

void FillRect(Image& image, PixelRect rect, Rgb colour) {
  const int left = std::max(rect.x, 0);
  const int top = std::max(rect.y, 0);
  const auto right = static_cast<int>(
      std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, image.width));
  const auto bottom = static_cast<int>(
      std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, image.height));
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) {
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    std::fill(row + left, row + right, colour);
  }
}

void DrawRectOutline(Image& image, PixelRect rect, Rgb colour) {
  if (rect.width <= 0 || rect.height <= 0) return;
  const int right = rect.x + rect.width - 1;
  const int bottom = rect.y + rect.height - 1;
  FillRect(image, {rect.x, rect.y, rect.width, 1}, colour);
  FillRect(image, {rect.x, bottom, rect.width, 1}, colour);
  FillRect(image, {rect.x, rect.y, 1, rect.height}, colour);
  FillRect(image, {right, rect.y, 1, rect.height}, colour);
}

void DrawLine(Image& image, PixelPoint from, PixelPoint to, int penWidth, Rgb colour) {
  if (penWidth <= 1) {
    DrawThinLine(image, from, to, colour);
  } else {
    DrawWideLine(image, from, to, penWidth, colour);
  }
}

}  // namespace tessaline
