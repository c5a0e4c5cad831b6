#pragma once

// The grid points of a finished table, each the runs of one combination of the --vary values
// (the point itself and its jittered samples), and the statistics of every measure over them:
// what --summary writes, and what --plot and the map of a jittered plan draw.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/extended.h"

namespace tessaline {

// The measures of a run, as the table names its columns.
inline constexpr std::array<std::string_view, 7> kMeasureNames{
    "centre_x", "centre_y", "drift", "drift_x", "drift_y", "spread", "spread0"};

// The place of a measure in kMeasureNames; throws TessalineError for a name that is none.
std::size_t MeasureIndexOf(std::string_view name);

// Where a table keeps what a grid point needs.
struct TableShape {
  std::vector<std::string> names;           // each --vary NAME, in order
  bool jittered = false;                    // the table has a sample column
  std::size_t status = 0;                   // the column of the status
  std::vector<std::size_t> measureColumns;  // of each of kMeasureNames
};

// The shape of a sweep table's header; throws TessalineError for one that is not.
TableShape ShapeOf(const std::vector<std::string>& columns);

// The statistics of one measure over the values x1 ... xn that a grid point's ok runs give
// it in run order, in Extended: the mean x1 + ((x1 - x1) + (x2 - x1) + ... + (xn - x1)) / n,
// held within the least and the greatest value; the standard deviation (n - 1)
// Sqrt(((x1 - mean)^2 + ... + (xn - mean)^2) / (n - 1)) from that mean; the least and the
// greatest. A statistic without a value: none for n = 0, no standard deviation for n = 1,
// and none whose sum goes beyond Extended.
struct Statistics {
  std::int64_t count = 0;
  std::optional<Extended> mean, sd, min, max;
};
Statistics StatisticsOf(const std::vector<Extended>& values);

// One grid point of a table.
struct GridPoint {
  std::vector<std::string> values;  // of each NAME, as the table writes them
  std::int64_t runs = 0;
  std::int64_t errors = 0;                      // runs with the status error
  std::vector<std::vector<Extended>> measures;  // by measure: the values of its ok runs
};

// Calls `each` for every grid point of the rows (each with or without its newline), in run
// order. A point's runs are consecutive: from its sample 0 to the next, or one row each in a
// table without --jitter.
void ForEachGridPoint(const TableShape& shape, const std::vector<std::string>& rows,
                      const std::function<void(const GridPoint&)>& each);

// The summary: a header, then one row per grid point, each NAME's value, runs, errors, and
// for each measure M its M_count, M_mean, M_sd, M_min and M_max as the table writes numbers.
std::string SummaryHeader(const TableShape& shape);
std::string SummaryRow(const GridPoint& point);

// Writes the summary of a finished table (its columns, its rows) to `path`, atomically; gives
// the SHA-256 of its bytes. Throws TessalineError with the file's message.
std::string WriteSummary(const std::vector<std::string>& columns,
                         const std::vector<std::string>& rows, const std::string& path);

}  // namespace tessaline
