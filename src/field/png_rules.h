#pragma once

// What both PNG encoders hold alike: their one message, and which texts a chunk takes.

#include <algorithm>
#include <string>

namespace tessaline::png {

inline constexpr const char* kEncodeFailure = "The picture could not be encoded as PNG";

// A keyword: 1 to 79 printable ASCII characters, no space at either end.
inline bool IsKeyword(const std::string& key) {
  if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ') return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// ASCII text goes in a tEXt chunk, any other in UTF-8 iTXt.
inline bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace tessaline::png
