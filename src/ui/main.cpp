/*
 * Starts the program: a bad start argument ends it with code 2 and a failed floating-point check
 * with 1, before the main window exists; otherwise the event loop's result is the exit code.
 */
#include <QApplication>
#include <cstdio>

#include "ui/application.h"
#include "ui/main_form.h"
#include "ui/window_services.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  tessaline::PrepareApplication();
  const tessaline::StartRequest request = tessaline::ReadStartArguments(QApplication::arguments());
  if (!request.error.isEmpty()) {
    std::fprintf(stderr, "tessaline: %s\n", qPrintable(request.error));
    return 2;
  }
  tessaline::QtWindowServices services;
  if (!tessaline::CheckFloatingPoint(services)) return 1;
  tessaline::TMainForm form(services);
  form.show();
  if (!request.file.isEmpty()) form.OpenAtStart(request.file);
  return QApplication::exec();
}
