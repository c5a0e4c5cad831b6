// The class State: what one holds, its lock, and its binding, the methods and properties that
// join it to the core.

#include "python_state.h"

#include <chrono>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "bindings.h"
#include "extended_numpy.h"
#include "field_array.h"
#include "file/output_file.h"
#include "file/sha256.h"
#include "file/taon_file.h"
#include "model/taon_quantities.h"
#include "presets/preset_tables.h"
#include "run/batch_run.h"
#include "run/provenance.h"
#include "step_choices.h"
#include "trace_array.h"

namespace tessaline::python {

namespace {

// How long a wait for the state's lock goes between two looks at the signals.
constexpr std::chrono::milliseconds kLockPatience{50};

constexpr const char* kStateDoc =
    R"(One experiment: the seven taons, the time step and the step count.

The rows a, b, c, d (the parameters of the law), x, y (the positions) and
speed_x, speed_y are numpy.longdouble arrays of length 7, views on the state:
state.x[2] = 1.5 and state.x = values both write it, bit for bit. The positions
and speeds are the committed ones, which the law reads, --out writes and the
trace shows; the shown and computed copies are made equal to them before every
step, as a load does.

structure, form and brake are the options that step, run and picture take
when not told otherwise: State.preset sets the Structure to the preset's, every
other way of making a state to TableOfData; the form is "E" and the brake 1.
The file keeps none of them.

Threads: step, run, save, copy and picture release the GIL and lock the
state, so threads run several states at once and two threads that step one
state take turns. The row arrays do not lock: do not write them while another
thread steps the same state.
)";

using StatePointer = std::unique_ptr<PythonState>;

StatePointer Made(const TaonState& taons, Structure structure, std::string origin) {
  auto state = std::make_unique<PythonState>();
  state->taons = taons;
  state->options.structure = structure;
  state->history = HistoryOf(taons, std::move(origin));
  return state;
}

// The path as the system takes it: a str encoded as os.fsencode does, so that a name that is
// not UTF-8 (which Python holds with surrogates) is the file's own name.
std::string PathOf(py::handle path) {
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

// The path as a str, for the text of a call.
py::object FileSystemPath(py::handle path) {
  return py::module_::import("os").attr("fsdecode")(path);
}

// Runs f(taons) with the GIL released and the state locked.
template <class F>
auto Locked(PythonState& state, F&& f) {
  py::gil_scoped_release release;
  const auto lock = LockState(state);
  return f(state.taons);
}

StatePointer OpenState(py::handle path, py::handle structure) {
  const Structure chosen = StructureOf(structure);
  const std::string name = PathOf(path);
  const std::string origin = "tessaline.State.open(" + ReprOf(FileSystemPath(path)) +
                             ", structure=" + ReprOf(py::str(std::string(RuleOf(chosen).name))) + ")";
  TaonRecord record;
  try {
    record = ReadTaonFile(name);
  } catch (const TessalineError& error) {
    RaiseFileError(error, name);
  }
  try {
    // A passes through its text, which reads back the same with either separator.
    return Made(StartStateOfRecord(record, '.'), chosen, origin);
  } catch (const TessalineError& error) {
    throw py::value_error(error.what());
  }
}

// Writes the record, then its sidecar once the record is in place; both are opened first, so
// that a sidecar which cannot be written is found before the record is replaced. A stream
// (a FIFO, a device) gets no sidecar.
void SaveState(PythonState& state, py::handle path) {
  const std::string name = PathOf(path);
  const std::string call = ".save(" + ReprOf(FileSystemPath(path)) + ")";
  std::string failed = name;  // the file that a failure is of
  try {
    Locked(state, [&](TaonState& taons) {
      OutputFile record(name);
      failed = SidecarPath(name);
      Sidecar sidecar(name);
      const TaonRecord reached = RecordOfState(taons);
      failed = name;
      record.Write(std::string_view(reinterpret_cast<const char*>(reached.bytes.data()),
                                    reached.bytes.size()));
      record.Commit();
      failed = SidecarPath(name);
      sidecar.Write(SaveProvenance(state.history, taons, state.options, call), OutputKind::Tess,
                    Sha256Hex(reached.bytes));
    });
  } catch (const TessalineError& error) {
    RaiseFileError(error, failed);
  }
}

StatePointer CopyState(PythonState& state) {
  auto copy = std::make_unique<PythonState>();
  copy->options = state.options;
  copy->taons = Locked(state, [&](TaonState& taons) {
    SyncAllFromCur(taons);
    copy->history = state.history;
    return taons;
  });
  return copy;
}

void StepState(PythonState& state, std::int64_t n, const StepOptions& options) {
  if (n < 0) throw py::value_error("n must be 0 or more");
  const std::string call =
      ".step(" + std::to_string(n) + OptionArguments(options, state.options) + ")";
  const std::optional<StepFailure> failure = Locked(state, [&](TaonState& taons) {
    CheckStepRoom(taons, n);
    SyncAllFromCur(taons);
    return StepsNoted(state, options, call, [&] {
      return StepLoop(taons, n, options, [](const TaonState&) {});
    });
  });
  if (failure) RaiseStepError(*failure);
}

std::string Repr(PythonState& state) {
  const std::int64_t count = Locked(state, [](TaonState& taons) { return taons.StepCount; });
  return "<tessaline.State step_count=" + std::to_string(count) + " structure='" +
         std::string(RuleOf(state.options.structure).name) + "'>";
}

// What each of the eight rows says in Python, by quantity; its name and the state member it
// shows come from the quantity table.
constexpr const char* kRowDocs[kTaonQuantityCount] = {
    "Parameter A of the seven taons; a taon whose A is 0 pulls none and is drawn\n"
    "black.",
    "Parameter B of the seven taons.",
    "Parameter C of the seven taons.",
    "Parameter D of the seven taons.",
    "The committed X positions, which the law reads and --out writes.",
    "The committed Y positions; positive Y is drawn below the centre.",
    "The committed X speeds.",
    "The committed Y speeds.",
};

constexpr const char* kRowDocTail =
    "\n\nA numpy.longdouble view of length 7 (taon i at index i - 1) that keeps the\n"
    "state alive. Writing into it, or assigning seven numbers (or one for all) to\n"
    "the attribute, changes the state exactly; an int beyond the largest number\n"
    "raises OverflowError, and True and False are no numbers here.";

StatePointer StartUpState() {
  TaonState taons;
  LoadPresetIntoState(StartUpTable(), taons);
  return Made(taons, Structure::TableOfData, "tessaline.State.startup()");
}

using StateClass = py::class_<PythonState>;

// How a state is made, saved and copied.
void DefineMaking(StateClass& state) {
  // The state is made whole by __new__, so that State.__new__(State) without __init__ gives a
  // usable state, not one with an unmade lock; pybind11 skips __init__ on a made instance.
  state.def_static(
      "__new__", [](py::handle) { return std::make_unique<PythonState>(); }, py::arg("type"),
      "__new__(type, /)\n--\n\n"
      "A state with every number zero, the time step too, as the program has at load.");
  state.def(py::init([] { return std::make_unique<PythonState>(); }),
            "__init__(self, /)\n--\n\n"
            "A state with every number zero, the time step too, as the program has at load.");
  state.def_static(
      "startup", &StartUpState,
      "startup()\n--\n\n"
      "The window's start-up state (also the ReversibleRotor preset), time step 0.0005,\n"
      "as tessaline-run starts without --preset or --file. Its Structure is TableOfData.");
  state.def_static(
      "preset",
      [](py::handle name) {
        const Structure structure = PresetStructureOf(name);
        TaonState taons;
        LoadPresetIntoState(*PresetFor(structure), taons);
        return Made(taons, structure,
                    "tessaline.State.preset(" + ReprOf(py::str(std::string(RuleOf(structure).name))) + ")");
      },
      py::arg("name"),
      "preset(name)\n--\n\n"
      "The preset of a Structure as Refresh loads it, time step 0.0005, as\n"
      "tessaline-run --preset NAME starts; the state's Structure is that one.\n"
      "name is one of PRESETS; another raises ValueError.");
  state.def_static("open", &OpenState, py::arg("path"), py::arg("structure") = "TableOfData",
                   "open(path, structure='TableOfData')\n--\n\n"
                   "The state of a taon file as tessaline-run --file PATH starts from it: Open\n"
                   "with a preset Structure selected, every number as the file holds it but A,\n"
                   "which passes once through its 15-digit text as the window's plot reads it\n"
                   "back from the table. The file does not name a Structure: structure gives the\n"
                   "state's, as --structure does (default TableOfData).\n"
                   "Anything but a regular file (a folder, a FIFO, a device) is refused at once,\n"
                   "without waiting on it. A failed read raises FileError (an OSError) that says\n"
                   "what happened (\"PATH is not a file\", \"PATH: File not found\", ...), with\n"
                   "the program's message and the path; an A that is not a finite number raises\n"
                   "ValueError with the conversion message.");
  state.def("save", &SaveState, py::arg("path"),
            "save(self, /, path)\n--\n\n"
            "Writes the state as tessaline-run --out does: its 576-byte record with the\n"
            "committed positions and speeds, the time step and six zero bytes. A file\n"
            "appears only once complete, and keeps its permissions when replaced; a file\n"
            "that may be written in a folder that may not is written in place.\n"
            "Through a symbolic link the file it names is written (created, for a link\n"
            "that names none), and the link stays; a FIFO or a character device is\n"
            "written as a stream (a FIFO that nothing reads is refused); a folder or a\n"
            "file of any other kind is refused. A failure raises FileError (an OSError)\n"
            "that says what happened (\"PATH is a folder\", \"PATH: Disk full\", ...), with\n"
            "the program's message and the path.\n"
            "Beside the file (not a FIFO or a device) goes its provenance, as beside every\n"
            "output of tessaline-run: PATH.provenance.json, opened before the record is\n"
            "written and put in place after it, which names the calls that made the state\n"
            "(\"call\"), the record they started from and the steps and options since, and\n"
            "the SHA-256 of the record; tessaline-run --verify PATH.provenance.json runs\n"
            "them again. Numbers set in place start the history again from the state then.\n"
            "A sidecar that cannot be written raises FileError for its path, and the\n"
            "record is then left as it was.");
  state.def("_repr_png_", &FieldPng,
            "_repr_png_(self, /)\n--\n\n"
            "The field of the taons where they stand, as picture(self, 0) draws it, as PNG\n"
            "bytes: what a notebook shows for a State.");
  state.def("copy", &CopyState,
            "copy(self, /)\n--\n\n"
            "An independent copy: the numbers, the step count and the options.");
  state.def("__copy__", &CopyState,
            "__copy__(self, /)\n--\n\n"
            "The same as copy().");
  state.def(
      "__deepcopy__", [](PythonState& s, py::handle) { return CopyState(s); }, py::arg("memo"),
      "__deepcopy__(self, /, memo)\n--\n\n"
      "The same as copy().");
}

// The numbers: the eight rows, the time step and the step count.
void DefineNumbers(StateClass& state) {
  // The docstrings stay with the module: the properties keep pointers to them.
  static std::string rowDocs[kTaonQuantityCount];
  for (const QuantityInfo& quantity : kTaonQuantities) {
    const auto r = static_cast<std::size_t>(quantity.quantity);
    const auto member = quantity.shown;
    rowDocs[r] = std::string(kRowDocs[r]) + kRowDocTail;
    state.def_property(
        quantity.pythonName.data(),  // a literal, so NUL-terminated
        [member](py::object self) {
          return RowView(self, self.cast<PythonState&>().taons.*member);
        },
        [member, name = quantity.pythonName](PythonState& s, py::handle value) {
          const TaonArray numbers = RowOf(value, name);
          Locked(s, [&](TaonState& t) { std::memcpy(&(t.*member), &numbers, sizeof numbers); });
        },
        rowDocs[r].c_str());
  }
  state.def_property(
      "different",
      [](PythonState& s) {
        return ExtendedScalar(Locked(s, [](TaonState& t) { return t.Different; }));
      },
      [](PythonState& s, py::handle value) {
        const Extended different = ToExtended(value);
        Locked(s, [&](TaonState& t) { t.Different = different; });
      },
      "The time step Different, a numpy.longdouble; every preset and the start-up\n"
      "state have 0.0005. Written exactly, as a row is.");
  state.def_property(
      "step_count",
      [](PythonState& s) { return Locked(s, [](TaonState& t) { return t.StepCount; }); },
      [](PythonState& s, py::handle value) {
        const std::int64_t count = CountOf(value, "step_count");
        Locked(s, [&](TaonState& t) { t.StepCount = count; });
      },
      "The steps taken since the state was made (0 after every load); each step adds 1.");
}

// The options that steps take when not told otherwise.
void DefineOptions(StateClass& state) {
  state.def_property(
      "structure",
      [](const PythonState& s) { return std::string(RuleOf(s.options.structure).name); },
      [](PythonState& s, py::handle name) { s.options.structure = StructureOf(name); },
      "The Structure that steps follow when not told otherwise: one of STRUCTURES. It\n"
      "decides which taons move (the rest stay fixed), the terms of the law and\n"
      "whether the brake also damps the Y speed.");
  state.def_property(
      "form", [](const PythonState& s) { return std::string(FormName(s.options.form)); },
      [](PythonState& s, py::handle name) { s.options.form = FormOf(name); },
      "The form of the law under TableOfData when not told otherwise: one of FORMS.");
  state.def_property(
      "brake", [](const PythonState& s) { return BrakeLevel(s.options.brake); },
      [](PythonState& s, py::handle level) { s.options.brake = BrakeOf(level); },
      "The hand-brake button when not told otherwise, 1 (Brake-0%, no braking) to 5\n"
      "(Brake-10%), as tessaline-run --brake takes it.");
}

// The steps, the trace of a run and the state's text.
void DefineSteps(StateClass& state) {
  state.def(
      "step",
      [](PythonState& s, py::handle n, py::handle structure, py::handle form, py::handle brake) {
        StepState(s, CountOf(n, "n"), ChosenOptions(s.options, structure, form, brake));
      },
      py::arg("n") = 1, py::kw_only(), py::arg("structure") = py::none(),
      py::arg("form") = py::none(), py::arg("brake") = py::none(),
      "step(self, /, n=1, *, structure=None, form=None, brake=None)\n--\n\n"
      "Advances the state by n time steps, as the window's run and tessaline-run do.\n"
      "structure, form and brake override the state's options for these steps.\n"
      "A floating-point error raises StepError with the program's message and the\n"
      "number of the failed step; the state is then as it was before that step, the\n"
      "steps before it made. Runs without the GIL; Ctrl-C stops it after a whole step.");
  state.def(
      "run",
      [](PythonState& s, py::handle steps, py::handle every, py::handle structure,
         py::handle form, py::handle brake) {
        return RunTrace(s, CountOf(steps, "steps"), CountOf(every, "every"),
                        ChosenOptions(s.options, structure, form, brake));
      },
      py::arg("steps"), py::arg("every") = 1, py::kw_only(), py::arg("structure") = py::none(),
      py::arg("form") = py::none(), py::arg("brake") = py::none(),
      "run(self, /, steps, every=1, *, structure=None, form=None, brake=None)\n--\n\n"
      "Steps as step(steps) does and gives the trace of the run, the rows of\n"
      "tessaline-run --trace --every EVERY with every number kept: one numpy\n"
      "structured array with a row for the state at the start and one after every\n"
      "`every` steps (steps // every + 1 rows; the last step has a row when every\n"
      "divides steps). Its fields:\n"
      "  step                          the state's step count at the row (int64)\n"
      "  time                          step x different\n"
      "  x, y, speed_x, speed_y        the seven taons' committed values, shape (7,)\n"
      "  centre_x, centre_y, centre_speed_x, centre_speed_y\n"
      "                                their means over the taons the Structure moves\n"
      "All numbers but step are numpy.longdouble. A failed step raises StepError and\n"
      "the rows before it are not returned.");
  state.def("__repr__", &Repr,
            "__repr__(self, /)\n--\n\n"
            "The step count and the Structure.");
}

}  // namespace

std::unique_lock<std::timed_mutex> LockState(PythonState& state) {
  std::unique_lock lock(state.lock, std::defer_lock);
  while (!lock.try_lock_for(kLockPatience)) CheckSignals();
  return lock;
}

void CheckSignals() {
  py::gil_scoped_acquire acquire;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

void CheckStepRoom(const TaonState& taons, std::int64_t steps) {
  if (taons.StepCount > 0 && steps > std::numeric_limits<std::int64_t>::max() - taons.StepCount)
    throw std::overflow_error("the step count would pass 2**63 - 1");
}

void BindState(py::module_& module) {
  // The type's own docstring carries the signature that inspect reads for State(); __doc__,
  // which help() shows, is the text alone.
  static const std::string kStateSignedDoc = std::string("State()\n--\n\n") + kStateDoc;
  StateClass state(module, "State", kStateSignedDoc.c_str(), py::is_final());
  state.attr("__doc__") = kStateDoc;
  DefineMaking(state);
  DefineNumbers(state);
  DefineOptions(state);
  DefineSteps(state);
}

}  // namespace tessaline::python
