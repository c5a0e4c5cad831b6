// The file reader and what Open does with the numbers, on files of any length and content.
// A file of 576 bytes or more loads, and its record is its first 576 bytes; a shorter one
// fails with "Read beyond end of file"; nothing else may happen. Loading the record then
// puts exactly the file's numbers into the state, bit for bit, and changes nothing else.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file/taon_file.h"
#include "file/taon_record.h"
#include "numeric/error.h"
#include "numeric/extended.h"
#include "model/taon_state.h"
#include "state_bytes.h"

namespace {

using tessaline::Extended;
using tessaline::kTaonCount;
using tessaline::kTaonRecordSize;
using tessaline::RecordRow;
using tessaline::TaonRecord;
using tessaline::TaonState;

// One folder per fuzzing process, made at the first input under $TMPDIR (or /tmp), so that
// parallel jobs never share a file. libFuzzer may end the process without running exit
// handlers, so whoever sets TMPDIR clears it afterwards.
const std::string& FilePath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                       "/tessaline-fuzz-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    return name + "/input.tess";
  }();
  return path;
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(FilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) std::abort();
}

// A value that no record byte pattern is likely to equal by chance in the fields it fills.
constexpr Extended kMarker = -1234.5678L;

TaonState MarkedState() {
  TaonState state;
  for (const auto array : tessaline::testing::kAllArrays) (state.*array).fill(kMarker);
  state.ScreenX.fill(-77);
  state.ScreenY.fill(88);
  state.Different = kMarker;
  state.StepCount = 123456789;
  state.Stopped = true;
  return state;
}

bool HoldsBytes(Extended value, const TaonRecord& record, std::size_t offset) {
  unsigned char bytes[tessaline::kExtendedValueBytes];
  tessaline::StoreBytes(value, bytes);
  return std::memcmp(bytes, record.bytes.data() + offset, sizeof bytes) == 0;
}

std::size_t Offset(RecordRow row, int i) {
  return static_cast<std::size_t>(row) * 70 + static_cast<std::size_t>(i) * 10;
}

void CheckLoaded(const TaonRecord& record) {
  TaonState state = MarkedState();
  const TaonState before = state;
  tessaline::LoadRecordIntoState(record, state);

  for (int i = 0; i < kTaonCount; ++i) {
    const struct {
      Extended value;
      RecordRow row;
    } expected[] = {
        {state.A[i], RecordRow::A},
        {state.B[i], RecordRow::B},
        {state.C[i], RecordRow::C},
        {state.D[i], RecordRow::D},
        {state.X[i], RecordRow::X},
        {state.Y[i], RecordRow::Y},
        {state.CurX[i], RecordRow::X},
        {state.CurY[i], RecordRow::Y},
        {state.NextX[i], RecordRow::X},
        {state.NextY[i], RecordRow::Y},
        {state.CurSpeedX[i], RecordRow::SpeedX},
        {state.NextSpeedX[i], RecordRow::SpeedX},
        {state.CurSpeedY[i], RecordRow::SpeedY},
        {state.NextSpeedY[i], RecordRow::SpeedY},
    };
    for (const auto& e : expected) {
      if (!HoldsBytes(e.value, record, Offset(e.row, i))) __builtin_trap();
    }
  }
  if (!HoldsBytes(state.Different, record, tessaline::kDifferentOffset)) __builtin_trap();
  if (state.ScreenX != before.ScreenX || state.ScreenY != before.ScreenY ||
      state.StepCount != before.StepCount || state.Stopped != before.Stopped) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInput(data, size);

  TaonRecord record;
  try {
    record = tessaline::ReadTaonFile(FilePath());
  } catch (const tessaline::TessalineError& error) {
    if (size >= kTaonRecordSize) __builtin_trap();
    if (std::strcmp(error.what(), tessaline::kReadBeyondEndMessage) != 0) __builtin_trap();
    // What Open would have done with the bytes had the file been long enough.
    std::memcpy(record.bytes.data(), data, size);
    CheckLoaded(record);
    return 0;
  }
  if (size < kTaonRecordSize) __builtin_trap();
  if (std::memcmp(record.bytes.data(), data, kTaonRecordSize) != 0) __builtin_trap();
  CheckLoaded(record);
  return 0;
}
