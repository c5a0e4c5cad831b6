#include "ui/main_form.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <cstddef>
#include <iterator>
#include <utility>

#include "field/colours.h"
#include "field/field_plot.h"
#include "field/run_look.h"
#include "field/screen_offset.h"
#include "file/taon_file.h"
#include "model/parameter_terms.h"
#include "numeric/error.h"
#include "presets/preset_tables.h"
#include "presets/refresh_commit.h"
#include "presets/table_commands.h"
#include "text/box_text.h"
#include "text/number_text.h"
#include "ui/guide.h"
#include "ui/lamp.h"
#include "ui/window_services.h"
#include "view/decimal_separator.h"
#include "view/field_view.h"

namespace tessaline {
namespace {

// A scale button's id indexes the scale factors.
static_assert(static_cast<std::size_t>(ScaleButton::Sc1) == 0 &&
                  static_cast<std::size_t>(ScaleButton::Sc6) + 1 == kScaleFactors.size(),
              "Sc1 to Sc6 are the indexes of kScaleFactors");

constexpr int kLTimeMinWidth = 13;
constexpr int kLTimeHeight = 27;

// The field is refreshed on the screen at about the screen's rate, never once per step:
// a repaint costs far more than a step.
constexpr qint64 kFrameMilliseconds = 16;

std::string PathOf(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

}  // namespace

// ---- The error boundary ----

template <typename Handler>
void TMainForm::Guarded(Handler&& handler) {
  badEdit_ = nullptr;
  try {
    handler();
  } catch (const TessalineError& error) {
    ReportError(error.what());
  }
  badEdit_ = nullptr;
}

template <typename Handler>
void TMainForm::GuardedRedraw(Handler&& handler) {
  badEdit_ = nullptr;
  try {
    handler();
  } catch (const TessalineError& error) {
    if (shownError_ != error.what()) ReportError(error.what());
  }
  badEdit_ = nullptr;
}

void TMainForm::ReportError(const std::string& message) {
  shownError_ = message;
  services_.showError(this, QString::fromStdString(ErrorBoxText(message)));
  if (badEdit_) ShowBadEdit();
}

void TMainForm::ShowBadEdit() {
  QTabWidget* const pages = controls_.PageControl1;
  for (int page = 0; page < pages->count(); ++page) {
    if (pages->widget(page)->isAncestorOf(badEdit_)) pages->setCurrentIndex(page);
  }
  badEdit_->setFocus(Qt::OtherFocusReason);
  badEdit_->selectAll();
}

TMainForm::TMainForm(WindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      controls_(BuildForm(*this)),
      guidePlaces_(GuidePlaces(QCoreApplication::applicationDirPath())),
      separator_(DecimalSeparatorOf(QLocale::system())) {
  setWindowTitle(QStringLiteral(" Tessaline"));

  const auto handler = [this](void (TMainForm::*method)()) {
    return [this, method] { Guarded([this, method] { (this->*method)(); }); };
  };
  connect(controls_.Go, &QPushButton::clicked, this, handler(&TMainForm::GoClick));
  connect(controls_.Refresh, &QToolButton::clicked, this, handler(&TMainForm::RefreshClick));
  connect(controls_.NewDiff, &QPushButton::clicked, this, handler(&TMainForm::NewDiffClick));
  connect(controls_.Open1, &QAction::triggered, this, handler(&TMainForm::Open1Click));
  connect(controls_.Save1, &QAction::triggered, this, handler(&TMainForm::Save1Click));
  connect(controls_.Exit1, &QAction::triggered, this, handler(&TMainForm::Exit1Click));
  // What is typed into an A edit reaches the plot at its next read.
  for (int i = 0; i < kTaonCount; ++i) {
    connect(TaonEdit(i, TaonQuantity::A), &QLineEdit::textChanged, this,
            [this, i] { plotReads_[static_cast<std::size_t>(i)].known = false; });
  }

  // A main window has no default or cancel button of its own: Enter and Escape are window
  // shortcuts that act on Go according to its kind.
  enterShortcut_ = new QShortcut(this);
  enterShortcut_->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  connect(enterShortcut_, &QShortcut::activated, this, handler(&TMainForm::EnterPressed));
  escapeShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escapeShortcut_, &QShortcut::activated, controls_.Go, &QPushButton::click);
  // F1 shows the guide, as on every desktop; a shortcut of the window, not an entry of its menu,
  // which holds the File menu alone.
  auto* guideShortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(guideShortcut, &QShortcut::activated, this, handler(&TMainForm::OpenGuide));
  // A menu closed with Escape leaves the menu bar holding the keyboard, and the bar takes the
  // next Escape for itself; during a run that Escape stops the run as well.
  menuBar()->installEventFilter(this);
  ShowLook(RunLook::StartUp);

  // The system's requests to repaint reach the native window as expose events; the
  // field's own repaints do not, and must not erase the trails.
  winId();
  windowHandle()->installEventFilter(this);

  Guarded([this] { FormCreate(); });
}

bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) GuardedRedraw([this] { FormActivate(); });
  return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menuBar() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && goKind_ == GoKind::Cancel) {
    controls_.Go->click();
  }
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
    GuardedRedraw([this] { FormPaint(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();  // a close request is never refused
}

// ---- Handlers ----

void TMainForm::FormCreate() {
  // The corner belongs to the frame, title bar and all: a window manager places the frame
  // there, and with none the window itself stands there. Qt places the client area instead
  // after any resize of the native window, so that window takes the final size first.
  ensurePolished();
  layout()->activate();
  windowHandle()->resize(size());
  windowHandle()->setFramePosition(QPoint(0, 0));
  state_.Stopped = true;
  LoadPreset(StartUpTable());
}

void TMainForm::FormPaint() { Redraw(); }

// Any request to close the window stops a run; the loop ends at its next test.
void TMainForm::FormCloseQuery() { state_.Stopped = true; }

void TMainForm::FormActivate() { Redraw(); }

void TMainForm::GoClick() {
  if (state_.Stopped) {
    ShowLook(RunLook::Running);
    state_.Stopped = false;
    try {
      RunLoop();
    } catch (const TessalineError&) {
      // A failed step or plot ends the run: the window looks stopped before the error shows.
      ShowLook(RunLook::Stopped);
      state_.Stopped = true;
      throw;
    }
  } else {
    // Runs inside the loop's event processing; the loop ends at its next test.
    ShowLook(RunLook::Stopped);
    state_.Stopped = true;
  }
}

void TMainForm::RefreshClick() {
  RefreshState(SelectedStructure(), state_, Edits(), FileRecord_);
  SetLTime("0");
  Redraw();
}

void TMainForm::NewDiffClick() { state_.Different = NumberIn(controls_.EditDifferent); }

void TMainForm::Open1Click() { OpenFile(services_.openFileName(this)); }

void TMainForm::OpenAtStart(const QString& fileName) {
  Guarded([this, &fileName] { OpenFile(fileName); });
}

void TMainForm::OpenFile(const QString& fileName) {
  if (!fileName.isEmpty()) {
    OpenRecord(ReadTaonFile(PathOf(fileName)), state_, Edits(), FileRecord_);
    Redraw();
  }
  if (SelectedStructure() == Structure::TableOfData) LoadTable();
}

void TMainForm::Save1Click() {
  const QString fileName = services_.saveFileName(this);
  if (fileName.isEmpty()) return;
  WriteTaonFile(PathOf(fileName), FileRecord_);
}

void TMainForm::Exit1Click() { close(); }

void TMainForm::EnterPressed() {
  // A push button with the focus takes Enter itself; otherwise Enter is Go's while it has
  // the OK kind.
  if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
      button != nullptr && isAncestorOf(button)) {
    button->click();
  } else if (goKind_ == GoKind::OK) {
    controls_.Go->click();
  }
}

void TMainForm::OpenGuide() {
  const QString guide = FindGuide(guidePlaces_);
  if (guide.isEmpty()) {
    ReportError(GuideMissingMessage(guidePlaces_).toStdString());
  } else if (!services_.openUrl(QUrl::fromLocalFile(guide))) {
    ReportError(GuideNotShownMessage(guide).toStdString());
  }
}

// ---- Run control ----

void TMainForm::RunLoop() {
  QElapsedTimer frame;
  frame.start();
  const auto present = [this] {
    if (pendingTime_) {
      SetLTime(*pendingTime_);
      pendingTime_.reset();
    }
    controls_.field->ShowChanges();
  };
  law::ParameterMemo memo;
  try {
    do {
      if (auto time = Step(state_, ReadStepOptions(), memo)) pendingTime_ = std::move(time);
      PlotTaons();
      if (frame.hasExpired(kFrameMilliseconds)) {
        present();
        frame.restart();
      }
      QCoreApplication::processEvents();
    } while (!state_.Stopped);
  } catch (const TessalineError&) {
    present();
    throw;
  }
  present();
}

StepOptions TMainForm::ReadStepOptions() const {
  StepOptions options;
  options.structure = SelectedStructure();
  options.form = static_cast<InteractionForm>(controls_.forms->checkedId());
  options.brake = static_cast<HandBrake>(controls_.brakes->checkedId());
  options.showTime = controls_.ShowTime->isChecked();
  return options;
}

Structure TMainForm::SelectedStructure() const {
  return static_cast<Structure>(controls_.structures->checkedId());
}

void TMainForm::ShowLook(RunLook look) {
  const LookRow& row = LookOf(look);
  SetGoKind(row.cancelKind ? GoKind::Cancel : GoKind::OK);
  controls_.Go->setText(QString::fromLatin1(row.caption));
  controls_.ShapeRed->setBrushColour(QColor::fromRgb(row.red));
  controls_.ShapeLime->setBrushColour(QColor::fromRgb(row.lime));
  controls_.Refresh->setEnabled(row.refreshAndOpen);
  controls_.Open1->setEnabled(row.refreshAndOpen);
}

void TMainForm::SetGoKind(GoKind kind) {
  goKind_ = kind;
  controls_.Go->setIcon(style()->standardIcon(kind == GoKind::OK ? QStyle::SP_DialogOkButton
                                                                 : QStyle::SP_DialogCancelButton));
  escapeShortcut_->setEnabled(kind == GoKind::Cancel);
}

void TMainForm::SetLTime(const std::string& text) {
  QLabel& label = *controls_.LTime;
  label.setText(QString::fromStdString(text));
  label.resize(qMax(kLTimeMinWidth, label.sizeHint().width()), kLTimeHeight);
}

// ---- The field ----

void TMainForm::ClearField() { controls_.field->buffer().ClearField(); }

void TMainForm::PlotTaons() {
  // Sc1 to Sc6 give their factors; with RadioButton1 selected the plot keeps the last offsets.
  std::optional<Extended> scale;
  const int scaleId = controls_.scales->checkedId();
  if (scaleId >= static_cast<int>(ScaleButton::Sc1) &&
      scaleId <= static_cast<int>(ScaleButton::Sc6)) {
    scale = kScaleFactors[static_cast<std::size_t>(scaleId)];
  }
  ::tessaline::PlotTaons(
      state_, scale,
      [this](int i) {
        RememberedNumber& read = plotReads_[static_cast<std::size_t>(i)];
        if (!read.known) {
          read.value = NumberIn(TaonEdit(i, TaonQuantity::A));
          read.known = true;
        }
        return read.value;
      },
      controls_.field->buffer());
  shownError_.reset();
}

void TMainForm::Redraw() {
  ClearField();
  controls_.field->ShowChanges();  // the whole field, shown even if the plot fails
  PlotTaons();
}

// ---- The parameter table ----

QLineEdit* TMainForm::TaonEdit(int taon, TaonQuantity quantity) const {
  return controls_.taonEdits[static_cast<std::size_t>(taon)][static_cast<std::size_t>(quantity)];
}

Extended TMainForm::NumberIn(const QLineEdit* edit) const {
  try {
    return TextToNumber(edit->text().toStdString(), separator_);
  } catch (const TessalineError&) {
    badEdit_ = const_cast<QLineEdit*>(edit);
    throw;
  }
}

QString TMainForm::TextOf(Extended value) const {
  return QString::fromStdString(NumberToText(value, separator_));
}

TableEdits TMainForm::Edits() const {
  return {{[this](int taon, TaonQuantity quantity) { return NumberIn(TaonEdit(taon, quantity)); },
           [this] { return NumberIn(controls_.EditDifferent); }},
          [this](int taon, TaonQuantity quantity, Extended value) {
            Fill(*TaonEdit(taon, quantity), value);
          },
          [this](Extended value) { Fill(*controls_.EditDifferent, value); }};
}

// Every edit is read before anything is stored, so a bad text leaves the state as it was.
void TMainForm::LoadTable() { ::tessaline::LoadTable(state_, Edits()); }

void TMainForm::LoadPreset(const PresetTable& table) {
  ::tessaline::LoadPreset(table, state_, Edits());
}

// A text longer than its edit shows its start, sign and first digits, not its end.
void TMainForm::Fill(QLineEdit& edit, Extended value) const {
  edit.setText(TextOf(value));
  edit.setCursorPosition(0);
}

}  // namespace tessaline
