#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/taon_state.h"
#include "sweep/sweep_plan.h"

namespace tessaline {

// The results table: a CSV with one row per run in run order. A shard's table begins with
// its shard line, so that merge can tell the plans and the shards apart.

// Which runs a task does: those whose number is index modulo count.
struct Shard {
  std::int64_t index = 0;
  std::int64_t count = 1;
};

// run, each --vary NAME, with --jitter: sample and each NAME_jittered, then status,
// error_step, message, the measures and final_sha256.
std::vector<std::string> TableColumns(const SweepPlan& plan);
std::string HeaderLine(const SweepPlan& plan);

// What one run ended with: the state after its last completed step, and the step that met
// a floating-point error with the error's message.
struct RunEnd {
  TaonState state;
  std::int64_t stepsDone = 0;
  std::optional<std::int64_t> errorStep;
  std::string message;
  bool started = true;  // false for a start that could not be made: no state of its own
};

// The row of a run, newline included; numbers with 21 significant digits, final_sha256 the
// SHA-256 of the record of the state reached (as tessaline-run --hash prints it), empty for a
// run that could not start.
std::string RowOf(const SweepPlan& plan, std::int64_t run, const RunStart& start,
                  const RunEnd& end);
// The beginning of a run's row, up to its status: the run, each --vary value, and with
// --jitter the sample and each value the run started with (`jittered`, empty for a start
// that could not be made).
std::string RowStart(const SweepPlan& plan, std::int64_t run,
                     const std::vector<Extended>& jittered);

// Whether a field is a number as the table writes it: what TraceNumber writes of a finite value.
bool IsTableNumber(std::string_view text);

// What is wrong with a line, without its newline, as a row of the plan from a journal or a
// finished table, or nothing. Its run must be below `runCount` and one of `shard`'s, its
// beginning exactly what RowOf writes for that run (the jittered values made again from
// `base`), its outcome as a run ends: "ok" with the measures as the table writes numbers, or
// "error" at a step from 0 to the plan's steps with its message and no measures; then a
// final_sha256 of 64 lowercase hexadecimal digits, empty only for a start that could not be
// made. Sets `run` to the row's run when it is right.
std::optional<std::string> PlanRowFault(const SweepPlan& plan, const TaonState& base,
                                        std::int64_t runCount, const Shard& shard,
                                        std::string_view line, std::int64_t& run);

// The check of the rows of a table whose plan is known only by its header, as merge reads a
// shard: the run and the sample whole numbers as the table writes them, each --vary value one
// that --vary NAME takes as it stands, each jittered value empty or a number, the outcome as
// for PlanRowFault (final_sha256 empty only for an error row without jittered values).
class TableRowCheck {
 public:
  // Nothing for columns that are not a sweep table's header.
  static std::optional<TableRowCheck> ForHeader(const std::vector<std::string>& columns);
  // Whether the columns are the header of a table that an older tessaline-sweep wrote,
  // without final_sha256.
  static bool IsOlderHeader(const std::vector<std::string>& columns);
  // What is wrong with a line, or nothing; sets `run` when it is right.
  std::optional<std::string> Fault(std::string_view line, std::int64_t& run);

 private:
  std::vector<std::string> columns_;
  std::size_t varyCount_ = 0;
  bool jittered_ = false;
  std::vector<std::unordered_set<std::string>> takenValues_;  // values of each NAME seen right
};

// A field as CSV (RFC 4180) writes it: in double quotes, each quote doubled, when it holds a
// comma, a quote or a line break; as it stands otherwise.
std::string CsvField(std::string_view text);
// Where the row that begins at `from` ends: its newline, which a quoted field's line break is
// not; npos when the text ends first.
std::size_t RowEnd(std::string_view text, std::size_t from);
// The fields of a line without its newline, quoted fields read back to their text.
std::vector<std::string> FieldsOf(std::string_view line);

// A row as the fields are read: without its newline, when it has one.
std::string_view RowText(std::string_view row);

// The run number of a row that has the table's column count, or nothing.
std::optional<std::int64_t> RunOfRow(std::string_view line, std::size_t columnCount);

// "# tessaline-sweep plan <fingerprint> runs <count> shard K/N".
std::string ShardLine(const std::string& fingerprint, std::int64_t runCount, const Shard& shard);
struct ShardMark {
  std::string fingerprint;
  std::int64_t runCount = 0;
  Shard shard;
};
std::optional<ShardMark> ReadShardLine(std::string_view line);

}  // namespace tessaline
