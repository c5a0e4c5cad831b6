#include "model/time_step.h"

#include <charconv>

#include "model/law_terms.h"
#include "model/literal_step.h"
#include "model/step_with.h"

namespace tessaline {

namespace {

// The integration pass with every force from the literal law, ForceX(i) before ForceY(i).
template <class Check>
step::Integrated IntegrateLiterally(const TaonState& s, const StepOptions& options) {
  return step::Integrate<Check>(s, options, [&](int i, law::Axis axis) {
    return law::Force<Check>(s, i, options.structure, options.form, axis);
  });
}

}  // namespace

namespace step {

std::optional<std::string> Finish(TaonState& state, const StepOptions& options, Integrated& next) {
  Settle(next);
  if (const int flags = RaisedFpFlags(kFaultFlags)) {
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

}  // namespace step

StepOptions DefaultStepOptions() { return StepOptions{}; }

std::optional<std::string> Step(TaonState& state, const StepOptions& options,
                                law::ParameterMemo& memo) {
  return StepWith<Unchecked>(state, options, memo);
}

std::optional<std::string> Step(TaonState& state, const StepOptions& options) {
  law::ParameterMemo memo;
  return Step(state, options, memo);
}

std::optional<std::string> LiteralStep(TaonState& state, const StepOptions& options) {
  ClearFpFlags();
  step::Integrated next = IntegrateLiterally<Unchecked>(state, options);
  return step::Finish(state, options, next);
}

}  // namespace tessaline
