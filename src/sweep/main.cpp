// tessaline-sweep: grids of Tessaline experiments on every core, one table of their outcomes.

#include <unistd.h>

#include <iostream>
#include <new>
#include <string>
#include <system_error>

#include "sweep/sweep_merge.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_run.h"

namespace {

int Main(int argc, char* argv[]) {
  const tessaline::ParsedSweepArguments parsed =
      tessaline::ParseSweepArguments(argc, argv, std::cout, std::cerr);
  if (!parsed.sweep && !parsed.merge) return parsed.exitStatus;

  if (parsed.merge) {
    return tessaline::MergeShards(parsed.merge->out, parsed.merge->shards, parsed.merge->outputs,
                                  parsed.merge->commandLine, std::cerr);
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
