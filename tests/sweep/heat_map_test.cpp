// The heat map: its size, its cells against the colour scale, the error cells, and the map
// that the real program draws.

#include "sweep/heat_map.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "run_support.h"

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::RunProgramAt;
using testing::ScratchFolder;

// Text on the map needs fonts, which Qt gives to a running application only.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "heat_map_test";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> application_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// A 3 x 4 grid of the values 0, 1, ..., 11 row by row, with run 5 an error and run 6 without
// a value.
HeatMap Grid() {
  HeatMap map;
  map.metric = "drift";
  map.rowName = "B1";
  map.columnName = "X1";
  map.rowValues = {"0.1", "0.2", "0.3"};
  map.columnValues = {"1", "2", "3", "4"};
  for (int k = 0; k < 12; ++k) map.cells.push_back({static_cast<double>(k), false});
  map.cells[5] = {std::nullopt, true};
  map.cells[6] = {std::nullopt, false};
  return map;
}

QRgb CentreOf(const QImage& image, const QRect& rect) { return image.pixel(rect.center()); }

TEST(HeatMap, TheScaleRunsFromViridisPurpleToYellowThroughItsControlPoints) {
  struct Case {
    double fraction;
    QRgb colour;
  };
  const Case cases[] = {{0.0, 0xFF440154},     {1.0, 0xFFFDE725},  {1.0 / 9, 0xFF482878},
                        {5.0 / 9, 0xFF1F9E89}, {-3.0, 0xFF440154}, {7.0, 0xFFFDE725}};
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleColour(c.fraction).rgb(), c.colour) << c.fraction;
  }
  // Halfway between two control points is their mean.
  EXPECT_EQ(ScaleColour(0.5 / 9).rgb(),
            qRgb((0x44 + 0x48 + 1) / 2, (0x01 + 0x28 + 1) / 2, (0x54 + 0x78) / 2));
  // Perceptually ordered: the luminance (sRGB, linear light) grows all the way.
  const auto luminance = [](const QColor& colour) {
    const auto linear = [](int channel) {
      const double c = channel / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
  };
  double last = -1;
  for (int k = 0; k <= 90; ++k) {
    const double y = luminance(ScaleColour(k / 90.0));
    EXPECT_GT(y, last) << k;
    last = y;
  }
}

TEST(HeatMap, TheImageHasTheLayoutsSizeAndEachCellItsColour) {
  const HeatMap map = Grid();
  const QImage image = DrawHeatMap(map);
  const HeatMapLayout layout = LayoutOf(3, 4);
  EXPECT_EQ(image.size(), layout.size);
  EXPECT_EQ(layout.grid.size(), QSize(4 * layout.cellSize, 3 * layout.cellSize));
  EXPECT_TRUE(QRect(QPoint(0, 0), image.size()).contains(layout.grid));
  EXPECT_TRUE(QRect(QPoint(0, 0), image.size()).contains(layout.legend));
  EXPECT_FALSE(layout.grid.intersects(layout.legend));
  // One more column makes the picture one cell wider.
  EXPECT_EQ(LayoutOf(3, 5).size.width() - layout.size.width(), layout.cellSize);

  // The lowest value is the scale's bottom, the highest its top, the first row at the bottom.
  EXPECT_EQ(CentreOf(image, layout.CellRect(0, 0, 3)), 0xFF440154u);
  EXPECT_EQ(CentreOf(image, layout.CellRect(2, 3, 3)), 0xFFFDE725u);
  EXPECT_EQ(CentreOf(image, layout.CellRect(0, 1, 3)), ScaleColour(1 / 11.0).rgb());
  EXPECT_EQ(CentreOf(image, layout.CellRect(2, 0, 3)), ScaleColour(8 / 11.0).rgb());
  EXPECT_LT(layout.CellRect(2, 0, 3).top(), layout.CellRect(0, 0, 3).top());
}

TEST(HeatMap, AnErrorCellIsGreyWithACrossAndAMissingValueLightGrey) {
  const QImage image = DrawHeatMap(Grid());
  const HeatMapLayout layout = LayoutOf(3, 4);
  const QRect error = layout.CellRect(1, 1, 3);
  EXPECT_EQ(image.pixel(error.topLeft() + QPoint(2, 2)), kErrorGrey);
  EXPECT_EQ(image.pixel(error.bottomRight() - QPoint(2, 2)), kErrorGrey);
  EXPECT_EQ(qGray(CentreOf(image, error)), 0) << std::hex << CentreOf(image, error);
  EXPECT_EQ(CentreOf(image, layout.CellRect(1, 2, 3)), kNoValueGrey);
}

TEST(HeatMap, TheProgramDrawsItsTableWithErrorRunsGrey) {
  ScratchFolder folder;
  const std::string png = folder.Path("map.png");
  const testing::ProgramResult result = RunProgramAt(
      TESSALINE_SWEEP_PATH,
      {"--preset", "Sling1", "--steps", "20", "--vary", "Different=0.0005,1e4000,0.001", "--vary",
       "B1=0.3,0.35", "--results", folder.Path("r.csv"), "--map", "spread=" + png},
      {{"QT_QPA_PLATFORM", ""}});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err.find("QStandardPaths"), std::string::npos) << result.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  const HeatMapLayout layout = LayoutOf(3, 2);
  EXPECT_EQ(image.size(), layout.size);

  // The colours of the ok runs are their spreads on the scale from the lowest to the highest.
  std::vector<std::string> rows;
  const std::string table = ContentOf(folder.Path("r.csv"));
  std::vector<double> spreads(6, NAN);
  std::size_t start = table.find('\n') + 1;
  for (int run = 0; run < 6; ++run) {
    const std::size_t end = table.find('\n', start);
    const std::string row = table.substr(start, end - start);
    start = end + 1;
    if (row.find(",ok,") != std::string::npos)
      spreads[run] = std::stod(row.substr(row.rfind(',', row.rfind(',') - 1) + 1));
  }
  double low = INFINITY, high = -INFINITY;
  for (const double s : spreads) {
    if (std::isnan(s)) continue;
    low = std::min(low, s);
    high = std::max(high, s);
  }
  ASSERT_LT(low, high);
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    const QRect cell = layout.CellRect(run / 2, run % 2, 3);
    if (run / 2 == 1) {
      EXPECT_TRUE(std::isnan(spreads[run]));
      EXPECT_EQ(image.pixel(cell.topLeft() + QPoint(2, 2)), kErrorGrey);
    } else {
      const QColor want = ScaleColour((spreads[run] - low) / (high - low));
      const QColor got(CentreOf(image, cell));
      // The table's 21 digits against the picture's double: at most one step of a channel.
      EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                    std::abs(got.blue() - want.blue()),
                1);
    }
  }
}

TEST(HeatMap, MergeDrawsTheShardsMapAsTheWholeSweepDoes) {
  ScratchFolder folder;
  const std::vector<std::string> plan = {"--preset", "Rocket",      "--steps",
                                         "20",       "--vary",      "C2=0.4235:0.4245:3",
                                         "--vary",   "brake=1,3,5", "--quiet"};
  const auto sweep = [&](std::vector<std::string> more) {
    more.insert(more.begin(), plan.begin(), plan.end());
    const testing::ProgramResult result = RunProgramAt(TESSALINE_SWEEP_PATH, more);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
  };
  sweep({"--results", folder.Path("all.csv"), "--map", "drift=" + folder.Path("all.png")});
  sweep({"--shard", "0/2", "--results", folder.Path("s0.csv")});
  sweep({"--shard", "1/2", "--results", folder.Path("s1.csv")});
  const testing::ProgramResult merged = RunProgramAt(
      TESSALINE_SWEEP_PATH, {"merge", folder.Path("m.csv"), folder.Path("s0.csv"),
                             folder.Path("s1.csv"), "--map", "drift=" + folder.Path("m.png")});
  ASSERT_EQ(merged.exitStatus, 0) << merged.err;
  const std::string png = ContentOf(folder.Path("all.png"));
  EXPECT_GT(png.size(), 1000u);
  EXPECT_EQ(ContentOf(folder.Path("m.png")), png);

  // A one-NAME table has no map.
  const std::vector<std::string> line = {"--preset",
                                         "Rocket",
                                         "--steps",
                                         "5",
                                         "--vary",
                                         "C2=0.42,0.43",
                                         "--shard",
                                         "0/1",
                                         "--quiet",
                                         "--results",
                                         folder.Path("line.csv")};
  ASSERT_EQ(RunProgramAt(TESSALINE_SWEEP_PATH, line).exitStatus, 0);
  const testing::ProgramResult refused =
      RunProgramAt(TESSALINE_SWEEP_PATH, {"merge", folder.Path("l.csv"), folder.Path("line.csv"),
                                          "--map", "drift=" + folder.Path("l.png")});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("exactly two"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(folder.Path("l.png")));
}

}  // namespace
}  // namespace tessaline
