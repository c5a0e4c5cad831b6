// Refresh's commit: what goes from where into the state and the record.
#include "presets/refresh_commit.h"

#include <gtest/gtest.h>

#include "error_message.h"
#include "numeric/error.h"
#include "state_bytes.h"

namespace tessaline {
namespace {

using testing::Hex;
using testing::MessageOf;
using testing::SameBits;
using testing::StateBytes;

// A state whose every array holds numbers of its own, so a copy from the wrong one shows.
TaonState MixedState() {
  TaonState state;
  int k = 1;
  // The array numbered k holds k * 100 + i, so taon 2 of the third array gets 302. Numbers of two
  // arrays cannot meet while kTaonCount stays at 100 or below.
  for (auto array : testing::kAllArrays) {
    for (int i = 0; i < kTaonCount; ++i) (state.*array)[i] = Extended(k * 100 + i);
    ++k;
  }
  // Neither value is what the commit must leave behind (0.0005 and 0), so a commit that skips one
  // of them fails.
  state.Different = 0.125L;
  state.StepCount = 77;
  return state;
}

// What the table shows: numbers unlike any of the state's.
Extended Shown(int taon, TaonQuantity quantity) {
  // The whole part tells the quantity and the eighths tell the taon: a quantity of value 2 at taon
  // 3 gives -3.375. Eighths are exact in binary, so the results can be compared bit for bit.
  return -(static_cast<int>(quantity) + 1) - Extended(taon) / 8.0L;
}

TEST(CommitRefresh, TakesTheShownPositionsAndSpeedsIntoTheRecordAndTheStatesOwnIntoTheLaw) {
  TaonState state = MixedState();
  // CommitRefresh changes the state in place, so what it should have copied can only be checked
  // against this earlier copy.
  const TaonState before = state;
  TaonRecord record;
  record.bytes[575] = 0x5a;  // an unused byte
  CommitRefresh(state, {Shown, []() -> Extended { return 0.0005L; }}, record);

  EXPECT_TRUE(SameBits(state.Different, 0.0005L));
  EXPECT_EQ(state.StepCount, 0);
  for (int i = 0; i < kTaonCount; ++i) {
    SCOPED_TRACE(i);
    // Current and next position both start from the state's X, although the table shows another
    // number for it.
    EXPECT_TRUE(SameBits(state.CurX[i], before.X[i]) && SameBits(state.NextX[i], before.X[i]));
    EXPECT_TRUE(SameBits(state.CurY[i], before.Y[i]) && SameBits(state.NextY[i], before.Y[i]));
    EXPECT_TRUE(SameBits(state.CurSpeedX[i], before.NextSpeedX[i]));
    EXPECT_TRUE(SameBits(state.CurSpeedY[i], before.NextSpeedY[i]));
    EXPECT_TRUE(SameBits(state.X[i], before.X[i]) &&
                SameBits(state.NextSpeedY[i], before.NextSpeedY[i]));
    // The parameters come from the state, not from the table.
    const struct {
      RecordRow row;
      TaonArray TaonState::*array;
    } parameters[] = {{RecordRow::A, &TaonState::A}, {RecordRow::B, &TaonState::B},
                      {RecordRow::C, &TaonState::C}, {RecordRow::D, &TaonState::D}};
    for (const auto& p : parameters)
      EXPECT_TRUE(SameBits(record.Get(p.row, i), (before.*p.array)[i])) << static_cast<int>(p.row);
    // In the record these four rows hold the table's numbers, so record and state may differ after
    // a commit.
    EXPECT_TRUE(SameBits(record.Get(RecordRow::X, i), Shown(i, TaonQuantity::X)));
    EXPECT_TRUE(SameBits(record.Get(RecordRow::Y, i), Shown(i, TaonQuantity::Y)));
    EXPECT_TRUE(SameBits(record.Get(RecordRow::SpeedX, i), Shown(i, TaonQuantity::SpeedX)));
    EXPECT_TRUE(SameBits(record.Get(RecordRow::SpeedY, i), Shown(i, TaonQuantity::SpeedY)));
  }
  EXPECT_TRUE(SameBits(record.GetDifferent(), 0.0005L));
  EXPECT_EQ(record.bytes[575], 0x5a);
}

// The commit has to finish every read before its first write: a read that throws halfway would
// otherwise leave the state or the record partly updated.
TEST(CommitRefresh, AReadThatFailsChangesNothing) {
  struct Case {
    const char* name;
    int taon;
    TaonQuantity quantity;  // the edit whose text is no number; taon -1: EditDifferent
  };
  const Case cases[] = {
      {"EditDifferent", -1, TaonQuantity::X},
      {"EditX1", 0, TaonQuantity::X},
      {"EditSpeedY7", 6, TaonQuantity::SpeedY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaonState state = MixedState();
    const std::string before = StateBytes(state);
    TaonRecord record;
    // A mark in the record, so that clearing it before a read fails would show.
    record.bytes[3] = 9;
    const TaonRecord recordBefore = record;
    const ShownTable shown{[&c](int taon, TaonQuantity quantity) {
                             // Taons count from 0, so with taon -1 this never matches and only the
                             // reader of Different throws.
                             if (taon == c.taon && quantity == c.quantity)
                               throw TessalineError("'x' is not a valid floating point value");
                             return Shown(taon, quantity);
                           },
                           [&c]() -> Extended {
                             if (c.taon < 0)
                               throw TessalineError("'x' is not a valid floating point value");
                             return 0.0005L;
                           }};
    EXPECT_EQ(MessageOf([&] { CommitRefresh(state, shown, record); }),
              "'x' is not a valid floating point value");
    EXPECT_EQ(Hex(StateBytes(state)), Hex(before));
    EXPECT_EQ(record.bytes, recordBefore.bytes);
  }
}

}  // namespace
}  // namespace tessaline
