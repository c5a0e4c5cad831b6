#pragma once

#include <optional>
#include <string>

#include "model/time_step.h"

namespace tessaline {

// Step with every force evaluated by the literal law, pair by pair and component by
// component, as written in law_terms.h. The reference that Step equals bit for bit, error
// messages included; tests and benchmarks use it, the program does not.
std::optional<std::string> LiteralStep(TaonState& state, const StepOptions& options);

}  // namespace tessaline
