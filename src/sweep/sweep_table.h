#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/taon_state.h"
#include "sweep/sweep_plan.h"

namespace tessaline {

// The results table: a CSV with one row per run in run order. A shard's table begins with
// its shard line, so that merge can tell the plans and the shards apart.

// run, each --vary NAME, with --jitter: sample and each NAME_jittered, then status,
// error_step, message and the measures.
std::vector<std::string> TableColumns(const SweepPlan& plan);
std::string HeaderLine(const SweepPlan& plan);

// What one run ended with: the state after its last completed step, and the step that met
// a floating-point error with the error's message.
struct RunEnd {
  TaonState state;
  std::int64_t stepsDone = 0;
  std::optional<std::int64_t> errorStep;
  std::string message;
};

// The row of a run, newline included; numbers with 21 significant digits.
std::string RowOf(const SweepPlan& plan, std::int64_t run, const RunStart& start,
                  const RunEnd& end);

// A field as CSV (RFC 4180) writes it: in double quotes, each quote doubled, when it holds a
// comma, a quote or a line break; as it stands otherwise.
std::string CsvField(std::string_view text);
// Where the row that begins at `from` ends: its newline, which a quoted field's line break is
// not; npos when the text ends first.
std::size_t RowEnd(std::string_view text, std::size_t from);
// The fields of a line without its newline, quoted fields read back to their text.
std::vector<std::string> FieldsOf(std::string_view line);

// The run number of a row that has the table's column count, or nothing.
std::optional<std::int64_t> RunOfRow(std::string_view line, std::size_t columnCount);

// Which runs a task does: those whose number is index modulo count.
struct Shard {
  std::int64_t index = 0;
  std::int64_t count = 1;
};

// "# tessaline-sweep plan <fingerprint> runs <count> shard K/N".
std::string ShardLine(const std::string& fingerprint, std::int64_t runCount, const Shard& shard);
struct ShardMark {
  std::string fingerprint;
  std::int64_t runCount = 0;
  Shard shard;
};
std::optional<ShardMark> ReadShardLine(std::string_view line);

}  // namespace tessaline
