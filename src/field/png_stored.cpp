// A reader sees the picture libpng writes; only the file's bytes, and its size, differ.

#include "field/png_stored.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "field/png_rules.h"
#include "numeric/error.h"

namespace tessaline {

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// The CRC-32 of a chunk's type and data, as PNG's chunks carry it.
std::uint32_t Crc(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void AppendBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed.append(data);
  out.append(typed);
  AppendBigEndian(out, Crc(typed));
}

// A zlib stream of the bytes in stored blocks of at most 65535 bytes, with its Adler-32.
std::string StoredZlib(const std::vector<unsigned char>& bytes) {
  std::string out = {'\x78', '\x01'};  // deflate, 32 KB window, no dictionary; 0x7801 % 31 == 0
  constexpr std::size_t kMostPerBlock = 65535;
  std::size_t at = 0;
  do {
    const std::size_t length = std::min(kMostPerBlock, bytes.size() - at);
    const bool last = at + length == bytes.size();
    out.push_back(last ? '\x01' : '\x00');
    const auto n = static_cast<std::uint16_t>(length);
    const auto complement = static_cast<std::uint16_t>(~n);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(complement & 0xFF));
    out.push_back(static_cast<char>(complement >> 8));
    out.append(reinterpret_cast<const char*>(bytes.data()) + at, length);
    at += length;
  } while (at < bytes.size());
  std::uint32_t a = 1, b = 0;
  for (const unsigned char byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  AppendBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string EncodeUncompressedPng(PixelView pixels, const std::vector<PngText>& texts) {
  if (pixels.width <= 0 || pixels.height <= 0) throw TessalineError(png::kEncodeFailure);
  for (const PngText& text : texts)
    if (!png::IsKeyword(text.key)) throw TessalineError(png::kEncodeFailure);
  // The pixels go in one IDAT chunk, whose length PNG holds below 2^31.
  const auto width = static_cast<std::uint64_t>(pixels.width);
  const auto height = static_cast<std::uint64_t>(pixels.height);
  const std::uint64_t rowsBytes = (3 * width + 1) * height;
  const std::uint64_t storedBytes = rowsBytes + 5 * (rowsBytes / 65535 + 1) + 6;
  if (storedBytes > 0x7FFFFFFFu) throw TessalineError(png::kEncodeFailure);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(3 * width * height));
  CopyRgbBytes(pixels, rgb.data());
  // Each row after its filter byte, 0: no filter.
  std::vector<unsigned char> rows;
  rows.reserve(static_cast<std::size_t>(rowsBytes));
  for (std::uint64_t y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), rgb.begin() + static_cast<std::ptrdiff_t>(3 * width * y),
                rgb.begin() + static_cast<std::ptrdiff_t>(3 * width * (y + 1)));
  }

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += {'\x08', '\x02', '\x00', '\x00', '\x00'};  // 8-bit RGB, deflate, no interlace
  AppendChunk(out, "IHDR", header);
  for (const PngText& text : texts) {
    if (png::IsAscii(text.value)) {
      AppendChunk(out, "tEXt", text.key + '\0' + text.value);
    } else {
      // Uncompressed, no language tag, no translated keyword.
      AppendChunk(out, "iTXt", text.key + std::string("\0\0\0\0\0", 5) + text.value);
    }
  }
  AppendChunk(out, "IDAT", StoredZlib(rows));
  AppendChunk(out, "IEND", "");
  return out;
}

#if defined(__EMSCRIPTEN__)
std::string EncodePng(PixelView pixels, const std::vector<PngText>& texts) {
  return EncodeUncompressedPng(pixels, texts);
}

std::string EncodePng(const Image& image, const std::vector<PngText>& texts) {
  return EncodeUncompressedPng(ViewOf(image), texts);
}
#endif

}  // namespace tessaline
