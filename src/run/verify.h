#pragma once

#include "run/batch_run.h"
#include "run/run_options.h"

namespace tessaline {

// tessaline-run --verify: reads the provenance file, rebuilds the start state from the record
// it holds, runs the same steps with the same options again (the trace and the picture too,
// when the run had them, since a plot that fails stops a run), and compares. Prints "same
// bits" on out, or the first difference on out and exits with kExitDifferent: the steps done,
// the error that stopped the run, the final record against the sidecar's hash, then the output
// against the replay (a taon file's record; a trace's first row that differs, by line, step
// and column; a picture's pixels) and its bytes against the sidecar's hash. A sidecar that
// cannot be read or taken, or an output that cannot be read, is refused on err by name with
// kExitFileError; a sidecar whose output is not beside it, without --file, with
// kExitBadArguments.
BatchResult VerifyRun(const RunOptions& options, const RunStreams& streams);

// The first difference between a trace file's text and the replay's, as "t.csv line 12 (step
// 110) differs in x3: expected V, got W" (expected the file's, got the replay's); nothing
// when they are the same.
std::optional<std::string> TraceDifference(const std::string& name, std::string_view file,
                                           std::string_view replay);

}  // namespace tessaline
