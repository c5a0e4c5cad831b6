// Steps per second of the literal law (LiteralStep) and of the shared evaluation (Step) for
// every Structure with its preset and for TableOfData under each form, the calls of logl and
// expl per step of each, and the cost of one call, all measured in one run; a table at the
// end sets the figures side by side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/law_terms.h"

namespace tessaline {
namespace {

// An arithmetic policy that runs unchecked and writes down every logl and expl call; only
// this benchmark instantiates the law with it.
struct Counting {
  static Extended Op(Extended v) { return v; }
};

struct Call {
  bool exp;
  Extended argument;
};
std::vector<Call>* counted_calls = nullptr;

}  // namespace

namespace law {

template <>
Extended Ln<Counting>(Extended x) {
  counted_calls->push_back({false, x});
  return logl(x);
}

template <>
Extended Exp<Counting>(Extended x) {
  counted_calls->push_back({true, x});
  return expl(x);
}

}  // namespace law
}  // namespace tessaline

#include "model/fast_law.h"
#include "model/literal_step.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"

namespace tessaline {
namespace {

// A run restarts from its initial state after this many steps, so that every measured step
// is one of the first of its experiment.
constexpr int kRestartEvery = 1000;
// The calls are taken from every kSampleEvery-th step of those.
constexpr int kSampleEvery = 50;

struct Case {
  std::string name;
  StepOptions options;
  TaonState start;
  // The calls of the sampled steps, one list per step.
  std::vector<std::vector<Call>> literal_calls, fast_calls;
};

std::vector<Call> LiteralCalls(const TaonState& s, const StepOptions& o) {
  std::vector<Call> calls;
  counted_calls = &calls;
  for (int i = 0; i < RuleOf(o.structure).movingCount; ++i) {
    law::Force<Counting>(s, i, o.structure, o.form, law::Axis::X);
    law::Force<Counting>(s, i, o.structure, o.form, law::Axis::Y);
  }
  counted_calls = nullptr;
  return calls;
}

std::vector<Call> FastCalls(const TaonState& s, const StepOptions& o) {
  std::vector<Call> calls;
  counted_calls = &calls;
  law::SharedForces<Counting>(s, o.structure, o.form, RuleOf(o.structure).movingCount);
  counted_calls = nullptr;
  return calls;
}

std::vector<Case> MakeCases() {
  std::vector<Case> cases;
  for (const StructureRule& rule : StructureRules()) {
    const PresetTable* table = PresetFor(rule.structure);
    TaonState start;
    LoadPresetIntoState(table ? *table : StartUpTable(), start);
    for (int f = 0; f < kInteractionFormCount; ++f) {
      if (rule.structure != Structure::TableOfData && f > 0) break;
      Case c;
      c.options = DefaultStepOptions();
      c.options.structure = rule.structure;
      c.options.form = static_cast<InteractionForm>(f);
      c.name = std::string(rule.name);
      if (rule.structure == Structure::TableOfData)
        c.name += "/" + std::string(FormName(c.options.form));
      c.start = start;
      TaonState s = start;
      for (int n = 0; n < kRestartEvery; ++n) {
        if (n % kSampleEvery == 0) {
          c.literal_calls.push_back(LiteralCalls(s, c.options));
          c.fast_calls.push_back(FastCalls(s, c.options));
        }
        Step(s, c.options);
      }
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

using StepFunction = std::optional<std::string> (*)(TaonState&, const StepOptions&);

void SetCallCounters(benchmark::State& state, const std::vector<std::vector<Call>>& samples) {
  double logl_calls = 0, expl_calls = 0;
  for (const std::vector<Call>& calls : samples)
    for (const Call& call : calls) (call.exp ? expl_calls : logl_calls) += 1;
  state.counters["logl/step"] = logl_calls / samples.size();
  state.counters["expl/step"] = expl_calls / samples.size();
}

void RunSteps(benchmark::State& state, const Case& c, StepFunction step) {
  TaonState s = c.start;
  int n = 0;
  for (auto _ : state) {
    step(s, c.options);
    if (++n == kRestartEvery) {
      s = c.start;
      n = 0;
    }
  }
  benchmark::DoNotOptimize(s);
}

// One iteration replays the logl and expl calls of one sampled step, with their arguments.
void ReplayCalls(benchmark::State& state, const std::vector<std::vector<Call>>& samples) {
  std::size_t sample = 0;
  for (auto _ : state) {
    for (const Call& call : samples[sample])
      benchmark::DoNotOptimize(call.exp ? expl(call.argument) : logl(call.argument));
    if (++sample == samples.size()) sample = 0;
  }
}

// One iteration is one call, cycling through the given arguments.
void OneCall(benchmark::State& state, const std::vector<Extended>& arguments, bool exp) {
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(exp ? expl(arguments[k]) : logl(arguments[k]));
    if (++k == arguments.size()) k = 0;
  }
}

// Keeps the CPU time per iteration (ns) and the counters of every run for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double ns = 0;
    double logl_calls = 0, expl_calls = 0;
  };
  std::map<std::string, Result> results;
  std::set<std::string> medians;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median stands for the benchmark.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const std::string name = run.run_name.str();
      if (run.error_occurred ||
          !(median || (run.run_type == Run::RT_Iteration && !medians.count(name))))
        continue;
      if (median) medians.insert(name);
      Result r;
      r.ns = run.GetAdjustedCPUTime() * NanosecondsPer(run.time_unit);
      if (auto it = run.counters.find("logl/step"); it != run.counters.end())
        r.logl_calls = it->second;
      if (auto it = run.counters.find("expl/step"); it != run.counters.end())
        r.expl_calls = it->second;
      results[name] = r;
    }
  }

 private:
  static double NanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1;
      case benchmark::kMicrosecond:
        return 1e3;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kSecond:
        return 1e9;
    }
    return 1;
  }
};

void PrintTable(const std::vector<Case>& cases, const TableReporter& reporter) {
  const auto& r = reporter.results;
  const auto ns = [&](const std::string& name) {
    const auto it = r.find(name);
    return it == r.end() ? 0.0 : it->second.ns;
  };
  const double logl_ns = ns("cost/logl"), expl_ns = ns("cost/expl");
  std::printf(
      "\nCost of one call over the arguments of the fast steps: logl %.1f ns, expl %.1f ns\n",
      logl_ns, expl_ns);
  std::printf("\n%-18s %12s %12s %7s %13s %13s %9s %9s\n", "Structure", "literal st/s", "fast st/s",
              "ratio", "literal calls", "fast calls", "fast/pred", "fast/repl");
  for (const Case& c : cases) {
    const auto literal_run = r.find("literal/" + c.name), fast_run = r.find("fast/" + c.name);
    if (literal_run == r.end() || fast_run == r.end()) continue;  // left out by a filter
    const TableReporter::Result& literal = literal_run->second;
    const TableReporter::Result& fast = fast_run->second;
    const double predicted = fast.logl_calls * logl_ns + fast.expl_calls * expl_ns;
    std::printf("%-18s %12.0f %12.0f %7.2f %6.0f+%-6.0f %6.0f+%-6.0f %8.0f%% %8.0f%%\n",
                c.name.c_str(), 1e9 / literal.ns, 1e9 / fast.ns, literal.ns / fast.ns,
                literal.logl_calls, literal.expl_calls, fast.logl_calls, fast.expl_calls,
                100.0 * fast.ns / predicted, 100.0 * fast.ns / ns("fast_calls/" + c.name));
  }
  std::printf(
      "\nst/s: steps per second (CPU time). calls: logl+expl per step. fast/pred: the fast step's\n"
      "time against its calls times the cost per call; fast/repl: against a replay of exactly\n"
      "its calls with their arguments.\n");
}

}  // namespace
}  // namespace tessaline

int main(int argc, char** argv) {
  using namespace tessaline;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const std::vector<Case> cases = MakeCases();
  std::vector<Extended> logl_arguments, expl_arguments;
  for (const Case& c : cases)
    for (const std::vector<Call>& calls : c.fast_calls)
      for (const Call& call : calls)
        (call.exp ? expl_arguments : logl_arguments).push_back(call.argument);

  benchmark::RegisterBenchmark("cost/logl",
                               [&](benchmark::State& s) { OneCall(s, logl_arguments, false); });
  benchmark::RegisterBenchmark("cost/expl",
                               [&](benchmark::State& s) { OneCall(s, expl_arguments, true); });
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("literal/" + c.name).c_str(), [&c](benchmark::State& s) {
      RunSteps(s, c, &LiteralStep);
      SetCallCounters(s, c.literal_calls);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fast/" + c.name).c_str(), [&c](benchmark::State& s) {
      RunSteps(s, c, &Step);
      SetCallCounters(s, c.fast_calls);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fast_calls/" + c.name).c_str(), [&c](benchmark::State& s) {
      ReplayCalls(s, c.fast_calls);
    })->Unit(benchmark::kMicrosecond);
  }

  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(cases, reporter);
  benchmark::Shutdown();
  return 0;
}
