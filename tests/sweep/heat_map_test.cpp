// The heat map: its size, its cells against the colour scale, the error cells, the colour
// bar, the text, and the map that the real program draws.
//
// How the picture is checked: the cells, the colour bar with its outline and ticks, and the
// error key are drawn with the pixels of Qt's raster painter and are compared pixel for
// pixel with the colours they must have. The text is drawn with FreeType, whose anti-aliased
// glyphs are not compared pixel by pixel; instead every pixel that is neither the white
// background nor a drawn shape must lie in one of the layout's label boxes, and each box that
// has a text shows dark ink.

#include "sweep/heat_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "field/colours.h"
#include "png_decode.h"
#include "run_support.h"
#include "sweep/sweep_table.h"

namespace tessaline {
namespace {

using testing::ContentOf;
using testing::DecodePng;
using testing::RunProgramAt;
using testing::ScratchFolder;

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

bool Contains(const PixelRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}
bool Inside(const PixelRect& inner, int width, int height) {
  return inner.x >= 0 && inner.y >= 0 && inner.x + inner.width <= width &&
         inner.y + inner.height <= height;
}
bool Intersect(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}
Rgb CentreOf(const Image& image, const PixelRect& r) {
  return image.Pixel(r.x + r.width / 2, r.y + r.height / 2);
}
// The pixels of the rectangle that are not the colour given.
int OtherThan(const Image& image, const PixelRect& r, Rgb colour) {
  int count = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) count += image.Pixel(x, y) != colour;
  return count;
}
int Grey(Rgb colour) { return (RedOf(colour) + GreenOf(colour) + BlueOf(colour)) / 3; }
// The darkest pixel of the rectangle, as the mean of its channels; 255 for none.
int Darkest(const Image& image, const PixelRect& r) {
  int darkest = 255;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image.height); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image.width); ++x)
      darkest = std::min(darkest, Grey(image.Pixel(x, y)));
  return darkest;
}

TEST(HeatMap, TheScaleRunsFromViridisPurpleToYellowThroughItsControlPoints) {
  struct Case {
    double fraction;
    Rgb colour;
  };
  const Case cases[] = {{0.0, 0xFF440154},     {1.0, 0xFFFDE725},  {1.0 / 9, 0xFF482878},
                        {5.0 / 9, 0xFF1F9E89}, {-3.0, 0xFF440154}, {7.0, 0xFFFDE725}};
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleColour(c.fraction), c.colour) << c.fraction;
  }
  // Halfway between two control points is their mean.
  EXPECT_EQ(ScaleColour(0.5 / 9),
            RgbOf((0x44 + 0x48 + 1) / 2, (0x01 + 0x28 + 1) / 2, (0x54 + 0x78) / 2));
  // Perceptually ordered: the luminance (sRGB, linear light) grows all the way.
  const auto luminance = [](Rgb colour) {
    const auto linear = [](int channel) {
      const double c = channel / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(RedOf(colour)) + 0.7152 * linear(GreenOf(colour)) +
           0.0722 * linear(BlueOf(colour));
  };
  double last = -1;
  for (int k = 0; k <= 90; ++k) {
    const double y = luminance(ScaleColour(k / 90.0));
    EXPECT_GT(y, last) << k;
    last = y;
  }
}

TEST(HeatMap, TheImageHasTheLayoutsSizeAndEachCellItsColourInEveryPixel) {
  const HeatMap map = Grid();
  const Image image = DrawHeatMap(map);
  const HeatMapLayout layout = LayoutOf(3, 4);
  EXPECT_EQ(image.width, layout.width);
  EXPECT_EQ(image.height, layout.height);
  EXPECT_EQ(layout.grid.width, 4 * layout.cellSize);
  EXPECT_EQ(layout.grid.height, 3 * layout.cellSize);
  EXPECT_TRUE(Inside(layout.grid, image.width, image.height));
  EXPECT_TRUE(Inside(layout.legend, image.width, image.height));
  EXPECT_TRUE(Inside(layout.errorKey, image.width, image.height));
  EXPECT_FALSE(Intersect(layout.grid, layout.legend));
  // One more column makes the picture one cell wider.
  EXPECT_EQ(LayoutOf(3, 5).width - layout.width, layout.cellSize);

  // The lowest value is the scale's bottom, the highest its top, the first row at the bottom;
  // every pixel of a cell has its colour.
  EXPECT_EQ(CentreOf(image, layout.CellRect(0, 0, 3)), 0xFF440154u);
  EXPECT_EQ(CentreOf(image, layout.CellRect(2, 3, 3)), 0xFFFDE725u);
  EXPECT_LT(layout.CellRect(2, 0, 3).y, layout.CellRect(0, 0, 3).y);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE("cell " + std::to_string(k));
    const PixelRect cell = layout.CellRect(k / 4, k % 4, 3);
    if (k == 5) continue;  // the error, below
    const Rgb colour = k == 6 ? kNoValueGrey : ScaleColour(k / 11.0);
    EXPECT_EQ(OtherThan(image, cell, colour), 0);
  }
}

TEST(HeatMap, AnErrorCellIsGreyWithABlackCrossInsetFromItsCorners) {
  const Image image = DrawHeatMap(Grid());
  const HeatMapLayout layout = LayoutOf(3, 4);
  const PixelRect error = layout.CellRect(1, 1, 3);
  const int inset = error.width / 4;
  const int half = std::max(1, layout.cellSize / 12) / 2 + 1;  // the pen's half width, rounded up
  int black = 0;
  for (int y = error.y; y < error.y + error.height; ++y) {
    for (int x = error.x; x < error.x + error.width; ++x) {
      const int u = x - error.x, v = y - error.y, last = error.width - 1;
      const bool onDiagonal = u >= inset && u <= last - inset && (u == v || u == last - v);
      const int nearest = std::min(std::abs(u - v), std::abs(u - (last - v)));
      const bool inCorner = std::min(u, v) < inset - half || std::max(u, v) > last - inset + half;
      const Rgb pixel = image.Pixel(x, y);
      ASSERT_TRUE(pixel == kErrorGrey || pixel == kBlack) << u << ", " << v;
      if (onDiagonal) {
        EXPECT_EQ(pixel, kBlack) << u << ", " << v;
      }
      if (nearest > 2 * half || inCorner) {
        EXPECT_EQ(pixel, kErrorGrey) << u << ", " << v;
      }
      black += pixel == kBlack;
    }
  }
  EXPECT_LT(black, error.width * error.height / 2);
}

TEST(HeatMap, TheColourBarRunsUpTheScaleInsideItsOutlineWithTicksAndTheErrorKey) {
  const Image image = DrawHeatMap(Grid());
  const HeatMapLayout layout = LayoutOf(3, 4);
  const PixelRect& bar = layout.legend;
  for (int y = bar.y; y < bar.y + bar.height; ++y) {
    for (int x = bar.x; x < bar.x + bar.width; ++x) {
      const bool edge = x == bar.x || y == bar.y || x == bar.x + bar.width - 1 ||
                        y == bar.y + bar.height - 1;
      const Rgb want =
          edge ? kBlack
               : ScaleColour(1.0 - static_cast<double>(y - bar.y) / (bar.height - 1));
      ASSERT_EQ(image.Pixel(x, y), want) << x << ", " << y;
    }
  }
  // Five ticks of four pixels to the right of the bar, at its ends and quarters.
  std::vector<int> want, got;
  const int right = bar.x + bar.width;
  for (int k = 4; k >= 0; --k)
    want.push_back(bar.y + bar.height - 1 - static_cast<int>(std::lround(k / 4.0 * (bar.height - 1))));
  for (int y = bar.y; y < bar.y + bar.height; ++y) {
    const bool tick = image.Pixel(right, y) == kBlack;
    for (int x = right; x < right + 4; ++x) EXPECT_EQ(image.Pixel(x, y) == kBlack, tick) << y;
    if (tick) got.push_back(y);
  }
  EXPECT_EQ(got, want);
  // The error key: grey, its diagonals black.
  const PixelRect& key = layout.errorKey;
  for (int v = 0; v < key.height; ++v) {
    for (int u = 0; u < key.width; ++u) {
      const bool diagonal = u == v || u == key.width - 1 - v;
      EXPECT_EQ(image.Pixel(key.x + u, key.y + v), diagonal ? kBlack : kErrorGrey)
          << u << ", " << v;
    }
  }
}

TEST(HeatMap, TextInkLiesInTheLabelBoxesAndEachLabelShows) {
  struct Case {
    const char* name;
    int rows, columns;
  };
  const Case cases[] = {{"3 x 4", 3, 4}, {"1 x 2", 1, 2}, {"40 x 90", 40, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeatMap map;
    map.metric = "spread";
    map.rowName = "Different";
    map.columnName = "B1";
    for (int r = 0; r < c.rows; ++r) map.rowValues.push_back(std::to_string(r) + ".25");
    for (int k = 0; k < c.columns; ++k) map.columnValues.push_back(std::to_string(1000 + k));
    for (int k = 0; k < c.rows * c.columns; ++k)
      map.cells.push_back({static_cast<double>(k % 7), k % 5 == 3});
    const Image image = DrawHeatMap(map);
    const HeatMapLayout layout = LayoutOf(c.rows, c.columns);

    std::vector<PixelRect> boxes = {layout.TitleBox(), layout.ColumnNameBox(),
                                    layout.RowNameBox(), layout.ErrorLabelBox()};
    for (int r = 0; r < c.rows; ++r) boxes.push_back(layout.RowLabelBox(r, c.rows));
    for (int stride = 1; stride <= c.columns; ++stride)
      for (int k = 0; k < c.columns; k += stride) boxes.push_back(layout.ColumnLabelBox(k, stride));
    for (int y = layout.legend.y; y < layout.legend.y + layout.legend.height; ++y)
      boxes.push_back(layout.LegendLabelBox(y));
    const PixelRect ticks = {layout.legend.x + layout.legend.width, layout.legend.y, 4,
                             layout.legend.height};
    const std::vector<PixelRect> shapes = {layout.grid, layout.legend, ticks, layout.errorKey};

    int stray = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (image.Pixel(x, y) == kWhite) continue;
        const auto holds = [x, y](const PixelRect& r) { return Contains(r, x, y); };
        if (std::none_of(shapes.begin(), shapes.end(), holds) &&
            std::none_of(boxes.begin(), boxes.end(), holds)) {
          if (++stray <= 5) ADD_FAILURE() << "ink outside the label boxes at " << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(stray, 0);
    // Each label is there, dark on white.
    const PixelRect labels[] = {layout.TitleBox(),         layout.ColumnNameBox(),
                                layout.RowNameBox(),       layout.ErrorLabelBox(),
                                layout.RowLabelBox(0, c.rows), layout.ColumnLabelBox(0, 1),
                                layout.LegendLabelBox(layout.legend.y)};
    for (const PixelRect& box : labels) {
      EXPECT_LT(Darkest(image, box), 96) << box.x << ", " << box.y << " " << box.width << " x "
                                         << box.height;
    }
  }
}

TEST(HeatMap, TheProgramDrawsItsTableWithErrorRunsGrey) {
  ScratchFolder folder;
  const std::string png = folder.Path("map.png");
  const testing::ProgramResult result = RunProgramAt(
      TESSALINE_SWEEP_PATH,
      {"--preset", "Sling1", "--steps", "20", "--vary", "Different=0.0005,1e4000,0.001", "--vary",
       "B1=0.3,0.35", "--results", folder.Path("r.csv"), "--map", "spread=" + png},
      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // The run's one line of news, and no notes of a desktop toolkit.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  const Image image = DecodePng(ContentOf(png));
  const HeatMapLayout layout = LayoutOf(3, 2);
  EXPECT_EQ(image.width, layout.width);
  EXPECT_EQ(image.height, layout.height);

  // The colours of the ok runs are their spreads on the scale from the lowest to the highest.
  std::vector<std::string> rows;
  const std::string table = ContentOf(folder.Path("r.csv"));
  std::vector<double> spreads(6, NAN);
  std::size_t start = table.find('\n') + 1;
  for (int run = 0; run < 6; ++run) {
    const std::size_t end = table.find('\n', start);
    const std::string row = table.substr(start, end - start);
    start = end + 1;
    // Columns: run, Different, B1, status, error_step, message, centre_x, centre_y, drift,
    // drift_x, drift_y, spread, spread0, final_sha256.
    const std::vector<std::string> fields = FieldsOf(row);
    if (fields.at(3) == "ok") spreads[run] = std::stod(fields.at(11));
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
    const PixelRect cell = layout.CellRect(run / 2, run % 2, 3);
    if (run / 2 == 1) {
      EXPECT_TRUE(std::isnan(spreads[run]));
      EXPECT_EQ(image.Pixel(cell.x + 2, cell.y + 2), kErrorGrey);
    } else {
      const Rgb want = ScaleColour((spreads[run] - low) / (high - low));
      const Rgb got = CentreOf(image, cell);
      // The table's 21 digits against the picture's double: at most one step of a channel.
      EXPECT_LE(std::abs(RedOf(got) - RedOf(want)) + std::abs(GreenOf(got) - GreenOf(want)) +
                    std::abs(BlueOf(got) - BlueOf(want)),
                1);
      EXPECT_EQ(OtherThan(image, cell, got), 0);  // the whole cell one colour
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
