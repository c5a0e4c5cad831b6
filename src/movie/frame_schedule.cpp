/*
 * Spreads a movie's frames evenly over the steps of a run, in whole numbers.
 */
#include "movie/frame_schedule.h"

#include <algorithm>

#include "numeric/error.h"
#include "numeric/int128.h"

namespace tessaline {

std::int64_t FrameCount(std::int64_t steps, std::int64_t frames) {
  if (frames < 1) throw TessalineError("a movie has 1 frame or more");
  return steps <= 0 ? 1 : std::min(frames, steps);
}

std::vector<std::int64_t> FrameSteps(std::int64_t steps, std::int64_t frames) {
  const std::int64_t count = FrameCount(steps, frames);
  std::vector<std::int64_t> after(static_cast<std::size_t>(count));
  // The one element is already zero: the start's field.
  if (steps <= 0) return after;
  // For 10 steps and 4 frames this gives 2, 5, 7, 10; as count never exceeds steps, no step
  // repeats.
  for (std::int64_t k = 1; k <= count; ++k) {
    // k N can pass 2^63 - 1; k N / K cannot, as k <= K.
    after[static_cast<std::size_t>(k - 1)] = static_cast<std::int64_t>(
        static_cast<u128>(k) * static_cast<u128>(steps) / static_cast<u128>(count));
  }
  return after;
}

}  // namespace tessaline
