#include "text/locale_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tessaline {

namespace {

// The languages whose locales write a decimal comma, by their ISO 639 code, in order.
constexpr std::array<std::string_view, 99> kCommaLanguages{
    "af",  "agq", "ast", "az",  "bas", "be",  "bg",  "br",  "bs",  "ca",  "cs",  "da",  "de",
    "dsb", "dua", "dyo", "el",  "eo",  "es",  "et",  "eu",  "ewo", "ff",  "fi",  "fo",  "fr",
    "fur", "fy",  "gl",  "hr",  "hsb", "hu",  "hy",  "ia",  "id",  "is",  "it",  "jgo", "jv",
    "ka",  "kab", "kea", "kgp", "kk",  "kkj", "kl",  "km",  "ksf", "ksh", "ku",  "ky",  "lb",
    "ln",  "lo",  "lt",  "lu",  "lv",  "mgh", "mk",  "mua", "nb",  "nds", "nl",  "nmg", "nn",
    "nnh", "os",  "pl",  "pt",  "rn",  "ro",  "ru",  "rw",  "sah", "sc",  "se",  "seh", "sg",
    "shi", "sk",  "sl",  "smn", "sq",  "sr",  "su",  "sv",  "tg",  "tk",  "tr",  "tt",  "tzm",
    "uk",  "uz",  "vi",  "wae", "wo",  "yav", "yrl", "zgh",
};

// Where a script or a territory has the separator other than its language's, by
// language_Script or language_TERRITORY.
struct Exception {
  std::string_view name;
  char separator;
};
constexpr std::array<Exception, 3> kScriptExceptions{{
    {"az_Arab", '.'},
    {"ff_Adlm", '.'},
    {"uz_Arab", '.'},
}};
constexpr std::array<Exception, 36> kTerritoryExceptions{{
    {"ar_DZ", ','},  {"ar_LY", ','}, {"ar_MA", ','}, {"ar_TN", ','}, {"az_IR", '.'},
    {"de_CH", '.'},  {"de_LI", '.'}, {"en_AT", ','}, {"en_BE", ','}, {"en_DE", ','},
    {"en_DK", ','},  {"en_FI", ','}, {"en_NL", ','}, {"en_SE", ','}, {"en_SI", ','},
    {"en_ZA", ','},  {"es_419", '.'}, {"es_BR", '.'}, {"es_BZ", '.'}, {"es_CU", '.'},
    {"es_DO", '.'},  {"es_GT", '.'}, {"es_HN", '.'}, {"es_MX", '.'}, {"es_NI", '.'},
    {"es_PA", '.'},  {"es_PE", '.'}, {"es_PR", '.'}, {"es_SV", '.'}, {"es_US", '.'},
    {"it_CH", '.'},  {"ms_BN", ','}, {"ms_ID", ','}, {"qu_BO", ','}, {"sw_CD", ','},
    {"uz_AF", '.'},
}};

template <std::size_t N>
const Exception* Find(const std::array<Exception, N>& table, std::string_view name) {
  const auto at = std::find_if(table.begin(), table.end(),
                               [name](const Exception& e) { return e.name == name; });
  return at == table.end() ? nullptr : &*at;
}

// Letters of the ASCII alphabet, in the C locale whatever the program's.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsLower(c) || IsUpper(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllOf(std::string_view text, bool (*is)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is);
}

// The text with its letters turned to one case, as Qt reads language and territory codes.
std::string InCase(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    if (!upper && IsUpper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool PointLocale(std::string_view name) { return name.empty() || name == "C" || name == "POSIX"; }

}  // namespace

char TableDecimalSeparator(std::string_view name) {
  // language[_Script][_TERRITORY][.codeset][@modifier], with '_' or '-' between the parts;
  // the language and the territory in either case, the script as "Latn". As in Qt, reading
  // stops at the first part that is neither of what may come there.
  name = name.substr(0, std::min(name.find('.'), name.find('@')));
  const auto next = [&name] {
    const std::size_t end = name.find_first_of("_-");
    const std::string_view part = name.substr(0, end);
    name = end == std::string_view::npos ? std::string_view{} : name.substr(end + 1);
    return part;
  };
  const std::string language = InCase(next(), false);
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsLower)) return '.';
  std::string script, territory;
  std::string_view part = next();
  if (part.size() == 4 && IsUpper(part[0]) && AllOf(part.substr(1), IsLower)) {
    script = std::string(part);
    part = next();
  }
  if ((part.size() == 2 && AllOf(part, IsLetter)) || (part.size() == 3 && AllOf(part, IsDigit)))
    territory = InCase(part, true);

  if (!script.empty())
    if (const Exception* e = Find(kScriptExceptions, language + '_' + script))
      return e->separator;
  if (!territory.empty())
    if (const Exception* e = Find(kTerritoryExceptions, language + '_' + territory))
      return e->separator;
  return std::binary_search(kCommaLanguages.begin(), kCommaLanguages.end(), language) ? ','
                                                                                       : '.';
}

char DecimalSeparatorOfLocaleName(std::string_view name) {
  if (PointLocale(name.substr(0, std::min(name.find('.'), name.find('@'))))) return '.';
#if !defined(__EMSCRIPTEN__)  // emscripten's C library takes every name, each with a point
  const std::string text(name);
  if (const locale_t locale = newlocale(LC_NUMERIC_MASK, text.c_str(), locale_t{})) {
    // A separator of more than one byte (the Arabic one) is not a comma either.
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const char separator = radix != nullptr && std::strcmp(radix, ",") == 0 ? ',' : '.';
    freelocale(locale);
    return separator;
  }
#endif
  return TableDecimalSeparator(name);
}

char SystemDecimalSeparator() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return DecimalSeparatorOfLocaleName(value);
  }
  return '.';
}

}  // namespace tessaline
