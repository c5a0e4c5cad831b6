#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_run.h"

namespace tessaline {

// tessaline-sweep merge OUT.csv SHARD.csv ...: the shards of one plan back into its full
// table, in run order, written atomically. Refuses, naming the problem, shards of different
// plans, a run that no shard has and a run that two rows have. Returns the exit status: 0,
// kExitBadArguments for a refusal, kExitFileError for a file that cannot be read or written.
// A shard of an older tessaline-sweep, without final_sha256, is refused by name. With
// `outputs`, the full table's heat map (for a sweep over two NAMEs), plot (over one) and
// summary too. Each file gets its sidecar, which names the plan by the description line of a
// shard's plan file (SHARD.csv.plan), or by its fingerprint where no shard has one.
int MergeShards(const std::string& out, const std::vector<std::string>& shards,
                const TableOutputs& outputs, const std::vector<std::string>& commandLine,
                std::ostream& err);

}  // namespace tessaline
