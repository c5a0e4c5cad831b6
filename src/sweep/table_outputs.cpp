#include "sweep/table_outputs.h"

#include <functional>

#include "file/file_error.h"
#include "numeric/error.h"
#include "sweep/heat_map.h"
#include "sweep/sweep_plot.h"
#include "sweep/sweep_summary.h"

namespace tessaline {

std::vector<std::pair<std::string, std::string>> TableOutputs::Places(bool jittered) const {
  std::vector<std::pair<std::string, std::string>> places;
  if (map) {
    places.emplace_back("--map", map->path);
    if (jittered) places.emplace_back("the spread map of --map", SpreadMapPath(map->path));
  }
  if (plot) places.emplace_back("--plot", plot->path);
  if (summary) places.emplace_back("--summary", *summary);
  return places;
}

std::optional<std::string> WriteTableOutputs(const TableOutputs& outputs,
                                             const std::vector<std::string>& columns,
                                             const std::vector<std::string>& rows) {
  const auto attempt = [](const std::string& option, const std::string& path,
                          const std::function<void()>& write) -> std::optional<std::string> {
    try {
      write();
    } catch (const TessalineError& error) {
      return option + " " + FileFailure(path, error);
    }
    return std::nullopt;
  };
  if (outputs.map) {
    const MapRequest& map = *outputs.map;
    if (auto failure = attempt("--map", map.path,
                               [&] { WriteHeatMap(columns, rows, map.metric, map.path); })) {
      return failure;
    }
    const std::string spread = SpreadMapPath(map.path);
    if (ShapeOf(columns).jittered) {
      if (auto failure = attempt("--map", spread, [&] {
            WriteHeatMap(columns, rows, map.metric, spread, CellValue::Spread);
          })) {
        return failure;
      }
    }
  }
  if (outputs.plot) {
    if (auto failure = attempt("--plot", outputs.plot->path, [&] {
          WritePlot(columns, rows, outputs.plot->metric, outputs.logScale, outputs.plot->path);
        })) {
      return failure;
    }
  }
  if (outputs.summary) {
    if (auto failure = attempt("--summary", *outputs.summary,
                               [&] { WriteSummary(columns, rows, *outputs.summary); })) {
      return failure;
    }
  }
  return std::nullopt;
}

}  // namespace tessaline
