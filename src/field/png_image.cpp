#include "field/png_image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>

#include "field/png_rules.h"
#include "numeric/error.h"

namespace tessaline {

namespace {

using png::kEncodeFailure;
using png::IsAscii;
using png::IsKeyword;

// What the libpng calls work on: plain data only, since an error longjmps out of them and
// must find no C++ object with a destructor on the way.
struct PngJob {
  const unsigned char* rgb;  // height rows of 3 * width bytes
  png_uint_32 width;
  png_uint_32 height;
  png_text* texts;
  int textCount;
  std::string* out;
  bool outOfMemory;
};

void AppendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  try {
    job->out->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    job->outOfMemory = true;
  }
  // Outside the handler, so that the jump leaves no exception half-handled.
  if (job->outOfMemory) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// libpng's messages are not shown: a failure becomes the one message of EncodePng.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// Everything after the jump target; in its own frame, so that no local of it is in question
// when libpng jumps back.
void WriteImage(png_structp png, png_infop info, PngJob* job) {
  png_set_write_fn(png, job, AppendBytes, FlushNothing);
  png_set_IHDR(png, info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job->textCount > 0) png_set_text(png, info, job->texts, job->textCount);
  png_write_info(png, info);
  const std::size_t rowBytes = std::size_t{3} * job->width;
  for (png_uint_32 y = 0; y < job->height; ++y) {
    png_write_row(png, job->rgb + rowBytes * y);
  }
  png_write_end(png, info);
}

// The libpng calls, with setjmp's error return; true when the PNG is complete in *job->out.
bool WritePng(PngJob* job) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  WriteImage(png, info, job);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(PixelView pixels, const std::vector<PngText>& texts) {
  if (pixels.width <= 0 || pixels.height <= 0) throw TessalineError(kEncodeFailure);
  const auto width = static_cast<std::size_t>(pixels.width);
  const auto height = static_cast<std::size_t>(pixels.height);
  std::vector<unsigned char> rgb(3 * width * height);
  CopyRgbBytes(pixels, rgb.data());

  // libpng takes the texts as C strings that it only reads.
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!IsKeyword(texts[i].key)) throw TessalineError(kEncodeFailure);
    png_text& chunk = chunks[i];
    chunk.compression = IsAscii(texts[i].value) ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>(texts[i].key.c_str());
    chunk.text = const_cast<char*>(texts[i].value.c_str());
    chunk.text_length = texts[i].value.size();
  }

  std::string out;
  PngJob job{rgb.data(),
             static_cast<png_uint_32>(width),
             static_cast<png_uint_32>(height),
             chunks.data(),
             static_cast<int>(chunks.size()),
             &out,
             false};
  if (!WritePng(&job)) throw TessalineError(kEncodeFailure);
  return out;
}

std::string EncodePng(const Image& image, const std::vector<PngText>& texts) {
  return EncodePng(ViewOf(image), texts);
}

}  // namespace tessaline
