#include "sweep/sweep_plot.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "field/canvas.h"
#include "field/png_image.h"
#include "field/text_pen.h"
#include "file/output_file.h"
#include "file/sha256.h"
#include "numeric/error.h"
#include "sweep/picture_style.h"
#include "sweep/sweep_summary.h"
#include "text/number_text.h"

namespace tessaline {

namespace {

constexpr int kAreaWidth = 480;
constexpr int kAreaHeight = 300;
constexpr int kPad = 8;  // between the frame and the values, room for the marks at the ends
constexpr int kLaneHeight = kErrorKeySize + 6;
constexpr int kTickLength = 4;
constexpr int kTickLabelWidth = 80;
constexpr int kLegendGap = 20;
constexpr int kLegendWidth = 190;
constexpr int kLegendLine = 20;
constexpr int kRightMargin = 10;
constexpr int kNameBoxLeft = 28;  // right of the metric's name, which reads upwards at x 4
constexpr int kTargetTicks = 5;
// The powers of ten that a double holds as normal numbers, from 10^-307 to 10^308.
constexpr int kLeastDecade = -307;
constexpr int kGreatestDecade = 308;

// 1, 2 or 5 times a power of ten, near `raw`.
double NiceStep(double raw) {
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double residual = raw / magnitude;
  const double nice = residual < 1.5 ? 1 : residual < 3 ? 2 : residual < 7 ? 5 : 10;
  return nice * magnitude;
}

// A linear axis over [least, greatest], its ends widened to whole steps.
PlotAxis LinearAxis(double least, double greatest) {
  if (least > greatest) {
    least = 0;
    greatest = 1;
  }
  if (least == greatest) {
    const double half = least == 0 ? 1 : std::abs(least) / 2;
    least -= half;
    greatest += half;
  }
  PlotAxis axis;
  // Through halves, so that the width of a range from the most negative double to the most
  // positive is still a double.
  const double step = NiceStep((greatest / 2 - least / 2) / kTargetTicks * 2);
  const double low = std::floor(least / step) * step;
  const double high = std::ceil(greatest / step) * step;
  axis.low = std::isfinite(low) ? low : least;
  axis.high = std::isfinite(high) ? high : greatest;
  const double first = std::ceil(axis.low / step);
  for (double k = first; k * step <= axis.high && axis.ticks.size() < 4 * kTargetTicks; ++k) {
    double tick = k * step;
    if (std::abs(tick) < step * 1e-9) tick = 0;  // no -0 and no 1e-17 for a tick at zero
    axis.ticks.push_back(tick);
  }
  return axis;
}

// A log axis over [least, greatest], both positive, its ends widened to powers of ten.
PlotAxis LogAxis(double least, double greatest) {
  PlotAxis axis;
  axis.log = true;
  int low = 0, high = 1;
  if (least > 0 && least <= greatest) {
    low =
        std::clamp(static_cast<int>(std::floor(std::log10(least))), kLeastDecade, kGreatestDecade);
    high = std::clamp(static_cast<int>(std::ceil(std::log10(greatest))), kLeastDecade,
                      kGreatestDecade);
    if (low == high) {
      low = std::max(low - 1, kLeastDecade);
      high = std::min(high + 1, kGreatestDecade);
    }
  }
  axis.low = std::pow(10.0, low);
  axis.high = std::pow(10.0, high);
  const int decades = high - low;
  const int every = std::max(1, (decades + 2 * kTargetTicks - 1) / (2 * kTargetTicks));
  for (int k = low; k <= high; k += every) {
    const double decade = std::pow(10.0, k);
    axis.ticks.push_back(decade);
    // Within two decades, 2 and 5 of each too.
    if (decades <= 2 && k < high) {
      axis.ticks.push_back(2 * decade);
      axis.ticks.push_back(5 * decade);
    }
  }
  return axis;
}

// Where a value lies along an axis, 0 at its low end and 1 at its high one.
double FractionOf(const PlotAxis& axis, double value) {
  if (axis.log) {
    const double low = std::log10(axis.low), high = std::log10(axis.high);
    return (std::log10(value) - low) / (high - low);
  }
  return (value / 2 - axis.low / 2) / (axis.high / 2 - axis.low / 2);
}

// A wedge pointing down, `width` pixels wide at its top row, centred on x.
void DrawWedge(Image& image, int x, int top, int width, Rgb colour) {
  for (int row = 0; 2 * row < width; ++row) {
    FillRect(image, {x - width / 2 + row, top + row, width - 2 * row, 1}, colour);
  }
}

void DrawMean(Image& image, int x, int y) {
  FillRect(image, {x - kMeanSize / 2, y - kMeanSize / 2, kMeanSize, kMeanSize}, kMeanColour);
}

void DrawSample(Image& image, int x, int y) {
  FillRect(image, {x - kSampleSize / 2, y - kSampleSize / 2, kSampleSize, kSampleSize},
           kSampleColour);
}

// A bar from `top` to `bottom`, both rows included, with a cap at each end that has one.
void DrawBar(Image& image, int x, int top, int bottom, bool bottomCap) {
  DrawLine(image, {x, top}, {x, bottom}, 1, kMeanColour);
  DrawLine(image, {x - kCapWidth / 2, top}, {x + kCapWidth / 2, top}, 1, kMeanColour);
  if (bottomCap) {
    DrawLine(image, {x - kCapWidth / 2, bottom}, {x + kCapWidth / 2, bottom}, 1, kMeanColour);
  }
}

bool OnAxis(const PlotAxis& axis, double value) { return !axis.log || value > 0; }

}  // namespace

bool IsOneNameTable(const std::vector<std::string>& columns) {
  const auto choice = [](const std::string& name) {
    return name == "form" || name == "structure" || name == "sample";
  };
  return columns.size() > 2 && columns[0] == "run" &&
         (columns[2] == "status" || columns[2] == "sample") && !choice(columns[1]);
}

Plot PlotOfTable(const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                 const std::string& metric, bool logScale) {
  const TableShape shape = ShapeOf(columns);
  if (shape.names.size() != 1) throw TessalineError("the table does not vary one NAME");
  const std::size_t measure = MeasureIndexOf(metric);
  Plot plot;
  plot.metric = metric;
  plot.name = shape.names[0];
  plot.logScale = logScale;
  plot.jittered = shape.jittered;
  ForEachGridPoint(shape, rows, [&](const GridPoint& point) {
    PlotPoint p;
    p.x = static_cast<double>(TextToNumber(point.values[0], '.'));
    p.runs = point.runs;
    p.errors = point.errors;
    for (const Extended value : point.measures[measure]) {
      const auto sample = static_cast<double>(value);
      if (std::isfinite(sample)) p.samples.push_back(sample);
    }
    const Statistics statistics = StatisticsOf(point.measures[measure]);
    const auto finite = [](const std::optional<Extended>& value) -> std::optional<double> {
      if (!value || !std::isfinite(static_cast<double>(*value))) return std::nullopt;
      return static_cast<double>(*value);
    };
    p.mean = finite(statistics.mean);
    if (p.mean) p.sd = finite(statistics.sd);
    plot.mostRuns = std::max(plot.mostRuns, point.runs);
    if (std::isfinite(p.x)) plot.points.push_back(std::move(p));
  });
  return plot;
}

int PlotLayout::XOf(double value) const {
  const double fraction = std::clamp(FractionOf(x, value), 0.0, 1.0);
  return area.x + static_cast<int>(std::lround(fraction * (area.width - 1)));
}

int PlotLayout::YOf(double value) const {
  if (!OnAxis(y, value)) return Bottom(area) + 1;
  const double fraction = std::clamp(FractionOf(y, value), 0.0, 1.0);
  return Bottom(area) - 1 - static_cast<int>(std::lround(fraction * (area.height - 1)));
}

PixelRect PlotLayout::TitleBox() const { return {0, 8, width, kTextBoxHeight}; }

PixelRect PlotLayout::XTickLabelBox(double tick) const {
  return {XOf(tick) - kTickLabelWidth / 2, Bottom(frame) + kTickLength + 1, kTickLabelWidth,
          kTextBoxHeight};
}

PixelRect PlotLayout::YTickLabelBox(double tick) const {
  const int right = frame.x - kTickLength - kTextGap;
  return {kNameBoxLeft, YOf(tick) - kTextBoxHeight / 2, right - kNameBoxLeft, kTextBoxHeight};
}

PixelRect PlotLayout::XNameBox() const {
  return {area.x, Bottom(frame) + kTickLength + 1 + kTextBoxHeight, area.width, kTextBoxHeight};
}

PixelRect PlotLayout::YNameBox() const { return {4, area.y, 20, area.height}; }

PixelRect PlotLayout::ErrorLaneLabelBox() const {
  const int right = frame.x - kTickLength - kTextGap;
  return {kNameBoxLeft, errorLane.y + 1, right - kNameBoxLeft, errorLane.height - 1};
}

PixelRect PlotLayout::LegendKey(int entry) const {
  return {legend.x, legend.y + entry * kLegendLine + (kLegendLine - kErrorKeySize) / 2,
          kErrorKeySize, kErrorKeySize};
}

PixelRect PlotLayout::LegendLabelBox(int entry) const {
  const int left = legend.x + kErrorKeySize + kTextGap;
  return {left, legend.y + entry * kLegendLine + (kLegendLine - kTextBoxHeight) / 2,
          Right(legend) - left, kTextBoxHeight};
}

PlotLayout LayoutOfPlot(const Plot& plot) {
  PlotLayout layout;
  layout.frame = {kLeftMargin, kTopMargin, kAreaWidth + 2 * kPad,
                  kPad + kAreaHeight + kPad + kLaneHeight};
  layout.area = {kLeftMargin + kPad, kTopMargin + kPad, kAreaWidth, kAreaHeight};
  layout.errorLane = {layout.frame.x + 1, Bottom(layout.area) + kPad, layout.frame.width - 2,
                      kLaneHeight - 1};
  layout.legend = {Right(layout.frame) + kLegendGap, layout.frame.y, kLegendWidth, 4 * kLegendLine};
  layout.width = Right(layout.legend) + kRightMargin;
  layout.height = Bottom(layout.frame) + kBottomMargin;

  double xLeast = INFINITY, xGreatest = -INFINITY, yLeast = INFINITY, yGreatest = -INFINITY;
  const auto seeY = [&](double value) {
    if (!std::isfinite(value) || (plot.logScale && !(value > 0))) return;
    yLeast = std::min(yLeast, value);
    yGreatest = std::max(yGreatest, value);
  };
  for (const PlotPoint& point : plot.points) {
    xLeast = std::min(xLeast, point.x);
    xGreatest = std::max(xGreatest, point.x);
    for (const double sample : point.samples) seeY(sample);
    if (point.mean) seeY(*point.mean);
    if (point.mean && point.sd) {
      seeY(*point.mean + *point.sd);
      seeY(*point.mean - *point.sd);
    }
  }
  layout.x = LinearAxis(xLeast, xGreatest);
  layout.y = plot.logScale ? LogAxis(yLeast, yGreatest) : LinearAxis(yLeast, yGreatest);
  return layout;
}

Image DrawPlot(const Plot& plot) {
  const PlotLayout layout = LayoutOfPlot(plot);
  Image image = FilledImage(layout.width, layout.height, kWhite);
  const PixelRect& lane = layout.errorLane;
  FillRect(image, {lane.x, lane.y, lane.width, 1}, kLaneLineColour);

  // The means joined in the order of the NAME's values, under every mark.
  std::vector<std::size_t> order(plot.points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return plot.points[a].x < plot.points[b].x;
  });
  const PlotPoint* last = nullptr;
  for (const std::size_t k : order) {
    const PlotPoint& point = plot.points[k];
    const bool placed = point.mean && OnAxis(layout.y, *point.mean);
    if (placed && last != nullptr) {
      DrawLine(image, {layout.XOf(last->x), layout.YOf(*last->mean)},
               {layout.XOf(point.x), layout.YOf(*point.mean)}, 1, kLineColour);
    }
    last = placed ? &point : nullptr;
  }

  bool anyOffAxis = false;
  const int wedgeTop = Bottom(layout.area) + 1;
  for (const PlotPoint& point : plot.points) {
    const int x = layout.XOf(point.x);
    for (const double sample : point.samples) {
      if (OnAxis(layout.y, sample)) {
        DrawSample(image, x, layout.YOf(sample));
      } else {
        DrawWedge(image, x, wedgeTop, kWedgeWidth, kSampleColour);
        anyOffAxis = true;
      }
    }
  }
  for (const PlotPoint& point : plot.points) {
    if (!point.mean || !point.sd) continue;
    const double top = *point.mean + *point.sd, bottom = *point.mean - *point.sd;
    const bool bottomOnAxis = OnAxis(layout.y, bottom);
    // A bar reaching 0 or below on a log axis goes to the area's foot, without a cap.
    DrawBar(image, layout.XOf(point.x), layout.YOf(top),
            bottomOnAxis ? layout.YOf(bottom) : Bottom(layout.area) - 1, bottomOnAxis);
  }
  for (const PlotPoint& point : plot.points) {
    if (!point.mean) continue;
    const int x = layout.XOf(point.x);
    if (OnAxis(layout.y, *point.mean)) {
      DrawMean(image, x, layout.YOf(*point.mean));
    } else {
      DrawWedge(image, x, wedgeTop, kWedgeWidth, kMeanColour);
      anyOffAxis = true;
    }
  }

  const TextPen pen(DefaultFontPath(), kTextPixels);
  const int keyMiddle = lane.y + 1 + (lane.height - 1) / 2;
  for (const PlotPoint& point : plot.points) {
    if (point.errors == 0) continue;
    const int x = layout.XOf(point.x);
    const PixelRect key{x - kErrorKeySize / 2, keyMiddle - kErrorKeySize / 2, kErrorKeySize,
                        kErrorKeySize};
    DrawErrorKey(image, key);
    if (point.errors > 1) {
      pen.DrawInBox(image, {Right(key) + 2, lane.y + 1, 3 * kErrorKeySize, lane.height - 1},
                    HorizontalAlign::Left, VerticalAlign::Centre, std::to_string(point.errors),
                    kBlack);
    }
  }
  DrawRectOutline(image, layout.frame, kBlack);

  // The ticks outside the frame, each with its number.
  for (const double tick : layout.y.ticks) {
    const int y = layout.YOf(tick);
    DrawLine(image, {layout.frame.x - kTickLength, y}, {layout.frame.x - 1, y}, 1, kBlack);
    pen.DrawInBox(image, layout.YTickLabelBox(tick), HorizontalAlign::Right, VerticalAlign::Centre,
                  LegendNumber(tick), kBlack);
  }
  int widest = 0;
  for (const double tick : layout.x.ticks)
    widest = std::max(widest, pen.Advance(LegendNumber(tick)));
  const int spacing = layout.x.ticks.size() > 1
                          ? layout.XOf(layout.x.ticks[1]) - layout.XOf(layout.x.ticks[0])
                          : kAreaWidth;
  const std::size_t stride = static_cast<std::size_t>(
      std::max(1, (widest + kTextGap + spacing - 1) / std::max(1, spacing)));
  for (std::size_t k = 0; k < layout.x.ticks.size(); ++k) {
    const double tick = layout.x.ticks[k];
    const int x = layout.XOf(tick);
    DrawLine(image, {x, Bottom(layout.frame)}, {x, Bottom(layout.frame) + kTickLength - 1}, 1,
             kBlack);
    if (k % stride == 0) {
      pen.DrawInBox(image, layout.XTickLabelBox(tick), HorizontalAlign::Centre, VerticalAlign::Top,
                    LegendNumber(tick), kBlack);
    }
  }
  pen.DrawInBox(image, layout.ErrorLaneLabelBox(), HorizontalAlign::Right, VerticalAlign::Centre,
                "error", kBlack);
  pen.DrawInBox(image, layout.XNameBox(), HorizontalAlign::Centre, VerticalAlign::Top, plot.name,
                kBlack);
  pen.DrawUpwardInBox(image, layout.YNameBox(), HorizontalAlign::Centre, VerticalAlign::Centre,
                      plot.logScale ? plot.metric + " (log scale)" : plot.metric, kBlack);
  std::string title = plot.metric + " over " + plot.name;
  if (plot.jittered) {
    title +=
        ": mean \u00b1 standard deviation of " + std::to_string(plot.mostRuns) + " runs per point";
  }
  pen.DrawInBox(image, layout.TitleBox(), HorizontalAlign::Centre, VerticalAlign::Top, title,
                kBlack);

  // The legend: what each mark means.
  int entry = 0;
  const auto legend = [&](const std::string& words) {
    pen.DrawInBox(image, layout.LegendLabelBox(entry), HorizontalAlign::Left, VerticalAlign::Centre,
                  words, kBlack);
    return layout.LegendKey(entry++);
  };
  {
    const PixelRect key = legend(plot.jittered ? "mean \u00b1 sd (n - 1)" : "value");
    const int x = key.x + key.width / 2, y = key.y + key.height / 2;
    if (plot.jittered) DrawBar(image, x, key.y, Bottom(key) - 1, true);
    DrawMean(image, x, y);
  }
  if (plot.jittered) {
    const PixelRect key = legend("one run");
    DrawSample(image, key.x + key.width / 2, key.y + key.height / 2);
  }
  DrawErrorKey(image, legend("runs that met an error"));
  if (anyOffAxis) {
    const PixelRect key = legend("0 or below, off the log axis");
    DrawWedge(image, key.x + key.width / 2, key.y + key.height / 2 - 2, kWedgeWidth, kMeanColour);
  }
  return image;
}

std::string WritePlot(const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                      const std::string& metric, bool logScale, const std::string& path) {
  const std::string png = EncodePng(DrawPlot(PlotOfTable(columns, rows, metric, logScale)));
  OutputFile out(path);
  out.Write(png);
  out.Commit();
  return Sha256Hex(png);
}

}  // namespace tessaline
