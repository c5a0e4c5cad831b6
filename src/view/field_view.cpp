#include "view/field_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessaline {

FieldView::FieldView(QWidget* parent) : QWidget(parent) {
  setFixedSize(FieldImage::kWidth, FieldImage::kHeight);
  // The image covers the whole widget, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldView::ShowChanges() {
  const QRegion changes = field_.TakeChanges();
  if (!changes.isEmpty()) update(changes);
}

void FieldView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const QRect& area : event->region()) painter.drawImage(area, field_.image(), area);
}

}  // namespace tessaline
