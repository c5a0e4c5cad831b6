#pragma once

// The time step over the arithmetic policy of its law: Step is StepWith<Unchecked>; a
// benchmark passes a policy that takes the logarithms and exponentials from elsewhere.

#include <optional>
#include <string>

#include "model/fast_law.h"
#include "model/time_step.h"

namespace tessaline {

namespace step {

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

// Ends a step whose integration pass ran unchecked since the flags were cleared. On a fault
// the literal pass is replayed checked, which throws at the first failing operation in the
// literal order, so the message does not depend on how the fast pass was ordered; the state
// is then left as it was. Otherwise commits, counts and gives the label text.
std::optional<std::string> Finish(TaonState& state, const StepOptions& options, Integrated& next);

}  // namespace step

template <class Arithmetic>
std::optional<std::string> StepWith(TaonState& state, const StepOptions& options,
                                    law::ParameterMemo& memo) {
  ClearFpFlags();
  const law::shared::ParameterTerms& terms = memo.For(state, options.structure, options.form);
  const law::StepForces forces =
      law::SharedForces<Arithmetic>(state, options.structure, options.form,
                                    RuleOf(options.structure).movingCount, terms);
  step::Integrated next = step::Integrate<Arithmetic>(state, options, [&](int i, law::Axis axis) {
    return axis == law::Axis::X ? forces.x[i] : forces.y[i];
  });
  return step::Finish(state, options, next);
}

}  // namespace tessaline
