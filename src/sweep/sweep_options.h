#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_run.h"

namespace tessaline {

// tessaline-sweep merge OUT.csv SHARD.csv ...
struct MergeRequest {
  std::string out;
  std::vector<std::string> shards;
  TableOutputs outputs;  // --map, --plot with --log, --summary of the full table
  std::vector<std::string> commandLine;  // the arguments, argv[0] first, for the sidecars
};

// The outcome of reading the command line: a sweep, a merge, or the exit status of a command
// that ends here (0 after --help, kExitBadArguments after a message on err).
struct ParsedSweepArguments {
  std::optional<SweepOptions> sweep;
  std::optional<MergeRequest> merge;
  int exitStatus = 0;
};

// The CPUs this process may run on (its affinity, as taskset or a Slurm task sets it), or
// every core when that cannot be read: the default of --jobs.
int UsableCpus();

// Reads the arguments of tessaline-sweep. A bad argument gets one line on err that names it;
// the start options are taken, refused and warned about as tessaline-run does (start_options.h).
ParsedSweepArguments ParseSweepArguments(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err);

}  // namespace tessaline
