#include <QLocale>
#include <QString>

#include "run/batch_run.h"

namespace tessaline {

char SystemDecimalSeparator() {
  return QLocale::system().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

}  // namespace tessaline
