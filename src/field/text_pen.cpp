#include "field/text_pen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "numeric/error.h"

namespace tessaline {

namespace {

constexpr char32_t kReplacement = 0xfffd;

// The length of the character that a byte starts and the bits it gives; length 0 for a byte
// that starts none.
struct Lead {
  int length;
  char32_t bits;
};
Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {1, byte};
  if (byte >= 0xc2 && byte < 0xe0) return {2, byte & 0x1fu};
  if (byte >= 0xe0 && byte < 0xf0) return {3, byte & 0x0fu};
  if (byte >= 0xf0 && byte < 0xf5) return {4, byte & 0x07u};
  return {0, 0};
}

// The code points of a UTF-8 text; a byte that does not start or continue a character as it
// should stands for the replacement character, and the text goes on after it.
std::u32string CodePointsOf(std::string_view text) {
  constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};  // below: an overlong form
  std::u32string points;
  std::size_t i = 0;
  while (i < text.size()) {
    const Lead lead = LeadOf(static_cast<unsigned char>(text[i]));
    const auto length = static_cast<std::size_t>(lead.length);
    char32_t point = lead.bits;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xc0) == 0x80;
      point = point << 6 | (next & 0x3fu);
    }
    valid = valid && point >= kLowest[length] && !(point >= 0xd800 && point < 0xe000) &&
            point <= 0x10ffff;
    points.push_back(valid ? point : kReplacement);
    i += valid ? length : 1;
  }
  return points;
}

// 26.6 fixed point to whole pixels, to the nearest.
int PixelsOf(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// The whole number at or below a / 2.
int HalfDown(int a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); }

Rgb Blend(Rgb under, Rgb over, int alpha) {
  const auto mix = [alpha](int a, int b) { return (a * (255 - alpha) + b * alpha + 127) / 255; };
  return RgbOf(mix(RedOf(under), RedOf(over)), mix(GreenOf(under), GreenOf(over)),
               mix(BlueOf(under), BlueOf(over)));
}

// Blends one pixel of text into the image; off the image nothing.
void BlendInto(Image& image, int x, int y, int alpha, Rgb colour) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  Rgb& pixel = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                            static_cast<std::size_t>(x)];
  pixel = Blend(pixel, colour, alpha);
}

}  // namespace

std::string DefaultFontPath() { return TESSALINE_FONT_PATH; }

void TextPen::FreeTypeDone::operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }
void TextPen::FaceDone::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

TextPen::TextPen(const std::string& fontPath, int pixelSize) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw TessalineError("The font library could not be started");
  library_.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
    throw TessalineError("The font " + fontPath + " could not be loaded");
  }
  face_.reset(face);
  if (pixelSize <= 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    throw TessalineError("The font " + fontPath + " has no size of " + std::to_string(pixelSize) +
                         " pixels");
  }
  // Whole pixels already for a scalable font; the descender is negative, below the baseline.
  ascent_ = PixelsOf(face->size->metrics.ascender);
  descent_ = -PixelsOf(face->size->metrics.descender);
}

TextPen::~TextPen() = default;

const TextPen::Glyph& TextPen::GlyphOf(char32_t character) const {
  const auto found = glyphs_.find(character);
  if (found != glyphs_.end()) return found->second;
  Glyph glyph;
  FT_Face face = face_.get();
  // A character the font lacks is drawn as its missing-glyph box, index 0.
  glyph.index = FT_Get_Char_Index(face, character);
  if (FT_Load_Glyph(face, glyph.index, FT_LOAD_TARGET_LIGHT) == 0 &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) == 0) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = PixelsOf(slot->advance.x);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      glyph.width = static_cast<int>(bitmap.width);
      glyph.rows = static_cast<int>(bitmap.rows);
      glyph.coverage.resize(static_cast<std::size_t>(glyph.width) *
                            static_cast<std::size_t>(glyph.rows));
      for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
          // Grey levels count to num_grays - 1; 256 levels, the usual, are kept as they are.
          const int level = row[x] * 255 / (bitmap.num_grays - 1);
          glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)] =
              static_cast<unsigned char>(level);
        }
      }
    }
  }
  return glyphs_.emplace(character, std::move(glyph)).first->second;
}

int TextPen::Kerning(unsigned left, unsigned right) const {
  FT_Face face = face_.get();
  if (!FT_HAS_KERNING(face) || left == 0 || right == 0) return 0;
  FT_Vector kerning{};
  if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
  return PixelsOf(kerning.x);
}

template <class Visit>
void TextPen::CoverPixels(std::string_view text, Visit&& cover) const {
  int pen = 0;
  unsigned previous = 0;
  for (const char32_t character : CodePointsOf(text)) {
    const Glyph& glyph = GlyphOf(character);
    pen += Kerning(previous, glyph.index);
    for (int y = 0; y < glyph.rows; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        const int alpha = glyph.coverage[static_cast<std::size_t>(y * glyph.width + x)];
        if (alpha != 0) cover(pen + glyph.left + x, y - glyph.top, alpha);
      }
    }
    pen += glyph.advance;
    previous = glyph.index;
  }
}

int TextPen::Advance(std::string_view text) const {
  int pen = 0;
  unsigned previous = 0;
  for (const char32_t character : CodePointsOf(text)) {
    const Glyph& glyph = GlyphOf(character);
    pen += Kerning(previous, glyph.index) + glyph.advance;
    previous = glyph.index;
  }
  return pen;
}

PixelPoint TextPen::Placed(int boxWidth, int boxHeight, HorizontalAlign along,
                           VerticalAlign across, std::string_view text) const {
  PixelPoint start;
  const int advance = Advance(text);
  start.x = along == HorizontalAlign::Left    ? 0
            : along == HorizontalAlign::Right ? boxWidth - advance
                                              : HalfDown(boxWidth - advance);
  const int top = across == VerticalAlign::Top      ? 0
                  : across == VerticalAlign::Bottom ? boxHeight - Height()
                                                    : HalfDown(boxHeight - Height());
  start.y = top + ascent_;
  return start;
}

void TextPen::Draw(Image& image, PixelPoint baselineStart, std::string_view text,
                   Rgb colour) const {
  CoverPixels(text, [&](int x, int y, int alpha) {
    BlendInto(image, baselineStart.x + x, baselineStart.y + y, alpha, colour);
  });
}

void TextPen::DrawInBox(Image& image, PixelRect box, HorizontalAlign along, VerticalAlign across,
                        std::string_view text, Rgb colour) const {
  const PixelPoint start = Placed(box.width, box.height, along, across, text);
  CoverPixels(text, [&](int x, int y, int alpha) {
    const int boxX = start.x + x;
    const int boxY = start.y + y;
    if (boxX < 0 || boxY < 0 || boxX >= box.width || boxY >= box.height) return;
    BlendInto(image, box.x + boxX, box.y + boxY, alpha, colour);
  });
}

void TextPen::DrawUpwardInBox(Image& image, PixelRect box, HorizontalAlign along,
                              VerticalAlign across, std::string_view text, Rgb colour) const {
  // In the text's own frame the box is box.height wide and box.width high.
  const PixelPoint start = Placed(box.height, box.width, along, across, text);
  CoverPixels(text, [&](int x, int y, int alpha) {
    const int frameX = start.x + x;
    const int frameY = start.y + y;
    if (frameX < 0 || frameY < 0 || frameX >= box.height || frameY >= box.width) return;
    // Turned by -90 degrees: the frame's x runs up from the box's bottom, its y right from
    // the box's left.
    BlendInto(image, box.x + frameY, box.y + box.height - 1 - frameX, alpha, colour);
  });
}

}  // namespace tessaline
