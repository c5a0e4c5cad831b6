// The decimal separator that the programs without a window choose for a locale, against the
// one Qt gives the window for it: the names as they stand in the environment, the order of
// the variables, and every locale of Qt's data through the table.

#include "text/locale_separator.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "view/decimal_separator.h"

namespace tessaline {
namespace {

char QtSeparator(const std::string& name) {
  return DecimalSeparatorOf(QLocale(QString::fromStdString(name)));
}

// Sets the three variables for one case and restores them after it.
class Environment {
 public:
  Environment(const char* all, const char* numeric, const char* lang) {
    Set("LC_ALL", all);
    Set("LC_NUMERIC", numeric);
    Set("LANG", lang);
  }
  ~Environment() {
    for (const Saved& saved : saved_) Set(saved.name, saved.had ? saved.value.c_str() : nullptr);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  void Set(const char* name, const char* value) {
    if (saved_.size() < 3) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    }
    if (value == nullptr)
      unsetenv(name);
    else
      setenv(name, value, 1);
  }
  std::vector<Saved> saved_;
};

TEST(LocaleSeparator, TheUsersLocaleGivesQtsSeparator) {
  // de_DE.UTF-8 is the comma locale made in the build tree (LOCPATH), which the C library
  // reads; the others are not installed, so the table answers for them.
  const char* names[] = {"de_DE.UTF-8", "fr_CH", "de_CH", "en_US", "pt_BR", "ru_RU",
                         "C", "POSIX", "C.UTF-8", "en_DE.UTF-8", "es_MX", "sr_Latn_RS",
                         "de_AT@euro", "uz_Arab_AF"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const Environment environment(name, nullptr, nullptr);
    EXPECT_EQ(SystemDecimalSeparator(), QtSeparator(name));
    EXPECT_EQ(DecimalSeparatorOfLocaleName(name), QtSeparator(name));
  }
  // A comma and a point among them, so that a constant answer fails.
  EXPECT_EQ(QtSeparator("de_DE.UTF-8"), ',');
  EXPECT_EQ(QtSeparator("de_CH"), '.');
}

TEST(LocaleSeparator, LcAllThenLcNumericThenLangNameTheLocale) {
  struct Case {
    const char* all;
    const char* numeric;
    const char* lang;
    const char* chosen;  // the name Qt reads, by its order of the variables
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "en_US", "en_US", "de_DE.UTF-8"},
      {"en_US", "de_DE.UTF-8", "ru_RU", "en_US"},
      {nullptr, "ru_RU", "en_US", "ru_RU"},
      {"", "pt_BR", "en_US", "pt_BR"},
      {nullptr, nullptr, "fr_CH", "fr_CH"},
      {"", "", "de_CH", "de_CH"},
      {nullptr, "", "ru_RU", "ru_RU"},
      {nullptr, nullptr, nullptr, "C"},
      {"", "", "", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "(unset)") + " / " +
                 (c.numeric ? c.numeric : "(unset)") + " / " + (c.lang ? c.lang : "(unset)"));
    const Environment environment(c.all, c.numeric, c.lang);
    EXPECT_EQ(SystemDecimalSeparator(), QtSeparator(c.chosen));
  }
}

TEST(LocaleSeparator, TheTableGivesQtsSeparatorForEveryLocaleOfQtsData) {
  int commas = 0, points = 0;
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const std::string language = QLocale::languageToCode(locale.language()).toStdString();
    const std::string script = QLocale::scriptToCode(locale.script()).toStdString();
    const std::string territory = QLocale::territoryToCode(locale.territory()).toStdString();
    for (const std::string& name :
         {language, language + '_' + territory, language + '_' + script,
          language + '_' + script + '_' + territory, language + '-' + territory + ".UTF-8"}) {
      const char want = QtSeparator(name);
      EXPECT_EQ(TableDecimalSeparator(name), want) << name;
      (want == ',' ? commas : points) += 1;
    }
  }
  EXPECT_GT(commas, 100);
  EXPECT_GT(points, 100);
  // Codes in the other case, parts that are not codes, names that are no locale of Qt's.
  for (const char* name : {"", "xx_YY", "DE_de", "de_ch", "en_de", "ES_MX", "uz_ARAB_af", "de__CH",
                           "de_CH_x", "_DE", "1234"}) {
    EXPECT_EQ(TableDecimalSeparator(name), QtSeparator(name)) << name;
  }
}

}  // namespace
}  // namespace tessaline
