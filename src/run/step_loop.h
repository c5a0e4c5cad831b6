#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "numeric/error.h"
#include "model/parameter_terms.h"
#include "model/taon_state.h"
#include "model/time_step.h"

namespace tessaline {

// The step loop of a run, as tessaline-run and every sweep run do it: steps `state` while
// `done` is below `steps`, calling afterStep(done) after each completed step, which returns
// false to stop. Gives the message of the floating-point error that stopped a step (at
// step done + 1), or nothing when the steps ran out or afterStep stopped them.
template <class AfterStep>
std::optional<std::string> StepUntil(TaonState& state, const StepOptions& options,
                                     std::int64_t steps, std::int64_t& done,
                                     AfterStep&& afterStep) {
  law::ParameterMemo memo;
  while (done < steps) {
    try {
      Step(state, options, memo);
    } catch (const TessalineError& error) {
      return error.what();
    }
    ++done;
    if (!afterStep(done)) break;
  }
  return std::nullopt;
}

}  // namespace tessaline
