#include "run/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "field/field_picture.h"
#include "field/image.h"
#include "file/file_error.h"
#include "file/input_file.h"
#include "file/output_file.h"
#include "file/sha256.h"
#include "file/taon_file.h"
#include "file/taon_record.h"
#include "numeric/error.h"
#include "numeric/fp_check.h"
#include "model/time_step.h"
#include "presets/preset_tables.h"
#include "run/checkpoint.h"
#include "run/option_checks.h"
#include "run/progress_bar.h"
#include "run/provenance.h"
#include "run/show_table.h"
#include "run/step_loop.h"
#include "run/trace_writer.h"
#include "text/number_text.h"

namespace tessaline {

namespace {

// The hook of RunStreams::testStop: SIGSTOP at one place of the run, for a test to kill it
// there. It does nothing else, and nothing at all when no place is named.
class TestStop {
 public:
  explicit TestStop(const std::string& place) {
    const std::size_t colon = place.find(':');
    if (colon == std::string::npos) return;
    place_ = place.substr(0, colon);
    count_ = WholeNumber(place.substr(colon + 1), 1, kMostSteps).value_or(0);
  }
  // PLACE reached for the count-th time (for "step", after step `count`).
  void Reached(std::string_view place, std::int64_t count) const {
    if (count_ > 0 && count == count_ && place == place_) static_cast<void>(::raise(SIGSTOP));
  }

 private:
  std::string place_;
  std::int64_t count_ = 0;
};

// Whether a checkpoint stands at `path`; what is neither a regular file nor nothing is refused
// as an output is (FileError).
bool CheckpointPlace(const std::string& path) {
  CheckFileName(path);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    ThrowFileError(errno);
  }
  if (S_ISDIR(status.st_mode)) ThrowFileError(EISDIR);
  if (!S_ISREG(status.st_mode)) throw FileError(EACCES, FileKind::NotAFile);
  return true;
}

// The temporary files that a killed run of these outputs left behind.
void RemoveStaleTemporariesOfRun(const RunOptions& options) {
  for (const auto* path : {&options.out, &options.trace, &options.png}) {
    if (!*path) continue;
    RemoveStaleTemporariesOf(**path);
    RemoveStaleTemporariesOf(SidecarPath(**path));
  }
  if (options.checkpoint) RemoveStaleTemporariesOf(*options.checkpoint);
}

void RestorePixels(FieldPicture& picture, const std::vector<Rgb>& pixels) {
  FieldBuffer& field = picture.buffer();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    field.SetPixel(static_cast<std::int64_t>(i % FieldBuffer::kWidth),
                   static_cast<std::int64_t>(i / FieldBuffer::kWidth), pixels[i]);
  }
}

}  // namespace

std::string StopMessage(StopPlace place, std::int64_t step, const std::string& message) {
  const char* const kLeads[] = {"error at step ", "error in the plot at step ",
                                "error in the plot after step "};
  return kLeads[static_cast<int>(place)] + std::to_string(step) + ": " + message;
}

std::string SignalStopMessage(int signal, std::int64_t step,
                              const std::optional<std::string>& checkpoint) {
  const std::string name = signal == SIGINT    ? "SIGINT"
                           : signal == SIGTERM ? "SIGTERM"
                                               : "signal " + std::to_string(signal);
  return "stopped by " + name + " after step " + std::to_string(step) + "; " +
         (checkpoint ? "checkpoint " + ShownPath(*checkpoint) + " written; " : "") +
         "no output written";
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

std::optional<std::string> RecordStart(TaonState& state, const StepRecorders& recorders) {
  if (recorders.traceRow) recorders.traceRow(0, state);
  if (recorders.picture == nullptr) return std::nullopt;
  try {
    recorders.picture->Redraw(state);
  } catch (const TessalineError& error) {
    return StopMessage(StopPlace::StartPlot, 0, error.what());
  }
  if (recorders.movie) recorders.movie->Look(0, recorders.picture->buffer());
  return std::nullopt;
}

std::optional<std::string> RecordStep(TaonState& state, std::int64_t done,
                                      const StepRecorders& recorders) {
  if (recorders.traceRow && done % recorders.every == 0) recorders.traceRow(done, state);
  if (recorders.picture == nullptr) return std::nullopt;
  try {
    recorders.picture->Plot(state);
  } catch (const TessalineError& error) {
    return StopMessage(StopPlace::PlotAfterStep, done, error.what());
  }
  if (recorders.movie) recorders.movie->Look(done, recorders.picture->buffer());
  return std::nullopt;
}

std::string PixelsSha256(const FieldPicture& picture) {
  std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(FieldBuffer::kWidth) *
                                 FieldBuffer::kHeight);
  CopyRgbBytes(ViewOf(picture.buffer()), rgb.data());
  return Sha256Hex(rgb);
}

BatchResult RunBatch(const RunOptions& options, const RunStreams& streams) {
  BatchResult result;
  if (const std::optional<std::string> fault = FpControlFault()) {
    streams.err << *fault << '\n';
    result.exitStatus = kExitFpSettings;
    return result;
  }
  // Does one file operation of an option on a path; a failure is reported with the option
  // and what happened to the path, and makes the exit status that of a file error.
  const auto attemptAt = [&](const char* option, const std::string& path, auto&& action) {
    try {
      action(path);
      return true;
    } catch (const TessalineError& error) {
      streams.err << option << ' ' << FileFailure(path, error) << '\n';
      result.exitStatus = kExitFileError;
      return false;
    }
  };
  // The same for an option that may not be given.
  const auto attempt = [&](const char* option, const std::optional<std::string>& path,
                           auto&& action) {
    return !path || attemptAt(option, *path, action);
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
  Provenance provenance = ProvenanceOfThisBuild(kRunnerProgram);
  provenance.commandLine = options.commandLine;
  provenance.step = options.step;
  provenance.steps = options.steps;
  if (options.trace) provenance.every = options.every;
  if (options.DrawsField()) provenance.scale = options.scale;
  if (options.movie) provenance.frames = options.frames;
  provenance.start = RecordOfState(state);

  const TestStop stop(streams.testStop);
  std::optional<Checkpoint> resumed;
  std::optional<TraceJournal> journal;
  std::string madeBefore;  // the trace up to the checkpoint, from its journal
  const std::string identity = RunIdentity(options, provenance.start);
  if (options.checkpoint) {
    const std::string& path = *options.checkpoint;
    if (options.resume) RemoveStaleTemporariesOfRun(options);
    std::optional<std::string> bytes;  // the checkpoint's, when one is found for a resume
    if (!attemptAt("--checkpoint", path, [&](const std::string&) {
          if (CheckpointPlace(path) && options.resume) bytes = ReadWholeFile(path);
        })) {
      return result;
    }
    // A checkpoint that cannot be taken is left as it is, for a command it may belong to.
    const auto refuse = [&](const std::string& message, int status) {
      streams.err << "--resume: " << message << "; start without --resume to replace it\n";
      result.exitStatus = status;
      return result;
    };
    if (bytes) {
      try {
        resumed = ReadCheckpoint(*bytes);
      } catch (const CheckpointError& error) {
        return refuse("the checkpoint " + path + " " + error.what(), kExitFileError);
      }
      if (const auto difference = IdentityDifference(resumed->identity, identity))
        return refuse("the checkpoint " + path + " is another run's: " + *difference, kExitBadArguments);
    } else if (options.resume) {
      streams.err << "--resume: no checkpoint " << path << " yet; the run starts at step 0\n";
    }
    if (options.trace) {
      const std::string journalPath = CheckpointJournalPath(path);
      std::optional<std::string> damage;
      if (!attemptAt("--checkpoint", journalPath, [&](const std::string&) {
            journal.emplace(journalPath);
            if (!resumed) return;
            try {
              madeBefore = journal->Resume(resumed->traceSize, resumed->traceSha256);
            } catch (const CheckpointError& error) {
              damage = error.what();
            }
          })) {
        return result;
      }
      if (damage) return refuse("the journal " + journalPath + " " + *damage, kExitFileError);
    }
  }

  std::optional<OutputFile> outFile;
  std::optional<TraceWriter> trace;
  std::optional<OutputFile> pngFile;
  std::optional<MovieRecorder> movie;
  std::optional<Sidecar> outSidecar, traceSidecar, pngSidecar, movieSidecar;
  const int moving = RuleOf(options.step.structure).movingCount;
  // Each output is opened with its sidecar, so that either one that cannot be written is
  // found before the run.
  const auto openWithSidecar = [&](const char* option, const std::optional<std::string>& path,
                                   auto&& open, std::optional<Sidecar>& sidecar) {
    return !path ||
           (attemptAt(option, *path, open) &&
            attemptAt(option, SidecarPath(*path), [&](const std::string&) { sidecar.emplace(*path); }));
  };
  if (!openWithSidecar("--out", options.out, [&](const std::string& path) { outFile.emplace(path); },
                       outSidecar) ||
      !openWithSidecar("--trace", options.trace,
                       [&](const std::string& path) {
                         if (resumed) {
                           trace.emplace(path, moving, madeBefore);
                         } else {
                           trace.emplace(path, moving);
                         }
                       },
                       traceSidecar) ||
      !openWithSidecar("--png", options.png, [&](const std::string& path) { pngFile.emplace(path); },
                       pngSidecar) ||
      !openWithSidecar("--movie", options.movie,
                       [&](const std::string& path) {
                         movie.emplace(path, options.steps, options.frames);
                       },
                       movieSidecar) ||
      !attempt("--checkpoint", options.checkpoint,
               [&](const std::string& path) { OutputFile probe(path); })) {
    return result;
  }
  if (trace && options.checkpoint) trace->KeepCopies();
  madeBefore.clear();
  // A run from step 0 replaces what an earlier one kept, now that nothing can refuse it: a
  // kill before its first checkpoint then leaves none, and --resume starts at step 0 again.
  if (options.checkpoint && !resumed &&
      !attemptAt("--checkpoint", *options.checkpoint, [&](const std::string& path) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno);
        if (journal) journal->Start();
      })) {
    return result;
  }

  std::optional<FieldPicture> picture;
  if (options.DrawsField()) picture.emplace(options.scale);
  StepRecorders recorders;
  if (trace) recorders.traceRow = [&trace](std::int64_t step, const TaonState& s) { trace->Row(step, s); };
  if (picture) recorders.picture = &*picture;
  if (movie) recorders.movie = &*movie;
  recorders.every = options.every;

  std::int64_t& done = result.stepsDone;
  std::optional<std::string> stopMessage;
  if (resumed) {
    state = resumed->state;
    done = resumed->stepsDone;
    if (picture && resumed->pixels) RestorePixels(*picture, *resumed->pixels);
  } else {
    stopMessage = RecordStart(state, recorders);
  }

  // Writes the checkpoint of the state after `done` steps: the trace made since the last one
  // into the journal first, then the checkpoint that counts it. A failure is reported once;
  // the run goes on without checkpoints, and the last one written stays.
  std::int64_t checkpoints = 0;
  bool checkpointing = options.checkpoint.has_value();
  const auto keepCheckpoint = [&]() {
    ++checkpoints;
    checkpointing = !journal || attemptAt("--checkpoint", journal->path(), [&](const std::string&) {
      journal->Append(trace->TakeMade());
    });
    if (!checkpointing) return false;
    stop.Reached("journal", checkpoints);
    checkpointing = attemptAt("--checkpoint", *options.checkpoint, [&](const std::string& path) {
      Checkpoint checkpoint;
      checkpoint.identity = identity;
      checkpoint.stepsDone = done;
      checkpoint.state = state;
      if (trace) {
        checkpoint.traceSize = trace->SizeMade();
        checkpoint.traceSha256 = trace->Sha256Hex();
      }
      if (picture) {
        const Rgb* const pixels = picture->buffer().data();
        checkpoint.pixels.emplace(pixels, pixels + FieldBuffer::kWidth * FieldBuffer::kHeight);
      }
      OutputFile file(path);
      file.Write(CheckpointBytes(checkpoint));
      stop.Reached("checkpoint", checkpoints);
      file.Commit();
    });
    return checkpointing;
  };

  // Read once a step: the handler that sets it does nothing else, so the run stops at the
  // end of the step it is in.
  const auto signalled = [&streams] {
    return streams.stopSignal != nullptr ? streams.stopSignal->load(std::memory_order_relaxed) : 0;
  };
  ProgressBar progress(streams.err, options.steps, streams.terminal && !options.quiet, "steps", 64,
                       done);
  if (!stopMessage && signalled() == 0) {
    const std::optional<std::string> error =
        StepUntil(state, options.step, options.steps, done, [&](std::int64_t stepsDone) {
          stopMessage = RecordStep(state, stepsDone, recorders);
          progress.Tick(stepsDone);
          stop.Reached("step", stepsDone);
          // None after the last step: the outputs follow at once.
          if (!stopMessage && checkpointing && stepsDone % options.checkpointEvery == 0 &&
              stepsDone < options.steps) {
            keepCheckpoint();
          }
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
    // A run that an error stopped is over: the checkpoint before it goes on to the same error.
    const bool kept = checkpointing && !stopMessage && keepCheckpoint();
    streams.err << SignalStopMessage(signal, done,
                                     kept ? options.checkpoint : std::optional<std::string>())
                << '\n';
    result.exitStatus = 128 + signal;
    return result;
  }

  // The outputs get the state after the last completed step, whatever else stopped the run.
  const TaonRecord reached = RecordOfState(state);
  provenance.stepsDone = done;
  provenance.finalSha256 = Sha256Hex(reached.bytes);
  provenance.stopMessage = stopMessage;
  if (options.show) streams.out << ShowTableText(state, streams.separator) << std::flush;
  if (options.hash) streams.out << provenance.finalSha256 << '\n' << std::flush;
  if (!options.HasOutput() && !options.quiet && !stopMessage)
    streams.err << SummaryLine(state, done, moving) << '\n';
  // Each sidecar is written once its output is in place, so that it never describes a file
  // that is not there; an output that fails keeps its old file and its old sidecar.
  bool written = true;
  const auto writeWithSidecar = [&](const char* option, const std::optional<std::string>& path,
                                    auto&& write, std::optional<Sidecar>& sidecar, OutputKind kind,
                                    auto&& outputSha256) {
    if (!path) return;
    written = attemptAt(option, *path, write) &&
              attemptAt(option, SidecarPath(*path),
                        [&](const std::string&) {
                          sidecar->Write(provenance, kind, outputSha256());
                        }) &&
              written;
  };
  const std::string_view record(reinterpret_cast<const char*>(reached.bytes.data()),
                                reached.bytes.size());
  writeWithSidecar(
      "--out", options.out,
      [&](const std::string&) {
        outFile->Write(record);
        outFile->Commit();
      },
      outSidecar, OutputKind::Tess, [&] { return provenance.finalSha256; });
  writeWithSidecar(
      "--trace", options.trace, [&](const std::string&) { trace->Commit(); }, traceSidecar,
      OutputKind::Trace, [&] { return trace->Sha256Hex(); });
  std::string png;
  if (picture) provenance.pixelsSha256 = PixelsSha256(*picture);
  writeWithSidecar(
      "--png", options.png,
      [&](const std::string&) {
        png = picture->Png(ProvenancePngTexts(provenance));
        pngFile->Write(png);
        pngFile->Commit();
      },
      pngSidecar, OutputKind::Png,
      [&] { return Sha256Hex(png); });
  std::string movieBytes;
  writeWithSidecar(
      "--movie", options.movie,
      [&](const std::string&) { movieBytes = movie->Commit(done, picture->buffer()); },
      movieSidecar, OutputKind::Movie, [&] { return Sha256Hex(movieBytes); });
  stop.Reached("outputs", 1);
  // The run is over once its outputs are in place; one that could not be written can be made
  // again from the checkpoint.
  if (options.checkpoint && written) {
    static_cast<void>(::unlink(options.checkpoint->c_str()));
    if (journal) journal->Remove();
  }
  return result;
}

}  // namespace tessaline
