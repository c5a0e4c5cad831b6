#pragma once

// EncodePng without libpng: the same pixels and text chunks with the image data uncompressed,
// in zlib's stored blocks. The WebAssembly build's EncodePng, for which Debian builds no
// libpng; in every build, so that its tests read it back against libpng's.

#include <string>
#include <vector>

#include "field/image.h"
#include "field/png_image.h"

namespace tessaline {

// As EncodePng, refusals and their message included.
std::string EncodeUncompressedPng(PixelView pixels, const std::vector<PngText>& texts = {});

}  // namespace tessaline
