#include "run/verify.h"

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "field/field_picture.h"
#include "file/file_error.h"
#include "file/input_file.h"
#include "file/sha256.h"
#include "file/taon_record.h"
#include "numeric/fp_check.h"
#include "run/progress_bar.h"
#include "run/provenance.h"
#include "run/step_loop.h"
#include "run/trace_writer.h"

namespace tessaline {

namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::optional<std::string> TraceDifference(const std::string& name, std::string_view file,
                                           std::string_view replay) {
  if (file == replay) return std::nullopt;
  // The lines, each without its newline; the last is what follows the last newline, empty
  // for a whole file.
  const std::vector<std::string_view> fileLines = Split(file, '\n');
  const std::vector<std::string_view> replayLines = Split(replay, '\n');
  const std::vector<std::string_view> header = Split(replayLines.front(), ',');
  const auto stepOf = [](std::string_view line) { return std::string(line.substr(0, line.find(','))); };
  const auto ended = [](const std::vector<std::string_view>& lines, std::size_t i) {
    return i + 1 == lines.size() && lines[i].empty();
  };
  std::size_t i = 0;
  while (i < fileLines.size() && i < replayLines.size() && fileLines[i] == replayLines[i]) ++i;
  const std::string where = name + " line " + std::to_string(i + 1);
  if (i == fileLines.size()) return name + " line " + std::to_string(i) + " has no newline";
  if (ended(fileLines, i)) {
    return name + " ends after line " + std::to_string(i) + "; the replay goes on to line " +
           std::to_string(replayLines.size() - 1) + " (step " + stepOf(replayLines[replayLines.size() - 2]) + ")";
  }
  if (i == replayLines.size() || ended(replayLines, i)) {
    return where + " (step " + stepOf(fileLines[i]) + ") is past the replay's last line, " +
           std::to_string(i);
  }
  if (i == 0) {
    return where + ", the header, differs: expected " + std::string(fileLines[i]) + ", got " +
           std::string(replayLines[i]);
  }
  const std::vector<std::string_view> got = Split(replayLines[i], ',');
  const std::vector<std::string_view> expected = Split(fileLines[i], ',');
  std::size_t column = 0;
  while (column < got.size() && column < expected.size() && got[column] == expected[column])
    ++column;
  const auto value = [](const std::vector<std::string_view>& values, std::size_t c) {
    return c < values.size() ? std::string(values[c]) : std::string("nothing");
  };
  const std::string in =
      column < header.size() ? std::string(header[column]) : "column " + std::to_string(column + 1);
  return where + " (step " + stepOf(replayLines[i]) + ") differs in " + in + ": expected " +
         value(expected, column) + ", got " + value(got, column);
}

BatchResult VerifyRun(const RunOptions& options, const RunStreams& streams) {
  BatchResult result;
  if (const std::optional<std::string> fault = FpControlFault()) {
    streams.err << *fault << '\n';
    result.exitStatus = kExitFpSettings;
    return result;
  }
  const std::string& sidecar = *options.verify;
  const auto refuse = [&](const std::string& message, int status) {
    streams.err << message << '\n';
    result.exitStatus = status;
    return result;
  };
  Provenance provenance;
  try {
    const std::string text = ReadWholeFile(sidecar);
    try {
      provenance = ReadProvenance(text);
    } catch (const ProvenanceError& error) {
      return refuse("--verify " + ShownPath(sidecar) + " " + error.what(), kExitFileError);
    }
  } catch (const TessalineError& error) {
    return refuse("--verify " + FileFailure(sidecar, error), kExitFileError);
  }
  // A sweep's table, map, plot or summary comes of many runs, which the sidecar names by its
  // plan, not by their starts: there is no one run to replay.
  if (!IsOfOneRun(provenance.kind)) {
    return refuse("--verify " + ShownPath(sidecar) + " is the sidecar of a " +
                      std::string(kSweepProgram) + " " +
                      std::string(OutputKindName(provenance.kind)) + " of " +
                      std::to_string(provenance.runs.value_or(0)) +
                      " runs, which --verify cannot replay: it replays one run; run the sweep "
                      "again with its command_line and compare, or --verify the sidecar of a "
                      "kept state",
                  kExitFileError);
  }

  std::string output;
  if (options.verifyFile) {
    output = *options.verifyFile;
  } else if (sidecar.size() > kSidecarEnd.size() && sidecar.ends_with(kSidecarEnd)) {
    output = sidecar.substr(0, sidecar.size() - kSidecarEnd.size());
  } else {
    return refuse("--verify " + sidecar + ": its name does not end in " + std::string(kSidecarEnd) +
                      ", so its output is not beside it: name the output with --file",
                  kExitBadArguments);
  }
  std::string bytes;
  try {
    bytes = ReadWholeFile(output);
  } catch (const TessalineError& error) {
    return refuse(options.verifyFile ? "--file " + FileFailure(output, error)
                                     : "--verify " + sidecar + ": its output " +
                                           FileFailure(output, error),
                  kExitFileError);
  }

  // The replay: the start record loaded as a file is, and the run's work around each step.
  TaonState& state = result.state;
  LoadRecordIntoState(provenance.start, state);
  const int moving = RuleOf(provenance.step.structure).movingCount;
  std::string trace;
  std::optional<FieldPicture> picture;
  StepRecorders recorders;
  if (provenance.kind == OutputKind::Trace) {
    trace = TraceHeader();
    recorders.traceRow = [&](std::int64_t step, const TaonState& s) {
      AppendTraceRow(trace, step, s, moving);
    };
    recorders.every = *provenance.every;
  }
  if (provenance.scale) {
    picture.emplace(*provenance.scale);
    recorders.picture = &*picture;
  }
  std::optional<std::string> stopMessage = RecordStart(state, recorders);
  const auto signalled = [&streams] {
    return streams.stopSignal != nullptr ? streams.stopSignal->load(std::memory_order_relaxed) : 0;
  };
  ProgressBar progress(streams.err, provenance.steps, streams.terminal && !options.quiet);
  std::int64_t& done = result.stepsDone;
  if (!stopMessage && signalled() == 0) {
    const std::optional<std::string> error =
        StepUntil(state, provenance.step, provenance.steps, done, [&](std::int64_t stepsDone) {
          stopMessage = RecordStep(state, stepsDone, recorders);
          progress.Tick(stepsDone);
          return !stopMessage && signalled() == 0;
        });
    if (error) stopMessage = StopMessage(StopPlace::Step, done + 1, *error);
  }
  progress.Finish(done);
  if (const int signal = signalled(); signal != 0) {
    return refuse(SignalStopMessage(signal, done) + "; nothing verified", 128 + signal);
  }

  // Expected: what the files say; got: what the replay gives.
  const auto differ = [&](const std::string& difference) {
    streams.out << difference << '\n' << std::flush;
    result.exitStatus = kExitDifferent;
    return result;
  };
  if (done != provenance.stepsDone) {
    return differ("steps done differ: expected " + std::to_string(provenance.stepsDone) +
                  ", got " + std::to_string(done));
  }
  if (stopMessage != provenance.stopMessage) {
    return differ("the error that stopped the run differs: expected " +
                  provenance.stopMessage.value_or("none") + ", got " + stopMessage.value_or("none"));
  }
  const TaonRecord reached = RecordOfState(state);
  const std::string finalSha256 = Sha256Hex(reached.bytes);
  if (finalSha256 != provenance.finalSha256) {
    return differ("final record differs: expected sha256 " + provenance.finalSha256 + ", got " +
                  finalSha256);
  }
  const std::string fileSha256 = Sha256Hex(bytes);
  switch (provenance.kind) {
    case OutputKind::Tess:
      if (bytes != std::string_view(reinterpret_cast<const char*>(reached.bytes.data()),
                                    reached.bytes.size())) {
        return differ("final record of " + output + " differs: expected sha256 " + fileSha256 +
                      ", got " + finalSha256);
      }
      break;
    case OutputKind::Trace:
      if (const auto difference = TraceDifference(output, bytes, trace)) return differ(*difference);
      break;
    // A movie's encoding is the codec library's, which need not give the same bytes on
    // another machine: the field it ends on is checked, and the file against its sidecar.
    case OutputKind::Png:
    case OutputKind::Movie:
      if (const std::string pixels = PixelsSha256(*picture); pixels != *provenance.pixelsSha256) {
        return differ("picture differs: expected pixels sha256 " + *provenance.pixelsSha256 +
                      ", got " + pixels);
      }
      break;
    // Refused above, before the replay.
    case OutputKind::Table:
    case OutputKind::Map:
    case OutputKind::Plot:
    case OutputKind::Summary:
      break;
  }
  if (fileSha256 != provenance.outputSha256) {
    return differ(output + " is not the file its sidecar describes: expected sha256 " +
                  provenance.outputSha256 + ", got " + fileSha256);
  }
  streams.out << "same bits\n" << std::flush;
  return result;
}

}  // namespace tessaline
