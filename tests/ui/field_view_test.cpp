// The field on the screen shows the field buffer itself and asks for the repaint of the part
// that changed; a pixel left out of it would be missing from the screen until the next expose.

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <utility>
#include <vector>

#include "view/field_view.h"

namespace tessaline {
namespace {

// Records the region of each paint event of the view.
class PaintSpy : public QObject {
 public:
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

TEST(FieldView, ItsImageIsTheBufferWithoutACopy) {
  FieldView view;
  EXPECT_EQ(view.image().constBits(), reinterpret_cast<const uchar*>(view.buffer().data()));
  EXPECT_EQ(view.image().size(), QSize(FieldBuffer::kWidth, FieldBuffer::kHeight));
  EXPECT_EQ(view.image().format(), QImage::Format_RGB32);
  view.buffer().SetPixel(300, 100, 0xffff0000);
  view.buffer().SetPixel(0, 525, 0xff00ffff);
  EXPECT_EQ(view.image().pixel(300, 100), 0xffff0000);
  EXPECT_EQ(view.image().pixel(0, 525), 0xff00ffff);
  EXPECT_EQ(view.image().pixel(301, 100), 0xff000000);
}

TEST(FieldView, RepaintsTheChangedTilesOnly) {
  FieldView view;
  PaintSpy spy;
  view.installEventFilter(&spy);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.ShowChanges();  // the new field, all of it
  QCoreApplication::processEvents();
  ASSERT_TRUE(spy.painted.contains(QRect(0, 0, FieldBuffer::kWidth, FieldBuffer::kHeight)));

  const std::vector<std::pair<int, int>> pixels = {{0, 0}, {31, 31}, {260, 260}, {492, 525}};
  for (const auto& [x, y] : pixels) view.buffer().SetPixel(x, y, 0xffff0000);
  spy.painted = QRegion();
  view.ShowChanges();
  QCoreApplication::processEvents();
  for (const auto& [x, y] : pixels)
    EXPECT_TRUE(spy.painted.contains(QPoint(x, y))) << x << ", " << y;
  // Only the tiles around the pixels, not the field between them.
  EXPECT_FALSE(spy.painted.contains(QPoint(150, 400)));
  EXPECT_FALSE(spy.painted.contains(QPoint(32, 32)));

  // Nothing changed: no repaint asked for.
  spy.painted = QRegion();
  view.ShowChanges();
  QCoreApplication::processEvents();
  EXPECT_TRUE(spy.painted.isEmpty());
  view.removeEventFilter(&spy);
}

}  // namespace
}  // namespace tessaline
