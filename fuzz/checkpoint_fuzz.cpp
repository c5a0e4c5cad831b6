// The reader of the checkpoints that tessaline-run --resume takes, on bytes of any length
// and content: it gives a checkpoint or refuses with CheckpointError, nothing else; and what
// it gives, written again, reads back as the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/checkpoint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tessaline::Checkpoint checkpoint;
  try {
    checkpoint = tessaline::ReadCheckpoint(bytes);
  } catch (const tessaline::CheckpointError&) {
    return 0;
  }
  const std::string written = tessaline::CheckpointBytes(checkpoint);
  tessaline::Checkpoint again;
  try {
    again = tessaline::ReadCheckpoint(written);
  } catch (const tessaline::CheckpointError&) {
    __builtin_trap();
  }
  if (tessaline::CheckpointBytes(again) != written) __builtin_trap();
  return 0;
}
