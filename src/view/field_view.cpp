#include "view/field_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace tessaline {

FieldView::FieldView(QWidget* parent)
    : QWidget(parent),
      // The buffer's layout is Format_RGB32's; the image only reads it.
      image_(reinterpret_cast<const uchar*>(field_.data()), FieldBuffer::kWidth,
             FieldBuffer::kHeight, FieldBuffer::kBytesPerLine, QImage::Format_RGB32) {
  setFixedSize(FieldBuffer::kWidth, FieldBuffer::kHeight);
  // The image covers the whole widget, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldView::ShowChanges() {
  QRegion changes;
  for (const PixelRect& r : field_.TakeChanges()) changes += QRect(r.x, r.y, r.width, r.height);
  if (!changes.isEmpty()) update(changes);
}

void FieldView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const QRect& area : event->region()) painter.drawImage(area, image_, area);
}

}  // namespace tessaline
