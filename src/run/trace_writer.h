#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "file/output_file.h"
#include "model/taon_state.h"

namespace tessaline {

// What a trace row gives of each taon, and their means over the moving taons: x, y, vx, vy.
inline constexpr int kTraceColumnCount = 4;

// The numbers of one trace row, the state's own extended values before any text.
struct TraceRow {
  std::int64_t step;
  Extended time;  // step x time step
  std::array<std::array<Extended, kTraceColumnCount>, kTaonCount> taons;
  std::array<Extended, kTraceColumnCount> mean;  // over taons 1 to movingCount
};

TraceRow TraceRowOf(std::int64_t step, const TaonState& state, int movingCount);

// The CSV trace of a run: a header, then one row per traced step with the step, the time
// (step x time step), x, y, vx, vy of every taon and their means over the moving taons, the
// centre of the moving taons and its speed (centre_x, centre_y, as the sweep names them,
// centre_vx, centre_vy).
// Numbers are in C-locale notation with 21 significant digits, enough to read back the
// very same extended value.
class TraceWriter {
 public:
  // Opens the output and writes the header; throws FileError when it cannot.
  TraceWriter(const std::string& path, int movingCount);

  // Adds the row of the state after `step` steps. A write that fails is kept for Commit,
  // so the run goes on and its other outputs are not lost.
  void Row(std::int64_t step, const TaonState& state);

  // Writes what is left and puts the file in place; throws the first failure, the FileError
  // as it came.
  void Commit();

 private:
  void Flush();

  OutputFile file_;
  int movingCount_;
  std::string pending_;
  std::exception_ptr failure_;
};

// One number as the trace writes it.
std::string TraceNumber(Extended value);

}  // namespace tessaline
