// The eight quantities, each through every way in and out that the quantity table drives: a
// preset row, the record's load and save, the --show table and a sweep NAME. Each entry is
// changed alone, and every route must give the same state, the same record bytes and the
// same text.
#include "model/taon_quantities.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file/taon_record.h"
#include "presets/preset_tables.h"
#include "run/show_table.h"
#include "state_bytes.h"
#include "sweep/sweep_plan.h"
#include "text/number_text.h"

namespace tessaline {
namespace {

using testing::Hex;
using testing::SameBits;
using testing::StateBytes;

// The start-up table with one entry changed.
PresetTable TableWith(const QuantityInfo& info, int taon, Extended value) {
  PresetTable table = StartUpTable();
  (table.*info.row)[static_cast<std::size_t>(taon)] = value;
  return table;
}

TaonState StateOf(const PresetTable& table) {
  TaonState state;
  LoadPresetIntoState(table, state);
  return state;
}

// A value that no start-up entry holds, exact in the table's 15 digits (A runs through them)
// and different for every entry.
Extended ValueFor(const QuantityInfo& info, int taon) {
  return Extended(0.5L) + Extended(static_cast<int>(info.quantity) * 10 + taon + 20);
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (const std::string_view field : SplitAt(line, '\t')) fields.emplace_back(field);
  return fields;
}

std::string Digit(int taon) { return std::to_string(taon + 1); }

TEST(QuantityTable, EveryEntryRoundTripsThroughTheRecord) {
  const TaonRecord base = RecordOfState(StateOf(StartUpTable()));
  for (const QuantityInfo& info : kTaonQuantities) {
    for (int taon = 0; taon < kTaonCount; ++taon) {
      SCOPED_TRACE(std::string(info.name) + Digit(taon));
      const Extended value = ValueFor(info, taon);
      const TaonState wanted = StateOf(TableWith(info, taon, value));
      ASSERT_NE(Hex(StateBytes(wanted)), Hex(StateBytes(StateOf(StartUpTable()))));

      // The save puts the number into its row and changes no other byte.
      TaonRecord written = base;
      written.Set(info.quantity, taon, value);
      const TaonRecord saved = RecordOfState(wanted);
      EXPECT_EQ(Hex(saved.bytes.data(), saved.bytes.size()),
                Hex(written.bytes.data(), written.bytes.size()));
      EXPECT_TRUE(SameBits(saved.Get(info.quantity, taon), value));

      // The load of that record gives back the state of the preset row.
      TaonState loaded;
      LoadRecordIntoState(written, loaded);
      EXPECT_EQ(Hex(StateBytes(loaded)), Hex(StateBytes(wanted)));
    }
  }
}

TEST(QuantityTable, EveryEntryStandsUnderItsHeadInTheShownTable) {
  for (const QuantityInfo& info : kTaonQuantities) {
    const std::size_t column = 1 + static_cast<std::size_t>(info.quantity);
    for (int taon = 0; taon < kTaonCount; ++taon) {
      SCOPED_TRACE(std::string(info.name) + Digit(taon));
      const Extended value = ValueFor(info, taon);
      const std::string text = ShowTableText(StateOf(TableWith(info, taon, value)), '.');
      const std::vector<std::string_view> lines = SplitAt(text, '\n');
      ASSERT_GE(lines.size(), 1u + kTaonCount);
      const std::vector<std::string> head = Fields(lines[0]);
      ASSERT_EQ(head.size(), 1u + kTaonQuantityCount);
      EXPECT_EQ(head[column], info.name);
      for (int other = 0; other < kTaonCount; ++other) {
        const std::vector<std::string> fields = Fields(lines[1 + static_cast<std::size_t>(other)]);
        ASSERT_EQ(fields.size(), 1u + kTaonQuantityCount);
        const Extended shown = other == taon ? value : (StartUpTable().*info.row)[other];
        EXPECT_EQ(fields[column], NumberToText(shown, '.')) << "taon " << other + 1;
      }
    }
  }
}

TEST(QuantityTable, EveryKnobSetsExactlyItsEntry) {
  const TaonState base = StateOf(StartUpTable());
  for (const QuantityInfo& info : kTaonQuantities) {
    for (int taon = 0; taon < kTaonCount; ++taon) {
      const std::string name = std::string(info.knobPrefix) + Digit(taon);
      SCOPED_TRACE(name);
      const std::optional<KnobTarget> target = KnobNamed(name);
      ASSERT_TRUE(target.has_value());
      EXPECT_EQ(target->knob, Knob::TableEntry);
      EXPECT_EQ(target->quantity, info.quantity);
      EXPECT_EQ(target->taon, taon);

      const Extended value = ValueFor(info, taon);
      SweepPlan plan;
      plan.varies = {ParseVary(name + "=" + NumberToText(value, '.'))};
      const RunStart start = StartOfRun(plan, base, 0);
      EXPECT_EQ(Hex(StateBytes(start.state)),
                Hex(StateBytes(StateOf(TableWith(info, taon, value)))));
      EXPECT_TRUE(SameBits(KnobValueIn(start.state, *target), value));
    }
  }
}

}  // namespace
}  // namespace tessaline
