#pragma once

#include <QString>
#include <QStringList>

namespace tessaline {

// What the command line asks of the window: `tessaline [FILE]`.
struct StartRequest {
  QString file;   // the taon file to open at start, as Open opens it; empty for none
  QString error;  // the line to print before ending with status 2; empty when all is well
};

// Reads the application's arguments (the program's name first). --help prints the usage
// and ends the program, as Qt's command-line parser does.
StartRequest ReadStartArguments(const QStringList& arguments);

// Titles the application "Tessaline", gives it its icon and maps the window's font names to
// the metric-compatible Liberation fonts. Call once the QApplication exists, before the
// main window is built.
void PrepareApplication();

}  // namespace tessaline
