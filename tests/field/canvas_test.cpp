// The canvas against QPainter on a QImage without anti-aliasing: the same pixels for the
// shapes the heat map draws (cells, the legend's frame and ticks, the error crosses at every
// cell size) and for thin lines of every slope.

#include "field/canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <functional>
#include <string>

namespace tessaline::testing {
namespace {

constexpr int kSize = 96;
constexpr Rgb kPaper = kWhite;
constexpr Rgb kInk = RgbOf(20, 40, 200);

// The pixels at which the two pictures differ, and the first of them.
struct Difference {
  int count = 0;
  std::string first;
};
Difference Compare(const QImage& theirs, const Image& ours) {
  Difference difference;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) {
      if (theirs.pixel(x, y) == ours.Pixel(x, y)) continue;
      if (difference.count++ == 0) {
        difference.first = std::to_string(x) + ", " + std::to_string(y) +
                           (ours.Pixel(x, y) == kPaper ? " only Qt's" : " only ours");
      }
    }
  }
  return difference;
}

// Draws with QPainter and with the canvas on paper of the same size, and compares.
void ExpectSamePixels(const std::function<void(QPainter&)>& qt,
                      const std::function<void(Image&)>& canvas, int size = kSize) {
  QImage theirs(size, size, QImage::Format_RGB32);
  theirs.fill(kPaper);
  QPainter painter(&theirs);
  qt(painter);
  painter.end();
  Image ours = FilledImage(size, size, kPaper);
  canvas(ours);
  const Difference difference = Compare(theirs, ours);
  EXPECT_EQ(difference.count, 0) << "first at " << difference.first;
  EXPECT_TRUE(std::count(ours.pixels.begin(), ours.pixels.end(), kInk) > 0 ||
              difference.count > 0)
      << "nothing drawn";
}

TEST(FieldCanvas, FillsRectanglesAsQPainterDoes) {
  const PixelRect rects[] = {
      {10, 12, 30, 7}, {0, 0, 1, 1},     {90, 90, 20, 20},  // beyond the right and bottom
      {-5, -3, 12, 9}, {40, 40, 64, 64}, {0, 50, kSize, 1},
  };
  for (const PixelRect& r : rects) {
    SCOPED_TRACE(::testing::Message() << r.x << ", " << r.y << ", " << r.width << " x " << r.height);
    ExpectSamePixels([&](QPainter& p) { p.fillRect(QRect(r.x, r.y, r.width, r.height), QColor(kInk)); },
                     [&](Image& image) { FillRect(image, r, kInk); });
  }
  // Empty and wholly outside: nothing.
  for (const PixelRect& r : {PixelRect{5, 5, 0, 10}, PixelRect{5, 5, 10, -2},
                             PixelRect{kSize, 0, 5, 5}, PixelRect{-10, -10, 10, 10}}) {
    Image image = FilledImage(kSize, kSize, kPaper);
    FillRect(image, r, kInk);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), kInk), 0);
  }
}

TEST(FieldCanvas, OutlinesARectangleAsQPainterDrawsTheOneAPixelSmaller) {
  const PixelRect rects[] = {{10, 12, 20, 117}, {30, 5, 2, 2},
                             {3, 4, 50, 3},     {60, 10, 1, 40}};
  for (const PixelRect& r : rects) {
    SCOPED_TRACE(::testing::Message() << r.x << ", " << r.y << ", " << r.width << " x " << r.height);
    ExpectSamePixels(
        [&](QPainter& p) {
          p.setPen(QColor(kInk));
          p.drawRect(QRect(r.x, r.y, r.width, r.height).adjusted(0, 0, -1, -1));
        },
        [&](Image& image) { DrawRectOutline(image, r, kInk); }, 140);
  }
}

TEST(FieldCanvas, DrawsTheHeatMapsErrorCrossesAtEveryCellSize) {
  for (int cell = 6; cell <= 64; ++cell) {
    // As the heat map marks a cell: a cross inset by a quarter, the pen a twelfth of the cell.
    const QRect rect(7 + cell % 5, 3 + cell % 3, cell, cell);
    const QRect mark = rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4,
                                     -rect.height() / 4);
    const int width = std::max(1, cell / 12);
    SCOPED_TRACE("cell " + std::to_string(cell) + ", pen " + std::to_string(width));
    ExpectSamePixels(
        [&](QPainter& p) {
          p.setPen(QPen(QColor(kInk), width));
          p.drawLine(mark.topLeft(), mark.bottomRight());
          p.drawLine(mark.topRight(), mark.bottomLeft());
        },
        [&](Image& image) {
          DrawLine(image, {mark.left(), mark.top()}, {mark.right(), mark.bottom()}, width, kInk);
          DrawLine(image, {mark.right(), mark.top()}, {mark.left(), mark.bottom()}, width, kInk);
        });
  }
}

TEST(FieldCanvas, DrawsThinLinesOfEverySlopeAsQPainterDoes) {
  // From the centre to every point of a square ring, and back: every slope in both
  // directions, both ends drawn. Then the legend's ticks and a point.
  constexpr PixelPoint kCentre{kSize / 2, kSize / 2};
  constexpr int kRing = 37;
  std::vector<PixelPoint> ends;
  for (int k = -kRing; k <= kRing; ++k) {
    ends.push_back({kCentre.x + k, kCentre.y - kRing});
    ends.push_back({kCentre.x + k, kCentre.y + kRing});
    ends.push_back({kCentre.x - kRing, kCentre.y + k});
    ends.push_back({kCentre.x + kRing, kCentre.y + k});
  }
  for (const PixelPoint& end : ends) {
    for (const bool outwards : {true, false}) {
      const PixelPoint from = outwards ? kCentre : end;
      const PixelPoint to = outwards ? end : kCentre;
      SCOPED_TRACE(::testing::Message() << from.x << ", " << from.y << " to " << to.x << ", " << to.y);
      ExpectSamePixels(
          [&](QPainter& p) {
            p.setPen(QColor(kInk));
            p.drawLine(from.x, from.y, to.x, to.y);
          },
          [&](Image& image) { DrawLine(image, from, to, 1, kInk); });
    }
  }
  ExpectSamePixels(
      [](QPainter& p) {
        p.setPen(QColor(kInk));
        p.drawLine(61, 40, 64, 40);
        p.drawLine(30, 30, 30, 30);
      },
      [](Image& image) {
        DrawLine(image, {61, 40}, {64, 40}, 1, kInk);
        DrawLine(image, {30, 30}, {30, 30}, 1, kInk);
      });
}

TEST(FieldCanvas, DrawsWideLinesAt45DegreesAndPointsAsQPainterDoes) {
  for (int width = 2; width <= 6; ++width) {
    for (const PixelPoint direction : {PixelPoint{1, 1}, PixelPoint{1, -1}, PixelPoint{-1, 1},
                                       PixelPoint{-1, -1}}) {
      for (const int length : {0, 1, 2, 9, 30}) {
        const PixelPoint from{48, 48};
        const PixelPoint to{from.x + direction.x * length, from.y + direction.y * length};
        SCOPED_TRACE(::testing::Message() << "pen " << width << " to " << to.x << ", " << to.y);
        ExpectSamePixels(
            [&](QPainter& p) {
              p.setPen(QPen(QColor(kInk), width));
              p.drawLine(from.x, from.y, to.x, to.y);
            },
            [&](Image& image) { DrawLine(image, from, to, width, kInk); });
      }
    }
  }
}

TEST(FieldCanvas, ShapesOffThePictureAreClipped) {
  Image image = FilledImage(20, 20, kPaper);
  DrawLine(image, {-1000, 10}, {1000, 10}, 1, kInk);
  DrawLine(image, {-50, -50}, {70, 70}, 3, kInk);
  DrawRectOutline(image, {-5, -5, 40, 40}, kInk);
  EXPECT_EQ(image.Pixel(0, 10), kInk);
  EXPECT_EQ(image.Pixel(19, 10), kInk);
  EXPECT_EQ(image.Pixel(10, 10), kInk);
  EXPECT_EQ(image.Pixel(5, 0), kPaper);  // the outline runs outside the picture
  EXPECT_EQ(image.pixels.size(), 400u);
}

}  // namespace
}  // namespace tessaline::testing
