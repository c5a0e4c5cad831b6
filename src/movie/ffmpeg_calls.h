#pragma once

// FFmpeg's functions that the movies call, loaded from its shared libraries when a movie is
// made (see movie_encoder.h for why not linked). The headers give each function's type; the
// libraries are the ones of the headers' major versions, whose sonames carry them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <memory>

namespace tessaline::ffmpeg {

// The libraries, in the order they are loaded: each one's dependencies before it.
enum Library { kUtil, kScale, kCodec, kFormat, kLibraryCount };

// Every function: its library and its name, once. A table in the preprocessor's form, so
// that the member, its type and the name looked up cannot disagree.
#define TESSALINE_FFMPEG_FUNCTIONS(F)                                                   \
  F(kUtil, av_dict_free)                                                                \
  F(kUtil, av_dict_set)                                                                 \
  F(kUtil, av_frame_alloc)                                                              \
  F(kUtil, av_frame_free)                                                               \
  F(kUtil, av_frame_get_buffer)                                                         \
  F(kUtil, av_frame_make_writable)                                                      \
  F(kUtil, av_freep)                                                                    \
  F(kUtil, av_malloc)                                                                   \
  F(kUtil, av_strerror)                                                                 \
  F(kScale, sws_freeContext)                                                            \
  F(kScale, sws_getContext)                                                             \
  F(kScale, sws_scale)                                                                  \
  F(kCodec, av_packet_alloc)                                                            \
  F(kCodec, av_packet_free)                                                             \
  F(kCodec, av_packet_rescale_ts)                                                       \
  F(kCodec, avcodec_alloc_context3)                                                     \
  F(kCodec, avcodec_find_encoder_by_name)                                               \
  F(kCodec, avcodec_free_context)                                                       \
  F(kCodec, avcodec_open2)                                                              \
  F(kCodec, avcodec_parameters_from_context)                                            \
  F(kCodec, avcodec_receive_packet)                                                     \
  F(kCodec, avcodec_send_frame)                                                         \
  F(kFormat, av_interleaved_write_frame)                                                \
  F(kFormat, av_write_trailer)                                                          \
  F(kFormat, avformat_alloc_output_context2)                                            \
  F(kFormat, avformat_free_context)                                                     \
  F(kFormat, avformat_new_stream)                                                       \
  F(kFormat, avformat_write_header)                                                     \
  F(kFormat, avio_alloc_context)                                                        \
  F(kFormat, avio_context_free)                                                         \
  F(kFormat, avio_flush)

// The functions, each a member of its own name and type.
struct Calls {
#define TESSALINE_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
  TESSALINE_FFMPEG_FUNCTIONS(TESSALINE_FFMPEG_MEMBER)
#undef TESSALINE_FFMPEG_MEMBER
};

// The loaded libraries and their functions. The libraries stay loaded for the rest of the
// process once loaded (FFmpeg's codecs keep state that an unload would cut off), so making
// another is cheap.
class Libraries {
 public:
  // Loads them; throws TessalineError("movies need FFmpeg's libraries (Debian: ...): ...")
  // with the loader's text when one cannot be loaded or lacks a function.
  Libraries();

  const Calls& calls() const { return calls_; }

 private:
  struct Close {
    void operator()(void* handle) const;
  };
  std::array<std::unique_ptr<void, Close>, kLibraryCount> handles_;
  Calls calls_;
};

}  // namespace tessaline::ffmpeg
