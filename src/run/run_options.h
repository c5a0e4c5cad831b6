#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/structure.h"
#include "model/time_step.h"
#include "run/knobs.h"

namespace tessaline {

// The most steps of a run, and of any other count the command lines take.
inline constexpr std::int64_t kMostSteps = std::numeric_limits<std::int64_t>::max();

// The exit statuses of tessaline-run.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitStepError = 1;  // a floating-point error stopped the run
inline constexpr int kExitDifferent = 1;  // --verify: the replay differs from what it checks
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitFileError = 3;  // a file could not be read or written
// The processor's floating-point settings are not those the arithmetic needs; nothing ran.
inline constexpr int kExitFpSettings = 4;

// What one batch run does, as the command line asks for it.
struct RunOptions {
  std::optional<Structure> preset;  // --preset: start from this Structure's preset
  std::optional<std::string> file;  // --file: start from this taon file
  // Neither: the start-up state. The options of every step; showTime stays off.
  StepOptions step;                  // with the choices of --set (brake, form, structure)
  std::vector<KnobSetting> sets;     // --set of numeric NAMEs, in their order
  std::int64_t steps = 0;            // --steps, 0 to 2^63 - 1
  std::optional<std::string> out;    // --out: the state reached as a taon file
  bool show = false;                 // --show: the state reached on standard output
  std::optional<std::string> trace;  // --trace: the CSV of positions and speeds
  std::int64_t every = 1;            // --every: steps between two trace rows, 1 or more
  std::optional<std::string> png;    // --png: the field after the run
  int scale = 1;                     // --scale: the scale button Sc1 to Sc6
  std::optional<std::string> movie;  // --movie: the field as it grows, .mp4, .webm or .gif
  std::int64_t frames = 100;         // --frames: the movie's frames, 1 or more
  bool hash = false;                 // --hash: the SHA-256 of the record reached on standard output
  bool quiet = false;                // --quiet: no progress bar, no summary line
  std::optional<std::string> checkpoint;  // --checkpoint: where the run keeps its checkpoint
  std::int64_t checkpointEvery = 0;       // --checkpoint-every: steps between two, 1 or more
  bool resume = false;                    // --resume: go on from the checkpoint
  std::optional<std::string> verify;      // --verify: the provenance file of a run to replay
  std::optional<std::string> verifyFile;  // --file with --verify: the output to check
  // The arguments as given, the program's name first, for the provenance files.
  std::vector<std::string> commandLine;

  // Whether the run writes anything of what it reached; one that does not ends with a
  // summary line instead, unless quiet.
  bool HasOutput() const { return out || show || trace || png || movie || hash; }
  // Whether the run draws the field, for --png or --movie.
  bool DrawsField() const { return png || movie; }
};

// The outcome of reading the command line: the options of a run, or the exit status of a
// command that ends here (0 after --help, kExitBadArguments after a message on err).
struct ParsedArguments {
  std::optional<RunOptions> options;
  int exitStatus = kExitSuccess;
};

// Reads the arguments of tessaline-run. --help prints the options on out, and no argument at
// all prints them on err with kExitBadArguments; a bad argument gets one line on err that
// names it and the values it accepts; an option that the chosen Structure ignores gets a
// warning line on err and the run goes on.
ParsedArguments ParseRunArguments(int argc, const char* const* argv, std::ostream& out,
                                  std::ostream& err);

}  // namespace tessaline
