// A few time steps, and the pixel offsets of the plot, from any state a file can hold.
// The first 576 bytes (zero-padded) are a taon record that Open would load; the bytes after
// it pick the Structure, the interaction form, the hand-brake and the number of steps.
// Each step either succeeds and counts itself, or fails with one of the three
// floating-point messages and leaves every byte of the state as it was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "file/taon_record.h"
#include "numeric/error.h"
#include "numeric/extended.h"
#include "numeric/fp_check.h"
#include "model/literal_step.h"
#include "model/structure.h"
#include "model/taon_state.h"
#include "model/time_step.h"
#include "state_bytes.h"
#include "field/screen_offset.h"

namespace {

using tessaline::Extended;
using tessaline::TessalineError;

constexpr int kMostSteps = 4;

bool IsFpMessage(const char* message) {
  return std::strcmp(message, tessaline::kDivisionByZeroMessage) == 0 ||
         std::strcmp(message, tessaline::kInvalidOperationMessage) == 0 ||
         std::strcmp(message, tessaline::kOverflowMessage) == 0;
}

std::uint8_t OptionByte(const std::uint8_t* data, std::size_t size, std::size_t index) {
  const std::size_t at = tessaline::kTaonRecordSize + index;
  return at < size ? data[at] : 0;
}

void CheckScreenOffset(Extended coordinate) {
  for (const Extended factor : tessaline::kScaleFactors) {
    try {
      static_cast<void>(tessaline::ScreenOffset(coordinate, factor));
    } catch (const TessalineError& error) {
      if (std::strcmp(error.what(), tessaline::kOverflowMessage) != 0 &&
          std::strcmp(error.what(), tessaline::kInvalidOperationMessage) != 0) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessaline::TaonRecord record;
  std::memcpy(record.bytes.data(), data, std::min(size, tessaline::kTaonRecordSize));
  tessaline::TaonState state;
  tessaline::LoadRecordIntoState(record, state);

  tessaline::StepOptions options;
  options.structure = static_cast<tessaline::Structure>(OptionByte(data, size, 0) %
                                                        tessaline::kStructureCount);
  options.form = static_cast<tessaline::InteractionForm>(OptionByte(data, size, 1) %
                                                         tessaline::kInteractionFormCount);
  options.brake =
      static_cast<tessaline::HandBrake>(OptionByte(data, size, 2) % tessaline::kHandBrakeCount);
  options.showTime = (OptionByte(data, size, 3) & 0x80) != 0;
  const int steps = 1 + OptionByte(data, size, 3) % kMostSteps;

  for (int n = 0; n < steps; ++n) {
    const std::string before = tessaline::testing::StateBytes(state);
    const std::int64_t count = state.StepCount;
    // The literal law on a copy: the step must give its bytes, label and message.
    tessaline::TaonState literal = state;
    std::optional<std::string> literal_label;
    std::string literal_message;
    try {
      literal_label = tessaline::LiteralStep(literal, options);
    } catch (const TessalineError& error) {
      literal_message = error.what();
    }
    try {
      const auto label = tessaline::Step(state, options);
      if (!literal_message.empty()) __builtin_trap();
      if (state.StepCount != count + 1) __builtin_trap();
      if (label.has_value() != options.showTime) __builtin_trap();
      if (label && *label != std::to_string(state.StepCount)) __builtin_trap();
      if (label != literal_label) __builtin_trap();
      if (tessaline::testing::StateBytes(state) != tessaline::testing::StateBytes(literal))
        __builtin_trap();
    } catch (const TessalineError& error) {
      if (!IsFpMessage(error.what())) __builtin_trap();
      if (literal_message != error.what()) __builtin_trap();
      if (tessaline::testing::StateBytes(state) != before) __builtin_trap();
      break;
    }
  }

  for (int i = 0; i < tessaline::kTaonCount; ++i) {
    CheckScreenOffset(state.X[i]);
    CheckScreenOffset(state.Y[i]);
  }
  return 0;
}
