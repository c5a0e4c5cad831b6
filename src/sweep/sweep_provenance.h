#pragma once

// The provenance beside each file that a sweep or a merge writes: tessaline-run's sidecar
// (run/provenance.h), naming the plan; a kept state's holds its run's start and options too,
// so that tessaline-run --verify replays it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/provenance.h"
#include "sweep/sweep_plan.h"
#include "sweep/sweep_table.h"

namespace tessaline {

// What every sidecar of a sweep holds: this build, the command line, the plan by its
// description line (PlanNoteLine's, "# " and the newline left off), its runs and a shard's
// K/N.
Provenance SweepProvenance(const std::vector<std::string>& commandLine, std::string_view planNote,
                           std::int64_t runs, const std::optional<Shard>& shard);

// A kept state's: the sweep's, with the run's number, its start and step options, the steps
// of every run and how the run ended, as tessaline-run's sidecar of --out holds them.
Provenance KeptStateProvenance(Provenance sweep, std::int64_t run, const RunStart& start,
                               const RunEnd& end, std::int64_t steps);

// Writes an output and its sidecar. The sidecar is opened first, so that one which cannot be
// written leaves the output as it was, and put in place once the output is; `write` writes
// the output and gives the SHA-256 of its bytes. The failure of either, "OPTION PATH: Disk
// full", names the file that failed; nothing when both are written.
std::optional<std::string> WriteWithSidecar(const std::string& option, const std::string& path,
                                            const Provenance& provenance, OutputKind kind,
                                            const std::function<std::string()>& write);

}  // namespace tessaline
