#pragma once

#include <array>
#include <cstdint>

#include "numeric/extended.h"

namespace tessaline {

inline constexpr int kTaonCount = 7;

// One value per taon; taon i (1 to 7) is at position i - 1.
using TaonArray = std::array<Extended, kTaonCount>;

// The state of the seven taons and of the run. Every number is zero at construction.
struct TaonState {
  TaonArray A{}, B{}, C{}, D{};        // the parameters of the law
  TaonArray X{}, Y{};                  // the shown position, which the plot draws
  TaonArray CurX{}, CurY{};            // the committed position, which the law reads
  TaonArray CurSpeedX{}, CurSpeedY{};  // the committed speed
  TaonArray NextX{}, NextY{};          // equal to CurX, CurY between steps
  TaonArray NextSpeedX{}, NextSpeedY{};
  std::array<std::int32_t, kTaonCount> ScreenX{}, ScreenY{};  // pixel offset from the field centre
  Extended Different = 0;                                     // the time step
  std::int64_t StepCount = 0;  // steps since start or the last Refresh; 64 bits, so it never wraps
  bool Stopped = false;        // true while no run is in progress
};

// Makes the computed values equal the committed ones for all seven taons, as every load does.
void SyncNextFromCur(TaonState& state);

// The mean of the first movingCount values, summed in taon order: the centre of the taons
// that a Structure moves, as the trace and the sweep both report it.
Extended MovingMean(const TaonArray& values, int movingCount);

// Makes the shown and the computed values equal the committed ones, byte for byte, for a front
// end that writes the committed rows in place between steps (a NaN's payload is kept too).
void SyncAllFromCur(TaonState& state);

}  // namespace tessaline
