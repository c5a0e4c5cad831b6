// The field image tells the screen which part of it changed, so that a repaint copies only
// that part; a pixel left out of it would be missing from the screen until the next expose.

#include <gtest/gtest.h>

#include <QRegion>
#include <utility>
#include <vector>

#include "view/field_image.h"

namespace tessaline {
namespace {

TEST(FieldImage, ChangesCoverEveryPixelSetAndNothingAfterTheyAreTaken) {
  FieldImage field;
  EXPECT_EQ(field.TakeChanges(), QRegion(field.image().rect()));  // a new field is all new
  EXPECT_TRUE(field.TakeChanges().isEmpty());

  const std::vector<std::pair<int, int>> pixels = {
      {0, 0}, {31, 31}, {32, 32}, {260, 260}, {492, 0}, {0, 525}, {492, 525}, {300, 100}};
  for (const auto& [x, y] : pixels) field.SetPixel(x, y, 0xffff0000);
  field.SetPixel(-1, 5, 0xffff0000);  // off the field: no pixel, no change
  field.SetPixel(493, 526, 0xffff0000);
  const QRegion changes = field.TakeChanges();
  for (const auto& [x, y] : pixels) EXPECT_TRUE(changes.contains(QPoint(x, y))) << x << ", " << y;
  EXPECT_TRUE(QRegion(field.image().rect()).contains(changes.boundingRect()));
  // Only the tiles around the pixels, not the field between them.
  EXPECT_FALSE(changes.contains(QPoint(150, 400)));
  EXPECT_TRUE(field.TakeChanges().isEmpty());

  field.ClearField();
  EXPECT_EQ(field.TakeChanges(), QRegion(field.image().rect()));
}

}  // namespace
}  // namespace tessaline
