#include "ui/form_layout.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <string_view>
#include <type_traits>
#include <vector>

#include "field/colours.h"
#include "model/structure.h"
#include "ui/lamp.h"
#include "ui/mark_style.h"
#include "ui/panel.h"
#include "view/field_view.h"

namespace tessaline {
namespace {

// Every place is in pixels for a screen of 96 dots per inch, relative to the parent.
constexpr int kClientWidth = 791;
// The client area ends where Panel1 ends: 493 + 298 = 791 across and 0 + 526 = 526 down.
constexpr int kClientHeight = 526;

constexpr const char* kSans = "MS Sans Serif";
constexpr const char* kSerif = "Times New Roman";

// Without a family ApplyFont returns at once, so the size and weight of such a row have no effect.
struct FontRow {
  const char* family = nullptr;  // nullptr: the parent's font
  int pixelSize = 0;
  bool bold = false;
};
constexpr FontRow kParentFont{};

constexpr QRgb kNoColour = 0;  // every colour of the window is opaque, so 0 is free to mean "none"

// PushButton and BitmapButton both become a QPushButton; the second only gets an icon as well. A
// new value needs a case in CreateControl, since AddControl uses the result without testing it for
// nullptr.
enum class Kind {
  Panel,
  Label,
  Edit,
  CheckBox,
  PushButton,
  SpeedButton,
  BitmapButton,
  GroupBox,
  RadioButton,
  PageControl,
  Shape,
};

// QButtonGroup also reads -1 as "no id given" and would assign a negative id of its own, so each
// radio row has to state its option.
constexpr int kNone = -1;

// Button groups store plain ints; the handlers cast checkedId() back to the enum.
template <typename Option>
constexpr int Id(Option option) {
  return static_cast<int>(option);
}

// Stores a control, or the radio group of a panel, in the member of FormControls that the
// handlers use.
using Binder = void (*)(FormControls& controls, QWidget* widget, QButtonGroup* group);

// Only the pointer form below is defined, so binding a member that is not a pointer does not
// compile.
template <typename Member>
struct MemberOf;
// For &FormControls::Go, of type QPushButton* FormControls::*, T is QPushButton.
template <typename T>
struct MemberOf<T* FormControls::*> {
  using Type = T;
};

// The member is a template argument, so each Bind<...> is an ordinary function whose address fits
// in a table row.
template <auto member>
void Bind(FormControls& controls, QWidget* widget, QButtonGroup* group) {
  using Type = typename MemberOf<decltype(member)>::Type;
  // The choice has to be made at compile time: in a plain if, storing the group in a QLabel*
  // member, for example, would not compile.
  if constexpr (std::is_same_v<Type, QButtonGroup>) {
    controls.*member = group;
  } else {
    // The cast gives nullptr when the row's kind creates another class than the member expects.
    // The assertion below reports that in debug builds, where the row and the member can be
    // compared at once.
    controls.*member = qobject_cast<Type*>(widget);
    Q_ASSERT(controls.*member != nullptr);
  }
}

// Rows are filled in by position. One may stop after its last meaningful value and take the
// defaults for the rest, but a row with a binder has to spell out every field before it.
struct ControlRow {
  Kind kind;
  const char* name;
  const char* parent;  // "" for the client area
  int left, top, width, height;
  const char* caption;
  FontRow font;
  QRgb colour = kNoColour;      // of the text
  QRgb background = kNoColour;  // filled behind the control
  int tabOrder = kNone;         // among the parent's children
  // Ids must differ within one panel, because the id is all that the handlers read back from the
  // group.
  int id = kNone;               // a radio button's option within its parent's group
  // Set in one row per radio panel: TableOfData, E, Sc1 and Brake1.
  bool checked = false;
  Binder bind = nullptr;  // where the handlers find it; a panel's binder takes its radio group
};

// Siblings are listed back to front: a radio button lies over the group box drawn before it,
// and the hand-brake panel over the top edge of the scale panel, so that Brake5 takes clicks
// on the whole of its face.
// Columns: kind, name, parent, left, top, width, height, caption, font, text colour,
// background, tab order, radio id, selected at start, binding.
// clang-format off
const ControlRow kControls[] = {
  {Kind::Panel, "Panel1", "", 493, 0, 298, 526, "", kParentFont, kNoColour, kNoColour, kNone, kNone, false, Bind<&FormControls::structures>},

  {Kind::Label, "Label1", "Panel1", 0, 0, 54, 27, "Time", {kSans, 23, true}, kFuchsia},
  {Kind::Label, "LTime", "Panel1", 56, 0, 13, 27, "0", {kSans, 23, true}, kFuchsia, kNoColour, kNone, kNone, false, Bind<&FormControls::LTime>},
  {Kind::Label, "Label2", "Panel1", 16, 32, 59, 16, "Different", {kSans, 13, true}},
  {Kind::Edit, "EditDifferent", "Panel1", 8, 48, 81, 21, "", {kSans, 11, true}, kNoColour, kNoColour, 1, kNone, false, Bind<&FormControls::EditDifferent>},
  {Kind::CheckBox, "ShowTime", "Panel1", 96, 32, 97, 17, "ShowTime", {kSans, 13, true}, kFuchsia, kNoColour, 4, kNone, false, Bind<&FormControls::ShowTime>},
  {Kind::PushButton, "NewDiff", "Panel1", 96, 48, 97, 25, "New Different", {kSans, 13, true}, kNoColour, kNoColour, 3, kNone, false, Bind<&FormControls::NewDiff>},
  {Kind::Panel, "Panel3", "Panel1", 8, 80, 281, 57, "", kParentFont, kNoColour, kNoColour, 17, kNone, false, Bind<&FormControls::scales>},
  {Kind::Panel, "Panel4", "Panel1", 200, 0, 89, 89, "Hand-brake", kParentFont, kNoColour, kNoColour, 18, kNone, false, Bind<&FormControls::brakes>},
  {Kind::Label, "Label59", "Panel1", 24, 136, 242, 24, "T  a  b  l  e    of    d  a  t  a", {kSans, 19, true}, kBlue},
  {Kind::PageControl, "PageControl1", "Panel1", 0, 160, 298, 190, "", {kSans, 11, false}, kBlack, kNoColour, 2, kNone, false, Bind<&FormControls::PageControl1>},
  {Kind::GroupBox, "RadioGroup1", "Panel1", 8, 352, 281, 105, "Name of strukture of perpetuum mobile", {kSerif, 13, true}, kNoColour, kNoColour, 5},

  {Kind::RadioButton, "TableOfData", "Panel1", 16, 368, 113, 17, "TableOfData [1]", {kSerif, 13, true}, kBlue, kNoColour, 13, Id(Structure::TableOfData), true},
  {Kind::RadioButton, "ReversibleRotor", "Panel1", 16, 384, 121, 17, "ReversibleRotor", {kSerif, 13, true}, kBlack, kNoColour, 12, Id(Structure::ReversibleRotor)},
  {Kind::RadioButton, "DispersibleRotor", "Panel1", 16, 400, 121, 17, "DispersibleRotor", {kSans, 11, true}, kNoColour, kNoColour, 6, Id(Structure::DispersibleRotor)},
  {Kind::RadioButton, "BaronM", "Panel1", 16, 416, 113, 17, "BaronM", {kSans, 11, true}, kNoColour, kNoColour, 7, Id(Structure::BaronM)},
  {Kind::RadioButton, "ElementarySwifter", "Panel1", 16, 432, 121, 17, "ElementarySwifter", {kSerif, 13, true}, kNoColour, kNoColour, 15, Id(Structure::ElementarySwifter)},
  {Kind::RadioButton, "Rocket", "Panel1", 160, 368, 81, 17, "Rocket", {kSans, 11, true}, kNoColour, kNoColour, 11, Id(Structure::Rocket)},
  {Kind::RadioButton, "Sling1", "Panel1", 160, 384, 81, 17, "Sling1", {kSerif, 13, true}, kNoColour, kNoColour, 9, Id(Structure::Sling1)},
  {Kind::RadioButton, "Sling2", "Panel1", 160, 400, 89, 17, "Sling2", {kSans, 11, true}, kNoColour, kNoColour, 10, Id(Structure::Sling2)},
  {Kind::RadioButton, "BaronMandHorse", "Panel1", 160, 416, 121, 17, "BaronMandHorse", {kSans, 11, true}, kNoColour, kNoColour, 8, Id(Structure::BaronMandHorse)},
  {Kind::RadioButton, "NoSwifter", "Panel1", 160, 432, 113, 17, "NoSwifter", {kSerif, 13, true}, kNoColour, kNoColour, 16, Id(Structure::NoSwifter)},

  {Kind::Panel, "Panel2", "Panel1", 8, 456, 153, 65, "", kParentFont, kNoColour, kNoColour, 14, kNone, false, Bind<&FormControls::forms>},
  {Kind::Shape, "ShapeRed", "Panel1", 160, 456, 33, 33, "", kParentFont, kNoColour, kNoColour, kNone, kNone, false, Bind<&FormControls::ShapeRed>},
  {Kind::Shape, "ShapeLime", "Panel1", 160, 488, 33, 33, "", kParentFont, kNoColour, kNoColour, kNone, kNone, false, Bind<&FormControls::ShapeLime>},
  {Kind::SpeedButton, "Refresh", "Panel1", 192, 456, 97, 33, "Refresh", {kSerif, 27, true}, kGreen, kNoColour, kNone, kNone, false, Bind<&FormControls::Refresh>},
  {Kind::BitmapButton, "Go", "Panel1", 192, 488, 97, 33, "Go", {kSerif, 27, true}, kBlack, kNoColour, 0, kNone, false, Bind<&FormControls::Go>},

  {Kind::GroupBox, "RadioGroup2", "Panel2", 0, 0, 153, 65, "FunctionForTOD", {kSans, 11, true}},
  {Kind::RadioButton, "E", "Panel2", 0, 16, 57, 17, "E[2]", {kSerif, 13, true}, kBlue, kNoColour, 0, Id(InteractionForm::E), true},
  {Kind::RadioButton, "PE", "Panel2", 1, 40, 64, 17, "PE[or2]", {kSerif, 13, true}, kBlue, kNoColour, 1, Id(InteractionForm::PE)},
  {Kind::RadioButton, "PES", "Panel2", 65, 16, 80, 17, "PES[or2]", {kSerif, 13, true}, kBlue, kNoColour, 2, Id(InteractionForm::PES)},
  {Kind::RadioButton, "PESE", "Panel2", 65, 40, 80, 17, "PESE[or2]", {kSerif, 13, true}, kBlue, kNoColour, 3, Id(InteractionForm::PESE)},

  // The strip of distances is a seventh button whose mark lies off the panel.
  {Kind::GroupBox, "ScaleOfScreen", "Panel3", 0, 0, 281, 57, "Scale of screen", {kSerif, 13, true}},
  {Kind::RadioButton, "Sc1", "Panel3", 8, 16, 41, 17, "Sc1", {kSerif, 13, true}, kNoColour, kNoColour, 0, Id(ScaleButton::Sc1), true},
  {Kind::RadioButton, "Sc2", "Panel3", 48, 16, 41, 17, "Sc2", {kSerif, 13, true}, kNoColour, kNoColour, 1, Id(ScaleButton::Sc2)},
  {Kind::RadioButton, "Sc3", "Panel3", 88, 16, 41, 17, "Sc3", {kSerif, 13, true}, kNoColour, kNoColour, 2, Id(ScaleButton::Sc3)},
  {Kind::RadioButton, "Sc4", "Panel3", 128, 16, 41, 17, "Sc4", {kSerif, 13, true}, kNoColour, kNoColour, 3, Id(ScaleButton::Sc4)},
  {Kind::RadioButton, "Sc5", "Panel3", 168, 16, 41, 17, "Sc5", {kSerif, 13, true}, kNoColour, kNoColour, 4, Id(ScaleButton::Sc5)},
  {Kind::RadioButton, "Sc6", "Panel3", 208, 16, 41, 17, "Sc6", {kSerif, 13, true}, kNoColour, kNoColour, 5, Id(ScaleButton::Sc6)},
  {Kind::RadioButton, "RadioButton1", "Panel3", -16, 32, 297, 17, "          5          10         30         90        260      520", {kSerif, 13, true}, kNoColour, kNoColour, 6, Id(ScaleButton::RadioButton1)},

  // The two group boxes hide the panel's caption.
  {Kind::GroupBox, "RadioGroup3", "Panel4", -24, -40, 145, 41, "RadioGroup3", kParentFont},
  {Kind::GroupBox, "RadioGroup4", "Panel4", 0, 8, 89, 81, "", kParentFont},
  {Kind::RadioButton, "Brake1", "Panel4", 0, 8, 89, 17, "Brake-0%", {kSerif, 11, true}, kWhite, kBlack, 2, Id(HandBrake::Brake1), true},
  {Kind::RadioButton, "Brake2", "Panel4", 0, 24, 89, 17, "Brake-0,01%", {kSerif, 11, true}, kWhite, kBlack, 5, Id(HandBrake::Brake2)},
  {Kind::RadioButton, "Brake3", "Panel4", 0, 40, 89, 17, "Brake-0,1%", {kSerif, 11, true}, kWhite, kBlack, 6, Id(HandBrake::Brake3)},
  {Kind::RadioButton, "Brake4", "Panel4", 0, 56, 89, 17, "Brake-1%", {kSerif, 11, true}, kWhite, kBlack, 3, Id(HandBrake::Brake4)},
  {Kind::RadioButton, "Brake5", "Panel4", 0, 72, 89, 17, "Brake-10%", {kSerif, 11, true}, kWhite, kBlack, 4, Id(HandBrake::Brake5)},
};
// clang-format on

// The eight edits of a page stand in three columns, the parameters, the positions and the
// speeds, in table order down each; each edit has its label 16 px above it.
constexpr int kEditColumnWidth = 96;
constexpr int kFirstEditTop = 16;
constexpr int kEditRowHeight = 40;

// The top left corner of a quantity's edit: its kind's column, its rank among that kind.
QPoint EditPlace(const QuantityInfo& info) {
  int rank = 0;
  for (const QuantityInfo& before : kTaonQuantities) {
    if (before.quantity == info.quantity) break;
    if (before.kind == info.kind) ++rank;
  }
  return {kEditColumnWidth * static_cast<int>(info.kind), kFirstEditTop + kEditRowHeight * rank};
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The columns are 96 px apart, so neighbouring edits share one pixel column: the first covers 0 to
// 96 and the next starts at 96.
constexpr int kEditWidth = 97;
constexpr int kEditHeight = 21;
constexpr int kLabelHeight = 13;
// EditC at top 96 has its label at 96 - 16 = 80, which ends at 80 + 13 = 93, 3 px above the edit.
// EditB above it ends at 56 + 21 = 77, so the label fits between them.
constexpr int kLabelAbove = 16;

using Q = TaonQuantity;
using FocusOrder = std::array<TaonQuantity, kTaonQuantityCount>;
// Takes the upper two rows column by column, then C and D. Each order has to name every quantity
// once, because AppendChain links just the edits listed here.
constexpr FocusOrder kFirstPagesOrder = {Q::A, Q::B, Q::X, Q::Y, Q::SpeedX, Q::SpeedY, Q::C, Q::D};
// Goes down the column of parameters, then takes each coordinate together with the speed beside
// it.
constexpr FocusOrder kMiddlePagesOrder = {Q::A, Q::B, Q::C, Q::D, Q::X, Q::SpeedX, Q::Y, Q::SpeedY};
constexpr FocusOrder kLastPageOrder = {Q::X, Q::A, Q::SpeedX, Q::B, Q::SpeedY, Q::Y, Q::C, Q::D};

// One page per taon; the labels of A and B, of C and of D carry the page's colours.
struct PageRow {
  const char* name;
  const char* caption;
  // kNoColour leaves a label wholly in the page font, without the bold type that comes with a
  // colour.
  QRgb labelAB, labelC, labelD;
  bool whiteOnBlackAB;  // the last page: A and B white on black, C and D in the page font
  const FocusOrder* focusOrder;
};
// A row's position is the taon's index in taonEdits, and the digit in the widget names is one
// more: the row at index 6 owns EditA7. Moving a row would therefore tie its page to another taon.
constexpr PageRow kPages[kTaonCount] = {
    {"MainTaon", "G1", kGreen, kGreen, kGreen, false, &kFirstPagesOrder},
    {"RedTaon", "R2", kMaroon, kMaroon, kPurple, false, &kFirstPagesOrder},
    {"BlueTaon", "B3", kBlue, kBlue, kBlue, false, &kFirstPagesOrder},
    {"TabSheet1", "G4", kGreen, kGreen, kGreen, false, &kMiddlePagesOrder},
    {"TabSheet2", "R5", kPurple, kPurple, kPurple, false, &kMiddlePagesOrder},
    {"TabSheet3", "B6", kBlue, kBlue, kBlue, false, &kMiddlePagesOrder},
    {"TabSheet4", "W7", kWhite, kNoColour, kNoColour, true, &kLastPageOrder},
};
// Counted from 0, so the window opens on W7.
constexpr int kShownPage = 6;
// Seven pages of eight labels use 56 numbers, 3 + 56 - 1 = 58, which fits between Label2 and
// Label59 of the control table.
constexpr int kFirstPageLabel = 3;  // the page labels are Label3 to Label58

struct MenuRow {
  const char* name;
  const char* caption;  // nullptr: a separator
  QKeySequence shortcut;
  // nullptr for the separator, which no handler needs.
  QAction* FormControls::*slot;
};

void ApplyFont(QWidget& widget, const FontRow& row) {
  // With no font of its own the widget takes its parent's through Qt's font inheritance.
  if (row.family == nullptr) return;
  QFont font(QString::fromLatin1(row.family));
  // A size in pixels, unlike one in points, does not change with the screen's dots per inch, so
  // captions stay in proportion to the fixed geometry.
  font.setPixelSize(row.pixelSize);
  font.setBold(row.bold);
  widget.setFont(font);
}

// The text colours hold for the enabled control only: a disabled one keeps the style's
// greyed text, so Refresh and the other controls look disabled when they are. The mark of a
// radio button or check box is drawn in the Text colour, which stays the style's dark one on
// the box's light face, so the checked button stands out on every background.
void ApplyColours(QWidget& widget, QRgb colour, QRgb background) {
  // Starting from the present palette keeps the style's colours in every role that is not set
  // below.
  QPalette palette = widget.palette();
  if (colour != kNoColour) {
    // inherits() looks at base classes too, so the local RadioButton, which has no Q_OBJECT of its
    // own, is still found as a QRadioButton.
    const bool marked = widget.inherits("QRadioButton") || widget.inherits("QCheckBox");
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      // Widgets take their text colour from different roles, a label from WindowText and a push
      // button from ButtonText, so one table colour goes to them all.
      for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        if (role == QPalette::Text && marked) continue;
        palette.setColor(group, role, QColor::fromRgb(colour));
      }
    }
  }
  if (background != kNoColour) {
    // Without a group argument setColor covers all groups, so the background, unlike the text
    // colour, also holds while the control is disabled.
    palette.setColor(QPalette::Window, QColor::fromRgb(background));
    palette.setColor(QPalette::Button, QColor::fromRgb(background));
    // Labels and radio buttons paint no background themselves; without this the parent would show
    // through.
    widget.setAutoFillBackground(true);
  }
  widget.setPalette(palette);
}

// A radio button takes a click anywhere on its face, as the layout's buttons do, not only on
// its mark and caption.
class RadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  // QAbstractButton asks this whether a mouse press or release hits the button. Where faces
  // overlap, the sibling in front gets the click: Sc1 covers x from 8 to 48 and Sc2 starts at 48,
  // so that column belongs to Sc2, which is created later.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Makes the bare widget for a kind; AddControl then names, places and styles it. The caption
// becomes the starting text of an edit, and is ignored for a page control, whose tabs come from
// AddPages, and for a shape.
QWidget* CreateControl(Kind kind, QWidget* parent, const QString& caption, QStyle* markStyle) {
  switch (kind) {
    case Kind::Panel: {
      auto* panel = new Panel(parent);
      panel->setCaption(caption);
      return panel;
    }
    case Kind::Label: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);  // keeps runs of spaces and never reads markup
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case Kind::Edit:
      return new QLineEdit(caption, parent);
    case Kind::CheckBox: {
      auto* box = new QCheckBox(caption, parent);
      // setStyle does not take ownership, so the shared style has to outlive every widget that
      // uses it.
      box->setStyle(markStyle);
      return box;
    }
    case Kind::PushButton:
    case Kind::BitmapButton: {
      auto* button = new QPushButton(caption, parent);
      if (kind == Kind::BitmapButton) {
        // Only a starting icon: the window's SetGoKind replaces it whenever the look of the run
        // controls is set.
        button->setIcon(parent->style()->standardIcon(QStyle::SP_DialogOkButton));
      }
      return button;
    }
    case Kind::SpeedButton: {
      auto* button = new QToolButton(parent);
      button->setText(caption);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      // A QToolButton accepts Tab focus by default. This keeps Refresh out of keyboard navigation,
      // in line with its row, which has no tab order.
      button->setFocusPolicy(Qt::NoFocus);
      return button;
    }
    case Kind::GroupBox:
      return new QGroupBox(caption, parent);
    case Kind::RadioButton: {
      auto* button = new RadioButton(caption, parent);
      button->setStyle(markStyle);
      return button;
    }
    case Kind::PageControl:
      return new QTabWidget(parent);
    case Kind::Shape:
      return new Lamp(parent);
  }
  // Every Kind returns above, so only a value outside the enum gets here.
  return nullptr;
}

class FormBuilder {
 public:
  explicit FormBuilder(QMainWindow& form) : form_(form) {}

  FormControls Build() {
    auto* client = new QWidget(&form_);
    client->setFixedSize(kClientWidth, kClientHeight);
    form_.setCentralWidget(client);
    // The window is held at its size hint, the fixed client area plus the menu bar, so the user
    // cannot resize it.
    form_.layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Created before the controls of the table, so it lies behind its siblings in the client area.
    controls_.field = new FieldView(client);
    controls_.field->setObjectName(QStringLiteral("Field"));
    controls_.field->move(0, 0);
    // Has to come before the loop, because Panel1, the first row, already looks up its parent in
    // this map.
    widgets_.insert(QString(), client);
    // Also needed before the loop: the check box and all radio buttons share this one style.
    markStyle_ = new MarkStyle(&form_);

    for (const ControlRow& row : kControls) AddControl(row);
    AddPages();
    AddMenu();
    ChainTabOrder();
    return controls_;
  }

 private:
  void AddControl(const ControlRow& row) {
    // The parent's row must have been added already; value() gives nullptr for a name it does not
    // hold.
    QWidget* parent = widgets_.value(QString::fromLatin1(row.parent));
    QWidget* widget =
        CreateControl(row.kind, parent, QString::fromLatin1(row.caption), markStyle_);
    const QString name = QString::fromLatin1(row.name);
    widget->setObjectName(name);
    widget->setGeometry(row.left, row.top, row.width, row.height);
    ApplyFont(*widget, row.font);
    ApplyColours(*widget, row.colour, row.background);
    widgets_.insert(name, widget);
    // Keeping the bare row.parent pointer is enough, since it points to a string literal.
    if (row.tabOrder != kNone) tabOrders_.push_back({row.parent, row.tabOrder, widget, row.kind});

    // Radio buttons form one exclusive group per panel; the group boxes are frames only.
    QButtonGroup* group = nullptr;
    // Sibling radio buttons exclude one another even without a group, but only a group offers the
    // checkedId() that the handlers read. It is filed under the panel's name for the radio rows
    // that follow.
    if (row.kind == Kind::Panel) {
      group = new QButtonGroup(&form_);
      group->setExclusive(true);
      groups_.insert(name, group);
    }
    if (auto* button = qobject_cast<QRadioButton*>(widget)) {
      // The parent of a radio button has to be a panel, as only panels have an entry in groups_.
      groups_.value(QString::fromLatin1(row.parent))->addButton(button, row.id);
      // Unchecking a button that is not checked does nothing, so Sc1 stays selected while Sc2 and
      // the others join its group.
      button->setChecked(row.checked);
    }
    if (row.bind != nullptr) row.bind(controls_, widget, group);
  }

  void AddPages() {
    QTabWidget* tabs = controls_.PageControl1;
    int labelNumber = kFirstPageLabel;
    for (int taon = 0; taon < kTaonCount; ++taon) {
      const PageRow& pageRow = kPages[taon];
      auto* page = new QWidget;
      page->setObjectName(QString::fromLatin1(pageRow.name));
      tabs->addTab(page, QString::fromLatin1(pageRow.caption));
      const QString digit = QString::number(taon + 1);
      for (const QuantityInfo& info : kTaonQuantities) {
        const QPoint place = EditPlace(info);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(Latin1(info.editName) + digit);
        edit->setGeometry(place.x(), place.y(), kEditWidth, kEditHeight);
        controls_.taonEdits[taon][static_cast<int>(info.quantity)] = edit;

        auto* label = new QLabel(Latin1(info.caption) + digit, page);
        label->setObjectName(QStringLiteral("Label%1").arg(labelNumber++));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(place.x(), place.y() - kLabelAbove, kEditWidth, kLabelHeight);
        StyleQuantityLabel(*label, pageRow, info.quantity);
      }
    }
    tabs->setCurrentIndex(kShownPage);
  }

  static void StyleQuantityLabel(QLabel& label, const PageRow& page, TaonQuantity quantity) {
    QRgb colour = kNoColour;
    switch (quantity) {
      case TaonQuantity::A:
      case TaonQuantity::B:
        colour = page.labelAB;
        break;
      case TaonQuantity::C:
        colour = page.labelC;
        break;
      case TaonQuantity::D:
        colour = page.labelD;
        break;
      default:
        return;  // positions and speeds keep the page font
    }
    // Leaves before the bold type is set, so C and D of W7 look like the labels of positions and
    // speeds.
    if (colour == kNoColour) return;
    // The label already has its page's font, so this copy changes the weight and keeps family and
    // size.
    QFont font = label.font();
    font.setBold(true);
    label.setFont(font);
    // The flag is tested for any coloured label but takes effect for A and B only, because the
    // page that sets it gives C and D no colour.
    ApplyColours(label, colour, page.whiteOnBlackAB ? kBlack : kNoColour);
  }

  void AddMenu() {
    // QKeySequence is constructed at run time; as a static local the table is built on the first
    // call and not during program start.
    static const MenuRow kMenu[] = {
        {"New1", "New", QKeySequence(Qt::Key_F2), &FormControls::New1},
        {"Open1", "Open", QKeySequence(Qt::Key_F3), &FormControls::Open1},
        {"Save1", "Save as ...", QKeySequence(), &FormControls::Save1},
        {"N1", nullptr, QKeySequence(), nullptr},
        {"Exit1", "Exit", QKeySequence(Qt::ALT | Qt::Key_X), &FormControls::Exit1},
    };
    QMenuBar* bar = form_.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    for (const MenuRow& row : kMenu) {
      QAction* action = row.caption == nullptr ? file->addSeparator()
                                               : file->addAction(QString::fromLatin1(row.caption));
      action->setObjectName(QString::fromLatin1(row.name));
      // An empty sequence, as for Save1, leaves the action without a shortcut.
      action->setShortcut(row.shortcut);
      // The dot binds tighter than .*, so this reads controls_.*(row.slot).
      if (row.slot != nullptr) controls_.*row.slot = action;
    }
  }

  // Focus moves through each parent's children by their tab order; it enters a panel or the
  // page control at that one's place in the order and goes through its children first.
  void ChainTabOrder() {
    std::vector<QWidget*> chain;
    AppendChain("Panel1", chain);
    // setTabOrder puts its second widget right after its first, so the pairs are linked from front
    // to back: a to b, then b to c. A chain of fewer than two widgets makes no call.
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  }

  // Appends one parent's children in tab order and calls itself for nested panels. Panel1 starts
  // with Go (0), EditDifferent (1), the page control with its edits (2), NewDiff (3) and ShowTime
  // (4).
  void AppendChain(const char* parent, std::vector<QWidget*>& chain) const {
    std::vector<TabEntry> entries;
    for (const TabEntry& entry : tabOrders_) {
      // Compares the text, not the address, because a nested call passes a temporary copy of the
      // panel's name.
      if (qstrcmp(entry.parent, parent) == 0) entries.push_back(entry);
    }
    // Sorting makes the order independent of the table: Panel4 gives Brake1 (2), Brake4 (3),
    // Brake5 (4), Brake2 (5), Brake3 (6). std::sort does not keep equal elements in order, so the
    // numbers within one parent must differ.
    std::sort(entries.begin(), entries.end(),
              [](const TabEntry& a, const TabEntry& b) { return a.order < b.order; });
    for (const TabEntry& entry : entries) {
      switch (entry.kind) {
        case Kind::Panel:
          // The object name is the row's name, set in AddControl. The buffer of qPrintable lives
          // until the end of this statement and so outlasts the nested call.
          AppendChain(qPrintable(entry.widget->objectName()), chain);
          break;
        case Kind::PageControl:
          chain.push_back(entry.widget);
          // Edits on hidden pages are linked too; Tab passes over widgets that are not visible.
          for (int taon = 0; taon < kTaonCount; ++taon) {
            for (TaonQuantity q : *kPages[taon].focusOrder) {
              chain.push_back(controls_.taonEdits[taon][static_cast<int>(q)]);
            }
          }
          break;
        default:
          // Drops widgets that take no Tab focus, such as the frame RadioGroup1, although it has
          // tab order 5.
          if (entry.widget->focusPolicy() & Qt::TabFocus) chain.push_back(entry.widget);
      }
    }
  }

  struct TabEntry {
    const char* parent;
    int order;
    QWidget* widget;
    // Tells AppendChain whether to descend into the widget or to add it alone.
    Kind kind;
  };

  QMainWindow& form_;
  QStyle* markStyle_ = nullptr;
  FormControls controls_;
  // Needs a distinct name for each row, because inserting a name again replaces the earlier
  // widget.
  QHash<QString, QWidget*> widgets_;
  QHash<QString, QButtonGroup*> groups_;
  std::vector<TabEntry> tabOrders_;
};

}  // namespace

// The font is set before the build, so that rows with kParentFont have one to inherit.
FormControls BuildForm(QMainWindow& form) {
  QFont font(QString::fromLatin1(kSans));
  font.setPixelSize(11);
  form.setFont(font);
  return FormBuilder(form).Build();
}

}  // namespace tessaline
