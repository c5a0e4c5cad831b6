#include "sweep/sweep_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "file/taon_record.h"
#include "numeric/error.h"
#include "numeric/extended_bits.h"
#include "numeric/fp_check.h"
#include "model/structure.h"
#include "run/batch_run.h"
#include "run/option_checks.h"
#include "sweep/sweep_random.h"
#include "text/general_text.h"
#include "text/number_text.h"

namespace tessaline {

namespace {

// The number text of a sweep is written with a decimal point, whatever the locale.
constexpr char kSeparator = '.';

// 10^n, the Extended nearest it; infinite beyond the largest finite value.
Extended PowerOfTen(int n) {
  if (n > std::numeric_limits<Extended>::max_exponent10) return std::numeric_limits<Extended>::infinity();
  return TextToNumber("1e" + std::to_string(n), kSeparator);
}

// The step of the 15 significant digits of a nonzero value: 10^(e - 14) for
// 10^e <= |value| < 10^(e + 1), e found by exact comparisons from a first guess by the binary
// exponent (log10 2 is about 0.30103).
Extended StepOfFifteenDigits(Extended value) {
  const Extended magnitude = Abs(value);
  if (IsInf(magnitude)) return magnitude;
  int e = static_cast<int>(std::floor((BitsOf(magnitude).exponent_field() - kExponentBias) * 0.30103));
  constexpr int kLeastExponent = std::numeric_limits<Extended>::min_exponent10 - 20;
  while (e > kLeastExponent && magnitude < PowerOfTen(e)) --e;
  while (magnitude >= PowerOfTen(e + 1)) ++e;
  return PowerOfTen(e - 14);
}

// from:to:count, both ends included; the inner values from + (to - from) x k / (count - 1).
std::vector<KnobValue> RangeValues(const Vary& vary, const std::vector<std::string_view>& parts) {
  const std::string option = "--vary " + vary.name;
  if (!IsNumeric(vary.target)) {
    throw PlanError(option + ": a range from:to:count needs a numeric NAME; give a list");
  }
  const Extended from = KnobNumber(parts[0], option);
  const Extended to = KnobNumber(parts[1], option);
  const std::optional<std::int64_t> count =
      WholeNumber(std::string(parts[2]), 1, std::numeric_limits<std::int64_t>::max());
  if (!count) {
    throw PlanError(option + ": the count '" + std::string(parts[2]) +
                    "' is not a whole number of 1 or more");
  }
  if (*count > kMostRuns) {
    throw PlanError(option + ": the count " + std::to_string(*count) + " is more than " +
                    std::to_string(kMostRuns) + " runs");
  }
  const Extended width = to - from;
  if (!IsFinite(width)) throw PlanError(option + ": the range is too wide for Extended");
  const Extended intervals = static_cast<Extended>(*count - 1);
  // width x k may overflow before its division when the width is beyond max / (2 (count - 1)):
  // there the width is scaled down by 2^32 and the quotient back up. Powers of two scale
  // exactly when nothing overflows or underflows, which no width that large and no quotient
  // below it does, so the points have the bits the plain formula gives wherever it does not
  // overflow.
  constexpr Extended kScaleDown = 0x1p-32L, kScaleUp = 0x1p32L;
  const bool scaled =
      *count > 2 && Abs(width) > std::numeric_limits<Extended>::max() / (2 * intervals);
  std::vector<KnobValue> values;
  for (std::int64_t k = 0; k < *count; ++k) {
    Extended value = from;
    if (k == *count - 1 && k > 0) {
      value = to;
    } else if (k > 0 && scaled) {
      value = from + width * kScaleDown * static_cast<Extended>(k) / intervals * kScaleUp;
    } else if (k > 0) {
      value = from + width * static_cast<Extended>(k) / intervals;
    }
    values.push_back(AsRun(vary.target, {ShortestText(value), value, 0}, option));
  }
  return values;
}

// Two runs of one value would be one grid point twice, and the heat map could not tell them
// apart.
void RefuseRepeats(const Vary& vary) {
  std::vector<const KnobValue*> sorted;
  for (const KnobValue& value : vary.values) sorted.push_back(&value);
  const auto key = [&](const KnobValue* v) { return IsNumeric(vary.target) ? v->number : v->choice; };
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const KnobValue* a, const KnobValue* b) { return key(a) < key(b); });
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    if (key(sorted[k - 1]) == key(sorted[k])) {
      throw PlanError("--vary " + vary.name + ": '" + sorted[k - 1]->text + "' and '" +
                      sorted[k]->text + "' are one value; give each value once");
    }
  }
}

// FNV-1a, 64 bits.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace

std::vector<std::string_view> SplitAt(std::string_view text, char mark) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(mark);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

Vary ParseVary(std::string_view argument) {
  Vary vary;
  NamedText named = NameOf(argument, "--vary", "NAME=VALUES");
  vary.name = std::move(named.name);
  vary.target = named.target;
  const std::string_view values = named.text;
  if (values.empty()) throw PlanError("--vary " + vary.name + ": the list of values is empty");
  const std::vector<std::string_view> range = SplitAt(values, ':');
  if (range.size() == 3) {
    vary.values = RangeValues(vary, range);
  } else if (range.size() == 1) {
    for (const std::string_view text : SplitAt(values, ',')) {
      vary.values.push_back(KnobValueOf(vary.target, text, "--vary " + vary.name));
    }
  } else {
    throw PlanError("--vary " + vary.name + ": '" + std::string(values) +
                    "' is neither a list v1,v2,... nor a range from:to:count");
  }
  RefuseRepeats(vary);
  return vary;
}

Jitter ParseJitter(std::string_view argument) {
  Jitter jitter;
  NamedText named = NameOf(argument, "--jitter", "NAME=EPS");
  jitter.name = std::move(named.name);
  jitter.target = named.target;
  const std::string option = "--jitter " + jitter.name;
  if (!IsNumeric(jitter.target)) {
    throw PlanError(option + ": only a table entry or Different can be jittered");
  }
  jitter.epsText = std::string(named.text);
  jitter.eps = KnobNumber(jitter.epsText, option);
  if (!(jitter.eps >= 0)) throw PlanError(option + ": EPS must be 0 or more");
  return jitter;
}

std::int64_t VaryValueCount(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return 1;
  const std::string_view values = argument.substr(equals + 1);
  const std::vector<std::string_view> range = SplitAt(values, ':');
  if (range.size() == 3) {
    return WholeNumber(std::string(range[2]), 1, std::numeric_limits<std::int64_t>::max())
        .value_or(1);
  }
  return 1 + static_cast<std::int64_t>(std::count(values.begin(), values.end(), ','));
}

namespace {

// The points of a grid of these value counts, each a count of 1 or more; throws PlanError past
// kMostRuns runs of `perPoint` runs each, before any product could overflow.
template <typename Sizes, typename SizeOf>
std::int64_t CheckedPointCount(const Sizes& sizes, const SizeOf& sizeOf, std::int64_t perPoint) {
  const auto refuse = [] {
    return PlanError("the plan has more than " + std::to_string(kMostRuns) + " runs");
  };
  std::int64_t points = 1;
  for (const auto& item : sizes) {
    const std::int64_t size = sizeOf(item);
    if (points > kMostRuns / size) throw refuse();
    points *= size;
  }
  if (points > kMostRuns / perPoint) throw refuse();
  return points;
}

std::int64_t ValuesOf(const Vary& vary) { return static_cast<std::int64_t>(vary.values.size()); }

}  // namespace

void RefuseTooManyRuns(const std::vector<std::string>& varies, std::int64_t samples) {
  const std::int64_t perPoint = samples < kMostRuns ? 1 + samples : kMostRuns + 1;
  CheckedPointCount(varies, VaryValueCount, perPoint);
}

std::int64_t RunsPerPoint(const SweepPlan& plan) { return 1 + plan.samples; }

std::int64_t GridPointCount(const SweepPlan& plan) {
  return CheckedPointCount(plan.varies, ValuesOf, 1);
}

std::int64_t RunCount(const SweepPlan& plan) {
  return CheckedPointCount(plan.varies, ValuesOf, RunsPerPoint(plan)) * RunsPerPoint(plan);
}

RunPosition PositionOf(const SweepPlan& plan, std::int64_t run) {
  RunPosition position;
  position.sample = run % RunsPerPoint(plan);
  std::int64_t point = run / RunsPerPoint(plan);
  position.valueIndex.resize(plan.varies.size());
  for (std::size_t k = plan.varies.size(); k-- > 0;) {
    const auto size = static_cast<std::int64_t>(plan.varies[k].values.size());
    position.valueIndex[k] = static_cast<std::size_t>(point % size);
    point /= size;
  }
  return position;
}

RunStart StartOfRun(const SweepPlan& plan, const TaonState& base, std::int64_t run) {
  RunStart start{base, plan.base.step, {}};
  TaonState& state = start.state;
  const RunPosition position = PositionOf(plan, run);
  for (std::size_t k = 0; k < plan.varies.size(); ++k) {
    const Vary& vary = plan.varies[k];
    const KnobValue& value = vary.values[position.valueIndex[k]];
    if (IsNumeric(vary.target)) {
      SetNumber(state, vary.target, value.number);
    } else {
      SetChoice(start.step, vary.target.knob, value.choice);
    }
  }
  if (position.sample > 0) {
    SplitMix64 generator = RunGenerator(plan.seed, run);
    for (const Jitter& jitter : plan.jitters) {
      const Extended moved =
          KnobValueIn(state, jitter.target) + JitterOffset(generator.Next(), jitter.eps);
      if (!IsFinite(moved)) throw TessalineError(kOverflowMessage);
      SetNumber(state, jitter.target, moved);
    }
  }
  SettleSetValues(state);
  for (const Jitter& jitter : plan.jitters) {
    start.jittered.push_back(KnobValueIn(state, jitter.target));
  }
  return start;
}

std::optional<std::string> JitterBelowTheDigitsOfA(const SweepPlan& plan, const TaonState& base) {
  for (const Jitter& jitter : plan.jitters) {
    if (!IsA(jitter.target) || jitter.eps == 0) continue;
    std::vector<Extended> values{KnobValueIn(base, jitter.target)};
    for (const Vary& vary : plan.varies) {
      if (vary.name != jitter.name) continue;
      values.clear();
      for (const KnobValue& value : vary.values) values.push_back(value.number);
    }
    for (const Extended value : values) {
      if (value == 0 || IsNan(value)) continue;
      // A move below half a step of the 15 digits is rounded away.
      const Extended step = StepOfFifteenDigits(value);
      if (jitter.eps < step / 2) {
        return "--jitter " + jitter.name + "=" + jitter.epsText + ": A has 15 significant digits, " +
               "steps of " + ShortestText(step) + " at " + ShortestText(value) +
               ", so no sample would move; give EPS of " + ShortestText(step / 2) + " or more";
      }
    }
  }
  return std::nullopt;
}

std::string PlanFingerprint(const SweepPlan& plan, const TaonState& base) {
  const RunOptions& b = plan.base;
  std::string text = "tessaline-sweep plan 1\nbase ";
  const TaonRecord record = RecordOfState(base);
  text.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  text += "\nstructure " + std::string(RuleOf(b.step.structure).name);
  text += "\nform " + std::string(FormName(b.step.form));
  text += "\nbrake " + std::to_string(static_cast<int>(b.step.brake) + 1);
  text += "\nsteps " + std::to_string(b.steps);
  for (const Vary& vary : plan.varies) {
    text += "\nvary " + vary.name;
    for (const KnobValue& value : vary.values) text += "," + value.text;
  }
  for (const Jitter& jitter : plan.jitters)
    text += "\njitter " + jitter.name + "=" + jitter.epsText;
  text += "\nsamples " + std::to_string(plan.samples) + "\nseed " + std::to_string(plan.seed);
  char digits[17];
  const std::uint64_t hash = Fnv1a(text);
  for (int k = 0; k < 16; ++k) digits[k] = "0123456789abcdef"[(hash >> (60 - 4 * k)) & 0xF];
  return std::string(digits, 16);
}

}  // namespace tessaline
