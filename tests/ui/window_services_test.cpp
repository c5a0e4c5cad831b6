// The program's own dialogs and error box, driven while they wait for the user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "form_fixture.h"
#include "ui/window_services.h"

namespace tessaline::testing {
namespace {

// Hands the next modal dialog of type T to `act` once it is up. A dialog of another type,
// or none within five seconds, fails the test and ends the wait.
template <typename T>
void WhenShown(const std::function<void(T&)>& act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act, polls = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    T* dialog = qobject_cast<T*>(modal);
    if (dialog == nullptr && ++polls < 500) return;
    poll->stop();
    poll->deleteLater();
    if (dialog != nullptr) {
      act(*dialog);
    } else if (modal != nullptr) {
      ADD_FAILURE() << "another dialog was shown: " << modal->metaObject()->className();
      modal->close();
    } else {
      ADD_FAILURE() << "no dialog was shown";
    }
  });
  poll->start();
}

class WindowServicesTest : public ::testing::Test {
 protected:
  QtWindowServices services;
  QWidget window;
};

// Only the dialogs' set-up and Cancel are driven here: a scripted accept races with the
// dialog's background reading of the folder, which may turn the typed name into a selection.
TEST_F(WindowServicesTest, FileDialogsOfferTaonFilesAndCancelGivesNoName) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    bool shown = false;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      shown = true;
      EXPECT_EQ(dialog.nameFilters(), QStringList{"Two taons (*.tess)"});
      EXPECT_EQ(dialog.defaultSuffix(), "tess");
      EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);  // a name that names no file is taken
      EXPECT_EQ(dialog.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
      dialog.reject();
    });
    EXPECT_EQ(save ? services.saveFileName(&window) : services.openFileName(&window), QString());
    EXPECT_TRUE(shown);
  }
}

TEST_F(WindowServicesTest, ErrorBoxShowsTheMessageWithAnErrorIconAndOk) {
  bool shown = false;
  WhenShown<QMessageBox>([&](QMessageBox& box) {
    shown = true;
    EXPECT_EQ(box.windowTitle(), "Tessaline");
    EXPECT_EQ(box.text(), "Floating point overflow.");
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->click();
  });
  services.showError(&window, QStringLiteral("Floating point overflow."));
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tessaline::testing
