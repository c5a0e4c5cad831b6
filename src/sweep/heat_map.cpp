#include "sweep/heat_map.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "file/output_file.h"
#include "numeric/error.h"
#include "run/field_picture.h"
#include "sweep/sweep_table.h"
#include "text/number_text.h"

namespace tessaline {

namespace {

// viridis at k/9, k = 0 to 9 (van der Walt and Smith's colour map for matplotlib).
constexpr std::array<QRgb, 10> kViridis{
    0xFF440154, 0xFF482878, 0xFF3E4A89, 0xFF31688E, 0xFF26828E,
    0xFF1F9E89, 0xFF35B779, 0xFF6DCD59, 0xFFB4DE2C, 0xFFFDE725,
};

constexpr int kLargestCell = 64;
constexpr int kSmallestCell = 6;
constexpr int kGridTarget = 480;  // pixels the longer side of the grid aims at
constexpr int kLeftMargin = 130;
constexpr int kTopMargin = 40;
constexpr int kRightMargin = 100;  // beyond the colour bar, for its numbers
constexpr int kBottomMargin = 80;
constexpr int kLegendWidth = 20;
constexpr int kLegendGap = 20;

std::size_t IndexOf(std::vector<std::string>& values, const std::string& value) {
  const auto at = std::find(values.begin(), values.end(), value);
  if (at != values.end()) return static_cast<std::size_t>(at - values.begin());
  values.push_back(value);
  return values.size() - 1;
}

std::size_t ColumnNamed(const std::vector<std::string>& columns, const std::string& name) {
  const auto at = std::find(columns.begin(), columns.end(), name);
  if (at == columns.end()) throw TessalineError("the table has no column " + name);
  return static_cast<std::size_t>(at - columns.begin());
}

QString LegendNumber(double value) { return QString::number(value, 'g', 6); }

// A value as given, or in six digits when the given text is too long for an axis.
QString AxisLabel(const std::string& text) {
  constexpr std::size_t kLongest = 10;
  if (text.size() <= kLongest) return QString::fromStdString(text);
  try {
    return LegendNumber(static_cast<double>(TextToNumber(text, '.')));
  } catch (const TessalineError&) {
    return QString::fromStdString(text.substr(0, kLongest));
  }
}

// Every so many labels, so that neighbours do not overlap.
int LabelStride(int cellSize, int labelSize) {
  return std::max(1, (labelSize + cellSize - 1) / std::max(1, cellSize));
}

}  // namespace

HeatMap HeatMapOfTable(const std::vector<std::string>& columns,
                       const std::vector<std::string>& rows, const std::string& metric) {
  HeatMap map;
  map.metric = metric;
  map.rowName = columns.at(1);
  map.columnName = columns.at(2);
  const std::size_t status = ColumnNamed(columns, "status");
  const std::size_t measure = ColumnNamed(columns, metric);
  struct Placed {
    std::size_t row, column;
    HeatMapCell cell;
  };
  std::vector<Placed> placed;
  for (const std::string& line : rows) {
    const std::vector<std::string> fields = FieldsOf(line);
    Placed p{IndexOf(map.rowValues, std::string(fields.at(1))),
             IndexOf(map.columnValues, std::string(fields.at(2))),
             {}};
    p.cell.error = fields.at(status) == "error";
    try {
      if (!p.cell.error && !fields.at(measure).empty()) {
        const double value = static_cast<double>(TextToNumber(fields.at(measure), '.'));
        if (std::isfinite(value)) p.cell.value = value;
      }
    } catch (const TessalineError&) {
      // "inf" and "nan" are measures without a place on the scale.
    }
    placed.push_back(p);
  }
  map.cells.assign(map.rowValues.size() * map.columnValues.size(), HeatMapCell{});
  for (const Placed& p : placed) map.cells[p.row * map.columnValues.size() + p.column] = p.cell;
  return map;
}

QRect HeatMapLayout::CellRect(int row, int column, int rows) const {
  // The first row at the bottom, so that values grow upwards.
  return QRect(grid.left() + column * cellSize, grid.top() + (rows - 1 - row) * cellSize, cellSize,
               cellSize);
}

HeatMapLayout LayoutOf(int rows, int columns) {
  HeatMapLayout layout;
  layout.cellSize =
      std::clamp(kGridTarget / std::max({rows, columns, 1}), kSmallestCell, kLargestCell);
  layout.grid = QRect(kLeftMargin, kTopMargin, columns * layout.cellSize, rows * layout.cellSize);
  const int legendHeight = std::max(layout.grid.height(), 120);
  layout.legend =
      QRect(layout.grid.right() + 1 + kLegendGap, kTopMargin, kLegendWidth, legendHeight);
  layout.size =
      QSize(layout.legend.right() + 1 + kRightMargin, kTopMargin + legendHeight + kBottomMargin);
  return layout;
}

QColor ScaleColour(double fraction) {
  const double at = std::clamp(fraction, 0.0, 1.0) * (kViridis.size() - 1);
  const auto low = std::min(static_cast<std::size_t>(at), kViridis.size() - 2);
  const double t = at - static_cast<double>(low);
  const QColor a(kViridis[low]), b(kViridis[low + 1]);
  const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QImage DrawHeatMap(const HeatMap& map) {
  const int rows = static_cast<int>(map.rowValues.size());
  const int columns = static_cast<int>(map.columnValues.size());
  const HeatMapLayout layout = LayoutOf(rows, columns);
  QImage image(layout.size, QImage::Format_RGB32);
  image.fill(Qt::white);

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

  QPainter painter(&image);
  QFont font("Liberation Sans");
  font.setPixelSize(12);
  painter.setFont(font);
  const QFontMetrics metrics(font);

  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const HeatMapCell& cell = map.cells[static_cast<std::size_t>(row * columns + column)];
      const QRect rect = layout.CellRect(row, column, rows);
      QColor colour = cell.error ? QColor(kErrorGrey) : QColor(kNoValueGrey);
      if (cell.value) colour = ScaleColour(fractionOf(*cell.value));
      painter.fillRect(rect, colour);
      if (cell.error) {
        // A cross inset from the corners: seen in any print, not only in colour.
        painter.setPen(QPen(Qt::black, std::max(1, layout.cellSize / 12)));
        const QRect mark = rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4,
                                         -rect.height() / 4);
        painter.drawLine(mark.topLeft(), mark.bottomRight());
        painter.drawLine(mark.topRight(), mark.bottomLeft());
      }
    }
  }

  painter.setPen(Qt::black);
  int widest = 0;
  for (const std::string& value : map.columnValues) {
    widest = std::max(widest, metrics.horizontalAdvance(AxisLabel(value)));
  }
  const int columnStride = LabelStride(layout.cellSize, widest + 6);
  for (int column = 0; column < columns; column += columnStride) {
    const QRect rect = layout.CellRect(0, column, rows);
    const QString text = AxisLabel(map.columnValues[static_cast<std::size_t>(column)]);
    const int width = metrics.horizontalAdvance(text);
    painter.drawText(rect.center().x() - width / 2, layout.grid.bottom() + 4 + metrics.ascent(),
                     text);
  }
  const int rowStride = LabelStride(layout.cellSize, metrics.height());
  for (int row = 0; row < rows; row += rowStride) {
    const QRect rect = layout.CellRect(row, 0, rows);
    const QString text = AxisLabel(map.rowValues[static_cast<std::size_t>(row)]);
    painter.drawText(QRect(0, rect.top(), layout.grid.left() - 6, rect.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  painter.drawText(QRect(layout.grid.left(), layout.grid.bottom() + 8 + metrics.height(),
                         layout.grid.width(), metrics.height() + 4),
                   Qt::AlignHCenter, QString::fromStdString(map.columnName));
  painter.save();
  painter.translate(14, layout.grid.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-layout.grid.height() / 2, -10, layout.grid.height(), 20), Qt::AlignCenter,
                   QString::fromStdString(map.rowName));
  painter.restore();
  painter.drawText(
      QRect(0, 8, layout.size.width(), metrics.height() + 4), Qt::AlignHCenter,
      QString::fromStdString(map.metric + " over " + map.rowName + " and " + map.columnName));

  for (int y = 0; y < layout.legend.height(); ++y) {
    const double fraction = 1.0 - static_cast<double>(y) / std::max(1, layout.legend.height() - 1);
    painter.fillRect(layout.legend.left(), layout.legend.top() + y, layout.legend.width(), 1,
                     ScaleColour(fraction));
  }
  painter.setPen(Qt::black);
  painter.drawRect(layout.legend.adjusted(0, 0, -1, -1));
  const int labelLeft = layout.legend.right() + 6;
  if (anyValue) {
    for (int tick = 0; tick <= 4; ++tick) {
      const double fraction = tick / 4.0;
      const int y = layout.legend.bottom() -
                    static_cast<int>(std::lround(fraction * (layout.legend.height() - 1)));
      painter.drawLine(layout.legend.right() + 1, y, layout.legend.right() + 4, y);
      painter.drawText(labelLeft, y + metrics.ascent() / 2,
                       LegendNumber(low + (high - low) * fraction));
      if (high <= low) break;
    }
  }
  const int keyTop = layout.legend.bottom() + 12;
  const QRect errorKey(layout.legend.left(), keyTop, 14, 14);
  painter.fillRect(errorKey, QColor(kErrorGrey));
  painter.drawLine(errorKey.topLeft(), errorKey.bottomRight());
  painter.drawLine(errorKey.topRight(), errorKey.bottomLeft());
  painter.drawText(errorKey.right() + 6, keyTop + metrics.ascent(), "error");
  painter.end();
  return image;
}

bool IsTwoNameTable(const std::vector<std::string>& columns) {
  const auto choice = [](const std::string& name) { return name == "form" || name == "structure"; };
  return columns.size() > 3 && columns[3] == "status" && columns[1] != "sample" &&
         columns[2] != "sample" && !choice(columns[1]) && !choice(columns[2]);
}

void WriteHeatMap(const std::vector<std::string>& columns, const std::vector<std::string>& rows,
                  const std::string& metric, const std::string& path) {
  const std::string png = PngOf(DrawHeatMap(HeatMapOfTable(columns, rows, metric)));
  OutputFile out(path);
  out.Write(png);
  out.Commit();
}

}  // namespace tessaline
