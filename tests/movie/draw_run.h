#pragma once

// A preset's run drawn as tessaline-run --preset NAME --steps N --scale S draws it, for the
// movie tests and their helper program.

#include <cstdint>
#include <functional>

#include "field/field_buffer.h"
#include "field/image.h"
#include "model/structure.h"

namespace tessaline::testing {

struct PresetRun {
  Structure preset;
  std::int64_t steps;
  int scale;  // the scale button, 1 to 6
};

// Runs the preset from its Refresh (its own Structure, form E, no brake), drawing the field
// after the start and after every step, and shows look(stepsDone, field) each of them: 0
// for the start. Gives the field at the end. Throws std::runtime_error with the message of
// a failed step.
FieldBuffer DrawRun(const PresetRun& run,
                    const std::function<void(std::int64_t, const FieldBuffer&)>& look);

// The field's pixels as an image of their own.
Image ImageOf(const FieldBuffer& field);

}  // namespace tessaline::testing
