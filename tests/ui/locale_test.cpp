// The decimal separator of the user's locale in every number the window shows and reads.
// Built twice: for a point locale and for a comma locale, each run under that locale.
#include <QLocale>
#include <clocale>

#include "form_fixture.h"
#include "presets/preset_tables.h"
#include "view/decimal_separator.h"

#if defined(TESSALINE_LOCALE_COMMA)
#define LOCALE_TEST CommaLocaleTest
constexpr char kSeparator = ',';
constexpr char kOther = '.';
#else
#define LOCALE_TEST PointLocaleTest
constexpr char kSeparator = '.';
constexpr char kOther = ',';
#endif

namespace tessaline::testing {
namespace {

using LOCALE_TEST = FormTest;

QString With(char separator, const char* text) {
  return QString::fromLatin1(text).replace(QLatin1Char('|'), QLatin1Char(separator));
}

TEST_F(LOCALE_TEST, TheTableShowsNumbersWithTheLocalesSeparator) {
  EXPECT_EQ(form->separator(), kSeparator);
  EXPECT_EQ(Find<QLineEdit>("EditDifferent")->text(), With(kSeparator, "0|0005"));
  EXPECT_EQ(Edit("EditX", 1)->text(), With(kSeparator, "4|127"));
  EXPECT_EQ(Edit("EditY", 5)->text(), With(kSeparator, "-0|0175"));
}

TEST_F(LOCALE_TEST, TheTableReadsTheLocalesSeparatorAndRefusesTheOther) {
  Type("EditX1", With(kSeparator, "  -2|5E-3 "));
  Type("EditY1", With(kSeparator, "|5"));
  Type("EditB1", With(kSeparator, "5|"));
  Click("Refresh");
  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  EXPECT_TRUE(SameBits(State().X[0], -2.5e-3L));
  EXPECT_TRUE(SameBits(State().Y[0], 0.5L));
  EXPECT_TRUE(SameBits(State().B[0], 5.0L));
  EXPECT_EQ(Edit("EditX", 1)->text(), With(kSeparator, "-0|0025"));

  Type("EditA1", With(kOther, "0|5"));
  Click("Refresh");
  EXPECT_EQ(services.errors,
            QStringList{"'" + With(kOther, "0|5") + "' is not a valid floating point value."});
}

TEST_F(LOCALE_TEST, TheSeparatorIsTheLocalesDecimalPoint) {
  EXPECT_EQ(DecimalSeparatorOf(QLocale::system()), kSeparator);
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::French, QLocale::France)), ',');
  EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
  EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), '.');
}

#if defined(TESSALINE_LOCALE_COMMA)
// The application has set the C library's locale from the environment too, so the number
// text must not depend on the C library's own separator.
TEST_F(LOCALE_TEST, TheCLibraryRunsWithTheCommaAsWell) {
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  Click("Refresh");
  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  EXPECT_TRUE(SameBits(State().CurX[0], StartUpTable().X[0]));
  EXPECT_EQ(Edit("EditC", 2)->text(), "0,42395");
}
#endif

}  // namespace
}  // namespace tessaline::testing
