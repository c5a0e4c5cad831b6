// What a movie is made of before FFmpeg sees it: the kind its name gives, the size each kind
// encodes, the black padding, and the GIF's palette, which must keep every colour of the
// field exactly.

#include "movie/movie_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "error_message.h"
#include "field/field_buffer.h"
#include "field/field_plot.h"
#include "movie/movie_kind.h"

namespace tessaline::testing {
namespace {

TEST(MovieKind, IsTheNamesExtensionInAnyCase) {
  struct Case {
    const char* path;
    MovieKind kind;
  };
  // Only the last extension counts: x.gif.mp4 is an MP4 and a.b.webm a WebM.
  const Case cases[] = {
      {"run.mp4", MovieKind::Mp4},        {"run.webm", MovieKind::Webm},
      {"run.gif", MovieKind::Gif},        {"RUN.GIF", MovieKind::Gif},
      {"Run.Mp4", MovieKind::Mp4},        {"movies/a.b.webm", MovieKind::Webm},
      {"/tmp/x.gif.mp4", MovieKind::Mp4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MovieKindOf(c.path), c.kind);
  }
}

TEST(MovieKind, RefusesAnyOtherNameNamingTheKindsItTakes) {
  // These are near misses: a known extension that is not the last, one with no dot, one cut short,
  // and ones followed by a slash or a space. The comparison must be with the whole end of the
  // name.
  for (const char* path : {"run.avi", "run.png", "run", "", "run.mp4.tmp", "runmp4", "run.mp",
                           "run.gif/", "run.webm "}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(MessageOf([&] { MovieKindOf(path); }), "a movie's name ends in .mp4, .webm or .gif");
  }
}

// The videos are yuv420p, which stores colour at half the width and height, so an odd side goes up
// by one: 493 becomes 494, while 526 stays. A GIF has no such need.
TEST(MovieKind, VideosAreEvenInSizeAndGifsTheFramesOwn) {
  struct Case {
    const char* name;
    MovieKind kind;
    int width, height;
    int encodedWidth, encodedHeight;
  };
  const Case cases[] = {
      {"the field as MP4: a column added", MovieKind::Mp4, 493, 526, 494, 526},
      {"the field as WebM: a column added", MovieKind::Webm, 493, 526, 494, 526},
      {"the field as GIF: as it is", MovieKind::Gif, 493, 526, 493, 526},
      {"odd both ways", MovieKind::Mp4, 7, 5, 8, 6},
      {"even already", MovieKind::Webm, 8, 6, 8, 6},
      {"odd GIF", MovieKind::Gif, 7, 5, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MovieSize size = EncodedSize(c.kind, c.width, c.height);
    EXPECT_EQ(size.width, c.encodedWidth);
    EXPECT_EQ(size.height, c.encodedHeight);
  }
}

// A picture with every pixel a colour of its own, so that a pixel out of place shows.
Image Pattern(int width, int height) {
  Image image = FilledImage(width, height, kBlack);
  // Starting at 1 and holding the third channel at 7 keeps every pixel different from black, so
  // picture and padding cannot be confused: the pixel at 2, 1 is RgbOf(3, 2, 7). Both sizes must
  // stay small enough for 1 + x and 1 + y to fit a channel.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.pixels[static_cast<std::size_t>(y * width + x)] = RgbOf(1 + x, 1 + y, 7);
  return image;
}

TEST(MoviePadding, PutsThePixelsTopLeftAndBlackRightAndBelow) {
  const Image pixels = Pattern(5, 3);
  // A view with a stride wider than its rows, as a piece of a larger picture has.
  const Image wide = Pattern(9, 3);
  struct Case {
    const char* name;
    PixelView view;
    MovieSize size;
  };
  // The third view shows 5 columns of a picture 9 wide. Stepping by the width would start row 1 at
  // RgbOf(6, 1, 7) instead of RgbOf(1, 2, 7), and copying a column too many would put colour where
  // the padding belongs.
  const Case cases[] = {
      {"a column and a row", ViewOf(pixels), {6, 4}},
      {"the same size", ViewOf(pixels), {5, 3}},
      {"a wider stride", PixelView{wide.pixels.data(), 5, 3, 9}, {6, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image padded = PaddedFrame(c.view, c.size);
    ASSERT_EQ(padded.width, c.size.width);
    ASSERT_EQ(padded.height, c.size.height);
    for (int y = 0; y < c.size.height; ++y) {
      for (int x = 0; x < c.size.width; ++x) {
        // Each view above is 5 x 3, so one bound serves them all; a case with another picture size
        // would need its own. For 6 x 4, column 5 and row 3 must be black.
        const Rgb expected = x < 5 && y < 3 ? RgbOf(1 + x, 1 + y, 7) : kBlack;
        EXPECT_EQ(padded.Pixel(x, y), expected) << "at " << x << ", " << y;
      }
    }
  }
}

TEST(MoviePalette, HoldsBlackFirstAndEveryColourOfTheFieldOnce) {
  EXPECT_EQ(kMoviePalette[0], kBlack);
  for (const Rgb colour : kTaonColours) {
    EXPECT_EQ(std::count(kMoviePalette.begin(), kMoviePalette.end(), colour), 1)
        << std::hex << colour;
  }
  // Applies to the entries that are not field colours too, so a spare place cannot repeat black or
  // another entry.
  for (std::size_t i = 0; i < kMoviePalette.size(); ++i)
    EXPECT_EQ(std::count(kMoviePalette.begin(), kMoviePalette.end(), kMoviePalette[i]), 1) << i;
}

TEST(MoviePalette, GivesEachPixelItsColoursIndex) {
  // Every colour of the palette, in a row after black and in a stride wider than the row.
  const int width = static_cast<int>(kMoviePalette.size()) + 1;
  // With a palette of 4 entries the width is 5 and the stride 7: row 0 holds the entries in order
  // from x = 1, and row 1, starting at pixel 7, holds them reversed from x = 0. The two maroon
  // columns at the right lie outside the view.
  Image image = FilledImage(width + 2, 2, kMaroon);
  for (int x = 0; x + 1 < width; ++x) {
    image.pixels[static_cast<std::size_t>(x + 1)] = kMoviePalette[static_cast<std::size_t>(x)];
    image.pixels[static_cast<std::size_t>(width + 2 + x)] =
        kMoviePalette[kMoviePalette.size() - 1 - static_cast<std::size_t>(x)];
  }
  image.pixels[0] = kWhite;
  image.pixels[static_cast<std::size_t>(width + 2 + width - 1)] = kWhite;
  const std::vector<std::uint8_t> indices =
      PaletteIndices(PixelView{image.pixels.data(), width, 2, static_cast<std::size_t>(width + 2)});
  // The indices are packed without the stride's gap: row 1 begins at index width, though its
  // pixels begin at width + 2.
  ASSERT_EQ(indices.size(), static_cast<std::size_t>(2 * width));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb colour = image.Pixel(x, y);
      EXPECT_EQ(kMoviePalette[indices[static_cast<std::size_t>(y * width + x)]], colour)
          << "at " << x << ", " << y;
    }
  }
}

TEST(MoviePalette, RefusesAColourItLacks) {
  Image image = FilledImage(4, 4, kBlack);
  // Pixel 13 is column 1 of the last row, so a check of the first rows alone would miss it. The
  // colour must stay out of the palette for this test to hold.
  image.pixels[13] = RgbOf(1, 2, 3);
  EXPECT_EQ(MessageOf([&] { PaletteIndices(ViewOf(image)); }),
            "the picture has a colour that a GIF movie's palette lacks");
}

}  // namespace
}  // namespace tessaline::testing
