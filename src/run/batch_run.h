#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "field/field_picture.h"
#include "file/taon_record.h"
#include "movie/movie_recorder.h"
#include "model/taon_state.h"
#include "run/run_options.h"

namespace tessaline {

// Where a batch run reports, and what may stop it from outside.
struct RunStreams {
  std::ostream& out;  // the table of --show, nothing else
  std::ostream& err;  // messages and the progress bar
  char separator;     // the decimal separator of the number text: the locale's
  bool terminal;      // err is a terminal, so the progress bar is shown unless --quiet
  // The number of a signal that asks the run to stop, 0 while none has come; a signal
  // handler sets it. Null for a caller that handles no signals.
  const std::atomic<int>* stopSignal = nullptr;
  // For the tests of checkpoints alone: "PLACE:N" stops the program (SIGSTOP) the Nth time it
  // reaches PLACE, so that a test can kill it there: "step:N" after step N, "journal:N" once
  // the Nth checkpoint's trace is in its journal, "checkpoint:N" once the Nth checkpoint is in
  // its temporary file, "outputs:1" once the outputs are in place. Empty: nowhere.
  std::string testStop = {};
};

// What a batch run reached.
struct BatchResult {
  TaonState state;             // the state after the last completed step
  std::int64_t stepsDone = 0;  // the steps completed
  int exitStatus = kExitSuccess;  // 128 + N when signal N stopped it before its outputs
};

// A as the parameter table shows it: through its 15-digit text with `separator` and back, as
// Open and the plot leave it. Throws TessalineError with the conversion message for a value
// that is not a finite number.
Extended AAsShown(Extended a, char separator);

// The state a run starts from: the preset as Refresh loads it, the file as Open loads it
// while a preset Structure is selected (A once through its text, as the plot reads it back
// from the table), or the start-up state; then the values of --set put in as the sweep puts a
// --vary's. Throws TessalineError with the file message, or with the conversion message for an
// A that is not a finite number.
TaonState StartState(const RunOptions& options, char separator);

// The state a run from a taon file starts from, once the file is read: the record as Open
// loads it while a preset Structure is selected, A once through its text. Throws
// TessalineError with the conversion message for an A that is not a finite number.
TaonState StartStateOfRecord(const TaonRecord& record, char separator);

// Where a run stopped: a step, the plot of the start, or the plot after a step.
enum class StopPlace { Step, StartPlot, PlotAfterStep };

// The message a run stops with, the same from tessaline-run and from Python: "error at step
// N: ...", "error in the plot at step N: ..." or "error in the plot after step N: ...".
std::string StopMessage(StopPlace place, std::int64_t step, const std::string& message);

// The line a run without outputs ends with: "steps N, time T, centre_x X, centre_y Y, sha256
// H", the centre of the moving taons and the SHA-256 of the record reached.
std::string SummaryLine(const TaonState& state, std::int64_t stepsDone, int movingCount);

// "stopped by SIGINT after step N; no output written", with "checkpoint PATH written; " before
// "no output" when the checkpoint of PATH was written.
std::string SignalStopMessage(int signal, std::int64_t step,
                              const std::optional<std::string>& checkpoint = std::nullopt);

// The SHA-256 of a picture's RGB bytes, rows from the top, as a provenance file gives it.
std::string PixelsSha256(const FieldPicture& picture);

// The work of a run around its steps, which a replay does alike: the trace row of the start
// and of every `every`th step, and the plot of the start and after each step.
struct StepRecorders {
  std::function<void(std::int64_t step, const TaonState& state)> traceRow;  // or none
  FieldPicture* picture = nullptr;                                         // or none
  MovieRecorder* movie = nullptr;  // or none; takes its frames from the picture
  std::int64_t every = 1;
};
// The start's trace row and plot; the stop message of a plot that fails.
std::optional<std::string> RecordStart(TaonState& state, const StepRecorders& recorders);
// Step `done`'s trace row when one is due, and its plot; the stop message of a plot that fails.
std::optional<std::string> RecordStep(TaonState& state, std::int64_t done,
                                      const StepRecorders& recorders);

// Checks the floating-point settings, loads the start, runs the steps with a plot after each
// when a picture is asked for, and writes the outputs. Every output is opened before the
// first step, so an output that cannot be written is found before the run, not after it.
// A stop signal seen before the outputs are written ends the run after its current step and
// writes none of them: no --show table, no file, no temporary file left, only the checkpoint
// of --checkpoint. A run that asks for no output ends with its SummaryLine on err, unless it
// is quiet or an error stopped it. Every output file but a stream gets its sidecar once it is
// in place. With --checkpoint the run keeps its checkpoint every --checkpoint-every steps,
// goes on from it with --resume, and removes it once its outputs are in place.
BatchResult RunBatch(const RunOptions& options, const RunStreams& streams);

}  // namespace tessaline
