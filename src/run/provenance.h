#pragma once

// The provenance of an output: what made it, from which start, with which options, and the
// hashes that let anyone check it. It goes beside the output as NAME.provenance.json, a JSON
// object whose member names are listed in tessaline-run(1), and, for a picture, into the
// PNG's text chunks too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field/png_image.h"
#include "file/output_file.h"
#include "file/taon_record.h"
#include "model/time_step.h"
#include "numeric/error.h"
#include "run/build_info.h"

namespace tessaline {

// What "format" holds in every provenance file, and the one "format_version" written and read.
inline constexpr std::string_view kProvenanceFormat = "tessaline-provenance";
inline constexpr std::int64_t kProvenanceVersion = 1;
// The end of a sidecar's name: NAME.provenance.json is the sidecar of NAME.
inline constexpr std::string_view kSidecarEnd = ".provenance.json";

// The programs that write provenance files, as "program" names them.
inline constexpr std::string_view kRunnerProgram = "tessaline-run";
inline constexpr std::string_view kPythonProgram = "tessaline-python";
inline constexpr std::string_view kSweepProgram = "tessaline-sweep";

// The kinds of output, as "output" "kind" names them: "tess", "trace", "png", "movie" of one
// run; "table", "map", "plot", "summary" of a sweep's plan.
enum class OutputKind { Tess, Trace, Png, Movie, Table, Map, Plot, Summary };
std::string_view OutputKindName(OutputKind kind);
// Whether an output is of one run, whose start, options and hashes its sidecar holds (and
// --verify replays), rather than of a sweep's many.
bool IsOfOneRun(OutputKind kind);

struct Provenance {
  std::string program;  // kRunnerProgram, kPythonProgram or kSweepProgram
  std::string version;
  std::string sourceCommit;
  std::optional<std::vector<std::string>> commandLine;  // the runner's or the sweep's, argv[0] first
  std::optional<std::string> call;                      // Python's calls, as text
  // A sweep's: the description line of its plan as its plan file and journal hold it
  // (without "# " and the newline), the runs of the plan, the shard "K/N" of a shard's
  // table, and the run of a kept state.
  std::optional<std::string> plan;
  std::optional<std::int64_t> runs;
  std::optional<std::string> shard;
  std::optional<std::int64_t> run;
  // From here to finalSha256, the members of one run: not in the sidecar of a sweep's table,
  // map, plot or summary.
  StepOptions step;                                     // structure, form and brake
  std::int64_t steps = 0;                               // the steps asked for
  std::int64_t stepsDone = 0;                           // the steps completed
  std::optional<std::int64_t> every;                    // the trace's, when the run traced
  std::optional<int> scale;                             // the picture's, when the run drew one
  std::optional<std::int64_t> frames;                   // a movie's, when the run made one
  std::optional<std::string> stopMessage;               // the error that stopped a step, if any
  TaonRecord start;                                     // the record of the start state
  std::string finalSha256;                              // of the record of the state reached
  std::string numberType;                               // "x87" or "soft"
  OutputKind kind = OutputKind::Tess;
  std::string outputFile;    // the output's path as given
  std::string outputSha256;  // of the output file's bytes
  // A picture's or a movie's: of the RGB bytes of the field at the end, rows from the top.
  std::optional<std::string> pixelsSha256;
  MachineInfo machine;
};

// The fields that this program and build fill in alike: program, version, commit, number
// type and machine.
Provenance ProvenanceOfThisBuild(std::string_view program);

// The sidecar's text: one JSON object, with a final newline.
std::string ProvenanceJson(const Provenance& provenance);

// A provenance file that cannot be taken: its message says what is wrong ("is damaged:
// ...", "is not a Tessaline provenance file ...", "has format_version 2, ..."), to follow the
// file's name.
class ProvenanceError : public TessalineError {
 public:
  explicit ProvenanceError(const std::string& message) : TessalineError(message) {}
};

// Reads a sidecar's text and checks every field: the format and its version, each member's
// type, the start record against its hash (for an output of one run), a sweep's plan and
// runs. Throws ProvenanceError.
Provenance ReadProvenance(std::string_view text);

// The text chunks of a picture's PNG: what identifies the run and its start, which are the
// same wherever and however it ran, so that the picture is too (no command line, machine or
// number type).
std::vector<PngText> ProvenancePngTexts(const Provenance& provenance);

// NAME.provenance.json.
std::string SidecarPath(const std::string& output);

// Whether an output at `path` gets a sidecar: not when it goes to a FIFO or a character
// device, or to a name of the system's for one (/dev/stdout, /proc/self/fd/1, ...).
bool TakesSidecar(const std::string& path);

// An output's sidecar: opened with the output, before the run, so that one which cannot be
// written is found then; written once its output is in place. Nothing for an output that
// takes none.
class Sidecar {
 public:
  explicit Sidecar(const std::string& output);
  // Fills in the output's kind, name and hash, writes the sidecar and puts it in place.
  // Throws FileError.
  void Write(Provenance provenance, OutputKind kind, std::string_view outputBytesSha256);
  const std::string& path() const { return path_; }

 private:
  std::string output_;
  std::string path_;
  std::optional<OutputFile> file_;
};

}  // namespace tessaline
