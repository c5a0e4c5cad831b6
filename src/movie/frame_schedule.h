#pragma once

#include <cstdint>
#include <vector>

namespace tessaline {

// The frames a movie of a run gets: `frames` (K, 1 or more) of them spread evenly over the
// run's `steps` (N, 0 or more) steps. Frame k, for k = 1 to K, is the field after step
// floor(k N / K), so the last frame is the field after the last step and the start itself
// (step 0) is no frame of its own: its pixels are on every frame, as trails are kept.
// K above N is clamped to N, one frame after every step; a run of no steps has one frame,
// the field of the start.

// The number of frames a movie of the run gets: min(K, N), or 1 for N = 0. Throws
// TessalineError("a movie has 1 frame or more") for K below 1.
std::int64_t FrameCount(std::int64_t steps, std::int64_t frames);

// The steps after which the frames are taken, rising, FrameCount of them.
std::vector<std::int64_t> FrameSteps(std::int64_t steps, std::int64_t frames);

}  // namespace tessaline
