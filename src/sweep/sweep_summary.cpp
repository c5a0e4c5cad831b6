#include "sweep/sweep_summary.h"

#include <algorithm>
#include <utility>

#include "file/output_file.h"
#include "file/sha256.h"
#include "numeric/error.h"
#include "run/trace_writer.h"
#include "sweep/sweep_table.h"
#include "text/number_text.h"

namespace tessaline {

namespace {

constexpr std::size_t kPiece = 1 << 20;

std::size_t ColumnOf(const std::vector<std::string>& columns, std::string_view name) {
  const auto at = std::find(columns.begin(), columns.end(), name);
  if (at == columns.end()) throw TessalineError("the table has no column " + std::string(name));
  return static_cast<std::size_t>(at - columns.begin());
}

std::string NumberOrEmpty(const std::optional<Extended>& value) {
  return value ? TraceNumber(*value) : std::string();
}

}  // namespace

std::size_t MeasureIndexOf(std::string_view name) {
  const auto at = std::find(kMeasureNames.begin(), kMeasureNames.end(), name);
  if (at == kMeasureNames.end())
    throw TessalineError("the table has no column " + std::string(name));
  return static_cast<std::size_t>(at - kMeasureNames.begin());
}

TableShape ShapeOf(const std::vector<std::string>& columns) {
  if (columns.empty() || columns[0] != "run") throw TessalineError("the table has no column run");
  TableShape shape;
  shape.status = ColumnOf(columns, "status");
  std::size_t k = 1;
  for (; k < shape.status && columns[k] != "sample"; ++k) shape.names.push_back(columns[k]);
  shape.jittered = k < shape.status;
  for (const std::string_view name : kMeasureNames) {
    shape.measureColumns.push_back(ColumnOf(columns, name));
  }
  return shape;
}

Statistics StatisticsOf(const std::vector<Extended>& values) {
  Statistics s;
  s.count = static_cast<std::int64_t>(values.size());
  if (values.empty()) return s;
  s.min = *std::min_element(values.begin(), values.end());
  s.max = *std::max_element(values.begin(), values.end());
  // From the first value, so that equal values have their very value as their mean, and
  // within the least and the greatest, which rounding alone could leave.
  const Extended first = values.front();
  Extended offsets = 0;
  for (const Extended x : values) offsets += x - first;
  const Extended mean =
      std::clamp(first + offsets / static_cast<Extended>(values.size()), *s.min, *s.max);
  if (!IsFinite(offsets)) return s;
  s.mean = mean;
  if (values.size() < 2) return s;
  Extended squares = 0;
  for (const Extended x : values) {
    const Extended d = x - mean;
    squares += d * d;
  }
  const Extended sd = Sqrt(squares / static_cast<Extended>(values.size() - 1));
  if (IsFinite(sd)) s.sd = sd;
  return s;
}

void ForEachGridPoint(const TableShape& shape, const std::vector<std::string>& rows,
                      const std::function<void(const GridPoint&)>& each) {
  GridPoint point;
  const auto flush = [&] {
    if (point.runs > 0) each(point);
    point = GridPoint{};
  };
  const std::size_t sampleColumn = 1 + shape.names.size();
  for (const std::string& row : rows) {
    const std::vector<std::string> fields = FieldsOf(RowText(row));
    if (fields.size() <= shape.status) throw TessalineError("a row of the table is cut short");
    const std::vector<std::string> values(
        fields.begin() + 1, fields.begin() + 1 + static_cast<std::ptrdiff_t>(shape.names.size()));
    // A new point at each row without --jitter, otherwise at its sample 0; a point whose
    // values change without one is a new point too, as a table cut short would have it.
    const bool starts = !shape.jittered || fields[sampleColumn] == "0" || values != point.values;
    if (starts) {
      flush();
      point.values = values;
      point.measures.assign(shape.measureColumns.size(), {});
    }
    ++point.runs;
    if (fields[shape.status] != "ok") {
      ++point.errors;
      continue;
    }
    for (std::size_t m = 0; m < shape.measureColumns.size(); ++m) {
      const std::string& text = fields.at(shape.measureColumns[m]);
      if (text.empty()) continue;  // a drift of a run whose time is zero
      try {
        const Extended value = TextToNumber(text, '.');
        if (IsFinite(value)) point.measures[m].push_back(value);
      } catch (const TessalineError&) {
        // Not a number: a measure without a value, as none the sweep writes.
      }
    }
  }
  flush();
}

std::string SummaryHeader(const TableShape& shape) {
  std::string line;
  for (const std::string& name : shape.names) line += name + ",";
  line += "runs,errors";
  for (const std::string_view measure : kMeasureNames) {
    for (const char* statistic : {"_count", "_mean", "_sd", "_min", "_max"}) {
      line += "," + std::string(measure) + statistic;
    }
  }
  return line + "\n";
}

std::string SummaryRow(const GridPoint& point) {
  std::string row;
  for (const std::string& value : point.values) row += CsvField(value) + ",";
  row += std::to_string(point.runs) + "," + std::to_string(point.errors);
  for (const std::vector<Extended>& values : point.measures) {
    const Statistics s = StatisticsOf(values);
    row += "," + std::to_string(s.count);
    for (const auto& value : {s.mean, s.sd, s.min, s.max}) row += "," + NumberOrEmpty(value);
  }
  return row + "\n";
}

std::string WriteSummary(const std::vector<std::string>& columns,
                         const std::vector<std::string>& rows, const std::string& path) {
  const TableShape shape = ShapeOf(columns);
  OutputFile out(path);
  Sha256Stream sha256;
  const auto write = [&](const std::string& piece) {
    out.Write(piece);
    sha256.Add(piece);
  };
  std::string piece = SummaryHeader(shape);
  ForEachGridPoint(shape, rows, [&](const GridPoint& point) {
    piece += SummaryRow(point);
    if (piece.size() >= kPiece) write(std::exchange(piece, {}));
  });
  write(piece);
  out.Commit();
  return sha256.Hex();
}

}  // namespace tessaline
