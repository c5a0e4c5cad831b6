#pragma once

namespace tessaline {

// Titles the application "Tessaline", gives it its icon and maps the window's font names to
// the metric-compatible Liberation fonts. Call once the QApplication exists, before the
// main window is built.
void PrepareApplication();

}  // namespace tessaline
