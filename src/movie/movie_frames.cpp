#include "movie/movie_frames.h"

#include <algorithm>
#include <cstddef>

#include "numeric/error.h"

namespace tessaline {

Image PaddedFrame(PixelView pixels, MovieSize size) {
  Image frame = FilledImage(size.width, size.height, kBlack);
  const int width = std::min(pixels.width, size.width);
  const int height = std::min(pixels.height, size.height);
  for (int y = 0; y < height; ++y) {
    const Rgb* row = pixels.pixels + static_cast<std::size_t>(y) * pixels.stride;
    std::copy(row, row + width, frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * size.width);
  }
  return frame;
}

std::vector<std::uint8_t> PaletteIndices(PixelView pixels) {
  std::vector<std::uint8_t> indices;
  indices.reserve(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
  // Most pixels are the colour of the one before (the black ground): it is looked up once.
  Rgb last = kMoviePalette[0];
  std::uint8_t lastIndex = 0;
  for (int y = 0; y < pixels.height; ++y) {
    const Rgb* row = pixels.pixels + static_cast<std::size_t>(y) * pixels.stride;
    for (int x = 0; x < pixels.width; ++x) {
      if (row[x] != last) {
        const auto* found = std::find(kMoviePalette.begin(), kMoviePalette.end(), row[x]);
        if (found == kMoviePalette.end()) throw TessalineError(kMovieColourMessage);
        last = row[x];
        lastIndex = static_cast<std::uint8_t>(found - kMoviePalette.begin());
      }
      indices.push_back(lastIndex);
    }
  }
  return indices;
}

}  // namespace tessaline
