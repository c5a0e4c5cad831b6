#pragma once

#include <QProxyStyle>

namespace tessaline {

// The style of the window's radio buttons and check box: the platform's style with the
// 13-pixel mark and the narrow gap before the caption that the layout's places were drawn
// for. With the wider mark and gap of Qt's own styles, "ElementarySwifter" is cut short and
// each scale button's caption runs into the next button's mark.
class MarkStyle : public QProxyStyle {
 public:
  static constexpr int kMarkSide = 13;
  static constexpr int kCaptionGap = 2;

  explicit MarkStyle(QObject* owner);

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace tessaline
