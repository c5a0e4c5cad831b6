// Steps per second of the program's step (Step), of the same step with the C library's logl
// and expl in place of Ln and Exp, and of the literal law (LiteralStep), for every Structure
// with its preset and for TableOfData under each form; the calls of Ln and Exp per step; and
// the cost of one call of Ln, logl, Exp and expl on the arguments of the program's steps, as
// throughput and as latency. All measured in one run; a table at the end sets the figures
// side by side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "c_library.h"
#include "call_cost.h"
#include "model/arithmetic.h"
#include "model/fast_law.h"
#include "model/literal_step.h"
#include "model/parameter_terms.h"
#include "model/step_with.h"
#include "model/time_step.h"
#include "numeric/exp_ln_batch.h"
#include "presets/preset_tables.h"

namespace tessaline {
namespace {

struct Call {
  bool exp;
  Extended argument;
};

// An arithmetic policy that runs unchecked and writes down every Ln and Exp call into log.
struct Counting : Unchecked {
  static inline std::vector<Call>* log = nullptr;
  static Extended Ln(Extended x) {
    log->push_back({false, x});
    return Unchecked::Ln(x);
  }
  static Extended Exp(Extended x) {
    log->push_back({true, x});
    return Unchecked::Exp(x);
  }
};

// The program's arithmetic with the C library's logarithm and exponential, the step as it
// was before the law had its own.
struct CLibrary : Unchecked {
  static Extended Ln(Extended x) { return bench::LibraryLn(x); }
  static Extended Exp(Extended x) { return bench::LibraryExp(x); }
};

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
  Counting::log = &calls;
  for (int i = 0; i < RuleOf(o.structure).movingCount; ++i) {
    law::Force<Counting>(s, i, o.structure, o.form, law::Axis::X);
    law::Force<Counting>(s, i, o.structure, o.form, law::Axis::Y);
  }
  Counting::log = nullptr;
  return calls;
}

std::vector<Call> FastCalls(const TaonState& s, const StepOptions& o) {
  std::vector<Call> calls;
  Counting::log = &calls;
  law::SharedForces<Counting>(s, o.structure, o.form, RuleOf(o.structure).movingCount);
  Counting::log = nullptr;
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

// A step with the memo of its run, as the programs step; the literal step has none.
using StepFunction = std::optional<std::string> (*)(TaonState&, const StepOptions&,
                                                    law::ParameterMemo&);

std::optional<std::string> Literal(TaonState& s, const StepOptions& o, law::ParameterMemo&) {
  return LiteralStep(s, o);
}
std::optional<std::string> Program(TaonState& s, const StepOptions& o, law::ParameterMemo& m) {
  return Step(s, o, m);
}

void SetCallCounters(benchmark::State& state, const std::vector<std::vector<Call>>& samples) {
  double ln_calls = 0, exp_calls = 0;
  for (const std::vector<Call>& calls : samples)
    for (const Call& call : calls) (call.exp ? exp_calls : ln_calls) += 1;
  state.counters["Ln/step"] = ln_calls / samples.size();
  state.counters["Exp/step"] = exp_calls / samples.size();
}

void RunSteps(benchmark::State& state, const Case& c, StepFunction step) {
  TaonState s = c.start;
  law::ParameterMemo memo;
  int n = 0;
  for (auto _ : state) {
    step(s, c.options, memo);
    if (++n == kRestartEvery) {
      s = c.start;
      n = 0;
    }
  }
  benchmark::DoNotOptimize(s);
}

using bench::Function;
using bench::Latency;
using bench::Throughput;

Extended OurLn(Extended x) { return Unchecked::Ln(x); }
Extended OurExp(Extended x) { return Unchecked::Exp(x); }
Extended LibraryLn(Extended x) { return bench::LibraryLn(x); }
Extended LibraryExp(Extended x) { return bench::LibraryExp(x); }

// Keeps the CPU time per iteration (ns) and the counters of every run for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double ns = 0;
    double ln_calls = 0, exp_calls = 0;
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
      if (auto it = run.counters.find("Ln/step"); it != run.counters.end()) r.ln_calls = it->second;
      if (auto it = run.counters.find("Exp/step"); it != run.counters.end())
        r.exp_calls = it->second;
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
  std::printf("\nCost of one call over the arguments of the program's steps (ns):\n");
  std::printf("%-6s %11s %9s\n", "", "throughput", "latency");
  for (const char* f : {"Ln", "logl", "Exp", "expl"})
    std::printf("%-6s %11.1f %9.1f\n", f, ns(std::string("throughput/") + f),
                ns(std::string("latency/") + f));

  std::printf("\n%-18s %12s %12s %12s %8s %13s %13s\n", "Structure", "literal st/s",
              "C lib st/s", "st/s", "speed-up", "literal calls", "calls");
  for (const Case& c : cases) {
    const auto literal_run = r.find("literal/" + c.name), library_run = r.find("clib/" + c.name),
               fast_run = r.find("step/" + c.name);
    if (literal_run == r.end() || library_run == r.end() || fast_run == r.end())
      continue;  // left out by a filter
    const TableReporter::Result& literal = literal_run->second;
    const TableReporter::Result& fast = fast_run->second;
    std::printf("%-18s %12.0f %12.0f %12.0f %8.2f %6.0f+%-6.0f %6.0f+%-6.0f\n", c.name.c_str(),
                1e9 / literal.ns, 1e9 / library_run->second.ns, 1e9 / fast.ns,
                library_run->second.ns / fast.ns, literal.ln_calls, literal.exp_calls,
                fast.ln_calls, fast.exp_calls);
  }
  std::printf(
      "\nst/s: steps per second (CPU time): literal, the literal law; C lib, the program's step\n"
      "with logl and expl; then the program's step, with Ln and Exp. speed-up: the program's\n"
      "step against the one with logl and expl. calls: Ln+Exp per step.\n");
}

}  // namespace
}  // namespace tessaline

int main(int argc, char** argv) {
  using namespace tessaline;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The set of lanes that the law's batches take here (TESSALINE_LANES may name a narrower one).
  benchmark::AddCustomContext("lanes", exp_ln::NameOf(exp_ln::ChosenLaneSet()));

  const std::vector<Case> cases = MakeCases();
  std::vector<Extended> ln_arguments, exp_arguments;
  for (const Case& c : cases)
    for (const std::vector<Call>& calls : c.fast_calls)
      for (const Call& call : calls)
        (call.exp ? exp_arguments : ln_arguments).push_back(call.argument);

  struct Measured {
    const char* name;
    Function f;
    const std::vector<Extended>* arguments;
  };
  const Measured functions[] = {{"Ln", &OurLn, &ln_arguments},
                                {"logl", &LibraryLn, &ln_arguments},
                                {"Exp", &OurExp, &exp_arguments},
                                {"expl", &LibraryExp, &exp_arguments}};
  for (const Measured& f : functions) {
    benchmark::RegisterBenchmark((std::string("throughput/") + f.name).c_str(),
                                 [f](benchmark::State& s) { Throughput(s, *f.arguments, f.f); });
    benchmark::RegisterBenchmark((std::string("latency/") + f.name).c_str(),
                                 [f](benchmark::State& s) { Latency(s, *f.arguments, f.f); });
  }
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("literal/" + c.name).c_str(), [&c](benchmark::State& s) {
      RunSteps(s, c, &Literal);
      SetCallCounters(s, c.literal_calls);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("clib/" + c.name).c_str(), [&c](benchmark::State& s) {
      RunSteps(s, c, &StepWith<CLibrary>);
      SetCallCounters(s, c.fast_calls);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("step/" + c.name).c_str(), [&c](benchmark::State& s) {
      RunSteps(s, c, &Program);
      SetCallCounters(s, c.fast_calls);
    })->Unit(benchmark::kMicrosecond);
  }

  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(cases, reporter);
  benchmark::Shutdown();
  return 0;
}
