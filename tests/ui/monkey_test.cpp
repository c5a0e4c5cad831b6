// A monkey: clicks, texts, keys, file names, redraws and runs chosen at random drive the
// window for a while, and after every action the test checks what must always hold.
// TESSALINE_MONKEY_SECONDS sets how long it plays (default 60), TESSALINE_MONKEY_SEED the
// seed; TESSALINE_MONKEY_TRACE=1 prints every action as it starts. A run lasts a number of
// passes of its loop, never a time, so one seed gives the same actions on any machine.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

#include "form_fixture.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDefaultSeed = 1234567;
constexpr std::uint64_t kDefaultSeconds = 60;
constexpr std::size_t kRememberedActions = 12;
constexpr int kLongestRunScale = 12;     // a run lasts 1 to 2^12 passes of its loop
constexpr int kMostPassesBetweenActions = 40;
constexpr int kNameMax = 255;            // bytes of one name in a path on Linux

std::uint64_t EnvironmentNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string Describe(const Look& look) {
  std::ostringstream out;
  PrintTo(look, &out);
  return out.str();
}

// Every message the error box may show, as the box shows it, with its full stop.
struct MessageRow {
  const char* kind;
  QRegularExpression pattern;
};

const std::vector<MessageRow>& Messages() {
  static const std::vector<MessageRow> rows = {
      {"division by zero", QRegularExpression("^Floating point division by zero\\.$")},
      {"invalid operation", QRegularExpression("^Invalid floating point operation\\.$")},
      {"overflow", QRegularExpression("^Floating point overflow\\.$")},
      {"conversion", QRegularExpression("^'(.*)' is not a valid floating point value\\.$",
                                        QRegularExpression::DotMatchesEverythingOption)},
      {"file", QRegularExpression("^(File not found|Invalid filename|Too many open files|"
                                  "File access denied|Read beyond end of file|Disk full|"
                                  "I/O error -?[0-9]+)\\.$")},
  };
  return rows;
}

const MessageRow* KindOf(const QString& message) {
  for (const MessageRow& row : Messages()) {
    if (row.pattern.match(message).hasMatch()) return &row;
  }
  return nullptr;
}

bool IsFileMessage(const QString& message) {
  const MessageRow* row = KindOf(message);
  return row != nullptr && qstrcmp(row->kind, "file") == 0;
}

// A file or folder as a listing sees it. Only the names of folders count: their times change
// whenever a file comes or goes inside them.
struct Entry {
  bool folder = false;
  std::uintmax_t size = 0;
  fs::file_time_type modified{};

  bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;

Entry EntryOf(const fs::path& path) {
  if (fs::is_directory(path)) return {true};
  return {false, fs::file_size(path), fs::last_write_time(path)};
}

Listing ListingOf(const fs::path& folder, bool recursive) {
  Listing listing;
  const auto add = [&](const fs::directory_entry& entry) {
    listing[entry.path().lexically_relative(folder).string()] = EntryOf(entry.path());
  };
  if (recursive) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) add(entry);
  } else {
    for (const auto& entry : fs::directory_iterator(folder)) add(entry);
  }
  return listing;
}

std::string Difference(const Listing& expected, const Listing& actual) {
  std::ostringstream out;
  for (const auto& [name, entry] : actual) {
    const auto found = expected.find(name);
    if (found == expected.end()) {
      out << " unexpected " << name << " (" << entry.size << " bytes);";
    } else if (!(found->second == entry)) {
      out << " changed " << name << " (" << found->second.size << " -> " << entry.size
          << " bytes);";
    }
  }
  for (const auto& [name, entry] : expected) {
    if (!actual.contains(name)) out << " missing " << name << ';';
  }
  return out.str();
}

// What Save or Open of a name must report: nothing, one file message of the program's choice,
// or a given message.
const char* const kNoFileMessage = nullptr;
const char* const kAnyFileMessage = "any file message";

const char* ExpectedFileMessage(const QString& name, bool save) {
  if (name.isEmpty()) return kNoFileMessage;  // the dialog was cancelled
  const QFileInfo info(name);
  if (info.fileName().toUtf8().size() > kNameMax || name.endsWith('/') || info.isDir()) {
    return kAnyFileMessage;
  }
  if (save) return info.absoluteDir().exists() ? kNoFileMessage : kAnyFileMessage;
  if (!info.exists()) return "File not found.";
  return info.size() < static_cast<qint64>(kTaonRecordSize) ? "Read beyond end of file."
                                                            : kNoFileMessage;
}

class MonkeyTest : public FormTest {
 protected:
  struct MonkeyAction {
    const char* name;
    int weight;
    std::function<void()> act;
  };
  struct TextRow {
    int weight;
    std::function<QString()> make;
  };

  void SetUp() override {
    seed_ = EnvironmentNumber("TESSALINE_MONKEY_SEED", kDefaultSeed);
    seconds_ = EnvironmentNumber("TESSALINE_MONKEY_SECONDS", kDefaultSeconds);
    trace_ = EnvironmentNumber("TESSALINE_MONKEY_TRACE", 0) != 0;
    rng_.seed(seed_);
    ASSERT_TRUE(folder_.isValid());
    root_ = fs::path(folder_.path().toStdString());

    // The folder the test was started in must come out as it went in; relative names in
    // the dialogs land in the test's own folder.
    startFolder_ = fs::current_path();
    startListing_ = ListingOf(startFolder_, false);
    fs::current_path(root_);

    fs::create_directory(root_ / "sub");
    const QByteArray startUp = BytesOfRecord(RecordOfState(State()));
    TaonRecord nan = RecordOfState(State());
    nan.Set(RecordRow::A, 0, std::nanl(""));
    WriteFixture("long.tess", startUp + '\1');
    WriteFixture("short.tess", startUp.left(static_cast<qsizetype>(kTaonRecordSize) - 1));
    WriteFixture("zero.tess", QByteArray(static_cast<qsizetype>(kTaonRecordSize), '\0'));
    WriteFixture("nan.tess", BytesOfRecord(nan));
    expected_ = ListingOf(root_, true);

    for (const char* name : {"a.tess", "b.tess", "sub/c.tess", "long.tess", "short.tess",
                             "zero.tess", "nan.tess", "missing/d.tess", "sub", "sub/"}) {
      names_ << folder_.filePath(QString::fromLatin1(name));
    }
    names_ << "rel.tess" << folder_.filePath(QString(300, 'n') + ".tess") << QString();

    for (QRadioButton* button : form->findChildren<QRadioButton*>()) {
      radioGroups_[button->parentWidget()->objectName()].push_back(button);
    }
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
      if (edit->objectName().startsWith("Edit")) edits_.push_back(edit);
    }
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
      if (button->focusPolicy() & Qt::TabFocus) focusable_.push_back(button);
    }
    focusable_.insert(focusable_.end(), edits_.begin(), edits_.end());

    QObject::connect(Button("Go"), &QAbstractButton::pressed, form.get(), [this] {
      ++goPresses_;
      if (!State().Stopped) return;  // this click stops the run
      ++runs_;
      passesLeft_ = 1 + Uniform(1 << Uniform(kLongestRunScale + 1));
      passesToAction_ = 1 + Uniform(kMostPassesBetweenActions);
    });

    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  void TearDown() override {
    if (!startFolder_.empty()) fs::current_path(startFolder_);
  }

  // ---- The monkey's choices ----

  int Uniform(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Coin() { return Uniform(2) == 0; }

  template <typename Row>
  const Row& Pick(const std::vector<Row>& rows) {
    int total = 0;
    for (const Row& row : rows) total += row.weight;
    int n = Uniform(total);
    for (const Row& row : rows) {
      if (n < row.weight) return row;
      n -= row.weight;
    }
    return rows.back();
  }

  template <typename T>
  T* PickOf(const std::vector<T*>& items) {
    return items[static_cast<std::size_t>(Uniform(static_cast<int>(items.size())))];
  }

  QString Digits(int count) {
    QString digits;
    for (int i = 0; i < count; ++i) digits += QChar('0' + Uniform(10));
    return digits;
  }
  QString Sign() { return QString::fromLatin1(std::array{"", "", "", "-", "+"}[Uniform(5)]); }
  // Each draw in a statement of its own: the order of the operands of + is the compiler's
  // choice, and one seed must give one text.
  QString Number() {
    QString text = Sign();
    text += Digits(1 + Uniform(2));
    if (Coin()) text += "." + Digits(1 + Uniform(4));
    return text;
  }

  const std::vector<TextRow> texts_ = {
      {12, [this] { return Number(); }},
      {3, [this] {  // exponents, some beyond the range
         QString text = Number();
         text += Coin() ? "e" : "E";
         text += Sign();
         return text + Digits(1 + Uniform(4));
       }},
      {2, [this] {  // the other decimal sign
         QString text = Digits(1 + Uniform(3));
         return text + "," + Digits(1 + Uniform(3));
       }},
      {2, [this] {
         QString text(Uniform(3), ' ');
         text += Number();
         return text + QString(Uniform(3), ' ');
       }},
      {1, [this] {  // an inner space
         QString text = Digits(1);
         return text + " " + Digits(1);
       }},
      {2, [this] {
         QString letters;
         for (int i = Uniform(8); i >= 0; --i) letters += QChar('a' + Uniform(26));
         return letters;
       }},
      {1, [] { return QString(); }},
      {1, [this] {
         return QString::fromLatin1(
             std::array{"INF", "-INF", "NAN", "+", "-", "+-1", "1e", ".", "-0"}[Uniform(9)]);
       }},
      {1, [this] {  // very long
         QString text = Digits(1 + Uniform(4000));
         if (Coin()) text += "." + Digits(Uniform(500));
         return text;
       }},
      {2, [this] { return Coin() ? QStringLiteral("0") : "-" + Number(); }},
  };

  // ---- The actions ----

  const std::vector<MonkeyAction> actions_ = {
      {"Structure", 6, [this] { ClickRadio("Panel1"); }},
      {"form", 3, [this] { ClickRadio("Panel2"); }},
      {"scale", 3, [this] { ClickRadio("Panel3"); }},
      {"brake", 3, [this] { ClickRadio("Panel4"); }},
      {"ShowTime", 2, [this] { Click("ShowTime"); }},
      {"Refresh", 6, [this] { Click("Refresh"); }},
      {"New Different", 2, [this] { Click("NewDiff"); }},
      {"Go", 8, [this] { ClickGo(); }},
      {"type", 14, [this] { TypeText(); }},
      {"fault", 2, [this] { MakeFault(); }},
      {"focus", 4, [this] { MoveFocus(); }},
      {"Enter", 4, [this] { PressEnter(); }},
      {"Escape", 3, [this] { PressEscape(); }},
      {"paint", 2, [this] { Expose(); }},
      {"activate", 2, [this] { Activate(); }},
      {"Open", 4, [this] { OpenFile(); }},
      {"Save as", 4, [this] { SaveFile(); }},
  };
  const MonkeyAction stopByGo_{"stop by Go", 0, [this] { ClickGo(); }};
  const MonkeyAction stopByEscape_{"stop by Escape", 0, [this] { PressEscape(); }};

  void ClickRadio(const char* parent) {
    QRadioButton* button = PickOf(radioGroups_[QString::fromLatin1(parent)]);
    Note(button->objectName());
    button->click();
  }

  // Go; now and then a second Go at once, which in a run stops it and starts a nested one.
  void ClickGo() {
    const bool running = !State().Stopped;
    Click("Go");
    if (running && !State().Stopped) return Fail("Go did not stop the run");
    if (!failed_ && depth_ <= 1 && Uniform(4) == 0) {
      Note("and Go again");
      Click("Go");
    }
  }

  void TypeText() {
    QLineEdit* edit = PickOf(edits_);
    SetText(edit, Pick(texts_).make());
  }

  // A zero or negative B, C or D, or two taons at one place, taken in by Refresh under
  // TableOfData: the next step fails.
  void MakeFault() {
    const int i = 1 + Uniform(kTaonCount);
    if (Coin()) {
      QLineEdit* edit = Edit(QString::fromLatin1(std::array{"EditB", "EditC", "EditD"}[Uniform(3)]), i);
      SetText(edit, Coin() ? QStringLiteral("0") : QStringLiteral("-0.5"));
    } else {
      const int j = 1 + (i + Uniform(kTaonCount - 1)) % kTaonCount;
      SetText(Edit("EditX", i), Edit("EditX", j)->text());
      SetText(Edit("EditY", i), Edit("EditY", j)->text());
    }
    if (State().Stopped) {
      Click("TableOfData");
      Click("Refresh");
    }
  }

  void MoveFocus() {
    QWidget* widget = PickOf(focusable_);
    auto* tabs = Find<QTabWidget>("PageControl1");
    if (const int page = tabs->indexOf(widget->parentWidget()); page >= 0) {
      tabs->setCurrentIndex(page);
    }
    Note(widget->objectName());
    widget->setFocus(Qt::OtherFocusReason);
  }

  QWidget* Focus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && form->isAncestorOf(focus) ? focus : nullptr;
  }

  // A key goes to the widget with the focus or to the window itself.
  QWidget* KeyTarget() {
    QWidget* focus = Focus();
    QWidget* target = focus != nullptr && Coin() ? focus : form.get();
    Note(QStringLiteral("to %1, focus on %2")
             .arg(target == form.get() ? "the window" : target->objectName(),
                  focus != nullptr ? focus->objectName() : "nothing"));
    return target;
  }

  // Enter acts on a push button with the focus; otherwise it starts a run while none is in
  // progress and does nothing during one.
  void PressEnter() {
    auto* button = qobject_cast<QPushButton*>(Focus());
    QWidget* target = KeyTarget();
    const bool expectGo = button == Button("Go") || (button == nullptr && State().Stopped);
    const int presses = goPresses_;
    QTest::keyClick(target, Qt::Key_Return);
    if (expectGo != (goPresses_ > presses)) {
      Fail(expectGo ? "Enter did not activate Go" : "Enter activated Go");
    }
  }

  // Escape stops a run and does nothing while none is in progress.
  void PressEscape() {
    QWidget* target = KeyTarget();
    const bool running = !State().Stopped;
    const int presses = goPresses_;
    QTest::keyClick(target, Qt::Key_Escape);
    if (running && !State().Stopped) Fail("Escape did not stop the run");
    if (!running && goPresses_ != presses) Fail("Escape activated Go with no run in progress");
  }

  QString PickName() {
    const QString name = names_[Uniform(static_cast<int>(names_.size()))];
    Note(Quoted(QString(name).replace(folder_.path(), "<folder>")));
    return name;
  }

  void OpenFile() {
    const QString name = PickName();
    const bool running = !State().Stopped;
    const char* expected = ExpectedFileMessage(name, false);
    const int dialogs = services.openDialogs;
    const qsizetype errors = services.errors.size();
    services.openNames = {name};
    if (Coin()) {
      Action("Open1")->trigger();
    } else {
      QTest::keyClick(form.get(), Qt::Key_F3);
    }
    services.openNames.clear();
    if (running) {
      if (services.openDialogs != dialogs) Fail("Open asked for a file during a run");
      return;
    }
    if (services.openDialogs != dialogs + 1) return Fail("Open asked for no file");
    CheckFileMessage(errors, expected);
  }

  void SaveFile() {
    const QString name = PickName();
    const char* expected = ExpectedFileMessage(name, true);
    const qsizetype errors = services.errors.size();
    services.saveNames = {name};
    Action("Save1")->trigger();
    services.saveNames.clear();
    if (!CheckFileMessage(errors, expected) || expected != kNoFileMessage || name.isEmpty()) return;
    const QString path = QFileInfo(name).absoluteFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != BytesOfRecord(form->fileRecord())) {
      return Fail("the file saved does not hold the record: " + path.toStdString());
    }
    expected_[fs::relative(path.toStdString(), root_).string()] = EntryOf(path.toStdString());
  }

  // The file messages among the errors from `from` on are the one expected.
  bool CheckFileMessage(qsizetype from, const char* expected) {
    QStringList shown;
    for (qsizetype i = from; i < services.errors.size(); ++i) {
      if (IsFileMessage(services.errors[i])) shown << services.errors[i];
    }
    const bool right = expected == kNoFileMessage    ? shown.isEmpty()
                       : expected == kAnyFileMessage ? shown.size() == 1
                                                     : shown == QStringList{expected};
    if (!right) {
      Fail("file messages " + shown.join(" | ").toStdString() + ", expected " +
           (expected == kNoFileMessage ? "none" : expected));
    }
    return right;
  }

  // ---- Runs ----

  // Every action at the top level may start a run; while it lasts, each pass of its loop
  // comes here, stops the run once its passes are spent and now and then acts from inside.
  void Arm(int generation) {
    QTimer::singleShot(0, form.get(), [this, generation] { Pass(generation); });
  }

  void Pass(int generation) {
    if (generation != generation_) return;
    Arm(generation);  // first, so that a run started below gets its passes too
    if (State().Stopped) return;
    ++depth_;
    if (failed_ || --passesLeft_ <= 0) {
      DoAction(failed_ || Coin() ? stopByGo_ : stopByEscape_);
    } else if (--passesToAction_ <= 0) {
      DoAction(Pick(actions_));
      passesToAction_ = 1 + Uniform(kMostPassesBetweenActions);
    }
    --depth_;
  }

  // ---- Acting and checking ----

  void DoAction(const MonkeyAction& action) {
    const int number = ++actionCount_;
    ++counts_[action.name];
    inRun_ += !State().Stopped;
    auto record = std::make_shared<std::string>("#" + std::to_string(number) + ' ' + action.name +
                                                (State().Stopped ? "" : " (running)"));
    recent_.push_back(record);
    if (recent_.size() > kRememberedActions) recent_.pop_front();
    if (trace_) std::cout << *record << std::endl;
    const auto outer = std::tuple(record_, number_);
    record_ = record;
    number_ = number;
    action.act();
    Check();
    std::tie(record_, number_) = outer;
  }

  void Note(const QString& detail) {
    *record_ += ' ' + detail.toStdString();
    if (trace_) std::cout << "    " << detail.toStdString() << std::endl;
  }

  static QString Quoted(const QString& text) {
    if (text.size() <= 40) return '\'' + text + '\'';
    return '\'' + text.left(40) + QStringLiteral("...' (%1 characters)").arg(text.size());
  }

  void SetText(QLineEdit* edit, const QString& text) {
    Note(edit->objectName() + " := " + Quoted(text));
    edit->setText(text);
  }

  // What must hold after every action.
  void Check() {
    if (failed_) return;
    if (depth_ == 0) QCoreApplication::processEvents();  // inside a run, the run loop does it
    if (window_.isNull() || !form->isVisible()) return Fail("the window is no longer shown");

    for (const auto& [parent, buttons] : radioGroups_) {
      const auto checked = std::count_if(buttons.begin(), buttons.end(),
                                         [](const QRadioButton* b) { return b->isChecked(); });
      if (checked != 1) {
        return Fail(std::to_string(checked) + " buttons checked in " + parent.toStdString());
      }
    }

    const Look look = CurrentLook();
    const bool stopped = State().Stopped;
    // The lime lamp is dark until the first run ends, and lit after every one.
    const Look& idle = runs_ == 0 ? kStartUpLook : kStoppedLook;
    if (stopped ? look != idle : look != kRunningLook) {
      return Fail(std::string("Stopped is ") + (stopped ? "true" : "false") +
                  " but the window looks " + Describe(look));
    }
    if (!GoShows(stopped ? QStyle::SP_DialogOkButton : QStyle::SP_DialogCancelButton)) {
      return Fail(std::string("Stopped is ") + (stopped ? "true" : "false") +
                  " but Go shows the other glyph");
    }

    for (; seenErrors_ < services.errors.size(); ++seenErrors_) {
      const QString& message = services.errors[seenErrors_];
      const MessageRow* row = KindOf(message);
      if (row == nullptr) return Fail("a message of no known kind: " + message.toStdString());
      ++errorCounts_[row->kind];
      const QString text = row->pattern.match(message).captured(1);
      if (qstrcmp(row->kind, "conversion") == 0 &&
          std::none_of(edits_.begin(), edits_.end(),
                       [&](const QLineEdit* edit) { return edit->text() == text; })) {
        return Fail("a conversion message for a text in no edit: " + message.toStdString());
      }
    }

    steps_ += std::max<std::int64_t>(0, State().StepCount - lastStepCount_);
    lastStepCount_ = State().StepCount;

    if (const Listing now = ListingOf(root_, true); now != expected_) {
      Fail("the test's folder holds what the test did not write:" + Difference(expected_, now));
    }
  }

  void Fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    std::ostringstream out;
    out << "monkey seed " << seed_ << ", action #" << number_ << ": " << what
        << "\nthe last actions:\n";
    for (const auto& record : recent_) out << "  " << *record << '\n';
    out << "to repeat: TESSALINE_MONKEY_SEED=" << seed_
        << " and TESSALINE_MONKEY_SECONDS long enough to reach that action";
    ADD_FAILURE() << out.str();
  }

  void WriteFixture(const char* name, const QByteArray& bytes) {
    QFile file(folder_.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  void Summary(qint64 milliseconds) const {
    std::cout << "monkey: seed " << seed_ << ", " << milliseconds / 1000.0 << " s, "
              << actionCount_ << " actions (" << inRun_ << " of them inside runs), " << runs_
              << " runs, " << steps_ << " steps\n";
    for (const auto& [name, count] : counts_) std::cout << "  " << name << ": " << count << '\n';
    std::cout << "messages shown:";
    for (const auto& [kind, count] : errorCounts_) std::cout << ' ' << kind << ' ' << count << ';';
    std::cout << std::endl;
  }

  QTemporaryDir folder_;
  fs::path root_, startFolder_;
  Listing startListing_, expected_;
  QStringList names_;
  std::map<QString, std::vector<QRadioButton*>> radioGroups_;  // by the name of their parent
  std::vector<QLineEdit*> edits_;
  std::vector<QWidget*> focusable_;
  QPointer<TMainForm> window_{form.get()};

  std::uint64_t seed_ = 0, seconds_ = 0;
  bool trace_ = false;
  std::mt19937_64 rng_;

  int generation_ = 0;  // of the top-level action whose runs Pass drives
  int depth_ = 0;       // of passes inside passes, when a run is nested in another
  int passesLeft_ = 0, passesToAction_ = 0;

  int actionCount_ = 0, inRun_ = 0, number_ = 0, goPresses_ = 0, runs_ = 0;
  std::int64_t steps_ = 0, lastStepCount_ = 0;
  std::shared_ptr<std::string> record_;
  std::deque<std::shared_ptr<std::string>> recent_;
  std::map<std::string, int> counts_, errorCounts_;
  qsizetype seenErrors_ = 0;
  bool failed_ = false;
};

TEST_F(MonkeyTest, TheWindowStaysConsistentWhateverTheUserDoes) {
  std::cout << "monkey: seed " << seed_ << ", " << seconds_ << " s" << std::endl;
  QElapsedTimer clock;
  clock.start();
  while (!failed_ && clock.elapsed() < static_cast<qint64>(seconds_ * 1000)) {
    Arm(++generation_);
    DoAction(Pick(actions_));
    ++generation_;  // the passes armed for that action end with it
  }
  QCoreApplication::processEvents();
  Summary(clock.elapsed());

  EXPECT_GT(actionCount_, 0);
  const Listing startNow = ListingOf(startFolder_, false);
  EXPECT_TRUE(startNow == startListing_)
      << "the folder the test started in changed:" << Difference(startListing_, startNow);
}

}  // namespace
}  // namespace tessaline::testing
