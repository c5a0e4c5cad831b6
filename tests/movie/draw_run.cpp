/*
 * Steps a preset's state from its loaded start while one FieldPicture follows along. The picture
 * is redrawn once and then plotted on after each step, so look and the caller are given the same
 * buffer.
 */
#include "draw_run.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "field/field_picture.h"
#include "model/taon_state.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "run/step_loop.h"

namespace tessaline::testing {

FieldBuffer DrawRun(const PresetRun& run,
                    const std::function<void(std::int64_t, const FieldBuffer&)>& look) {
  TaonState state;
  LoadPresetIntoState(*PresetFor(run.preset), state);
  StepOptions options = DefaultStepOptions();
  options.structure = run.preset;
  FieldPicture picture(run.scale);
  picture.Redraw(state);
  look(0, picture.buffer());
  std::int64_t done = 0;
  const std::optional<std::string> failure =
      StepUntil(state, options, run.steps, done, [&](std::int64_t stepsDone) {
        picture.Plot(state);
        look(stepsDone, picture.buffer());
        return true;
      });
  // The count of finished steps is in done, so the step that failed is the next one: with 41 done
  // the message starts "step 42: ".
  if (failure) throw std::runtime_error("step " + std::to_string(done + 1) + ": " + *failure);
  return picture.buffer();
}

Image ImageOf(const FieldBuffer& field) {
  Image image = FilledImage(FieldBuffer::kWidth, FieldBuffer::kHeight, kBlack);
  std::copy(field.data(), field.data() + image.pixels.size(), image.pixels.begin());
  return image;
}

}  // namespace tessaline::testing
