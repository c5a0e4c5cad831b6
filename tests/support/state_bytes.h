#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "model/taon_state.h"

namespace tessaline::testing {

// Every array of numbers that the state holds.
inline constexpr TaonArray TaonState::*kAllArrays[] = {
    &TaonState::A,         &TaonState::B,         &TaonState::C,         &TaonState::D,
    &TaonState::X,         &TaonState::Y,         &TaonState::CurX,      &TaonState::CurY,
    &TaonState::CurSpeedX, &TaonState::CurSpeedY, &TaonState::NextX,     &TaonState::NextY,
    &TaonState::NextSpeedX, &TaonState::NextSpeedY,
};

// The 10 bytes of one number as a record holds them.
std::string ValueBytes(Extended value);

// Every number of the state as its value bytes, then the screen offsets, the count and the
// run flag: two states are the same state exactly when these strings are equal.
std::string StateBytes(const TaonState& state);

// FNV-1a of StateBytes, for golden results that fit on a line.
std::uint64_t StateHash(const TaonState& state);

// Equal as bit patterns, which also holds for NaNs and tells the zeros apart.
using tessaline::SameBits;

// "3B DF 4F ..." for messages.
std::string Hex(const std::uint8_t* bytes, std::size_t size);
std::string Hex(const std::string& bytes);

}  // namespace tessaline::testing
