#include "state_history.h"

#include "file/sha256.h"

namespace tessaline::python {

namespace {

// A call text longer than this keeps its start and its end, so that a loop of calls cannot
// make a sidecar grow without end.
constexpr std::size_t kMostCallText = 4000;

bool SameOptions(const StepOptions& a, const StepOptions& b) {
  return a.structure == b.structure && a.form == b.form && a.brake == b.brake;
}

std::string Shortened(const std::string& text) {
  if (text.size() <= kMostCallText) return text;
  const std::size_t half = kMostCallText / 2;
  return text.substr(0, half) + " ... " + text.substr(text.size() - half);
}

}  // namespace

StateHistory HistoryOf(const TaonState& taons, std::string origin) {
  StateHistory history;
  history.origin = std::move(origin);
  history.start = history.last = RecordOfState(taons);
  return history;
}

void BeginSteps(StateHistory& history, const TaonState& taons, const StepOptions& options) {
  const TaonRecord now = RecordOfState(taons);
  const bool setInPlace = now.bytes != history.last.bytes;
  if (!setInPlace && (history.steps == 0 || SameOptions(options, history.options))) {
    history.options = options;
    return;
  }
  history.origin = Shortened(history.origin + history.calls +
                             (setInPlace ? " [numbers set in place]" : ""));
  history.start = history.last = now;
  history.steps = 0;
  history.calls.clear();
  history.options = options;
}

void EndSteps(StateHistory& history, const TaonState& taons, std::int64_t done,
              const std::string& call) {
  history.steps += done;
  history.calls = Shortened(history.calls + call);
  history.last = RecordOfState(taons);
}

Provenance SaveProvenance(const StateHistory& history, const TaonState& taons,
                          const StepOptions& shown, const std::string& call) {
  Provenance provenance = ProvenanceOfThisBuild(kPythonProgram);
  const TaonRecord now = RecordOfState(taons);
  if (now.bytes == history.last.bytes) {
    provenance.call = history.origin + history.calls + call;
    provenance.start = history.start;
    provenance.steps = provenance.stepsDone = history.steps;
    provenance.step = history.steps > 0 ? history.options : shown;
  } else {
    provenance.call = history.origin + history.calls + " [numbers set in place]" + call;
    provenance.start = now;
    provenance.step = shown;
  }
  provenance.finalSha256 = Sha256Hex(now.bytes);
  return provenance;
}

Provenance MovieProvenance(const StateHistory& history, const TaonRecord& start,
                           const std::string& rest) {
  Provenance provenance = ProvenanceOfThisBuild(kPythonProgram);
  const bool setInPlace = start.bytes != history.last.bytes;
  provenance.call = "tessaline.movie(" + history.origin + history.calls +
                    (setInPlace ? " [numbers set in place]" : "") + rest;
  provenance.start = start;
  return provenance;
}

std::string ReprOf(py::handle object) { return py::repr(object).cast<std::string>(); }

std::string OptionArguments(const StepOptions& options, const StepOptions& shown) {
  std::string text;
  if (options.structure != shown.structure)
    text += ", structure='" + std::string(RuleOf(options.structure).name) + "'";
  if (options.form != shown.form) text += ", form='" + std::string(FormName(options.form)) + "'";
  if (options.brake != shown.brake)
    text += ", brake=" + std::to_string(static_cast<int>(options.brake) + 1);
  return text;
}

}  // namespace tessaline::python
