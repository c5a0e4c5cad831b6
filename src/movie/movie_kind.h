#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tessaline {

// What a movie file holds, chosen by its name's extension.
enum class MovieKind {
  Mp4,   // H.264 (libx264), or MPEG-4 Visual (FFmpeg's mpeg4) where it has no libx264; yuv420p
  Webm,  // VP9 (libvpx-vp9), or VP8 where FFmpeg has no VP9 encoder; yuv420p
  Gif,   // FFmpeg's GIF encoder from palette frames: every pixel exactly
};

// What each kind is made with.
struct MovieFormat {
  MovieKind kind;
  std::string_view extension;  // ".mp4", ".webm", ".gif"
  const char* muxer;           // FFmpeg's short name of the container
  // The encoders, in the order they are tried: the first that FFmpeg has is taken.
  std::array<const char*, 2> encoders;
  bool evenSize;  // yuv420p halves the chroma both ways: a size must be even
};

inline constexpr std::array<MovieFormat, 3> kMovieFormats = {{
    {MovieKind::Mp4, ".mp4", "mp4", {"libx264", "mpeg4"}, true},
    {MovieKind::Webm, ".webm", "webm", {"libvpx-vp9", "libvpx"}, true},
    {MovieKind::Gif, ".gif", "gif", {"gif", nullptr}, false},
}};

// The movie frame rate: 25 frames a second, a whole 4/100 s per frame in a GIF.
inline constexpr int kMovieFramesPerSecond = 25;

// The message that refuses a name of another kind.
inline constexpr const char* kMovieExtensionMessage = "a movie's name ends in .mp4, .webm or .gif";

// The format of the kind.
const MovieFormat& FormatOf(MovieKind kind);

// The kind that a path names by its extension, in any case (".MP4" too). Throws
// TessalineError(kMovieExtensionMessage) for another or none.
MovieKind MovieKindOf(const std::string& path);

// The size of the pictures that the kind encodes a frame of `width` x `height` pixels in: the
// frame with a column of black added on its right when the width is odd and a row of black
// at its bottom when the height is, for the kinds that need even sizes; the frame's own size
// for a GIF. The field's 493 x 526 is a 494 x 526 video.
struct MovieSize {
  int width;
  int height;
};
MovieSize EncodedSize(MovieKind kind, int width, int height);

}  // namespace tessaline
