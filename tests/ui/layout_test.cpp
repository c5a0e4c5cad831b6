// The window's controls: names, places, captions, fonts, colours, groups, selections at
// start, menu, tab order, and the start-up state in the table.
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <vector>

#include "form_fixture.h"
#include "presets/preset_tables.h"
#include "ui/lamp.h"
#include "ui/panel.h"

namespace tessaline::testing {
namespace {

using LayoutTest = FormTest;

// The casts are tried in turn and the first that fits supplies the text. Any other widget, such as
// a line edit or a lamp, gives an empty string, so EditDifferent counts as having no caption
// although it shows a number.
QString CaptionOf(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
  if (auto* panel = qobject_cast<const Panel*>(widget)) return panel->caption();
  return {};
}

// One expected control. The geometry is relative to the parent widget, as QWidget::geometry
// reports it. An empty parent means the parent is not checked, which is used for Panel1 alone. The
// group boxes are siblings of the radio buttons drawn inside them, so TableOfData names Panel1 and
// not RadioGroup1 as its parent.
struct Place {
  const char* name;
  const char* parent;
  QRect geometry;
  const char* caption;
};

// Every named control outside the pages, with the parent it sits in.
const Place kPlaces[] = {
    {"Panel1", "", {493, 0, 298, 526}, ""},
    {"Label1", "Panel1", {0, 0, 54, 27}, "Time"},
    {"LTime", "Panel1", {56, 0, 13, 27}, "0"},
    {"Label2", "Panel1", {16, 32, 59, 16}, "Different"},
    {"EditDifferent", "Panel1", {8, 48, 81, 21}, ""},
    {"ShowTime", "Panel1", {96, 32, 97, 17}, "ShowTime"},
    {"NewDiff", "Panel1", {96, 48, 97, 25}, "New Different"},
    {"Panel4", "Panel1", {200, 0, 89, 89}, "Hand-brake"},
    {"Panel3", "Panel1", {8, 80, 281, 57}, ""},
    {"Label59", "Panel1", {24, 136, 242, 24}, "T  a  b  l  e    of    d  a  t  a"},
    {"PageControl1", "Panel1", {0, 160, 298, 190}, ""},
    {"RadioGroup1", "Panel1", {8, 352, 281, 105}, "Name of strukture of perpetuum mobile"},
    {"TableOfData", "Panel1", {16, 368, 113, 17}, "TableOfData [1]"},
    {"ReversibleRotor", "Panel1", {16, 384, 121, 17}, "ReversibleRotor"},
    {"DispersibleRotor", "Panel1", {16, 400, 121, 17}, "DispersibleRotor"},
    {"BaronM", "Panel1", {16, 416, 113, 17}, "BaronM"},
    {"ElementarySwifter", "Panel1", {16, 432, 121, 17}, "ElementarySwifter"},
    {"Rocket", "Panel1", {160, 368, 81, 17}, "Rocket"},
    {"Sling1", "Panel1", {160, 384, 81, 17}, "Sling1"},
    {"Sling2", "Panel1", {160, 400, 89, 17}, "Sling2"},
    {"BaronMandHorse", "Panel1", {160, 416, 121, 17}, "BaronMandHorse"},
    {"NoSwifter", "Panel1", {160, 432, 113, 17}, "NoSwifter"},
    {"Panel2", "Panel1", {8, 456, 153, 65}, ""},
    {"ShapeRed", "Panel1", {160, 456, 33, 33}, ""},
    {"ShapeLime", "Panel1", {160, 488, 33, 33}, ""},
    {"Refresh", "Panel1", {192, 456, 97, 33}, "Refresh"},
    {"Go", "Panel1", {192, 488, 97, 33}, "Go"},
    {"RadioGroup2", "Panel2", {0, 0, 153, 65}, "FunctionForTOD"},
    {"E", "Panel2", {0, 16, 57, 17}, "E[2]"},
    {"PE", "Panel2", {1, 40, 64, 17}, "PE[or2]"},
    {"PES", "Panel2", {65, 16, 80, 17}, "PES[or2]"},
    {"PESE", "Panel2", {65, 40, 80, 17}, "PESE[or2]"},
    {"ScaleOfScreen", "Panel3", {0, 0, 281, 57}, "Scale of screen"},
    {"Sc1", "Panel3", {8, 16, 41, 17}, "Sc1"},
    {"Sc2", "Panel3", {48, 16, 41, 17}, "Sc2"},
    {"Sc3", "Panel3", {88, 16, 41, 17}, "Sc3"},
    {"Sc4", "Panel3", {128, 16, 41, 17}, "Sc4"},
    {"Sc5", "Panel3", {168, 16, 41, 17}, "Sc5"},
    {"Sc6", "Panel3", {208, 16, 41, 17}, "Sc6"},
    {"RadioButton1",
     "Panel3",
     {-16, 32, 297, 17},
     "          5          10         30         90        260      520"},
    {"RadioGroup3", "Panel4", {-24, -40, 145, 41}, "RadioGroup3"},
    {"RadioGroup4", "Panel4", {0, 8, 89, 81}, ""},
    {"Brake1", "Panel4", {0, 8, 89, 17}, "Brake-0%"},
    {"Brake2", "Panel4", {0, 24, 89, 17}, "Brake-0,01%"},
    {"Brake3", "Panel4", {0, 40, 89, 17}, "Brake-0,1%"},
    {"Brake4", "Panel4", {0, 56, 89, 17}, "Brake-1%"},
    {"Brake5", "Panel4", {0, 72, 89, 17}, "Brake-10%"},
};

TEST_F(LayoutTest, EveryControlIsAtItsPlaceWithItsCaption) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    QWidget* widget = Find(QString::fromLatin1(place.name));
    // The assertion ends the whole test at the first control that cannot be found, because the
    // lines below dereference the pointer.
    ASSERT_NE(widget, nullptr);
    const QString parent = QString::fromLatin1(place.parent);
    if (!parent.isEmpty()) {
      EXPECT_EQ(widget->parentWidget()->objectName(), parent);
    }
    EXPECT_EQ(widget->geometry(), place.geometry);
    EXPECT_EQ(CaptionOf(widget), QString::fromLatin1(place.caption));
  }
}

// Checks 56 edits, eight on each of seven pages. Edits are looked up by name and taon number
// across the whole form, then tied to their page through the parent pointer, so an edit created on
// the wrong page fails here.
TEST_F(LayoutTest, EachPageHoldsTheEightEditsOfItsTaonUnderTheirLabels) {
  struct Quantity {
    const char* edit;
    const char* label;
    QPoint at;
  };
  const Quantity quantities[] = {
      {"EditA", "Parametr A", {0, 16}},     {"EditB", "Parametr B", {0, 56}},
      {"EditC", "Parametr C", {0, 96}},     {"EditD", "Parametr D", {0, 136}},
      {"EditX", "Koordinat X", {96, 16}},   {"EditY", "Koordinat Y", {96, 56}},
      {"EditSpeedX", "Speed X", {192, 16}}, {"EditSpeedY", "Speed Y", {192, 56}},
  };
  const char* pages[] = {"MainTaon",  "RedTaon",   "BlueTaon", "TabSheet1",
                         "TabSheet2", "TabSheet3", "TabSheet4"};
  const char* captions[] = {"G1", "R2", "B3", "G4", "R5", "B6", "W7"};
  auto* tabs = Find<QTabWidget>("PageControl1");
  // A wrong page count must stop the test, since widget() returns null for an index past the last
  // page and the loop dereferences it.
  ASSERT_EQ(tabs->count(), 7);
  // The index counts from zero, so 6 is the W7 page: the window opens on the last page, not the
  // first.
  EXPECT_EQ(tabs->currentIndex(), 6);
  for (int taon = 1; taon <= 7; ++taon) {
    QWidget* page = tabs->widget(taon - 1);
    EXPECT_EQ(page->objectName(), QString::fromLatin1(pages[taon - 1]));
    EXPECT_EQ(tabs->tabText(taon - 1), QString::fromLatin1(captions[taon - 1]));
    for (const Quantity& q : quantities) {
      QLineEdit* edit = Edit(QString::fromLatin1(q.edit), taon);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->parentWidget(), page);
      EXPECT_EQ(edit->geometry(), QRect(q.at, QSize(97, 21))) << q.edit << taon;
      const QString caption = QString::fromLatin1(q.label) + QString::number(taon);
      const auto labels = page->findChildren<QLabel*>();
      // The label is searched for by its text, such as "Parametr A3", among the labels of this
      // page, so this check does not depend on how the label objects are named.
      const auto label = std::find_if(labels.begin(), labels.end(),
                                      [&](QLabel* l) { return l->text() == caption; });
      ASSERT_NE(label, labels.end()) << caption.toStdString();
      // The label starts 16 pixels above its edit: for EditA at (0, 16) it starts at (0, 0). With
      // a height of 13 it fills rows 0 to 12 and leaves three rows free before the edit. Its width
      // is not checked.
      EXPECT_EQ((*label)->geometry().topLeft(), q.at - QPoint(0, 16));
      EXPECT_EQ((*label)->height(), 13);
    }
  }
}

TEST_F(LayoutTest, WindowIsTitledFixedAtTheCornerWithItsClientArea) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral(" Tessaline"));
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Tessaline"));
  EXPECT_EQ(form->centralWidget()->size(), QSize(791, 526));
  form->show();
  // The window system shows a window asynchronously, so the position is read only after the window
  // has been exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // The window stands at the corner, and the client area inside it. Offscreen there is no
  // frame to place: the end-to-end test checks the frame's corner under openbox.
  EXPECT_EQ(form->pos(), QPoint(0, 0));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the client area
  // begins one row further down.
  EXPECT_EQ(form->centralWidget()->geometry().top(), form->menuBar()->geometry().bottom() + 1);
  // The field takes columns 0 to 492 and Panel1 starts at 493 with a width of 298. Together they
  // fill the client width: 493 + 298 = 791. Changing one width means changing the others.
  EXPECT_EQ(form->field().geometry(), QRect(0, 0, 493, 526));
  // The window shows the program's own icon, the one the desktop shows for it.
  const QImage packaged(QStringLiteral(TESSALINE_SOURCE_DIR
                                       "/packaging/icons/io.github.tessaline.Tessaline-32.png"));
  // QImage reports a file it cannot load as a null image, not as an error, so loading is checked
  // before the pixels are compared.
  ASSERT_FALSE(packaged.isNull());
  // Both sides are converted to one format, so that a difference in how the pixels are stored does
  // not decide the comparison.
  EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
            packaged.convertToFormat(QImage::Format_ARGB32));
}

// The family is read through QFontInfo, which reports the face that was really matched, while
// QFont::family() would repeat the requested name even if that font were not installed. The pixel
// size and weight come from the requested font; pixelSize() is -1 for a font whose size was set in
// points.
TEST_F(LayoutTest, FontsResolveToTheLiberationFaces) {
  struct Case {
    const char* name;
    const char* family;
    int pixelSize;
    bool bold;
  };
  const Case cases[] = {
      {"Label1", "Liberation Sans", 23, true},        {"Label2", "Liberation Sans", 13, true},
      {"EditDifferent", "Liberation Sans", 11, true}, {"Label59", "Liberation Sans", 19, true},
      {"EditA1", "Liberation Sans", 11, false},       {"RadioGroup1", "Liberation Serif", 13, true},
      {"TableOfData", "Liberation Serif", 13, true},  {"BaronM", "Liberation Sans", 11, true},
      {"Brake3", "Liberation Serif", 11, true},       {"Refresh", "Liberation Serif", 27, true},
      {"Go", "Liberation Serif", 27, true},           {"E", "Liberation Serif", 13, true},
      {"Panel1", "Liberation Sans", 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QFont font = Find(QString::fromLatin1(c.name))->font();
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.family));
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    EXPECT_EQ(font.bold(), c.bold);
  }
}

// Reads the colours from the palettes, not from rendered pixels. The role matters: labels and
// radio buttons use WindowText, while Refresh and Go use ButtonText. Brake5 is listed twice to
// check both its text and its background.
TEST_F(LayoutTest, TextsAndBackgroundsHaveTheirColours) {
  struct Case {
    const char* name;
    QPalette::ColorRole role;
    QColor colour;
  };
  const QColor fuchsia(255, 0, 255), blue(0, 0, 255), green(0, 128, 0), maroon(128, 0, 0),
      purple(128, 0, 128);
  const Case cases[] = {
      {"Label1", QPalette::WindowText, fuchsia},   {"LTime", QPalette::WindowText, fuchsia},
      {"ShowTime", QPalette::WindowText, fuchsia}, {"Label59", QPalette::WindowText, blue},
      {"TableOfData", QPalette::WindowText, blue}, {"PESE", QPalette::WindowText, blue},
      {"Refresh", QPalette::ButtonText, green},    {"Go", QPalette::ButtonText, Qt::black},
      {"Brake5", QPalette::WindowText, Qt::white}, {"Brake5", QPalette::Window, Qt::black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(QString::fromLatin1(c.name))->palette().color(c.role), c.colour);
  }

  // The labels of A, B, C and D on a page carry its colours: R2 and the white taon's page.
  const auto labelColour = [&](const char* page, const QString& caption) {
    // The first label on the page with this caption supplies the text colour and whether its font
    // is bold.
    for (QLabel* label : Find(QString::fromLatin1(page))->findChildren<QLabel*>()) {
      if (label->text() == caption)
        return std::make_pair(label->palette().color(QPalette::WindowText), label->font().bold());
    }
    // A missing label is recorded as a failure here because the returned false would otherwise
    // satisfy the checks below that expect a caption not to be bold.
    ADD_FAILURE() << caption.toStdString();
    return std::make_pair(QColor(), false);
  };
  EXPECT_EQ(labelColour("RedTaon", "Parametr A2"), std::make_pair(maroon, true));
  EXPECT_EQ(labelColour("RedTaon", "Parametr D2"), std::make_pair(purple, true));
  EXPECT_EQ(labelColour("TabSheet2", "Parametr B5"), std::make_pair(purple, true));
  EXPECT_EQ(labelColour("MainTaon", "Parametr C1"), std::make_pair(green, true));
  // The white is wrapped in QColor because make_pair would otherwise deduce the enumeration type,
  // giving a pair of another type than the lambda returns.
  EXPECT_EQ(labelColour("TabSheet4", "Parametr A7"), std::make_pair(QColor(Qt::white), true));
  EXPECT_FALSE(labelColour("TabSheet4", "Parametr C7").second);
  EXPECT_FALSE(labelColour("TabSheet4", "Koordinat X7").second);

  // At start both lamps have their dark shades: half-intensity red and half-intensity green, the
  // same pair as in kStartUpLook.
  EXPECT_EQ(Find<Lamp>("ShapeRed")->brushColour(), maroon);
  EXPECT_EQ(Find<Lamp>("ShapeLime")->brushColour(), green);
}

// Radio buttons with the same parent exclude one another in Qt, so the parent decides the groups.
// The four groups hold 10, 4, 7 and 5 buttons, 26 in all. Moving a button to another panel would
// change which selections it clears.
TEST_F(LayoutTest, EachParentIsOneRadioGroupWithOneButtonSelectedAtStart) {
  struct Group {
    const char* parent;
    const char* selected;
    int members;
  };
  const Group groups[] = {{"Panel1", "TableOfData", 10},
                          {"Panel2", "E", 4},
                          {"Panel3", "Sc1", 7},
                          {"Panel4", "Brake1", 5}};
  for (const Group& group : groups) {
    SCOPED_TRACE(group.parent);
    // The search is limited to direct children because Panel2, Panel3 and Panel4 lie inside
    // Panel1. A recursive search from Panel1 would also find their 16 buttons and return 26
    // instead of 10.
    const auto buttons = Find(QString::fromLatin1(group.parent))
                             ->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), group.members);
    for (QRadioButton* button : buttons) {
      EXPECT_EQ(button->isChecked(), button->objectName() == QString::fromLatin1(group.selected))
          << button->objectName().toStdString();
    }
    // Selecting the last member moves the selection within this group only.
    buttons.back()->click();
    for (QRadioButton* button : buttons) EXPECT_EQ(button->isChecked(), button == buttons.back());
  }
  // These are checked after the loop has clicked in all the groups. They show that the later
  // clicks in the other panels left the earlier selections alone.
  EXPECT_TRUE(Button("NoSwifter")->isChecked());
  EXPECT_TRUE(Button("PESE")->isChecked());
  EXPECT_TRUE(Button("RadioButton1")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("ShowTime")->isChecked());
}

TEST_F(LayoutTest, FileMenuHoldsItsItemsWithTheirShortcuts) {
  EXPECT_EQ(form->menuBar()->objectName(), QStringLiteral("MainMenu"));
  auto* file = Find<QMenu>("File1");
  EXPECT_EQ(file->title(), QStringLiteral("File"));
  struct Item {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
  };
  const Item items[] = {{"New1", "New", QKeySequence(Qt::Key_F2)},
                        {"Open1", "Open", QKeySequence(Qt::Key_F3)},
                        {"Save1", "Save as ...", QKeySequence()},
                        {"N1", "", QKeySequence()},
                        {"Exit1", "Exit", QKeySequence(Qt::ALT | Qt::Key_X)}};
  const auto actions = file->actions();
  // The count must be exact before the loop, which indexes the actions from 0 to 4. The separator
  // is an action too, so it counts as the fourth of the five.
  ASSERT_EQ(actions.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(items[i].name);
    EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(items[i].name));
    EXPECT_EQ(actions[i]->text(), QString::fromLatin1(items[i].caption));
    // An action without a shortcut returns an empty key sequence, which equals the default
    // QKeySequence() listed for Save1 and N1.
    EXPECT_EQ(actions[i]->shortcut(), items[i].shortcut);
    EXPECT_EQ(actions[i]->isSeparator(), i == 3);
  }
}

// Builds the expected order as names, then walks Qt's focus chain from Go and compares. The list
// has 87 stops: 3 before the pages, 56 edits and 28 controls after them. The walk follows the
// chain itself and sends no Tab keys, so edits on pages that are not in front appear as well.
TEST_F(LayoutTest, TabMovesThroughEachParentsChildrenInTheirTabOrder) {
  QStringList expected = {"Go", "EditDifferent", "qt_tabwidget_tabbar"};
  const QStringList firstPages = {"EditA",      "EditB",      "EditX", "EditY",
                                  "EditSpeedX", "EditSpeedY", "EditC", "EditD"};
  const QStringList middlePages = {"EditA", "EditB",      "EditC", "EditD",
                                   "EditX", "EditSpeedX", "EditY", "EditSpeedY"};
  const QStringList lastPage = {"EditX",      "EditA", "EditSpeedX", "EditB",
                                "EditSpeedY", "EditY", "EditC",      "EditD"};
  for (int taon = 1; taon <= 7; ++taon) {
    // The order within a page depends on the taon: 1 to 3 use the first list, 4 to 6 the middle
    // one and 7 the last. After EditB the walk therefore goes to EditX on page 3 but to EditC on
    // page 4.
    for (const QString& edit : taon <= 3 ? firstPages : taon <= 6 ? middlePages : lastPage) {
      expected << edit + QString::number(taon);
    }
  }
  expected << QStringList{"NewDiff",
                          "ShowTime",
                          "DispersibleRotor",
                          "BaronM",
                          "BaronMandHorse",
                          "Sling1",
                          "Sling2",
                          "Rocket",
                          "ReversibleRotor",
                          "TableOfData",
                          "E",
                          "PE",
                          "PES",
                          "PESE",
                          "ElementarySwifter",
                          "NoSwifter",
                          "Sc1",
                          "Sc2",
                          "Sc3",
                          "Sc4",
                          "Sc5",
                          "Sc6",
                          "RadioButton1",
                          "Brake1",
                          "Brake4",
                          "Brake5",
                          "Brake2",
                          "Brake3"};

  QStringList chain;
  QWidget* go = Find("Go");
  QWidget* widget = go;
  // The focus chain is a ring, so the walk ends when it is back at Go. It also ends once as many
  // stops are collected as expected, which bounds the list. The body runs before the test so that
  // Go itself becomes the first entry.
  do {
    // The tab bar's own scroll buttons are the tab control's inner working.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr &&
        qobject_cast<QTabBar*>(widget->parentWidget()) == nullptr) {
      chain << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != go && chain.size() < expected.size());
  EXPECT_EQ(chain, expected);
  // Refresh takes no focus, from Tab or from a click, which is why it has no entry in the expected
  // order.
  EXPECT_EQ(Find<QToolButton>("Refresh")->focusPolicy(), Qt::NoFocus);
}

// The start-up state as the table shows it with a point as the separator.
TEST_F(LayoutTest, StartUpStateIsShownInTheFiftySevenEdits) {
  // Rows are the quantities in the order of kEdits and columns are taons 1 to 7. The text for
  // EditX3 is therefore kRows[4][2], "4.47". The texts are compared as strings, so a change in
  // number formatting fails here even if the value is the same.
  const char* kRows[8][7] = {
      {"100", "100", "100", "100", "100", "100", "1000"},
      {"0.3", "0.3", "0.3", "0.3", "0.3", "0.3", "2.718"},
      {"0.424", "0.42395", "0.424", "0.424", "0.42395", "0.424", "1"},
      {"1.03", "1.03", "1.03", "1.03", "1.03", "1.03", "1"},
      {"4.127", "4.084", "4.47", "-1.454", "-1.414", "-1.798", "1.336"},
      {"-0.032", "0.388", "0.215", "0.403", "-0.0175", "0.158", "0.175"},
      {"0", "0", "0", "0", "0", "0", "0"},
      {"0", "0", "0", "0", "0", "0", "0"},
  };
  const char* kEdits[8] = {"EditA", "EditB", "EditC",      "EditD",
                           "EditX", "EditY", "EditSpeedX", "EditSpeedY"};
  for (int row = 0; row < 8; ++row) {
    for (int taon = 1; taon <= 7; ++taon) {
      EXPECT_EQ(Edit(QString::fromLatin1(kEdits[row]), taon)->text(),
                Localised(QString::fromLatin1(kRows[row][taon - 1])))
          << kEdits[row] << taon;
    }
  }
  EXPECT_EQ(Find<QLineEdit>("EditDifferent")->text(), Localised("0.0005"));

  // The state holds the same numbers, settled, with the run stopped and nothing counted.
  const PresetTable& start = StartUpTable();
  const TaonState& s = State();
  for (int i = 0; i < kTaonCount; ++i) {
    EXPECT_TRUE(SameBits(s.A[i], start.A[i]) && SameBits(s.D[i], start.D[i])) << i;
    EXPECT_TRUE(SameBits(s.X[i], start.X[i]) && SameBits(s.CurX[i], start.X[i]) &&
                SameBits(s.NextX[i], start.X[i]))
        << i;
    EXPECT_TRUE(SameBits(s.Y[i], start.Y[i]) && SameBits(s.NextY[i], start.Y[i])) << i;
  }
  // The L suffix keeps the literal in long double. 0.0005 has no exact binary form, so where long
  // double is wider than double, a plain literal would carry different low bits.
  EXPECT_TRUE(SameBits(s.Different, 0.0005L));
  EXPECT_TRUE(s.Stopped);
  EXPECT_EQ(s.StepCount, 0);
  // The form's file record still equals a default-constructed one: filling the edits and the state
  // at start does not write to it.
  EXPECT_EQ(form->fileRecord().bytes, TaonRecord().bytes);
  EXPECT_EQ(form->goKind(), GoKind::OK);
}

// The mark of a radio button or check box and where its caption ends, in its parent.
struct MarkAndCaption {
  // The rectangle is in the parent's coordinates, like the two columns below, so that the marks
  // and captions of neighbouring buttons can be compared directly.
  QRect mark;
  int captionStart, captionEnd;  // the caption's first column and the column after its last
};

// Asks the button's own style where it puts the mark and the contents. The style answers in the
// button's coordinates, and the button's position is added at the end.
MarkAndCaption MarkAndCaptionOf(const QAbstractButton& button) {
  QStyleOptionButton option;
  // This copies the button's rectangle, state, font metrics and palette into the option, but not
  // its text, which is set separately.
  option.initFrom(&button);
  option.text = button.text();
  const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
  QStyle* style = button.style();
  const QRect mark = style->subElementRect(
      radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, &button);
  const QRect contents = style->subElementRect(
      radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, &button);
  // The end is measured from the width of the text in the button's font, not taken from the
  // contents rectangle. That rectangle is bounded by the button, so it could not reveal a caption
  // that is too long.
  const int captionEnd = contents.left() + button.fontMetrics().horizontalAdvance(button.text());
  return {mark.translated(button.pos()), contents.left() + button.x(), captionEnd + button.x()};
}

TEST_F(LayoutTest, EveryCaptionFitsItsButton) {
  // Qt polishes widgets when they are first shown, so the measurements use the final style and
  // fonts.
  form->show();
  const auto buttons = form->findChildren<QAbstractButton*>();
  int checked = 0;
  for (QAbstractButton* button : buttons) {
    // Push buttons and tool buttons are also abstract buttons but have no mark to measure, so they
    // are passed over.
    if (qobject_cast<QRadioButton*>(button) == nullptr &&
        qobject_cast<QCheckBox*>(button) == nullptr)
      continue;
    ++checked;
    const MarkAndCaption places = MarkAndCaptionOf(*button);
    // right() is the last column inside the button, and captionEnd is the column after the text,
    // hence the + 1. Sc1 starts at 8 and is 41 wide, so its caption may end at 49 at most.
    EXPECT_LE(places.captionEnd, button->geometry().right() + 1)
        << button->objectName().toStdString() << " cuts \"" << button->text().toStdString() << '"';
  }
  EXPECT_EQ(checked, 27);  // ten Structures, four forms, seven scales, five brakes, ShowTime
}

TEST_F(LayoutTest, EachScaleMarkStandsNearerItsOwnCaptionThanTheOneBefore) {
  form->show();
  // Compares the five neighbouring pairs, from Sc1 with Sc2 to Sc5 with Sc6. RadioButton1 is not
  // part of that row.
  for (int k = 1; k < 6; ++k) {
    SCOPED_TRACE(k);
    const MarkAndCaption before = MarkAndCaptionOf(*Button(QStringLiteral("Sc%1").arg(k)));
    const MarkAndCaption own = MarkAndCaptionOf(*Button(QStringLiteral("Sc%1").arg(k + 1)));
    const int ownGap = own.captionStart - (own.mark.right() + 1);
    const int gapBefore = own.mark.left() - before.captionEnd;
    // With a gap of 4 pixels between a mark and its own caption, at least 8 must separate the mark
    // from the caption before it. The gap before is negative when the earlier caption runs into
    // this mark.
    EXPECT_GE(gapBefore, 2 * ownGap) << "gap before " << gapBefore << ", own gap " << ownGap;
  }
}

// The darkest pixel at the middle of a button's mark, 0 (black) to 255 (white).
int MarkCentreLightness(QAbstractButton& button) {
  const QImage image = button.grab().toImage();
  // The grabbed image starts at the button's own corner, while the mark was given in the parent's
  // coordinates, so the button's position is subtracted again.
  const QPoint centre = MarkAndCaptionOf(button).mark.translated(-button.pos()).center();
  int darkest = 255;
  // Nine pixels are sampled instead of one, because the centre of a mark with an even width falls
  // between two pixels and is rounded to one side.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      darkest = qMin(darkest, QColor(image.pixel(centre + QPoint(dx, dy))).lightness());
  return darkest;
}

// Tries all 25 combinations of a checked brake and an observed one, so a brake must also lose its
// mark when another is chosen. The two limits leave a band from 96 to 192 that passes for neither
// state: a mid-grey mark fails whether or not it is checked.
TEST_F(LayoutTest, TheCheckedBrakeShowsADarkMarkOnItsLightBox) {
  form->show();
  for (int checked = 1; checked <= 5; ++checked) {
    Click(QStringLiteral("Brake%1").arg(checked));
    for (int brake = 1; brake <= 5; ++brake) {
      SCOPED_TRACE(::testing::Message()
                   << "Brake" << brake << " with Brake" << checked << " checked");
      const int lightness = MarkCentreLightness(*Button(QStringLiteral("Brake%1").arg(brake)));
      if (brake == checked) {
        EXPECT_LT(lightness, 96);
      } else {
        EXPECT_GT(lightness, 192);
      }
    }
  }
}

TEST_F(LayoutTest, EveryBrakeTakesClicksOnAllOfItsFaceThatNoLaterBrakeCovers) {
  form->show();
  QWidget* panel1 = Find(QStringLiteral("Panel1"));
  for (int brake = 1; brake <= 5; ++brake) {
    SCOPED_TRACE(brake);
    QAbstractButton* button = Button(QStringLiteral("Brake%1").arg(brake));
    // The last row of Brake1 to Brake4 lies under the next button.
    const int lastRow = brake == 5 ? 16 : 15;
    for (const QPoint local :
         {QPoint(1, 0), QPoint(44, 8), QPoint(88, lastRow), QPoint(3, lastRow)}) {
      const QPoint inPanel1 = button->mapTo(panel1, local);
      // childAt searches down through Panel4 and returns the topmost visible widget at the point,
      // so a group box or another control lying over the brake would be returned instead. It
      // ignores hidden widgets, which is why the form is shown first.
      QWidget* target = panel1->childAt(inPanel1);
      EXPECT_EQ(target, button) << local.x() << "," << local.y();
      // The expectation above records the failure but does not stop the test, and a null target
      // cannot be clicked.
      if (target == nullptr) continue;
      // Another brake is selected first. A radio button that is already checked stays checked when
      // clicked, so without this step the check below could pass although the mouse click did
      // nothing.
      Click(brake == 1 ? QStringLiteral("Brake5") : QStringLiteral("Brake1"));
      QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(panel1, inPanel1));
      EXPECT_TRUE(button->isChecked()) << local.x() << "," << local.y();
    }
  }
}

TEST_F(LayoutTest, ADisabledRefreshLooksDisabled) {
  form->show();
  auto* refresh = Find<QToolButton>(QStringLiteral("Refresh"));
  // The pixels of the caption that are plainly green.
  const auto greenPixels = [refresh] {
    const QImage image = refresh->grab().toImage();
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor colour(image.pixel(x, y));
        // Adds 1 for a pixel whose green exceeds both red and blue by more than 48. The caption
        // colour (0, 128, 0) counts, while a grey such as (128, 128, 128) has equal channels and
        // does not.
        green += colour.green() > colour.red() + 48 && colour.green() > colour.blue() + 48;
      }
    }
    return green;
  };
  const int enabled = greenPixels();
  // The start value cannot be a pixel count. If the run ended before the callback was ever called,
  // it would remain -1 and the comparison with 0 would fail.
  int during = -1;
  // The callback measures once while the run is in progress and returns true, which makes RunUntil
  // click Go again. RunUntil returns after the run has ended, so the last measurement sees the
  // button in its stopped state.
  RunUntil([&] {
    during = greenPixels();
    return true;
  });
  // This shows that the measurement finds the caption at all. Without it, a count of 0 during the
  // run would prove nothing.
  EXPECT_GT(enabled, 50);
  EXPECT_EQ(during, 0);
  EXPECT_EQ(greenPixels(), enabled);
}

}  // namespace
}  // namespace tessaline::testing
