#pragma once

#include <QFrame>
#include <QString>

namespace tessaline {

// A raised panel that shows its caption in the middle, behind its children.
class Panel : public QFrame {
  Q_OBJECT

 public:
  explicit Panel(QWidget* parent = nullptr);

  QString caption() const { return caption_; }
  void setCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace tessaline
