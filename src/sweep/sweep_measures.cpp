#include "sweep/sweep_measures.h"

#include <cmath>

#include "numeric/fp_check.h"

namespace tessaline {

Cluster ClusterOf(const TaonState& state, int movingCount) {
  Cluster cluster;
  cluster.centreX = MovingMean(state.CurX, movingCount);
  cluster.centreY = MovingMean(state.CurY, movingCount);
  Extended sum = 0;
  for (int i = 0; i < movingCount; ++i) {
    const Extended dx = state.CurX[i] - cluster.centreX;
    const Extended dy = state.CurY[i] - cluster.centreY;
    sum += dx * dx + dy * dy;
  }
  cluster.spread = Sqrt(sum / movingCount);
  return cluster;
}

SweepMeasures MeasuresOf(const TaonState& start, const TaonState& end, int movingCount,
                         std::int64_t steps) {
  ClearFpFlags();
  const Cluster first = ClusterOf(start, movingCount);
  const Cluster last = ClusterOf(end, movingCount);
  SweepMeasures measures;
  measures.centreX = last.centreX;
  measures.centreY = last.centreY;
  measures.spread = last.spread;
  measures.spread0 = first.spread;
  const Extended time = static_cast<Extended>(steps) * end.Different;
  if (time != 0) {
    const Extended dx = last.centreX - first.centreX;
    const Extended dy = last.centreY - first.centreY;
    measures.driftX = dx / time;
    measures.driftY = dy / time;
    measures.drift = Sqrt(dx * dx + dy * dy) / time;
  }
  for (Extended v : {measures.centreX, measures.centreY, measures.spread, measures.spread0,
                     measures.drift.value_or(0), measures.driftX.value_or(0),
                     measures.driftY.value_or(0)}) {
    Settle(v);
  }
  if (const int flags = RaisedFpFlags(kFaultFlags)) ThrowFpFault(flags);
  return measures;
}

}  // namespace tessaline
