// The uncompressed PNG encoder of the WebAssembly build against libpng's: what libpng reads
// back from it is the picture the libpng encoder wrote, with the same text chunks in the same
// places, and it refuses what that one refuses with the same message.

#include "field/png_stored.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_message.h"
#include "field/field_buffer.h"
#include "field/colours.h"
#include "field/png_image.h"
#include "png_decode.h"

namespace tessaline::testing {
namespace {

// The chunks but the pixels', whose bytes are the encoder's own.
std::vector<PngChunk> ChunksBesidesThePixels(const std::string& png) {
  std::vector<PngChunk> kept;
  for (PngChunk& chunk : ChunksOf(png))
    if (chunk.type != "IDAT") kept.push_back(std::move(chunk));
  return kept;
}

TEST(UncompressedPng, ReadsBackAsLibpngsPicture) {
  const std::vector<PngText> texts = {{"Software", "tessaline"},
                                      {"Source", "r\xc3\xb6" "ckets.tess"},
                                      {"Comment", ""}};
  struct Case {
    const char* name;
    Image image;
  };
  // 727 x 641 takes many stored blocks of 65535 bytes; a row of 21845 pixels with its filter
  // byte is one byte more than one block.
  const Case cases[] = {
      {"one pixel", Pattern(1, 1)},
      {"odd sizes", Pattern(7, 3)},
      {"a row of one block and a byte", Pattern(21845, 1)},
      {"the size of the heat map", Pattern(727, 641)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ours = EncodeUncompressedPng(ViewOf(c.image), texts);
    const std::string libpngs = EncodePng(c.image, texts);
    const Image decoded = DecodePng(ours);
    EXPECT_EQ(decoded.width, c.image.width);
    EXPECT_EQ(decoded.height, c.image.height);
    EXPECT_TRUE(decoded.pixels == DecodePng(libpngs).pixels);
    const std::vector<PngChunk> a = ChunksBesidesThePixels(ours), b = ChunksBesidesThePixels(libpngs);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].type, b[k].type) << "chunk " << k;
      EXPECT_EQ(a[k].data, b[k].data) << "chunk " << k;
    }
  }
}

// The field as the runner draws it, through its view of the buffer.
TEST(UncompressedPng, DrawsTheFieldAsLibpngDoes) {
  FieldBuffer field;
  field.ClearField();
  const Rgb colours[] = {kGreen, kLime, kMaroon, kRed};
  for (int k = 0; k < 2000; ++k) field.SetPixel(k % 493, (k * 7) % 456, colours[k % 4]);
  const PixelView view = ViewOf(field);
  EXPECT_TRUE(DecodePng(EncodeUncompressedPng(view)).pixels == DecodePng(EncodePng(view)).pixels);
}

TEST(UncompressedPng, RefusesWhatLibpngsEncoderRefuses) {
  const Image small = Pattern(2, 2);
  struct Case {
    const char* name;
    PixelView pixels;
    std::vector<PngText> texts;
  };
  const Case cases[] = {
      {"no pixels", ViewOf(FilledImage(0, 0, kWhite)), {}},
      {"no rows", PixelView{small.pixels.data(), 2, 0, 2}, {}},
      {"an empty keyword", ViewOf(small), {{"", "x"}}},
      {"a keyword of 80 characters", ViewOf(small), {{std::string(80, 'k'), "x"}}},
      {"a keyword with a space last", ViewOf(small), {{"Title ", "x"}}},
      {"a keyword not ASCII", ViewOf(small), {{"Tit\xc3\xa9", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refused = MessageOf([&] { EncodePng(c.pixels, c.texts); });
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(MessageOf([&] { EncodeUncompressedPng(c.pixels, c.texts); }), refused);
  }
  // More bytes than one chunk holds (2^31): refused before a pixel is read.
  const PixelView huge{small.pixels.data(), 1'000'000, 800, 1'000'000};
  EXPECT_EQ(MessageOf([&] { EncodeUncompressedPng(huge); }),
            "The picture could not be encoded as PNG");
}

}  // namespace
}  // namespace tessaline::testing
