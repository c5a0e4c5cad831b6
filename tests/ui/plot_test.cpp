// The field: the plot at every scale, colours, the frozen plot of the distance strip,
// positions far off the field and failures of the plot.
#include <QRadioButton>

#include "form_fixture.h"

namespace tessaline::testing {
namespace {

class PlotTest : public FormTest {
 protected:
  // Puts taon 1 at (x, y) and every other taon so far away that it draws nothing, under
  // TableOfData, and refreshes.
  void PlaceFirstTaon(const QString& x, const QString& y) {
    for (int taon = 2; taon <= 7; ++taon) {
      Edit("EditX", taon)->setText(taon % 2 == 0 ? "1E12" : "-1000000");
      Edit("EditY", taon)->setText("0");
    }
    Edit("EditX", 1)->setText(Localised(x));
    Edit("EditY", 1)->setText(Localised(y));
    Click("Refresh");
    ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  }
};

struct PixelCase {
  const char* scale;
  const char* x;
  const char* y;
  QPoint pixel;
};

void PrintTo(const PixelCase& c, std::ostream* out) {
  *out << c.scale << " (" << c.x << ", " << c.y << ")";
}

class PlotAtEachScale : public PlotTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PlotAtEachScale, DrawsTheTaonAtItsRoundedPixelAndNothingElse) {
  const PixelCase& c = GetParam();
  Click(QString::fromLatin1(c.scale));
  PlaceFirstTaon(QString::fromLatin1(c.x), QString::fromLatin1(c.y));
  EXPECT_EQ(Field().pixel(c.pixel), 0xff00ff00u);
  EXPECT_EQ(LitPixels(), 1);
  EXPECT_EQ(QPoint(260 + State().ScreenX[0], 260 + State().ScreenY[0]), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PlotAtEachScale,
                         ::testing::Values(PixelCase{"Sc1", "1", "-1", {312, 208}},
                                           PixelCase{"Sc2", "1", "0.5", {286, 273}},
                                           PixelCase{"Sc3", "1", "-3", {269, 234}},
                                           PixelCase{"Sc4", "10", "1", {289, 263}},
                                           PixelCase{"Sc5", "2.5", "3.5", {262, 264}},
                                           PixelCase{"Sc5", "-2.5", "0", {258, 260}},
                                           PixelCase{"Sc6", "3", "-3", {262, 258}},
                                           PixelCase{"Sc6", "5", "1", {262, 260}},
                                           PixelCase{"Sc1", "-5", "5", {0, 520}}));

TEST_F(PlotTest, TheDistanceStripFreezesThePlotUntilAScaleIsChosenAgain) {
  PlaceFirstTaon("1", "-1");
  Click("RadioButton1");
  for (const char* scale : {"Sc1", "Sc2", "Sc3", "Sc4", "Sc5", "Sc6"}) {
    EXPECT_FALSE(Button(QString::fromLatin1(scale))->isChecked()) << scale;
  }
  PlaceFirstTaon("2", "2");
  EXPECT_EQ(Field().pixel(312, 208), 0xff00ff00u);  // still the pixel of the last scaled plot
  EXPECT_EQ(LitPixels(), 1);

  Click("Sc1");
  Activate();
  EXPECT_EQ(Field().pixel(364, 364), 0xff00ff00u);
  EXPECT_EQ(LitPixels(), 1);
}

TEST_F(PlotTest, ATaonWithAZeroABlackensItsPixelAndTheLaterTaonShowsOnASharedPixel) {
  PlaceFirstTaon("1", "1");
  Edit("EditX", 2)->setText("1");
  Edit("EditY", 2)->setText("1");
  Click("Refresh");
  EXPECT_EQ(Field().pixel(312, 312), 0xffff0000u);  // taon 2, red, is drawn after taon 1

  Edit("EditA", 2)->setText("-0");
  Activate();
  EXPECT_EQ(Field().pixel(312, 312), 0xff000000u);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(PlotTest, APositionBeyondTheIntegerRangeFailsWithAnInvalidOperation) {
  Edit("EditX", 4)->setText("1E18");
  Click("Refresh");
  EXPECT_EQ(services.errors, QStringList{"Invalid floating point operation."});
}

TEST_F(PlotTest, ABadAEditStopsThePlotBeforeAnyPixelAndItsErrorIsNotRepeatedByRedraws) {
  PlaceFirstTaon("1", "-1");
  Click("Sc2");
  Edit("EditA", 2)->setText("7");
  Edit("EditA", 3)->setText("1,2.3");
  Edit("EditA", 4)->setText("9");
  const Extended a4 = State().A[3];
  ASSERT_NE(a4, Extended{9.0L});
  Activate();
  EXPECT_EQ(services.errors, QStringList{"'1,2.3' is not a valid floating point value."});
  EXPECT_EQ(LitPixels(), 0);
  EXPECT_EQ(State().A[1], Extended{7.0L});  // the A read before the bad one is kept
  EXPECT_EQ(State().A[3], a4);    // and the one after is not read
  EXPECT_EQ(State().ScreenX[0], 26);         // taon 1's offsets came before the first read
  EXPECT_EQ(State().ScreenX[2], -52000000);  // taon 3's still those of the last plot, at Sc1

  // Each redraw the system asks for fails alike; the error box is not shown again.
  Activate();
  Activate();
  EXPECT_EQ(services.errors.size(), 1);
  // A command the user gives shows its error whatever was shown before.
  Click("Refresh");
  EXPECT_EQ(services.errors.size(), 2);

  // Once a plot has succeeded, the same error is news again.
  Edit("EditA", 3)->setText("1");
  Activate();
  Edit("EditA", 3)->setText("1,2.3");
  Activate();
  EXPECT_EQ(services.errors.size(), 3);
}

}  // namespace
}  // namespace tessaline::testing
