#include "movie/movie_kind.h"

#include <algorithm>
#include <cctype>

#include "numeric/error.h"

namespace tessaline {

const MovieFormat& FormatOf(MovieKind kind) {
  return *std::find_if(kMovieFormats.begin(), kMovieFormats.end(),
                       [kind](const MovieFormat& format) { return format.kind == kind; });
}

MovieKind MovieKindOf(const std::string& path) {
  const auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  for (const MovieFormat& format : kMovieFormats) {
    const std::string_view end = format.extension;
    if (path.size() >= end.size() &&
        std::equal(end.begin(), end.end(), path.end() - static_cast<std::ptrdiff_t>(end.size()),
                   [&lower](char a, char b) { return a == lower(b); })) {
      return format.kind;
    }
  }
  throw TessalineError(kMovieExtensionMessage);
}

MovieSize EncodedSize(MovieKind kind, int width, int height) {
  if (!FormatOf(kind).evenSize) return {width, height};
  return {width + (width & 1), height + (height & 1)};
}

}  // namespace tessaline
