#include "field_array.h"

#include <QImage>
#include <cstring>

#include "run/field_picture.h"

namespace tessaline::python {

namespace {

constexpr py::ssize_t kChannels = 3;

void CopyPixels(const QImage& image, std::uint8_t* out) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      *out++ = static_cast<std::uint8_t>(qRed(line[x]));
      *out++ = static_cast<std::uint8_t>(qGreen(line[x]));
      *out++ = static_cast<std::uint8_t>(qBlue(line[x]));
    }
  }
}

}  // namespace

py::array FieldArray(PythonState& state, std::int64_t steps, int scaleButton,
                     const StepOptions& options) {
  if (steps < 0) throw py::value_error("steps must be 0 or more");
  py::array_t<std::uint8_t> pixels(
      {py::ssize_t{FieldImage::kHeight}, py::ssize_t{FieldImage::kWidth}, kChannels});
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
    if (!failure) CopyPixels(picture.image(), out);
  }
  if (failure) RaiseStepError(*failure);
  return pixels;
}

}  // namespace tessaline::python
