#pragma once

#include <QString>

class QUrl;
class QWidget;

namespace tessaline {

// What the window asks of the user outside its own controls: file names, the error box and the
// browser that shows the guide. The program uses the Qt dialogs and the desktop's browser;
// tests substitute their own, so no modal dialog ever waits and no browser starts.
class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // The file chosen in the open dialog; empty when the user cancels.
  virtual QString openFileName(QWidget* parent) = 0;
  // The file chosen in the save dialog; empty when the user cancels.
  virtual QString saveFileName(QWidget* parent) = 0;
  // Shows the error box with the message as it stands (full stop included).
  virtual void showError(QWidget* parent, const QString& message) = 0;
  // Shows the page in the desktop's web browser (QDesktopServices::openUrl unless replaced);
  // false when no browser could be started.
  virtual bool openUrl(const QUrl& url);
};

// The dialogs of the program: one filter "Two taons (*.tess)", default suffix "tess"; the
// open dialog accepts a name that names no file, the save dialog replaces a file without
// asking; each dialog offers again the name chosen in it last.
class QtWindowServices : public WindowServices {
 public:
  QString openFileName(QWidget* parent) override;
  QString saveFileName(QWidget* parent) override;
  void showError(QWidget* parent, const QString& message) override;

 private:
  QString lastOpened_;
  QString lastSaved_;
};

}  // namespace tessaline
