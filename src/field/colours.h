#pragma once

#include <cstdint>

namespace tessaline {

// A colour as 0xAARRGGBB, the layout of Qt's QRgb, so that the window's values compare equal.
// The field and the pictures are opaque: alpha is 0xff throughout.
using Rgb = std::uint32_t;

// The program's colours, each defined once: the field and its taons, the texts and
// backgrounds of the layout and the lamps of the run controls.
inline constexpr Rgb kGreen = 0xff008000;
inline constexpr Rgb kLime = 0xff00ff00;
inline constexpr Rgb kMaroon = 0xff800000;
inline constexpr Rgb kRed = 0xffff0000;
inline constexpr Rgb kPurple = 0xff800080;
inline constexpr Rgb kBlue = 0xff0000ff;
inline constexpr Rgb kAqua = 0xff00ffff;
inline constexpr Rgb kFuchsia = 0xffff00ff;
inline constexpr Rgb kBlack = 0xff000000;
inline constexpr Rgb kWhite = 0xffffffff;

// The opaque colour of three channels, each 0 to 255.
constexpr Rgb RgbOf(int red, int green, int blue) {
  return 0xff000000u | static_cast<Rgb>(red & 0xff) << 16 | static_cast<Rgb>(green & 0xff) << 8 |
         static_cast<Rgb>(blue & 0xff);
}
// The channels of a colour, 0 to 255 each.
constexpr int RedOf(Rgb colour) { return static_cast<int>(colour >> 16 & 0xff); }
constexpr int GreenOf(Rgb colour) { return static_cast<int>(colour >> 8 & 0xff); }
constexpr int BlueOf(Rgb colour) { return static_cast<int>(colour & 0xff); }

}  // namespace tessaline
