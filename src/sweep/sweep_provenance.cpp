#include "sweep/sweep_provenance.h"

#include <utility>

#include "file/file_error.h"
#include "file/sha256.h"
#include "file/taon_record.h"
#include "numeric/error.h"
#include "run/batch_run.h"

namespace tessaline {

Provenance SweepProvenance(const std::vector<std::string>& commandLine, std::string_view planNote,
                           std::int64_t runs, const std::optional<Shard>& shard) {
  Provenance provenance = ProvenanceOfThisBuild(kSweepProgram);
  provenance.commandLine = commandLine;
  if (planNote.starts_with("# ")) planNote.remove_prefix(2);
  if (planNote.ends_with('\n')) planNote.remove_suffix(1);
  provenance.plan = std::string(planNote);
  provenance.runs = runs;
  if (shard) provenance.shard = std::to_string(shard->index) + "/" + std::to_string(shard->count);
  return provenance;
}

Provenance KeptStateProvenance(Provenance sweep, std::int64_t run, const RunStart& start,
                               const RunEnd& end, std::int64_t steps) {
  sweep.run = run;
  sweep.step = start.step;
  sweep.steps = steps;
  sweep.stepsDone = end.stepsDone;
  // As tessaline-run words the error that stops a step.
  if (end.errorStep) sweep.stopMessage = StopMessage(StopPlace::Step, *end.errorStep, end.message);
  sweep.start = RecordOfState(start.state);
  sweep.finalSha256 = Sha256Hex(RecordOfState(end.state).bytes);
  return sweep;
}

std::optional<std::string> WriteWithSidecar(const std::string& option, const std::string& path,
                                            const Provenance& provenance, OutputKind kind,
                                            const std::function<std::string()>& write) {
  const std::string sidecarPath = SidecarPath(path);
  std::optional<Sidecar> sidecar;
  try {
    sidecar.emplace(path);
  } catch (const TessalineError& error) {
    return option + " " + FileFailure(sidecarPath, error);
  }
  std::string sha256;
  try {
    sha256 = write();
  } catch (const TessalineError& error) {
    return option + " " + FileFailure(path, error);
  }
  try {
    sidecar->Write(provenance, kind, sha256);
  } catch (const TessalineError& error) {
    return option + " " + FileFailure(sidecarPath, error);
  }
  return std::nullopt;
}

}  // namespace tessaline
