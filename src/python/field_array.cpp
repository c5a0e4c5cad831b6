#include "field_array.h"

#include "field/field_buffer.h"
#include "field/field_picture.h"

namespace tessaline::python {

namespace {

constexpr py::ssize_t kChannels = 3;

}  // namespace

py::array FieldArray(PythonState& state, std::int64_t steps, int scaleButton,
                     const StepOptions& options) {
  if (steps < 0) throw py::value_error("steps must be 0 or more");
  py::array_t<std::uint8_t> pixels(
      {py::ssize_t{FieldBuffer::kHeight}, py::ssize_t{FieldBuffer::kWidth}, kChannels});
  std::uint8_t* out = pixels.mutable_data();

  std::optional<StepFailure> failure;
  {
    py::gil_scoped_release release;
    TaonState taons;
    {
      const auto lock = LockState(state);
      CheckStepRoom(state.taons, steps);
      SyncAllFromCur(state.taons);
      taons = state.taons;
    }
    FieldPicture picture(scaleButton);
    try {
      picture.Redraw(taons);
    } catch (const TessalineError& error) {
      failure = StepFailure{StopPlace::StartPlot, error.what(), taons.StepCount};
    }
    if (!failure)
      failure = StepLoop(taons, steps, options, [&](TaonState& after) { picture.Plot(after); });
    if (!failure) CopyRgbBytes(ViewOf(picture.buffer()), out);
  }
  if (failure) RaiseStepError(*failure);
  return pixels;
}

}  // namespace tessaline::python
