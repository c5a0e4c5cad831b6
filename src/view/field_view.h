#pragma once

#include <QWidget>

#include "view/field_image.h"

namespace tessaline {

// The field on the screen. The plot draws into the widget's own image; a paint event only
// copies that image to the screen, so the image keeps every trail however often, or seldom,
// the screen is refreshed.
class FieldView : public QWidget {
  Q_OBJECT

 public:
  explicit FieldView(QWidget* parent = nullptr);

  FieldImage& fieldImage() { return field_; }
  const QImage& image() const { return field_.image(); }

  // Asks for a repaint of the part of the field changed since the last request.
  void ShowChanges();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FieldImage field_;
};

}  // namespace tessaline
