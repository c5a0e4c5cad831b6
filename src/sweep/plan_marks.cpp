#include "sweep/plan_marks.h"

#include <unistd.h>

#include <cerrno>

#include "file/file_error.h"
#include "file/input_file.h"
#include "model/structure.h"

namespace tessaline {

namespace {

// A list longer than this is shown by its first values, its last and its count.
constexpr std::size_t kValuesShown = 8;
constexpr std::size_t kFirstValuesShown = 3;

// One line whatever a path holds: a line break or another control character becomes '?'.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

std::string ValuesText(const Vary& vary) {
  const std::size_t count = vary.values.size();
  std::string text;
  for (std::size_t k = 0; k < count; ++k) {
    if (count > kValuesShown && k == kFirstValuesShown) {
      text += ",...," + vary.values.back().text + " (" + std::to_string(count) + " values)";
      break;
    }
    text += (k == 0 ? "" : ",") + vary.values[k].text;
  }
  return text;
}

}  // namespace

std::string PlanNoteLine(const SweepPlan& plan) {
  const RunOptions& b = plan.base;
  std::string text = "# ";
  if (b.file) {
    text += "--file " + *b.file;
  } else if (b.preset) {
    text += "--preset " + std::string(RuleOf(*b.preset).name);
  } else {
    text += "the start-up state";
  }
  text += " --structure " + std::string(RuleOf(b.step.structure).name);
  text += " --form " + std::string(FormName(b.step.form));
  text += " --brake " + std::to_string(static_cast<int>(b.step.brake) + 1);
  text += " --steps " + std::to_string(b.steps);
  for (const Vary& vary : plan.varies) text += " --vary " + vary.name + "=" + ValuesText(vary);
  for (const Jitter& jitter : plan.jitters)
    text += " --jitter " + jitter.name + "=" + jitter.epsText;
  if (!plan.jitters.empty()) {
    text += " --samples " + std::to_string(plan.samples) + " --seed " + std::to_string(plan.seed);
  }
  return OneLine(std::move(text)) + "\n";
}

std::optional<NamedPlan> ReadNamedPlan(std::string_view text) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::optional<ShardMark> mark = ReadShardLine(text.substr(0, end));
  if (!mark) return std::nullopt;
  NamedPlan plan{std::string(text.substr(0, end + 1)), *mark, {}};
  const std::string_view rest = text.substr(end + 1);
  const std::size_t noteEnd = rest.find('\n');
  if (rest.starts_with("# ") && noteEnd != std::string_view::npos) {
    plan.description = std::string(rest.substr(2, noteEnd - 2));
  }
  return plan;
}

std::string PlanName(const NamedPlan& plan) {
  const ShardMark& mark = plan.mark;
  std::string name;
  if (mark.shard.count > 1) {
    name = "shard " + std::to_string(mark.shard.index) + "/" + std::to_string(mark.shard.count) +
           " of ";
  }
  name += "plan " + mark.fingerprint + " of " + std::to_string(mark.runCount) +
          (mark.runCount == 1 ? " run" : " runs");
  if (!plan.description.empty()) name += " (" + plan.description + ")";
  return name;
}

std::optional<std::string> FileStart(const std::string& path, std::size_t most) {
  int fd = -1;
  try {
    fd = OpenRegularFile(path);
  } catch (const FileError& error) {
    if (error.error_number() == ENOENT) return std::nullopt;
    throw;
  }
  std::string content(most, '\0');
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = ::read(fd, content.data() + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      ThrowFileError(error);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  content.resize(got);
  return content;
}

}  // namespace tessaline
