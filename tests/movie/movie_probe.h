#pragma once

// Movies read back with FFmpeg's own programs, ffprobe and ffmpeg, independently of the
// encoder under test.

#include <string>
#include <vector>

#include "field/image.h"

namespace tessaline::testing {

// What ffprobe says of the first video stream, the frames counted by decoding them.
struct Probe {
  std::string codec;        // "h264", "vp9", "gif"
  std::string pixelFormat;  // "yuv420p", ...
  int width = 0;
  int height = 0;
  int frames = 0;
};
Probe ProbeMovie(const std::string& path);

// Every frame of the movie as ffmpeg decodes it into 8-bit RGB, each frame as it is shown
// (a GIF frame drawn over the ones before it), of the size given.
std::vector<Image> DecodeMovie(const std::string& path, int width, int height);

}  // namespace tessaline::testing
