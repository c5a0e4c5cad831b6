// tessaline-run: the taons of Tessaline stepped without a window.

#include <unistd.h>

#include <iostream>

#include "run/batch_run.h"
#include "run/run_options.h"
#include "view/decimal_separator.h"

int main(int argc, char* argv[]) {
  const tessaline::ParsedArguments parsed =
      tessaline::ParseRunArguments(argc, argv, std::cout, std::cerr);
  if (!parsed.options) return parsed.exitStatus;
  const tessaline::RunStreams streams{std::cout, std::cerr, tessaline::SystemDecimalSeparator(),
                                      ::isatty(STDERR_FILENO) == 1};
  return tessaline::RunBatch(*parsed.options, streams).exitStatus;
}
