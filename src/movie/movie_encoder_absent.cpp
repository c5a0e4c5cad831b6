// MovieEncoder in a build without FFmpeg's headers (the arm64 cross build): every movie is
// refused with the one message, so that the programs build and say why.

#include "movie/movie_encoder.h"
#include "numeric/error.h"

namespace tessaline {

struct MovieEncoder::Codec {};

MovieEncoder::MovieEncoder(MovieKind, int, int) { throw TessalineError(kNoMoviesMessage); }

MovieEncoder::~MovieEncoder() = default;

void MovieEncoder::AddFrame(PixelView) { throw TessalineError(kNoMoviesMessage); }

std::string MovieEncoder::Finish() { throw TessalineError(kNoMoviesMessage); }

}  // namespace tessaline
