// A number that does not convert, found in the parameter table by Refresh, by Open or by a
// run's plot: after the program's message, the page of its edit is in front and the cursor is
// in it, whichever page was in front before.
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <limits>

#include "file/taon_file.h"
#include "form_fixture.h"

namespace tessaline::testing {
namespace {

// How the bad number reaches the table: typed and found by Refresh under TableOfData, held by
// a file that Open loads under TableOfData (its table load reads it back) or under a preset
// Structure (the plot reads A back), or typed into an A edit during a run.
enum class FoundBy { Refresh, OpenTable, OpenPlot, RunPlot };

struct BadCellCase {
  const char* name;
  FoundBy foundBy;
  QString prefix;  // the edit's, before the taon digit
  QString message;
};

void PrintTo(const BadCellCase& c, std::ostream* out) { *out << c.name; }

class BadCell : public FormTest, public ::testing::WithParamInterface<BadCellCase> {
 protected:
  QTemporaryDir folder;

  QTabWidget* Pages() const { return Find<QTabWidget>(QStringLiteral("PageControl1")); }

  // A file of the Rocket preset with a NaN at the quantity of `prefix` of taon `taon`.
  QString FileWithNan(const QString& prefix, int taon) const {
    TaonState state;
    LoadPresetIntoState(*PresetFor(Structure::Rocket), state);
    TaonRecord record = RecordOfState(state);
    for (const QuantityInfo& info : kTaonQuantities) {
      if (QString::fromLatin1(info.editName.data(), static_cast<int>(info.editName.size())) ==
          prefix) {
        record.Set(info.quantity, taon - 1, std::numeric_limits<Extended>::quiet_NaN());
      }
    }
    const QString path = folder.filePath(QStringLiteral("nan.tess"));
    WriteTaonFile(QFile::encodeName(path).toStdString(), record);
    return path;
  }
};

TEST_P(BadCell, TheMessageThenItsPageInFrontAndTheCursorInIt) {
  const BadCellCase& c = GetParam();
  form->show();
  for (int taon = 1; taon <= kTaonCount; ++taon) {
    SCOPED_TRACE(taon);
    services.errors.clear();
    // Another page in front, and the focus elsewhere.
    Pages()->setCurrentIndex(taon % kTaonCount);
    Button(QStringLiteral("Go"))->setFocus();
    QLineEdit* const bad = Edit(c.prefix, taon);
    switch (c.foundBy) {
      case FoundBy::Refresh:
        Click(QStringLiteral("TableOfData"));
        Type(bad->objectName(), QStringLiteral("1,2.3"));
        Click(QStringLiteral("Refresh"));
        break;
      case FoundBy::OpenTable:
      case FoundBy::OpenPlot:
        Click(c.foundBy == FoundBy::OpenTable ? QStringLiteral("TableOfData")
                                              : QStringLiteral("Rocket"));
        services.openNames.push_back(FileWithNan(c.prefix, taon));
        Action(QStringLiteral("Open1"))->trigger();
        break;
      case FoundBy::RunPlot:
        Click(QStringLiteral("Rocket"));
        Click(QStringLiteral("Refresh"));
        RunUntil([&] {
          if (State().StepCount >= 3) bad->setText(QStringLiteral("zz"));
          return false;  // the error ends the run
        });
        break;
    }
    EXPECT_EQ(services.errors, QStringList{c.message});
    EXPECT_TRUE(Pages()->currentWidget()->isAncestorOf(bad));
    EXPECT_EQ(form->focusWidget(), bad);
    bad->setText(QStringLiteral("1"));  // so that the next taon's cell is the first bad one
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BadCell,
    ::testing::Values(
        BadCellCase{"RefreshFindsATypedC", FoundBy::Refresh, "EditC",
                    "'1,2.3' is not a valid floating point value."},
        BadCellCase{"OpenUnderTheTableFindsANanSpeed", FoundBy::OpenTable, "EditSpeedX",
                    "'NAN' is not a valid floating point value."},
        BadCellCase{"OpenUnderAPresetPlotsANanA", FoundBy::OpenPlot, "EditA",
                    "'NAN' is not a valid floating point value."},
        BadCellCase{"ARunsPlotFindsATypedA", FoundBy::RunPlot, "EditA",
                    "'zz' is not a valid floating point value."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
