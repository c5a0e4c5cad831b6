#include "ui/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QIcon>
#include <optional>
#include <string>

#include "numeric/fp_check.h"
#include "ui/window_services.h"

// Resources compiled into a static library must be registered by name, from outside any
// namespace.
static void RegisterIcons() { Q_INIT_RESOURCE(tessaline); }

namespace tessaline {

void PrepareApplication() {
  QApplication::setApplicationName(QStringLiteral("Tessaline"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tessaline"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
  RegisterIcons();
  QIcon icon;
  for (const char* size : {"32", "48", "256"})
    icon.addFile(QStringLiteral(":/icons/tessaline-%1.png").arg(QLatin1String(size)));
  QApplication::setWindowIcon(icon);
}

StartRequest ReadStartArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Tessaline, a bench for structures of seven pulling taons."));
  const QCommandLineOption help = parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A taon file (.tess) to open at start."),
                               QStringLiteral("[file]"));
  // A refusal points to the usage, as tessaline-run's do.
  const QString seeHelp = QStringLiteral(" (see --help)");
  StartRequest request;
  if (!parser.parse(arguments)) {
    QString text = parser.errorText();
    if (text.endsWith(u'.')) text.chop(1);
    request.error = text + seeHelp;
    return request;
  }
  if (parser.isSet(help)) parser.showHelp(0);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    request.error = QStringLiteral("One taon file at most, not %1").arg(files.size()) + seeHelp;
  } else if (!files.isEmpty()) {
    request.file = files.constFirst();
  }
  return request;
}

bool CheckFloatingPoint(WindowServices& services) {
  const std::optional<std::string> fault = FpControlFault();
  if (!fault) return true;
  services.showError(nullptr, QString::fromStdString(*fault) + QLatin1Char('.'));
  return false;
}

}  // namespace tessaline
