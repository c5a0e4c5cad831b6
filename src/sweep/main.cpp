// tessaline-sweep: grids of Tessaline experiments on every core, one table of their outcomes.

#include <unistd.h>

#include <QGuiApplication>
#include <QString>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "sweep/sweep_merge.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_run.h"

namespace {

// Qt's notes about the desktop session (no XDG_RUNTIME_DIR on a cluster node) are not the
// sweep's business; its real warnings still go to standard error.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith("QStandardPaths:")) return;
  std::cerr << message.toStdString() << '\n';
}

int Main(int argc, char* argv[]) {
  const tessaline::ParsedSweepArguments parsed =
      tessaline::ParseSweepArguments(argc, argv, std::cout, std::cerr);
  if (!parsed.sweep && !parsed.merge) return parsed.exitStatus;

  // The heat map's text needs fonts, which Qt gives only to a running application; it shows
  // no window, so the offscreen platform serves on any machine.
  std::optional<QGuiApplication> application;
  int qtArgc = 3;
  char qtName[] = "tessaline-sweep", platform[] = "-platform", offscreen[] = "offscreen";
  char* qtArgv[] = {qtName, platform, offscreen, nullptr};
  if ((parsed.sweep && parsed.sweep->map) || (parsed.merge && parsed.merge->map)) {
    qInstallMessageHandler(QtMessage);
    application.emplace(qtArgc, qtArgv);
  }
  if (parsed.merge) {
    return tessaline::MergeShards(parsed.merge->out, parsed.merge->shards, parsed.merge->map,
                                  std::cerr);
  }

  const tessaline::SweepStreams streams{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
  return tessaline::RunSweep(*parsed.sweep, streams);
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << tessaline::kOutOfMemoryMessage << '\n';
    return tessaline::kExitFileError;
  } catch (const std::system_error& error) {
    // What the system refuses outside a sweep's own handling: a thread or a resource that
    // cannot be had, which is the memory running out when it is EAGAIN or ENOMEM.
    const bool memory = error.code() == std::errc::resource_unavailable_try_again ||
                        error.code() == std::errc::not_enough_memory;
    std::cerr << (memory ? tessaline::kOutOfMemoryMessage
                         : "tessaline-sweep: " + std::string(error.what()))
              << '\n';
    return tessaline::kExitFileError;
  }
}
