// movie and animation: the field of a run as a movie file or as an animation that a notebook
// plays, made by the movie library as tessaline-run --movie makes it.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "bindings.h"
#include "field/field_picture.h"
#include "field_array.h"
#include "file/file_error.h"
#include "file/sha256.h"
#include "movie/movie_recorder.h"
#include "run/batch_run.h"
#include "run/provenance.h"
#include "python_errors.h"
#include "python_state.h"
#include "state_history.h"
#include "step_choices.h"

namespace tessaline::python {

namespace {

constexpr std::int64_t kDefaultFrames = 100;

// What the movie refused while the steps ran: it leaves the step loop past the handler that
// takes a TessalineError as a failed plot.
struct MovieFailure {
  std::string message;
};

// The path as the system takes it, as State.open and save take one.
std::string PathOf(py::handle path) {
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

// A count of frames: any integer, as CountOf takes one, in words of frames, not steps.
std::int64_t FramesOf(py::handle frames) {
  if (py::isinstance<py::bool_>(frames) || PyIndex_Check(frames.ptr()) == 0) {
    throw py::type_error("frames is a whole number, not " +
                         py::str(py::type::handle_of(frames).attr("__name__")).cast<std::string>());
  }
  return CountOf(frames, "frames");
}

void CheckCounts(std::int64_t steps, std::int64_t frames) {
  if (steps < 0) throw py::value_error("steps must be 0 or more");
  if (frames < 1) throw py::value_error("frames must be 1 or more");
}

// Runs `steps` steps from a copy of the state as picture() does, showing the field to the
// movie after the start and after every step, and ends the movie with finish(the field after
// the last step, the start's record, the state reached). A failed step or plot raises
// StepError and ends no movie; a FileError of finish goes through; anything else that the
// movie refuses raises RuntimeError with `failure`'s words for it.
void RecordRun(PythonState& state, std::int64_t steps, int scaleButton, const StepOptions& options,
               MovieRecorder& movie, const PictureUse& finish,
               const std::function<std::string(const TessalineError&)>& failure) {
  try {
    WithPictureAfter(
        state, steps, scaleButton, options,
        [&](std::int64_t done, const FieldPicture& picture) {
          // Wrapped, so that the step loop does not take a movie's refusal for a failed plot.
          try {
            movie.Look(done, picture.buffer());
          } catch (const TessalineError& error) {
            throw MovieFailure{failure(error)};
          }
        },
        [&](const FieldPicture& picture, const TaonRecord& start, const TaonState& reached) {
          try {
            finish(picture, start, reached);
          } catch (const FileError&) {
            throw;
          } catch (const TessalineError& error) {
            throw MovieFailure{failure(error)};
          }
        });
  } catch (const MovieFailure& refusal) {
    throw std::runtime_error(refusal.message);
  }
}

// The GIF of a run, as a notebook shows it.
struct Animation {
  std::string gif;
  std::int64_t frames;
};

py::bytes GifOf(const Animation& animation) { return py::bytes(animation.gif); }

std::string HtmlOf(const Animation& animation) {
  const std::string base64 = py::module_::import("base64")
                                 .attr("b64encode")(GifOf(animation))
                                 .attr("decode")("ascii")
                                 .cast<std::string>();
  return "<img src=\"data:image/gif;base64," + base64 + "\" width=\"" +
         std::to_string(FieldBuffer::kWidth) + "\" height=\"" +
         std::to_string(FieldBuffer::kHeight) + "\" alt=\"the field of a run, " +
         std::to_string(animation.frames) + " frames\">";
}

// The text of the call, for the sidecar: "tessaline.movie(STATE, 200, 'x.gif', frames=10)",
// STATE standing for what made the state.
std::string MovieCall(py::handle path, std::int64_t steps, std::int64_t frames, int scaleButton,
                      const StepOptions& options, const StepOptions& shown) {
  std::string call = ", " + std::to_string(steps) + ", " +
                     ReprOf(py::module_::import("os").attr("fsdecode")(path)) +
                     ", frames=" + std::to_string(frames);
  if (scaleButton != 1) call += ", scale=" + std::to_string(scaleButton);
  return call + OptionArguments(options, shown) + ")";
}

// Writes the movie, then its sidecar once the movie is in place, as tessaline-run --movie
// does; both are opened before the run. A stream gets no sidecar.
void WriteMovie(PythonState& s, std::int64_t steps, py::handle path, std::int64_t frames,
                int scaleButton, const StepOptions& options) {
  CheckCounts(steps, frames);
  const std::string name = PathOf(path);
  try {
    MovieKindOf(name);
  } catch (const TessalineError& error) {
    throw py::value_error(FileFailure(name, error));
  }
  const auto failure = [&name](const TessalineError& error) { return FileFailure(name, error); };
  const std::string call = MovieCall(path, steps, frames, scaleButton, options, s.options);
  std::optional<MovieRecorder> movie;
  std::optional<Sidecar> sidecar;
  std::string failed = name;  // the file that a FileError is of
  try {
    movie.emplace(name, steps, frames);
    failed = SidecarPath(name);
    sidecar.emplace(name);
    failed = name;
  } catch (const FileError& error) {
    RaiseFileError(error, failed);
  } catch (const TessalineError& error) {
    throw std::runtime_error(failure(error));
  }
  try {
    RecordRun(
        s, steps, scaleButton, options, *movie,
        [&](const FieldPicture& picture, const TaonRecord& start, const TaonState& reached) {
          Provenance provenance;
          {
            const auto lock = LockState(s);
            provenance = MovieProvenance(s.history, start, call);
          }
          provenance.step = options;
          provenance.steps = provenance.stepsDone = steps;
          provenance.scale = scaleButton;
          provenance.frames = frames;
          provenance.finalSha256 = Sha256Hex(RecordOfState(reached).bytes);
          provenance.pixelsSha256 = PixelsSha256(picture);
          const std::string bytes = movie->Commit(steps, picture.buffer());
          failed = SidecarPath(name);
          sidecar->Write(provenance, OutputKind::Movie, Sha256Hex(bytes));
        },
        failure);
  } catch (const FileError& error) {
    RaiseFileError(error, failed);
  }
}

Animation AnimationOf(PythonState& s, std::int64_t steps, std::int64_t frames, int scaleButton,
                      const StepOptions& options) {
  CheckCounts(steps, frames);
  const auto failure = [](const TessalineError& error) { return std::string(error.what()); };
  std::optional<MovieRecorder> movie;
  try {
    movie.emplace(MovieKind::Gif, steps, frames);
  } catch (const TessalineError& error) {
    throw std::runtime_error(failure(error));
  }
  Animation animation;
  RecordRun(
      s, steps, scaleButton, options, *movie,
      [&](const FieldPicture& picture, const TaonRecord&, const TaonState&) {
        animation.gif = movie->End(steps, picture.buffer());
        animation.frames = movie->frameCount();
      },
      failure);
  return animation;
}

}  // namespace

void BindMovie(py::module_& module) {
  module.def(
      "movie",
      [](PythonState& s, py::handle steps, py::handle path, py::handle frames, py::handle scale,
         py::handle structure, py::handle form, py::handle brake) {
        WriteMovie(s, CountOf(steps, "steps"), path, FramesOf(frames), ScaleButtonOf(scale),
                   ChosenOptions(s.options, structure, form, brake));
      },
      py::arg("state"), py::arg("steps"), py::arg("path"), py::kw_only(),
      py::arg("frames") = kDefaultFrames, py::arg("scale") = 1, py::arg("structure") = py::none(),
      py::arg("form") = py::none(), py::arg("brake") = py::none(),
      "movie(state, steps, path, *, frames=100, scale=1, structure=None, form=None, brake=None)\n"
      "--\n\n"
      "Writes the movie of a run of `steps` steps from the state: the field as\n"
      "picture() draws it (scale, structure, form and brake as picture takes them),\n"
      "`frames` frames of it at 25 a second, frame k (k = 1 to frames) after step\n"
      "steps * k // frames, so the last is the field after the last step. More frames\n"
      "than steps give one after every step; no steps one frame, the start.\n"
      "The kind follows the name: .mp4 H.264, .webm VP9 (both yuv420p, the field\n"
      "padded with a black column on the right to 494 x 526), .gif every pixel exactly\n"
      "(its last frame is picture()'s field). Another name raises ValueError. The same\n"
      "run gives the same bytes. The run is made on a copy: the state does not change.\n"
      "The file appears only once complete, as State.save writes one, and beside it\n"
      "(not beside a FIFO or a device) its provenance, PATH.provenance.json, as\n"
      "tessaline-run --movie writes it: the calls, the start record, the options,\n"
      "frames, scale and the hashes of the state reached, the last field and the\n"
      "file; tessaline-run --verify PATH.provenance.json runs it again. A path (or\n"
      "its sidecar) that cannot be written raises FileError before the run, a failed step StepError\n"
      "(PlotError for the plot) and writes nothing, and what FFmpeg refuses (or its\n"
      "libraries missing: Debian's libavcodec and others) raises RuntimeError.");
  py::class_<Animation>(module, "Animation", py::is_final(),
                        "The field of a run as an animated GIF, which a notebook plays:\n"
                        "what animation() gives. gif is the file's bytes, frames its frames.")
      .def_property_readonly("gif", &GifOf, "The GIF file's bytes.")
      .def_property_readonly(
          "frames", [](const Animation& animation) { return animation.frames; },
          "The number of frames.")
      .def("_repr_html_", &HtmlOf,
           "_repr_html_(self, /)\n--\n\n"
           "The GIF as an HTML image with the file inside it (base64), as Jupyter shows it.")
      .def(
          "__repr__",
          [](const Animation& animation) {
            return "<tessaline.Animation frames=" + std::to_string(animation.frames) +
                   " bytes=" + std::to_string(animation.gif.size()) + ">";
          },
          "__repr__(self, /)\n--\n\n"
          "The frames and the size of the GIF.");
  module.def(
      "animation",
      [](PythonState& s, py::handle steps, py::handle frames, py::handle scale,
         py::handle structure, py::handle form, py::handle brake) {
        return AnimationOf(s, CountOf(steps, "steps"), FramesOf(frames), ScaleButtonOf(scale),
                           ChosenOptions(s.options, structure, form, brake));
      },
      py::arg("state"), py::arg("steps"), py::kw_only(), py::arg("frames") = kDefaultFrames,
      py::arg("scale") = 1, py::arg("structure") = py::none(), py::arg("form") = py::none(),
      py::arg("brake") = py::none(),
      "animation(state, steps, *, frames=100, scale=1, structure=None, form=None, brake=None)\n"
      "--\n\n"
      "The run that movie() writes as a .gif, held in memory: an Animation, which a\n"
      "Jupyter notebook shows as the playing GIF, and whose gif is the bytes movie()\n"
      "writes into a .gif for the same arguments.");
}

}  // namespace tessaline::python
