#pragma once

namespace tessaline {

class WindowServices;

// Titles the application "Tessaline", gives it its icon and maps the window's font names to
// the metric-compatible Liberation fonts. Call once the QApplication exists, before the
// main window is built.
void PrepareApplication();

// Shows the error box and returns false when the processor's floating-point settings are not
// the ones the arithmetic needs, which something loaded into the program may have changed;
// the program then ends before its window is built.
bool CheckFloatingPoint(WindowServices& services);

}  // namespace tessaline
