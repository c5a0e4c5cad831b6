#include <QApplication>

#include "ui/application.h"
#include "ui/main_form.h"
#include "ui/window_services.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  tessaline::PrepareApplication();
  tessaline::QtWindowServices services;
  if (!tessaline::CheckFloatingPoint(services)) return 1;
  tessaline::TMainForm form(services);
  form.show();
  return QApplication::exec();
}
