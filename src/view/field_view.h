#pragma once

#include <QImage>
#include <QWidget>

#include "field/field_buffer.h"

namespace tessaline {

// The field on the screen. The plot draws into the field's own buffer, which this widget
// shows through a QImage made over the buffer's pixels without a copy; a paint event only
// copies that image to the screen, so the buffer keeps every trail however often, or seldom,
// the screen is refreshed.
class FieldView : public QWidget {
  Q_OBJECT

 public:
  explicit FieldView(QWidget* parent = nullptr);

  FieldBuffer& buffer() { return field_; }
  const FieldBuffer& buffer() const { return field_; }
  // The buffer's pixels as Qt paints them; the same memory, so always up to date.
  const QImage& image() const { return image_; }

  // Asks for a repaint of the part of the field changed since the last request.
  void ShowChanges();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FieldBuffer field_;
  QImage image_;  // over field_'s pixels, declared after it
};

}  // namespace tessaline
