// MovieEncoder with FFmpeg's libraries: the frames through the encoder of the kind into its
// container, which writes into memory.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "movie/ffmpeg_calls.h"
#include "movie/movie_encoder.h"
#include "movie/movie_frames.h"
#include "numeric/error.h"

namespace tessaline {

namespace {

constexpr const char* kEncodeFailure = "the movie could not be encoded: ";
constexpr int kIoBufferSize = 1 << 16;
constexpr AVRational kFrameTime = {1, kMovieFramesPerSecond};
// Added to the level of every message of the encoder, so that FFmpeg prints none on the
// program's standard error (x264's statistics, libvpx's notes): failures are reported
// through the error codes, in the program's words.
constexpr int kQuietLogOffset = AV_LOG_TRACE;

// The bytes of the file as the container writes them, with the place it writes at, which
// it moves back to patch what it learns only at the end.
struct MemoryFile {
  std::string bytes;
  std::size_t position = 0;
};

// libavformat 61 made the written bytes const.
using WrittenBytes =
    std::conditional_t<(LIBAVFORMAT_VERSION_MAJOR >= 61), const std::uint8_t*, std::uint8_t*>;

// Called by FFmpeg's C code: no exception may leave it.
int WriteToMemory(void* opaque, WrittenBytes data, int size) {
  auto* file = static_cast<MemoryFile*>(opaque);
  try {
    const std::size_t end = file->position + static_cast<std::size_t>(size);
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, data, static_cast<std::size_t>(size));
    file->position = end;
    return size;
  } catch (const std::bad_alloc&) {
    return AVERROR(ENOMEM);
  }
}

std::int64_t SeekInMemory(void* opaque, std::int64_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(opaque);
  const auto size = static_cast<std::int64_t>(file->bytes.size());
  if ((whence & AVSEEK_SIZE) != 0) return size;
  std::int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = static_cast<std::int64_t>(file->position);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < -base) return AVERROR(EINVAL);
  file->position = static_cast<std::size_t>(base + offset);
  return base + offset;
}

}  // namespace

struct MovieEncoder::Codec {
  ffmpeg::Libraries libraries;
  const ffmpeg::Calls& f = libraries.calls();
  MemoryFile file;
  MovieKind kind;
  int width;  // of the frames given
  int height;
  MovieSize size;  // of the pictures encoded
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  AVDictionary* options = nullptr;
  bool headerWritten = false;
  bool trailerWritten = false;
  bool finished = false;

  Codec(MovieKind movieKind, int frameWidth, int frameHeight)
      : kind(movieKind),
        width(frameWidth),
        height(frameHeight),
        size(EncodedSize(movieKind, frameWidth, frameHeight)) {}
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  ~Codec() {
    // A movie dropped unfinished: some containers (GIF's) free what they hold back only in
    // their trailer, which goes into the memory that is dropped with it.
    if (headerWritten && !trailerWritten) static_cast<void>(f.av_write_trailer(format));
    f.av_dict_free(&options);
    f.sws_freeContext(scale);
    f.av_frame_free(&frame);
    f.av_packet_free(&packet);
    f.avcodec_free_context(&context);
    // The container does not close an output it was given; the buffer is freed apart.
    f.avformat_free_context(format);
    if (io != nullptr) {
      f.av_freep(&io->buffer);
      f.avio_context_free(&io);
    }
  }

  // Throws the failure of `doing` for a negative FFmpeg result, with FFmpeg's text for it.
  void Check(int result, const std::string& doing) const {
    if (result >= 0) return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (f.av_strerror(result, text, sizeof text) < 0)
      std::snprintf(text, sizeof text, "error %d", result);
    throw TessalineError(kEncodeFailure + doing + ": " + text);
  }
  void CheckMade(const void* made, const std::string& doing) const {
    if (made == nullptr) Check(AVERROR(ENOMEM), doing);
  }

  // Takes every packet the encoder has ready into the container.
  void Drain(const std::string& encoder) {
    while (true) {
      const int got = f.avcodec_receive_packet(context, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      Check(got, "encoding a frame with " + encoder);
      f.av_packet_rescale_ts(packet, context->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The container takes the packet's data and leaves it empty.
      Check(f.av_interleaved_write_frame(format, packet),
            std::string("writing the ") + format->oformat->name + " container");
    }
  }
};

namespace {

// The settings of each encoder beyond the common ones: quality before size, as a field is
// black but for its thin trails, and no choice left to the machine (threads, speed).
void SetEncoderOptions(const std::string& encoder, AVCodecContext* context, const ffmpeg::Calls& f,
                       AVDictionary** options) {
  const auto set = [&](const char* key, const char* value) {
    f.av_dict_set(options, key, value, 0);
  };
  if (encoder == "libx264") {
    set("preset", "medium");
    set("crf", "18");
  } else if (encoder == "libvpx-vp9") {
    set("deadline", "good");
    set("cpu-used", "4");
    set("crf", "24");
    set("row-mt", "0");
    context->bit_rate = 0;  // quality alone, as crf asks
  } else if (encoder == "libvpx") {
    set("deadline", "good");
    set("cpu-used", "4");
    set("crf", "10");
    context->bit_rate = 4'000'000;  // VP8's crf needs a ceiling
  } else if (encoder == "mpeg4") {
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;
  }
}

}  // namespace

MovieEncoder::MovieEncoder(MovieKind kind, int width, int height) {
  if (width < 1 || height < 1) throw TessalineError(kEncodeFailure + std::string("no pixels"));
  codec_ = std::make_unique<Codec>(kind, width, height);
  Codec& c = *codec_;
  const ffmpeg::Calls& f = c.f;
  const MovieFormat& format = FormatOf(kind);

  c.Check(f.avformat_alloc_output_context2(&c.format, nullptr, format.muxer, nullptr),
          std::string("making the ") + format.muxer + " container");
  auto* buffer = static_cast<unsigned char*>(f.av_malloc(kIoBufferSize));
  c.CheckMade(buffer, "making its output");
  c.io =
      f.avio_alloc_context(buffer, kIoBufferSize, 1, &c.file, nullptr, WriteToMemory, SeekInMemory);
  if (c.io == nullptr) f.av_freep(&buffer);
  c.CheckMade(c.io, "making its output");
  c.format->pb = c.io;
  // Bit-exact: no version of the library, no time and no random identifier in the file.
  c.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

  const AVCodec* encoder = nullptr;
  for (const char* name : format.encoders) {
    if (name != nullptr && encoder == nullptr) encoder = f.avcodec_find_encoder_by_name(name);
  }
  if (encoder == nullptr) {
    std::string names;
    for (const char* name : format.encoders)
      if (name != nullptr) names += (names.empty() ? "" : " or ") + std::string(name);
    throw TessalineError(kEncodeFailure + std::string("FFmpeg has no encoder ") + names);
  }
  encoderName_ = encoder->name;

  c.context = f.avcodec_alloc_context3(encoder);
  c.CheckMade(c.context, "making " + encoderName_);
  AVCodecContext* context = c.context;
  context->width = c.size.width;
  context->height = c.size.height;
  context->time_base = kFrameTime;
  context->framerate = AVRational{kMovieFramesPerSecond, 1};
  context->sample_aspect_ratio = AVRational{1, 1};
  context->thread_count = 1;  // the same bytes on every machine
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  context->log_level_offset = kQuietLogOffset;
  if ((c.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (kind == MovieKind::Gif) {
    context->pix_fmt = AV_PIX_FMT_PAL8;
  } else {
    // What swscale makes of RGB by default: BT.601 in the limited range, said so in the file.
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->color_range = AVCOL_RANGE_MPEG;
    context->colorspace = AVCOL_SPC_SMPTE170M;
    context->color_primaries = AVCOL_PRI_SMPTE170M;
    context->color_trc = AVCOL_TRC_SMPTE170M;
  }
  SetEncoderOptions(encoderName_, context, f, &c.options);
  c.Check(f.avcodec_open2(context, encoder, &c.options), "opening " + encoderName_);

  c.stream = f.avformat_new_stream(c.format, nullptr);
  c.CheckMade(c.stream, "making the video stream");
  c.stream->time_base = kFrameTime;
  c.stream->avg_frame_rate = context->framerate;
  c.Check(f.avcodec_parameters_from_context(c.stream->codecpar, context),
          "making the video stream");
  c.Check(f.avformat_write_header(c.format, nullptr),
          std::string("writing the ") + format.muxer + " header");
  c.headerWritten = true;

  c.frame = f.av_frame_alloc();
  c.CheckMade(c.frame, "making a frame");
  c.frame->format = context->pix_fmt;
  c.frame->width = c.size.width;
  c.frame->height = c.size.height;
  c.Check(f.av_frame_get_buffer(c.frame, 0), "making a frame");
  c.packet = f.av_packet_alloc();
  c.CheckMade(c.packet, "making a packet");
  if (kind != MovieKind::Gif) {
    // Exact arithmetic on every processor; the sizes are the same, so the filter only halves
    // the chroma, averaging, so that a one-pixel trail keeps some of its colour.
    c.scale =
        f.sws_getContext(c.size.width, c.size.height, AV_PIX_FMT_RGB32, c.size.width, c.size.height,
                         AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_BITEXACT | SWS_ACCURATE_RND,
                         nullptr, nullptr, nullptr);
    c.CheckMade(c.scale, "making the colour conversion");
  }
}

MovieEncoder::~MovieEncoder() = default;

void MovieEncoder::AddFrame(PixelView pixels) {
  Codec& c = *codec_;
  const ffmpeg::Calls& f = c.f;
  const int width = c.width;
  const int height = c.height;
  if (pixels.width != width || pixels.height != height) {
    throw TessalineError(kEncodeFailure + std::string("a frame of ") +
                         std::to_string(pixels.width) + " x " + std::to_string(pixels.height) +
                         " pixels in a movie of " + std::to_string(width) + " x " +
                         std::to_string(height));
  }
  if (c.finished) throw TessalineError(kEncodeFailure + std::string("a frame after the end"));
  c.Check(f.av_frame_make_writable(c.frame), "making a frame");
  AVFrame* frame = c.frame;
  if (c.kind == MovieKind::Gif) {
    const std::vector<std::uint8_t> indices = PaletteIndices(pixels);
    for (int y = 0; y < height; ++y) {
      std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                  indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                  static_cast<std::size_t>(width));
    }
    // The palette as FFmpeg's PAL8 holds it, native 0xAARRGGBB words, the rest opaque black.
    auto* palette = reinterpret_cast<std::uint32_t*>(frame->data[1]);
    for (int i = 0; i < AVPALETTE_COUNT; ++i) {
      palette[i] = i < static_cast<int>(kMoviePalette.size())
                       ? kMoviePalette[static_cast<std::size_t>(i)]
                       : kBlack;
    }
  } else {
    const Image padded = PaddedFrame(pixels, c.size);
    const auto* rows = reinterpret_cast<const std::uint8_t*>(padded.pixels.data());
    const std::uint8_t* const sources[4] = {rows, nullptr, nullptr, nullptr};
    const int strides[4] = {c.size.width * static_cast<int>(sizeof(Rgb)), 0, 0, 0};
    f.sws_scale(c.scale, sources, strides, 0, c.size.height, frame->data, frame->linesize);
  }
  frame->pts = frames_;
  c.Check(f.avcodec_send_frame(c.context, frame), "encoding a frame with " + encoderName_);
  ++frames_;
  c.Drain(encoderName_);
}

std::string MovieEncoder::Finish() {
  Codec& c = *codec_;
  const ffmpeg::Calls& f = c.f;
  if (c.finished) throw TessalineError(kEncodeFailure + std::string("finished twice"));
  c.finished = true;
  if (frames_ == 0) throw TessalineError(kEncodeFailure + std::string("no frames"));
  c.Check(f.avcodec_send_frame(c.context, nullptr), "ending " + encoderName_);
  c.Drain(encoderName_);
  c.trailerWritten = true;
  c.Check(f.av_write_trailer(c.format),
          std::string("writing the end of the ") + c.format->oformat->name + " container");
  f.avio_flush(c.io);
  if (c.io->error < 0) c.Check(c.io->error, "writing the movie into memory");
  return std::move(c.file.bytes);
}

}  // namespace tessaline
