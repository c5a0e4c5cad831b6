// The frames of a run's movie: K frames after the steps floor(k N / K), k = 1 to K, K clamped
// to N, one frame of the start for a run of no steps; against steps counted by hand and the
// properties every schedule has.

#include "movie/frame_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "error_message.h"

namespace tessaline::testing {
namespace {

using Steps = std::vector<std::int64_t>;

TEST(FrameSchedule, TakesTheStepsCountedByHand) {
  struct Case {
    const char* name;
    std::int64_t steps;
    std::int64_t frames;
    Steps after;
  };
  const Case cases[] = {
      {"one frame: the end", 1000, 1, {1000}},
      {"as many frames as steps: every step", 5, 5, {1, 2, 3, 4, 5}},
      {"more frames than steps: clamped to every step", 3, 10, {1, 2, 3}},
      {"no steps: the start alone", 0, 7, {0}},
      {"no steps, one frame", 0, 1, {0}},
      {"one step", 1, 3, {1}},
      {"K divides N", 100, 4, {25, 50, 75, 100}},
      {"K does not divide N: rounded down", 10, 3, {3, 6, 10}},
      {"two frames of an odd run", 7, 2, {3, 7}},
      {"K one short of N", 5, 4, {1, 2, 3, 5}},
      // k N passes 2^63 - 1 for k = 2 and 3: (2^62 + 2^61) k / 3.
      {"k N beyond 64 bits",
       std::int64_t{3} << 61,
       3,
       {std::int64_t{1} << 61, std::int64_t{1} << 62, std::int64_t{3} << 61}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrameSteps(c.steps, c.frames), c.after);
    EXPECT_EQ(FrameCount(c.steps, c.frames), static_cast<std::int64_t>(c.after.size()));
  }
}

// For every run and frame count up to a size: min(K, N) frames (1 without steps), rising
// strictly, the last after the last step, each gap N / K rounded down or up.
TEST(FrameSchedule, SpreadsTheFramesEvenlyToTheLastStep) {
  for (std::int64_t steps = 1; steps <= 60; ++steps) {
    for (std::int64_t frames = 1; frames <= 70; ++frames) {
      SCOPED_TRACE(::testing::Message() << "N " << steps << ", K " << frames);
      const Steps after = FrameSteps(steps, frames);
      const std::int64_t count = std::min(steps, frames);
      ASSERT_EQ(static_cast<std::int64_t>(after.size()), count);
      EXPECT_EQ(after.back(), steps);
      std::int64_t before = 0;
      for (const std::int64_t step : after) {
        const std::int64_t gap = step - before;
        EXPECT_TRUE(gap == steps / count || gap == steps / count + 1) << "gap " << gap;
        before = step;
      }
    }
  }
}

TEST(FrameSchedule, RefusesFewerThanOneFrame) {
  for (const std::int64_t frames :
       {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(frames);
    EXPECT_EQ(MessageOf([&] { FrameSteps(100, frames); }), "a movie has 1 frame or more");
    EXPECT_EQ(MessageOf([&] { FrameCount(0, frames); }), "a movie has 1 frame or more");
  }
}

}  // namespace
}  // namespace tessaline::testing
