#pragma once

// The look that the sweep's pictures share, the heat map and the plot: the margins, the
// boxes of the text, the numbers on the axes and the error key.

#include <string>

#include "field/image.h"

namespace tessaline {

inline constexpr int kLeftMargin = 130;    // for the labels of the vertical axis and its name
inline constexpr int kTopMargin = 40;      // for the title
inline constexpr int kBottomMargin = 80;   // for the labels of the horizontal axis and its name
inline constexpr int kTextBoxHeight = 18;  // one line of 12-pixel text with room above and below
inline constexpr int kTextGap = 6;         // between a label and what it labels
inline constexpr int kTextPixels = 12;     // the size of the pictures' font
inline constexpr int kErrorKeySize = 14;

inline int Right(const PixelRect& r) { return r.x + r.width; }    // the first column past it
inline int Bottom(const PixelRect& r) { return r.y + r.height; }  // the first row below it

// A number of a scale in six significant digits (%.6g).
std::string LegendNumber(double value);

// A value as given, or in six digits when the given text is too long for an axis.
std::string AxisLabel(const std::string& text);

// A cross from corner to corner of the rectangle, corners included, in black.
void DrawCross(Image& image, PixelRect r, int penWidth);

// The mark of a run that met an error: a grey square with a black cross from corner to
// corner, as the heat map's cells of errors are.
void DrawErrorKey(Image& image, PixelRect r);

}  // namespace tessaline
