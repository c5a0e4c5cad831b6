#include "sweep/table_outputs.h"

#include <functional>

#include "sweep/heat_map.h"
#include "sweep/sweep_plot.h"
#include "sweep/sweep_provenance.h"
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
                                             const std::vector<std::string>& rows,
                                             const Provenance& provenance) {
  const auto attempt = [&](const std::string& option, const std::string& path, OutputKind kind,
                           const std::function<std::string()>& write) {
    return WriteWithSidecar(option, path, provenance, kind, write);
  };
  if (outputs.map) {
    const MapRequest& map = *outputs.map;
    if (auto failure = attempt("--map", map.path, OutputKind::Map,
                               [&] { return WriteHeatMap(columns, rows, map.metric, map.path); })) {
      return failure;
    }
    const std::string spread = SpreadMapPath(map.path);
    if (ShapeOf(columns).jittered) {
      if (auto failure = attempt("--map", spread, OutputKind::Map, [&] {
            return WriteHeatMap(columns, rows, map.metric, spread, CellValue::Spread);
          })) {
        return failure;
      }
    }
  }
  if (outputs.plot) {
    if (auto failure = attempt("--plot", outputs.plot->path, OutputKind::Plot, [&] {
          return WritePlot(columns, rows, outputs.plot->metric, outputs.logScale,
                           outputs.plot->path);
        })) {
      return failure;
    }
  }
  if (outputs.summary) {
    if (auto failure = attempt("--summary", *outputs.summary, OutputKind::Summary,
                               [&] { return WriteSummary(columns, rows, *outputs.summary); })) {
      return failure;
    }
  }
  return std::nullopt;
}

}  // namespace tessaline
