#pragma once

#include <cstdint>

#include "numeric/extended.h"

namespace tessaline {

// splitmix64 (Steele, Lea and Flood), specified to the bit, so that every machine draws the
// same numbers: each draw adds 0x9E3779B97F4A7C15 to the state and returns Mix of it.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t state) : state_(state) {}
  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15u;
    return Mix(state_);
  }
  // The finaliser: z ^= z >> 30, z *= 0xBF58476D1CE4E5B9, z ^= z >> 27,
  // z *= 0x94D049BB133111EB, z ^= z >> 31.
  static std::uint64_t Mix(std::uint64_t z);

 private:
  std::uint64_t state_;
};

// The generator of one run: state seed XOR Mix(run), so that every run draws its own numbers
// whatever other runs a machine does.
SplitMix64 RunGenerator(std::uint64_t seed, std::int64_t run);

// A uniform offset in [-eps, eps) from one draw u: eps x (u x 2^-63 - 1), in Extended, where
// u converts exactly (64 significand bits).
Extended JitterOffset(std::uint64_t draw, Extended eps);

}  // namespace tessaline
