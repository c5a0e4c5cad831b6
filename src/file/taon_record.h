#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "model/taon_quantities.h"
#include "model/taon_state.h"

namespace tessaline {

inline constexpr std::size_t kTaonRecordSize = 576;
inline constexpr std::size_t kExtendedSize = kExtendedValueBytes;  // of one number in a record

// The eight rows of a record are the table's quantities in table order; each holds taons 1
// to 7.
using RecordRow = TaonQuantity;
inline constexpr int kRecordRowCount = kTaonQuantityCount;
inline constexpr std::size_t kDifferentOffset = 560;

// The 10 bytes of an extended number (their layout in extended_bits.h). Exact for every bit
// pattern.
std::array<std::uint8_t, kExtendedSize> EncodeExtended(Extended value);
Extended DecodeExtended(const std::uint8_t* bytes);

// One set of initial conditions as its 576 file bytes.
struct TaonRecord {
  std::array<std::uint8_t, kTaonRecordSize> bytes{};

  Extended Get(RecordRow row, int i) const;  // i: taon position 0 to 6
  void Set(RecordRow row, int i, Extended value);
  Extended GetDifferent() const;
  void SetDifferent(Extended value);
};

// Puts the record's numbers into the state as Open does: parameters, shown, committed and
// computed positions and speeds, and the time step. Nothing else of the state changes.
void LoadRecordIntoState(const TaonRecord& record, TaonState& state);

// The record of a state reached by a run: A to D as held, positions and speeds from the
// committed arrays, the time step from Different, the unused bytes zero.
TaonRecord RecordOfState(const TaonState& state);

}  // namespace tessaline
