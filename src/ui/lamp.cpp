/*
 * Paints a circle in its current brush colour and repaints only when that colour changes.
 */
#include "ui/lamp.h"

#include <QPainter>

namespace tessaline {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {}

void Lamp::setBrushColour(const QColor& colour) {
  if (colour == brush_) return;
  brush_ = colour;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor::fromRgb(kBlack));
  painter.setBrush(brush_);
  // A 33 px widget gives 32, leaving room for the 1 px outline.
  const int side = qMin(width(), height()) - 1;
  painter.drawEllipse(QRectF(0.5, 0.5, side, side));
}

}  // namespace tessaline
