// Movie files of a run as FFmpeg's own programs read them back: the frames and the size of
// each kind, the black padding of the videos, a GIF whose every frame is the field after its
// step and whose last one is tessaline-run --png's picture, the same bytes for the same run,
// and the refusals, which leave what was at the path as it was.

#include "movie/movie_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "draw_run.h"
#include "error_message.h"
#include "file/file_error.h"
#include "movie/frame_schedule.h"
#include "movie_probe.h"
#include "png_decode.h"
#include "run_support.h"

namespace tessaline::testing {
namespace {

constexpr int kWidth = FieldBuffer::kWidth;
constexpr int kHeight = FieldBuffer::kHeight;

// The movie of the run at `path`, written with every field the run shows.
void RecordRun(const std::string& path, const PresetRun& run, std::int64_t frames,
               const FileWriteCalls& calls = {}) {
  MovieRecorder movie(path, run.steps, frames, calls);
  const FieldBuffer end =
      DrawRun(run, [&](std::int64_t done, const FieldBuffer& field) { movie.Look(done, field); });
  movie.Commit(run.steps, end);
}

TEST(MovieFile, HasTheFramesAndTheSizeOfItsKind) {
  struct Case {
    const char* name;
    const char* codec;
    const char* pixelFormat;  // as FFmpeg's decoder gives it
    int width;
  };
  const Case cases[] = {
      {"run.mp4", "h264", "yuv420p", kWidth + 1},
      {"run.webm", "vp9", "yuv420p", kWidth + 1},
      {"run.gif", "gif", "bgra", kWidth},
  };
  const ScratchFolder folder;
  for (const Case& c : cases) {
    for (const std::int64_t frames : {1, 12}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(frames) + " frames");
      const std::string path = folder.Path(c.name);
      RecordRun(path, {Structure::Rocket, 120, 1}, frames);
      const Probe probe = ProbeMovie(path);
      EXPECT_EQ(probe.codec, c.codec);
      EXPECT_EQ(probe.pixelFormat, c.pixelFormat);
      EXPECT_EQ(probe.width, c.width);
      EXPECT_EQ(probe.height, kHeight);
      EXPECT_EQ(probe.frames, frames);
    }
  }
}

// A white field: the added column must come out black, the field's own columns white,
// within what a lossy codec changes.
TEST(MovieFile, PadsAVideoWithABlackColumnOnTheRight) {
  FieldBuffer white;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) white.SetPixel(x, y, kWhite);
  const ScratchFolder folder;
  for (const char* name : {"white.mp4", "white.webm"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.Path(name);
    MovieRecorder movie(path, 0, 1);
    movie.Commit(0, white);
    const std::vector<Image> frames = DecodeMovie(path, kWidth + 1, kHeight);
    ASSERT_EQ(frames.size(), 1u);
    int darkPadding = 0;
    int brightField = 0;
    for (int y = 0; y < kHeight; ++y) {
      darkPadding += GreenOf(frames[0].Pixel(kWidth, y)) < 40;
      for (int x = 0; x < kWidth - 2; ++x) brightField += GreenOf(frames[0].Pixel(x, y)) > 215;
    }
    EXPECT_EQ(darkPadding, kHeight);
    EXPECT_EQ(brightField, kHeight * (kWidth - 2));
  }
}

TEST(MovieFile, GifFramesAreTheFieldAfterTheirStepsTheLastTheRunnersPng) {
  const ScratchFolder folder;
  const PresetRun run{Structure::BaronM, 400, 2};
  const std::int64_t frames = 7;
  const std::vector<std::int64_t> steps = FrameSteps(run.steps, frames);
  std::vector<Image> expected;
  MovieRecorder movie(folder.Path("run.gif"), run.steps, frames);
  const FieldBuffer end = DrawRun(run, [&](std::int64_t done, const FieldBuffer& field) {
    movie.Look(done, field);
    if (expected.size() < steps.size() && steps[expected.size()] == done)
      expected.push_back(ImageOf(field));
  });
  movie.Commit(run.steps, end);

  const std::vector<Image> decoded = DecodeMovie(folder.Path("run.gif"), kWidth, kHeight);
  ASSERT_EQ(decoded.size(), expected.size());
  for (std::size_t k = 0; k < decoded.size(); ++k)
    EXPECT_TRUE(decoded[k].pixels == expected[k].pixels)
        << "frame " << k << " after step " << steps[k];

  const ProgramResult ran =
      RunProgram({"--preset", "BaronM", "--steps", std::to_string(run.steps), "--scale",
                  std::to_string(run.scale), "--png", folder.Path("run.png"), "--quiet"});
  ASSERT_EQ(ran.exitStatus, 0) << ran.err;
  const Image png = DecodePng(ContentOf(folder.Path("run.png")));
  EXPECT_TRUE(decoded.back().pixels == png.pixels) << "the last frame is not --png's picture";
}

// The encoders are deterministic: one thread, no time or version written.
TEST(MovieFile, TheSameRunGivesTheSameBytes) {
  const ScratchFolder folder;
  for (const char* name : {"run.mp4", "run.webm", "run.gif"}) {
    SCOPED_TRACE(name);
    const PresetRun run{Structure::Sling1, 150, 3};
    RecordRun(folder.Path(std::string("a-") + name), run, 10);
    RecordRun(folder.Path(std::string("b-") + name), run, 10);
    const std::string first = ContentOf(folder.Path(std::string("a-") + name));
    EXPECT_GT(first.size(), 100u);
    EXPECT_TRUE(first == ContentOf(folder.Path(std::string("b-") + name))) << "the bytes differ";
  }
}

// A run stopped before its end (a failed step, a signal) ends on the field it reached.
TEST(MovieFile, AStoppedRunEndsOnTheFieldItReached) {
  const ScratchFolder folder;
  const std::string path = folder.Path("stopped.gif");
  MovieRecorder movie(path, 100, 4);  // frames after steps 25, 50, 75 and 100
  FieldBuffer last;
  DrawRun({Structure::Rocket, 60, 1}, [&](std::int64_t done, const FieldBuffer& field) {
    movie.Look(done, field);
    last = field;
  });
  movie.Commit(60, last);
  const std::vector<Image> decoded = DecodeMovie(path, kWidth, kHeight);
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_TRUE(decoded.back().pixels == ImageOf(last).pixels);
}

TEST(MovieFile, RefusesANameOfAnotherKindBeforeLookingAtThePath) {
  const ScratchFolder folder;
  MakeFile(folder.Path("run.avi"), "old movie");
  for (const char* name : {"run.avi", "run.mkv", "run"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.Path(name);
    try {
      MovieRecorder movie(path, 10, 2);
      ADD_FAILURE() << "not refused";
    } catch (const TessalineError& error) {
      EXPECT_EQ(FileFailure(path, error), path + ": a movie's name ends in .mp4, .webm or .gif");
    }
  }
  EXPECT_EQ(ContentOf(folder.Path("run.avi")), "old movie");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"run.avi"});
}

TEST(MovieFile, RefusesAPathThatCannotBeWrittenBeforeTheRun) {
  const ScratchFolder folder;
  MakeFile(folder.Path("file"), "");
  ASSERT_EQ(::mkdir(folder.Path("folder.gif").c_str(), 0777), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string failure;
  };
  const Case cases[] = {
      {"no such folder", folder.Path("missing/run.gif"),
       folder.Path("missing/run.gif") + ": File not found"},
      {"a folder", folder.Path("folder.gif"), folder.Path("folder.gif") + " is a folder"},
      {"a file on the way", folder.Path("file/run.mp4"),
       folder.Path("file/run.mp4") + ": a name on its way is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      MovieRecorder movie(c.path, 10, 2);
      ADD_FAILURE() << "not refused";
    } catch (const FileError& error) {
      EXPECT_EQ(FileFailure(c.path, error), c.failure);
    }
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"file", "folder.gif"}));
}

ssize_t WriteFailsWithNoSpace(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

// Nothing destroyed on failure: a write that fails, or a movie never committed, leaves the
// old file as it was and no temporary file beside it.
TEST(MovieFile, KeepsTheOldFileWhenTheMovieIsNotWritten) {
  const ScratchFolder folder;
  const std::string path = folder.Path("run.gif");
  MakeFile(path, "old movie");
  try {
    RecordRun(path, {Structure::Rocket, 20, 1}, 5, FileWriteCalls{WriteFailsWithNoSpace, nullptr});
    ADD_FAILURE() << "the write did not fail";
  } catch (const FileError& error) {
    EXPECT_EQ(FileFailure(path, error), path + ": Disk full");
  }
  EXPECT_EQ(ContentOf(path), "old movie");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"run.gif"});
  {
    MovieRecorder dropped(path, 20, 5);
    DrawRun({Structure::Rocket, 20, 1},
            [&](std::int64_t done, const FieldBuffer& field) { dropped.Look(done, field); });
  }
  EXPECT_EQ(ContentOf(path), "old movie");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"run.gif"});
  RecordRun(path, {Structure::Rocket, 20, 1}, 5);
  EXPECT_EQ(ContentOf(path).substr(0, 6), "GIF89a");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"run.gif"});
}

TEST(MovieEncoder, SaysWhatFfmpegRefusedInItsOwnWords) {
  // VP9 takes no picture wider than 65536 pixels.
  const std::string message = MessageOf([] { MovieEncoder(MovieKind::Webm, 70000, 2); });
  EXPECT_EQ(message.rfind("the movie could not be encoded: opening libvpx-vp9: ", 0), 0u)
      << message;
  EXPECT_EQ(MessageOf([] {
              MovieEncoder movie(MovieKind::Gif, 4, 4);
              const Image small = FilledImage(4, 3, kBlack);
              movie.AddFrame(ViewOf(small));
            }),
            "the movie could not be encoded: a frame of 4 x 3 pixels in a movie of 4 x 4");
  EXPECT_EQ(MessageOf([] {
              MovieEncoder movie(MovieKind::Gif, 4, 4);
              Image odd = FilledImage(4, 4, kBlack);
              odd.pixels[5] = RgbOf(9, 9, 9);
              movie.AddFrame(ViewOf(odd));
            }),
            "the picture has a colour that a GIF movie's palette lacks");
}

}  // namespace
}  // namespace tessaline::testing
