#include "ui/window_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace tessaline {
namespace {

QString ChooseFile(QWidget* parent, QFileDialog::AcceptMode mode, QString& lastChosen) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Two taons (*.tess)"));
  dialog.setDefaultSuffix(QStringLiteral("tess"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!lastChosen.isEmpty()) dialog.selectFile(lastChosen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  lastChosen = dialog.selectedFiles().constFirst();
  return lastChosen;
}

}  // namespace

bool WindowServices::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

QString QtWindowServices::openFileName(QWidget* parent) {
  return ChooseFile(parent, QFileDialog::AcceptOpen, lastOpened_);
}

QString QtWindowServices::saveFileName(QWidget* parent) {
  return ChooseFile(parent, QFileDialog::AcceptSave, lastSaved_);
}

void QtWindowServices::showError(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Tessaline"), message, QMessageBox::Ok,
                  parent);
  box.exec();
}

}  // namespace tessaline
