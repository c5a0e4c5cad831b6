#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <functional>

#include "field/field_picture.h"
#include "file/taon_record.h"
#include "model/time_step.h"
#include "python_state.h"

namespace tessaline::python {

// What a run on the field shows along the way: the steps done (0 for the start's plot) and
// the picture after that plot.
using PictureLook = std::function<void(std::int64_t stepsDone, const FieldPicture& picture)>;
// What is done with the field at the end of the run: the picture, the record of the state
// the run started from and the state it reached.
using PictureUse = std::function<void(const FieldPicture& picture, const TaonRecord& start,
                                      const TaonState& reached)>;

// Runs `steps` steps from a copy of the state without the GIL, drawing the field as
// tessaline-run --png does (cleared and plotted at the start, plotted after every step),
// with `look` (if any) after every plot, then `use` of the picture. The state itself does not
// change. Raises StepError when a step fails or a position is beyond the range of the plot;
// what `look` and `use` throw goes through, but for a TessalineError from `look` after a
// step, which is taken as a failed plot.
void WithPictureAfter(PythonState& state, std::int64_t steps, int scaleButton,
                      const StepOptions& options, const PictureLook& look, const PictureUse& use);

// The field that tessaline-run --png draws for a run of `steps` steps from a copy of the
// state (cleared and plotted at the start, plotted after every step) as a (526, 493, 3)
// array of red, green and blue bytes, rows from the top. The state itself does not change.
// Raises StepError when a step fails or a position is beyond the range of the plot.
py::array FieldArray(PythonState& state, std::int64_t steps, int scaleButton,
                     const StepOptions& options);

// The field of the taons where they stand (a run of no steps, at Sc1) as a PNG, what
// picture(state, 0) gives as an array: how a notebook shows a State.
py::bytes FieldPng(PythonState& state);

}  // namespace tessaline::python
