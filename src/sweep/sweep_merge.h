#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tessaline {

// tessaline-sweep merge OUT.csv SHARD.csv ...: the shards of one plan back into its full
// table, in run order, written atomically. Refuses, naming the problem, shards of different
// plans, a run that no shard has and a run that two rows have. Returns the exit status: 0,
// kExitBadArguments for a refusal, kExitFileError for a file that cannot be read or written.
int MergeShards(const std::string& out, const std::vector<std::string>& shards, std::ostream& err);

}  // namespace tessaline
