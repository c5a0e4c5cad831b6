#include "sweep/heat_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "field/canvas.h"
#include "field/png_image.h"
#include "field/text_pen.h"
#include "file/output_file.h"
#include "file/sha256.h"
#include "numeric/error.h"
#include "sweep/picture_style.h"
#include "sweep/sweep_table.h"

namespace tessaline {

namespace {

// viridis at k/9, k = 0 to 9 (van der Walt and Smith's colour map for matplotlib).
constexpr std::array<Rgb, 10> kViridis{
    0xFF440154, 0xFF482878, 0xFF3E4A89, 0xFF31688E, 0xFF26828E,
    0xFF1F9E89, 0xFF35B779, 0xFF6DCD59, 0xFFB4DE2C, 0xFFFDE725,
};

constexpr int kLargestCell = 64;
constexpr int kSmallestCell = 6;
constexpr int kGridTarget = 480;  // pixels the longer side of the grid aims at
constexpr int kRightMargin = 100;  // beyond the colour bar, for its numbers
constexpr int kLegendWidth = 20;
constexpr int kLegendGap = 20;

std::size_t IndexOf(std::vector<std::string>& values, const std::string& value) {
  const auto at = std::find(values.begin(), values.end(), value);
  if (at != values.end()) return static_cast<std::size_t>(at - values.begin());
  values.push_back(value);
  return values.size() - 1;
}

// Every so many labels, so that neighbours do not overlap.
int LabelStride(int cellSize, int labelSize) {
  return std::max(1, (labelSize + cellSize - 1) / std::max(1, cellSize));
}

}  // namespace

HeatMap HeatMapOfTable(const std::vector<std::string>& columns,
                       const std::vector<std::string>& rows, const std::string& metric,
                       CellValue shown) {
  const TableShape shape = ShapeOf(columns);
  if (shape.names.size() < 2) throw TessalineError("the table has fewer than two NAMEs");
  const std::size_t measure = MeasureIndexOf(metric);
  HeatMap map;
  map.metric = metric;
  map.rowName = shape.names[0];
  map.columnName = shape.names[1];
  struct Placed {
    std::size_t row, column;
    HeatMapCell cell;
  };
  std::vector<Placed> placed;
  std::int64_t mostRuns = 0;
  ForEachGridPoint(shape, rows, [&](const GridPoint& point) {
    Placed p{IndexOf(map.rowValues, point.values[0]), IndexOf(map.columnValues, point.values[1]),
             {}};
    p.cell.error = point.errors == point.runs;
    p.cell.someErrors = point.errors > 0 && !p.cell.error;
    const Statistics statistics = StatisticsOf(point.measures[measure]);
    const std::optional<Extended>& value =
        shown == CellValue::Mean ? statistics.mean : statistics.sd;
    if (value && std::isfinite(static_cast<double>(*value))) {
      p.cell.value = static_cast<double>(*value);
    }
    mostRuns = std::max(mostRuns, point.runs);
    placed.push_back(p);
  });
  map.cells.assign(map.rowValues.size() * map.columnValues.size(), HeatMapCell{});
  for (const Placed& p : placed) map.cells[p.row * map.columnValues.size() + p.column] = p.cell;
  if (shape.jittered) {
    const std::string over = metric + " over " + map.rowName + " and " + map.columnName + ", " +
                             std::to_string(mostRuns) + " runs per point";
    map.title = (shown == CellValue::Mean ? "mean of " : "standard deviation of ") + over;
  }
  return map;
}

std::string SpreadMapPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot that begins the name (".png") is no extension's.
  if (dot == std::string::npos || dot <= nameStart) return path + "-spread";
  return path.substr(0, dot) + "-spread" + path.substr(dot);
}

PixelRect SomeErrorsMark(const PixelRect& cell) {
  const int size = std::max(3, cell.width / 3);
  return {cell.x + cell.width - size - 1, cell.y + 1, size, size};
}

PixelRect HeatMapLayout::CellRect(int row, int column, int rows) const {
  // The first row at the bottom, so that values grow upwards.
  return {grid.x + column * cellSize, grid.y + (rows - 1 - row) * cellSize, cellSize, cellSize};
}

PixelRect HeatMapLayout::TitleBox() const { return {0, 8, width, kTextBoxHeight}; }

PixelRect HeatMapLayout::ColumnLabelBox(int column, int stride) const {
  const int centre = grid.x + column * cellSize + cellSize / 2;
  const int boxWidth = stride * cellSize;
  return {centre - boxWidth / 2, Bottom(grid) + 3, boxWidth, kTextBoxHeight};
}

PixelRect HeatMapLayout::RowLabelBox(int row, int rows) const {
  const PixelRect cell = CellRect(row, 0, rows);
  return {0, cell.y + cell.height / 2 - kTextBoxHeight / 2, grid.x - kTextGap, kTextBoxHeight};
}

PixelRect HeatMapLayout::ColumnNameBox() const {
  // Centred under the grid, as wide as the room beside the colour bar allows.
  const int centre = grid.x + grid.width / 2;
  const int half = std::min(centre, legend.x - centre);
  return {centre - half, Bottom(grid) + 3 + kTextBoxHeight, 2 * half, kTextBoxHeight};
}

PixelRect HeatMapLayout::RowNameBox() const {
  const int centre = grid.y + grid.height / 2;
  return {4, centre - legend.height / 2, 20, legend.height};
}

PixelRect HeatMapLayout::LegendLabelBox(int y) const {
  const int left = Right(legend) + kTextGap - 1;
  return {left, y - kTextBoxHeight / 2, width - left, kTextBoxHeight};
}

PixelRect HeatMapLayout::ErrorLabelBox() const {
  const int left = Right(errorKey) + kTextGap - 1;
  return {left, errorKey.y, width - left, kTextBoxHeight};
}

HeatMapLayout LayoutOf(int rows, int columns) {
  HeatMapLayout layout;
  layout.cellSize =
      std::clamp(kGridTarget / std::max({rows, columns, 1}), kSmallestCell, kLargestCell);
  layout.grid = {kLeftMargin, kTopMargin, columns * layout.cellSize, rows * layout.cellSize};
  const int legendHeight = std::max(layout.grid.height, 120);
  layout.legend = {Right(layout.grid) + kLegendGap, kTopMargin, kLegendWidth, legendHeight};
  layout.width = Right(layout.legend) + kRightMargin;
  layout.height = kTopMargin + legendHeight + kBottomMargin;
  layout.errorKey = {layout.legend.x, Bottom(layout.legend) + 11, kErrorKeySize, kErrorKeySize};
  return layout;
}

Rgb ScaleColour(double fraction) {
  const double at = std::clamp(fraction, 0.0, 1.0) * (kViridis.size() - 1);
  const auto low = std::min(static_cast<std::size_t>(at), kViridis.size() - 2);
  const double t = at - static_cast<double>(low);
  const Rgb a = kViridis[low], b = kViridis[low + 1];
  const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return RgbOf(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

Image DrawHeatMap(const HeatMap& map) {
  const int rows = static_cast<int>(map.rowValues.size());
  const int columns = static_cast<int>(map.columnValues.size());
  const HeatMapLayout layout = LayoutOf(rows, columns);
  Image image = FilledImage(layout.width, layout.height, kWhite);

  double low = INFINITY, high = -INFINITY;
  for (const HeatMapCell& cell : map.cells) {
    if (!cell.value) continue;
    low = std::min(low, *cell.value);
    high = std::max(high, *cell.value);
  }
  const bool anyValue = low <= high;
  const auto fractionOf = [&](double value) {
    return high > low ? (value - low) / (high - low) : 0.0;
  };

  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const HeatMapCell& cell = map.cells[static_cast<std::size_t>(row * columns + column)];
      const PixelRect rect = layout.CellRect(row, column, rows);
      Rgb colour = cell.error ? kErrorGrey : kNoValueGrey;
      if (cell.value) colour = ScaleColour(fractionOf(*cell.value));
      FillRect(image, rect, colour);
      if (cell.error) {
        // A cross inset from the corners: seen in any print, not only in colour.
        const int inset = rect.width / 4;
        DrawCross(image, {rect.x + inset, rect.y + inset, rect.width - 2 * inset,
                          rect.height - 2 * inset},
                  std::max(1, layout.cellSize / 12));
      } else if (cell.someErrors) {
        // The error key in small in the top right corner: some runs of the point are not in
        // its value.
        DrawErrorKey(image, SomeErrorsMark(rect));
      }
    }
  }

  const TextPen pen(DefaultFontPath(), kTextPixels);
  int widest = 0;
  for (const std::string& value : map.columnValues) {
    widest = std::max(widest, pen.Advance(AxisLabel(value)));
  }
  const int columnStride = LabelStride(layout.cellSize, widest + kTextGap);
  for (int column = 0; column < columns; column += columnStride) {
    pen.DrawInBox(image, layout.ColumnLabelBox(column, columnStride), HorizontalAlign::Centre,
                  VerticalAlign::Top, AxisLabel(map.columnValues[static_cast<std::size_t>(column)]),
                  kBlack);
  }
  const int rowStride = LabelStride(layout.cellSize, pen.Height());
  for (int row = 0; row < rows; row += rowStride) {
    pen.DrawInBox(image, layout.RowLabelBox(row, rows), HorizontalAlign::Right,
                  VerticalAlign::Centre, AxisLabel(map.rowValues[static_cast<std::size_t>(row)]),
                  kBlack);
  }
  pen.DrawInBox(image, layout.ColumnNameBox(), HorizontalAlign::Centre, VerticalAlign::Top,
                map.columnName, kBlack);
  pen.DrawUpwardInBox(image, layout.RowNameBox(), HorizontalAlign::Centre,
                      VerticalAlign::Centre, map.rowName, kBlack);
  pen.DrawInBox(image, layout.TitleBox(), HorizontalAlign::Centre, VerticalAlign::Top,
                map.title.empty() ? map.metric + " over " + map.rowName + " and " + map.columnName
                                  : map.title,
                kBlack);

  const PixelRect& legend = layout.legend;
  for (int y = 0; y < legend.height; ++y) {
    const double fraction = 1.0 - static_cast<double>(y) / std::max(1, legend.height - 1);
    FillRect(image, {legend.x, legend.y + y, legend.width, 1}, ScaleColour(fraction));
  }
  DrawRectOutline(image, legend, kBlack);
  if (anyValue) {
    for (int tick = 0; tick <= 4; ++tick) {
      const double fraction = tick / 4.0;
      const int y = Bottom(legend) - 1 -
                    static_cast<int>(std::lround(fraction * (legend.height - 1)));
      DrawLine(image, {Right(legend), y}, {Right(legend) + 3, y}, 1, kBlack);
      pen.DrawInBox(image, layout.LegendLabelBox(y), HorizontalAlign::Left,
                    VerticalAlign::Centre, LegendNumber(low + (high - low) * fraction), kBlack);
      if (high <= low) break;
    }
  }
  DrawErrorKey(image, layout.errorKey);
  pen.DrawInBox(image, layout.ErrorLabelBox(), HorizontalAlign::Left, VerticalAlign::Top,
                "error", kBlack);
  return image;
}

bool IsTwoNameTable(const std::vector<std::string>& columns) {
  const auto choice = [](const std::string& name) { return name == "form" || name == "structure"; };
  return columns.size() > 3 && (columns[3] == "status" || columns[3] == "sample") &&
         columns[1] != "sample" && columns[2] != "sample" && !choice(columns[1]) &&
         !choice(columns[2]);
}

std::string WriteHeatMap(const std::vector<std::string>& columns,
                         const std::vector<std::string>& rows, const std::string& metric,
                         const std::string& path, CellValue shown) {
  const std::string png = EncodePng(DrawHeatMap(HeatMapOfTable(columns, rows, metric, shown)));
  OutputFile out(path);
  out.Write(png);
  out.Commit();
  return Sha256Hex(png);
}

}  // namespace tessaline
