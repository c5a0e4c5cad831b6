#pragma once

// --plot METRIC=OUT.png: a measure against the one NAME a plan varies, each grid point's
// runs as dots, their mean with an error bar of one standard deviation (n - 1) either side,
// and the points with runs that met an error marked in a lane of their own. The look is the
// heat map's: its font, margins, colours and error key.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "field/image.h"

namespace tessaline {

// One grid point: the NAME's value and what its runs gave the metric.
struct PlotPoint {
  double x = 0;
  std::vector<double> samples;     // the metric of each ok run that has a value of it
  std::optional<double> mean, sd;  // their Statistics (computed in Extended)
  std::int64_t runs = 0;
  std::int64_t errors = 0;  // left out of the samples and the mean
};

struct Plot {
  std::string metric;
  std::string name;  // the NAME varied
  bool logScale = false;
  bool jittered = false;  // the table has samples: the title says how many runs a point has
  std::int64_t mostRuns = 0;
  std::vector<PlotPoint> points;  // in run order
};

// Whether a table's columns are those of a sweep over exactly one NAME with number values
// (a table entry, Different or brake), with or without --jitter.
bool IsOneNameTable(const std::vector<std::string>& columns);

// The plot of a finished table: its columns and its rows, with or without their newlines.
Plot PlotOfTable(const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                 const std::string& metric, bool logScale);

// One axis: the values at its ends, and those with a tick and a label. A log axis places
// log10 of a value; its ends and ticks are positive.
struct PlotAxis {
  double low = 0, high = 1;
  bool log = false;
  std::vector<double> ticks;
};

// Where the picture puts things. Values lie in `area`, inside `frame` with a margin; the
// error lane is the frame's strip below the values, under a grey line.
struct PlotLayout {
  int width = 0;
  int height = 0;
  PixelRect frame;
  PixelRect area;
  PixelRect errorLane;
  PixelRect legend;  // the keys, right of the frame, one entry a line
  PlotAxis x, y;

  // The column of a value of the NAME and the row of a value of the metric, rounded to the
  // nearest pixel: the axis's low end at the area's left (bottom) pixel, the high end at its
  // right (top) one. A value off a log axis (0 or below) has the row below the area.
  int XOf(double value) const;
  int YOf(double value) const;
  // The boxes of the text: the title; a tick's label under the frame or left of it; the
  // NAME under those; the metric reading upwards at the left edge; the word of the error
  // lane, left of it; the k-th legend entry's words.
  PixelRect TitleBox() const;
  PixelRect XTickLabelBox(double tick) const;
  PixelRect YTickLabelBox(double tick) const;
  PixelRect XNameBox() const;
  PixelRect YNameBox() const;
  PixelRect ErrorLaneLabelBox() const;
  PixelRect LegendKey(int entry) const;  // the key's square
  PixelRect LegendLabelBox(int entry) const;
};
PlotLayout LayoutOfPlot(const Plot& plot);

// The colours of the marks.
inline constexpr Rgb kMeanColour = 0xFF440154;    // viridis at 0: the mean and its bar
inline constexpr Rgb kSampleColour = 0xFF35B779;  // viridis at 2/3: each run's value
inline constexpr Rgb kLineColour = 0xFFB0B0C8;    // the means joined in order of the NAME
inline constexpr Rgb kLaneLineColour = 0xFFC0C0C0;

// The marks, in pixels: a mean is a filled square kMeanSize wide, a run's value one
// kSampleSize wide, both centred on their place; a bar is one pixel wide with caps kCapWidth
// wide; a value at or below 0 on a log axis is a wedge pointing down, kWedgeWidth wide, just
// below the area.
inline constexpr int kMeanSize = 7;
inline constexpr int kSampleSize = 3;
inline constexpr int kCapWidth = 9;
inline constexpr int kWedgeWidth = 7;

// Draws the plot; the text in the pictures' font (DefaultFontPath).
Image DrawPlot(const Plot& plot);

// Draws the plot of a finished table and writes it as a PNG file, atomically; gives the
// SHA-256 of its bytes. Throws TessalineError with the file message.
std::string WritePlot(const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                      const std::string& metric, bool logScale, const std::string& path);

}  // namespace tessaline
