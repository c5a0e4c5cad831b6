#include "field_array.h"

#include "field/field_buffer.h"

namespace tessaline::python {

namespace {

constexpr py::ssize_t kChannels = 3;

}  // namespace

void WithPictureAfter(PythonState& state, std::int64_t steps, int scaleButton,
                      const StepOptions& options, const PictureLook& look, const PictureUse& use) {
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
    const TaonRecord start = RecordOfState(taons);
    const std::int64_t startCount = taons.StepCount;
    FieldPicture picture(scaleButton);
    try {
      picture.Redraw(taons);
    } catch (const TessalineError& error) {
      failure = StepFailure{StopPlace::StartPlot, error.what(), taons.StepCount};
    }
    if (!failure && look) look(0, picture);
    if (!failure) {
      failure = StepLoop(taons, steps, options, [&](TaonState& after) {
        picture.Plot(after);
        if (look) look(after.StepCount - startCount, picture);
      });
    }
    if (!failure) use(picture, start, taons);
  }
  if (failure) RaiseStepError(*failure);
}

py::array FieldArray(PythonState& state, std::int64_t steps, int scaleButton,
                     const StepOptions& options) {
  py::array_t<std::uint8_t> pixels(
      {py::ssize_t{FieldBuffer::kHeight}, py::ssize_t{FieldBuffer::kWidth}, kChannels});
  std::uint8_t* out = pixels.mutable_data();
  WithPictureAfter(state, steps, scaleButton, options, {},
                   [out](const FieldPicture& picture, const TaonRecord&, const TaonState&) {
                     CopyRgbBytes(ViewOf(picture.buffer()), out);
                   });
  return pixels;
}

py::bytes FieldPng(PythonState& state) {
  std::string png;
  WithPictureAfter(
      state, 0, 1, state.options, {},
      [&png](const FieldPicture& picture, const TaonRecord&, const TaonState&) { png = picture.Png(); });
  return py::bytes(png);
}

}  // namespace tessaline::python
