#include "file/taon_record.h"

#include <cassert>

namespace tessaline {

namespace {

static_assert(kDifferentOffset + kExtendedSize <= kTaonRecordSize);

constexpr std::size_t kRowSize = kExtendedSize * kTaonCount;  // 70

std::size_t OffsetOf(RecordRow row, int i) {
  assert(i >= 0 && i < kTaonCount);
  return static_cast<std::size_t>(row) * kRowSize + kExtendedSize * static_cast<std::size_t>(i);
}

// Bit copies, never a load into the arithmetic and back, so that every bit pattern
// (signalling NaNs and the encodings that the x87 does not support included) survives
// unchanged.
void BytesToExtended(const std::uint8_t* bytes, Extended& value) { value = LoadBytes(bytes); }

void ExtendedToBytes(const Extended& value, std::uint8_t* bytes) { StoreBytes(value, bytes); }

}  // namespace

std::array<std::uint8_t, kExtendedSize> EncodeExtended(Extended value) {
  std::array<std::uint8_t, kExtendedSize> bytes{};
  ExtendedToBytes(value, bytes.data());
  return bytes;
}

Extended DecodeExtended(const std::uint8_t* bytes) {
  Extended value;
  BytesToExtended(bytes, value);
  return value;
}

Extended TaonRecord::Get(RecordRow row, int i) const {
  return DecodeExtended(bytes.data() + OffsetOf(row, i));
}

void TaonRecord::Set(RecordRow row, int i, Extended value) {
  ExtendedToBytes(value, bytes.data() + OffsetOf(row, i));
}

Extended TaonRecord::GetDifferent() const {
  return DecodeExtended(bytes.data() + kDifferentOffset);
}

void TaonRecord::SetDifferent(Extended value) {
  ExtendedToBytes(value, bytes.data() + kDifferentOffset);
}

void LoadRecordIntoState(const TaonRecord& record, TaonState& state) {
  // Every copy of a position or speed is made from the record's bytes, so the shown,
  // committed and computed copies agree bit for bit whatever the number is.
  for (const QuantityInfo& info : kTaonQuantities) {
    ForEachLoaded(info, [&](TaonArray TaonState::*member) {
      for (int i = 0; i < kTaonCount; ++i)
        BytesToExtended(record.bytes.data() + OffsetOf(info.quantity, i), (state.*member)[i]);
    });
  }
  BytesToExtended(record.bytes.data() + kDifferentOffset, state.Different);
}

TaonRecord RecordOfState(const TaonState& state) {
  // The rows hold the numbers as the parameter table shows them.
  TaonRecord record;
  for (const QuantityInfo& info : kTaonQuantities)
    for (int i = 0; i < kTaonCount; ++i)
      ExtendedToBytes((state.*info.shown)[i], record.bytes.data() + OffsetOf(info.quantity, i));
  ExtendedToBytes(state.Different, record.bytes.data() + kDifferentOffset);
  return record;
}

}  // namespace tessaline
