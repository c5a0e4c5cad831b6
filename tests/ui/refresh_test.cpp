// Refresh under every Structure, the parameter table's load and its failures, New Different.
#include <QCheckBox>
#include <QLabel>
#include <algorithm>
#include <string_view>

#include "form_fixture.h"
#include "presets/preset_tables.h"
#include "state_bytes.h"

namespace tessaline::testing {
namespace {

using RefreshTest = FormTest;

// Puts a value into every number of the state that no load leaves alone by chance.
void Scramble(TaonState& s) {
  for (const auto array : kAllArrays) (s.*array).fill(77.25L);
  s.Different = 3.0L;
  s.StepCount = 41;
}

struct RefreshCase {
  const char* button;
  Structure structure;
};

void PrintTo(const RefreshCase& c, std::ostream* out) { *out << c.button; }

class RefreshEveryStructure : public FormTest, public ::testing::WithParamInterface<RefreshCase> {};

// Each preset Structure loads its own table; TableOfData right after start-up takes back the
// start-up numbers that the table shows.
TEST_P(RefreshEveryStructure, LoadsExactlyItsInitialState) {
  const RefreshCase& c = GetParam();
  const PresetTable* preset = PresetFor(c.structure);
  const PresetTable& expected = preset != nullptr ? *preset : StartUpTable();
  // A run first, so that the count shows and the field holds trails for Refresh to undo.
  Find<QCheckBox>("ShowTime")->setChecked(true);
  RunUntilCount(20);
  ASSERT_NE(Find<QLabel>("LTime")->text(), "0");
  ASSERT_GT(LitPixels(), kTaonCount);
  Type("EditDifferent", "0.25");
  Scramble(State());
  Click(QString::fromLatin1(c.button));
  Click("Refresh");

  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  TaonState wanted = State();  // keeps what Refresh must not touch: screen offsets, Stopped
  for (int i = 0; i < kTaonCount; ++i) {
    wanted.A[i] = expected.A[i];
    wanted.B[i] = expected.B[i];
    wanted.C[i] = expected.C[i];
    wanted.D[i] = expected.D[i];
    wanted.X[i] = wanted.CurX[i] = wanted.NextX[i] = expected.X[i];
    wanted.Y[i] = wanted.CurY[i] = wanted.NextY[i] = expected.Y[i];
    wanted.CurSpeedX[i] = wanted.NextSpeedX[i] = expected.SpeedX[i];
    wanted.CurSpeedY[i] = wanted.NextSpeedY[i] = expected.SpeedY[i];
  }
  wanted.Different = kPresetDifferent;
  wanted.StepCount = 0;
  EXPECT_EQ(Hex(StateBytes(State())), Hex(StateBytes(wanted)));
  EXPECT_EQ(Hex(BytesOf(form->fileRecord())), Hex(BytesOf(RecordOf(expected))));
  EXPECT_EQ(Find<QLabel>("LTime")->text(), "0");
  EXPECT_EQ(Edit("EditSpeedY", 1)->text(), Text(*form, expected.SpeedY[0]));
  EXPECT_EQ(Edit("EditX", 3)->text(), Text(*form, expected.X[2]));
  EXPECT_EQ(Find<QLineEdit>("EditDifferent")->text(), Text(*form, kPresetDifferent));
  EXPECT_TRUE(Button(QString::fromLatin1(c.button))->isChecked());
  EXPECT_TRUE(State().Stopped);

  // The field shows the new positions only: at most one pixel per taon.
  EXPECT_LE(LitPixels(), kTaonCount);
  EXPECT_GE(LitPixels(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Structures, RefreshEveryStructure,
    ::testing::Values(RefreshCase{"TableOfData", Structure::TableOfData},
                      RefreshCase{"Rocket", Structure::Rocket},
                      RefreshCase{"ReversibleRotor", Structure::ReversibleRotor},
                      RefreshCase{"DispersibleRotor", Structure::DispersibleRotor},
                      RefreshCase{"Sling1", Structure::Sling1},
                      RefreshCase{"Sling2", Structure::Sling2},
                      RefreshCase{"BaronM", Structure::BaronM},
                      RefreshCase{"BaronMandHorse", Structure::BaronMandHorse},
                      RefreshCase{"ElementarySwifter", Structure::ElementarySwifter},
                      RefreshCase{"NoSwifter", Structure::NoSwifter}),
    [](const auto& info) { return std::string(info.param.button); });

TEST_F(RefreshTest, TableOfDataTakesTheTypedNumbersAndShowsThemBack) {
  const QString sep(form->separator());
  Type("EditX3", "1" + sep + "50");
  Type("EditA2", " 2");
  Type("EditB1", "0" + sep + "12345678901234567");  // more digits than the table shows
  Type("EditSpeedY5", "-2" + sep + "5E-3");
  Type("EditX1", "0" + sep + "12345678901234567");
  Click("Refresh");

  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  const TaonState& s = State();
  // The state holds the numbers as typed; the record takes the parameters from the state and
  // the positions and speeds as the table shows them, to 15 digits.
  EXPECT_TRUE(SameBits(s.X[0], 0.12345678901234567L));
  EXPECT_TRUE(SameBits(form->fileRecord().Get(RecordRow::X, 0), 0.123456789012346L));
  EXPECT_TRUE(SameBits(form->fileRecord().Get(RecordRow::B, 0), 0.12345678901234567L));
  EXPECT_TRUE(SameBits(s.X[2], 1.5L) && SameBits(s.CurX[2], 1.5L) && SameBits(s.NextX[2], 1.5L));
  EXPECT_TRUE(SameBits(s.A[1], 2.0L));
  EXPECT_TRUE(SameBits(s.B[0], 0.12345678901234567L));
  EXPECT_TRUE(SameBits(s.CurSpeedY[4], -2.5e-3L) && SameBits(s.NextSpeedY[4], -2.5e-3L));
  EXPECT_EQ(Edit("EditX", 3)->text(), "1" + sep + "5");
  EXPECT_EQ(Edit("EditA", 2)->text(), "2");
  EXPECT_EQ(Edit("EditB", 1)->text(), "0" + sep + "123456789012346");
  EXPECT_TRUE(SameBits(form->fileRecord().Get(RecordRow::X, 2), 1.5L));
  EXPECT_TRUE(SameBits(form->fileRecord().Get(RecordRow::SpeedY, 4), -2.5e-3L));
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Each entry of the table alone, found by its edit's object name and labelled with its
// caption: a number typed there reaches that entry of the state and of the record through
// Refresh, and nothing else changes.
TEST_F(RefreshTest, EveryEditTakesItsEntryIntoTheStateAndTheRecord) {
  Click("Refresh");  // the record of the start-up table
  TaonRecord wanted = form->fileRecord();
  for (const QuantityInfo& info : kTaonQuantities) {
    for (int taon = 1; taon <= kTaonCount; ++taon) {
      const QString digit = QString::number(taon);
      const QString name = Latin1(info.editName) + digit;
      SCOPED_TRACE(name.toStdString());
      QLineEdit* edit = Find<QLineEdit>(name);
      ASSERT_NE(edit, nullptr);
      const QString caption = Latin1(info.caption) + digit;
      const auto labels = edit->parentWidget()->findChildren<QLabel*>();
      EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                              [&](const QLabel* label) { return label->text() == caption; }))
          << caption.toStdString();

      // Exact in the table's 15 digits, and unlike every start-up number.
      const Extended value =
          Extended(0.25L) + Extended(static_cast<int>(info.quantity) * 10 + taon + 20);
      Type(name, Text(*form, value));
      Click("Refresh");
      ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
      wanted.Set(info.quantity, taon - 1, value);
      EXPECT_EQ(Hex(BytesOf(form->fileRecord())), Hex(BytesOf(wanted)));
      TaonState loaded = State();
      LoadRecordIntoState(wanted, loaded);
      EXPECT_EQ(Hex(StateBytes(State())), Hex(StateBytes(loaded)));
      EXPECT_EQ(edit->text(), Text(*form, value));
    }
  }
}

TEST_F(RefreshTest, TableOfDataAfterARunPutsTheTaonsBackWhereTheTableSays) {
  Click("Refresh");
  const std::string initial = StateBytes(State());
  const TaonRecord record = form->fileRecord();
  RunUntilCount(30);
  ASSERT_NE(StateBytes(State()), initial);

  Click("Refresh");
  EXPECT_EQ(Hex(StateBytes(State())), Hex(initial));
  Click("Refresh");
  EXPECT_EQ(Hex(StateBytes(State())), Hex(initial));
  EXPECT_EQ(form->fileRecord().bytes, record.bytes);
}

TEST_F(RefreshTest, ABadTextStopsRefreshWithTheConversionMessageAndChangesNothing) {
  Click("Refresh");  // fills the record, so that its keeping can be seen
  State().StepCount = 12;
  Find<QLabel>("LTime")->setText("12");
  Type("EditX1", "1.5");
  Type("EditC3", "abc");
  const std::string before = StateBytes(State());
  const TaonRecord record = form->fileRecord();
  const QImage field = Field();

  Click("Refresh");

  EXPECT_EQ(services.errors, QStringList{"'abc' is not a valid floating point value."});
  EXPECT_EQ(Hex(StateBytes(State())), Hex(before));
  EXPECT_EQ(form->fileRecord().bytes, record.bytes);
  EXPECT_EQ(Find<QLabel>("LTime")->text(), "12");
  EXPECT_EQ(Edit("EditC", 3)->text(), "abc");
  EXPECT_EQ(Edit("EditX", 1)->text(), "1.5");
  EXPECT_EQ(Field(), field);
}

// The table is read taon by taon, and within a taon from A to speed Y.
TEST_F(RefreshTest, OfTwoBadTextsTheOneReadFirstIsReported) {
  struct Case {
    const char* first_edit;
    const char* second_edit;
  };
  for (const Case c : {Case{"EditSpeedY1", "EditA2"}, Case{"EditB4", "EditD4"}}) {
    SCOPED_TRACE(c.first_edit);
    services.errors.clear();
    Type(c.second_edit, "second");
    Type(c.first_edit, "first");
    Click("Refresh");
    EXPECT_EQ(services.errors, QStringList{"'first' is not a valid floating point value."});
    Type(c.first_edit, "1");
    Type(c.second_edit, "1");
  }
}

TEST_F(RefreshTest, AnEmptyEditIsRefusedWithTwoQuotes) {
  Type("EditSpeedX7", "");
  Click("Refresh");
  EXPECT_EQ(services.errors, QStringList{"'' is not a valid floating point value."});
}

TEST_F(RefreshTest, NewDifferentTakesTheTimeStepFromItsEdit) {
  const QString sep(form->separator());
  Type("EditDifferent", "0" + sep + "25");
  Click("NewDiff");
  EXPECT_TRUE(SameBits(State().Different, 0.25L));

  Type("EditDifferent", "x");
  Click("NewDiff");
  EXPECT_EQ(services.errors, QStringList{"'x' is not a valid floating point value."});
  EXPECT_TRUE(SameBits(State().Different, 0.25L));

  // Refresh sets the time step back whatever the edit held.
  Type("EditDifferent", "0" + sep + "25");
  Click("Refresh");
  EXPECT_TRUE(SameBits(State().Different, kPresetDifferent));
}

}  // namespace
}  // namespace tessaline::testing
