#pragma once

#include <optional>
#include <string>

#include "model/structure.h"
#include "model/taon_state.h"

namespace tessaline {

namespace law {
class ParameterMemo;  // model/parameter_terms.h
}

// The window's options that a step reads; the caller supplies them afresh at every step.
struct StepOptions {
  Structure structure = Structure::TableOfData;
  InteractionForm form = InteractionForm::E;
  HandBrake brake = HandBrake::Brake1;
  bool showTime = false;
};

// The options selected at start-up.
StepOptions DefaultStepOptions();

// Advances the state by one time step Different: integrates the taons that the Structure
// moves from their Next values, commits them together and counts the step. Returns the text
// for the step-count label when showTime is set.
// On a floating-point fault it throws TessalineError and leaves the state exactly as it was.
// A run keeps one memo for all its steps, so that what the law computes from the parameters
// alone is computed again only when they change; the step without one computes it afresh.
std::optional<std::string> Step(TaonState& state, const StepOptions& options,
                                law::ParameterMemo& memo);
std::optional<std::string> Step(TaonState& state, const StepOptions& options);

}  // namespace tessaline
