#include "sweep/sweep_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "file/file_error.h"
#include "file/input_file.h"
#include "file/output_file.h"
#include "file/sha256.h"
#include "file/taon_file.h"
#include "numeric/error.h"
#include "model/structure.h"
#include "run/batch_run.h"
#include "run/progress_bar.h"
#include "run/step_loop.h"
#include "sweep/plan_marks.h"
#include "sweep/sweep_journal.h"
#include "sweep/sweep_provenance.h"

namespace tessaline {

namespace {

// What a worker hands back: a finished row, or the failure that stops the sweep.
struct Finished {
  std::int64_t run = 0;
  std::string row;
  std::optional<std::string> failure;
};

// The finished runs, handed from the workers to the one thread that journals them.
class FinishedQueue {
 public:
  void Push(Finished finished) {
    {
      const std::lock_guard lock(mutex_);
      items_.push_back(std::move(finished));
    }
    ready_.notify_one();
  }
  // Waits for at least one.
  std::deque<Finished> TakeAll() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !items_.empty(); });
    return std::exchange(items_, {});
  }
  // What is there, without waiting.
  std::deque<Finished> TakeWhatIsThere() {
    const std::lock_guard lock(mutex_);
    return std::exchange(items_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Finished> items_;
};

constexpr std::size_t kTablePiece = 1 << 20;
// The damaged journal lines reported one by one; the rest are counted in one line.
constexpr std::int64_t kDamageLinesShown = 10;
constexpr const char* kKeptHint = "the finished runs are kept; --resume goes on from them";
// The bytes read of a table, a plan file or a journal to learn which plan it names: its
// plan line and description line with room to spare.
constexpr std::size_t kPlanMarkBytes = 1 << 16;

// "OPTION PATH is a folder", "OPTION PATH: Disk full" ...
std::string OptionFailure(const std::string& option, const std::string& path,
                          const std::exception& error) {
  return option + " " + FileFailure(path, error);
}

// A failure of the journal or the plan file beside --results: "--results R: the journal J is
// not a file"; one that is not the file's own ("another tessaline-sweep is writing J") as it
// stands.
std::string BesideFailure(const std::string& results, const std::string& what,
                          const std::string& path, const std::exception& error) {
  if (dynamic_cast<const FileError*>(&error) == nullptr) {
    return "--results " + ShownPath(results) + ": " + error.what();
  }
  return "--results " + ShownPath(results) + ": " + what + " " + FileFailure(path, error);
}

// A FIFO or a character device, which the table goes to as a stream, as to standard output.
bool IsStream(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

// Fails as an output would, before the first run: the folder must take the file. Nothing at
// the path changes.
void CheckWritable(const std::string& path) { OutputFile check(path); }

// Makes the keep folder where nothing is, through a symbolic link that dangles too, and
// checks that it is a folder the runs' files can go into.
void MakeKeepFolder(const std::string& folder) {
  CheckFileName(folder);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    if (errno != ENOENT) ThrowFileError(errno);
    if (::mkdir(CreatedPath(folder).c_str(), 0777) != 0 && errno != EEXIST) ThrowFileError(errno);
    if (::stat(folder.c_str(), &status) != 0) ThrowFileError(errno);
  }
  if (!S_ISDIR(status.st_mode)) throw FileError(ENOTDIR, FileKind::NotAFolder);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) ThrowFileError(errno);
}

// Removes what sweeps killed before their Commit left of this sweep's own outputs: the
// temporary files of its table, plan file, maps, plot and summary, and of this shard's kept
// states. Only a file whose process is gone goes, so an output of a live sweep elsewhere is
// never touched.
void RemoveOwnStaleTemporaries(const SweepOptions& options, const Shard& shard) {
  std::vector<std::string> paths = {*options.results, PlanFilePath(*options.results)};
  for (const auto& [option, path] : options.outputs.Places(!options.plan.jitters.empty())) {
    paths.push_back(path);
  }
  for (const std::string& path : paths) {
    RemoveStaleTemporariesOf(path);
    RemoveStaleTemporariesOf(SidecarPath(path));
  }
  if (!options.keep) return;
  RemoveStaleTemporaries(*options.keep, [&](std::string_view name) {
    // run-NNNNNN.tess and its sidecar, of a run of this shard.
    constexpr std::string_view kStart = "run-", kEnd = ".tess";
    if (name.ends_with(kSidecarEnd)) name.remove_suffix(kSidecarEnd.size());
    if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
    const std::string_view digits =
        name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    std::int64_t run = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), run);
    return !digits.empty() && error == std::errc() && stop == digits.data() + digits.size() &&
           run % shard.count == shard.index;
  });
}

// What a resume finds of a sweep that finished: its table, named by its plan file.
enum class FinishedTable {
  None,        // no table: every run is done
  Taken,       // the table of this plan, every row right: no run is done
  NotWhole,    // this plan's, but damaged: every run is done again
  OtherPlan,   // the plan file names another plan or shard
  NoPlanFile,  // a table without a plan file, of no plan that can be known
};

// Reads the finished table beside no journal; its rows go into `rows` when it is Taken,
// otherwise `fault` says what is wrong with a table of this plan. Throws FileError for the
// table, TessalineError with the whole message for its plan file.
FinishedTable ReadFinishedTable(const std::string& results, const std::string& planLine,
                                const std::string& start, const SweepPlan& plan,
                                const TaonState& base, std::int64_t runCount, const Shard& shard,
                                std::vector<std::string>& rows, std::string& fault) {
  struct stat status {};
  if (::stat(results.c_str(), &status) != 0 && errno == ENOENT) return FinishedTable::None;
  std::string planFile;
  try {
    planFile = ReadWholeFile(PlanFilePath(results));
  } catch (const FileError& error) {
    if (error.error_number() == ENOENT) return FinishedTable::NoPlanFile;
    throw TessalineError(BesideFailure(results, "the plan file", PlanFilePath(results), error));
  }
  // The plan line first; the description line after it is for the reader.
  if (planFile.compare(0, planLine.size(), planLine) != 0) return FinishedTable::OtherPlan;
  const std::string table = ReadWholeFile(results);
  if (table.compare(0, start.size(), start) != 0) {
    fault = "its header is not this plan's";
    // The header is the last line of the table's start.
    const std::size_t headerAt = start.size() - HeaderLine(plan).size();
    const std::size_t headerEnd = table.find('\n', headerAt);
    if (headerAt < table.size() && headerEnd != std::string::npos &&
        TableRowCheck::IsOlderHeader(
            FieldsOf(std::string_view(table).substr(headerAt, headerEnd - headerAt)))) {
      fault = "its header is an older tessaline-sweep's, without final_sha256";
    }
    return FinishedTable::NotWhole;
  }
  std::vector<std::string> taken;
  std::int64_t lineNumber = 1 + std::count(start.begin(), start.end(), '\n');
  for (std::size_t at = start.size(); at < table.size(); ++lineNumber) {
    const std::size_t end = RowEnd(table, at);
    if (end == std::string::npos) {
      fault = "line " + std::to_string(lineNumber) + " is cut short";
      return FinishedTable::NotWhole;
    }
    std::int64_t run = 0;
    const std::string_view line = std::string_view(table).substr(at, end - at);
    const std::int64_t expected =
        shard.index + static_cast<std::int64_t>(taken.size()) * shard.count;
    if (const auto damage = PlanRowFault(plan, base, runCount, shard, line, run)) {
      fault = "line " + std::to_string(lineNumber) + ": " + *damage;
      return FinishedTable::NotWhole;
    }
    if (taken.size() >= rows.size() || run != expected) {
      fault = "line " + std::to_string(lineNumber) + " is not run " + std::to_string(expected);
      return FinishedTable::NotWhole;
    }
    taken.push_back(table.substr(at, end + 1 - at));
    at = end + 1;
  }
  if (taken.size() != rows.size()) {
    fault = "it has " + std::to_string(taken.size()) + " of its " + std::to_string(rows.size()) +
            " rows";
    return FinishedTable::NotWhole;
  }
  rows = std::move(taken);
  return FinishedTable::Taken;
}

std::string PlanSizeText(const SweepPlan& plan, std::int64_t runs) {
  std::string text = "tessaline-sweep: " + std::to_string(runs) + (runs == 1 ? " run" : " runs");
  std::string factors;
  for (const Vary& vary : plan.varies) {
    factors +=
        (factors.empty() ? "" : " x ") + vary.name + " " + std::to_string(vary.values.size());
  }
  if (plan.samples > 0) {
    factors += (factors.empty() ? "" : " x ") + std::to_string(RunsPerPoint(plan)) +
               " per point (" + std::to_string(plan.samples) + " jittered)";
  }
  if (!factors.empty()) text += " (" + factors + ")";
  return text;
}

}  // namespace

RunEnd RunSteps(const RunStart& start, std::int64_t steps) {
  RunEnd end{start.state, 0, std::nullopt, {}};
  if (const std::optional<std::string> error =
          StepUntil(end.state, start.step, steps, end.stepsDone, [](std::int64_t) { return true; })) {
    end.errorStep = end.stepsDone + 1;
    end.message = *error;
  }
  return end;
}

std::string JournalPath(const std::string& results) { return results + ".journal"; }

std::string PlanFilePath(const std::string& results) { return results + ".plan"; }

std::string KeptStatePath(const std::string& folder, std::int64_t run) {
  char name[32];
  std::snprintf(name, sizeof name, "run-%06lld.tess", static_cast<long long>(run));
  return folder + "/" + name;
}

namespace {

// What stops a sweep before its table is written whole: the exit status and the message
// said on standard error. Each step below throws it; RunSweep says it, in one place.
struct SweepStop {
  int exitStatus;
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw SweepStop{kExitFileError, std::move(message)}; }
[[noreturn]] void Refuse(std::string message) {
  throw SweepStop{kExitBadArguments, std::move(message)};
}

// What every step of a sweep reads: the plan, its base state and the runs of this shard.
struct SweepFrame {
  const SweepOptions& options;
  TaonState base;
  std::int64_t runCount = 0;
  Shard shard;
  std::int64_t shardRuns = 0;  // the runs index, index + count, ... below runCount
  std::string planLine;        // the first line of the journal, and the plan file
  std::string planNote;        // the line that describes the plan to a reader, after it
  std::string tableStart;      // the table's lines above its rows
  Provenance provenance;       // what every output's sidecar holds
};

// The table's rows by their place in the shard (run = shard.index + place x shard.count),
// each empty until its run is done, and how many are done.
struct SweepRows {
  std::vector<std::string> rows;
  std::int64_t done = 0;
};

// The base state and the plan's counts and lines; refuses a jitter that A's digits hide.
SweepFrame FrameOf(const SweepOptions& options) {
  const SweepPlan& plan = options.plan;
  SweepFrame frame{options, {}, 0, options.shard.value_or(Shard{}), 0, {}, {}, {}, {}};
  try {
    frame.base = StartState(plan.base, '.');
  } catch (const TessalineError& error) {
    Fail(OptionFailure("--file", plan.base.file.value_or(""), error));
  }
  if (const std::optional<std::string> refusal = JitterBelowTheDigitsOfA(plan, frame.base)) {
    Refuse(*refusal);
  }
  frame.runCount = RunCount(plan);
  const Shard& shard = frame.shard;
  // Without a sum that could overflow.
  frame.shardRuns =
      frame.runCount > shard.index ? (frame.runCount - shard.index - 1) / shard.count + 1 : 0;
  frame.planLine = ShardLine(PlanFingerprint(plan, frame.base), frame.runCount, shard);
  frame.planNote = PlanNoteLine(plan);
  frame.tableStart = (options.shard ? frame.planLine : std::string()) + HeaderLine(plan);
  frame.provenance =
      SweepProvenance(options.commandLine, frame.planNote, frame.runCount, options.shard);
  return frame;
}

// The outputs of a sweep but its kept states, each named by its option.
std::vector<std::pair<std::string, std::string>> OutputPlaces(const SweepOptions& options) {
  std::vector<std::pair<std::string, std::string>> outputs;
  if (options.results) outputs.emplace_back("--results", *options.results);
  for (auto& place : options.outputs.Places(!options.plan.jitters.empty())) {
    outputs.push_back(std::move(place));
  }
  return outputs;
}

// Tries the sidecar of each output before the first run, once the refusals of another plan's
// table have come; none is changed by it.
void CheckSidecars(const SweepOptions& options) {
  for (const auto& [option, path] : OutputPlaces(options)) {
    if (!TakesSidecar(path)) continue;
    try {
      CheckWritable(SidecarPath(path));
    } catch (const TessalineError& error) {
      Fail(OptionFailure(option, SidecarPath(path), error));
    }
  }
}

// Tries every place that takes an output before the first run; none is changed by it.
void CheckOutputs(const SweepOptions& options) {
  for (const auto& [option, path] : OutputPlaces(options)) {
    try {
      CheckWritable(path);
    } catch (const TessalineError& error) {
      Fail(OptionFailure(option, path, error));
    }
  }
  if (options.keep) {
    try {
      MakeKeepFolder(*options.keep);
    } catch (const TessalineError& error) {
      Fail(OptionFailure("--keep", *options.keep, error));
    }
  }
}

// Whether the table has a journal and a plan file beside it. A FIFO or a device takes the
// table as standard output does: once, with neither, which would land in its folder (/dev
// for /dev/stdout); a resume of it is refused.
bool IsJournalled(const SweepOptions& options) {
  const bool streamed = options.results && IsStream(*options.results);
  if (streamed && options.resume) {
    Refuse("--resume needs --results to be a file, beside which the journal is: " +
           *options.results + " is a FIFO or a device, written as a stream");
  }
  return options.results && !streamed;
}

// The plan of this sweep as the files beside its table name it.
NamedPlan ThisPlan(const SweepFrame& frame) {
  return *ReadNamedPlan(frame.planLine + frame.planNote);
}

// What a refusal to replace the file of another plan ends with.
constexpr const char* kReplaceHint = "give another --results, or --force to replace it";

// A table is not lost by a typo in its --results: a finished table of another plan or shard,
// as its plan file names it (or, without one, a shard table's own shard line), is refused.
void GuardFinishedTable(const SweepFrame& frame) {
  const std::string& results = *frame.options.results;
  const std::string planFilePath = PlanFilePath(results);
  std::optional<std::string> table, planFile;
  try {
    table = FileStart(results, kPlanMarkBytes);
  } catch (const FileError& error) {
    Fail(OptionFailure("--results", results, error));
  }
  if (!table) return;
  try {
    planFile = FileStart(planFilePath, kPlanMarkBytes);
  } catch (const FileError& error) {
    Fail(BesideFailure(results, "the plan file", planFilePath, error));
  }
  std::optional<NamedPlan> other;
  std::string named;
  if (planFile && (other = ReadNamedPlan(*planFile))) {
    named = "its plan file " + planFilePath + " names ";
  } else if ((other = ReadNamedPlan(*table))) {
    named = "its shard line names ";
  }
  if (!other || other->planLine == frame.planLine) return;
  Refuse("--results: the table " + results + " is of another plan or shard: " + named +
         PlanName(*other) + ", and this sweep is " + PlanName(ThisPlan(frame)) + "; " +
         kReplaceHint);
}

// The refusal of a journal of another plan or shard: what it names, if it can be read.
[[noreturn]] void RefuseOtherJournal(const SweepFrame& frame, const std::string& path,
                                     std::string_view held) {
  const std::optional<NamedPlan> other = ReadNamedPlan(held);
  Refuse(std::string(frame.options.resume ? "--resume" : "--results") + ": the journal " + path +
         " is of another plan or shard" + (other ? ": it names " + PlanName(*other) : "") +
         ", and this sweep is " + PlanName(ThisPlan(frame)) + "; " + kReplaceHint);
}

// A resume beside no journal: a sweep that finished has none left, and its table and plan
// file stand for one. Takes every row of a whole table of this plan, says that a damaged one
// is done again, and refuses a table of another plan or of none that can be known.
void TakeFinishedTable(const SweepFrame& frame, SweepRows& rows, std::ostream& err) {
  const std::string& results = *frame.options.results;
  struct stat journalStatus {};
  if (::lstat(JournalPath(results).c_str(), &journalStatus) == 0 || errno != ENOENT) return;
  std::string fault;
  FinishedTable finished = FinishedTable::None;
  try {
    finished = ReadFinishedTable(results, frame.planLine, frame.tableStart, frame.options.plan,
                                 frame.base, frame.runCount, frame.shard, rows.rows, fault);
  } catch (const FileError& error) {
    Fail(OptionFailure("--results", results, error));
  } catch (const TessalineError& error) {
    Fail(error.what());
  }
  // With --force a table of another plan or of none known is replaced: every run is done.
  const bool force = frame.options.force;
  switch (finished) {
    case FinishedTable::Taken:
      rows.done = frame.shardRuns;
      break;
    case FinishedTable::OtherPlan:
      if (force) break;
      Refuse("--resume: the table " + results + " is of another plan or shard (its " +
             "plan file " + PlanFilePath(results) + " says so); " + kReplaceHint);
    case FinishedTable::NoPlanFile:
      if (force) break;
      Refuse("--resume: the table " + results + " has neither a journal nor a plan " +
             "file to say it is of this plan; start without --resume, or with --force, to " +
             "replace it");
    case FinishedTable::NotWhole:
      err << "tessaline-sweep: the table " << results << " of this plan is not whole (" << fault
          << "); every run is done again\n";
      break;
    case FinishedTable::None:
      break;
  }
}

// Opens the journal beside --results and locks it: afresh, or for a resume with the rows it
// holds taken, its damaged lines said and dropped (their runs done again) and the stale
// temporary files of this sweep's outputs removed.
void OpenJournal(const SweepFrame& frame, SweepRows& rows, std::optional<Journal>& journal,
                 std::ostream& err) {
  const SweepOptions& options = frame.options;
  const std::string& results = *options.results;
  const std::string path = JournalPath(results);
  const std::string header = frame.planLine + frame.planNote;
  try {
    if (!options.resume) {
      // A journal of another plan holds its finished runs for a resume of that plan.
      journal.emplace(path, header, [&](std::string_view held) {
        if (options.force) return;
        const std::optional<NamedPlan> other = ReadNamedPlan(held);
        if (other && other->planLine != frame.planLine) RefuseOtherJournal(frame, path, held);
      });
      return;
    }
    bool planMatches = true;
    std::int64_t damaged = 0;
    journal.emplace(
        path, header,
        [&](std::string_view line, std::int64_t lineNumber) {
          std::int64_t run = 0;
          if (const auto fault = PlanRowFault(options.plan, frame.base, frame.runCount,
                                              frame.shard, line, run)) {
            if (++damaged <= kDamageLinesShown) {
              err << "tessaline-sweep: the journal " << path << " line " << lineNumber
                  << " is damaged (" << *fault << "); it is dropped and its run done again\n";
            }
            return;
          }
          std::string& row = rows.rows[static_cast<std::size_t>(run / frame.shard.count)];
          if (row.empty()) {
            row = std::string(line) + '\n';
            ++rows.done;
          }
        },
        planMatches);
    if (!planMatches) {
      if (!options.force) {
        std::optional<std::string> held;
        try {
          held = FileStart(path, kPlanMarkBytes);
        } catch (const FileError&) {
          // Named without what it holds.
        }
        RefuseOtherJournal(frame, path, held.value_or(""));
      }
      journal.reset();
      journal.emplace(path, header);
      return;
    }
    if (damaged > kDamageLinesShown) {
      err << "tessaline-sweep: the journal " << path << " has " << damaged - kDamageLinesShown
          << " more damaged lines, dropped; their runs are done again\n";
    }
    // Under the journal's lock no other sweep of these outputs runs here.
    RemoveOwnStaleTemporaries(options, frame.shard);
  } catch (const TessalineError& error) {
    Fail(BesideFailure(results, "the journal", path, error));
  }
}

// The line said before the first run: the runs of the plan, of the shard, and those done.
std::string StartLine(const SweepFrame& frame, std::int64_t done) {
  const SweepOptions& options = frame.options;
  std::string text = PlanSizeText(options.plan, frame.runCount);
  if (options.shard) {
    text += "; shard " + std::to_string(frame.shard.index) + "/" +
            std::to_string(frame.shard.count) + ": " + std::to_string(frame.shardRuns) + " runs";
  }
  if (options.resume) text += "; " + std::to_string(done) + " already done";
  return text;
}

// Runs what is not done on the workers, journals each batch of finished rows and puts them in
// place; gives the failure that stopped the sweep, once every worker has ended and what they
// finished is journalled.
std::optional<std::string> RunWorkers(const SweepFrame& frame, SweepRows& rows,
                                      std::optional<Journal>& journal,
                                      const SweepStreams& streams) {
  const SweepOptions& options = frame.options;
  const SweepPlan& plan = options.plan;
  const Shard& shard = frame.shard;
  std::vector<std::int64_t> pending;
  for (std::int64_t place = 0; place < frame.shardRuns; ++place) {
    if (rows.rows[static_cast<std::size_t>(place)].empty()) {
      pending.push_back(shard.index + place * shard.count);
    }
  }

  FinishedQueue queue;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const auto work = [&] {
    for (std::size_t k; !stop.load() && (k = next.fetch_add(1)) < pending.size();) {
      Finished finished{pending[k], {}, std::nullopt};
      try {
        RunStart start;
        RunEnd end;
        bool started = true;
        try {
          start = StartOfRun(plan, frame.base, finished.run);
          end = RunSteps(start, plan.base.steps);
        } catch (const TessalineError& error) {
          // A start that cannot be made (a jittered value beyond Extended) is the run's error
          // at step 0, with no state of its own to keep.
          start = RunStart{frame.base, plan.base.step, {}};
          end = RunEnd{frame.base, 0, 0, error.what(), false};
          started = false;
        }
        if (options.keep && started) {
          const std::string path = KeptStatePath(*options.keep, finished.run);
          const TaonRecord record = RecordOfState(end.state);
          if (const auto failure = WriteWithSidecar(
                  "--keep", path,
                  KeptStateProvenance(frame.provenance, finished.run, start, end, plan.base.steps),
                  OutputKind::Tess, [&] {
                    WriteTaonFile(path, record);
                    return Sha256Hex(record.bytes);
                  })) {
            throw TessalineError(*failure);
          }
        }
        finished.row = RowOf(plan, finished.run, start, end);
      } catch (const TessalineError& error) {
        finished.failure = error.what();
      } catch (const std::bad_alloc&) {
        finished.failure = kOutOfMemoryMessage;
      }
      queue.Push(std::move(finished));
    }
  };
  std::optional<std::string> failure;
  ProgressBar progress(streams.err, frame.shardRuns, streams.terminal && !options.quiet, "runs",
                       1, rows.done);
  const std::size_t workerCount =
      std::min(pending.size(), static_cast<std::size_t>(std::max(1, options.jobs)));
  std::vector<std::thread> workers;
  // Nothing between the first start and the joins below may throw: a thread destroyed
  // unjoined ends the program.
  workers.reserve(workerCount);
  try {
    for (std::size_t w = 0; w < workerCount; ++w) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // A thread that cannot start lacks the memory for its stack: the sweep stops as it does
    // without memory, and what the started workers finish is journalled below.
    failure = kOutOfMemoryMessage;
    stop = true;
  }

  bool journalFailed = false;
  // The rows that finished together go to disk with one flush, so short runs on many cores
  // do not wait for the disk one by one. Returns how many were taken.
  const auto take = [&](std::deque<Finished> finishedRuns) {
    std::vector<Finished> batch;
    std::string journalled;
    const std::size_t count = finishedRuns.size();
    for (Finished& finished : finishedRuns) {
      if (finished.failure) {
        if (!failure) failure = finished.failure;
        continue;
      }
      journalled += finished.row;
      batch.push_back(std::move(finished));
    }
    if (journal && !journalled.empty() && !journalFailed) {
      try {
        journal->Append(journalled);
      } catch (const TessalineError& error) {
        journalFailed = true;
        if (!failure) {
          failure =
              BesideFailure(*options.results, "the journal", JournalPath(*options.results), error);
        }
        return count;
      }
    }
    for (Finished& finished : batch) {
      rows.rows[static_cast<std::size_t>(finished.run / shard.count)] = std::move(finished.row);
      progress.Tick(++rows.done);
    }
    return count;
  };
  try {
    for (std::size_t received = 0; received < pending.size() && !failure;) {
      received += take(queue.TakeAll());
    }
  } catch (const std::bad_alloc&) {
    failure = kOutOfMemoryMessage;
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  // Runs that finished after the failure are kept too, for a resume.
  try {
    if (failure) take(queue.TakeWhatIsThere());
  } catch (const std::bad_alloc&) {
    // What could not be journalled is done again by the resume.
  }
  progress.Finish(rows.done);
  return failure;
}

// Writes the table: to --results, or to standard output without it. A journalled table's
// plan file goes first and comes back after the table, so it never names another plan's
// table; the journal goes last, so a sweep killed in between resumes from it.
void WriteTable(const SweepFrame& frame, const std::vector<std::string>& rows,
                std::optional<Journal>& journal, std::ostream& out) {
  const SweepOptions& options = frame.options;
  // Row by row in pieces of about a megabyte, never as a second copy.
  const auto writeTable = [&](const auto& write) {
    std::string piece = frame.tableStart;
    for (const std::string& row : rows) {
      piece += row;
      if (piece.size() >= kTablePiece) write(std::exchange(piece, {}));
    }
    write(piece);
  };
  if (!options.results) {
    writeTable([&](const std::string& piece) { out << piece; });
    out << std::flush;
    return;
  }
  const std::string planFile = PlanFilePath(*options.results);
  const std::string hint = journal ? std::string("\n") + kKeptHint : std::string();
  if (const auto failure = WriteWithSidecar(
          "--results", *options.results, frame.provenance, OutputKind::Table, [&] {
            OutputFile table(*options.results);
            Sha256Stream sha256;
            writeTable([&](const std::string& piece) {
              table.Write(piece);
              sha256.Add(piece);
            });
            if (journal && ::unlink(planFile.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno);
            table.Commit();
            return sha256.Hex();
          })) {
    Fail(*failure + hint);
  }
  if (!journal) return;
  try {
    OutputFile planOut(planFile);
    planOut.Write(frame.planLine + frame.planNote);
    planOut.Commit();
  } catch (const TessalineError& error) {
    Fail(BesideFailure(*options.results, "the plan file", planFile, error) + hint);
  }
  journal->Remove();
}

// Draws and sums up the finished table: --map, --plot and --summary.
void WriteOutputsOfTable(const SweepFrame& frame, const std::vector<std::string>& rows) {
  if (const auto failure =
          WriteTableOutputs(frame.options.outputs, TableColumns(frame.options.plan), rows,
                            frame.provenance)) {
    Fail(*failure);
  }
}

}  // namespace

int RunSweep(const SweepOptions& options, const SweepStreams& streams) {
  try {
    const SweepFrame frame = FrameOf(options);
    CheckOutputs(options);
    const bool journalled = IsJournalled(options);
    if (journalled && !options.force) GuardFinishedTable(frame);
    SweepRows rows{std::vector<std::string>(static_cast<std::size_t>(frame.shardRuns)), 0};
    std::optional<Journal> journal;
    if (journalled) {
      if (options.resume) TakeFinishedTable(frame, rows, streams.err);
      OpenJournal(frame, rows, journal, streams.err);
    }
    CheckSidecars(options);
    if (!options.quiet) streams.err << StartLine(frame, rows.done) << '\n' << std::flush;
    if (const std::optional<std::string> failure = RunWorkers(frame, rows, journal, streams)) {
      streams.err << *failure << '\n';
      if (journal) streams.err << kKeptHint << '\n';
      return kExitFileError;
    }
    WriteTable(frame, rows.rows, journal, streams.out);
    WriteOutputsOfTable(frame, rows.rows);
    return kExitSuccess;
  } catch (const SweepStop& stop) {
    streams.err << stop.message << '\n';
    return stop.exitStatus;
  }
}

}  // namespace tessaline
