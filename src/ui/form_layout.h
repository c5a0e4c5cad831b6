#pragma once

#include <array>

#include "model/taon_quantities.h"
#include "model/taon_state.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tessaline {

class FieldView;
class Lamp;

// The seven buttons of the scale group: Sc1 to Sc6, whose factors are kScaleFactors in this
// order, and RadioButton1, the strip of distances, which selects no scale.
enum class ScaleButton { Sc1, Sc2, Sc3, Sc4, Sc5, Sc6, RadioButton1 };

// The controls that the window's handlers use. The radio groups give each button the id of
// its option, its value in Structure, InteractionForm, ScaleButton or HandBrake.
struct FormControls {
  FieldView* field = nullptr;
  QLabel* LTime = nullptr;
  QLineEdit* EditDifferent = nullptr;
  QCheckBox* ShowTime = nullptr;
  QPushButton* NewDiff = nullptr;
  QToolButton* Refresh = nullptr;
  QPushButton* Go = nullptr;
  Lamp* ShapeRed = nullptr;
  Lamp* ShapeLime = nullptr;
  QTabWidget* PageControl1 = nullptr;
  std::array<std::array<QLineEdit*, kTaonQuantityCount>, kTaonCount>
      taonEdits{};  // [taon][quantity]
  QButtonGroup* structures = nullptr;
  QButtonGroup* forms = nullptr;
  QButtonGroup* scales = nullptr;
  QButtonGroup* brakes = nullptr;
  QAction* New1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Exit1 = nullptr;
};

// Builds the window's controls, menu, radio groups and tab order into the form, with the
// selections of the start and the layout's captions; returns the controls that handlers use.
FormControls BuildForm(QMainWindow& form);

}  // namespace tessaline
