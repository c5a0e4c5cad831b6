#include "png_decode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>

#include "field/colours.h"

namespace tessaline::testing {

Image DecodePng(const std::string& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    ADD_FAILURE() << "libpng cannot read the PNG: " << png.message;
    return {};
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "libpng cannot read the PNG's pixels: " << png.message;
    png_image_free(&png);
    return {};
  }
  Image image = FilledImage(static_cast<int>(png.width), static_cast<int>(png.height), 0);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = RgbOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  }
  return image;
}

std::vector<PngChunk> ChunksOf(const std::string& bytes) {
  const std::string signature = "\x89PNG\r\n\x1a\n";
  std::vector<PngChunk> chunks;
  if (bytes.compare(0, signature.size(), signature) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  std::size_t at = signature.size();
  while (at + 12 <= bytes.size()) {
    std::uint32_t length = 0;
    for (int k = 0; k < 4; ++k) length = length << 8 | static_cast<unsigned char>(bytes[at + k]);
    if (at + 12 + length > bytes.size()) break;
    chunks.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
    at += 12 + length;  // length, type, data, CRC
  }
  EXPECT_EQ(at, bytes.size()) << "the chunks do not fill the file";
  return chunks;
}

Image Pattern(int width, int height) {
  Image image = FilledImage(width, height, kBlack);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels[static_cast<std::size_t>(y * width + x)] =
          RgbOf(x * 37 + y, y * 53 + 7, (x * y * 11) ^ 0x5a);
    }
  }
  return image;
}

}  // namespace tessaline::testing
