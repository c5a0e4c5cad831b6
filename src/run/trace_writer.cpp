#include "run/trace_writer.h"

#include <span>
#include <utility>

#include "numeric/error.h"
#include "numeric/extended_bits.h"
#include "model/taon_quantities.h"
#include "text/general_text.h"

namespace tessaline {

namespace {

// The rows are written in blocks of about this size.
constexpr std::size_t kBlockSize = 1 << 16;

// What a row gives of each taon, in the header's order x, y, vx, vy: the positions and speeds
// as the table shows them.
constexpr std::span kTraceColumns =
    std::span(kTaonQuantities).subspan<static_cast<std::size_t>(TaonQuantity::X)>();

// Enough significant digits to tell every extended value apart.
constexpr int kSignificantDigits = 21;

void Append(std::string& line, Extended value) {
  AppendGeneralText(line, BitsOf(value), kSignificantDigits);
}

}  // namespace

std::string TraceNumber(Extended value) {
  std::string text;
  Append(text, value);
  return text;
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
  const TraceRow row = TraceRowOf(step, state, movingCount);
  text += std::to_string(row.step);
  text += ',';
  Append(text, row.time);
  for (const auto& taon : row.taons) {
    for (const Extended value : taon) {
      text += ',';
      Append(text, value);
    }
  }
  for (const Extended value : row.mean) {
    text += ',';
    Append(text, value);
  }
  text += '\n';
}

TraceWriter::TraceWriter(const std::string& path, int movingCount,
                         std::optional<std::string_view> madeBefore)
    : file_(path), movingCount_(movingCount) {
  pending_ = madeBefore ? std::string(*madeBefore) : TraceHeader();
  before_ = madeBefore ? madeBefore->size() : 0;
  Made(0);
}

void TraceWriter::KeepCopies() {
  if (!keepCopies_ && !rowsMade_) copies_ = pending_.substr(before_);
  keepCopies_ = true;
}

void TraceWriter::Row(std::int64_t step, const TaonState& state) {
  const std::size_t from = pending_.size();
  rowsMade_ = true;
  AppendTraceRow(pending_, step, state, movingCount_);
  Made(from);
  if (pending_.size() >= kBlockSize) Flush();
}

void TraceWriter::Made(std::size_t from) {
  const std::string_view made = std::string_view(pending_).substr(from);
  hash_.Add(made);
  sizeMade_ += static_cast<std::int64_t>(made.size());
  if (keepCopies_) copies_ += made;
}

std::string TraceWriter::TakeMade() { return std::exchange(copies_, std::string()); }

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
  if (!failure_) Flush();
  if (failure_) std::rethrow_exception(failure_);
  file_.Commit();
}

}  // namespace tessaline
