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
#include "sweep/sweep_summary.h"

namespace tessaline {

namespace {

constexpr std::int64_t kMostJobs = 4096;
// Cells along an axis of a heat map: at the smallest cell, a picture some 6000 pixels wide.
constexpr std::size_t kMostMapCells = 1000;

// The texts as CLI11 collects them; each is converted once it has passed its check.
struct ArgumentTexts {
  StartTexts start;
  std::string samples, seed, jobs, shard, results, keep;
  std::vector<std::string> varies, jitters;
  bool resume = false, force = false, quiet = false;
};

// The texts of the outputs drawn and summed up from the finished table, which a sweep and
// merge take alike.
struct OutputTexts {
  std::string map, plot, summary;
  bool log = false;
  CLI::Option* mapOption = nullptr;
  CLI::Option* plotOption = nullptr;
  CLI::Option* summaryOption = nullptr;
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
  if (std::find(kMeasureNames.begin(), kMeasureNames.end(), metric) == kMeasureNames.end()) {
    return std::nullopt;
  }
  return MapRequest{metric, text.substr(equals + 1)};
}

std::string MapRefusal(const std::string& option, const std::string& text) {
  std::vector<std::string_view> metrics(kMeasureNames.begin(), kMeasureNames.end());
  return option + ": '" + text + "' is not METRIC=OUT.png with METRIC one of " + Joined(metrics);
}

// The refusals of the outputs of a table by what they need of its NAMEs.
constexpr const char* kMapNeeds =
    "--map needs a sweep over exactly two numeric NAMEs (two --vary, each a table entry, "
    "Different or brake)";
constexpr const char* kPlotNeeds =
    "--plot needs a sweep over exactly one numeric NAME (one --vary of a table entry, "
    "Different or brake)";

void AddOutputOptions(CLI::App& app, OutputTexts& texts, const std::string& whose) {
  const std::vector<std::string_view> metrics(kMeasureNames.begin(), kMeasureNames.end());
  texts.mapOption =
      app.add_option("--map", texts.map,
                     "Draw METRIC of " + whose + " over its two NAMEs as a heat map: " +
                         Joined(metrics) +
                         "; with --jitter the mean of each point, and its standard deviation "
                         "in OUT-spread.png")
          ->type_name("METRIC=OUT.png");
  texts.plotOption =
      app.add_option("--plot", texts.plot,
                     "Draw METRIC of " + whose + " against its one NAME: each run, the mean "
                     "of each point with an error bar of one standard deviation (n - 1), and "
                     "the points with errors")
          ->type_name("METRIC=OUT.png");
  app.add_flag("--log", texts.log, "Draw the metric of --plot on a log scale");
  texts.summaryOption =
      app.add_option("--summary", texts.summary,
                     "Write the count, mean, standard deviation (n - 1), least and greatest "
                     "of every measure at each grid point of " + whose + " as CSV")
          ->type_name("OUT.csv");
}

// The outputs as asked for, or the refusal of one.
std::optional<std::string> TakeOutputs(const OutputTexts& texts, TableOutputs& outputs) {
  if (texts.mapOption->count() > 0) {
    outputs.map = MapRequestOf(texts.map);
    if (!outputs.map) return MapRefusal("--map", texts.map);
  }
  if (texts.plotOption->count() > 0) {
    outputs.plot = MapRequestOf(texts.plot);
    if (!outputs.plot) return MapRefusal("--plot", texts.plot);
  }
  if (texts.log && !outputs.plot) {
    return "--log needs --plot METRIC=OUT.png, whose metric it puts on a log scale";
  }
  outputs.logScale = texts.log;
  if (texts.summaryOption->count() > 0) outputs.summary = texts.summary;
  return std::nullopt;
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

// "; this plan varies B1 and form", "; this plan varies no NAME".
std::string VariedText(const std::vector<Vary>& varies) {
  std::string text = "; this plan varies ";
  if (varies.empty()) return text + "no NAME";
  for (std::size_t k = 0; k < varies.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == varies.size() ? " and " : ", ") + varies[k].name;
  }
  return text;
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
  OutputTexts outputTexts;
  AddOutputOptions(app, outputTexts, "the full table");
  try {
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return {};
  } catch (const CLI::ParseError& error) {
    return Refused(err, "merge: " + ParseRefusal(app, error, "merge --help"));
  }
  if (const auto refusal = TakeOutputs(outputTexts, request.outputs)) {
    return Refused(err, "merge: " + *refusal);
  }
  // The shards' header is not read yet: a spread map is counted as if they had --jitter.
  NamedPlaces places{{"OUT", request.out}};
  for (auto& place : request.outputs.Places(true)) places.push_back(std::move(place));
  const std::size_t writtenCount = places.size();
  for (const std::string& shard : request.shards) places.emplace_back("SHARD", shard);
  if (const auto shared = SharedOutput(places, writtenCount)) return Refused(err, "merge: " + *shared);
  request.commandLine.assign(argv, argv + argc);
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
  OutputTexts outputTexts;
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
  AddOutputOptions(app, outputTexts, "the table");
  app.add_flag("--resume", texts.resume,
               "Take the rows that the journal of --results holds and run only the others");
  app.add_flag("--force", texts.force,
               "Replace a finished table or a journal of another plan at --results, which is "
               "otherwise refused");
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
  if (texts.force && results->count() == 0) {
    return Refused(err, "--force needs --results OUT.csv, whose table and journal it may replace");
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
  if (const auto refusal = TakeOutputs(outputTexts, options.outputs)) return Refused(err, *refusal);
  const auto numeric = [](const Vary& vary) {
    return IsNumeric(vary.target) || vary.target.knob == Knob::Brake;
  };
  const std::vector<Vary>& varies = options.plan.varies;
  const bool allNumeric = std::all_of(varies.begin(), varies.end(), numeric);
  if (options.outputs.map) {
    if (varies.size() != 2 || !allNumeric) return Refused(err, kMapNeeds + VariedText(varies));
    for (const Vary& vary : varies) {
      if (vary.values.size() > kMostMapCells) {
        return Refused(err, "--map: " + vary.name + " has " + std::to_string(vary.values.size()) +
                                " values; a heat map has at most " +
                                std::to_string(kMostMapCells) + " cells along an axis");
      }
    }
  }
  if (options.outputs.plot && (varies.size() != 1 || !allNumeric)) {
    return Refused(err, kPlotNeeds + VariedText(varies));
  }
  if (options.shard) {
    const TableOutputs& o = options.outputs;
    const char* option = o.map ? "--map" : o.plot ? "--plot" : o.summary ? "--summary" : nullptr;
    if (option != nullptr) {
      return Refused(err, std::string(option) +
                              " needs the whole table, not one shard's: merge " + option +
                              " draws or sums up the merged table");
    }
  }
  NamedPlaces outputs;
  if (options.results) {
    outputs.emplace_back("--results", *options.results);
    outputs.emplace_back("the journal of --results", JournalPath(*options.results));
    outputs.emplace_back("the plan file of --results", PlanFilePath(*options.results));
  }
  for (auto& place : options.outputs.Places(!options.plan.jitters.empty())) {
    outputs.push_back(std::move(place));
  }
  if (options.keep) outputs.emplace_back("--keep", *options.keep);
  if (const auto shared = SharedOutput(outputs, outputs.size())) return Refused(err, *shared);
  options.resume = texts.resume;
  options.force = texts.force;
  options.quiet = texts.quiet;
  options.commandLine.assign(argv, argv + argc);
  WarnAboutStartOptions(texts.start, StructuresOfRuns(options.plan), err);
  return ParsedSweepArguments{std::move(options), std::nullopt, 0};
}

}  // namespace tessaline
