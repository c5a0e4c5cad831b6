#include "run/batch_run.h"

#include <csignal>
#include <optional>
#include <ostream>
#include <string>

#include "field/field_picture.h"
#include "file/file_error.h"
#include "file/output_file.h"
#include "file/sha256.h"
#include "file/taon_file.h"
#include "file/taon_record.h"
#include "numeric/error.h"
#include "numeric/fp_check.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "run/progress_bar.h"
#include "run/show_table.h"
#include "run/step_loop.h"
#include "run/trace_writer.h"
#include "text/number_text.h"

namespace tessaline {

std::string StopMessage(StopPlace place, std::int64_t step, const std::string& message) {
  const char* const kLeads[] = {"error at step ", "error in the plot at step ",
                                "error in the plot after step "};
  return kLeads[static_cast<int>(place)] + std::to_string(step) + ": " + message;
}

std::string SignalStopMessage(int signal, std::int64_t step) {
  const std::string name = signal == SIGINT    ? "SIGINT"
                           : signal == SIGTERM ? "SIGTERM"
                                               : "signal " + std::to_string(signal);
  return "stopped by " + name + " after step " + std::to_string(step) + "; no output written";
}

std::string SummaryLine(const TaonState& state, std::int64_t stepsDone, int movingCount) {
  const TraceRow row = TraceRowOf(stepsDone, state, movingCount);
  return "steps " + std::to_string(stepsDone) + ", time " + TraceNumber(row.time) +
         ", centre_x " + TraceNumber(row.mean[0]) + ", centre_y " + TraceNumber(row.mean[1]) +
         ", sha256 " + Sha256Hex(RecordOfState(state).bytes);
}

Extended AAsShown(Extended a, char separator) {
  return TextToNumber(NumberToText(a, separator), separator);
}

TaonState StartState(const RunOptions& options, char separator) {
  TaonState state;
  if (options.file) {
    state = StartStateOfRecord(ReadTaonFile(*options.file), separator);
  } else {
    LoadPresetIntoState(options.preset ? *PresetFor(*options.preset) : StartUpTable(), state);
  }
  if (!options.sets.empty()) {
    for (const KnobSetting& set : options.sets) SetNumber(state, set.target, set.number);
    SettleSetValues(state);
  }
  return state;
}

TaonState StartStateOfRecord(const TaonRecord& record, char separator) {
  TaonState state;
  LoadRecordIntoState(record, state);
  // Open shows A in the table and the plot that follows reads it back from there.
  for (Extended& a : state.A) a = AAsShown(a, separator);
  return state;
}

BatchResult RunBatch(const RunOptions& options, const RunStreams& streams) {
  BatchResult result;
  if (const std::optional<std::string> fault = FpControlFault()) {
    streams.err << *fault << '\n';
    result.exitStatus = kExitFpSettings;
    return result;
  }
  // Does one file operation of an option that names a path; a failure is reported with the
  // option and what happened to the path, and makes the exit status that of a file error.
  const auto attempt = [&](const char* option, const std::optional<std::string>& path,
                           auto&& action) {
    if (!path) return true;
    try {
      action(*path);
      return true;
    } catch (const TessalineError& error) {
      streams.err << option << ' ' << FileFailure(*path, error) << '\n';
      result.exitStatus = kExitFileError;
      return false;
    }
  };

  TaonState& state = result.state;
  if (options.file) {
    if (!attempt("--file", options.file,
                 [&](const std::string&) { state = StartState(options, streams.separator); })) {
      return result;
    }
  } else {
    state = StartState(options, streams.separator);
  }

  std::optional<OutputFile> outPlace;  // held for the record, given back just before it is written
  std::optional<TraceWriter> trace;
  std::optional<OutputFile> pngFile;
  const int moving = RuleOf(options.step.structure).movingCount;
  if (!attempt("--out", options.out, [&](const std::string& path) { outPlace.emplace(path); }) ||
      !attempt("--trace", options.trace,
               [&](const std::string& path) { trace.emplace(path, moving); }) ||
      !attempt("--png", options.png, [&](const std::string& path) { pngFile.emplace(path); })) {
    return result;
  }

  std::optional<std::string> stopMessage;
  std::optional<FieldPicture> picture;
  if (trace) trace->Row(0, state);
  if (options.png) {
    picture.emplace(options.scale);
    try {
      picture->Redraw(state);
    } catch (const TessalineError& error) {
      stopMessage = StopMessage(StopPlace::StartPlot, 0, error.what());
    }
  }

  // Read once a step: the handler that sets it does nothing else, so the run stops at the
  // end of the step it is in.
  const auto signalled = [&streams] {
    return streams.stopSignal != nullptr ? streams.stopSignal->load(std::memory_order_relaxed) : 0;
  };
  ProgressBar progress(streams.err, options.steps, streams.terminal && !options.quiet);
  std::int64_t& done = result.stepsDone;
  if (!stopMessage && signalled() == 0) {
    const std::optional<std::string> error =
        StepUntil(state, options.step, options.steps, done, [&](std::int64_t stepsDone) {
          if (trace && stepsDone % options.every == 0) trace->Row(stepsDone, state);
          if (picture) {
            try {
              picture->Plot(state);
            } catch (const TessalineError& plotError) {
              stopMessage = StopMessage(StopPlace::PlotAfterStep, stepsDone, plotError.what());
            }
          }
          progress.Tick(stepsDone);
          return !stopMessage && signalled() == 0;
        });
    if (error) stopMessage = StopMessage(StopPlace::Step, done + 1, *error);
  }
  progress.Finish(done);
  if (stopMessage) {
    streams.err << *stopMessage << '\n';
    result.exitStatus = kExitStepError;
  }
  // The outputs held so far are dropped on the way out, their temporary files with them. A
  // signal that comes after this look waits for the outputs, which its handler does not stop.
  if (const int signal = signalled(); signal != 0) {
    streams.err << SignalStopMessage(signal, done) << '\n';
    result.exitStatus = 128 + signal;
    return result;
  }

  // The outputs get the state after the last completed step, whatever else stopped the run.
  const TaonRecord reached = RecordOfState(state);
  if (options.show) streams.out << ShowTableText(state, streams.separator) << std::flush;
  if (options.hash) streams.out << Sha256Hex(reached.bytes) << '\n' << std::flush;
  if (!options.HasOutput() && !options.quiet && !stopMessage)
    streams.err << SummaryLine(state, done, moving) << '\n';
  outPlace.reset();
  attempt("--out", options.out, [&](const std::string& path) { WriteTaonFile(path, reached); });
  attempt("--trace", options.trace, [&](const std::string&) { trace->Commit(); });
  attempt("--png", options.png, [&](const std::string&) {
    pngFile->Write(picture->Png());
    pngFile->Commit();
  });
  return result;
}

}  // namespace tessaline
