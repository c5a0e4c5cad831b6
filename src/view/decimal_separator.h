#pragma once

class QLocale;

namespace tessaline {

// The decimal separator of a locale as the number text takes it: ',' or '.'.
char DecimalSeparatorOf(const QLocale& locale);

// That of the user's locale (Qt reads LC_ALL, LC_NUMERIC and LANG), which the window's edits
// and the runner's --show both use.
char SystemDecimalSeparator();

}  // namespace tessaline
