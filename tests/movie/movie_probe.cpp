/*
 * Runs ffprobe and ffmpeg and turns their standard output into values: key=value lines into a
 * Probe, a raw RGB stream into images. A failed run is recorded as a test failure but does not
 * stop the function, so callers still get a result, perhaps with default fields or no frames.
 */
#include "movie_probe.h"

#include <gtest/gtest.h>

#include <sstream>

#include "run_support.h"

namespace tessaline::testing {

Probe ProbeMovie(const std::string& path) {
  const ProgramResult probed = RunProgramAt(
      TESSALINE_FFPROBE, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,pix_fmt,width,height,nb_read_frames", "-of",
                          "default=noprint_wrappers=1", path});
  EXPECT_EQ(probed.exitStatus, 0) << probed.err;
  Probe probe;
  std::istringstream lines(probed.out);
  std::string line;
  while (std::getline(lines, line)) {
    // In a line without an equals sign, npos + 1 wraps to 0, so key and value are both the whole
    // line; it matches no key below and is skipped.
    const std::size_t equals = line.find('=');
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "codec_name") probe.codec = value;
    if (key == "pix_fmt") probe.pixelFormat = value;
    if (key == "width") probe.width = std::stoi(value);
    if (key == "height") probe.height = std::stoi(value);
    if (key == "nb_read_frames") probe.frames = std::stoi(value);
  }
  return probe;
}

std::vector<Image> DecodeMovie(const std::string& path, int width, int height) {
  // passthrough: every frame once, none dropped or repeated for a frame rate.
  const ProgramResult decoded =
      RunProgramAt(TESSALINE_FFMPEG, {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f",
                                      "rawvideo", "-pix_fmt", "rgb24", "-"});
  EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
  // Raw video has no frame headers, so the size alone marks where frames end: 494 x 526 gives
  // 779532 bytes each.
  const std::size_t frameBytes =
      std::size_t{3} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  EXPECT_EQ(decoded.out.size() % frameBytes, 0u)
      << "not whole frames of " << width << " x " << height;
  std::vector<Image> frames;
  for (std::size_t start = 0; start + frameBytes <= decoded.out.size(); start += frameBytes) {
    Image frame = FilledImage(width, height, kBlack);
    // Plain char may be signed, which would turn a channel of 200 into -56.
    const auto* rgb = reinterpret_cast<const unsigned char*>(decoded.out.data() + start);
    for (Rgb& pixel : frame.pixels) {
      pixel = RgbOf(rgb[0], rgb[1], rgb[2]);
      rgb += 3;
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace tessaline::testing
