#include "sweep/sweep_merge.h"

#include <optional>
#include <ostream>
#include <utility>

#include "file/file_error.h"
#include "file/input_file.h"
#include "file/output_file.h"
#include "file/sha256.h"
#include "numeric/error.h"
#include "run/run_options.h"
#include "sweep/heat_map.h"
#include "sweep/plan_marks.h"
#include "sweep/sweep_plan.h"
#include "sweep/sweep_plot.h"
#include "sweep/sweep_provenance.h"
#include "sweep/sweep_summary.h"
#include "sweep/sweep_table.h"

namespace tessaline {

namespace {

// The rows of a text that ends every row with a newline; nothing for any other text.
std::optional<std::vector<std::string>> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = RowEnd(text, start);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The description line of the plan, from the plan file beside a shard that names it; its
// name by fingerprint and runs where none does. A plan file that cannot be read is passed by.
std::string PlanDescription(const std::vector<std::string>& shards, const ShardMark& plan) {
  constexpr std::size_t kPlanFileBytes = 1 << 16;
  for (const std::string& shard : shards) {
    std::optional<std::string> planFile;
    try {
      planFile = FileStart(PlanFilePath(shard), kPlanFileBytes);
    } catch (const FileError&) {
      continue;
    }
    const std::optional<NamedPlan> named = planFile ? ReadNamedPlan(*planFile) : std::nullopt;
    if (named && !named->description.empty() && named->mark.fingerprint == plan.fingerprint &&
        named->mark.runCount == plan.runCount) {
      return named->description;
    }
  }
  return PlanName(NamedPlan{{}, ShardMark{plan.fingerprint, plan.runCount, Shard{}}, {}});
}

}  // namespace

int MergeShards(const std::string& out, const std::vector<std::string>& shards,
                const TableOutputs& outputs, const std::vector<std::string>& commandLine,
                std::ostream& err) {
  const auto refuse = [&err](const std::string& message) {
    err << "merge: " << message << '\n';
    return kExitBadArguments;
  };
  const auto fail = [&err](const std::string& message) {
    err << "merge: " << message << '\n';
    return kExitFileError;
  };
  // Every output is tried before a shard is read; none is changed by it.
  try {
    OutputFile check(out);
  } catch (const TessalineError& error) {
    return fail(FileFailure(out, error));
  }
  // The spread map, which only a table with --jitter has, once the header says so.
  const auto check = [&](const std::vector<std::pair<std::string, std::string>>& places)
      -> std::optional<std::string> {
    for (const auto& [option, path] : places) {
      try {
        OutputFile file(path);
      } catch (const TessalineError& error) {
        return option + " " + FileFailure(path, error);
      }
    }
    return std::nullopt;
  };
  if (const auto failure = check(outputs.Places(false))) return fail(*failure);

  std::optional<ShardMark> plan;
  std::optional<TableRowCheck> rowCheck;
  std::string planShard, header;
  std::vector<std::string> rows;     // by run
  std::vector<std::size_t> holders;  // 1 + the place in `shards` of the shard that gave each run
  for (std::size_t place = 0; place < shards.size(); ++place) {
    const std::string& path = shards[place];
    std::string content;
    try {
      content = ReadWholeFile(path);
    } catch (const TessalineError& error) {
      return fail(FileFailure(path, error));
    }
    std::optional<std::vector<std::string>> lines = LinesOf(content);
    content = std::string();  // its lines hold it now: one copy at a time
    const std::optional<ShardMark> mark =
        lines && lines->size() >= 2 ? ReadShardLine((*lines)[0]) : std::nullopt;
    std::optional<TableRowCheck> check;
    if (mark) check = TableRowCheck::ForHeader(FieldsOf((*lines)[1]));
    if (mark && !check && TableRowCheck::IsOlderHeader(FieldsOf((*lines)[1]))) {
      return refuse(ShownPath(path) +
                    " is a shard of an older tessaline-sweep, whose table has no final_sha256 "
                    "column: run its shard again with this one");
    }
    if (!mark || mark->runCount > kMostRuns || !check) {
      return refuse(ShownPath(path) +
                    " is not a shard table: it must begin with the shard line and the header "
                    "that tessaline-sweep --shard writes, and end every line");
    }
    if (!plan) {
      plan = mark;
      planShard = path;
      header = (*lines)[1];
      rowCheck = std::move(check);
      rows.assign(static_cast<std::size_t>(mark->runCount), std::string());
      holders.assign(rows.size(), 0);
    } else if (mark->fingerprint != plan->fingerprint || mark->runCount != plan->runCount) {
      return refuse(path + " is a shard of another plan than " + planShard + " (plan " +
                    mark->fingerprint + " of " + std::to_string(mark->runCount) +
                    " runs, not plan " + plan->fingerprint + " of " +
                    std::to_string(plan->runCount) + " runs)");
    } else if ((*lines)[1] != header) {
      return refuse(path + " is a shard of another plan than " + planShard +
                    ": its header differs, though its shard line names the same plan");
    }
    for (std::size_t k = 2; k < lines->size(); ++k) {
      std::string& line = (*lines)[k];
      const std::string where = path + " line " + std::to_string(k + 1);
      std::int64_t run = 0;
      if (const std::optional<std::string> fault = rowCheck->Fault(line, run)) {
        return refuse(where + " is not a row of the plan: " + *fault);
      }
      if (run >= plan->runCount || run % mark->shard.count != mark->shard.index) {
        return refuse(where + " is not a row of the plan: run " + std::to_string(run) +
                      " is not one of shard " + std::to_string(mark->shard.index) + "/" +
                      std::to_string(mark->shard.count) + " of " + std::to_string(plan->runCount) +
                      " runs");
      }
      const auto at = static_cast<std::size_t>(run);
      if (holders[at] != 0) {
        return refuse("run " + std::to_string(run) + " is there twice: in " +
                      shards[holders[at] - 1] + " and in " + path);
      }
      holders[at] = place + 1;
      rows[at] = std::move(line);
    }
  }
  for (std::size_t run = 0; run < rows.size(); ++run) {
    if (holders[run] == 0) {
      return refuse("run " + std::to_string(run) + " is missing: no shard given has it");
    }
  }

  std::vector<std::string> columns;
  for (const std::string_view column : FieldsOf(header)) columns.emplace_back(column);
  if (outputs.map && !IsTwoNameTable(columns)) {
    return refuse("--map needs a sweep over exactly two numeric NAMEs (table entries, "
                  "Different or brake)");
  }
  if (outputs.plot && !IsOneNameTable(columns)) {
    return refuse("--plot needs a sweep over exactly one numeric NAME (a table entry, "
                  "Different or brake)");
  }
  if (outputs.map && ShapeOf(columns).jittered) {
    const std::string spread = SpreadMapPath(outputs.map->path);
    if (const auto failure = check({{"the spread map of --map", spread}})) return fail(*failure);
  }

  const Provenance provenance =
      SweepProvenance(commandLine, PlanDescription(shards, *plan), plan->runCount, std::nullopt);
  if (const auto failure = WriteWithSidecar("OUT", out, provenance, OutputKind::Table, [&] {
        // Row by row in pieces of about a megabyte, never the whole table as a second copy.
        OutputFile file(out);
        Sha256Stream sha256;
        const auto write = [&](const std::string& piece) {
          file.Write(piece);
          sha256.Add(piece);
        };
        std::string piece = header + '\n';
        for (const std::string& row : rows) {
          piece += row + '\n';
          if (piece.size() >= std::size_t{1} << 20) write(std::exchange(piece, {}));
        }
        write(piece);
        file.Commit();
        return sha256.Hex();
      })) {
    // Named as the other failures of merge are, by the file alone.
    return fail(failure->substr(std::string_view("OUT ").size()));
  }
  if (const auto failure = WriteTableOutputs(outputs, columns, rows, provenance)) {
    return fail(*failure);
  }
  return kExitSuccess;
}

}  // namespace tessaline
