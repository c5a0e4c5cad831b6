#pragma once

// What names a plan in the files beside its table (the journal, the plan file) and in a
// shard table: the plan line, which a resume and a merge compare, and a description line for
// the reader of a refusal, "# " and the options that shape the runs.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sweep/sweep_plan.h"
#include "sweep/sweep_table.h"

namespace tessaline {

// "# --preset Rocket --structure Rocket --form PES --brake 1 --steps 40 --vary B3=0.3,0.5\n":
// the start, every --vary (a long list by its ends and its count) and the jitter, on one line.
std::string PlanNoteLine(const SweepPlan& plan);

// A plan as a file names it.
struct NamedPlan {
  std::string planLine;     // with its newline
  ShardMark mark;           // read from it
  std::string description;  // the description line without its "# " and newline; may be empty
};

// The plan line at the start of a text, with the description line when one follows; nothing
// when the text does not begin with a plan line.
std::optional<NamedPlan> ReadNamedPlan(std::string_view text);

// "plan 0123456789abcdef of 8 runs (--preset Rocket ...)", "shard 1/3 of plan ...".
std::string PlanName(const NamedPlan& plan);

// At most the first `most` bytes of a regular file; nothing when there is no file at the
// path. Throws FileError.
std::optional<std::string> FileStart(const std::string& path, std::size_t most);

}  // namespace tessaline
