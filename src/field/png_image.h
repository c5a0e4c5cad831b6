#pragma once

#include <string>
#include <vector>

#include "field/image.h"

namespace tessaline {

// A text chunk of a PNG file: a keyword of 1 to 79 printable ASCII characters (no space at
// either end) and its text, written as tEXt when it is ASCII and as UTF-8 iTXt otherwise.
struct PngText {
  std::string key;
  std::string value;
};

// The pixels as a PNG file's bytes: 8-bit RGB without alpha (the pictures are opaque), the
// texts given in chunks before the pixels. Throws TessalineError("The picture could not be
// encoded as PNG") when libpng refuses, memory runs out or a keyword is not one. A build
// without libpng (the WebAssembly one) writes the same pixels and texts uncompressed.
std::string EncodePng(PixelView pixels, const std::vector<PngText>& texts = {});
// The same for a whole image.
std::string EncodePng(const Image& image, const std::vector<PngText>& texts = {});

}  // namespace tessaline
