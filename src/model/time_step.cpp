#include "model/time_step.h"

#include <charconv>

#include "model/fast_law.h"
#include "model/law_terms.h"
#include "model/literal_step.h"

namespace tessaline {

namespace {

// The values a step computes before it commits them.
struct Integrated {
  TaonArray x, y, speed_x, speed_y;
};

// The integration pass: semi-implicit Euler from the Next values, with force(i, axis) the
// pull on taon i from the committed positions at the start of the step. Writes nothing into
// the state.
template <class Check, class Force>
Integrated Integrate(const TaonState& s, const StepOptions& options, Force force) {
  const StructureRule& rule = RuleOf(options.structure);
  const Extended brake = BrakeFactor(options.brake);
  Integrated next{s.NextX, s.NextY, s.NextSpeedX, s.NextSpeedY};
  for (int i = 0; i < rule.movingCount; ++i) {
    const Extended fx = Check::Op(force(i, law::Axis::X) * s.Different);
    next.speed_x[i] = Check::Op(Check::Op(brake * next.speed_x[i]) + fx);
    next.x[i] = Check::Op(next.x[i] + Check::Op(next.speed_x[i] * s.Different));
    const Extended fy = Check::Op(force(i, law::Axis::Y) * s.Different);
    const Extended braked_y = rule.brakesY ? Check::Op(brake * next.speed_y[i]) : next.speed_y[i];
    next.speed_y[i] = Check::Op(braked_y + fy);
    next.y[i] = Check::Op(next.y[i] + Check::Op(next.speed_y[i] * s.Different));
  }
  return next;
}

// The integration pass with every force from the literal law, ForceX(i) before ForceY(i).
template <class Check>
Integrated IntegrateLiterally(const TaonState& s, const StepOptions& options) {
  return Integrate<Check>(s, options, [&](int i, law::Axis axis) {
    return law::Force<Check>(s, i, options.structure, options.form, axis);
  });
}

// Ends a step whose integration pass ran unchecked since the flags were cleared. On a fault
// the literal pass is replayed checked, which throws at the first failing operation in the
// literal order, so the message does not depend on how the fast pass was ordered; the state
// is then left as it was. Otherwise commits, counts and gives the label text.
std::optional<std::string> Finish(TaonState& state, const StepOptions& options, Integrated& next) {
  Settle(next);
  if (const int flags = std::fetestexcept(kFaultFlags)) {
    ClearFpFlags();
    IntegrateLiterally<Checked>(state, options);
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

}  // namespace

StepOptions DefaultStepOptions() { return StepOptions{}; }

std::optional<std::string> Step(TaonState& state, const StepOptions& options) {
  ClearFpFlags();
  const law::StepForces forces = law::SharedForces<Unchecked>(
      state, options.structure, options.form, RuleOf(options.structure).movingCount);
  Integrated next = Integrate<Unchecked>(state, options, [&](int i, law::Axis axis) {
    return axis == law::Axis::X ? forces.x[i] : forces.y[i];
  });
  return Finish(state, options, next);
}

std::optional<std::string> LiteralStep(TaonState& state, const StepOptions& options) {
  ClearFpFlags();
  Integrated next = IntegrateLiterally<Unchecked>(state, options);
  return Finish(state, options, next);
}

}  // namespace tessaline
