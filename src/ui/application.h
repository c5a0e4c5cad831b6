#pragma once

#include <QString>
#include <QStringList>

namespace tessaline {

class WindowServices;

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

// Shows the error box and returns false when the processor's floating-point settings are not
// the ones the arithmetic needs, which something loaded into the program may have changed;
// the program then ends before its window is built.
bool CheckFloatingPoint(WindowServices& services);

}  // namespace tessaline
