#include "sweep/sweep_options.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string_view>
#include <thread>
#include <utility>

#include "file/same_file.h"
#include "model/structure.h"
#include "run/option_checks.h"
#include "run/start_options.h"
#include "sweep/heat_map.h"

namespace tessaline {

namespace {

constexpr std::int64_t kMostJobs = 4096;
// Cells along an axis of a heat map: at the smallest cell, a picture some 6000 pixels wide.
constexpr std::size_t kMostMapCells = 1000;

// The texts as CLI11 collects them; each is converted once it has passed its check.
struct ArgumentTexts {
  StartTexts start;
  std::string samples, seed, jobs, shard, results, keep, map;
  std::vector<std::string> varies, jitters;
  bool resume = false, quiet = false;
};

std::optional<Shard> ShardOf(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto index = WholeNumber(text.substr(0, slash), 0, kMostRuns - 1);
  const auto count = WholeNumber(text.substr(slash + 1), 1, kMostRuns);
  if (!index || !count || *index >= *count) return std::nullopt;
  return Shard{*index, *count};
}

// METRIC=OUT.png, or nothing.
std::optional<MapRequest> MapRequestOf(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals + 1 == text.size()) return std::nullopt;
  const std::string metric = text.substr(0, equals);
  if (std::find(kMapMetrics.begin(), kMapMetrics.end(), metric) == kMapMetrics.end()) {
    return std::nullopt;
  }
  return MapRequest{metric, text.substr(equals + 1)};
}

std::string MapRefusal(const std::string& text) {
  std::vector<std::string_view> metrics(kMapMetrics.begin(), kMapMetrics.end());
  return "--map: '" + text + "' is not METRIC=OUT.png with METRIC one of " + Joined(metrics);
}

// Two outputs on one file would leave only the last one written; an output on an input
// would replace what is still to be read. The first `writtenCount` places are outputs; one
// file is one by identity, however it is spelt.
using NamedPlaces = std::vector<std::pair<std::string, std::string>>;
std::optional<std::string> SharedOutput(const NamedPlaces& outputs, std::size_t writtenCount) {
  for (std::size_t a = 0; a < writtenCount; ++a) {
    for (std::size_t b = a + 1; b < outputs.size(); ++b) {
      if (SameFile(outputs[a].second, outputs[b].second)) {
        return outputs[a].first + " and " + outputs[b].first + " are one file, " +
               outputs[b].second + ": give each its own place";
      }
    }
  }
  return std::nullopt;
}

// The Structures the plan's runs step under: those of a --vary structure, otherwise the base's.
std::vector<Structure> StructuresOfRuns(const SweepPlan& plan) {
  for (const Vary& vary : plan.varies) {
    if (vary.target.knob != Knob::Structure) continue;
    std::vector<Structure> structures;
    for (const KnobValue& value : vary.values) {
      structures.push_back(static_cast<Structure>(value.choice));
    }
    return structures;
  }
  return {plan.base.step.structure};
}

ParsedSweepArguments Refused(std::ostream& err, const std::string& message) {
  err << message << '\n';
  return ParsedSweepArguments{std::nullopt, std::nullopt, kExitBadArguments};
}

ParsedSweepArguments ParseMerge(int argc, const char* const* argv, std::ostream& out,
                                std::ostream& err) {
  CLI::App app("Puts the shard tables of one plan back into its full table, in run order.",
               "tessaline-sweep merge");
  MergeRequest request;
  app.add_option("OUT", request.out, "The full table to write")->required()->type_name("OUT.csv");
  app.add_option("SHARD", request.shards, "The shard tables, written by --shard K/N")
      ->required()
      ->type_name("SHARD.csv");
  std::string map;
  auto* mapOption =
      app.add_option("--map", map, "Draw METRIC of the full table as a heat map, as a sweep does")
          ->type_name("METRIC=OUT.png");
  try {
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return {};
  } catch (const CLI::ParseError& error) {
    return Refused(err, "merge: " + ParseRefusal(app, error, "merge --help"));
  }
  if (mapOption->count() > 0) {
    request.map = MapRequestOf(map);
    if (!request.map) return Refused(err, "merge: " + MapRefusal(map));
  }
  NamedPlaces places{{"OUT", request.out}};
  if (request.map) places.emplace_back("--map", request.map->path);
  const std::size_t writtenCount = places.size();
  for (const std::string& shard : request.shards) places.emplace_back("SHARD", shard);
  if (const auto shared = SharedOutput(places, writtenCount)) return Refused(err, "merge: " + *shared);
  return ParsedSweepArguments{std::nullopt, std::move(request), 0};
}

}  // namespace

int UsableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) {
    return CPU_COUNT(&cpus);
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ParsedSweepArguments ParseSweepArguments(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err) {
  if (argc >= 2 && std::string_view(argv[1]) == "merge") return ParseMerge(argc, argv, out, err);

  CLI::App app(
      "Runs a grid of Tessaline experiments, each as tessaline-run runs it, on every core, and "
      "writes one table of their outcomes.",
      "tessaline-sweep");
  app.footer(
      "Also: tessaline-sweep merge OUT.csv SHARD.csv ... puts shard tables together.\n"
      "Exit status: 0 every run finished (a floating-point error is a run's result), 2 bad "
      "arguments, 3 a file could not be read or written.");
  ArgumentTexts texts;
  const std::vector<std::string_view> metrics(kMapMetrics.begin(), kMapMetrics.end());
  AddStartOptions(app, texts.start, StepsOption::Required);
  app.add_option("--vary", texts.varies,
                 "Vary NAME (A1..D7, X1..Y7, SpeedX1..SpeedY7, Different, brake, form, "
                 "structure) over a list v1,v2,... or a range from:to:count; repeat for a grid, "
                 "the last --vary changing fastest")
      ->type_name("NAME=VALUES")
      ->take_all();
  auto* jitter = app.add_option("--jitter", texts.jitters,
                                "Move NAME by a uniform random amount within +-EPS in each of the "
                                "--samples runs added to every grid point")
                     ->type_name("NAME=EPS");
  auto* samples = app.add_option("--samples", texts.samples, "Jittered runs per grid point")
                      ->type_name("K")
                      ->check(WholeNumberFrom(1, kMostRuns));
  auto* seed = app.add_option("--seed", texts.seed, "The seed of the jitter (default 0)")
                   ->type_name("S")
                   ->check(WholeNumberFrom(0, kMostSteps));
  app.add_option("--jobs", texts.jobs, "Runs at once (default: the CPUs the process may run on)")
      ->type_name("N")
      ->check(WholeNumberFrom(1, kMostJobs));
  auto* shardOption =
      app.add_option("--shard", texts.shard,
                     "Do only the runs whose number is K modulo N, K from 0, for one task of many")
          ->type_name("K/N");
  auto* results = app.add_option("--results", texts.results,
                                 "Write the table here, journalled as runs finish (default: "
                                 "standard output, no journal)")
                      ->type_name("OUT.csv");
  auto* keep =
      app.add_option("--keep", texts.keep, "Keep each run's final state as DIR/run-NNNNNN.tess")
          ->type_name("DIR");
  auto* mapOption =
      app.add_option("--map", texts.map,
                     "Draw METRIC over a two-NAME grid as a heat map: " + Joined(metrics))
          ->type_name("METRIC=OUT.png");
  app.add_flag("--resume", texts.resume,
               "Take the rows that the journal of --results holds and run only the others");
  app.add_flag("--quiet", texts.quiet,
               "Print nothing but errors and warnings: no plan line, no progress bar");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return {};
  } catch (const CLI::ValidationError& error) {
    return Refused(err, error.what());
  } catch (const CLI::ParseError& error) {
    return Refused(err, ParseRefusal(app, error, "--help"));
  }

  SweepOptions options;
  RunOptions& base = options.plan.base;
  if (const auto refusal = TakeStartOptions(texts.start, base)) return Refused(err, *refusal);
  if (jitter->count() > 0 && samples->count() == 0)
    return Refused(err, "--jitter needs --samples K");
  if (samples->count() > 0 && jitter->count() == 0) {
    return Refused(err, "--samples needs --jitter NAME=EPS");
  }
  if (seed->count() > 0 && jitter->count() == 0)
    return Refused(err, "--seed needs --jitter NAME=EPS");
  if (texts.resume && results->count() == 0) {
    return Refused(err, "--resume needs --results OUT.csv, beside which the journal is");
  }

  base.quiet = true;
  try {
    if (!texts.samples.empty()) options.plan.samples = *WholeNumber(texts.samples, 1, kMostRuns);
    // Counted from the texts first: a plan too large is refused before its values are made.
    RefuseTooManyRuns(texts.varies, options.plan.samples);
    for (const std::string& text : texts.varies) {
      Vary vary = ParseVary(text);
      for (const Vary& earlier : options.plan.varies) {
        if (earlier.name == vary.name) throw PlanError("--vary " + vary.name + " is given twice");
      }
      options.plan.varies.push_back(std::move(vary));
    }
    for (const std::string& text : texts.jitters) {
      Jitter j = ParseJitter(text);
      for (const Jitter& earlier : options.plan.jitters) {
        if (earlier.name == j.name) throw PlanError("--jitter " + j.name + " is given twice");
      }
      options.plan.jitters.push_back(std::move(j));
    }
    if (!texts.seed.empty()) {
      options.plan.seed = static_cast<std::uint64_t>(*WholeNumber(texts.seed, 0, kMostSteps));
    }
    RunCount(options.plan);
  } catch (const PlanError& error) {
    return Refused(err, error.what());
  }

  options.jobs = texts.jobs.empty() ? UsableCpus()
                                    : static_cast<int>(*WholeNumber(texts.jobs, 1, kMostJobs));
  if (shardOption->count() > 0) {
    options.shard = ShardOf(texts.shard);
    if (!options.shard) {
      return Refused(err, "--shard: '" + texts.shard +
                              "' is not K/N with N from 1 to " + std::to_string(kMostRuns) +
                              " and K from 0 to N - 1");
    }
  }
  if (results->count() > 0) options.results = texts.results;
  if (keep->count() > 0) options.keep = texts.keep;
  if (mapOption->count() > 0) {
    options.map = MapRequestOf(texts.map);
    if (!options.map) return Refused(err, MapRefusal(texts.map));
    const auto numeric = [](const Vary& vary) {
      return IsNumeric(vary.target) || vary.target.knob == Knob::Brake;
    };
    if (options.plan.varies.size() != 2 ||
        !std::all_of(options.plan.varies.begin(), options.plan.varies.end(), numeric)) {
      return Refused(err,
                     "--map needs a sweep over exactly two numeric NAMEs (two --vary, "
                     "neither form nor structure)");
    }
    for (const Vary& vary : options.plan.varies) {
      if (vary.values.size() > kMostMapCells) {
        return Refused(err, "--map: " + vary.name + " has " + std::to_string(vary.values.size()) +
                                " values; a heat map has at most " +
                                std::to_string(kMostMapCells) + " cells along an axis");
      }
    }
    if (!options.plan.jitters.empty() || options.shard) {
      return Refused(err,
                     "--map needs the whole grid, one run per cell: not with --jitter or --shard "
                     "(merge --map draws the shards' map)");
    }
  }
  NamedPlaces outputs;
  if (options.results) {
    outputs.emplace_back("--results", *options.results);
    outputs.emplace_back("the journal of --results", JournalPath(*options.results));
    outputs.emplace_back("the plan file of --results", PlanFilePath(*options.results));
  }
  if (options.map) outputs.emplace_back("--map", options.map->path);
  if (options.keep) outputs.emplace_back("--keep", *options.keep);
  if (const auto shared = SharedOutput(outputs, outputs.size())) return Refused(err, *shared);
  options.resume = texts.resume;
  options.quiet = texts.quiet;
  WarnAboutStartOptions(texts.start, StructuresOfRuns(options.plan), err);
  return ParsedSweepArguments{std::move(options), std::nullopt, 0};
}

}  // namespace tessaline
