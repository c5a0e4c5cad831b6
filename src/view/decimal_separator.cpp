#include "view/decimal_separator.h"

#include <QLocale>
#include <QString>

namespace tessaline {

char DecimalSeparatorOf(const QLocale& locale) {
  return locale.decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

}  // namespace tessaline
