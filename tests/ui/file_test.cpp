// Save and Open through the one file record.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <limits>
#include <csignal>

#include "file/taon_file.h"
#include "form_fixture.h"
#include "presets/preset_tables.h"
#include "state_bytes.h"

namespace tessaline::testing {
namespace {

class FileTest : public FormTest {
 protected:
  QTemporaryDir folder;

  QString PathFor(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
  static QByteArray Contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  void Save(const QString& path) {
    services.saveNames.push_back(path);
    Action("Save1")->trigger();
  }
  void Open(const QString& path) {
    services.openNames.push_back(path);
    Action("Open1")->trigger();
  }

  // A record whose numbers have more digits than the table shows, with the unused bytes set.
  static TaonRecord OddRecord() {
    TaonRecord record;
    for (int row = 0; row < kRecordRowCount; ++row) {
      for (int i = 0; i < kTaonCount; ++i) {
        record.Set(static_cast<RecordRow>(row), i, Extended((row + 1) * 10) + Extended(i + 1) / 3.0L);
      }
    }
    record.SetDifferent(1.0L / 1024);
    for (std::size_t b = 570; b < kTaonRecordSize; ++b)
      record.bytes[b] = static_cast<std::uint8_t>(b);
    return record;
  }
};

TEST_F(FileTest, SaveBeforeAnyRefreshWritesZeroBytesWhichOpenLoadsAsZeros) {
  Save(PathFor("zero.tess"));
  EXPECT_EQ(Contents(PathFor("zero.tess")), QByteArray(576, '\0'));

  Click("Rocket");
  Open(PathFor("zero.tess"));
  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  EXPECT_EQ(Hex(StateBytes(State())), Hex(StateBytes(TaonState{.Stopped = true})));
  EXPECT_EQ(Edit("EditSpeedY", 4)->text(), "0");
  EXPECT_EQ(Find<QLineEdit>("EditDifferent")->text(), "0");

  Click("TableOfData");
  Open(PathFor("zero.tess"));
  EXPECT_TRUE(SameBits(State().Different, kPresetDifferent));
  EXPECT_EQ(form->fileRecord().bytes, TaonRecord().bytes);
}

TEST_F(FileTest, SaveWritesTheInitialConditionsOfTheLastRefreshEvenDuringAndAfterARun) {
  Click("Rocket");
  Click("Refresh");
  const TaonRecord expected = RecordOf(*PresetFor(Structure::Rocket));

  RunUntil([&] {
    if (State().StepCount < 20) return false;
    Save(PathFor("during.tess"));  // Save stays usable during a run
    return true;
  });
  Save(PathFor("after.tess"));
  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  EXPECT_EQ(Contents(PathFor("during.tess")), BytesOfRecord(expected));
  EXPECT_EQ(Contents(PathFor("after.tess")), BytesOfRecord(expected));
}

TEST_F(FileTest, ASaveThatFailsDuringARunShowsItsErrorAndTheRunGoesOn) {
  std::int64_t failedAt = -1;
  RunUntil([&] {
    if (failedAt < 0 && State().StepCount >= 20) {
      Save(PathFor("missing/a.tess"));
      failedAt = State().StepCount;
    }
    return failedAt >= 0 && State().StepCount >= failedAt + 20;
  });
  EXPECT_EQ(services.errors, QStringList{"File not found."});
  EXPECT_GE(State().StepCount, failedAt + 20);
}

// Refresh writes the numbers of the record and leaves its six unused bytes as they were.
TEST_F(FileTest, RefreshKeepsTheUnusedBytesOfTheRecordOpened) {
  Write(PathFor("odd.tess"), BytesOfRecord(OddRecord()));
  Click("Rocket");
  Open(PathFor("odd.tess"));
  Click("Refresh");
  Save(PathFor("saved.tess"));
  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  const QByteArray saved = Contents(PathFor("saved.tess"));
  EXPECT_EQ(saved.left(570), BytesOfRecord(RecordOf(*PresetFor(Structure::Rocket))).left(570));
  EXPECT_EQ(saved.mid(570), BytesOfRecord(OddRecord()).mid(570));
}

class OpenThenSave : public FileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OpenThenSave, SavesTheFirst576BytesOfTheFileOpened) {
  Click(GetParam());
  QByteArray file = BytesOfRecord(OddRecord());
  file.append(QByteArray(24, '\x7f'));  // a longer file is accepted
  Write(PathFor("f.tess"), file);
  State().StepCount = 9;

  Open(PathFor("f.tess"));
  Save(PathFor("g.tess"));
  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  EXPECT_EQ(Contents(PathFor("g.tess")), file.left(576));
  EXPECT_EQ(State().StepCount, 9);  // only Refresh resets the count

  const TaonRecord record = OddRecord();
  const bool fromTable = QString::fromLatin1(GetParam()) == "TableOfData";
  const auto shown = [&](Extended v) { return TextToNumber(NumberToText(v, '.'), '.'); };
  EXPECT_EQ(State().A[0], Extended{10.3333333333333L});  // 10 + 1/3 as the table shows it, 15 digits
  for (int i = 0; i < kTaonCount; ++i) {
    // The plot reads A back from the table; the table's load reads every number back.
    EXPECT_TRUE(SameBits(State().A[i], shown(record.Get(RecordRow::A, i)))) << i;
    const Extended x = record.Get(RecordRow::X, i);
    EXPECT_TRUE(SameBits(State().CurX[i], fromTable ? shown(x) : x)) << i;
    EXPECT_TRUE(SameBits(State().NextX[i], State().CurX[i])) << i;
    const Extended vy = record.Get(RecordRow::SpeedY, i);
    EXPECT_TRUE(SameBits(State().NextSpeedY[i], fromTable ? shown(vy) : vy)) << i;
  }
  EXPECT_TRUE(SameBits(State().Different, fromTable ? kPresetDifferent : 1.0L / 1024));
}

INSTANTIATE_TEST_SUITE_P(Structures, OpenThenSave, ::testing::Values("TableOfData", "Sling2"));

// What stands at the path opened: a file of `size` bytes, or another kind of thing.
enum class OpenTarget { File, Missing, FifoWithNoWriter, Folder, LinkLoop, Device };

struct FailedOpenCase {
  const char* name;
  OpenTarget target;
  int size;  // of the file
  const char* message;
};

void PrintTo(const FailedOpenCase& c, std::ostream* out) { *out << c.name; }

class FailedOpen : public FileTest, public ::testing::WithParamInterface<FailedOpenCase> {
 protected:
  // Makes the case's target; false when this user cannot make it.
  bool Make(const FailedOpenCase& c, const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    switch (c.target) {
      case OpenTarget::File:
        Write(path, BytesOfRecord(OddRecord()).left(c.size));
        return true;
      case OpenTarget::Missing:
        return true;
      case OpenTarget::FifoWithNoWriter:
        return ::mkfifo(name.constData(), 0600) == 0;
      case OpenTarget::Folder:
        return QDir().mkdir(path);
      case OpenTarget::LinkLoop:
        return ::symlink(name.constData(), name.constData()) == 0;
      case OpenTarget::Device:  // reads as zeros without end, like the system's zero device
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    }
    return false;
  }
};

// Each is refused at once: an Open that waited on a FIFO would hang the window for ever, and
// one that read a device would never end.
TEST_P(FailedOpen, ShowsTheFileMessageAndChangesNothing) {
  const FailedOpenCase& c = GetParam();
  const QString path = PathFor("opened.tess");
  if (!Make(c, path)) GTEST_SKIP() << "this user cannot make " << c.name;
  Click("Refresh");
  Type("EditD6", "typed, not read");  // LoadTable would fail on it if it ran
  const std::string state = StateBytes(State());
  const TaonRecord record = form->fileRecord();
  const QImage field = Field();

  Open(path);
  EXPECT_EQ(services.errors, QStringList{QString::fromLatin1(c.message) + "."});
  EXPECT_EQ(Hex(StateBytes(State())), Hex(state));
  EXPECT_EQ(form->fileRecord().bytes, record.bytes);
  EXPECT_EQ(Edit("EditD", 6)->text(), "typed, not read");
  EXPECT_EQ(Field(), field);

  // Named on the command line, the same, before the window is shown.
  services.errors.clear();
  form->OpenAtStart(path);
  EXPECT_EQ(services.errors, QStringList{QString::fromLatin1(c.message) + "."});
  EXPECT_EQ(Hex(StateBytes(State())), Hex(state));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedOpen,
    ::testing::Values(FailedOpenCase{"OneByteShort", OpenTarget::File, 575, kReadBeyondEndMessage},
                      FailedOpenCase{"Empty", OpenTarget::File, 0, kReadBeyondEndMessage},
                      FailedOpenCase{"Missing", OpenTarget::Missing, 0, kFileNotFoundMessage},
                      FailedOpenCase{"FifoWithNoWriter", OpenTarget::FifoWithNoWriter, 0,
                                     kFileAccessDeniedMessage},
                      FailedOpenCase{"Folder", OpenTarget::Folder, 0, kFileAccessDeniedMessage},
                      FailedOpenCase{"LinkLoop", OpenTarget::LinkLoop, 0, "I/O error 40"},
                      FailedOpenCase{"Device", OpenTarget::Device, 0, kFileAccessDeniedMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// Save through each kind of thing at the path: a link's file is written and the link kept, a
// device is written as a stream, and what cannot take a file is refused and left as it was.
TEST_F(FileTest, SaveWritesThroughLinksAndDevicesAndRefusesWhatCannotTakeAFile) {
  Click("Rocket");
  Click("Refresh");
  const QByteArray record = BytesOfRecord(form->fileRecord());
  const QByteArray old = BytesOfRecord(OddRecord());
  QDir dir(folder.path());
  Write(PathFor("real.tess"), old);
  ASSERT_EQ(::symlink("real.tess", PathFor("link.tess").toLocal8Bit().constData()), 0);
  ASSERT_EQ(::symlink("made.tess", PathFor("dangling.tess").toLocal8Bit().constData()), 0);
  ASSERT_TRUE(dir.mkdir("folder.tess"));
  ASSERT_EQ(::mkfifo(PathFor("fifo.tess").toLocal8Bit().constData(), 0600), 0);
  const bool devices = ::mknod(PathFor("full.tess").toLocal8Bit().constData(), S_IFCHR | 0666,
                               makedev(1, 7)) == 0;

  struct Case {
    const char* name;
    const char* error;  // "" for none
  };
  const Case cases[] = {{"link.tess", ""},
                        {"dangling.tess", ""},
                        {"folder.tess", "File access denied."},
                        {"fifo.tess", "File access denied."},  // nothing reads it
                        {"full.tess", "Disk full."}};
  for (const Case& c : cases) {
    if (!devices && std::string_view(c.name) == "full.tess") continue;
    services.errors.clear();
    Save(PathFor(c.name));
    EXPECT_EQ(services.errors.join(' '), QString::fromLatin1(c.error)) << c.name;
  }
  EXPECT_EQ(Contents(PathFor("real.tess")), record);
  EXPECT_EQ(Contents(PathFor("made.tess")), record);
  EXPECT_TRUE(QFileInfo(PathFor("link.tess")).isSymLink());
  EXPECT_TRUE(QFileInfo(PathFor("dangling.tess")).isSymLink());
  EXPECT_TRUE(dir.entryList({"*"}, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name)
                  .contains("folder.tess"));
  EXPECT_TRUE(QDir(PathFor("folder.tess")).isEmpty());
  struct stat status {};
  EXPECT_EQ(::lstat(PathFor("fifo.tess").toLocal8Bit().constData(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  if (devices) {
    EXPECT_EQ(::lstat(PathFor("full.tess").toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
  }
  // No temporary file is left beside them.
  EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
            devices ? 7 : 6);
}

TEST_F(FileTest, AFileOfOneByteMoreLoads) {
  QByteArray file = BytesOfRecord(OddRecord());
  file.append('\1');
  Write(PathFor("long.tess"), file);
  Click("BaronM");
  RunUntilCount(50);
  ASSERT_GT(LitPixels(), kTaonCount);  // trails
  Open(PathFor("long.tess"));
  EXPECT_TRUE(services.errors.isEmpty());
  EXPECT_LE(LitPixels(), kTaonCount);  // the field shows the positions opened, and only them
  EXPECT_EQ(BytesOfRecord(form->fileRecord()), file.left(576));
  EXPECT_TRUE(SameBits(State().Y[3], OddRecord().Get(RecordRow::Y, 3)));
}

TEST_F(FileTest, ACancelledOpenStillLoadsTheTableUnderTableOfData) {
  Type("EditDifferent", "0.25");
  Click("NewDiff");
  Type("EditX2", "2.5");
  Open(QString());
  EXPECT_EQ(services.openDialogs, 1);
  EXPECT_TRUE(SameBits(State().X[1], 2.5L));
  EXPECT_TRUE(SameBits(State().NextX[1], 2.5L));
  EXPECT_TRUE(SameBits(State().Different, kPresetDifferent));
  EXPECT_EQ(form->fileRecord().bytes, TaonRecord().bytes);
}

TEST_F(FileTest, ANanInTheARowIsShownAndStopsOpenAtThePlot) {
  TaonRecord record = OddRecord();
  record.Set(RecordRow::A, 0, std::nanl(""));
  Write(PathFor("nan.tess"), BytesOfRecord(record));

  for (const char* structure : {"Sling1", "TableOfData"}) {
    SCOPED_TRACE(structure);
    services.errors.clear();
    Click(structure);
    Open(PathFor("nan.tess"));
    EXPECT_EQ(Edit("EditA", 1)->text(), "NAN");
    // One error: the plot fails, and the table's load after it does not run.
    EXPECT_EQ(services.errors, QStringList{"'NAN' is not a valid floating point value."});
    EXPECT_TRUE(SameBits(State().Y[6], record.Get(RecordRow::Y, 6)));
    EXPECT_TRUE(SameBits(State().Different, record.GetDifferent()));
    EXPECT_EQ(form->fileRecord().bytes, record.bytes);
  }
}

// An infinity in another row loads and shows; only the table's load under TableOfData reads it
// back, and stops there with what was loaded kept.
TEST_F(FileTest, AnInfinityInTheBRowStopsOnlyTheTablesLoad) {
  TaonRecord record = OddRecord();
  record.Set(RecordRow::B, 1, std::numeric_limits<Extended>::infinity());
  Write(PathFor("inf.tess"), BytesOfRecord(record));

  for (const char* structure : {"Sling1", "TableOfData"}) {
    SCOPED_TRACE(structure);
    services.errors.clear();
    Click(structure);
    Open(PathFor("inf.tess"));
    const bool table = QString::fromLatin1(structure) == "TableOfData";
    EXPECT_EQ(services.errors,
              table ? QStringList{"'INF' is not a valid floating point value."} : QStringList{});
    EXPECT_EQ(Edit("EditB", 2)->text(), "INF");
    EXPECT_TRUE(IsInf(State().B[1]));
    EXPECT_TRUE(SameBits(State().Different, record.GetDifferent()));  // not the preset's
    EXPECT_EQ(form->fileRecord().bytes, record.bytes);
  }
}

TEST_F(FileTest, AFailedSaveLeavesTheOldFileAsItWas) {
  Write(PathFor("old.tess"), BytesOfRecord(OddRecord()));
  Click("Rocket");
  Click("Refresh");

  // A file size limit below one record makes the write fail, also for root; the signal that
  // the limit raises is ignored, so the write reports the error instead.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Save(PathFor("old.tess"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(services.errors, QStringList{"I/O error 27."});  // EFBIG has no message of its own
  EXPECT_EQ(Contents(PathFor("old.tess")), BytesOfRecord(OddRecord()));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.tess"});
}

// Every edit that the program fills shows the start of its text, sign and first digits
// included, however long the text is: after start-up, after Open and after Refresh.
TEST_F(FileTest, EveryFilledEditShowsTheStartOfItsText) {
  TaonRecord record;
  for (int row = 0; row < kRecordRowCount; ++row) {
    for (int i = 0; i < kTaonCount; ++i)
      record.Set(static_cast<RecordRow>(row), i,
                 -(0.20540736182337L + Extended(row) * 55.1378369893569L + i));
  }
  record.SetDifferent(-0.000512345678901234L);
  Write(PathFor("long.tess"), BytesOfRecord(record));
  form->show();
  const auto edits = form->findChildren<QLineEdit*>();
  ASSERT_EQ(edits.size(), 57);
  const auto expectStarts = [&](const char* when) {
    for (QLineEdit* edit : edits)
      EXPECT_EQ(edit->cursorPosition(), 0) << when << ": " << edit->objectName().toStdString();
  };
  expectStarts("start-up");
  Click("Rocket");
  Open(PathFor("long.tess"));
  ASSERT_TRUE(services.errors.isEmpty()) << services.errors.join(' ').toStdString();
  const QLineEdit* y7 = Edit("EditY", 7);
  EXPECT_GT(y7->fontMetrics().horizontalAdvance(y7->text()), y7->width());  // longer than its edit
  EXPECT_TRUE(y7->text().startsWith(QLatin1Char('-')));
  expectStarts("Open");
  Click("Refresh");
  expectStarts("Refresh");
}

TEST_F(FileTest, AFileNamedAtStartOpensAsOpenDoes) {
  Write(PathFor("odd.tess"), BytesOfRecord(OddRecord()));
  Click("Sling2");
  FakeServices otherServices;
  TMainForm other(otherServices);
  other.findChild<QAbstractButton*>(QStringLiteral("Sling2"))->click();
  otherServices.openNames.push_back(PathFor("odd.tess"));
  other.findChild<QAction*>(QStringLiteral("Open1"))->trigger();

  form->OpenAtStart(PathFor("odd.tess"));
  EXPECT_TRUE(services.errors.isEmpty());
  EXPECT_EQ(services.openDialogs, 0);
  EXPECT_EQ(Hex(StateBytes(State())), Hex(StateBytes(other.state())));
  EXPECT_EQ(form->fileRecord().bytes, OddRecord().bytes);
  EXPECT_EQ(Edit("EditX", 4)->text(),
            other.findChild<QLineEdit*>(QStringLiteral("EditX4"))->text());
}

TEST_F(FileTest, AMissingFileNamedAtStartShowsItsMessageAndLeavesTheStartUpState) {
  const std::string state = StateBytes(State());
  form->OpenAtStart(PathFor("missing.tess"));
  EXPECT_EQ(services.errors, QStringList{QStringLiteral("File not found.")});
  EXPECT_EQ(Hex(StateBytes(State())), Hex(state));
  EXPECT_EQ(form->fileRecord().bytes, TaonRecord().bytes);
}

}  // namespace
}  // namespace tessaline::testing
