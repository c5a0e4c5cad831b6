// What a finished table's grid points give: the statistics of --summary, the plot of a plan
// over one NAME with its error bars and error marks, its log axis, and the maps of a
// jittered plan's means and standard deviations; from the sweep and from merge alike.
//
// How they are judged: the statistics against a textbook's numbers and against those
// recomputed here from the table's rows; the pictures from the PNG files that the real
// program writes, decoded with libpng, at the pixels where a linear or a log scale puts the
// summary's numbers, that place computed here from the ends of the layout's axis.

#include "sweep/sweep_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "field/colours.h"
#include "png_decode.h"
#include "run/trace_writer.h"
#include "run_support.h"
#include "sweep/heat_map.h"
#include "sweep/picture_style.h"
#include "sweep/sweep_summary.h"
#include "sweep/sweep_table.h"
#include "text/number_text.h"

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::DecodePng;
using testing::ProgramResult;
using testing::RunProgramAt;
using testing::ScratchFolder;
using testing::With;
using Arguments = std::vector<std::string>;

ProgramResult Sweep(const Arguments& arguments) {
  return RunProgramAt(TESSALINE_SWEEP_PATH, arguments);
}

// A table as the sweep writes it: its header's columns and its rows without newlines.
struct Table {
  std::vector<std::string> columns;
  std::vector<std::string> rows;
};
Table TableOf(const std::string& text) {
  Table table;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (table.columns.empty()) {
      table.columns = FieldsOf(line);
    } else {
      table.rows.push_back(line);
    }
  }
  return table;
}

std::size_t ColumnOf(const std::vector<std::string>& columns, const std::string& name) {
  const auto at = std::find(columns.begin(), columns.end(), name);
  EXPECT_NE(at, columns.end()) << name;
  return static_cast<std::size_t>(at - columns.begin());
}

// One grid point as recomputed here from the table: its rows are those of one value of each
// NAME in a row, the point itself first.
struct Point {
  std::vector<std::string> values;
  int runs = 0, errors = 0;
  std::vector<Extended> ok;  // the measure's values of the ok runs, in run order
};
std::vector<Point> PointsOf(const Table& table, std::size_t names, const std::string& measure) {
  const std::size_t status = ColumnOf(table.columns, "status");
  const std::size_t column = ColumnOf(table.columns, measure);
  std::vector<Point> points;
  for (const std::string& row : table.rows) {
    const std::vector<std::string> fields = FieldsOf(row);
    const std::vector<std::string> values(fields.begin() + 1,
                                          fields.begin() + 1 + static_cast<std::ptrdiff_t>(names));
    if (points.empty() || points.back().values != values) points.push_back({values, 0, 0, {}});
    Point& point = points.back();
    ++point.runs;
    if (fields[status] == "error") {
      ++point.errors;
    } else if (!fields[column].empty()) {
      point.ok.push_back(TextToNumber(fields[column], '.'));
    }
  }
  return points;
}

// The statistics as the man page gives their formulas, written out here once more.
struct Expected {
  std::optional<Extended> mean, sd, min, max;
};
Expected ExpectedOf(const std::vector<Extended>& x) {
  Expected e;
  if (x.empty()) return e;
  e.min = *std::min_element(x.begin(), x.end());
  e.max = *std::max_element(x.begin(), x.end());
  Extended offsets = 0;
  for (std::size_t k = 0; k < x.size(); ++k) offsets = offsets + (x[k] - x[0]);
  Extended mean = x[0] + offsets / static_cast<Extended>(x.size());
  mean = std::max(*e.min, std::min(*e.max, mean));
  e.mean = mean;
  if (x.size() < 2) return e;
  Extended squares = 0;
  for (const Extended v : x) squares = squares + (v - mean) * (v - mean);
  e.sd = Sqrt(squares / static_cast<Extended>(x.size() - 1));
  return e;
}

// Welford's running variance in double: another way to the same standard deviation.
double WelfordSd(const std::vector<Extended>& x) {
  double mean = 0, m2 = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double v = static_cast<double>(x[k]);
    const double delta = v - mean;
    mean += delta / static_cast<double>(k + 1);
    m2 += delta * (v - mean);
  }
  return std::sqrt(m2 / static_cast<double>(x.size() - 1));
}

std::string Text(const std::optional<Extended>& value) {
  return value ? TraceNumber(*value) : std::string();
}

// Where a linear or a log scale from low to high puts a value on `pixels` pixels from
// `first`, increasing (columns) or decreasing (rows) away from it.
int Place(double value, double low, double high, bool log, int first, int pixels, bool rows) {
  const double f =
      log ? (std::log10(value) - std::log10(low)) / (std::log10(high) - std::log10(low))
          : (value - low) / (high - low);
  const int offset = static_cast<int>(std::lround(f * (pixels - 1)));
  return rows ? first + pixels - 1 - offset : first + offset;
}
int ColumnAt(const PlotLayout& l, double x) {
  return Place(x, l.x.low, l.x.high, false, l.area.x, l.area.width, false);
}
int RowAt(const PlotLayout& l, double y) {
  return Place(y, l.y.low, l.y.high, l.y.log, l.area.y, l.area.height, true);
}

bool Holds(const Image& image, PixelRect r, Rgb colour) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (image.Pixel(x, y) == colour) return true;
  return false;
}

TEST(SweepSummary, TheStatisticsAreTheSampleMeanAndStandardDeviationOfTheValues) {
  // A mean of equal values that a plain sum would round off them.
  const Extended x = TextToNumber("0.191006435784366829795", '.');
  const Extended big = std::numeric_limits<Extended>::max() / 4 * 3;
  struct Case {
    const char* name;
    std::vector<Extended> values;
    std::optional<Extended> mean, sd, min, max;
  };
  const Case cases[] = {
      {"no value", {}, {}, {}, {}, {}},
      {"one value", {Extended(0.25L)}, Extended(0.25L), {}, Extended(0.25L), Extended(0.25L)},
      // The textbook's eight: mean 5, the squares of the deviations 32 in all, exactly.
      {"2 4 4 4 5 5 7 9", {2, 4, 4, 4, 5, 5, 7, 9}, Extended(5.0L),
       Sqrt(Extended(32.0L) / Extended(7.0L)), Extended(2.0L), Extended(9.0L)},
      {"equal values", {x, x, x}, x, Extended(0.0L), x, x},
      {"a sum beyond Extended", {-big, big}, {}, {}, -big, big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Statistics s = StatisticsOf(c.values);
    EXPECT_EQ(s.count, static_cast<std::int64_t>(c.values.size()));
    EXPECT_EQ(Text(s.mean), Text(c.mean));
    EXPECT_EQ(Text(s.sd), Text(c.sd));
    EXPECT_EQ(Text(s.min), Text(c.min));
    EXPECT_EQ(Text(s.max), Text(c.max));
  }
}

// Sling1 over four values of B1, each with 7 samples jittered in B1 and X1: a B1 below 0
// makes a run meet an error (the law takes the logarithm of 0.1029 / B1), which some samples
// of the first point reach and none of the others.
const Arguments kLine = {
    "--preset", "Sling1",  "--steps",  "20",      "--vary",    "B1=0.01,0.3,0.35,0.4",
    "--jitter", "B1=0.02", "--jitter", "X1=0.05", "--samples", "7",
    "--seed",   "2",       "--quiet"};
constexpr int kPoints = 4;

class JitteredLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    const ProgramResult linear =
        Sweep(With(kLine, {"--results", Path("t.csv"), "--summary", Path("s.csv"), "--plot",
                           "spread=" + Path("p.png")}));
    ASSERT_EQ(linear.exitStatus, 0) << linear.err;
    const ProgramResult log = Sweep(With(kLine, {"--plot", "spread=" + Path("log.png"), "--log"}));
    ASSERT_EQ(log.exitStatus, 0) << log.err;
    // Without --results the table goes to standard output, the same table.
    ASSERT_EQ(log.out, ContentOf(Path("t.csv")));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Path(const std::string& name) { return folder_->Path(name); }
  static Table Rows() { return TableOf(ContentOf(Path("t.csv"))); }

  static ScratchFolder* folder_;
};
ScratchFolder* JitteredLine::folder_ = nullptr;

TEST_F(JitteredLine, EachSummaryRowIsItsPointsStatisticsRecomputedFromTheTable) {
  const Table table = Rows();
  const Table summary = TableOf(ContentOf(Path("s.csv")));
  std::vector<std::string> header{"B1", "runs", "errors"};
  for (const std::string_view m : kMeasureNames) {
    for (const char* s : {"_count", "_mean", "_sd", "_min", "_max"})
      header.push_back(std::string(m) + s);
  }
  EXPECT_EQ(summary.columns, header);
  ASSERT_EQ(summary.rows.size(), std::size_t{kPoints});
  int measures = 0;
  for (const std::string_view measure : kMeasureNames) {
    SCOPED_TRACE(std::string(measure));
    const std::vector<Point> points = PointsOf(table, 1, std::string(measure));
    ASSERT_EQ(points.size(), std::size_t{kPoints});
    for (std::size_t k = 0; k < points.size(); ++k) {
      SCOPED_TRACE(points[k].values[0]);
      const std::vector<std::string> row = FieldsOf(summary.rows[k]);
      ASSERT_EQ(row.size(), header.size());
      const std::size_t at = 3 + 5 * static_cast<std::size_t>(measures);
      const Expected e = ExpectedOf(points[k].ok);
      EXPECT_EQ(row[0], points[k].values[0]);
      EXPECT_EQ(row[1], "8");
      EXPECT_EQ(row[2], std::to_string(points[k].errors));
      EXPECT_EQ(row[at], std::to_string(points[k].ok.size()));
      EXPECT_EQ(row[at + 1], Text(e.mean));
      EXPECT_EQ(row[at + 2], Text(e.sd));
      EXPECT_EQ(row[at + 3], Text(e.min));
      EXPECT_EQ(row[at + 4], Text(e.max));
      // The standard deviation with n - 1, not n: as Welford's running sums give it.
      if (points[k].ok.size() >= 2) {
        const double sd = std::stod(row[at + 2]), welford = WelfordSd(points[k].ok);
        const double range = static_cast<double>(*e.max - *e.min);
        EXPECT_NEAR(sd, welford, 1e-9 * (range + std::abs(welford)));
      }
    }
    ++measures;
  }
  // The error runs of the first point are counted apart and in none of its measures.
  const std::vector<Point> points = PointsOf(table, 1, "spread");
  ASSERT_GT(points[0].errors, 0) << "the seed no longer gives the first point an error";
  EXPECT_EQ(points[0].ok.size() + static_cast<std::size_t>(points[0].errors), 8u);
  for (int k = 1; k < kPoints; ++k) EXPECT_EQ(points[static_cast<std::size_t>(k)].errors, 0);
}

TEST_F(JitteredLine, EachPointsErrorBarSpansTheSummarysSpreadWhereTheAxesPutIt) {
  const Table table = Rows();
  const Image image = DecodePng(ContentOf(Path("p.png")));
  const PlotLayout layout = LayoutOfPlot(PlotOfTable(table.columns, table.rows, "spread", false));
  ASSERT_EQ(image.width, layout.width);
  ASSERT_EQ(image.height, layout.height);
  EXPECT_FALSE(layout.y.log);

  // The ticks left of the frame and under it, where the scale puts them.
  ASSERT_GE(layout.y.ticks.size(), 3u);
  for (const double tick : layout.y.ticks) {
    const int row = RowAt(layout, tick);
    EXPECT_EQ(layout.YOf(tick), row) << tick;
    for (int x = layout.frame.x - 4; x < layout.frame.x; ++x) {
      EXPECT_EQ(image.Pixel(x, row), kBlack) << tick;
    }
  }
  for (const double tick : layout.x.ticks) {
    const int column = ColumnAt(layout, tick);
    EXPECT_EQ(image.Pixel(column, layout.frame.y + layout.frame.height), kBlack) << tick;
  }

  const Table summary = TableOf(ContentOf(Path("s.csv")));
  const std::size_t meanColumn = ColumnOf(summary.columns, "spread_mean");
  const std::vector<Point> points = PointsOf(table, 1, "spread");
  for (std::size_t k = 0; k < points.size(); ++k) {
    SCOPED_TRACE(points[k].values[0]);
    const std::vector<std::string> row = FieldsOf(summary.rows[k]);
    const double mean = std::stod(row[meanColumn]), sd = std::stod(row[meanColumn + 1]);
    const int x = ColumnAt(layout, std::stod(points[k].values[0]));
    const int top = RowAt(layout, mean + sd), bottom = RowAt(layout, mean - sd);
    ASSERT_GT(bottom - top, kMeanSize) << "a bar too short to tell from its mean";
    for (int y = top; y <= bottom; ++y) EXPECT_EQ(image.Pixel(x, y), kMeanColour) << y;
    for (int dx = -kCapWidth / 2; dx <= kCapWidth / 2; ++dx) {
      EXPECT_EQ(image.Pixel(x + dx, top), kMeanColour) << dx;
      EXPECT_EQ(image.Pixel(x + dx, bottom), kMeanColour) << dx;
    }
    EXPECT_NE(image.Pixel(x, top - 1), kMeanColour);
    EXPECT_NE(image.Pixel(x, bottom + 1), kMeanColour);
    const int y = RowAt(layout, mean);
    EXPECT_EQ(image.Pixel(x - kMeanSize / 2, y - kMeanSize / 2), kMeanColour);
    EXPECT_EQ(image.Pixel(x + kMeanSize / 2, y + kMeanSize / 2), kMeanColour);
    // Each ok run's value is a dot, or under the bar.
    for (const Extended value : points[k].ok) {
      const Rgb pixel = image.Pixel(x, RowAt(layout, static_cast<double>(value)));
      EXPECT_TRUE(pixel == kSampleColour || pixel == kMeanColour) << static_cast<double>(value);
    }
    // The lane at the foot: the error key under a point with errors, nothing under the others.
    const PixelRect lane{x - kErrorKeySize / 2, layout.errorLane.y + 1, kErrorKeySize,
                         layout.errorLane.height - 1};
    EXPECT_EQ(Holds(image, lane, kErrorGrey), points[k].errors > 0);
    EXPECT_EQ(Holds(image, lane, kBlack), points[k].errors > 0);
  }
}

TEST_F(JitteredLine, ALogAxisPutsTheMeansAtTheirLogarithmsWithTicksAtDecades) {
  const Table table = Rows();
  const Image image = DecodePng(ContentOf(Path("log.png")));
  const PlotLayout layout = LayoutOfPlot(PlotOfTable(table.columns, table.rows, "spread", true));
  ASSERT_EQ(image.width, layout.width);
  ASSERT_EQ(image.height, layout.height);
  ASSERT_TRUE(layout.y.log);
  // The ends are powers of ten; within two decades the ticks are 1, 2 and 5 of each.
  const double lowDecade = std::log10(layout.y.low), highDecade = std::log10(layout.y.high);
  EXPECT_EQ(lowDecade, std::round(lowDecade));
  EXPECT_EQ(highDecade, std::round(highDecade));
  ASSERT_FALSE(layout.y.ticks.empty());
  for (const double tick : layout.y.ticks) {
    const double leading = tick / std::pow(10.0, std::floor(std::log10(tick) + 1e-12));
    EXPECT_TRUE(std::abs(leading - 1) < 1e-9 || std::abs(leading - 2) < 1e-9 ||
                std::abs(leading - 5) < 1e-9)
        << tick;
    const int row = RowAt(layout, tick);
    EXPECT_EQ(image.Pixel(layout.frame.x - 1, row), kBlack) << tick;
  }
  const Table summary = TableOf(ContentOf(Path("s.csv")));
  const std::size_t meanColumn = ColumnOf(summary.columns, "spread_mean");
  for (std::size_t k = 0; k < summary.rows.size(); ++k) {
    const std::vector<std::string> row = FieldsOf(summary.rows[k]);
    const int x = ColumnAt(layout, std::stod(row[0]));
    const int y = RowAt(layout, std::stod(row[meanColumn]));
    EXPECT_EQ(image.Pixel(x, y), kMeanColour) << row[0];
    EXPECT_EQ(image.Pixel(x + kMeanSize / 2, y - kMeanSize / 2), kMeanColour) << row[0];
  }
}

TEST(SweepPlot, ValuesAtOrBelowZeroOnALogAxisAreWedgesAtTheFootAndTheirBarsHaveNoLowerCap) {
  Plot plot;
  plot.metric = "drift_x";
  plot.name = "B1";
  plot.logScale = true;
  plot.jittered = true;
  plot.mostRuns = 3;
  // A bar reaching below 0 and a run below 0; a point all above; one all errors; a mean
  // below 0.
  plot.points = {{1, {0.5, 2, -1}, 0.5, 1.5, 3, 0},
                 {2, {3}, 3, std::nullopt, 3, 2},
                 {3, {}, std::nullopt, std::nullopt, 3, 3},
                 {4, {-2, -3}, -2.5, std::sqrt(0.5), 3, 1}};
  const Image image = DrawPlot(plot);
  const PlotLayout layout = LayoutOfPlot(plot);
  ASSERT_EQ(image.width, layout.width);
  const int foot = layout.area.y + layout.area.height;  // the first row below the values
  const int x1 = layout.XOf(1), x4 = layout.XOf(4);
  // The wedges just below the values: the run's in its colour, the mean's in the mean's.
  EXPECT_EQ(image.Pixel(x1, foot + 1), kSampleColour);
  EXPECT_EQ(image.Pixel(x1 - kWedgeWidth / 2, foot + 1), kSampleColour);
  EXPECT_EQ(image.Pixel(x4, foot + 1), kMeanColour);
  // The first bar from 2 down to the foot of the values, capped at its top only.
  const int top = RowAt(layout, 2.0);
  for (int y = top; y < foot; ++y) EXPECT_EQ(image.Pixel(x1, y), kMeanColour) << y;
  EXPECT_EQ(image.Pixel(x1 + kCapWidth / 2, top), kMeanColour);
  EXPECT_NE(image.Pixel(x1 + kCapWidth / 2, foot - 1), kMeanColour);
  // The legend says what a wedge is: its fourth key is one.
  EXPECT_TRUE(Holds(image, layout.LegendKey(3), kMeanColour));
  // The error keys in the lane, with the count of errors beside those of more than one.
  for (const double x : {2.0, 3.0, 4.0}) {
    const int column = layout.XOf(x);
    const PixelRect key{column - kErrorKeySize / 2, layout.errorLane.y + 1, kErrorKeySize,
                        layout.errorLane.height - 1};
    EXPECT_TRUE(Holds(image, key, kErrorGrey)) << x;
    const PixelRect count{column + kErrorKeySize / 2 + 2, key.y, 2 * kErrorKeySize, key.height};
    int darkest = 255;
    for (int y = count.y; y < count.y + count.height; ++y)
      for (int c = count.x; c < count.x + count.width; ++c)
        darkest = std::min(darkest, GreenOf(image.Pixel(c, y)));
    EXPECT_EQ(darkest < 128, x != 4.0) << x;
  }
  EXPECT_FALSE(Holds(
      image,
      {x1 - kErrorKeySize / 2, layout.errorLane.y + 1, kErrorKeySize, layout.errorLane.height - 1},
      kErrorGrey));
}

// The mean and the standard deviation of a point's ok runs as the maps' scales take them.
std::optional<double> MapValue(const Point& point, bool spread) {
  const Expected e = ExpectedOf(point.ok);
  const std::optional<Extended>& value = spread ? e.sd : e.mean;
  if (!value) return std::nullopt;
  return static_cast<double>(*value);
}

TEST(SweepMap, AJitteredPlansMapsShowEachPointsMeanAndItsStandardDeviation) {
  ScratchFolder folder;
  const ProgramResult sweep = Sweep({"--preset",
                                     "Sling1",
                                     "--steps",
                                     "20",
                                     "--vary",
                                     "B1=0.01,0.3",
                                     "--vary",
                                     "X2=0.1,0.2,0.3",
                                     "--jitter",
                                     "B1=0.02",
                                     "--jitter",
                                     "X1=0.05",
                                     "--samples",
                                     "5",
                                     "--seed",
                                     "2",
                                     "--quiet",
                                     "--results",
                                     folder.Path("t.csv"),
                                     "--map",
                                     "spread=" + folder.Path("m.png")});
  ASSERT_EQ(sweep.exitStatus, 0) << sweep.err;
  const Table table = TableOf(ContentOf(folder.Path("t.csv")));
  const std::vector<Point> points = PointsOf(table, 2, "spread");
  ASSERT_EQ(points.size(), 6u);
  const HeatMapLayout layout = LayoutOf(2, 3);
  int marked = 0;
  for (const bool spread : {false, true}) {
    SCOPED_TRACE(spread ? "the spread map" : "the map of means");
    const Image image = DecodePng(ContentOf(folder.Path(spread ? "m-spread.png" : "m.png")));
    ASSERT_EQ(image.width, layout.width);
    ASSERT_EQ(image.height, layout.height);
    double low = INFINITY, high = -INFINITY;
    for (const Point& point : points) {
      if (const auto value = MapValue(point, spread)) {
        low = std::min(low, *value);
        high = std::max(high, *value);
      }
    }
    ASSERT_LT(low, high);
    for (std::size_t k = 0; k < points.size(); ++k) {
      SCOPED_TRACE(points[k].values[0] + " " + points[k].values[1]);
      const PixelRect cell = layout.CellRect(static_cast<int>(k / 3), static_cast<int>(k % 3), 2);
      const Rgb got = image.Pixel(cell.x + cell.width / 2, cell.y + cell.height / 2);
      const std::optional<double> value = MapValue(points[k], spread);
      ASSERT_TRUE(value.has_value());
      const Rgb want = ScaleColour((*value - low) / (high - low));
      // The table's 21 digits against the picture's double: at most one step of a channel.
      EXPECT_LE(std::abs(RedOf(got) - RedOf(want)) + std::abs(GreenOf(got) - GreenOf(want)) +
                    std::abs(BlueOf(got) - BlueOf(want)),
                1);
      // A point with some runs that met an error has the error key in small in its corner.
      const PixelRect mark = SomeErrorsMark(cell);
      const bool some = points[k].errors > 0;
      EXPECT_EQ(Holds(image, mark, kErrorGrey) && Holds(image, mark, kBlack), some);
      marked += some;
    }
  }
  EXPECT_GT(marked, 0) << "the seed no longer gives a point an error";
}

TEST(SweepPlot, MergeDrawsAndSumsUpTheShardsAsTheWholeSweepDoes) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    Arguments plan;
    Arguments outputs;               // each OPTION VALUE, the value a file name in the folder
    std::vector<std::string> files;  // what the outputs write
  };
  const Arguments line = {"--preset", "Sling1",  "--steps",   "10", "--vary", "B1=0.01,0.3,0.35",
                          "--jitter", "B1=0.02", "--samples", "3",  "--quiet"};
  const Arguments grid = {"--preset",   "Rocket", "--steps",    "10",       "--vary",
                          "B1=0.3,0.4", "--vary", "C1=0.1,0.2", "--jitter", "X1=0.01",
                          "--samples",  "2",      "--quiet"};
  const Case cases[] = {
      {"a plot on a log scale and a summary",
       line,
       {"--plot", "spread=p.png", "--log", "--summary", "s.csv"},
       {"p.png", "s.csv"}},
      {"a jittered map", grid, {"--map", "drift=m.png"}, {"m.png", "m-spread.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder whole, merged;
    const auto outputsIn = [&](const ScratchFolder& place) {
      Arguments outputs = c.outputs;
      for (std::size_t k = 1; k < outputs.size(); ++k) {
        if (outputs[k].find('.') == std::string::npos) continue;
        const std::size_t equals = outputs[k].find('=');
        outputs[k] = equals == std::string::npos ? place.Path(outputs[k])
                                                 : outputs[k].substr(0, equals + 1) +
                                                       place.Path(outputs[k].substr(equals + 1));
      }
      return outputs;
    };
    ASSERT_EQ(Sweep(With(c.plan, outputsIn(whole))).exitStatus, 0);
    Arguments merge{"merge", merged.Path("all.csv")};
    for (const char* shard : {"0/2", "1/2"}) {
      const std::string path = merged.Path(std::string("s") + shard[0] + ".csv");
      ASSERT_EQ(Sweep(With(c.plan, {"--shard", shard, "--results", path})).exitStatus, 0);
      merge.push_back(path);
    }
    const ProgramResult result = Sweep(With(merge, outputsIn(merged)));
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    for (const std::string& file : c.files) {
      SCOPED_TRACE(file);
      ASSERT_TRUE(std::filesystem::exists(whole.Path(file)));
      EXPECT_EQ(ContentOf(merged.Path(file)), ContentOf(whole.Path(file)));
    }
  }
}

}  // namespace
}  // namespace tessaline
