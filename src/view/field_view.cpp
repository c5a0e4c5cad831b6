#include "view/field_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessaline {

FieldView::FieldView(QWidget* parent) : QWidget(parent) {
  setFixedSize(FieldImage::kWidth, FieldImage::kHeight);
  // The image covers the whole widget, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FieldView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area, field_.image(), area);
}

}  // namespace tessaline
