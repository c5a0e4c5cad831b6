#include "file/taon_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <string>

#include "numeric/fp_check.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using Bytes = std::array<std::uint8_t, kExtendedSize>;

// The 10 bytes of an extended number from its significand and its sign-and-exponent word.
Bytes Pattern(std::uint64_t significand, std::uint16_t sign_exponent) {
  Bytes bytes{};
  for (int k = 0; k < 8; ++k) bytes[k] = static_cast<std::uint8_t>(significand >> (8 * k));
  bytes[8] = static_cast<std::uint8_t>(sign_exponent);
  bytes[9] = static_cast<std::uint8_t>(sign_exponent >> 8);
  return bytes;
}

using testing::Hex;
using testing::SameBits;

std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

TEST(TaonRecordTest, EncodesKnownValues) {
  struct Case {
    Extended value;
    const char* bytes;
  };
  const Case cases[] = {
      {0.0005L, "3B DF 4F 8D 97 6E 12 83 F4 3F"},
      {1.0L, "00 00 00 00 00 00 00 80 FF 3F"},
      {-200.0L, "00 00 00 00 00 00 00 C8 06 C0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(EncodeExtended(c.value)), c.bytes) << static_cast<double>(c.value);
    const Bytes encoded = EncodeExtended(c.value);
    EXPECT_EQ(DecodeExtended(encoded.data()), c.value) << c.bytes;
  }
  TaonRecord record;
  record.SetDifferent(0.0005L);
  EXPECT_EQ(Hex(record.bytes.data() + 560, 10), "3B DF 4F 8D 97 6E 12 83 F4 3F");
}

// Bit patterns that an FPU round trip or a careless conversion would change or trap on.
const struct AwkwardCase {
  const char* name;
  Bytes bytes;
} kAwkward[] = {
    {"positive zero", Pattern(0, 0x0000)},
    {"negative zero", Pattern(0, 0x8000)},
    {"smallest subnormal", Pattern(1, 0x0000)},
    {"largest subnormal", Pattern(0x7FFF'FFFF'FFFF'FFFF, 0x0000)},
    {"pseudo-denormal", Pattern(0x8000'0000'0000'0001, 0x0000)},
    {"smallest normal", Pattern(0x8000'0000'0000'0000, 0x0001)},
    {"largest finite", Pattern(0xFFFF'FFFF'FFFF'FFFF, 0x7FFE)},
    {"positive infinity", Pattern(0x8000'0000'0000'0000, 0x7FFF)},
    {"negative infinity", Pattern(0x8000'0000'0000'0000, 0xFFFF)},
    {"quiet NaN", Pattern(0xC000'0000'0000'0000, 0x7FFF)},
    {"signalling NaN with payload", Pattern(0x8000'0000'DEAD'BEEF, 0x7FFF)},
    {"negative quiet NaN with payload", Pattern(0xC000'0000'0000'0123, 0xFFFF)},
    {"pseudo-infinity", Pattern(0x0000'0000'0000'0000, 0x7FFF)},
    {"pseudo-NaN", Pattern(0x4000'0000'0000'0001, 0x7FFF)},
    {"unnormal", Pattern(0x4000'0000'0000'0000, 0x3FFF)},
};

TEST(TaonRecordTest, EncodeOfDecodeIsIdentityForEveryBitPattern) {
  for (const AwkwardCase& c : kAwkward) {
    ClearFpFlags();
    const Extended value = DecodeExtended(c.bytes.data());
    EXPECT_EQ(Hex(EncodeExtended(value)), Hex(c.bytes)) << c.name;

    // Through the record and through a copy of the value, as the loaders handle it.
    TaonRecord record;
    record.Set(RecordRow::SpeedY, 6, value);
    record.SetDifferent(record.Get(RecordRow::SpeedY, 6));
    EXPECT_EQ(Hex(record.bytes.data() + 550, 10), Hex(c.bytes)) << c.name;
    EXPECT_EQ(Hex(EncodeExtended(record.GetDifferent())), Hex(c.bytes)) << c.name;
    EXPECT_EQ(RaisedFpFlags(FE_ALL_EXCEPT), 0) << c.name << " raised a floating-point flag";
  }
}

TEST(TaonRecordTest, ZeroRecordDecodesToZeros) {
  const TaonRecord record;
  for (int row = 0; row < kRecordRowCount; ++row)
    for (int i = 0; i < kTaonCount; ++i)
      EXPECT_TRUE(SameBits(record.Get(static_cast<RecordRow>(row), i), 0.0L)) << row << ", " << i;
  EXPECT_TRUE(SameBits(record.GetDifferent(), 0.0L));

  TaonState state;
  state.X.fill(7.0L);
  state.NextSpeedY.fill(7.0L);
  state.Different = 7.0L;
  LoadRecordIntoState(record, state);
  for (int i = 0; i < kTaonCount; ++i) {
    EXPECT_TRUE(SameBits(state.X[i], 0.0L));
    EXPECT_TRUE(SameBits(state.NextSpeedY[i], 0.0L));
  }
  EXPECT_TRUE(SameBits(state.Different, 0.0L));
}

TEST(TaonRecordTest, EachNumberLandsAtItsOffset) {
  struct Case {
    RecordRow row;
    int i;  // taon position
    std::size_t offset;
  };
  const Case cases[] = {
      {RecordRow::A, 0, 0},        {RecordRow::A, 6, 60},       {RecordRow::B, 0, 70},
      {RecordRow::B, 1, 80},       {RecordRow::C, 3, 170},      {RecordRow::D, 6, 270},
      {RecordRow::X, 0, 280},      {RecordRow::Y, 2, 370},      {RecordRow::SpeedX, 4, 460},
      {RecordRow::SpeedY, 0, 490}, {RecordRow::SpeedY, 6, 550},
  };
  const Bytes minus200 = EncodeExtended(-200.0L);
  for (const Case& c : cases) {
    TaonRecord record;
    record.bytes.fill(0xAA);
    record.Set(c.row, c.i, -200.0L);
    for (std::size_t k = 0; k < kTaonRecordSize; ++k) {
      const bool inside = k >= c.offset && k < c.offset + kExtendedSize;
      ASSERT_EQ(record.bytes[k], inside ? minus200[k - c.offset] : 0xAA)
          << "row " << static_cast<int>(c.row) << " taon position " << c.i << " byte " << k;
    }
    EXPECT_EQ(record.Get(c.row, c.i), Extended{-200.0L});
  }
}

TEST(TaonRecordTest, NumbersTileTheRecordAndLeaveTheUnusedBytes) {
  TaonRecord record;
  record.bytes.fill(0xAA);
  for (int row = 0; row < kRecordRowCount; ++row)
    for (int i = 0; i < kTaonCount; ++i) record.Set(static_cast<RecordRow>(row), i, 1.0L);
  record.SetDifferent(1.0L);
  const Bytes one = EncodeExtended(1.0L);
  for (std::size_t k = 0; k < 570; ++k) ASSERT_EQ(record.bytes[k], one[k % 10]) << "byte " << k;
  for (std::size_t k = 570; k < kTaonRecordSize; ++k)
    EXPECT_EQ(record.bytes[k], 0xAA) << "byte " << k;
}

// A record whose every number differs from every other, with awkward patterns among them.
TaonRecord DistinctRecord() {
  TaonRecord record;
  for (int row = 0; row < kRecordRowCount; ++row)
    for (int i = 0; i < kTaonCount; ++i)
      record.Set(static_cast<RecordRow>(row), i, Extended((row + 1) * 10 + i) + 0.125L);
  record.Set(RecordRow::B, 2, DecodeExtended(Pattern(0x8000'0000'DEAD'BEEF, 0x7FFF).data()));
  record.Set(RecordRow::X, 4, -0.0L);
  record.Set(RecordRow::SpeedY, 1, DecodeExtended(Pattern(1, 0).data()));
  record.SetDifferent(0.0005L);
  return record;
}

TEST(TaonRecordTest, LoadRecordIntoStateSetsEveryCopyAndNothingElse) {
  const TaonRecord record = DistinctRecord();
  TaonState state;
  state.ScreenX.fill(5);
  state.ScreenY.fill(-5);
  state.StepCount = 42;
  state.Stopped = true;
  ClearFpFlags();
  LoadRecordIntoState(record, state);
  EXPECT_EQ(RaisedFpFlags(FE_ALL_EXCEPT), 0);

  struct Copy {
    const char* name;
    const TaonArray& array;
    RecordRow row;
  };
  const Copy copies[] = {
      {"A", state.A, RecordRow::A},
      {"B", state.B, RecordRow::B},
      {"C", state.C, RecordRow::C},
      {"D", state.D, RecordRow::D},
      {"X", state.X, RecordRow::X},
      {"CurX", state.CurX, RecordRow::X},
      {"NextX", state.NextX, RecordRow::X},
      {"Y", state.Y, RecordRow::Y},
      {"CurY", state.CurY, RecordRow::Y},
      {"NextY", state.NextY, RecordRow::Y},
      {"CurSpeedX", state.CurSpeedX, RecordRow::SpeedX},
      {"NextSpeedX", state.NextSpeedX, RecordRow::SpeedX},
      {"CurSpeedY", state.CurSpeedY, RecordRow::SpeedY},
      {"NextSpeedY", state.NextSpeedY, RecordRow::SpeedY},
  };
  for (const Copy& copy : copies)
    for (int i = 0; i < kTaonCount; ++i)
      EXPECT_EQ(Hex(EncodeExtended(copy.array[i])),
                Hex(record.bytes.data() + 70 * static_cast<int>(copy.row) + 10 * i, 10))
          << copy.name << " of taon " << i + 1;
  EXPECT_EQ(state.Different, Extended{0.0005L});
  EXPECT_EQ(state.ScreenX[3], 5);
  EXPECT_EQ(state.ScreenY[3], -5);
  EXPECT_EQ(state.StepCount, 42);
  EXPECT_TRUE(state.Stopped);
}

TEST(TaonRecordTest, RecordOfStateTakesTheCommittedArraysAndZeroesTheUnusedBytes) {
  TaonRecord record = DistinctRecord();
  std::fill(record.bytes.begin() + 570, record.bytes.end(), 0xEE);
  TaonState state;
  LoadRecordIntoState(record, state);
  // A run moves the shown and computed copies on; the record must follow the committed ones.
  state.X.fill(-1.0L);
  state.Y.fill(-1.0L);
  state.NextX.fill(-1.0L);
  state.NextSpeedY.fill(-1.0L);

  const TaonRecord again = RecordOfState(state);
  EXPECT_EQ(Hex(again.bytes.data(), 570), Hex(record.bytes.data(), 570));
  for (std::size_t k = 570; k < kTaonRecordSize; ++k) EXPECT_EQ(again.bytes[k], 0) << "byte " << k;
}

}  // namespace
}  // namespace tessaline
