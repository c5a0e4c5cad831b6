// A build without FFmpeg's headers (the arm64 cross build) refuses every movie with the one
// message that says why, and leaves nothing behind: no file and no temporary file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_message.h"
#include "movie/movie_recorder.h"
#include "run_support.h"

namespace tessaline::testing {
namespace {

TEST(MovieWithoutFfmpeg, RefusesEveryMovieSayingWhy) {
  const ScratchFolder folder;
  for (const char* name : {"run.mp4", "run.webm", "run.gif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(MessageOf([&] { MovieRecorder movie(folder.Path(name), 10, 2); }),
              "this build makes no movies: FFmpeg's headers were missing when it was built");
  }
  EXPECT_EQ(MessageOf([] { MovieRecorder movie(MovieKind::Gif, 10, 2); }),
            "this build makes no movies: FFmpeg's headers were missing when it was built");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessaline::testing
