#include "field_array.h"

#include "field/field_buffer.h"
#include "field/field_picture.h"

namespace tessaline::python {

namespace {

constexpr py::ssize_t kChannels = 3;

// The field after a run of `steps` steps from a copy of the state, drawn without the GIL;
// then `use` of the picture. Raises StepError.
template <class Use>
void WithPictureAfter(PythonState& state, std::int64_t steps, int scaleButton,
                      const StepOptions& options, Use&& use) {
  if (steps < 0) throw py::value_error("steps must be 0 or more");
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
    if (!failure) use(picture);
  }
  if (failure) RaiseStepError(*failure);
}

}  // namespace

py::array FieldArray(PythonState& state, std::int64_t steps, int scaleButton,
                     const StepOptions& options) {
  py::array_t<std::uint8_t> pixels(
      {py::ssize_t{FieldBuffer::kHeight}, py::ssize_t{FieldBuffer::kWidth}, kChannels});
  std::uint8_t* out = pixels.mutable_data();
  WithPictureAfter(state, steps, scaleButton, options, [out](const FieldPicture& picture) {
    CopyRgbBytes(ViewOf(picture.buffer()), out);
  });
  return pixels;
}

py::bytes FieldPng(PythonState& state) {
  std::string png;
  WithPictureAfter(state, 0, 1, state.options,
                   [&png](const FieldPicture& picture) { png = picture.Png(); });
  return py::bytes(png);
}

}  // namespace tessaline::python
