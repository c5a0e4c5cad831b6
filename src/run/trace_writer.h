#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "file/output_file.h"
#include "file/sha256.h"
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
std::string TraceHeader();
// Appends the row of the state after `step` steps, with its newline.
void AppendTraceRow(std::string& text, std::int64_t step, const TaonState& state, int movingCount);
void AppendTraceRow(std::string& text, const TraceRow& row);

// The trace of a run written to its file as it is made, with the SHA-256 of all its bytes.
// Where the run may use a second core, the run's thread only takes each row's numbers and a
// thread of the writer's own turns them into text, hashes and writes it, so that a trace of
// every step costs the run little more than its copies. Every question on what was made
// waits for the rows given before it.
class TraceWriter {
 public:
  // Opens the output and writes the header, or, for a run that goes on from a checkpoint,
  // `madeBefore`, the header and the rows made before it; throws FileError when it cannot.
  TraceWriter(const std::string& path, int movingCount,
              std::optional<std::string_view> madeBefore = std::nullopt);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Adds the row of the state after `step` steps. A write that fails is kept for Commit,
  // so the run goes on and its other outputs are not lost.
  void Row(std::int64_t step, const TaonState& state);

  // Keeps a copy of what is made, for TakeMade: a checkpoint's journal. Called before the
  // first row, it copies the header too, but not what was made before.
  void KeepCopies();
  // What was made since the last call (or since KeepCopies), which it forgets.
  std::string TakeMade();
  // The bytes made so far, header included, and their SHA-256.
  std::int64_t SizeMade();
  std::string Sha256Hex();

  // Writes what is left and puts the file in place; throws the first failure, the FileError
  // as it came.
  void Commit();

 private:
  using Rows = std::vector<TraceRow>;

  void HandOver();
  void WaitUntilWritten();
  void Stop();
  void WriteRows(const Rows& rows);
  void Made(std::string_view made);
  void Flush();

  // The run's side: the rows not yet handed over.
  int movingCount_;
  Rows filling_;

  // Between the two threads, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Rows> handed_;
  bool writing_ = false;  // the writer holds rows taken off handed_
  bool stopping_ = false;

  // The writer's side; the run's thread reads them only once every row is written.
  OutputFile file_;
  std::string pending_;
  std::exception_ptr failure_;
  Sha256Stream hash_;
  std::int64_t sizeMade_ = 0;
  bool keepCopies_ = false;
  std::string copies_;
  std::size_t before_ = 0;  // the bytes of madeBefore
  bool rowsMade_ = false;

  std::thread writer_;  // last, so that it starts once the rest is made; none on one core
};

// One number as the trace writes it.
std::string TraceNumber(Extended value);

}  // namespace tessaline
