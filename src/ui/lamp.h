#pragma once

#include <QColor>
#include <QWidget>

#include "field/colours.h"

namespace tessaline {

// A round lamp: a circle outlined in black and filled with its brush colour.
class Lamp : public QWidget {
  Q_OBJECT

 public:
  explicit Lamp(QWidget* parent = nullptr);

  QColor brushColour() const { return brush_; }
  void setBrushColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_ = QColor::fromRgb(kWhite);
};

}  // namespace tessaline
