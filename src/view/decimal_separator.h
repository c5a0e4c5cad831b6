#pragma once

class QLocale;

namespace tessaline {

// The decimal separator of a locale as the number text takes it: ',' or '.'. The window's
// edits use that of QLocale::system(), which Qt reads from LC_ALL, LC_NUMERIC and LANG.
char DecimalSeparatorOf(const QLocale& locale);

}  // namespace tessaline
