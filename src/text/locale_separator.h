#pragma once

#include <string_view>

namespace tessaline {

// The decimal separator of the user's locale, ',' or '.', for the number text of the
// programs without a window, chosen as the window's Qt chooses it: the locale is named by
// LC_ALL, else LC_NUMERIC, else LANG (the first that is set and not empty), and a name that
// is empty, "C" or "POSIX" gives '.'.
char SystemDecimalSeparator();

// The separator of the locale of that name ("de_DE.UTF-8", "fr_CH", "sr_Latn_RS"): the C
// library's, when it has the locale installed (LOCPATH is honoured), otherwise the table's.
char DecimalSeparatorOfLocaleName(std::string_view name);

// The separator that Qt's locale data (CLDR, as Qt 6.4 carries it) gives a locale name: the
// language's, unless its script or territory has the other one. Codeset and modifier
// (".UTF-8", "@euro") do not matter; an unknown language gives '.'.
char TableDecimalSeparator(std::string_view name);

}  // namespace tessaline
