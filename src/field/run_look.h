#pragma once

#include <array>
#include <cstddef>

#include "field/colours.h"

namespace tessaline {

// The looks of the run controls: before the first run, during a run, after a run.
enum class RunLook { StartUp, Running, Stopped };

// What each look shows, applied in this order by every front end: Go's kind (with the Cancel
// kind it stops the run and takes Escape, otherwise it starts one and takes Enter), then its
// caption; the lamp ShapeRed, then ShapeLime; Refresh, then Open.
struct LookRow {
  RunLook look;
  bool cancelKind;
  const char* caption;
  Rgb red, lime;
  bool refreshAndOpen;  // enabled
};
inline constexpr std::array<LookRow, 3> kLooks{{
    {RunLook::StartUp, false, "Go", kMaroon, kGreen, true},
    {RunLook::Running, true, "Stop", kRed, kGreen, false},
    {RunLook::Stopped, false, "Go", kMaroon, kLime, true},
}};

constexpr const LookRow& LookOf(RunLook look) { return kLooks[static_cast<std::size_t>(look)]; }

static_assert([] {
  for (std::size_t k = 0; k < kLooks.size(); ++k)
    if (kLooks[k].look != static_cast<RunLook>(k)) return false;
  return true;
}(), "kLooks is indexed by RunLook");

}  // namespace tessaline
