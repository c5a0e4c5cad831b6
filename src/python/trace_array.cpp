#include "trace_array.h"

#include <cstddef>
#include <string>

#include "run/trace_writer.h"

namespace tessaline::python {

namespace {

// One row of the array; its fields are the dtype's, at the same offsets.
struct TraceRecord {
  std::int64_t step;
  Extended time;
  TaonArray columns[kTraceColumnCount];  // x, y, speed_x, speed_y, in the trace's order
  Extended centre[kTraceColumnCount];
};

constexpr const char* kColumnNames[kTraceColumnCount] = {"x", "y", "speed_x", "speed_y"};
constexpr const char* kCentreNames[kTraceColumnCount] = {"centre_x", "centre_y", "centre_speed_x",
                                                         "centre_speed_y"};

void Fill(TraceRecord& record, const TraceRow& row) {
  record.step = row.step;
  record.time = row.time;
  for (int i = 0; i < kTaonCount; ++i) {
    for (int c = 0; c < kTraceColumnCount; ++c) record.columns[c][i] = row.taons[i][c];
  }
  for (int c = 0; c < kTraceColumnCount; ++c) record.centre[c] = row.mean[c];
}

}  // namespace

py::dtype TraceDtype() {
  py::list names, formats, offsets;
  const auto add = [&](const char* name, const char* format, std::size_t offset) {
    names.append(name);
    formats.append(format);
    offsets.append(offset);
  };
  add("step", "<i8", offsetof(TraceRecord, step));
  add("time", "g", offsetof(TraceRecord, time));
  const std::string taons = "(" + std::to_string(kTaonCount) + ",)g";
  for (int c = 0; c < kTraceColumnCount; ++c)
    add(kColumnNames[c], taons.c_str(), offsetof(TraceRecord, columns) + c * sizeof(TaonArray));
  for (int c = 0; c < kTraceColumnCount; ++c)
    add(kCentreNames[c], "g", offsetof(TraceRecord, centre) + c * sizeof(Extended));
  py::dict spec;
  spec["names"] = names;
  spec["formats"] = formats;
  spec["offsets"] = offsets;
  spec["itemsize"] = sizeof(TraceRecord);
  return py::dtype::from_args(spec);
}

py::array RunTrace(PythonState& state, std::int64_t steps, std::int64_t every,
                   const StepOptions& options) {
  if (steps < 0) throw py::value_error("steps must be 0 or more");
  if (every < 1) throw py::value_error("every must be 1 or more");
  py::array trace(TraceDtype(),
                  std::vector<py::ssize_t>{static_cast<py::ssize_t>(steps / every + 1)});
  auto* records = static_cast<TraceRecord*>(trace.mutable_data());
  const int moving = RuleOf(options.structure).movingCount;
  const std::string call = ".run(" + std::to_string(steps) + ", every=" + std::to_string(every) +
                           OptionArguments(options, state.options) + ")";

  std::optional<StepFailure> failure;
  {
    py::gil_scoped_release release;
    const auto lock = LockState(state);
    TaonState& taons = state.taons;
    CheckStepRoom(taons, steps);
    SyncAllFromCur(taons);
    const std::int64_t start = taons.StepCount;
    TraceRecord* next = records;
    Fill(*next++, TraceRowOf(start, taons, moving));
    failure = StepsNoted(state, options, call, [&] {
      return StepLoop(taons, steps, options, [&](const TaonState& after) {
        if ((after.StepCount - start) % every == 0)
          Fill(*next++, TraceRowOf(after.StepCount, after, moving));
      });
    });
  }
  if (failure) RaiseStepError(*failure);
  return trace;
}

}  // namespace tessaline::python
