// F1 opens the guide to the experiment in the desktop's browser, through the window's services:
// the installed copy when there is one, else the build's, and the error box when neither is.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "form_fixture.h"
#include "ui/guide.h"

namespace tessaline::testing {
namespace {

class GuideTest : public FormTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.isValid());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void PressF1() const { QTest::keyClick(form.get(), Qt::Key_F1); }

  // A place under the scratch folder, and a file there.
  QString Place(const QString& relative) const { return scratch_.filePath(relative); }
  void MakeFile(const QString& relative) const {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Place(relative)).path()));
    QFile file(Place(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE html>\n");
  }

 private:
  QTemporaryDir scratch_;
};

TEST_F(GuideTest, F1InAWindowRunFromTheBuildOpensTheBuildsGuide) {
  PressF1();
  EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(services.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral(TESSALINE_TEST_GUIDE))});
  EXPECT_TRUE(QFileInfo(QStringLiteral(TESSALINE_TEST_GUIDE)).isFile()) << "the build made no guide";
  // A shortcut, not a menu: the menu bar still holds the File menu alone.
  EXPECT_EQ(form->menuBar()->actions().size(), 1);
}

// The installed guide is looked for first, then the build's; a folder in a place is no guide.
struct PlacesCase {
  const char* name;
  const char* installed;  // made at the installed place: "file", "folder" or ""
  bool built;             // a file at the build's place
  int opened;             // which place F1 opens: 0, 1, or -1 for none
};

class GuideLookup : public GuideTest, public ::testing::WithParamInterface<PlacesCase> {};

TEST_P(GuideLookup, F1OpensTheFirstPlaceThatHoldsTheGuide) {
  const PlacesCase& c = GetParam();
  const QString installed = QStringLiteral("usr/share/doc/tessaline/guide.html");
  const QString built = QStringLiteral("clone/build/docs/guide.html");
  if (QByteArray(c.installed) == "file") {
    MakeFile(installed);
  } else if (QByteArray(c.installed) == "folder") {
    ASSERT_TRUE(QDir().mkpath(Place(installed)));
  }
  if (c.built) MakeFile(built);
  const QStringList places = {Place(installed), Place(built)};
  form->setGuidePlaces(places);

  PressF1();
  if (c.opened < 0) {
    EXPECT_TRUE(services.urls.isEmpty());
    EXPECT_EQ(services.errors, QStringList{QStringLiteral(
                                   "The guide to Tessaline cannot be found; it is looked for at "
                                   "%1 and at %2.")
                                   .arg(places[0], places[1])});
  } else {
    EXPECT_TRUE(services.errors.isEmpty());
    EXPECT_EQ(services.urls, QList<QUrl>{QUrl::fromLocalFile(places[c.opened])});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, GuideLookup,
    ::testing::Values(PlacesCase{"InstalledAndBuilt", "file", true, 0},
                      PlacesCase{"InstalledOnly", "file", false, 0},
                      PlacesCase{"BuiltOnly", "", true, 1},
                      PlacesCase{"AFolderWhereTheInstalledOneGoes", "folder", true, 1},
                      PlacesCase{"Neither", "", false, -1}),
    [](const ::testing::TestParamInfo<PlacesCase>& info) { return info.param.name; });

TEST_F(GuideTest, ABrowserThatDoesNotStartIsReportedInTheErrorBox) {
  MakeFile(QStringLiteral("guide.html"));
  form->setGuidePlaces({Place(QStringLiteral("guide.html"))});
  services.browserStarts = false;
  PressF1();
  EXPECT_EQ(services.errors,
            QStringList{QStringLiteral("No web browser could be started to show the guide %1.")
                            .arg(Place(QStringLiteral("guide.html")))});
}

TEST_F(GuideTest, F1DuringARunOpensTheGuideAndTheRunGoesOn) {
  std::int64_t countAtF1 = -1;
  RunUntil([&] {
    if (countAtF1 < 0 && State().StepCount >= 10) {
      PressF1();
      countAtF1 = State().StepCount;
    }
    return countAtF1 >= 0 && State().StepCount > countAtF1 + 10;
  });
  EXPECT_EQ(services.urls.size(), 1);
  EXPECT_TRUE(services.errors.isEmpty());
  EXPECT_EQ(CurrentLook(), kStoppedLook);
}

// Where an installed program looks: under the prefix of its bin folder, where the packages and
// cmake --install put the guide.
TEST(InstalledGuide, LiesInTheDocFolderOfThePrefixOfTheProgramsFolder) {
  const struct {
    const char* folder;
    const char* guide;
  } cases[] = {
      {"/usr/bin", "/usr/share/doc/tessaline/guide.html"},
      {"/usr/local/bin", "/usr/local/share/doc/tessaline/guide.html"},
      {"/opt/tessaline/bin/", "/opt/tessaline/share/doc/tessaline/guide.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(InstalledGuide(QString::fromLatin1(c.folder)), QString::fromLatin1(c.guide));
  }
}

}  // namespace
}  // namespace tessaline::testing
