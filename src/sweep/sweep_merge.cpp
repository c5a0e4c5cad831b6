#include "sweep/sweep_merge.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <utility>

#include "file/file_error.h"
#include "file/output_file.h"
#include "model/error.h"
#include "run/run_options.h"
#include "sweep/heat_map.h"
#include "sweep/sweep_plan.h"
#include "sweep/sweep_table.h"

namespace tessaline {

namespace {

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) ThrowFileError(errno);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) ThrowFileError(EIO);
  return content;
}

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

}  // namespace

int MergeShards(const std::string& out, const std::vector<std::string>& shards,
                const std::optional<MapRequest>& map, std::ostream& err) {
  const auto refuse = [&err](const std::string& message) {
    err << "merge: " << message << '\n';
    return kExitBadArguments;
  };
  const std::string* const outputs[] = {&out, map ? &map->path : nullptr};
  for (const std::string* path : outputs) {
    if (path == nullptr) continue;
    try {
      OutputFile check(*path);
    } catch (const TessalineError& error) {
      err << "merge: " << *path << ": " << error.what() << '\n';
      return kExitFileError;
    }
  }

  std::optional<ShardMark> plan;
  std::string planShard, header;
  std::vector<std::string> rows;     // by run
  std::vector<std::size_t> holders;  // 1 + the place in `shards` of the shard that gave each run
  for (std::size_t place = 0; place < shards.size(); ++place) {
    const std::string& path = shards[place];
    std::string content;
    try {
      content = ContentOf(path);
    } catch (const TessalineError& error) {
      err << "merge: " << path << ": " << error.what() << '\n';
      return kExitFileError;
    }
    const std::optional<std::vector<std::string>> lines = LinesOf(content);
    const std::optional<ShardMark> mark =
        lines && lines->size() >= 2 ? ReadShardLine((*lines)[0]) : std::nullopt;
    if (!mark || mark->runCount > kMostRuns) {
      return refuse(path +
                    " is not a shard table: it must begin with the shard line and the header "
                    "that tessaline-sweep --shard writes, and end every line");
    }
    if (!plan) {
      plan = mark;
      planShard = path;
      header = (*lines)[1];
      rows.assign(static_cast<std::size_t>(mark->runCount), std::string());
      holders.assign(rows.size(), 0);
    } else if (mark->fingerprint != plan->fingerprint || mark->runCount != plan->runCount ||
               (*lines)[1] != header) {
      return refuse(path + " is a shard of another plan than " + planShard + " (plan " +
                    mark->fingerprint + " of " + std::to_string(mark->runCount) +
                    " runs, not plan " + plan->fingerprint + " of " +
                    std::to_string(plan->runCount) + " runs)");
    }
    const std::size_t columnCount = FieldsOf(header).size();
    for (std::size_t k = 2; k < lines->size(); ++k) {
      const std::string& line = (*lines)[k];
      const std::optional<std::int64_t> run = RunOfRow(line, columnCount);
      if (!run || *run >= plan->runCount) {
        return refuse(path + " line " + std::to_string(k + 1) + " is not a row of the plan");
      }
      const auto at = static_cast<std::size_t>(*run);
      if (holders[at] != 0) {
        return refuse("run " + std::to_string(*run) + " is there twice: in " +
                      shards[holders[at] - 1] + " and in " + path);
      }
      holders[at] = place + 1;
      rows[at] = line;
    }
  }
  for (std::size_t run = 0; run < rows.size(); ++run) {
    if (holders[run] == 0) {
      return refuse("run " + std::to_string(run) + " is missing: no shard given has it");
    }
  }

  std::vector<std::string> columns;
  for (const std::string_view column : FieldsOf(header)) columns.emplace_back(column);
  if (map && !IsTwoNameTable(columns)) {
    return refuse("--map needs a sweep over exactly two numeric NAMEs, not --jitter");
  }

  try {
    // Row by row in pieces of about a megabyte, never the whole table as a second copy.
    OutputFile file(out);
    std::string piece = header + '\n';
    for (const std::string& row : rows) {
      piece += row + '\n';
      if (piece.size() >= std::size_t{1} << 20) file.Write(std::exchange(piece, {}));
    }
    file.Write(piece);
    file.Commit();
  } catch (const TessalineError& error) {
    err << "merge: " << out << ": " << error.what() << '\n';
    return kExitFileError;
  }
  if (map) {
    try {
      WriteHeatMap(columns, rows, map->metric, map->path);
    } catch (const TessalineError& error) {
      err << "merge: --map " << map->path << ": " << error.what() << '\n';
      return kExitFileError;
    }
  }
  return kExitSuccess;
}

}  // namespace tessaline
