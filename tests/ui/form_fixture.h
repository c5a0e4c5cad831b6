#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QExposeEvent>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "file/taon_record.h"
#include "numeric/extended.h"
#include "model/taon_state.h"
#include "presets/preset_tables.h"
#include "state_bytes.h"
#include "text/number_text.h"
#include "ui/lamp.h"
#include "ui/main_form.h"
#include "ui/window_services.h"
#include "view/field_view.h"

// Lets GoogleTest print Qt strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tessaline::testing {

// Answers the dialogs from queues and records the error boxes and the pages asked for instead
// of showing them.
class FakeServices : public WindowServices {
 public:
  std::deque<QString> openNames;  // an empty name or an empty queue: the user cancels
  std::deque<QString> saveNames;
  QStringList errors;
  QList<QUrl> urls;
  bool browserStarts = true;  // what openUrl answers
  int openDialogs = 0;

  QString openFileName(QWidget*) override {
    ++openDialogs;
    return Next(openNames);
  }
  QString saveFileName(QWidget*) override { return Next(saveNames); }
  void showError(QWidget*, const QString& message) override { errors << message; }
  bool openUrl(const QUrl& url) override {
    urls << url;
    return browserStarts;
  }

 private:
  static QString Next(std::deque<QString>& names) {
    if (names.empty()) return {};
    QString name = names.front();
    names.pop_front();
    return name;
  }
};

inline std::string BytesOf(const TaonRecord& record) {
  return std::string(record.bytes.begin(), record.bytes.end());
}

inline QByteArray BytesOfRecord(const TaonRecord& record) {
  return QByteArray(reinterpret_cast<const char*>(record.bytes.data()),
                    static_cast<qsizetype>(record.bytes.size()));
}

// The record that Refresh leaves for a table of initial values (its unused bytes zero).
inline TaonRecord RecordOf(const PresetTable& table) {
  TaonRecord record;
  for (int i = 0; i < kTaonCount; ++i) {
    const Extended values[kRecordRowCount] = {table.A[i], table.B[i], table.C[i],
                                              table.D[i], table.X[i], table.Y[i],
                                              table.SpeedX[i], table.SpeedY[i]};
    for (int row = 0; row < kRecordRowCount; ++row)
      record.Set(static_cast<RecordRow>(row), i, values[row]);
  }
  record.SetDifferent(kPresetDifferent);
  return record;
}

// The number text with the separator of the form under test.
inline QString Text(const TMainForm& form, Extended value) {
  return QString::fromStdString(NumberToText(value, form.separator()));
}

// What the window shows of the run: Go's kind and caption, the lamps, and whether Refresh
// and Open can be used.
struct Look {
  GoKind kind;
  QString caption;
  QColor red, lime;
  bool refreshEnabled, openEnabled;

  bool operator==(const Look&) const = default;
};

inline void PrintTo(const Look& look, std::ostream* out) {
  *out << (look.kind == GoKind::OK ? "OK " : "Cancel ") << look.caption.toStdString() << ' '
       << look.red.name().toStdString() << ' ' << look.lime.name().toStdString() << " refresh "
       << look.refreshEnabled << " open " << look.openEnabled;
}

inline const Look kStartUpLook{GoKind::OK, "Go", QColor(128, 0, 0), QColor(0, 128, 0), true, true};
inline const Look kRunningLook{GoKind::Cancel, "Stop", QColor(255, 0, 0), QColor(0, 128, 0),
                               false, false};
inline const Look kStoppedLook{GoKind::OK, "Go", QColor(128, 0, 0), QColor(0, 255, 0), true, true};

class FormTest : public ::testing::Test {
 protected:
  FakeServices services;
  std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>(services);

  template <typename T = QWidget>
  T* Find(const QString& name) const {
    T* found = form->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << "no control " << name.toStdString();
    return found;
  }
  QLineEdit* Edit(const QString& prefix, int taon) const {
    return Find<QLineEdit>(prefix + QString::number(taon));
  }
  QAbstractButton* Button(const QString& name) const { return Find<QAbstractButton>(name); }
  QAction* Action(const QString& name) const { return Find<QAction>(name); }
  void Click(const QString& name) const { Button(name)->click(); }
  void Type(const QString& edit, const QString& text) const {
    Find<QLineEdit>(edit)->setText(text);
  }
  // A number text written with a point, in the form's decimal separator.
  QString Localised(QString text) const {
    return text.replace(QLatin1Char('.'), QLatin1Char(form->separator()));
  }

  // What the system sends when the window needs painting, and when it becomes active.
  void Expose() const {
    QExposeEvent expose{QRegion(form->rect())};
    QCoreApplication::sendEvent(form->windowHandle(), &expose);
  }
  void Activate() const {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
  }

  Look CurrentLook() const {
    return {form->goKind(),
            Button(QStringLiteral("Go"))->text(),
            Find<Lamp>(QStringLiteral("ShapeRed"))->brushColour(),
            Find<Lamp>(QStringLiteral("ShapeLime"))->brushColour(),
            Find<QAbstractButton>(QStringLiteral("Refresh"))->isEnabled(),
            Action(QStringLiteral("Open1"))->isEnabled()};
  }
  // Whether Go shows the standard glyph of the style.
  bool GoShows(QStyle::StandardPixmap glyph) const {
    const QIcon standard = form->style()->standardIcon(glyph);
    return Button(QStringLiteral("Go"))->icon().pixmap(16).toImage() ==
           standard.pixmap(16).toImage();
  }

  TaonState& State() const { return form->state(); }
  const QImage& Field() const { return form->field().image(); }

  // The number of pixels of the field that are not black.
  int LitPixels() const {
    int lit = 0;
    const QImage& image = Field();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) lit += (image.pixel(x, y) & 0xffffff) != 0;
    }
    return lit;
  }

  // Clicks Go; between the steps of the run, `during` is called until it returns true, and
  // Go is then clicked again to stop. Returns once the run has ended, as the click does.
  void RunUntil(const std::function<bool()>& during) {
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (State().Stopped) return;  // the run has ended on its own
      if (during()) {
        poll.stop();
        Click(QStringLiteral("Go"));
      }
    });
    poll.start();
    Click(QStringLiteral("Go"));
  }
  // Runs until the step count has reached at least `count`.
  void RunUntilCount(std::int64_t count) {
    RunUntil([&] { return State().StepCount >= count; });
  }
};

}  // namespace tessaline::testing
