#include "run/trace_writer.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <array>
#include <charconv>
#include <span>
#include <thread>
#include <utility>

#include "numeric/error.h"
#include "numeric/extended_bits.h"
#include "model/taon_quantities.h"
#include "text/general_text.h"

namespace tessaline {

namespace {

// The rows are written in blocks of about this size.
constexpr std::size_t kBlockSize = 1 << 16;

// The rows the run hands to the writer at a time, and the most such blocks it waits on.
constexpr std::size_t kRowsHandedOver = 256;
constexpr std::size_t kBlocksHandedAtMost = 4;

// Whether the writer has a thread of its own: where the run may use a second core. On one
// core the hand-over would only add its own cost; WebAssembly built without threads has none.
bool WriterThreadHelps() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return false;
#else
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return CPU_COUNT(&cores) > 1;
  return std::thread::hardware_concurrency() > 1;
#endif
}

// What a row gives of each taon, in the header's order x, y, vx, vy: the positions and speeds
// as the table shows them.
constexpr std::span kTraceColumns =
    std::span(kTaonQuantities).subspan<static_cast<std::size_t>(TaonQuantity::X)>();

// Enough significant digits to tell every extended value apart.
constexpr int kSignificantDigits = 21;

// The room of a row: the step (20 characters at most), each number after its comma with the
// room its writer needs, and the newline.
constexpr std::size_t kRowRoom = 20 + (1 + kTaonCount * kTraceColumnCount + kTraceColumnCount) *
                                          (1 + kGeneralTextRoom) + 1;

char* WriteNumber(char* to, Extended value) {
  return WriteGeneralText(to, BitsOf(value), kSignificantDigits);
}

// Writes the row at `to`, which has kRowRoom bytes, and returns its end.
char* WriteRow(char* to, const TraceRow& row) {
  to = std::to_chars(to, to + 20, row.step).ptr;
  *to++ = ',';
  to = WriteNumber(to, row.time);
  for (const auto& taon : row.taons) {
    for (const Extended value : taon) {
      *to++ = ',';
      to = WriteNumber(to, value);
    }
  }
  for (const Extended value : row.mean) {
    *to++ = ',';
    to = WriteNumber(to, value);
  }
  *to++ = '\n';
  return to;
}

}  // namespace

std::string TraceNumber(Extended value) {
  std::array<char, kGeneralTextRoom> text;
  const char* const end = WriteNumber(text.data(), value);
  return std::string(text.data(), static_cast<std::size_t>(end - text.data()));
}

TraceRow TraceRowOf(std::int64_t step, const TaonState& state, int movingCount) {
  static_assert(kTraceColumns.size() == kTraceColumnCount);
  TraceRow row{step, static_cast<Extended>(step) * state.Different, {}, {}};
  for (int i = 0; i < kTaonCount; ++i) {
    for (int c = 0; c < kTraceColumnCount; ++c)
      row.taons[i][c] = (state.*kTraceColumns[c].shown)[i];
  }
  for (int c = 0; c < kTraceColumnCount; ++c) {
    row.mean[c] = MovingMean(state.*kTraceColumns[c].shown, movingCount);
  }
  return row;
}

std::string TraceHeader() {
  std::string header = "step,time";
  for (int i = 1; i <= kTaonCount; ++i) {
    const std::string n = std::to_string(i);
    header += ",x" + n + ",y" + n + ",vx" + n + ",vy" + n;
  }
  return header + ",centre_x,centre_y,centre_vx,centre_vy\n";
}

void AppendTraceRow(std::string& text, std::int64_t step, const TaonState& state,
                    int movingCount) {
  AppendTraceRow(text, TraceRowOf(step, state, movingCount));
}

void AppendTraceRow(std::string& text, const TraceRow& row) {
  std::array<char, kRowRoom> line;
  const char* const end = WriteRow(line.data(), row);
  text.append(line.data(), static_cast<std::size_t>(end - line.data()));
}

TraceWriter::TraceWriter(const std::string& path, int movingCount,
                         std::optional<std::string_view> madeBefore)
    : movingCount_(movingCount), file_(path) {
  pending_ = madeBefore ? std::string(*madeBefore) : TraceHeader();
  before_ = madeBefore ? madeBefore->size() : 0;
  Made(pending_);
  filling_.reserve(kRowsHandedOver);
  if (!WriterThreadHelps()) return;
  // The writer takes neither SIGINT nor SIGTERM: they stop the run after the step it is in,
  // which only the run's thread sees at once. Blocked while the thread is made, it starts with
  // them blocked. (SIGPIPE, from a trace into a pipe whose reader has gone, still ends the
  // program from the writer's writes, as it did from the run's.)
  struct RestoredMask {
    sigset_t before;
    ~RestoredMask() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  } mask;
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &mask.before);
  writer_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !handed_.empty() || stopping_; });
      if (handed_.empty()) return;
      const Rows rows = std::move(handed_.front());
      handed_.pop_front();
      writing_ = true;
      changed_.notify_all();  // room for the run's next rows
      lock.unlock();
      WriteRows(rows);
      lock.lock();
      writing_ = false;
      changed_.notify_all();
    }
  });
}

TraceWriter::~TraceWriter() { Stop(); }

void TraceWriter::Row(std::int64_t step, const TaonState& state) {
  filling_.push_back(TraceRowOf(step, state, movingCount_));
  if (filling_.size() == kRowsHandedOver) HandOver();
}

// The rows so far to the writer, waiting while it has a few blocks of them in hand, so that
// a writer slower than the run holds the run back rather than the memory.
void TraceWriter::HandOver() {
  if (filling_.empty()) return;
  if (!writer_.joinable()) {
    WriteRows(filling_);
    filling_.clear();
    return;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return handed_.size() < kBlocksHandedAtMost; });
  handed_.push_back(std::exchange(filling_, Rows()));
  changed_.notify_all();
  lock.unlock();
  filling_.reserve(kRowsHandedOver);
}

void TraceWriter::WaitUntilWritten() {
  HandOver();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return handed_.empty() && !writing_; });
}

void TraceWriter::Stop() {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void TraceWriter::WriteRows(const Rows& rows) {
  // Anything thrown here (the memory, say) waits for Commit, as a failed write does.
  try {
    // Each row written in a buffer of its own and appended at once, rather than number by
    // number: one copy a row.
    std::array<char, kRowRoom> line;
    for (const TraceRow& row : rows) {
      const char* const end = WriteRow(line.data(), row);
      const std::string_view made(line.data(), static_cast<std::size_t>(end - line.data()));
      rowsMade_ = true;
      pending_ += made;
      Made(made);
      if (pending_.size() >= kBlockSize) Flush();
    }
  } catch (...) {
    if (!failure_) failure_ = std::current_exception();
  }
}

void TraceWriter::KeepCopies() {
  WaitUntilWritten();
  if (!keepCopies_ && !rowsMade_) copies_ = pending_.substr(before_);
  keepCopies_ = true;
}

void TraceWriter::Made(std::string_view made) {
  hash_.Add(made);
  sizeMade_ += static_cast<std::int64_t>(made.size());
  if (keepCopies_) copies_ += made;
}

std::string TraceWriter::TakeMade() {
  WaitUntilWritten();
  return std::exchange(copies_, std::string());
}

std::int64_t TraceWriter::SizeMade() {
  WaitUntilWritten();
  return sizeMade_;
}

std::string TraceWriter::Sha256Hex() {
  WaitUntilWritten();
  return hash_.Hex();
}

void TraceWriter::Flush() {
  if (!failure_) {
    try {
      file_.Write(pending_);
    } catch (const TessalineError&) {
      failure_ = std::current_exception();
    }
  }
  pending_.clear();
}

void TraceWriter::Commit() {
  WaitUntilWritten();
  Stop();
  if (!failure_) Flush();
  if (failure_) std::rethrow_exception(failure_);
  file_.Commit();
}

}  // namespace tessaline
