#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "field/image.h"
#include "movie/movie_kind.h"

namespace tessaline {

// The message of a build made without FFmpeg's headers.
inline constexpr const char* kNoMoviesMessage =
    "this build makes no movies: FFmpeg's headers were missing when it was built";

// A movie encoded into memory with FFmpeg's libraries, frame by frame, at
// kMovieFramesPerSecond. FFmpeg is loaded (dlopen) when the first encoder is made, not when
// the program starts, so that a program that makes no movie loads none of it (nor the X
// libraries that Debian's libavutil links). The file's bytes stay in memory until Finish:
// a container that is written to the end and then patched (MP4's index) needs to seek back.
// The encoding is deterministic: one thread, and no time, version or random identifier
// written (FFmpeg's bit-exact flags), so the same frames give the same bytes.
// Failures throw TessalineError: "movies need FFmpeg's libraries (Debian: ...): ..." when
// they cannot be loaded, "the movie could not be encoded: ENCODER: ..." with FFmpeg's own
// text (av_strerror) for what fails in them, kNoMoviesMessage in a build without FFmpeg.
class MovieEncoder {
 public:
  // Frames of width x height pixels, 1 or more each way.
  MovieEncoder(MovieKind kind, int width, int height);
  MovieEncoder(const MovieEncoder&) = delete;
  MovieEncoder& operator=(const MovieEncoder&) = delete;
  ~MovieEncoder();

  // Encodes the next frame: pixels of the size given at the start (TessalineError
  // otherwise); for a GIF, of the colours of kMoviePalette only.
  void AddFrame(PixelView pixels);
  // Ends the movie and gives the whole file. Nothing can be added after it.
  std::string Finish();

  std::int64_t frameCount() const { return frames_; }
  // The FFmpeg encoder taken: "libx264", "mpeg4", "libvpx-vp9", "libvpx" or "gif".
  const std::string& encoderName() const { return encoderName_; }

 private:
  struct Codec;  // FFmpeg's side and the frames' kind and size, where FFmpeg's headers are

  std::int64_t frames_ = 0;
  std::string encoderName_;
  std::unique_ptr<Codec> codec_;
};

}  // namespace tessaline
