#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "field/colours.h"
#include "field/image.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace tessaline {

// Where a text goes in a box, along its line and across it.
enum class HorizontalAlign { Left, Centre, Right };
enum class VerticalAlign { Top, Centre, Bottom };

// The Liberation Sans font the pictures' text is drawn in, as the build found it
// (TESSALINE_FONT; Debian's fonts-liberation2 by default).
std::string DefaultFontPath();

// Text in one font at one pixel size, drawn into an Image with FreeType: light hinting,
// anti-aliased grey levels blended from the picture's pixel to the text's colour. Texts are
// UTF-8, one line each. The pen owns its FreeType library and face; it keeps the glyphs it has
// rendered, so a pen serves one thread.
class TextPen {
 public:
  // Loads the font; a file that is missing or no font throws TessalineError naming it.
  explicit TextPen(const std::string& fontPath = DefaultFontPath(), int pixelSize = 12);
  ~TextPen();
  TextPen(const TextPen&) = delete;
  TextPen& operator=(const TextPen&) = delete;

  // Pixels from the start of the text to where a following text would start.
  int Advance(std::string_view text) const;
  // Pixels of the font above and below the baseline, and their sum, the height of a line.
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }

  // The text from `baselineStart`, the left end of its baseline; unclipped but by the image.
  void Draw(Image& image, PixelPoint baselineStart, std::string_view text, Rgb colour) const;
  // The text placed in the box as aligned and clipped to it: centred across the box, a line
  // Height() high stands in its middle; at its top or bottom, the line's top or bottom is the
  // box's. An odd pixel left over goes to the right and the bottom.
  void DrawInBox(Image& image, PixelRect box, HorizontalAlign along, VerticalAlign across,
                 std::string_view text, Rgb colour) const;
  // The same turned by -90 degrees, reading upwards: the box's bottom edge is the left of the
  // text's line and its left edge the top, so `along` runs up the box and `across` over it.
  void DrawUpwardInBox(Image& image, PixelRect box, HorizontalAlign along, VerticalAlign across,
                       std::string_view text, Rgb colour) const;

 private:
  struct Glyph {
    unsigned index = 0;   // in the face, for the kerning of neighbours
    int advance = 0;      // pixels
    int left = 0;         // from the pen to the bitmap's left column
    int top = 0;          // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> coverage;  // rows x width, 0 to 255
  };
  struct FreeTypeDone {
    void operator()(FT_LibraryRec_* library) const;
  };
  struct FaceDone {
    void operator()(FT_FaceRec_* face) const;
  };

  const Glyph& GlyphOf(char32_t character) const;
  int Kerning(unsigned left, unsigned right) const;
  // Calls cover(x, y, alpha) for each pixel the text touches, from the start of its
  // baseline, left to right.
  template <class Visit>
  void CoverPixels(std::string_view text, Visit&& cover) const;
  // Where the start of the baseline goes in a box of the given size, from its top-left corner.
  PixelPoint Placed(int boxWidth, int boxHeight, HorizontalAlign along, VerticalAlign across,
                    std::string_view text) const;

  // The face is declared after the library, so it goes first.
  std::unique_ptr<FT_LibraryRec_, FreeTypeDone> library_;
  std::unique_ptr<FT_FaceRec_, FaceDone> face_;
  int ascent_ = 0;
  int descent_ = 0;
  mutable std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace tessaline
