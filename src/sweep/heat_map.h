#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field/colours.h"
#include "field/image.h"
#include "sweep/sweep_summary.h"

namespace tessaline {

// A measure over a grid of two varied NAMEs: the first NAME's values up the rows, the
// second's across the columns, one cell per grid point: its run, or with --jitter the mean of
// its runs (or their standard deviation, in the spread map).
struct HeatMapCell {
  std::optional<double> value;  // nothing for an error or a measure without a value
  bool error = false;           // every run of the point met a floating-point error
  bool someErrors = false;      // some of its runs did, and are left out of its value
};
struct HeatMap {
  std::string metric;
  std::string rowName, columnName;
  std::vector<std::string> rowValues, columnValues;  // as given
  std::vector<HeatMapCell> cells;                    // row by row, first row first
  std::string title;  // empty: "METRIC over ROWNAME and COLUMNNAME"
};

// The measures that --map can draw.
inline constexpr std::array<std::string_view, 7> kMapMetrics = kMeasureNames;

// What a cell of a jittered plan's map shows: the mean of its runs' values, or their
// standard deviation (n - 1) in the spread map.
enum class CellValue { Mean, Spread };

// The map of a finished table: its columns (run, NAME1, NAME2, ...), its rows with or
// without their newlines. Values of each NAME in the order they first appear.
HeatMap HeatMapOfTable(const std::vector<std::string>& columns,
                       const std::vector<std::string>& rows, const std::string& metric,
                       CellValue shown = CellValue::Mean);

// Where the spread map of a jittered plan's --map OUT goes: "-spread" put in before the
// extension of the file's name, or at its end when it has none ("m.png", "m-spread.png").
std::string SpreadMapPath(const std::string& path);

// Where the picture puts things, for a grid of the given size. The text goes in boxes that
// hold one line each (labels wider than their box are cut at its edges); the cells, the
// colour bar and the error key are drawn with the pixels of Qt's raster painter.
struct HeatMapLayout {
  int cellSize = 0;
  PixelRect grid;    // all cells
  PixelRect legend;  // the colour bar, lowest value at its bottom
  int width = 0;     // of the whole picture
  int height = 0;
  PixelRect errorKey;  // the square of the error colour with its cross, below the bar

  PixelRect CellRect(int row, int column, int rows) const;
  // The box of the title, centred over the picture.
  PixelRect TitleBox() const;
  // The boxes of the labels of a column's values, centred under it, `stride` columns wide;
  // of a row's values, right of the left edge and ending short of the grid, centred on the
  // row; of the name of the columns under those; of the name of the rows, reading upwards
  // at the left edge; of the number at a height of the colour bar; of the error key's word.
  PixelRect ColumnLabelBox(int column, int stride) const;
  PixelRect RowLabelBox(int row, int rows) const;
  PixelRect ColumnNameBox() const;
  PixelRect RowNameBox() const;
  PixelRect LegendLabelBox(int y) const;
  PixelRect ErrorLabelBox() const;
};
HeatMapLayout LayoutOf(int rows, int columns);
// The mark of a cell some of whose runs met an error: the error key in small, a third of
// the cell wide, in its top right corner.
PixelRect SomeErrorsMark(const PixelRect& cell);

// The colour scale: viridis, from dark purple at 0 to yellow at 1, as a table of control
// points with linear steps between them.
Rgb ScaleColour(double fraction);
inline constexpr Rgb kErrorGrey = 0xFF808080;    // a run that met an error, marked with a cross
inline constexpr Rgb kNoValueGrey = 0xFFD0D0D0;  // a measure without a value

// Draws the map with its legend and labelled axes; the text in the pictures' font
// (DefaultFontPath), which must be there.
Image DrawHeatMap(const HeatMap& map);

// Whether a table's columns are those of a sweep over exactly two NAMEs with number values:
// run, NAME1, NAME2, then sample or status, with neither NAME form nor structure.
bool IsTwoNameTable(const std::vector<std::string>& columns);

// Draws the map of a finished table and writes it as a PNG file, atomically; gives the
// SHA-256 of its bytes. Throws TessalineError with the file message.
std::string WriteHeatMap(const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                         const std::string& metric, const std::string& path,
                         CellValue shown = CellValue::Mean);

}  // namespace tessaline
