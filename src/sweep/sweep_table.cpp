#include "sweep/sweep_table.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "file/sha256.h"
#include "file/taon_record.h"
#include "numeric/error.h"
#include "model/structure.h"
#include "run/trace_writer.h"
#include "sweep/sweep_measures.h"
#include "text/number_text.h"

namespace tessaline {

namespace {

constexpr std::string_view kOutcomeColumns =
    "status,error_step,message,centre_x,centre_y,drift,drift_x,drift_y,spread,spread0,"
    "final_sha256";
// The outcome columns of the tables of older sweeps, which ended with spread0.
constexpr std::string_view kOlderOutcomeColumns =
    "status,error_step,message,centre_x,centre_y,drift,drift_x,drift_y,spread,spread0";
constexpr std::string_view kShardLineStart = "# tessaline-sweep plan ";

std::string Optional(const std::optional<Extended>& value) {
  return value ? TraceNumber(*value) : std::string();
}

// The outcome's columns, from the status on, where the measures begin and end among them,
// and the hash after them.
constexpr std::size_t kOutcomeColumnCount = 11;
constexpr std::size_t kFirstMeasure = 3;
constexpr std::size_t kMeasureEnd = 10;
constexpr std::size_t kHashColumn = kMeasureEnd;
// drift, drift_x and drift_y: empty together when the run's time is zero.
constexpr std::size_t kFirstDrift = 5, kDriftCount = 3;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::optional<std::int64_t> WholeField(std::string_view text) {
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// A whole number as std::to_string writes it: no sign, no leading zero, no space.
std::optional<std::int64_t> CanonicalWhole(std::string_view text) {
  const std::optional<std::int64_t> value = WholeField(text);
  if (!value || std::to_string(*value) != text) return std::nullopt;
  return value;
}

// What is wrong with a row's field count and run number, or nothing; the run in `number`.
std::optional<std::string> RunFieldFault(const std::vector<std::string>& fields,
                                         std::size_t columnCount, std::int64_t& number) {
  if (fields.size() + 1 == columnCount) {
    return std::to_string(fields.size()) + " fields, not " + std::to_string(columnCount) +
           ": no final_sha256, as in the rows of an older tessaline-sweep";
  }
  if (fields.size() != columnCount) {
    return std::to_string(fields.size()) + " fields, not " + std::to_string(columnCount);
  }
  const std::optional<std::int64_t> run = CanonicalWhole(fields[0]);
  if (!run) return "the run " + Quoted(fields[0]) + " is not a run number as the sweep writes it";
  number = *run;
  return std::nullopt;
}

// Whether a field is a digest as Sha256Hex writes it: 64 lowercase hexadecimal digits.
bool IsDigest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// What is wrong with the outcome fields (status to spread0) of a plan of at most `mostSteps`
// steps, as RowOf writes them, or nothing.
std::optional<std::string> MeasuresFault(const std::vector<std::string>& fields, std::size_t at,
                                         std::int64_t mostSteps) {
  const std::vector<std::string_view> names = SplitAt(kOutcomeColumns, ',');
  const std::string& status = fields[at];
  const std::string& step = fields[at + 1];
  const std::string& message = fields[at + 2];
  if (status == "ok") {
    if (!step.empty() || !message.empty()) return "an ok row with an error_step or a message";
    std::size_t drifts = 0;
    for (std::size_t k = kFirstMeasure; k < kMeasureEnd; ++k) {
      const std::string& field = fields[at + k];
      const bool drift = k >= kFirstDrift && k < kFirstDrift + kDriftCount;
      if (drift && field.empty()) continue;
      if (!IsTableNumber(field)) {
        return std::string(names[k]) + " " + Quoted(field) +
               " is not a number as the sweep writes it";
      }
      drifts += drift ? 1 : 0;
    }
    if (drifts != 0 && drifts != kDriftCount) return "drift, drift_x and drift_y not all given";
    return std::nullopt;
  }
  if (status == "error") {
    const std::optional<std::int64_t> stepNumber = CanonicalWhole(step);
    if (!stepNumber || *stepNumber > mostSteps) {
      return "error_step " + Quoted(step) + " is not a step from 0 to " + std::to_string(mostSteps);
    }
    if (message.empty()) return "an error row without its message";
    for (std::size_t k = kFirstMeasure; k < kMeasureEnd; ++k) {
      if (!fields[at + k].empty()) return "an error row with measures";
    }
    return std::nullopt;
  }
  return "the status " + Quoted(status) + " is neither ok nor error";
}

// What is wrong with the outcome fields, the hash among them, or nothing. A run that
// `started` has the digest of its state; one that could not start, an error at step 0, none.
std::optional<std::string> OutcomeFault(const std::vector<std::string>& fields, std::size_t at,
                                        std::int64_t mostSteps, bool started) {
  if (auto fault = MeasuresFault(fields, at, mostSteps)) return fault;
  const std::string& digest = fields[at + kHashColumn];
  if (started && !IsDigest(digest)) {
    return "final_sha256 " + Quoted(digest) + " is not 64 lowercase hexadecimal digits";
  }
  if (!started && (!digest.empty() || fields[at] != "error" || fields[at + 1] != "0")) {
    return "a run without its jittered start must be an error at step 0 without final_sha256";
  }
  return std::nullopt;
}

// Whether the columns are run, then any others, then these outcome columns.
bool EndsWithOutcome(const std::vector<std::string>& columns, std::string_view outcomeColumns) {
  const std::vector<std::string_view> outcome = SplitAt(outcomeColumns, ',');
  return columns.size() >= 1 + outcome.size() && columns[0] == "run" &&
         std::equal(outcome.begin(), outcome.end(),
                    columns.end() - static_cast<std::ptrdiff_t>(outcome.size()));
}

}  // namespace

std::vector<std::string> TableColumns(const SweepPlan& plan) {
  std::vector<std::string> columns{"run"};
  for (const Vary& vary : plan.varies) columns.push_back(vary.name);
  if (!plan.jitters.empty()) {
    columns.push_back("sample");
    for (const Jitter& jitter : plan.jitters) columns.push_back(jitter.name + "_jittered");
  }
  for (const std::string_view column : SplitAt(kOutcomeColumns, ',')) {
    columns.emplace_back(column);
  }
  return columns;
}

std::string HeaderLine(const SweepPlan& plan) {
  std::string line;
  for (const std::string& column : TableColumns(plan)) {
    if (!line.empty()) line += ',';
    line += column;
  }
  return line + '\n';
}

std::string RowStart(const SweepPlan& plan, std::int64_t run,
                     const std::vector<Extended>& jittered) {
  std::string row = std::to_string(run);
  const RunPosition position = PositionOf(plan, run);
  for (std::size_t k = 0; k < plan.varies.size(); ++k) {
    row += ',' + plan.varies[k].values[position.valueIndex[k]].text;
  }
  if (!plan.jitters.empty()) {
    row += ',' + std::to_string(position.sample);
    for (std::size_t j = 0; j < plan.jitters.size(); ++j) {
      row += ',' + (j < jittered.size() ? TraceNumber(jittered[j]) : std::string());
    }
  }
  return row;
}

std::string RowOf(const SweepPlan& plan, std::int64_t run, const RunStart& start,
                  const RunEnd& end) {
  std::string row = RowStart(plan, run, start.jittered);
  std::optional<std::int64_t> errorStep = end.errorStep;
  std::string message = end.message;
  SweepMeasures m;
  if (!errorStep) {
    try {
      const int moving = RuleOf(start.step.structure).movingCount;
      m = MeasuresOf(start.state, end.state, moving, end.stepsDone);
    } catch (const TessalineError& error) {
      // Measures beyond Extended are the run's error, after its last step.
      errorStep = end.stepsDone;
      message = error.what();
    }
  }
  // The state reached is what --keep writes and tessaline-run --hash hashes, error or not.
  const std::string digest = end.started ? Sha256Hex(RecordOfState(end.state).bytes) : "";
  if (errorStep) {
    // An error's outcome is the error: no measures of a state that could not go on.
    row += ",error," + std::to_string(*errorStep) + ',' + CsvField(message) + ",,,,,,,," +
           digest + '\n';
    return row;
  }
  row += ",ok,,";
  for (const std::string& field :
       {TraceNumber(m.centreX), TraceNumber(m.centreY), Optional(m.drift), Optional(m.driftX),
        Optional(m.driftY), TraceNumber(m.spread), TraceNumber(m.spread0), digest}) {
    row += ',' + field;
  }
  return row + '\n';
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::size_t RowEnd(std::string_view text, std::size_t from) {
  bool quoted = false;
  for (std::size_t k = from; k < text.size(); ++k) {
    if (text[k] == '"') quoted = !quoted;
    if (text[k] == '\n' && !quoted) return k;
  }
  return std::string_view::npos;
}

std::vector<std::string> FieldsOf(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (k + 1 < line.size() && line[k + 1] == '"') {
        fields.back() += '"';
        ++k;
      } else {
        quoted = false;
      }
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '"' && fields.back().empty()) {
      quoted = true;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string_view RowText(std::string_view row) {
  return row.ends_with('\n') ? row.substr(0, row.size() - 1) : row;
}

std::optional<std::int64_t> RunOfRow(std::string_view line, std::size_t columnCount) {
  const std::vector<std::string> fields = FieldsOf(line);
  if (fields.size() != columnCount) return std::nullopt;
  return WholeField(fields[0]);
}

bool IsTableNumber(std::string_view text) {
  Extended value = 0;
  try {
    value = TextToNumber(text, '.');
  } catch (const TessalineError&) {
    return false;
  }
  return IsFinite(value) && TraceNumber(value) == text;
}

std::optional<std::string> PlanRowFault(const SweepPlan& plan, const TaonState& base,
                                        std::int64_t runCount, const Shard& shard,
                                        std::string_view line, std::int64_t& run) {
  const std::vector<std::string> fields = FieldsOf(line);
  const std::size_t columnCount = TableColumns(plan).size();
  std::int64_t number = 0;
  if (auto fault = RunFieldFault(fields, columnCount, number)) return fault;
  if (number >= runCount || number % shard.count != shard.index) {
    return "run " + fields[0] + " is not a run of this plan and shard";
  }
  std::vector<Extended> jittered;
  bool started = true;
  if (!plan.jitters.empty()) {
    try {
      jittered = StartOfRun(plan, base, number).jittered;
    } catch (const TessalineError&) {
      // A start that could not be made has no jittered values, as its row shows.
      started = false;
    }
  }
  const std::string start = RowStart(plan, number, jittered) + ',';
  if (line.substr(0, start.size()) != start) {
    return "its values are not those of run " + fields[0];
  }
  if (auto fault =
          OutcomeFault(fields, columnCount - kOutcomeColumnCount, plan.base.steps, started)) {
    return fault;
  }
  run = number;
  return std::nullopt;
}

std::optional<TableRowCheck> TableRowCheck::ForHeader(const std::vector<std::string>& columns) {
  if (!EndsWithOutcome(columns, kOutcomeColumns)) return std::nullopt;
  TableRowCheck check;
  check.columns_ = columns;
  const std::size_t middleEnd = columns.size() - kOutcomeColumnCount;
  std::size_t k = 1;
  for (; k < middleEnd && columns[k] != "sample"; ++k) {
    if (!KnobNamed(columns[k])) return std::nullopt;
  }
  check.varyCount_ = k - 1;
  if (k < middleEnd) {
    check.jittered_ = true;
    if (k + 1 == middleEnd) return std::nullopt;
    for (++k; k < middleEnd; ++k) {
      constexpr std::string_view kEnd = "_jittered";
      const std::string& name = columns[k];
      if (!name.ends_with(kEnd)) return std::nullopt;
      const std::optional<KnobTarget> target = KnobNamed(name.substr(0, name.size() - kEnd.size()));
      if (!target || !IsNumeric(*target)) return std::nullopt;
    }
  }
  check.takenValues_.resize(check.varyCount_);
  return check;
}

bool TableRowCheck::IsOlderHeader(const std::vector<std::string>& columns) {
  return EndsWithOutcome(columns, kOlderOutcomeColumns);
}

std::optional<std::string> TableRowCheck::Fault(std::string_view line, std::int64_t& run) {
  const std::vector<std::string> fields = FieldsOf(line);
  std::int64_t number = 0;
  if (auto fault = RunFieldFault(fields, columns_.size(), number)) return fault;
  for (std::size_t k = 0; k < varyCount_; ++k) {
    const std::string& name = columns_[1 + k];
    const std::string& value = fields[1 + k];
    if (takenValues_[k].contains(value)) continue;
    bool taken = false;
    try {
      // The value as --vary NAME=VALUE takes it: one value, written as it stands.
      const Vary vary = ParseVary(name + "=" + value);
      taken = vary.values.size() == 1 && vary.values[0].text == value;
    } catch (const std::runtime_error&) {
      // Refused by --vary: not taken.
    }
    if (!taken) return name + " " + Quoted(value) + " is not a value of --vary " + name;
    takenValues_[k].insert(value);
  }
  // A jittered run that could not start has no jittered value, and one that started all.
  bool started = true;
  if (jittered_) {
    const std::size_t sample = 1 + varyCount_;
    if (!CanonicalWhole(fields[sample])) {
      return "the sample " + Quoted(fields[sample]) +
             " is not a whole number as the sweep writes it";
    }
    std::size_t empty = 0;
    const std::size_t end = columns_.size() - kOutcomeColumnCount;
    for (std::size_t k = sample + 1; k < end; ++k) {
      if (fields[k].empty()) {
        ++empty;
      } else if (!IsTableNumber(fields[k])) {
        return columns_[k] + " " + Quoted(fields[k]) + " is not a number as the sweep writes it";
      }
    }
    if (empty != 0 && empty != end - sample - 1) return "some jittered values given, not all";
    started = empty == 0;
  }
  if (auto fault =
          OutcomeFault(fields, columns_.size() - kOutcomeColumnCount, kMostSteps, started)) {
    return fault;
  }
  run = number;
  return std::nullopt;
}

std::string ShardLine(const std::string& fingerprint, std::int64_t runCount, const Shard& shard) {
  return std::string(kShardLineStart) + fingerprint + " runs " + std::to_string(runCount) +
         " shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count) + "\n";
}

std::optional<ShardMark> ReadShardLine(std::string_view line) {
  if (line.substr(0, kShardLineStart.size()) != kShardLineStart) return std::nullopt;
  line.remove_prefix(kShardLineStart.size());
  std::vector<std::string_view> words;
  for (std::size_t at; (at = line.find(' ')) != std::string_view::npos; line.remove_prefix(at + 1))
    words.push_back(line.substr(0, at));
  words.push_back(line);
  if (words.size() != 5 || words[1] != "runs" || words[3] != "shard") return std::nullopt;
  const std::size_t slash = words[4].find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto runs = WholeField(words[2]);
  const auto index = WholeField(words[4].substr(0, slash));
  const auto count = WholeField(words[4].substr(slash + 1));
  if (!runs || !index || !count || *count < 1 || *index >= *count) return std::nullopt;
  return ShardMark{std::string(words[0]), *runs, Shard{*index, *count}};
}

}  // namespace tessaline
