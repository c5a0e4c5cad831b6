#include "sweep/sweep_table.h"

#include <charconv>

#include "model/error.h"
#include "model/structure.h"
#include "run/trace_writer.h"
#include "sweep/sweep_measures.h"

namespace tessaline {

namespace {

constexpr std::string_view kMeasureColumns =
    "status,error_step,message,centre_x,centre_y,drift,drift_x,drift_y,spread,spread0";
constexpr std::string_view kShardLineStart = "# tessaline-sweep plan ";

std::string Optional(const std::optional<Extended>& value) {
  return value ? TraceNumber(*value) : std::string();
}

std::optional<std::int64_t> WholeField(std::string_view text) {
  std::int64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<std::string> TableColumns(const SweepPlan& plan) {
  std::vector<std::string> columns{"run"};
  for (const Vary& vary : plan.varies) columns.push_back(vary.name);
  if (!plan.jitters.empty()) {
    columns.push_back("sample");
    for (const Jitter& jitter : plan.jitters) columns.push_back(jitter.name + "_jittered");
  }
  for (const std::string_view column : SplitAt(kMeasureColumns, ',')) {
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

std::string RowOf(const SweepPlan& plan, std::int64_t run, const RunStart& start,
                  const RunEnd& end) {
  std::string row = std::to_string(run);
  const RunPosition position = PositionOf(plan, run);
  for (std::size_t k = 0; k < plan.varies.size(); ++k) {
    row += ',' + plan.varies[k].values[position.valueIndex[k]].text;
  }
  if (!plan.jitters.empty()) {
    row += ',' + std::to_string(position.sample);
    for (std::size_t j = 0; j < plan.jitters.size(); ++j) {
      row += ',' + (j < start.jittered.size() ? TraceNumber(start.jittered[j]) : std::string());
    }
  }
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
  if (errorStep) {
    // An error's outcome is the error: no measures of a state that could not go on.
    row += ",error," + std::to_string(*errorStep) + ',' + CsvField(message) + ",,,,,,,\n";
    return row;
  }
  row += ",ok,,";
  for (const std::string& field :
       {TraceNumber(m.centreX), TraceNumber(m.centreY), Optional(m.drift), Optional(m.driftX),
        Optional(m.driftY), TraceNumber(m.spread), TraceNumber(m.spread0)}) {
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

std::optional<std::int64_t> RunOfRow(std::string_view line, std::size_t columnCount) {
  const std::vector<std::string> fields = FieldsOf(line);
  if (fields.size() != columnCount) return std::nullopt;
  return WholeField(fields[0]);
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
