// EncodePng in a build without libpng (the WebAssembly one, for which Debian has none): every
// picture is refused with the one message, so that the programs build and say why.

#include "field/png_image.h"
#include "numeric/error.h"

namespace tessaline {

std::string EncodePng(PixelView, const std::vector<PngText>&) {
  throw TessalineError(kNoPngMessage);
}

std::string EncodePng(const Image&, const std::vector<PngText>&) {
  throw TessalineError(kNoPngMessage);
}

}  // namespace tessaline
