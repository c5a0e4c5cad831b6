#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "field/field_buffer.h"
#include "file/output_file.h"
#include "movie/movie_encoder.h"
#include "movie/movie_kind.h"

namespace tessaline {

// The movie of a run: the field as the run goes, `frames` (K) frames taken after the steps
// that FrameSteps gives for the run's `steps` (N), at kMovieFramesPerSecond.
//
// How tessaline-run --movie PATH --frames K makes one, beside the FieldPicture that --png
// draws (made for a movie too, at --scale):
//
//   std::optional<MovieRecorder> movie;
//   // With the other outputs, before the first step, so that a name of another kind or a
//   // path that cannot be written stops the run before it starts:
//   attempt("--movie", options.movie, [&](const std::string& path) {
//     movie.emplace(path, options.steps, options.frames);
//   });
//   picture->Redraw(state);
//   if (movie) movie->Look(0, picture->buffer());
//   // In StepUntil's afterStep, after picture->Plot(state):
//   if (movie) movie->Look(stepsDone, picture->buffer());
//   // With the outputs, once the run has stopped (a failed step too: the movie ends on the
//   // field reached):
//   attempt("--movie", options.movie, [&](const std::string&) {
//     movie->Commit(done, picture->buffer());
//   });
//
// Errors are TessalineError without the path, which FileFailure(path, error) puts in front
// ("run.avi: a movie's name ends in .mp4, .webm or .gif", "run.mp4: File not found",
// "run.mp4: the movie could not be encoded: opening libx264: Invalid argument"). A recorder
// dropped before Commit leaves nothing at the path changed and no temporary file. The movie
// is held in memory until Commit (see MovieEncoder): a few kilobytes a frame for the field's
// thin trails. The --frames option's check: 1 or more (FrameCount refuses fewer).
class MovieRecorder {
 public:
  // A movie file, its kind by its name's extension. Refuses K below 1, then a name of
  // another kind (kMovieExtensionMessage), then a path that OutputFile refuses (FileError),
  // then what FFmpeg refuses, in that order; nothing at the path changes until Commit.
  MovieRecorder(const std::string& path, std::int64_t steps, std::int64_t frames,
                const FileWriteCalls& calls = {});
  // A movie of the kind held in memory, which End gives.
  MovieRecorder(MovieKind kind, std::int64_t steps, std::int64_t frames);

  // The field after `stepsDone` steps of the run, 0 for the start's plot: a frame when the
  // schedule takes one after that step (or after a step passed since the last look).
  void Look(std::int64_t stepsDone, const FieldBuffer& field);
  // Ends the movie with the field that the run reached after `stepsDone` steps, its last
  // frame unless it has been taken already (a run stopped early ends on the field it
  // reached), and gives the file's bytes.
  std::string End(std::int64_t stepsDone, const FieldBuffer& field);
  // End, then writes the bytes through the OutputFile and puts the file in place, and gives
  // them. A failure leaves what was at the path as it was. Only for a movie file.
  std::string Commit(std::int64_t stepsDone, const FieldBuffer& field);

  MovieKind kind() const { return kind_; }
  std::int64_t frameCount() const { return encoder_.frameCount(); }
  const MovieEncoder& encoder() const { return encoder_; }

 private:
  void Take(std::int64_t stepsDone, const FieldBuffer& field);

  std::vector<std::int64_t> frameSteps_;
  std::size_t next_ = 0;         // the first frame of frameSteps_ not yet taken
  std::int64_t lastTaken_ = -1;  // the step count of the last frame taken
  MovieKind kind_;
  std::optional<OutputFile> output_;  // none for a movie in memory
  MovieEncoder encoder_;
};

}  // namespace tessaline
