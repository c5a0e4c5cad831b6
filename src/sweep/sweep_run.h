#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_plan.h"
#include "sweep/sweep_table.h"
#include "sweep/table_outputs.h"

namespace tessaline {

// What one sweep does, as the command line asks for it.
struct SweepOptions {
  SweepPlan plan;
  int jobs = 1;                        // --jobs: runs at once
  std::optional<Shard> shard;          // --shard K/N
  std::optional<std::string> results;  // --results: otherwise the table goes to standard output
  std::optional<std::string> keep;     // --keep: a folder for run-NNNNNN.tess
  TableOutputs outputs;                // --map, --plot with --log, --summary
  bool resume = false;                 // --resume: take the journal's rows, run the others
  bool force = false;  // --force: replace a table or journal of another plan
  bool quiet = false;  // --quiet: no plan line, no progress bar
  std::vector<std::string> commandLine;  // the arguments, argv[0] first, for the sidecars
};

// Where a sweep reports.
struct SweepStreams {
  std::ostream& out;  // the table when there is no --results
  std::ostream& err;  // the plan's size, messages and the progress bar
  bool terminal;      // err is a terminal, so the progress bar is shown unless --quiet
};

// What a sweep or a merge says when the memory runs out, before it exits 3.
inline constexpr const char* kOutOfMemoryMessage =
    "tessaline-sweep: out of memory; a smaller plan or --shard K/N needs less";

// One run of the plan, exactly as tessaline-run runs its start state: the step until the
// steps are done or one meets a floating-point error.
RunEnd RunSteps(const RunStart& start, std::int64_t steps);

// The journal beside a results table.
std::string JournalPath(const std::string& results);

// The plan file beside a finished results table: its plan line, which --resume checks to
// take the table as it stands.
std::string PlanFilePath(const std::string& results);

// "run-000042.tess" in the keep folder.
std::string KeptStatePath(const std::string& folder, std::int64_t run);

// Runs the sweep and writes its table, then what is drawn and summed up from it; returns
// the exit status (0, kExitBadArguments for a table or a journal of another plan, or a
// resume that cannot take what it finds, kExitFileError for a file that cannot be read or
// written).
int RunSweep(const SweepOptions& options, const SweepStreams& streams);

}  // namespace tessaline
