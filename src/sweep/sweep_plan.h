#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/extended.h"
#include "model/taon_quantities.h"
#include "model/taon_state.h"
#include "model/time_step.h"
#include "run/knobs.h"
#include "run/run_options.h"

namespace tessaline {

// The parts of a text between the marks: "a,,b" at ',' is "a", "", "b".
std::vector<std::string_view> SplitAt(std::string_view text, char mark);

struct Vary {
  std::string name;
  KnobTarget target;
  std::vector<KnobValue> values;
};

struct Jitter {
  std::string name;
  KnobTarget target;
  std::string epsText;
  Extended eps = 0;
};

// Reads "NAME=VALUES": a list v1,v2,v3 or a range from:to:count, numbers with a decimal
// point read as the parameter table reads them. Throws PlanError.
Vary ParseVary(std::string_view argument);
// Reads "NAME=EPS" for a numeric NAME and EPS of 0 or more. Throws PlanError.
Jitter ParseJitter(std::string_view argument);

// The whole plan: the base of every run as tessaline-run takes it, the grid and the samples.
struct SweepPlan {
  RunOptions base;  // preset or file, structure, form, brake, steps
  std::vector<Vary> varies;
  std::vector<Jitter> jitters;
  std::int64_t samples = 0;  // jittered runs added to each grid point
  std::uint64_t seed = 0;
};

// The most runs a plan may have: each holds its row, some 330 bytes, in memory until the
// table is written in run order, some 3.3 GB at the limit.
inline constexpr std::int64_t kMostRuns = 10'000'000;

// The values of a --vary argument, counted from its text alone (a range's count, a list's
// commas), so that a plan too large is refused before any value is made; 1 for a text that
// ParseVary refuses.
std::int64_t VaryValueCount(std::string_view argument);
// Throws PlanError when a plan of these --vary arguments and `samples` jittered runs per
// point would have more than kMostRuns runs.
void RefuseTooManyRuns(const std::vector<std::string>& varies, std::int64_t samples);

// Runs per grid point: the point itself, then its samples.
std::int64_t RunsPerPoint(const SweepPlan& plan);
std::int64_t GridPointCount(const SweepPlan& plan);
// Throws PlanError beyond kMostRuns.
std::int64_t RunCount(const SweepPlan& plan);

// Where a run stands in the plan: the value of each --vary (last fastest) and its sample.
struct RunPosition {
  std::vector<std::size_t> valueIndex;
  std::int64_t sample = 0;
};
RunPosition PositionOf(const SweepPlan& plan, std::int64_t run);

// The start of one run and the options of each of its steps.
struct RunStart {
  TaonState state;
  StepOptions step;
  std::vector<Extended> jittered;  // the value of each --jitter NAME the run starts with
};

// The base state with the run's values put in as a load puts them (shown, committed and
// computed positions alike), then A through its 15-digit text, as Open and the plot leave it.
// Throws TessalineError when a jittered value is not a finite number.
RunStart StartOfRun(const SweepPlan& plan, const TaonState& base, std::int64_t run);

// The refusal of a --jitter of an A entry whose EPS is below half a step of the 15 digits in
// which A runs, at a value it takes: none of its samples would differ from the grid point.
std::optional<std::string> JitterBelowTheDigitsOfA(const SweepPlan& plan, const TaonState& base);

// Identifies the plan: the base state's bytes and every argument that shapes the runs, so
// that a resume or a merge of another plan is refused. 16 hexadecimal digits.
std::string PlanFingerprint(const SweepPlan& plan, const TaonState& base);

}  // namespace tessaline
