#include "ui/mark_style.h"

namespace tessaline {

MarkStyle::MarkStyle(QObject* owner) : QProxyStyle() { setParent(owner); }

int MarkStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      return kMarkSide;
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing:
      return kCaptionGap;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace tessaline
