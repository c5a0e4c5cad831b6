#pragma once

#include <QRgb>

namespace tessaline {

// The window's colours, each defined once: the field and its taons, the texts and backgrounds
// of the layout and the lamps of the run controls.
inline constexpr QRgb kGreen = 0xff008000;
inline constexpr QRgb kLime = 0xff00ff00;
inline constexpr QRgb kMaroon = 0xff800000;
inline constexpr QRgb kRed = 0xffff0000;
inline constexpr QRgb kPurple = 0xff800080;
inline constexpr QRgb kBlue = 0xff0000ff;
inline constexpr QRgb kAqua = 0xff00ffff;
inline constexpr QRgb kFuchsia = 0xffff00ff;
inline constexpr QRgb kBlack = 0xff000000;
inline constexpr QRgb kWhite = 0xffffffff;

}  // namespace tessaline
