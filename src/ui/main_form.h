#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string>

#include "field/run_look.h"
#include "file/taon_record.h"
#include "numeric/extended.h"
#include "model/structure.h"
#include "model/taon_state.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "presets/table_commands.h"
#include "ui/form_layout.h"

class QLineEdit;
class QShortcut;

namespace tessaline {

class FieldView;
class WindowServices;

// The two looks of Go: with OK it starts a run and takes Enter, with Cancel it stops the
// run and takes Escape.
enum class GoKind { OK, Cancel };


// The main window. It owns the one taon state and the one file record; its handlers read the
// options from the controls, call the core, show the result and report any error of the
// core in the error box, all in one place.
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and loads the start-up state (FormCreate).
  explicit TMainForm(WindowServices& services, QWidget* parent = nullptr);

  // For tests and benchmarks: the state, the record that Save writes, the field, Go's kind
  // and the separator that the number text uses.
  TaonState& state() { return state_; }
  const TaonRecord& fileRecord() const { return FileRecord_; }
  FieldView& field() { return *controls_.field; }
  GoKind goKind() const { return goKind_; }
  char separator() const { return separator_; }

  // Opens the file as Open does with that file chosen in its dialog, errors in the error box;
  // for the file named on the command line.
  void OpenAtStart(const QString& fileName);

  // Where F1 looks for the guide, first to last (GuidePlaces of the program's folder unless
  // set); for tests.
  void setGuidePlaces(const QStringList& places) { guidePlaces_ = places; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Handlers of the window's events.
  void FormCreate();
  void FormPaint();
  void FormActivate();
  void FormCloseQuery();
  void GoClick();
  void RefreshClick();
  void NewDiffClick();
  void Open1Click();
  void OpenFile(const QString& fileName);  // an empty name: the dialog was cancelled
  void Save1Click();
  void Exit1Click();
  void EnterPressed();
  void OpenGuide();  // F1: the guide in the desktop's browser

  // Run control.
  void RunLoop();
  void ShowLook(RunLook look);
  void SetGoKind(GoKind kind);
  void SetLTime(const std::string& text);
  StepOptions ReadStepOptions() const;
  Structure SelectedStructure() const;

  // The field.
  void ClearField();
  void PlotTaons();
  void Redraw();  // ClearField, PlotTaons and a repaint of the field

  // The parameter table.
  TableEdits Edits() const;  // the edits as the core's commands read and write them
  void LoadTable();
  void LoadPreset(const PresetTable& table);
  void Fill(QLineEdit& edit, Extended value) const;

  QLineEdit* TaonEdit(int taon, TaonQuantity quantity) const;
  Extended NumberIn(const QLineEdit* edit) const;
  QString TextOf(Extended value) const;

  // The error boundary: runs a handler and shows a TessalineError that leaves it.
  template <typename Handler>
  void Guarded(Handler&& handler);
  // The same for a redraw that the system asks for: an error already on show is not shown
  // again, or every repaint that the error box itself causes would raise it once more.
  template <typename Handler>
  void GuardedRedraw(Handler&& handler);
  void ReportError(const std::string& message);
  // After the box of a number that did not convert: the page of its edit in front and the
  // cursor in it, so the user sees which of the 57 edits holds it.
  void ShowBadEdit();

  // TextToNumber of an A edit's text, converted again only after the text has changed: the
  // plot reads the seven A edits seven times per plot, once per step, and the conversion is a
  // pure function of the text.
  struct RememberedNumber {
    Extended value = 0;
    bool known = false;
  };

  WindowServices& services_;
  FormControls controls_;
  QShortcut* enterShortcut_ = nullptr;
  QShortcut* escapeShortcut_ = nullptr;
  QStringList guidePlaces_;
  GoKind goKind_ = GoKind::OK;
  char separator_;
  TaonState state_;
  TaonRecord FileRecord_;
  std::array<RememberedNumber, kTaonCount> plotReads_;
  std::optional<std::string> pendingTime_;  // the count that the last step asked LTime to show
  std::optional<std::string> shownError_;   // the last error shown, until a plot succeeds
  // The edit whose text the handler under way failed to convert, if that is its error.
  mutable QPointer<QLineEdit> badEdit_;
};

}  // namespace tessaline
