#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "field/colours.h"
#include "field/image.h"
#include "movie/movie_kind.h"

namespace tessaline {

// The colours of a GIF movie's palette: the program's colours, so that every pixel the field
// can hold (black and the taons' colours) has its own entry and the GIF keeps it exactly.
// Black first: the padding and the field's ground.
inline constexpr std::array<Rgb, 10> kMoviePalette = {kBlack, kLime,   kRed,    kAqua, kWhite,
                                                      kGreen, kMaroon, kPurple, kBlue, kFuchsia};

// The message for a pixel of a colour that the palette lacks.
inline constexpr const char* kMovieColourMessage =
    "the picture has a colour that a GIF movie's palette lacks";

// The pixels in `size`, the pixels' own size or larger: the pixels at the top left, black
// to the right and below them.
Image PaddedFrame(PixelView pixels, MovieSize size);

// The index in kMoviePalette of every pixel, row by row without gaps. Throws
// TessalineError(kMovieColourMessage) for a pixel of another colour.
std::vector<std::uint8_t> PaletteIndices(PixelView pixels);

}  // namespace tessaline
