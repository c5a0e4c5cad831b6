#pragma once

#include "field/colours.h"
#include "field/image.h"

namespace tessaline {

// Drawing onto an opaque picture without anti-aliasing, with the pixels that Qt's raster
// painter sets for the same shapes, so that a picture once drawn with QPainter keeps them.
// Everything is clipped to the image. Coordinates lie within +-2^20 pixels.

// Paints every pixel of the rectangle (QPainter::fillRect).
void FillRect(Image& image, PixelRect rect, Rgb colour);

// Paints the outermost pixels of the rectangle, one pixel wide: QPainter::drawRect of the
// rectangle one pixel smaller each way, with a pen of width 1.
void DrawRectOutline(Image& image, PixelRect rect, Rgb colour);

// A straight line from `from` to `to`, penWidth pixels wide (at least 1) with square ends, as
// QPainter::drawLine draws it with a solid pen of that width. Width 1 sets one pixel per
// column (or row, for a steep line) from end to end, both ends included, Qt's very pixels; a
// wider pen fills the pixels whose centres lie in the pen's rectangle: the line lengthened by
// half the width at each end, half the width to either side. That is Qt's too for lines at 45
// degrees (the heat map's crosses); elsewhere a pixel whose centre lies on the rectangle's
// edge may be decided otherwise.
void DrawLine(Image& image, PixelPoint from, PixelPoint to, int penWidth, Rgb colour);

}  // namespace tessaline
