#include "model/time_step.h"

#include <charconv>

#include "model/law_terms.h"

namespace tessaline {

namespace {

// The values a step computes before it commits them.
struct Integrated {
  TaonArray x, y, speed_x, speed_y;
};

// The integration pass: semi-implicit Euler from the Next values, every force from the
// committed positions at the start of the step. Writes nothing into the state.
template <class Check>
Integrated Integrate(const TaonState& s, const StepOptions& options) {
  const StructureRule& rule = RuleOf(options.structure);
  const Extended brake = BrakeFactor(options.brake);
  Integrated next{s.NextX, s.NextY, s.NextSpeedX, s.NextSpeedY};
  for (int i = 0; i < rule.movingCount; ++i) {
    const Extended fx = Check::Op(
        law::Force<Check>(s, i, options.structure, options.form, law::Axis::X) * s.Different);
    next.speed_x[i] = Check::Op(Check::Op(brake * next.speed_x[i]) + fx);
    next.x[i] = Check::Op(next.x[i] + Check::Op(next.speed_x[i] * s.Different));
    const Extended fy = Check::Op(
        law::Force<Check>(s, i, options.structure, options.form, law::Axis::Y) * s.Different);
    const Extended braked_y = rule.brakesY ? Check::Op(brake * next.speed_y[i]) : next.speed_y[i];
    next.speed_y[i] = Check::Op(braked_y + fy);
    next.y[i] = Check::Op(next.y[i] + Check::Op(next.speed_y[i] * s.Different));
  }
  return next;
}

}  // namespace

StepOptions DefaultStepOptions() { return StepOptions{}; }

std::optional<std::string> Step(TaonState& state, const StepOptions& options) {
  ClearFpFlags();
  Integrated next = Integrate<Unchecked>(state, options);
  Settle(next);
  if (const int flags = std::fetestexcept(kFaultFlags)) {
    ClearFpFlags();
    Integrate<Checked>(state, options);
    ThrowFpFault(flags);
  }

  const int moving = RuleOf(options.structure).movingCount;
  for (int i = 0; i < moving; ++i) {
    state.CurX[i] = state.NextX[i] = state.X[i] = next.x[i];
    state.CurY[i] = state.NextY[i] = state.Y[i] = next.y[i];
    state.CurSpeedX[i] = state.NextSpeedX[i] = next.speed_x[i];
    state.CurSpeedY[i] = state.NextSpeedY[i] = next.speed_y[i];
  }
  ++state.StepCount;

  if (!options.showTime) return std::nullopt;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, state.StepCount).ptr;
  return std::string(digits, end);
}

}  // namespace tessaline
