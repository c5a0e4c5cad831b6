#pragma once

// What is drawn and written from a finished table once it is in place, by a sweep and by
// merge alike: the heat map, the plot and the summary.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/provenance.h"

namespace tessaline {

// METRIC=OUT.png of --map or --plot.
struct MapRequest {
  std::string metric;
  std::string path;
};

struct TableOutputs {
  std::optional<MapRequest> map;       // --map, with its spread map for a plan with --jitter
  std::optional<MapRequest> plot;      // --plot
  bool logScale = false;               // --log: the plot's metric on a log axis
  std::optional<std::string> summary;  // --summary OUT.csv

  // Each file written, named as messages name it ("--map", "the spread map of --map" ...),
  // with its path.
  std::vector<std::pair<std::string, std::string>> Places(bool jittered) const;
};

// Writes each output of the finished table (its columns, its rows with or without their
// newlines), each with its sidecar of `provenance`; the failure of the first that cannot be
// written, "--plot PATH: Disk full", or nothing.
std::optional<std::string> WriteTableOutputs(const TableOutputs& outputs,
                                             const std::vector<std::string>& columns,
                                             const std::vector<std::string>& rows,
                                             const Provenance& provenance);

}  // namespace tessaline
