#include "sweep/sweep_random.h"

namespace tessaline {

std::uint64_t SplitMix64::Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

SplitMix64 RunGenerator(std::uint64_t seed, std::int64_t run) {
  return SplitMix64(seed ^ SplitMix64::Mix(static_cast<std::uint64_t>(run)));
}

Extended JitterOffset(std::uint64_t draw, Extended eps) {
  constexpr Extended kTwoToMinus63 = 0x1p-63L;
  const Extended unit = static_cast<Extended>(draw) * kTwoToMinus63 - 1.0L;  // [-1, 1)
  return eps * unit;
}

}  // namespace tessaline
