// The PNG encoder: what libpng reads back is the picture given, in 8-bit RGB without alpha,
// with the texts given; what cannot be encoded is refused with the one message.

#include "field/png_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_message.h"
#include "field/field_buffer.h"
#include "field/field_plot.h"
#include "png_decode.h"

namespace tessaline::testing {
namespace {

constexpr const char* kRefused = "The picture could not be encoded as PNG";

// The IHDR chunk's bit depth and colour type.
std::pair<int, int> DepthAndColourType(const std::string& png) {
  const std::vector<PngChunk> chunks = ChunksOf(png);
  if (chunks.empty() || chunks.front().type != "IHDR" || chunks.front().data.size() != 13) {
    ADD_FAILURE() << "no IHDR chunk first";
    return {0, 0};
  }
  return {static_cast<unsigned char>(chunks.front().data[8]),
          static_cast<unsigned char>(chunks.front().data[9])};
}

TEST(FieldPng, DecodesToThePixelsGivenAsEightBitRgb) {
  struct Case {
    const char* name;
    Image image;
  };
  const Case cases[] = {
      {"one pixel", Pattern(1, 1)},
      {"odd sizes", Pattern(7, 3)},
      {"a column", Pattern(1, 40)},
      {"the size of the heat map", Pattern(727, 641)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = EncodePng(c.image);
    const Image decoded = DecodePng(png);
    EXPECT_EQ(decoded.width, c.image.width);
    EXPECT_EQ(decoded.height, c.image.height);
    EXPECT_TRUE(decoded.pixels == c.image.pixels) << "the pixels differ";
    EXPECT_EQ(DepthAndColourType(png), std::make_pair(8, 2));  // 8 bits, RGB: no alpha
  }
}

TEST(FieldPng, DecodesToTheFieldsPixels) {
  FieldBuffer field;
  TaonState state;
  for (int i = 0; i < kTaonCount; ++i) {
    state.A[i] = i == 3 ? 0 : 1;
    state.X[i] = Extended(-4.5L) + Extended(1.5L) * Extended(i);
    state.Y[i] = Extended(3.25L) - Extended(i);
  }
  for (int scale = 0; scale < 6; ++scale) {
    PlotTaons(state, Extended(52) / Extended(scale + 1), [&state](int i) { return state.A[i]; }, field);
  }
  field.SetPixel(0, 0, kMaroon);  // the corners, where a row or a stride gone wrong shows
  field.SetPixel(FieldBuffer::kWidth - 1, FieldBuffer::kHeight - 1, kPurple);
  const std::string png = EncodePng(ViewOf(field));
  const Image decoded = DecodePng(png);
  ASSERT_EQ(decoded.width, FieldBuffer::kWidth);
  ASSERT_EQ(decoded.height, FieldBuffer::kHeight);
  EXPECT_TRUE(decoded.pixels == std::vector<Rgb>(field.data(), field.data() + decoded.pixels.size()));
  EXPECT_EQ(decoded.Pixel(0, 0), kMaroon);
  EXPECT_EQ(decoded.Pixel(FieldBuffer::kWidth - 1, FieldBuffer::kHeight - 1), kPurple);
  EXPECT_EQ(DepthAndColourType(png), std::make_pair(8, 2));
}

TEST(FieldPng, ReadsAPartOfAWiderPictureThroughItsStride) {
  const Image wide = Pattern(11, 5);
  PixelView part = ViewOf(wide);
  part.pixels += 2 * wide.width + 3;  // from (3, 2), 6 x 3
  part.width = 6;
  part.height = 3;
  const Image decoded = DecodePng(EncodePng(part));
  ASSERT_EQ(decoded.width, 6);
  ASSERT_EQ(decoded.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(decoded.Pixel(x, y), wide.Pixel(x + 3, y + 2));
  }
}

TEST(FieldPng, WritesTheTextsGivenBeforeThePixels) {
  const std::vector<PngText> texts = {
      {"Software", "tessaline 0.1.0"},
      {"Source", "/home/ana/runs/r\xc3\xb6" "ckets.tess"},  // not ASCII: UTF-8 in iTXt
      {"Comment", ""},
  };
  const std::string png = EncodePng(Pattern(3, 2), texts);
  EXPECT_TRUE(DecodePng(png).pixels == Pattern(3, 2).pixels);
  std::vector<PngChunk> written;
  bool pixelsSeen = false;
  for (const PngChunk& chunk : ChunksOf(png)) {
    if (chunk.type == "IDAT") pixelsSeen = true;
    if (chunk.type == "tEXt" || chunk.type == "iTXt") {
      EXPECT_FALSE(pixelsSeen) << chunk.type << " after the pixels";
      written.push_back(chunk);
    }
  }
  ASSERT_EQ(written.size(), texts.size());
  // tEXt: key, NUL, text. iTXt: key, NUL, compression flag and method, language, NUL,
  // translated key, NUL, text.
  EXPECT_EQ(written[0].type, "tEXt");
  EXPECT_EQ(written[0].data, std::string("Software\0tessaline 0.1.0", 24));
  EXPECT_EQ(written[1].type, "iTXt");
  EXPECT_EQ(written[1].data, std::string("Source\0\0\0\0\0", 11) + texts[1].value);
  EXPECT_EQ(written[2].type, "tEXt");
  EXPECT_EQ(written[2].data, std::string("Comment\0", 8));
  // Without texts, none.
  for (const PngChunk& chunk : ChunksOf(EncodePng(Pattern(3, 2)))) {
    EXPECT_NE(chunk.type, "tEXt");
    EXPECT_NE(chunk.type, "iTXt");
  }
}

TEST(FieldPng, RefusesWhatCannotBeEncodedWithOneMessage) {
  const Image small = Pattern(2, 2);
  // Wider than libpng takes (a million pixels), so libpng itself fails, through its jump.
  const Image tooWide = FilledImage(1'000'001, 1, kWhite);
  struct Case {
    const char* name;
    PixelView pixels;
    std::vector<PngText> texts;
  };
  const Case cases[] = {
      {"no pixels", ViewOf(FilledImage(0, 0, kWhite)), {}},
      {"no rows", PixelView{small.pixels.data(), 2, 0, 2}, {}},
      {"wider than libpng takes", ViewOf(tooWide), {}},
      {"an empty keyword", ViewOf(small), {{"", "x"}}},
      {"a keyword of 80 characters", ViewOf(small), {{std::string(80, 'k'), "x"}}},
      {"a keyword with a space first", ViewOf(small), {{" Title", "x"}}},
      {"a keyword with a line break", ViewOf(small), {{"Ti\ntle", "x"}}},
      {"a keyword not ASCII", ViewOf(small), {{"Tit\xc3\xa9", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MessageOf([&] { EncodePng(c.pixels, c.texts); }), kRefused);
  }
  // A keyword of 79 characters is one.
  EXPECT_FALSE(EncodePng(small, {{std::string(79, 'k'), "x"}}).empty());
}

}  // namespace
}  // namespace tessaline::testing
