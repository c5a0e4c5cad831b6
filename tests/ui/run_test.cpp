// Go and Stop, the run loop, its looks and errors, Enter and Escape, closing, and the
// redraws that the system asks for.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "form_fixture.h"
#include "numeric/error.h"
#include "model/time_step.h"
#include "state_bytes.h"
#include "ui/lamp.h"

namespace tessaline::testing {
namespace {

class RunTest : public FormTest {
 protected:
  void ShowActive() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  StepOptions StartUpOptions() const { return DefaultStepOptions(); }
};

TEST_F(RunTest, GoStartsARunAndASecondGoStopsItWithTheThreeLooks) {
  EXPECT_EQ(CurrentLook(), kStartUpLook);
  EXPECT_TRUE(GoShows(QStyle::SP_DialogOkButton));
  Look during{};
  bool stoppedDuring = true, cancelGlyph = false;
  RunUntil([&] {
    during = CurrentLook();
    stoppedDuring = State().Stopped;
    cancelGlyph = GoShows(QStyle::SP_DialogCancelButton);
    return State().StepCount >= 3;
  });
  EXPECT_EQ(during, kRunningLook);
  EXPECT_FALSE(stoppedDuring);
  EXPECT_TRUE(cancelGlyph);
  EXPECT_EQ(CurrentLook(), kStoppedLook);
  EXPECT_TRUE(GoShows(QStyle::SP_DialogOkButton));
  EXPECT_TRUE(State().Stopped);
  EXPECT_GE(State().StepCount, 3);
  EXPECT_TRUE(services.errors.isEmpty());
}

TEST_F(RunTest, StoppingAtOnceStillTakesOneStep) {
  QTimer::singleShot(0, form.get(), [&] { Click("Go"); });
  Click("Go");
  EXPECT_EQ(State().StepCount, 1);
  EXPECT_EQ(CurrentLook(), kStoppedLook);
}

TEST_F(RunTest, ANewRunGoesOnFromWhereTheLastStopped) {
  RunUntilCount(10);
  const std::int64_t count = State().StepCount;
  TaonState expected = State();
  Step(expected, StartUpOptions());

  QTimer::singleShot(0, form.get(), [&] { Click("Go"); });
  Click("Go");
  EXPECT_EQ(State().StepCount, count + 1);
  EXPECT_EQ(Hex(StateBytes(State())), Hex(StateBytes(expected)));
}

TEST_F(RunTest, ShowTimeShowsTheExactCountWhenTheRunStops) {
  RunUntilCount(20);
  EXPECT_EQ(Find<QLabel>("LTime")->text(), "0");  // not ticked: the label keeps its text

  Find<QCheckBox>("ShowTime")->setChecked(true);
  RunUntilCount(300);
  EXPECT_EQ(Find<QLabel>("LTime")->text(), QString::number(State().StepCount));
}

TEST_F(RunTest, AFailedStepEndsTheRunWithTheErrorAndTheStoppedLook) {
  Type("EditC2", "0");  // a taon whose C is 0 makes the step divide by zero
  Click("Refresh");
  ASSERT_TRUE(services.errors.isEmpty());
  const std::string before = StateBytes(State());

  Click("Go");
  EXPECT_EQ(services.errors, QStringList{"Floating point division by zero."});
  EXPECT_EQ(CurrentLook(), kStoppedLook);
  EXPECT_TRUE(State().Stopped);
  EXPECT_EQ(Hex(StateBytes(State())), Hex(before));

  // The next Go starts a run again, which fails the same way.
  Click("Go");
  EXPECT_EQ(services.errors.size(), 2);
  EXPECT_EQ(CurrentLook(), kStoppedLook);
}

// The loop reads the Structure, form and brake from the buttons at every step: one clicked
// between two steps rules the next one.
TEST_F(RunTest, OptionsClickedDuringARunRuleTheNextStep) {
  struct Case {
    const char* button;
    StepOptions options;
  };
  const Case cases[] = {
      {"PES", {Structure::TableOfData, InteractionForm::PES, HandBrake::Brake1}},
      {"PE", {Structure::TableOfData, InteractionForm::PE, HandBrake::Brake1}},
      {"Brake2", {Structure::TableOfData, InteractionForm::E, HandBrake::Brake2}},
      {"Brake5", {Structure::TableOfData, InteractionForm::E, HandBrake::Brake5}},
      {"Rocket", {Structure::Rocket, InteractionForm::E, HandBrake::Brake1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Click("TableOfData");
    Click("E");
    Click("Brake1");
    Click("Refresh");
    TaonState snapshot;
    std::int64_t clickedAt = -1;
    RunUntil([&] {
      if (clickedAt < 0 && State().StepCount >= 3) {
        snapshot = State();
        clickedAt = State().StepCount;
        Click(c.button);
      }
      return clickedAt >= 0 && State().StepCount > clickedAt;
    });
    ASSERT_GE(State().StepCount, clickedAt + 1);
    TaonState expected = snapshot;
    Step(expected, c.options);
    expected.Stopped = State().Stopped;
    expected.ScreenX = State().ScreenX;
    expected.ScreenY = State().ScreenY;
    if (State().StepCount == clickedAt + 1) {
      EXPECT_EQ(Hex(StateBytes(State())), Hex(StateBytes(expected)));
    } else {
      ADD_FAILURE() << "the run went on " << State().StepCount - clickedAt << " steps";
    }
  }
}

TEST_F(RunTest, ABadTextInAnAEditEndsTheRunWithTheConversionError) {
  RunUntil([&] {
    if (State().StepCount >= 5) Type("EditA4", "zz");
    return false;  // the error ends the run
  });
  EXPECT_EQ(services.errors, QStringList{"'zz' is not a valid floating point value."});
  EXPECT_EQ(CurrentLook(), kStoppedLook);
  EXPECT_TRUE(State().Stopped);
}

TEST_F(RunTest, ZeroTypedIntoAnAEditBlackensThatTaonFromTheNextPlot) {
  std::int64_t typedAt = -1;
  RunUntil([&] {
    if (typedAt < 0 && State().StepCount >= 5) {
      Type("EditA5", "0");
      typedAt = State().StepCount;
    }
    return typedAt >= 0 && State().StepCount >= typedAt + 3;
  });
  EXPECT_EQ(State().A[4], Extended{0.0L});
  const auto pixelOf = [&](int i) {
    return Field().pixel(260 + State().ScreenX[i], 260 + State().ScreenY[i]);
  };
  EXPECT_EQ(pixelOf(4), 0xff000000u);
  EXPECT_EQ(pixelOf(0), 0xff00ff00u);
}

TEST_F(RunTest, TwoGoesInOnePassStopTheRunAndStartANestedOne) {
  bool nestedRunning = false;
  std::int64_t countWhenNestedEnded = -1;
  QTimer::singleShot(0, form.get(), [&] {
    Click("Go");  // stops the outer run
    QTimer::singleShot(0, form.get(), [&] {
      nestedRunning = !State().Stopped;
      Click("Go");
    });
    Click("Go");  // starts a run inside the outer one's event processing
    countWhenNestedEnded = State().StepCount;
  });
  Click("Go");
  EXPECT_TRUE(nestedRunning);
  EXPECT_EQ(State().StepCount, countWhenNestedEnded);  // the outer loop took no further step
  EXPECT_GE(State().StepCount, 2);
  EXPECT_EQ(CurrentLook(), kStoppedLook);
}

TEST_F(RunTest, ClosingTheWindowEndsTheRunAfterThatPass) {
  ShowActive();
  std::int64_t countAtClose = -1;
  QTimer::singleShot(0, form.get(), [&] {
    countAtClose = State().StepCount;
    form->close();
  });
  Click("Go");
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(State().Stopped);
  EXPECT_EQ(State().StepCount, countAtClose);
  EXPECT_TRUE(services.errors.isEmpty());
}

TEST_F(RunTest, AltXClosesTheWindow) {
  ShowActive();
  QTest::keyClick(form.get(), Qt::Key_X, Qt::AltModifier);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(State().Stopped);
}

TEST_F(RunTest, F3OpensTheOpenDialogOnlyWhileStoppedAndF2DoesNothing) {
  ShowActive();
  const std::string before = StateBytes(State());
  QTest::keyClick(form.get(), Qt::Key_F2);
  EXPECT_EQ(services.openDialogs, 0);
  EXPECT_EQ(StateBytes(State()), before);

  Find<QAbstractButton>("Rocket")->setChecked(true);  // so that a cancelled Open loads nothing
  QTest::keyClick(form.get(), Qt::Key_F3);
  EXPECT_EQ(services.openDialogs, 1);
  RunUntil([&] {
    QTest::keyClick(form.get(), Qt::Key_F3);
    return true;
  });
  EXPECT_EQ(services.openDialogs, 1);
}

// Enter in an edit, the check box or a radio button starts a run; Escape stops it.
class EnterStarts : public RunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EnterStarts, AndEscapeStops) {
  ShowActive();
  QWidget* focus = Find(QString::fromLatin1(GetParam()));
  focus->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), focus);
  bool runningAfterEnter = false, runningBeforeEscape = false;
  QTimer::singleShot(0, form.get(), [&] {
    runningBeforeEscape = !State().Stopped;
    QTest::keyClick(focus, Qt::Key_Return);  // no default button while Go is the Cancel kind
    runningAfterEnter = !State().Stopped;
    QTest::keyClick(focus, Qt::Key_Escape);
  });
  QTest::keyClick(focus, Qt::Key_Return);
  EXPECT_TRUE(runningBeforeEscape);
  EXPECT_TRUE(runningAfterEnter);
  EXPECT_TRUE(State().Stopped);
  EXPECT_GE(State().StepCount, 1);
  EXPECT_EQ(CurrentLook(), kStoppedLook);

  // Escape does nothing while no run is in progress.
  const std::int64_t count = State().StepCount;
  QTest::keyClick(focus, Qt::Key_Escape);
  EXPECT_EQ(State().StepCount, count);
  EXPECT_EQ(CurrentLook(), kStoppedLook);
}

INSTANTIATE_TEST_SUITE_P(Controls, EnterStarts,
                         ::testing::Values("EditA1", "EditDifferent", "ShowTime", "Sc2", "Brake3"));

TEST_F(RunTest, EnterOnAnotherPushButtonClicksThatButtonInstead) {
  ShowActive();
  Type("EditDifferent", "0.125");
  QWidget* newDiff = Find("NewDiff");
  newDiff->setFocus();
  QTest::keyClick(newDiff, Qt::Key_Return);
  EXPECT_EQ(State().StepCount, 0);
  EXPECT_TRUE(State().Stopped);
  EXPECT_TRUE(SameBits(State().Different, 0.125L));
}

TEST_F(RunTest, OwnRepaintsKeepTheTrailsButExposeAndActivationEraseThem) {
  // A rotor's taons stay in the field however many steps the first run's 100 ms hold (some
  // 10000 here); those of the start-up table leave it after about as many.
  Click("ReversibleRotor");
  Click("Refresh");
  ShowActive();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QElapsedTimer clock;
  clock.start();
  RunUntil([&] { return clock.elapsed() > 100 && State().StepCount >= 100; });
  QTest::qWait(40);  // the repaint that the stop asked for
  ASSERT_GT(LitPixels(), kTaonCount);
  // What the screen shows is the image, trails and all.
  EXPECT_EQ(form->field().grab().toImage().convertToFormat(QImage::Format_RGB32), Field());

  Expose();
  EXPECT_LE(LitPixels(), kTaonCount);
  EXPECT_GE(LitPixels(), 1);

  const std::int64_t from = State().StepCount;
  RunUntil([&] { return State().StepCount >= from + 200; });
  ASSERT_GT(LitPixels(), kTaonCount);
  Activate();
  EXPECT_LE(LitPixels(), kTaonCount);
}

TEST_F(RunTest, APaintDuringARunErasesTheTrailsAndThePlotGoesOn) {
  ShowActive();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  int litBefore = 0, litAfter = -1;
  std::int64_t paintedAt = -1;
  RunUntil([&] {
    if (paintedAt < 0 && State().StepCount >= 200) {
      litBefore = LitPixels();
      Expose();
      litAfter = LitPixels();
      paintedAt = State().StepCount;
    }
    return paintedAt >= 0 && State().StepCount >= paintedAt + 200;
  });
  EXPECT_GT(litBefore, kTaonCount);
  EXPECT_GE(litAfter, 1);
  EXPECT_LE(litAfter, kTaonCount);
  EXPECT_GT(LitPixels(), kTaonCount);  // the trails grow again from where the taons are
  EXPECT_TRUE(services.errors.isEmpty());
}

// Escape closes an open menu; the menu bar then holds the keyboard, and the next Escape
// stops the run, as it does with no menu in the way.
TEST_F(RunTest, OneEscapeAfterAClosedMenuStopsTheRun) {
  ShowActive();
  QAction* file = form->menuBar()->actions().constFirst();
  int stage = 0;
  bool menuShown = false;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (State().Stopped) return;
    switch (stage++) {
      case 0:
        form->menuBar()->setActiveAction(file);
        break;
      case 1:
        menuShown = QApplication::activePopupWidget() != nullptr;
        if (menuShown) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        break;
      case 2:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
      default:
        poll.stop();
        Click("Go");  // the Escape did not stop the run
    }
  });
  poll.start();
  Click("Go");
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(stage, 3) << "the run went on after the Escape";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(CurrentLook(), kStoppedLook);
}

}  // namespace
}  // namespace tessaline::testing
