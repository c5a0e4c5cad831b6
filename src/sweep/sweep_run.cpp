#include "sweep/sweep_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>
#include <vector>

#include "file/file_error.h"
#include "file/output_file.h"
#include "file/taon_file.h"
#include "model/error.h"
#include "model/structure.h"
#include "run/batch_run.h"
#include "run/progress_bar.h"
#include "run/step_loop.h"
#include "sweep/heat_map.h"
#include "sweep/sweep_journal.h"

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
  std::deque<Finished> TakeAll() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !items_.empty(); });
    return std::exchange(items_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Finished> items_;
};

constexpr std::size_t kTablePiece = 1 << 20;

// Fails as an output would, before the first run: the folder must take the file.
void CheckWritable(const std::string& path) { OutputFile check(path); }

void MakeKeepFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) ThrowFileError(errno);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) ThrowFileError(errno);
  if (!S_ISDIR(status.st_mode)) ThrowFileError(ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) ThrowFileError(errno);
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rows of a finished table whose plan file names `planLine`, when it begins with `start`
// (its shard line and header) and holds every run of the shard once, in order; otherwise
// nothing, and the runs are done again.
bool TakeFinishedTable(const std::string& results, const std::string& planLine,
                       const std::string& start, std::size_t columnCount, const Shard& shard,
                       std::vector<std::string>& rows) {
  if (ContentOf(PlanFilePath(results)) != planLine) return false;
  const std::string table = ContentOf(results);
  if (table.compare(0, start.size(), start) != 0) return false;
  std::vector<std::string> taken;
  for (std::size_t at = start.size(); at < table.size();) {
    const std::size_t end = RowEnd(table, at);
    if (end == std::string::npos) return false;
    const std::optional<std::int64_t> run = RunOfRow(table.substr(at, end - at), columnCount);
    if (taken.size() >= rows.size() ||
        run != shard.index + static_cast<std::int64_t>(taken.size()) * shard.count) {
      return false;
    }
    taken.push_back(table.substr(at, end + 1 - at));
    at = end + 1;
  }
  if (taken.size() != rows.size()) return false;
  rows = std::move(taken);
  return true;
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

int RunSweep(const SweepOptions& options, const SweepStreams& streams) {
  const SweepPlan& plan = options.plan;
  const auto fail = [&](const std::string& what, const std::string& message) {
    streams.err << what << ": " << message << '\n';
    return kExitFileError;
  };

  TaonState base;
  try {
    base = StartState(plan.base, '.');
  } catch (const TessalineError& error) {
    return fail("--file " + plan.base.file.value_or(""), error.what());
  }

  if (const std::optional<std::string> refusal = JitterBelowTheDigitsOfA(plan, base)) {
    streams.err << *refusal << '\n';
    return kExitBadArguments;
  }

  const std::int64_t runCount = RunCount(plan);
  const Shard shard = options.shard.value_or(Shard{});
  // The runs index, index + count, ... below runCount, without a sum that could overflow.
  const std::int64_t shardRuns =
      runCount > shard.index ? (runCount - shard.index - 1) / shard.count + 1 : 0;
  const std::string fingerprint = PlanFingerprint(plan, base);
  const std::size_t columnCount = TableColumns(plan).size();

  // Every place that takes an output is tried before the first run.
  const std::pair<std::string, const std::string*> outputs[] = {
      {"--results", options.results ? &*options.results : nullptr},
      {"--map", options.map ? &options.map->path : nullptr}};
  for (const auto& [option, path] : outputs) {
    if (path == nullptr) continue;
    try {
      CheckWritable(*path);
    } catch (const TessalineError& error) {
      return fail(option + " " + *path, error.what());
    }
  }
  if (options.keep) {
    try {
      MakeKeepFolder(*options.keep);
    } catch (const TessalineError& error) {
      return fail("--keep " + *options.keep, error.what());
    }
  }

  // The rows, by their place in the shard: run = shard.index + place x shard.count.
  std::vector<std::string> rows(static_cast<std::size_t>(shardRuns));
  std::int64_t done = 0;
  std::optional<Journal> journal;
  const std::string planLine = ShardLine(fingerprint, runCount, shard);
  const std::string tableStart = (options.shard ? planLine : std::string()) + HeaderLine(plan);
  if (options.results) {
    const std::string path = JournalPath(*options.results);
    try {
      // A sweep that finished has no journal left; its table and plan file stand for one.
      if (options.resume && !std::filesystem::exists(path) &&
          TakeFinishedTable(*options.results, planLine, tableStart, columnCount, shard, rows)) {
        done = shardRuns;
      }
      if (options.resume) {
        bool planMatches = true;
        journal.emplace(
            path, planLine,
            [&](std::string_view line) {
              const std::optional<std::int64_t> run = RunOfRow(line, columnCount);
              if (!run || *run >= runCount || *run % shard.count != shard.index) {
                return false;
              }
              std::string& row = rows[static_cast<std::size_t>(*run / shard.count)];
              if (row.empty()) {
                row = std::string(line) + '\n';
                ++done;
              }
              return true;
            },
            planMatches);
        if (!planMatches) {
          streams.err << "--resume: the journal " << path
                      << " is of another plan or shard; start without --resume to replace it\n";
          return kExitBadArguments;
        }
      } else {
        journal.emplace(path, planLine);
      }
    } catch (const TessalineError& error) {
      return fail("--results " + *options.results + " (journal " + path + ")", error.what());
    }
  }

  std::string sizeText = PlanSizeText(plan, runCount);
  if (options.shard) {
    sizeText += "; shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count) +
                ": " + std::to_string(shardRuns) + " runs";
  }
  if (options.resume) sizeText += "; " + std::to_string(done) + " already done";
  streams.err << sizeText << '\n' << std::flush;

  std::vector<std::int64_t> pending;
  for (std::int64_t place = 0; place < shardRuns; ++place) {
    if (rows[static_cast<std::size_t>(place)].empty()) {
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
          start = StartOfRun(plan, base, finished.run);
          end = RunSteps(start, plan.base.steps);
        } catch (const TessalineError& error) {
          // A start that cannot be made (a jittered value beyond Extended) is the run's error
          // at step 0, with no state of its own to keep.
          start = RunStart{base, plan.base.step, {}};
          end = RunEnd{base, 0, 0, error.what()};
          started = false;
        }
        if (options.keep && started) {
          const std::string path = KeptStatePath(*options.keep, finished.run);
          try {
            WriteTaonFile(path, RecordOfState(end.state));
          } catch (const TessalineError& error) {
            throw TessalineError("--keep " + path + ": " + error.what());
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
  const std::size_t workerCount =
      std::min(pending.size(), static_cast<std::size_t>(std::max(1, options.jobs)));
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < workerCount; ++w) workers.emplace_back(work);

  ProgressBar progress(streams.err, shardRuns, streams.terminal && !options.quiet, "runs", 1,
                       done);
  std::optional<std::string> failure;
  for (std::size_t received = 0; received < pending.size() && !failure;) {
    // The rows that finished together go to disk with one flush, so short runs on many
    // cores do not wait for the disk one by one.
    std::vector<Finished> batch;
    std::string journalled;
    for (Finished& finished : queue.TakeAll()) {
      ++received;
      if (finished.failure) {
        failure = finished.failure;
        break;
      }
      journalled += finished.row;
      batch.push_back(std::move(finished));
    }
    if (journal && !journalled.empty()) {
      try {
        journal->Append(journalled);
      } catch (const TessalineError& error) {
        failure = "--results " + *options.results + " (journal): " + error.what();
        break;
      }
    }
    for (Finished& finished : batch) {
      rows[static_cast<std::size_t>(finished.run / shard.count)] = std::move(finished.row);
      progress.Tick(++done);
    }
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  progress.Finish(done);
  if (failure) {
    streams.err << *failure << '\n';
    if (journal) streams.err << "the finished runs are kept; --resume goes on from them\n";
    return kExitFileError;
  }

  // The table goes out row by row in pieces of about a megabyte, never as a second copy.
  const auto writeTable = [&](const auto& write) {
    std::string piece = tableStart;
    for (const std::string& row : rows) {
      piece += row;
      if (piece.size() >= kTablePiece) write(std::exchange(piece, {}));
    }
    write(piece);
  };
  if (options.results) {
    // The plan file goes first and comes back after the table, so it never names another
    // plan's table; the journal goes last, so a sweep killed in between resumes from it.
    const std::string planFile = PlanFilePath(*options.results);
    try {
      OutputFile out(*options.results);
      writeTable([&](const std::string& piece) { out.Write(piece); });
      if (::unlink(planFile.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno);
      out.Commit();
      OutputFile planOut(planFile);
      planOut.Write(planLine);
      planOut.Commit();
    } catch (const TessalineError& error) {
      return fail("--results " + *options.results, error.what());
    }
    journal->Remove();
  } else {
    writeTable([&](const std::string& piece) { streams.out << piece; });
    streams.out << std::flush;
  }

  if (options.map) {
    std::vector<std::string> lines;
    for (const std::string& row : rows) lines.push_back(row.substr(0, row.size() - 1));
    try {
      WriteHeatMap(TableColumns(plan), lines, options.map->metric, options.map->path);
    } catch (const TessalineError& error) {
      return fail("--map " + options.map->path, error.what());
    }
  }
  return kExitSuccess;
}

}  // namespace tessaline
