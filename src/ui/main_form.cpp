#include "ui/main_form.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <utility>

#include "file/taon_file.h"
#include "model/error.h"
#include "presets/preset_tables.h"
#include "text/number_text.h"
#include "ui/lamp.h"
#include "ui/window_services.h"
#include "view/decimal_separator.h"
#include "view/field_plot.h"
#include "view/field_view.h"
#include "view/screen_offset.h"

namespace tessaline {
namespace {

const QColor kMaroon(128, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kLime(0, 255, 0);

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
  try {
    handler();
  } catch (const TessalineError& error) {
    ReportError(error.what());
  }
}

template <typename Handler>
void TMainForm::GuardedRedraw(Handler&& handler) {
  try {
    handler();
  } catch (const TessalineError& error) {
    if (shownError_ != error.what()) ReportError(error.what());
  }
}

void TMainForm::ReportError(const std::string& message) {
  shownError_ = message;
  QString text = QString::fromStdString(message);
  if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  services_.showError(this, text);
}

TMainForm::TMainForm(WindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      controls_(BuildForm(*this)),
      separator_(SystemDecimalSeparator()) {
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
  SetGoKind(GoKind::OK);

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
  move(0, 0);
  state_.Stopped = true;
  LoadPreset(StartUpTable());
}

void TMainForm::FormPaint() { Redraw(); }

// Any request to close the window stops a run; the loop ends at its next test.
void TMainForm::FormCloseQuery() { state_.Stopped = true; }

void TMainForm::FormActivate() { Redraw(); }

void TMainForm::GoClick() {
  if (state_.Stopped) {
    ShowRunningLook();
    state_.Stopped = false;
    try {
      RunLoop();
    } catch (const TessalineError&) {
      // A failed step or plot ends the run: the window looks stopped before the error shows.
      ShowStoppedLook();
      state_.Stopped = true;
      throw;
    }
  } else {
    // Runs inside the loop's event processing; the loop ends at its next test.
    ShowStoppedLook();
    state_.Stopped = true;
  }
}

void TMainForm::RefreshClick() {
  const auto structure = static_cast<Structure>(controls_.structures->checkedId());
  if (const PresetTable* preset = PresetFor(structure)) {
    LoadPreset(*preset);
  } else {
    LoadTable();
  }
  FinishRefresh();
}

void TMainForm::NewDiffClick() { state_.Different = NumberIn(controls_.EditDifferent); }

void TMainForm::Open1Click() {
  const QString fileName = services_.openFileName(this);
  if (!fileName.isEmpty()) {
    const TaonRecord record = ReadTaonFile(PathOf(fileName));
    FileRecord_ = record;
    LoadRecordIntoState(record, state_);
    ShowTable();
    ShowDifferent();
    Redraw();
  }
  if (controls_.structures->checkedId() == static_cast<int>(Structure::TableOfData)) LoadTable();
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
  try {
    do {
      if (auto time = Step(state_, ReadStepOptions())) pendingTime_ = std::move(time);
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
  options.structure = static_cast<Structure>(controls_.structures->checkedId());
  options.form = static_cast<InteractionForm>(controls_.forms->checkedId());
  options.brake = static_cast<HandBrake>(controls_.brakes->checkedId());
  options.showTime = controls_.ShowTime->isChecked();
  return options;
}

void TMainForm::ShowRunningLook() {
  SetGoKind(GoKind::Cancel);
  controls_.Go->setText(QStringLiteral("Stop"));
  controls_.ShapeRed->setBrushColour(kRed);
  controls_.ShapeLime->setBrushColour(kGreen);
  controls_.Refresh->setEnabled(false);
  controls_.Open1->setEnabled(false);
}

void TMainForm::ShowStoppedLook() {
  SetGoKind(GoKind::OK);
  controls_.Go->setText(QStringLiteral("Go"));
  controls_.ShapeRed->setBrushColour(kMaroon);
  controls_.ShapeLime->setBrushColour(kLime);
  controls_.Refresh->setEnabled(true);
  controls_.Open1->setEnabled(true);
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

void TMainForm::ClearField() { controls_.field->fieldImage().ClearField(); }

void TMainForm::PlotTaons() {
  std::optional<Extended> scale;
  const int scaleId = controls_.scales->checkedId();
  if (scaleId >= 0 && scaleId < static_cast<int>(kScaleFactors.size())) {
    scale = kScaleFactors[static_cast<std::size_t>(scaleId)];
  }
  ::tessaline::PlotTaons(
      state_, scale,
      [this](int i) {
        return plotReads_[static_cast<std::size_t>(i)].Read(*TaonEdit(i, TaonQuantity::A),
                                                            separator_);
      },
      controls_.field->fieldImage());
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
  return TextToNumber(edit->text().toStdString(), separator_);
}

Extended TMainForm::RememberedNumber::Read(const QLineEdit& edit, char separator) {
  if (!known) {
    value = TextToNumber(edit.text().toStdString(), separator);
    known = true;
  }
  return value;
}

QString TMainForm::TextOf(Extended value) const {
  return QString::fromStdString(NumberToText(value, separator_));
}

void TMainForm::ShowTable() {
  for (int i = 0; i < kTaonCount; ++i) {
    for (int q = 0; q < kTaonQuantityCount; ++q) {
      TaonEdit(i, static_cast<TaonQuantity>(q))->setText(TextOf((state_.*kShownFrom[q])[i]));
    }
  }
}

PresetTable TMainForm::ReadTable() const {
  // The edits' rows of a preset table, in the table's order.
  static constexpr TaonArray PresetTable::*kRows[kTaonQuantityCount] = {
      &PresetTable::A, &PresetTable::B, &PresetTable::C,      &PresetTable::D,
      &PresetTable::X, &PresetTable::Y, &PresetTable::SpeedX, &PresetTable::SpeedY,
  };
  PresetTable table;
  for (int i = 0; i < kTaonCount; ++i) {
    for (int q = 0; q < kTaonQuantityCount; ++q) {
      (table.*kRows[q])[i] = NumberIn(TaonEdit(i, static_cast<TaonQuantity>(q)));
    }
  }
  return table;
}

// Every edit is read before anything is stored, so a bad text leaves the state as it was.
void TMainForm::LoadTable() { LoadPreset(ReadTable()); }

void TMainForm::LoadPreset(const PresetTable& table) {
  LoadPresetIntoState(table, state_);
  ShowTable();
  ShowDifferent();
}

void TMainForm::ShowDifferent() { controls_.EditDifferent->setText(TextOf(state_.Different)); }

void TMainForm::FinishRefresh() {
  state_.Different = NumberIn(controls_.EditDifferent);
  for (int i = 0; i < kTaonCount; ++i) {
    state_.NextX[i] = state_.CurX[i] = state_.X[i];
    state_.CurSpeedX[i] = state_.NextSpeedX[i];
  }
  for (int i = 0; i < kTaonCount; ++i) {
    state_.NextY[i] = state_.CurY[i] = state_.Y[i];
    state_.CurSpeedY[i] = state_.NextSpeedY[i];
  }

  // The record keeps the parameters as held and the positions and speeds as shown; its
  // unused bytes stay as they were.
  TaonRecord record = FileRecord_;
  for (int i = 0; i < kTaonCount; ++i) {
    record.Set(RecordRow::A, i, state_.A[i]);
    record.Set(RecordRow::B, i, state_.B[i]);
    record.Set(RecordRow::C, i, state_.C[i]);
    record.Set(RecordRow::D, i, state_.D[i]);
  }
  for (int i = 0; i < kTaonCount; ++i) {
    record.Set(RecordRow::X, i, NumberIn(TaonEdit(i, TaonQuantity::X)));
    record.Set(RecordRow::Y, i, NumberIn(TaonEdit(i, TaonQuantity::Y)));
    record.Set(RecordRow::SpeedX, i, NumberIn(TaonEdit(i, TaonQuantity::SpeedX)));
    record.Set(RecordRow::SpeedY, i, NumberIn(TaonEdit(i, TaonQuantity::SpeedY)));
  }
  record.SetDifferent(state_.Different);
  FileRecord_ = record;

  state_.StepCount = 0;
  SetLTime("0");
  Redraw();
}

}  // namespace tessaline
