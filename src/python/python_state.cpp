#include "python_state.h"

#include <cstring>
#include <limits>

namespace tessaline::python {

namespace {

void CopyRow(TaonArray& to, const TaonArray& from) { std::memcpy(&to, &from, sizeof to); }

}  // namespace

void FollowCommitted(TaonState& taons) {
  CopyRow(taons.X, taons.CurX);
  CopyRow(taons.Y, taons.CurY);
  CopyRow(taons.NextX, taons.CurX);
  CopyRow(taons.NextY, taons.CurY);
  CopyRow(taons.NextSpeedX, taons.CurSpeedX);
  CopyRow(taons.NextSpeedY, taons.CurSpeedY);
}

void CheckStepRoom(const TaonState& taons, std::int64_t steps) {
  if (taons.StepCount > 0 && steps > std::numeric_limits<std::int64_t>::max() - taons.StepCount) {
    PyErr_SetString(PyExc_OverflowError, "the step count would pass 2**63 - 1");
    throw py::error_already_set();
  }
}

}  // namespace tessaline::python
