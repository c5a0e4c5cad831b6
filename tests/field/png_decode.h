#pragma once

// Reading a PNG file's bytes back with libpng, independently of the encoder under test.

#include <string>
#include <vector>

#include "field/image.h"

namespace tessaline::testing {

// The pixels of a PNG, as opaque 0xffRRGGBB; fails the test and gives an empty image when
// libpng cannot read it.
Image DecodePng(const std::string& bytes);

// A picture whose every pixel is a colour of its own, so that a pixel out of place or a
// channel swapped shows.
Image Pattern(int width, int height);

// One chunk of a PNG file.
struct PngChunk {
  std::string type;  // "IHDR", "tEXt", ...
  std::string data;
};
// The chunks after the signature, in their order; fails the test when they do not parse.
std::vector<PngChunk> ChunksOf(const std::string& bytes);

}  // namespace tessaline::testing
