#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "file/taon_record.h"
#include "model/taon_state.h"
#include "model/time_step.h"
#include "run/provenance.h"

namespace tessaline::python {

namespace py = pybind11;

// Where a state's numbers come from, for the provenance of a save: a start record and the
// steps run from it under one set of options, and the calls that made them. A state whose
// numbers were set in place since (its record is not the one its last steps left), or that
// steps under other options, starts a new history from its record then, whose origin is the
// calls before.
struct StateHistory {
  std::string origin;         // "State.preset('Rocket')": what made the start
  TaonRecord start;           // the record the steps start from
  std::int64_t steps = 0;     // the steps made from it
  StepOptions options;        // theirs
  std::string calls;          // the calls that made them: ".step(2000).run(100, every=10)"
  TaonRecord last;            // the record after the last of them
};

// The history of a state just made by `origin`.
StateHistory HistoryOf(const TaonState& taons, std::string origin);

// To be called before steps from `taons` under `options`: starts a new history when the
// state was set in place or the options are others.
void BeginSteps(StateHistory& history, const TaonState& taons, const StepOptions& options);
// To be called after them: `done` steps made by the call `call` (".step(10)").
void EndSteps(StateHistory& history, const TaonState& taons, std::int64_t done,
              const std::string& call);

// The provenance of a save of `taons` by the call `call` (".save('x.tess')"), `shown` the
// options the state has.
Provenance SaveProvenance(const StateHistory& history, const TaonState& taons,
                          const StepOptions& shown, const std::string& call);

// The provenance of a movie of a run from `start`, the record of the state whose history is
// `history`: this build's, the start and the call "tessaline.movie(STATE" + `rest`, STATE the
// calls that made the state. The run's options, counts and hashes are the caller's to fill in.
Provenance MovieProvenance(const StateHistory& history, const TaonRecord& start,
                           const std::string& rest);

// Python's repr() of an object, for the text of a call; to be called with the GIL held.
std::string ReprOf(py::handle object);
// The keyword arguments of a call for the options that differ from the state's:
// ", structure='Rocket', brake=3", or "".
std::string OptionArguments(const StepOptions& options, const StepOptions& shown);

}  // namespace tessaline::python
