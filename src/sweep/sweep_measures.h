#pragma once

#include <cstdint>
#include <optional>

#include "numeric/extended.h"
#include "model/taon_state.h"

namespace tessaline {

// Where the moving taons (1 to the Structure's MovingCount) stand: their mean committed
// position, as the trace's centre_x and centre_y, and their root-mean-square distance from it.
struct Cluster {
  Extended centreX = 0, centreY = 0;
  Extended spread = 0;
};
Cluster ClusterOf(const TaonState& state, int movingCount);

// The measures of one run, in Extended. The drift is the centre's displacement divided by
// the simulated time steps x Different; it has no value when that time is zero. A division by
// zero, an invalid operation or an overflow on the way throws TessalineError with its message.
struct SweepMeasures {
  Extended centreX = 0, centreY = 0;
  std::optional<Extended> drift, driftX, driftY;
  Extended spread = 0, spread0 = 0;
};
SweepMeasures MeasuresOf(const TaonState& start, const TaonState& end, int movingCount,
                         std::int64_t steps);

}  // namespace tessaline
